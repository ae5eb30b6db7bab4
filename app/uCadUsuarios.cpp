/*
 * Builds and saves the accounts form and holds the two checks that keep at least one active
 * account able to manage accounts. Consultar runs a parameterised query on the data module's
 * connection and hands the open query to a callback. Contagem builds on it for the COUNT(*)
 * queries used by the checks and the login test. Gravar validates the record, then either hands a
 * new account to CriarNovaConta or checks the login and the manager rule and posts.
 * btnRedefinirSenhaClick gives a saved, unedited account a new temporary password through
 * DefinirSenha.
 */
#include "app/uCadUsuarios.h"

#include "app/uContas.h"
#include "app/uDM.h"

namespace app {

// Registers the form's class once, on first call, with its parent's class info and a factory that
// builds it.
const core::TClassInfo& TfCadUsuarios::StaticClass() {
  static core::TClassInfo info("TfCadUsuarios", &TfCadLista::StaticClass(),
                               core::FactoryOf<TfCadUsuarios>());
  return info;
}

namespace {

using TParametros = std::vector<std::pair<const char*, db::TValue>>;

// Runs a one-row query on the module's connection; AUsar reads its row.
template <class F>
auto Consultar(const std::string& ASQL, const TParametros& AParams, F AUsar) {
  // The query lives on the stack, so it is closed and freed when Consultar returns, after AUsar
  // has produced the value returned.
  db::TQuery q;
  q.SetConnection(DM->conBD);
  q.SQL().SetText(ASQL);
  for (const auto& [nome, valor] : AParams) q.ParamByName(nome).Value = valor;
  q.Open();
  return AUsar(q);
}

// Reads the first column of the first row as a 64-bit integer. It is meant for SELECT COUNT(*)
// statements, which always return one row.
int64_t Contagem(const std::string& ASQL, const TParametros& AParams) {
  return Consultar(ASQL, AParams, [](db::TQuery& q) { return q.Fields(0).AsLargeInt(); });
}

// The active accounts that may manage accounts, counted through their profiles.
const char* const kGerentesAtivos =
    "SELECT COUNT(*) FROM CONTA C JOIN PERFIL P ON P.ID_PERFIL = C.ID_PERFIL "
    "WHERE C.ATIVA = 1 AND P.PODE_CONTAS = 1";

// Shared by both checks so the refusal reads the same from either form.
const char* const kSemGerente =
    "Ao menos uma conta ativa precisa ter um perfil que gerencie contas e perfis.";

// Shows the message, then the silent abort unwinds out of the caller, so nothing after a Recusar
// call runs.
void Recusar(vexlo::TVexloForm& AForm, const std::string& AMensagem) {
  AForm.ShowMessage(AMensagem);
  core::Abort();
}

// An empty string counts as no value; the message names the field by its display label.
void ExigirValor(const db::TField& AField) {
  if (AField.AsString().empty())
    throw db::EDatabaseError("Campo '" + AField.DisplayLabel + "' deve ter um valor");
}

}  // namespace

void ExigirGerenteComConta(vexlo::TVexloForm& AForm, int64_t AIdConta, bool AAtiva,
                           int64_t AIdPerfil) {
  // Counts the managers other than this account, then adds this account (0 or 1) as it will be
  // after the save. Example: account 7 is the only active manager and is being deactivated. The
  // first count gives 0, AAtiva is false so nothing is added, and the change is refused. Left
  // active with a managing profile, it adds 1 and passes.
  int64_t gerentes = Contagem(std::string(kGerentesAtivos) + " AND C.ID_CONTA <> :P_CONTA",
                              {{"P_CONTA", AIdConta}});
  if (AAtiva)
    gerentes +=
        Contagem("SELECT COUNT(*) FROM PERFIL WHERE ID_PERFIL = :P_PERFIL AND PODE_CONTAS = 1",
                 {{"P_PERFIL", AIdPerfil}});
  if (gerentes == 0) Recusar(AForm, kSemGerente);
}

void ExigirGerenteComPerfil(vexlo::TVexloForm& AForm, int64_t AIdPerfil, bool APodeContas) {
  // Counts active accounts on managing profiles other than this one, then adds this profile's
  // active accounts if it will still manage. Example: profile 2 holds the only two active
  // managers. Clearing PODE_CONTAS gives 0 + nothing, so the change is refused; keeping it gives 0
  // + 2 and passes.
  int64_t gerentes = Contagem(std::string(kGerentesAtivos) + " AND P.ID_PERFIL <> :P_PERFIL",
                              {{"P_PERFIL", AIdPerfil}});
  if (APodeContas)
    gerentes += Contagem("SELECT COUNT(*) FROM CONTA WHERE ATIVA = 1 AND ID_PERFIL = :P_PERFIL",
                         {{"P_PERFIL", AIdPerfil}});
  if (gerentes == 0) Recusar(AForm, kSemGerente);
}

TfCadUsuarios::TfCadUsuarios(core::TComponent* AOwner)
    : TfCadLista(AOwner, "fCadUsuarios", "Cadastro de Usuários", &TDM::qryConta, &TDM::dtsConta,
                 {{"ID_CONTA", 60}, {"LOGIN", 100}, {"NOME_COMPLETO", 150}}) {
  // Read when the form opens: only the profiles that may manage accounts
  // ever read them.
  if (!DM->qryPerfil->Active()) DM->qryPerfil->Open();
  // Both queries are opened if needed: the lookup lists profiles from qryPerfil, and the column
  // titles below read qryConta's fields.
  if (!DM->qryConta->Active()) DM->qryConta->Open();

  Label1 = MakeLabel(this, GroupBox1, "Label1", "Id Conta", 16, 24);
  DBEdit1 = MakeDBEdit(this, GroupBox1, "DBEdit1", Fonte(), "ID_CONTA", 16, 42, 121);
  MakeKeyReadOnly(DBEdit1);
  Label2 = MakeLabel(this, GroupBox1, "Label2", "Login", 150, 24);
  DBEdit2 = MakeDBEdit(this, GroupBox1, "DBEdit2", Fonte(), "LOGIN", 150, 42, 266);
  Label3 = MakeLabel(this, GroupBox1, "Label3", "Nome Completo", 16, 74);
  DBEdit3 = MakeDBEdit(this, GroupBox1, "DBEdit3", Fonte(), "NOME_COMPLETO", 16, 92, 400);
  Label4 = MakeLabel(this, GroupBox1, "Label4", "Perfil", 16, 124);
  DBLookupComboBox1 = MakeLookup(this, GroupBox1, "DBLookupComboBox1", Fonte(), "ID_PERFIL",
                                 DM->dtsPerfil, "ID_PERFIL", "NOME_PERFIL", 16, 142, 250);
  DBCheckBox1 = Make<ui::TDBCheckBox>(this, GroupBox1, "DBCheckBox1", 282, 144, 140, 19);
  DBCheckBox1->SetCaption("Conta ativa");
  DBCheckBox1->SetDataSource(Fonte());
  DBCheckBox1->SetDataField("ATIVA");
  DBCheckBox1->SetValueChecked("1");
  DBCheckBox1->SetValueUnchecked("0");
  // Set by "Redefinir senha" and cleared by the account's next login.
  DBCheckBox2 = Make<ui::TDBCheckBox>(this, GroupBox1, "DBCheckBox2", 16, 176, 400, 19);
  DBCheckBox2->SetCaption("Senha temporária: trocar no próximo acesso");
  DBCheckBox2->SetDataSource(Fonte());
  DBCheckBox2->SetDataField("TROCAR_SENHA");
  DBCheckBox2->SetValueChecked("1");
  DBCheckBox2->SetValueUnchecked("0");
  // Disabled, so the form cannot set or clear the flag directly.
  DBCheckBox2->SetEnabled(false);
  Label5 = MakeLabel(this, GroupBox1, "Label5", "Criada em", 16, 206);
  DBEdit4 = MakeDBEdit(this, GroupBox1, "DBEdit4", Fonte(), "CRIADA_EM", 16, 224, 180);
  MakeKeyReadOnly(DBEdit4);
  Label6 = MakeLabel(this, GroupBox1, "Label6", "Último acesso", 210, 206);
  DBEdit5 = MakeDBEdit(this, GroupBox1, "DBEdit5", Fonte(), "ULTIMO_ACESSO", 210, 224, 180);
  MakeKeyReadOnly(DBEdit5);
  btnRedefinirSenha =
      MakeButton(this, GroupBox1, "btnRedefinirSenha", "Redefinir senha", 16, 262, 150, 33);
  // Routed through a lambda that captures this, so the click runs on this form's handler.
  btnRedefinirSenha->OnClick = [this](core::TComponent* Sender) { btnRedefinirSenhaClick(Sender); };

  // The list's columns under the fields' labels.
  for (int i = 0; i < DBGrid1->Columns().Count(); ++i) {
    ui::TColumn* c = DBGrid1->Columns()[i];
    c->Title().Caption = DM->qryConta->FieldByName(c->FieldName()).GetDisplayLabel();
  }
  ConcluirCadastro({{Label1, DBEdit1, "col-12 col-md-4"},
                    {Label2, DBEdit2, "col-12 col-md-8"},
                    {Label3, DBEdit3, "col-12"},
                    {Label4, DBLookupComboBox1, "col-12 col-md-8"},
                    {nullptr, DBCheckBox1, "col-12 col-md-4 align-self-end"},
                    {nullptr, DBCheckBox2, "col-12"},
                    {Label5, DBEdit4, "col-12 col-md-6"},
                    {Label6, DBEdit5, "col-12 col-md-6"},
                    {nullptr, btnRedefinirSenha, "col-12 mt-3"}});
}

void TfCadUsuarios::Gravar() {
  ExigirPermissao(*this, Permissao());
  db::TQuery* q = Dados();
  q->UpdateRecord();
  // Checked first, so login below is not empty when front() and back() are read.
  for (const char* campo : {"LOGIN", "NOME_COMPLETO", "ID_PERFIL"})
    ExigirValor(q->FieldByName(campo));
  const std::string login = q->FieldByName("LOGIN").AsString();
  if (login.front() == ' ' || login.back() == ' ')
    Recusar(*this, "O login não pode começar nem terminar com espaço.");
  // LoginDoRegistro must give the login back unchanged; any difference refuses it.
  if (LoginDoRegistro(login) != login)
    Recusar(*this, "O login pode ter até 60 caracteres, sem símbolos fora do português.");
  // A new row takes a separate path and is never posted through q; CriarNovaConta writes it.
  if (q->State() == db::TDataSetState::dsInsert) {
    CriarNovaConta();
    return;
  }
  const int64_t id = q->FieldByName("ID_CONTA").AsLargeInt();
  // The test excludes the account's own row, so saving an unchanged login passes.
  if (Contagem("SELECT COUNT(*) FROM CONTA WHERE LOGIN = :P_LOGIN AND ID_CONTA <> :P_CONTA",
               {{"P_LOGIN", login}, {"P_CONTA", id}}) > 0)
    Recusar(*this, "Já existe uma conta com o login \"" + login + "\".");
  // ATIVA and ID_PERFIL are passed as they will stand after the save.
  ExigirGerenteComConta(*this, id, q->FieldByName("ATIVA").AsInteger() == 1,
                        q->FieldByName("ID_PERFIL").AsLargeInt());
  q->Post();
}

void TfCadUsuarios::CriarNovaConta() {
  db::TQuery* q = Dados();
  TNovaConta nova;
  nova.Login = q->FieldByName("LOGIN").AsString();
  nova.NomeCompleto = q->FieldByName("NOME_COMPLETO").AsString();
  // An unknown profile gives an empty name, which is passed on as it is.
  nova.Perfil = Consultar("SELECT NOME_PERFIL FROM PERFIL WHERE ID_PERFIL = :P_PERFIL",
                          {{"P_PERFIL", q->FieldByName("ID_PERFIL").AsLargeInt()}},
                          [](db::TQuery& p) { return p.IsEmpty() ? "" : p.Fields(0).AsString(); });
  nova.Senha = SenhaTemporaria();
  nova.TrocarSenha = true;
  const bool ativa = q->FieldByName("ATIVA").AsInteger() == 1;
  int64_t id = 0;
  try {
    // On EConta the message is shown and the abort ends the method, so id is never used.
    id = CriarConta(nova, OrigemAtual());
  } catch (const EConta& e) {
    Recusar(*this, e.what());
  }
  // The account is created first; only if the box was cleared is it then set inactive by a
  // separate update.
  if (!ativa) DM->conBD->ExecSQL("UPDATE CONTA SET ATIVA = 0 WHERE ID_CONTA = ?", {id});
  // The insert row in q is discarded because the account now exists in the database. Refresh reads
  // it in and Locate moves to it.
  q->Cancel();
  q->Refresh();
  q->Locate("ID_CONTA", id);
  // Shown once, to the one who made the account: it is stored nowhere.
  ShowMessage("Conta \"" + nova.Login + "\" criada. Senha temporária: " + nova.Senha +
              ". Ela deverá ser trocada no primeiro acesso.");
}

void TfCadUsuarios::btnRedefinirSenhaClick(core::TComponent*) {
  ExigirPermissao(*this, Permissao());
  db::TQuery* q = Dados();
  // Refused while editing, so the reload after the reset cannot meet unsaved changes.
  if (IsEditing(q)) Recusar(*this, "Salve ou cancele as alterações antes de redefinir a senha.");
  // With an empty list there is no account to reset.
  if (q->IsEmpty()) return;
  const int64_t id = q->FieldByName("ID_CONTA").AsLargeInt();
  const std::string login = q->FieldByName("LOGIN").AsString();
  if (MessageDlg(
          "Gerar uma senha temporária para \"" + login + "\"? A senha atual deixará de valer.",
          ui::mtConfirmation, ui::mbYesNo(), 0) != ui::mrYes)
    return;
  const std::string senha = SenhaTemporaria();
  // On EConta the message is shown and the click ends without reloading.
  try {
    DefinirSenha(id, senha, true, kAcessoSenhaRedefinida, OrigemAtual());
  } catch (const EConta& e) {
    Recusar(*this, e.what());
  }
  // Reloads so the grid and the checkboxes show the account as the reset left it.
  RelerDados(q);
  // The password is shown once here and is not kept by the form.
  ShowMessage("Nova senha temporária de \"" + login + "\": " + senha +
              ". Ela deverá ser trocada no próximo acesso.");
}

}  // namespace app
