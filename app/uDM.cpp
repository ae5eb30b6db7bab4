#include "app/uDM.h"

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

std::vector<std::string> SolicitacaoSelect(std::string_view AColumnIndent) {
  std::vector<std::string> lines = {"SELECT"};
  for (const char* column :
       {"SOL.ID_SOLICITACAO,", "SOL.DATA_SOLICITACAO,", "SOL.SOLICITACAO,", "SOL.ID_USUARIO,",
        "SOL.ID_PREFEITURA,", "SOL.ID_SITUACAO,", "SOL.ID_TIPO,", "SOL.ID_UNIDADE,",
        "USU.NOME_USUARIO,", "SIT.NOME_SITUACAO,", "TPS.NOME_TIPO,", "UNI.NOME_UNIDADE"})
    lines.push_back(std::string(AColumnIndent) + column);
  for (const char* line : {"FROM", "  SOLICITACAO SOL",
                           "  LEFT JOIN USUARIO          USU ON USU.ID_USUARIO  = SOL.ID_USUARIO",
                           "  LEFT JOIN SITUACAO         SIT ON SIT.ID_SITUACAO = SOL.ID_SITUACAO",
                           "  LEFT JOIN TIPO_SOLICITACAO TPS ON TPS.ID_TIPO     = SOL.ID_TIPO",
                           "  LEFT JOIN UNIDADE          UNI ON UNI.ID_UNIDADE  = SOL.ID_UNIDADE"})
    lines.push_back(line);
  return lines;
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
  DataField(q, "ID_USUARIO", TFieldType::ftLargeint, "", true);
  DataField(q, "ID_PREFEITURA", TFieldType::ftLargeint, "", true);
  DataField(q, "ID_SITUACAO", TFieldType::ftLargeint, "", true);
  DataField(q, "ID_TIPO", TFieldType::ftLargeint, "", true);
  DataField(q, "ID_UNIDADE", TFieldType::ftLargeint, "", true);
  JoinedField(q, "NOME_USUARIO", "Usuário");
  JoinedField(q, "NOME_SITUACAO", "Situação");
  JoinedField(q, "NOME_TIPO", "Tipo");
  JoinedField(q, "NOME_UNIDADE", "Unidade");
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

  std::vector<std::string> one = SolicitacaoSelect("    ");
  one.push_back("WHERE");
  one.push_back("  SOL.ID_SOLICITACAO = :P_ID_SOLICITACAO");
  SetSQL(qrySolicitacao, one);
  SolicitacaoFields(qrySolicitacao);
  db::TParam& p = qrySolicitacao->ParamByName("P_ID_SOLICITACAO");
  p.DataType = TFieldType::ftLargeint;
  p.ParamType = db::TParamType::ptInput;
  p.Value = int64_t{0};
  // A new request is dated now and belongs to the current city hall.
  qrySolicitacao->OnNewRecord = [this](db::TDataSet& DataSet) {
    DataSet.FieldByName("DATA_SOLICITACAO").SetAsDateTime(db::Now());
    if (qryPrefeitura->Active() && !qryPrefeitura->IsEmpty())
      DataSet.FieldByName("ID_PREFEITURA")
          .SetValue(qryPrefeitura->FieldByName("ID_PREFEITURA").Value());
  };

  SetSQL(qryUsuario, {"SELECT", "  USU.ID_USUARIO,", "  USU.NOME_USUARIO", "FROM", "  USUARIO USU",
                      "ORDER BY", "  USU.NOME_USUARIO"});
  KeyField(qryUsuario, "ID_USUARIO", "Id Usuário");
  DataField(qryUsuario, "NOME_USUARIO", TFieldType::ftString, "Usuário", false);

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
