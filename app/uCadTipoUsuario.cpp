/*
 * Builds and saves the profile form. The constructor lays out the name and one bound checkbox per
 * permission, built from a table of member pointers. Gravar checks the user's permission and
 * rejects a duplicate name. For an edited profile it also makes sure some active account can still
 * manage accounts before posting, through ExigirGerenteComPerfil from the accounts form.
 */
#include "app/uCadTipoUsuario.h"

#include "app/uCadUsuarios.h"
#include "app/uDM.h"

namespace app {

// Registers the form's class once, on first call, with its parent's class info and a factory that
// builds it.
const core::TClassInfo& TfCadTipoUsuario::StaticClass() {
  static core::TClassInfo info("TfCadTipoUsuario", &TfCadLista::StaticClass(),
                               core::FactoryOf<TfCadTipoUsuario>());
  return info;
}

TfCadTipoUsuario::TfCadTipoUsuario(core::TComponent* AOwner)
    : TfCadLista(AOwner, "fCadTipoUsuario", "Cadastro de Tipos de Usuário", &TDM::qryPerfil,
                 &TDM::dtsPerfil, {{"ID_PERFIL", 65}, {"NOME_PERFIL", 228}}) {
  // Read when the form opens: only the profiles that may manage accounts
  // ever read them.
  if (!DM->qryPerfil->Active()) DM->qryPerfil->Open();

  Label1 = MakeLabel(this, GroupBox1, "Label1", "Id Perfil", 16, 24);
  DBEdit1 = MakeDBEdit(this, GroupBox1, "DBEdit1", Fonte(), "ID_PERFIL", 16, 42, 121);
  MakeKeyReadOnly(DBEdit1);
  Label2 = MakeLabel(this, GroupBox1, "Label2", "Nome do Perfil", 16, 74);
  DBEdit2 = MakeDBEdit(this, GroupBox1, "DBEdit2", Fonte(), "NOME_PERFIL", 16, 92, 400);
  gpbPermissoes = Make<ui::TGroupBox>(this, GroupBox1, "gpbPermissoes", 16, 128, 400, 160);
  gpbPermissoes->SetCaption("Permissões");
  // Each row ties together the member to fill, the control's name, its caption and the column it
  // is bound to. Adding a permission therefore takes one row here plus its member.
  struct TPermissaoCampo {
    ui::TDBCheckBox* TfCadTipoUsuario::*Campo;
    const char* Nome;
    const char* Legenda;
    const char* Coluna;
  };
  const TPermissaoCampo permissoes[] = {
      {&TfCadTipoUsuario::chkPodeContas, "chkPodeContas",
       "Gerenciar contas, perfis e o registro de acessos", "PODE_CONTAS"},
      {&TfCadTipoUsuario::chkPodeCadastros, "chkPodeCadastros", "Cadastros (tabelas de referência)",
       "PODE_CADASTROS"},
      {&TfCadTipoUsuario::chkPodeSolicitacoes, "chkPodeSolicitacoes",
       "Registrar e editar solicitações", "PODE_SOLICITACOES"},
      {&TfCadTipoUsuario::chkPodeRelatorios, "chkPodeRelatorios", "Relatórios", "PODE_RELATORIOS"},
      {&TfCadTipoUsuario::chkPodeVerSigilosas, "chkPodeVerSigilosas",
       "Ver quem trouxe uma solicitação sigilosa", "PODE_VER_SIGILOSAS"},
  };
  // Checkboxes stack inside the group box from 22 down, 26 apart: the fifth lands at 22 + 4 × 26 =
  // 126.
  int top = 22;
  std::vector<TCampoWeb> campos = {{Label1, DBEdit1, "col-12 col-md-4"},
                                   {Label2, DBEdit2, "col-12 col-md-8"}};
  for (const TPermissaoCampo& p : permissoes) {
    auto* c = Make<ui::TDBCheckBox>(this, gpbPermissoes, p.Nome, 12, top, 380, 19);
    c->SetCaption(p.Legenda);
    c->SetDataSource(Fonte());
    c->SetDataField(p.Coluna);
    c->SetValueChecked("1");
    c->SetValueUnchecked("0");
    // Stores the new control into the member the row names, such as chkPodeContas.
    this->*p.Campo = c;
    campos.push_back({nullptr, c, "col-12"});
    top += 26;
  }
  // The list's columns under the fields' labels.
  for (int i = 0; i < DBGrid1->Columns().Count(); ++i) {
    ui::TColumn* c = DBGrid1->Columns()[i];
    // Titles come from the query's field display labels, so the query must be open by now; the
    // check at the constructor's start ensures that.
    c->Title().Caption = DM->qryPerfil->FieldByName(c->FieldName()).GetDisplayLabel();
  }
  ConcluirCadastro(std::move(campos));
}

void TfCadTipoUsuario::Gravar() {
  ExigirPermissao(*this, Permissao());
  db::TQuery* q = Dados();
  // Pushes what is still in the edit controls into the fields before they are read.
  q->UpdateRecord();
  const std::string nome = q->FieldByName("NOME_PERFIL").AsString();
  if (!nome.empty()) {
    db::TQuery outro;
    outro.SetConnection(DM->conBD);
    outro.SQL().SetText(
        "SELECT COUNT(*) FROM PERFIL WHERE NOME_PERFIL = :P_NOME AND ID_PERFIL IS DISTINCT FROM "
        ":P_PERFIL");
    outro.ParamByName("P_NOME").Value = nome;
    outro.ParamByName("P_PERFIL").Value = q->FieldByName("ID_PERFIL").Value();
    outro.Open();
    if (outro.Fields(0).AsLargeInt() > 0) {
      ShowMessage("Já existe um perfil com o nome \"" + nome + "\".");
      // The silent abort follows the message, so Post below is never reached.
      core::Abort();
    }
  }
  // Only an edit is checked: a new profile has no accounts yet, so it cannot take away the last
  // account able to manage accounts.
  if (q->State() == db::TDataSetState::dsEdit)
    ExigirGerenteComPerfil(*this, q->FieldByName("ID_PERFIL").AsLargeInt(),
                           q->FieldByName("PODE_CONTAS").AsInteger() == 1);
  q->Post();
}

}  // namespace app
