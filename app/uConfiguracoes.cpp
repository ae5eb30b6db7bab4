/*
 * Builds the logged-in account's settings form and the password change it offers. The constructor
 * lays the controls out on the frame BuildCadFrame returns and wires both buttons.
 * btnAlterarSenhaClick checks the three password fields, then hands them to TrocarPropriaSenha
 * along with the current account and origin. ExportVexlo maps the same controls onto the web page,
 * so both modes share one set of handlers.
 */
#include "app/uConfiguracoes.h"

#include "app/uContas.h"
#include "app/uMenu.h"
#include "vexlo/Vexlo.Item.HTML.Row.h"
#include "vexlo/Vexlo.ItemCommon.Add.h"
#include "vexlo/Vexlo.h"

namespace app {

// The class info names TVexloForm as the parent and carries a factory. It is built once, on the
// first call, as a function-local static.
const core::TClassInfo& TfConfiguracoes::StaticClass() {
  static core::TClassInfo info("TfConfiguracoes", &vexlo::TVexloForm::StaticClass(),
                               core::FactoryOf<TfConfiguracoes>());
  return info;
}

namespace {

// Every password field is 250 by 23 and masks its input with '*'.
ui::TEdit* MakeSenha(core::TComponent* AOwner, ui::TWinControl* AParent, const std::string& AName,
                     int ALeft, int ATop) {
  auto* e = Make<ui::TEdit>(AOwner, AParent, AName, ALeft, ATop, 250, 23);
  e->SetPasswordChar(U'*');
  return e;
}

}  // namespace

TfConfiguracoes::TfConfiguracoes(core::TComponent* AOwner) : vexlo::TVexloForm(AOwner) {
  IniciarFormCadastro(*this, "fConfiguracoes", "Configurações");
  // Alignment stays off until EnableAlign at the end, while all the controls are created and
  // placed.
  DisableAlign();
  TCadFrame frame = BuildCadFrame(*this, Caption(), nullptr, false, {});
  pnButtons = frame.pnButtons;
  lblTituloTela = frame.lblTituloTela;
  btnSair = frame.btnSair;
  pnlDados = frame.pnlDados;

  // The label's text is taken once, when the form is built, from the account logged in at that
  // moment.
  const TContaAtual& conta = ContaAtual();
  lblConta = MakeLabel(
      this, pnlDados, "lblConta",
      "Conta: " + conta.Login + " (" + conta.NomeCompleto + "), perfil " + conta.Perfil, 16, 16);
  gpbSenha = Make<ui::TGroupBox>(this, pnlDados, "gpbSenha", 16, 44, 300, 250);
  gpbSenha->SetCaption("Alterar senha");
  Label1 = MakeLabel(this, gpbSenha, "Label1", "Senha atual", 16, 24);
  edtSenhaAtual = MakeSenha(this, gpbSenha, "edtSenhaAtual", 16, 42);
  Label2 = MakeLabel(this, gpbSenha, "Label2", "Nova senha", 16, 74);
  edtNovaSenha = MakeSenha(this, gpbSenha, "edtNovaSenha", 16, 92);
  Label3 = MakeLabel(this, gpbSenha, "Label3", "Repita a nova senha", 16, 124);
  edtConfirmaSenha = MakeSenha(this, gpbSenha, "edtConfirmaSenha", 16, 142);
  Label4 =
      MakeLabel(this, gpbSenha, "Label4", "Pelo menos 8 caracteres, diferente do login.", 16, 172);
  btnAlterarSenha =
      MakeButton(this, gpbSenha, "btnAlterarSenha", "Alterar senha", 16, 200, 150, 33);
  // Enter in a password field presses "Alterar senha".
  btnAlterarSenha->SetDefault(true);

  btnAlterarSenha->OnClick = [this](core::TComponent* Sender) { btnAlterarSenhaClick(Sender); };
  btnSair->OnClick = [this](core::TComponent* Sender) { btnSairClick(Sender); };
  EnableAlign();
}

// Each refusal shows its message and aborts, so the fields keep what was typed. The checks here
// run before TrocarPropriaSenha, so an empty or unchanged password is refused before the current
// one is counted as an attempt.
void TfConfiguracoes::btnAlterarSenhaClick(core::TComponent*) {
  const TContaAtual& conta = ContaAtual();
  if (!conta.Logada()) core::Abort();
  const std::string atual = edtSenhaAtual->Text();
  const std::string nova = edtNovaSenha->Text();
  const std::string confirmacao = edtConfirmaSenha->Text();
  auto recusar = [this](const std::string& AMensagem) {
    ShowMessage(AMensagem);
    core::Abort();
  };
  if (atual.empty()) recusar("Informe a senha atual");
  if (nova.empty()) recusar("Informe a nova senha");
  if (nova == atual) recusar("A nova senha precisa ser diferente da atual.");
  try {
    TrocarPropriaSenha(conta, atual, nova, confirmacao, OrigemAtual());
  } catch (const EConta& e) {
    recusar(e.what());
  }
  // The fields are emptied only once the change has gone through.
  for (ui::TEdit* e : {edtSenhaAtual, edtNovaSenha, edtConfirmaSenha}) e->SetText("");
  ShowMessage("Senha alterada.");
}

void TfConfiguracoes::btnSairClick(core::TComponent*) {
  FTDI->Fechar(false);
}

void TfConfiguracoes::ExportVexlo() {
  vexlo::TVexloForm::ExportVexlo();
  Vexlo()->FrameworkExportType()->SetTemplateMasterHTMLFile("");
  Vexlo()->FrameworkExportType()->SetTemplatePageHTMLFile("");
  // Each entry pairs a label (or none) with a control and a Bootstrap column class. With col-md-4,
  // the three password fields share one row on medium and wider screens.
  ExportarCadastroWeb(*this, lblTituloTela, btnSair, {}, nullptr,
                      {{nullptr, lblConta, "col-12 fw-bold"},
                       {Label1, edtSenhaAtual, "col-12 col-md-4"},
                       {Label2, edtNovaSenha, "col-12 col-md-4"},
                       {Label3, edtConfirmaSenha, "col-12 col-md-4"},
                       {nullptr, Label4, "col-12 text-muted"}});
  // The button gets its own flex row below the fields.
  auto botoes = Vexlo()->Items().Add().HTMLDIV("d-flex flex-wrap gap-2 mt-3", "", "", "");
  botoes->Items().Add().VCLObj(btnAlterarSenha, "btn-primary tamblo-botao");
}

}  // namespace app
