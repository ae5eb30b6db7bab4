#include "app/uDM.h"

#include <tuple>

#include "app/uCadPessoas.h"
#include "app/uConfig.h"
#include "app/uContas.h"
#include "app/uLogin.h"
#include "app/uMenu.h"
#include "app/uVersaoBanco.h"
#include "orvane/server/Orvane.Session.h"
#include "platform/core/Log.h"
#include "vexlo/Vexlo.Instance.h"

namespace app {

TDMReference DM;

namespace {

// The attachment's context variable the request triggers read.
const char* const kContextoConta = "TAMBLO_ID_CONTA";

}  // namespace

namespace {

// The registry of the session the calling thread works for, or null.
vexlo::TVexloInstance* SessionRegistry(orvane::IOrvaneSession* ASession) {
  if (!ASession) return nullptr;
  auto registry = std::dynamic_pointer_cast<vexlo::TVexloInstance>(ASession->GetVexloInstance());
  if (!registry)
    throw core::EToolkitError(
        "A sessão web não tem registro de instâncias: o módulo de dados não pode ser criado");
  return registry.get();
}

}  // namespace

TDM* TDMReference::Get() const {
  orvane::IOrvaneSession* session = orvane::CurrentOrvaneSession();
  if (!session) return FDesktop;
  vexlo::TVexloInstance* registry = SessionRegistry(session);
  if (TDM* module = registry->GetInstance<TDM>()) return module;
  // Registered before its creation handler runs, as the desktop publishes
  // its module first.
  TDM* module = new TDM(registry->Owner());
  registry->AddInstace(module);
  try {
    module->AfterConstruction();
  } catch (...) {
    module->Free();
    throw;
  }
  return module;
}

TDMReference& TDMReference::operator=(TDM* AValue) {
  orvane::IOrvaneSession* session = orvane::CurrentOrvaneSession();
  if (!session) {
    FDesktop = AValue;
  } else if (AValue) {
    SessionRegistry(session)->AddInstace(AValue);
  }
  return *this;
}

bool TDMReference::operator==(std::nullptr_t) const {
  // A session always has its module: it is made when first used.
  return orvane::CurrentOrvaneSession() ? false : FDesktop == nullptr;
}

void TDMReference::Forget(TDM* AModule) {
  if (FDesktop == AModule) FDesktop = nullptr;
}

namespace {

// True (a row) when the account the attachment works for may see who
// brought a confidential request.
const char* const kPodeVerSigilosas =
    "EXISTS (SELECT 1 FROM CONTA CTA JOIN PERFIL PRF ON PRF.ID_PERFIL = CTA.ID_PERFIL "
    "WHERE CTA.ID_CONTA = CAST(RDB$GET_CONTEXT('USER_SESSION', 'TAMBLO_ID_CONTA') AS BIGINT) "
    "AND PRF.PODE_VER_SIGILOSAS = 1)";

}  // namespace

std::vector<std::string> SolicitacaoSelect(std::string_view AColumnIndent) {
  // The person of a confidential request reaches only the accounts that may
  // see it: for the others its key is null and its name "(sigiloso)", in
  // the list, the form and everything read from them.
  const std::string idUsuario = std::string("CASE WHEN SOL.IDENTIFICACAO <> 'Sigilosa' THEN ") +
                                "SOL.ID_USUARIO WHEN " + kPodeVerSigilosas +
                                " THEN SOL.ID_USUARIO END AS ID_USUARIO,";
  const std::string nomeUsuario =
      std::string("CASE SOL.IDENTIFICACAO WHEN 'Identificada' THEN USU.NOME_USUARIO ") +
      "WHEN 'Anônima' THEN '" + kNomeAnonima + "' ELSE IIF(" + kPodeVerSigilosas +
      ", USU.NOME_USUARIO, '" + kNomeSigiloso + "') END AS NOME_USUARIO,";
  // The deadline's mark; a request in a concluded situation has none.
  const std::string alerta =
      "CASE WHEN COALESCE(SIT.CONCLUIDA, 0) = 1 THEN NULL "
      "WHEN SOL.PRAZO_RESPOSTA < CURRENT_DATE THEN 'Vencida' "
      "WHEN SOL.PRAZO_RESPOSTA = CURRENT_DATE THEN 'Vence hoje' "
      "WHEN SOL.PRAZO_RESPOSTA = CURRENT_DATE + 1 THEN 'Vence amanhã' "
      "WHEN SOL.PRAZO_RESPOSTA <= CURRENT_DATE + " +
      std::to_string(kDiasAlertaPrazo) +
      " THEN 'Vence em ' || CAST(SOL.PRAZO_RESPOSTA - CURRENT_DATE AS INTEGER) || ' dias' "
      "END AS ALERTA_PRAZO";
  std::vector<std::string> lines = {"SELECT"};
  for (const std::string& column : {std::string("SOL.ID_SOLICITACAO,"),
                                    std::string("SOL.DATA_SOLICITACAO,"),
                                    std::string("SOL.SOLICITACAO,"),
                                    idUsuario,
                                    std::string("SOL.ID_PREFEITURA,"),
                                    std::string("SOL.ID_SITUACAO,"),
                                    std::string("SOL.ID_TIPO,"),
                                    std::string("SOL.ID_UNIDADE,"),
                                    nomeUsuario,
                                    std::string("SIT.NOME_SITUACAO,"),
                                    std::string("TPS.NOME_TIPO,"),
                                    std::string("UNI.NOME_UNIDADE,"),
                                    std::string("SOL.PROTOCOLO,"),
                                    std::string("SOL.DETALHAMENTO,"),
                                    std::string("SOL.RESPOSTA,"),
                                    std::string("SOL.IDENTIFICACAO,"),
                                    std::string("SOL.PRORROGADA,"),
                                    std::string("SOL.JUSTIFICATIVA_PRORROGACAO,"),
                                    std::string("SOL.NOTA_TRAMITACAO,"),
                                    std::string("SOL.PRAZO_RESPOSTA,"),
                                    alerta})
    lines.push_back(std::string(AColumnIndent) + column);
  for (const char* line : {"FROM", "  SOLICITACAO SOL",
                           "  LEFT JOIN USUARIO          USU ON USU.ID_USUARIO  = SOL.ID_USUARIO",
                           "  LEFT JOIN SITUACAO         SIT ON SIT.ID_SITUACAO = SOL.ID_SITUACAO",
                           "  LEFT JOIN TIPO_SOLICITACAO TPS ON TPS.ID_TIPO     = SOL.ID_TIPO",
                           "  LEFT JOIN UNIDADE          UNI ON UNI.ID_UNIDADE  = SOL.ID_UNIDADE"})
    lines.push_back(line);
  return lines;
}

std::vector<std::string> PessoaSelect() {
  return {"SELECT",
          "  USU.ID_USUARIO,",
          "  USU.NOME_USUARIO,",
          "  USU.TIPO_PESSOA,",
          "  USU.DOCUMENTO,",
          "  USU.EMAIL,",
          "  USU.TELEFONE,",
          "  USU.ENDERECO,",
          "  USU.ATIVO",
          "FROM",
          "  USUARIO USU"};
}

using db::TFieldType;

namespace {

void SetSQL(db::TQuery* q, std::vector<std::string> lines) {
  core::TStrings s;
  for (auto& l : lines) s.Add(l);
  q->SQL().Assign(s);
}

// The key of a table: written, identifies the row, assigned by the database
// on insert.
void KeyField(db::TQuery* q, const std::string& name, const std::string& label) {
  db::TField& f = q->AddField(name, TFieldType::ftLargeint);
  f.DisplayLabel = label;
  f.Required = true;
  f.AutoGenerateValue = true;
  f.ProviderFlags = db::pfInUpdate | db::pfInWhere | db::pfInKey;
}

db::TField& DataField(db::TQuery* q, const std::string& name, TFieldType type,
                      const std::string& label, bool required, int size = 100) {
  db::TField& f = q->AddField(name, type, type == TFieldType::ftString ? size : 0);
  f.DisplayLabel = label;
  f.Required = required;
  f.ProviderFlags = db::pfInUpdate;
  return f;
}

// A name read through a join: shown, never written.
void JoinedField(db::TQuery* q, const std::string& name, const std::string& label) {
  db::TField& f = q->AddField(name, TFieldType::ftString, 100);
  f.DisplayLabel = label;
  f.ReadOnly = true;
  f.ProviderFlags = 0;
}

// A person: the document is typed as people write it and kept as its
// digits (the persons' check before each post).
void PessoaFields(db::TQuery* q) {
  KeyField(q, "ID_USUARIO", "Código");
  DataField(q, "NOME_USUARIO", TFieldType::ftString, "Nome", true);
  DataField(q, "TIPO_PESSOA", TFieldType::ftString, "Tipo de Pessoa", false);
  DataField(q, "DOCUMENTO", TFieldType::ftString, "CPF/CNPJ", false);
  DataField(q, "EMAIL", TFieldType::ftString, "E-mail", false);
  DataField(q, "TELEFONE", TFieldType::ftString, "Telefone", false);
  db::TField& endereco = q->AddField("ENDERECO", TFieldType::ftString, 200);
  endereco.DisplayLabel = "Endereço";
  endereco.ProviderFlags = db::pfInUpdate;
  DataField(q, "ATIVO", TFieldType::ftSmallint, "Ativa", false);
  q->OnNewRecord = [](db::TDataSet& DataSet) { DataSet.FieldByName("ATIVO").SetValue(int64_t{1}); };
  q->BeforePost = [](db::TDataSet& DataSet) { ValidarPessoa(DataSet); };
}

// A column kept by the database or by other code: shown, never written.
void ReadOnlyField(db::TQuery* q, const std::string& name, TFieldType type,
                   const std::string& label) {
  db::TField& f = q->AddField(name, type, type == TFieldType::ftString ? 200 : 0);
  f.DisplayLabel = label;
  f.ReadOnly = true;
  f.ProviderFlags = 0;
}

void SolicitacaoFields(db::TQuery* q) {
  KeyField(q, "ID_SOLICITACAO", "Controle");
  q->FieldByName("ID_SOLICITACAO").DisplayFormat = "00000000";
  DataField(q, "DATA_SOLICITACAO", TFieldType::ftDateTime, "Data Solicitação", true);
  DataField(q, "SOLICITACAO", TFieldType::ftString, "Descrição", true);
  // Required unless the request is anonymous or its person is withheld from
  // the account: the request form asks for it, the database insists.
  DataField(q, "ID_USUARIO", TFieldType::ftLargeint, "", false);
  DataField(q, "ID_PREFEITURA", TFieldType::ftLargeint, "", true);
  DataField(q, "ID_SITUACAO", TFieldType::ftLargeint, "", true);
  DataField(q, "ID_TIPO", TFieldType::ftLargeint, "", true);
  DataField(q, "ID_UNIDADE", TFieldType::ftLargeint, "", true);
  JoinedField(q, "NOME_USUARIO", "Usuário");
  JoinedField(q, "NOME_SITUACAO", "Situação");
  JoinedField(q, "NOME_TIPO", "Tipo");
  JoinedField(q, "NOME_UNIDADE", "Unidade");
  // Given by the database when the request is registered; never written.
  JoinedField(q, "PROTOCOLO", "Protocolo");
  // The ombudsman's work on the request.
  DataField(q, "DETALHAMENTO", TFieldType::ftString, "Detalhamento", false, kTamanhoDetalhamento);
  DataField(q, "RESPOSTA", TFieldType::ftString, "Resposta ao cidadão", false,
            kTamanhoDetalhamento);
  DataField(q, "IDENTIFICACAO", TFieldType::ftString, "Identificação", true, 20);
  DataField(q, "PRORROGADA", TFieldType::ftSmallint, "Prorrogada", false);
  DataField(q, "JUSTIFICATIVA_PRORROGACAO", TFieldType::ftString, "Justificativa da prorrogação",
            false, 1000);
  // Travels with a change into its history; never kept in the request.
  DataField(q, "NOTA_TRAMITACAO", TFieldType::ftString, "Observação", false, 1000);
  // Computed by the database from the registration date and the extension:
  // shown, never written.
  db::TField& prazo = q->AddField("PRAZO_RESPOSTA", TFieldType::ftDate);
  prazo.DisplayLabel = "Prazo";
  prazo.ProviderFlags = 0;
  db::TField& alerta = q->AddField("ALERTA_PRAZO", TFieldType::ftString, 20);
  alerta.DisplayLabel = "Alerta";
  alerta.ReadOnly = true;
  alerta.ProviderFlags = 0;
}

}  // namespace

const core::TClassInfo& TDM::StaticClass() {
  static core::TClassInfo info("TDM", &ui::TDataModule::StaticClass(), core::FactoryOf<TDM>());
  return info;
}

TDM::TDM(core::TComponent* AOwner)
    : ui::TDataModule(AOwner),
      FSessionModule(dynamic_cast<orvane::IOrvaneSession*>(AOwner) != nullptr) {
  SetName("DM");
  OnCreate = [this](core::TComponent* Sender) { DataModuleCreate(Sender); };

  conBD = new db::TConnection(this);
  conBD->SetName("conBD");
  // Driver, protocol, host, port, path, account and WIN1252: the port and
  // the account are the administrator's choice, the data module's fixed
  // ones (3050, SYSDBA) by default.
  conBD->Params = ConnectionParams(DatabaseConfig());
  conBD->LoginPrompt = false;
  // Web sessions come and go: each one's attachment serves the next.
  conBD->Pooled = FSessionModule;
  // A web visitor is not told where the database is.
  conBD->NameDatabaseInMessages = !FSessionModule;

  auto pair = [this](db::TQuery*& q, db::TDataSource*& d, const std::string& stem) {
    q = new db::TQuery(this);
    q->SetName("qry" + stem);
    q->SetConnection(conBD);
    d = new db::TDataSource(this);
    d->SetName("dts" + stem);
    d->SetDataSet(q);
  };
  pair(qryPrefeitura, dtsPrefeitura, "Prefeitura");
  pair(qrySituacao, dtsSituacao, "Situacao");
  pair(qryTipoSolicitacao, dtsTipoSolicitacao, "TipoSolicitacao");
  pair(qryUnidades, dtsUnidades, "Unidades");
  pair(qryTipoUnidade, dtsTipoUnidade, "TipoUnidade");
  pair(qryLisSolicitacao, dtsLisSolicitacao, "LisSolicitacao");
  pair(qrySolicitacao, dtsSolicitacao, "Solicitacao");
  pair(qrySql, dtsSql, "Sql");
  pair(qryUsuario, dtsUsuario, "Usuario");
  pair(qryPessoa, dtsPessoa, "Pessoa");
  pair(qryNovaPessoa, dtsNovaPessoa, "NovaPessoa");
  pair(qryTramitacao, dtsTramitacao, "Tramitacao");
  pair(qryConta, dtsConta, "Conta");
  pair(qryPerfil, dtsPerfil, "Perfil");
  pair(qryAcessoLog, dtsAcessoLog, "AcessoLog");

  SetSQL(qryPrefeitura, {"SELECT", "    ID_PREFEITURA,", "    NOME_PREFEITURA,",
                         "    LOGO_PREFEITURA", "FROM", "  PREFEITURA"});
  KeyField(qryPrefeitura, "ID_PREFEITURA", "Id Prefeitura");
  DataField(qryPrefeitura, "NOME_PREFEITURA", TFieldType::ftString, "Nome Prefeitura", false);
  DataField(qryPrefeitura, "LOGO_PREFEITURA", TFieldType::ftBlob, "Logo Prefeitura", false);

  SetSQL(qrySituacao,
         {"SELECT", "  SIT.*", "FROM", "  SITUACAO SIT", "ORDER BY", "  SIT.ID_SITUACAO"});
  KeyField(qrySituacao, "ID_SITUACAO", "Id Situacao");
  DataField(qrySituacao, "NOME_SITUACAO", TFieldType::ftString, "Situação", true);
  DataField(qrySituacao, "LOGO_SITUACAO", TFieldType::ftBlob, "Ícone Situação", false);
  DataField(qrySituacao, "COR_SITUACAO", TFieldType::ftString, "Cor Situação", false);
  // Requests in a concluded situation have no running deadline.
  DataField(qrySituacao, "CONCLUIDA", TFieldType::ftSmallint, "Concluída", false);

  SetSQL(qryTipoSolicitacao,
         {"SELECT", "  TPS.*", "FROM", "  TIPO_SOLICITACAO TPS", "ORDER BY", "  TPS.ID_TIPO"});
  KeyField(qryTipoSolicitacao, "ID_TIPO", "Id Tipo");
  DataField(qryTipoSolicitacao, "NOME_TIPO", TFieldType::ftString, "Tipo de Solicitação", true);
  DataField(qryTipoSolicitacao, "LOGO_SITUACAO", TFieldType::ftBlob, "Ícone", false);
  DataField(qryTipoSolicitacao, "COR_SITUACAO", TFieldType::ftString, "Cor", false);

  SetSQL(qryUnidades,
         {"SELECT", "  UNI.*", "FROM", "  UNIDADE UNI", "ORDER BY", "  UNI.ID_UNIDADE"});
  KeyField(qryUnidades, "ID_UNIDADE", "Id Unidade");
  DataField(qryUnidades, "NOME_UNIDADE", TFieldType::ftString, "Nome da Unidade", true);
  DataField(qryUnidades, "ID_TIPO_UNIDADE", TFieldType::ftLargeint, "Tipo de Unidade", true);

  SetSQL(qryTipoUnidade,
         {"SELECT", "  TPU.*", "FROM", "  TIPO_UNIDADE TPU", "ORDER BY", "  TPU.ID_TIPO_UNIDADE"});
  KeyField(qryTipoUnidade, "ID_TIPO_UNIDADE", "Id Tipo Unidade");
  DataField(qryTipoUnidade, "TIPO_UNIDADE", TFieldType::ftString, "Tipo de Unidade", true);

  // Both stored SQL texts indent their columns by four blanks (the list's
  // form rebuilds the list's with two).
  std::vector<std::string> list = SolicitacaoSelect("    ");
  list.push_back("ORDER BY");
  list.push_back("  SOL.DATA_SOLICITACAO");
  SetSQL(qryLisSolicitacao, list);
  SolicitacaoFields(qryLisSolicitacao);
  // Rows edited in a grid are the requests' own (the columns read through
  // subqueries and joins are not).
  qryLisSolicitacao->UpdateTableName = "SOLICITACAO";

  std::vector<std::string> one = SolicitacaoSelect("    ");
  one.push_back("WHERE");
  one.push_back("  SOL.ID_SOLICITACAO = :P_ID_SOLICITACAO");
  SetSQL(qrySolicitacao, one);
  SolicitacaoFields(qrySolicitacao);
  qrySolicitacao->UpdateTableName = "SOLICITACAO";
  db::TParam& p = qrySolicitacao->ParamByName("P_ID_SOLICITACAO");
  p.DataType = TFieldType::ftLargeint;
  p.ParamType = db::TParamType::ptInput;
  p.Value = int64_t{0};
  // A new request is dated now and belongs to the current city hall.
  qrySolicitacao->OnNewRecord = [this](db::TDataSet& DataSet) {
    DataSet.FieldByName("DATA_SOLICITACAO").SetAsDateTime(db::Now());
    DataSet.FieldByName("IDENTIFICACAO").SetAsString(kIdentificada);
    DataSet.FieldByName("PRORROGADA").SetValue(int64_t{0});
    if (qryPrefeitura->Active() && !qryPrefeitura->IsEmpty())
      DataSet.FieldByName("ID_PREFEITURA")
          .SetValue(qryPrefeitura->FieldByName("ID_PREFEITURA").Value());
  };

  // A deactivated person is still shown for the requests that name it,
  // marked so that no one chooses it for another.
  SetSQL(qryUsuario, {"SELECT", "  USU.ID_USUARIO,",
                      "  IIF(USU.ATIVO = 0, USU.NOME_USUARIO || ' (inativa)', USU.NOME_USUARIO)"
                      " AS NOME_USUARIO,",
                      "  USU.ATIVO", "FROM", "  USUARIO USU", "ORDER BY", "  USU.NOME_USUARIO"});
  KeyField(qryUsuario, "ID_USUARIO", "Id Usuário");
  DataField(qryUsuario, "NOME_USUARIO", TFieldType::ftString, "Usuário", false);
  DataField(qryUsuario, "ATIVO", TFieldType::ftSmallint, "Ativa", false);

  std::vector<std::string> pessoas = PessoaSelect();
  pessoas.insert(pessoas.end(), {"ORDER BY", "  USU.NOME_USUARIO"});
  SetSQL(qryPessoa, pessoas);
  PessoaFields(qryPessoa);
  std::vector<std::string> pessoa = PessoaSelect();
  pessoa.insert(pessoa.end(), {"WHERE", "  USU.ID_USUARIO = :P_ID_USUARIO"});
  SetSQL(qryNovaPessoa, pessoa);
  PessoaFields(qryNovaPessoa);
  db::TParam& pp = qryNovaPessoa->ParamByName("P_ID_USUARIO");
  pp.DataType = TFieldType::ftLargeint;
  pp.ParamType = db::TParamType::ptInput;
  pp.Value = int64_t{0};

  SetSQL(qryTramitacao,
         {"SELECT", "  TRA.ID_TRAMITACAO,", "  TRA.DATA_HORA,", "  TRA.EVENTO,", "  TRA.DE,",
          "  TRA.PARA,", "  TRA.NOTA,", "  CTA.NOME_COMPLETO AS NOME_CONTA", "FROM",
          "  TRAMITACAO TRA", "  LEFT JOIN CONTA CTA ON CTA.ID_CONTA = TRA.ID_CONTA", "WHERE",
          "  TRA.ID_SOLICITACAO = :P_ID_SOLICITACAO", "ORDER BY", "  TRA.ID_TRAMITACAO"});
  const std::tuple<const char*, TFieldType, int, const char*> tramitacao[] = {
      {"ID_TRAMITACAO", TFieldType::ftLargeint, 0, "Id Tramitação"},
      {"DATA_HORA", TFieldType::ftDateTime, 0, "Data e hora"},
      {"EVENTO", TFieldType::ftString, 30, "Evento"},
      {"DE", TFieldType::ftString, kTamanhoDetalhamento, "De"},
      {"PARA", TFieldType::ftString, kTamanhoDetalhamento, "Para"},
      {"NOTA", TFieldType::ftString, 1000, "Observação"},
      {"NOME_CONTA", TFieldType::ftString, 100, "Responsável"}};
  for (const auto& [name, type, size, label] : tramitacao) {
    db::TField& f = qryTramitacao->AddField(name, type, size);
    f.DisplayLabel = label;
    f.ReadOnly = true;
    f.ProviderFlags = std::string(name) == "ID_TRAMITACAO" ? db::TProviderFlags(db::pfInKey) : 0;
  }
  db::TParam& pt = qryTramitacao->ParamByName("P_ID_SOLICITACAO");
  pt.DataType = TFieldType::ftLargeint;
  pt.ParamType = db::TParamType::ptInput;
  pt.Value = int64_t{0};

  // New accounts are made with their temporary password (uCadUsuarios), so
  // this dataset only edits them; it never reads a password hash.
  SetSQL(qryConta, {"SELECT", "  CON.ID_CONTA,", "  CON.LOGIN,", "  CON.NOME_COMPLETO,",
                    "  CON.ATIVA,", "  CON.ID_PERFIL,", "  CON.TROCAR_SENHA,", "  CON.CRIADA_EM,",
                    "  CON.ULTIMO_ACESSO", "FROM", "  CONTA CON", "ORDER BY", "  CON.LOGIN"});
  KeyField(qryConta, "ID_CONTA", "Id Conta");
  DataField(qryConta, "LOGIN", TFieldType::ftString, "Login", true, 60);
  DataField(qryConta, "NOME_COMPLETO", TFieldType::ftString, "Nome Completo", true);
  DataField(qryConta, "ATIVA", TFieldType::ftInteger, "Ativa", true);
  DataField(qryConta, "ID_PERFIL", TFieldType::ftLargeint, "Perfil", true);
  ReadOnlyField(qryConta, "TROCAR_SENHA", TFieldType::ftInteger, "Trocar senha");
  ReadOnlyField(qryConta, "CRIADA_EM", TFieldType::ftDateTime, "Criada em");
  ReadOnlyField(qryConta, "ULTIMO_ACESSO", TFieldType::ftDateTime, "Último acesso");
  qryConta->OnNewRecord = [](db::TDataSet& DataSet) {
    DataSet.FieldByName("ATIVA").SetAsInteger(1);
  };

  SetSQL(qryPerfil, {"SELECT", "  PER.*", "FROM", "  PERFIL PER", "ORDER BY", "  PER.ID_PERFIL"});
  KeyField(qryPerfil, "ID_PERFIL", "Id Perfil");
  DataField(qryPerfil, "NOME_PERFIL", TFieldType::ftString, "Nome do Perfil", true, 60);
  for (const char* pode : {"PODE_CONTAS", "PODE_CADASTROS", "PODE_SOLICITACOES", "PODE_RELATORIOS",
                           "PODE_VER_SIGILOSAS"})
    DataField(qryPerfil, pode, TFieldType::ftInteger, "", true);
  qryPerfil->OnNewRecord = [](db::TDataSet& DataSet) {
    for (const char* pode : {"PODE_CONTAS", "PODE_CADASTROS", "PODE_SOLICITACOES",
                             "PODE_RELATORIOS", "PODE_VER_SIGILOSAS"})
      DataSet.FieldByName(pode).SetAsInteger(0);
  };

  SetSQL(qryAcessoLog,
         {"SELECT FIRST " + std::to_string(kLinhasAcessoLog), "  LOG.ID_ACESSO,",
          "  LOG.DATA_HORA,", "  LOG.EVENTO,", "  LOG.LOGIN,", "  LOG.ENDERECO,",
          "  LOG.NO_SERVIDOR,", "  LOG.NAVEGADOR,", "  LOG.DETALHE", "FROM", "  ACESSO_LOG LOG",
          "WHERE LOG.DATA_HORA >= :P_INICIO AND LOG.DATA_HORA < :P_FIM", "ORDER BY",
          "  LOG.DATA_HORA DESC, LOG.ID_ACESSO DESC"});
  KeyField(qryAcessoLog, "ID_ACESSO", "Id");
  ReadOnlyField(qryAcessoLog, "DATA_HORA", TFieldType::ftDateTime, "Data e Hora");
  ReadOnlyField(qryAcessoLog, "EVENTO", TFieldType::ftString, "Evento");
  ReadOnlyField(qryAcessoLog, "LOGIN", TFieldType::ftString, "Login");
  ReadOnlyField(qryAcessoLog, "ENDERECO", TFieldType::ftString, "Endereço");
  ReadOnlyField(qryAcessoLog, "NO_SERVIDOR", TFieldType::ftString, "Servidor");
  ReadOnlyField(qryAcessoLog, "NAVEGADOR", TFieldType::ftString, "Navegador");
  ReadOnlyField(qryAcessoLog, "DETALHE", TFieldType::ftString, "Detalhe");
  for (const char* name : {"P_INICIO", "P_FIM"}) {
    db::TParam& limite = qryAcessoLog->ParamByName(name);
    limite.DataType = TFieldType::ftDateTime;
    limite.SetAsDateTime(db::Now());
  }

  // Every attachment says whom it works for (nobody before login).
  conBD->SetSessionContext(kContextoConta, std::nullopt);

  // Stored state: connected, the five reference datasets open.
  conBD->SetConnected(true);
  ExigirVersaoBanco(*conBD);
  qryPrefeitura->Open();
  qrySituacao->Open();
  qryTipoSolicitacao->Open();
  qryUnidades->Open();
  qryTipoUnidade->Open();
  qryUsuario->Open();
}

TDM::~TDM() {
  try {
    EncerrarConta(FSessionModule ? kAcessoFimSessao : kAcessoSaida);
  } catch (...) {
    // The module goes anyway; the log lacks this row.
    core::LogWarning("contas", "fim da sessão não registrado: " + core::CurrentExceptionText());
  }
  DM.Forget(this);
}

void TDM::SetConta(TContaAtual AConta) {
  FOrigem = OrigemAtual();
  conBD->SetSessionContext(
      kContextoConta,
      AConta.Logada() ? std::optional<std::string>(std::to_string(AConta.Id)) : std::nullopt);
  FConta = std::move(AConta);
}

void TDM::EncerrarConta(const char* AEvento) {
  if (!FConta.Logada()) return;
  const TContaAtual conta = std::move(FConta);
  FConta = TContaAtual{};
  if (!Destroying()) conBD->SetSessionContext(kContextoConta, std::nullopt);
  RegistrarFim(conta, AEvento, FOrigem);
}

void TDM::DataModuleCreate(core::TComponent*) {
  conBD->SetConnected(true);
  if (FSessionModule) {
    // A web session's module: its datasets open, its forms come from the
    // session's pages.
    qryPrefeitura->Open();
    qrySituacao->Open();
    qryTipoSolicitacao->Open();
    qryUnidades->Open();
    qryTipoUnidade->Open();
    qryLisSolicitacao->Open();
    return;
  }
  if (fLogin == nullptr) fLogin = core::Create<TfLogin>(this);
  // The login closes itself only on valid credentials; "Sair" ends the
  // program, which also ends this modal run.
  fLogin->ShowModal();
  TfLogin* login = fLogin;
  fLogin = nullptr;
  login->Free();

  qryPrefeitura->Open();
  qrySituacao->Open();
  qryTipoSolicitacao->Open();
  qryUnidades->Open();
  qryTipoUnidade->Open();
  qryLisSolicitacao->Open();

  if (fMenu == nullptr) fMenu = core::Create<TfMenu>(this);
  // "Sair" ends the program, which ends this modal run; a pending
  // termination (the login's "Sair") ends it at once.
  fMenu->ShowModal();
  TfMenu* menu = fMenu;
  fMenu = nullptr;
  menu->Free();
}

}  // namespace app
