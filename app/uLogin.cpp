/*
 * Login window for the desktop and the web page. btnEntrarClick checks the name and password,
 * calls Autenticar with OrigemAtual and branches on its four results. An accepted login goes to
 * Entrar. A temporary password switches the form into a change-password mode and keeps the pending
 * account in FPendente. A refusal or a wait shows a warning. In change mode the same button runs
 * GravarNovaSenha, which validates and stores the new password before entering. Entrar hands the
 * account to the data module, marks the web session logged in and closes the form.
 */
#include "app/uLogin.h"

#include "app/uContas.h"
#include "app/uDM.h"
#include "app/uFormBuilder.h"
#include "app/uResources.h"
#include "vexlo/Vexlo.Item.HTML.Row.h"
#include "vexlo/Vexlo.ItemCommon.Add.h"
#include "vexlo/Vexlo.h"

namespace app {

TfLogin* fLogin = nullptr;

const core::TClassInfo& TfLogin::StaticClass() {
  static core::TClassInfo info("TfLogin", &vexlo::TVexloForm::StaticClass(),
                               core::FactoryOf<TfLogin>());
  return info;
}

namespace {

// Local helper: the parent is also the constructor argument, and name, parent and bounds are set
// in one call.
template <class T>
T* Make(ui::TWinControl* AParent, const std::string& AName, int ALeft, int ATop, int AWidth,
        int AHeight) {
  T* c = new T(AParent);
  c->SetName(AName);
  c->SetParent(AParent);
  c->SetBounds(ALeft, ATop, AWidth, AHeight);
  return c;
}

}  // namespace

TfLogin::TfLogin(core::TComponent* AOwner) : vexlo::TVexloForm(AOwner) {
  SetName("fLogin");
  SetCaption("Login");
  SetBorderStyle(ui::bsNone);
  SetClientWidth(919);
  SetClientHeight(535);
  SetColor(ui::clWhite);
  SetPosition(ui::poDesktopCenter);
  Font().SetName("Segoe UI");
  Font().SetSize(9);

  // Stretched to fill the right-hand strip whatever its size.
  Image1 = Make<ui::TImage>(this, "Image1", 472, 0, 447, 535);
  Image1->SetAlign(ui::alRight);
  Image1->SetStretch(true);
  Image1->Picture().LoadFromData(ResLoginSide());

  Image2 = Make<ui::TImage>(this, "Image2", 180, 57, 105, 105);
  Image2->Picture().LoadFromData(ResLogo());

  Label1 = Make<ui::TLabel>(this, "Label1", 110, 184, 247, 73);
  Label1->SetAutoSize(false);
  Label1->SetWordWrap(true);
  Label1->SetCaption("Digite seu nome de usuário e senha para entrar");

  lblLogin = Make<ui::TLabel>(this, "lblLogin", 110, 284, 150, 15);
  lblLogin->SetAutoSize(false);
  lblLogin->SetCaption("Nome de Usuário");
  edtLogin = Make<ui::TEdit>(this, "edtLogin", 110, 303, 247, 23);
  edtLogin->SetText("ketil");

  lblSenha = Make<ui::TLabel>(this, "lblSenha", 110, 340, 120, 15);
  lblSenha->SetAutoSize(false);
  lblSenha->SetCaption("Senha");
  edtSenha = Make<ui::TEdit>(this, "edtSenha", 110, 359, 247, 23);
  edtSenha->SetPasswordChar(U'*');
  edtSenha->SetText("ketil");

  // The change-password fields reuse the positions of the login fields (tops 284, 303, 340 and
  // 359), so swapping visibility puts them in the same places.
  lblNovaSenha = Make<ui::TLabel>(this, "lblNovaSenha", 110, 284, 150, 15);
  lblNovaSenha->SetAutoSize(false);
  lblNovaSenha->SetCaption("Nova senha");
  edtNovaSenha = Make<ui::TEdit>(this, "edtNovaSenha", 110, 303, 247, 23);
  edtNovaSenha->SetPasswordChar(U'*');
  lblConfirmaSenha = Make<ui::TLabel>(this, "lblConfirmaSenha", 110, 340, 180, 15);
  lblConfirmaSenha->SetAutoSize(false);
  lblConfirmaSenha->SetCaption("Repita a nova senha");
  edtConfirmaSenha = Make<ui::TEdit>(this, "edtConfirmaSenha", 110, 359, 247, 23);
  edtConfirmaSenha->SetPasswordChar(U'*');
  // Hidden until Autenticar asks for a new password.
  for (ui::TControl* c :
       {static_cast<ui::TControl*>(lblNovaSenha), static_cast<ui::TControl*>(edtNovaSenha),
        static_cast<ui::TControl*>(lblConfirmaSenha), static_cast<ui::TControl*>(edtConfirmaSenha)})
    c->SetVisible(false);

  btnEntrar = Make<ui::TButton>(this, "btnEntrar", 110, 408, 247, 33);
  btnEntrar->SetCaption("Entrar");
  // Enter in either field presses "Entrar"; the form has no cancel button,
  // so Escape does nothing.
  btnEntrar->SetDefault(true);
  btnEntrar->OnClick = [this](core::TComponent* Sender) { btnEntrarClick(Sender); };

  Button1 = Make<ui::TButton>(this, "Button1", 840, 496, 71, 31);
  Button1->SetCaption("Sair");
  Button1->OnClick = [this](core::TComponent* Sender) { Button1Click(Sender); };

  // The button comes before the password field in the keyboard order.
  edtLogin->SetTabOrder(0);
  btnEntrar->SetTabOrder(1);
  edtSenha->SetTabOrder(2);
  Button1->SetTabOrder(3);
  // The hidden fields come last in the keyboard order, after the buttons.
  edtNovaSenha->SetTabOrder(4);
  edtConfirmaSenha->SetTabOrder(5);

  OnCreate = [this](core::TComponent* Sender) { FormCreate(Sender); };
}

void TfLogin::FormCreate(core::TComponent*) {
  // Created only when absent, so a data module made earlier keeps serving.
  if (DM == nullptr) {
    // Published before its creation handler runs, as the program start does.
    DM = new TDM(this);
    DM->AfterConstruction();
  }
}

void TfLogin::btnEntrarClick(core::TComponent*) {
  // In change mode the same button saves the new password instead of logging in again.
  if (TrocandoSenha()) {
    GravarNovaSenha();
    return;
  }
  const std::string& login = edtLogin->Text();
  const std::string& senha = edtSenha->Text();
  // Abort after the message ends the handler, so Autenticar never sees an empty field.
  if (login.empty()) {
    ShowMessage("Informe o Login");
    core::Abort();
  }
  if (senha.empty()) {
    ShowMessage("Informe a senha");
    core::Abort();
  }
  // The origin goes along with the credentials, so each attempt is tied to where it came from.
  TTentativaLogin tentativa = Autenticar(login, senha, OrigemAtual());
  switch (tentativa.Resultado) {
    case TResultadoLogin::Aceito:
      Entrar(std::move(tentativa.Conta));
      break;
    case TResultadoLogin::TrocarSenha:
      PedirNovaSenha(std::move(tentativa.Conta));
      break;
    case TResultadoLogin::Recusado:
      MessageDlg("Usuário ou Senha não confere!", ui::mtWarning, ui::TMsgDlgButtons{ui::mbOK}, 0);
      break;
    case TResultadoLogin::Aguarde:
      // The wait in minutes from Autenticar is turned into the warning text.
      MessageDlg(MensagemEspera(tentativa.MinutosEspera), ui::mtWarning,
                 ui::TMsgDlgButtons{ui::mbOK}, 0);
      break;
  }
}

void TfLogin::PedirNovaSenha(TContaAtual AConta) {
  // Held until the new password is stored; nothing reaches the data module yet.
  FPendente = std::move(AConta);
  // edtSenha is hidden but keeps its text, which GravarNovaSenha later compares against to refuse
  // reusing the temporary password.
  for (ui::TControl* c :
       {static_cast<ui::TControl*>(lblLogin), static_cast<ui::TControl*>(edtLogin),
        static_cast<ui::TControl*>(lblSenha), static_cast<ui::TControl*>(edtSenha)})
    c->SetVisible(false);
  for (ui::TControl* c :
       {static_cast<ui::TControl*>(lblNovaSenha), static_cast<ui::TControl*>(edtNovaSenha),
        static_cast<ui::TControl*>(lblConfirmaSenha), static_cast<ui::TControl*>(edtConfirmaSenha)})
    c->SetVisible(true);
  Label1->SetCaption("Sua senha é temporária: escolha uma nova e digite-a duas vezes");
  ShowMessage("Sua senha é temporária e precisa ser trocada. Digite a nova senha duas vezes.");
}

void TfLogin::GravarNovaSenha() {
  const std::string& nova = edtNovaSenha->Text();
  // Checks run in order: empty, then mismatch with the confirmation, then equal to the temporary
  // password. The first failure stops with its own message.
  if (nova.empty()) {
    ShowMessage("Informe a nova senha");
    core::Abort();
  }
  if (nova != edtConfirmaSenha->Text()) {
    ShowMessage("A nova senha e a confirmação não conferem.");
    core::Abort();
  }
  if (nova == edtSenha->Text()) {
    ShowMessage("A nova senha precisa ser diferente da temporária.");
    core::Abort();
  }
  try {
    DefinirSenha(FPendente.Id, nova, false, kAcessoTrocaSenha, OrigemAtual());
  } catch (const EConta& e) {
    ShowMessage(e.what());
    core::Abort();
  }
  // Entrar is reached only after DefinirSenha returns without throwing.
  Entrar(std::move(FPendente));
}

void TfLogin::Entrar(TContaAtual AConta) {
  // Cleared first so the form no longer holds the account once it has been handed over.
  FPendente = TContaAtual{};
  // The menu needs the database: a web session attaches here, and when it
  // cannot (the server is down) the login stays, saying why.
  DM->SetConta(std::move(AConta));
  SetWebSessionLoggedIn();
  // Closing the form ends the login step.
  Close();
}

// Ends the whole program, not just this window.
void TfLogin::Button1Click(core::TComponent*) {
  ui::Application->Terminate();
}

void TfLogin::ExportVexlo() {
  vexlo::TVexloForm::ExportVexlo();
  // A page on the internet does not hand out a name to try; the desktop
  // keeps its prefilled fields.
  edtLogin->SetText("");
  edtSenha->SetText("");
  SetTitle("Corvessa");
  Vexlo()->FrameworkExportType()->SetTemplateMasterHTMLFile("");
  // Only the page template is set; the master template is left empty.
  Vexlo()->FrameworkExportType()->SetTemplatePageHTMLFile("pages\\login.html");
  Rotular(lblLogin, edtLogin);
  Rotular(lblSenha, edtSenha);
  // The change-password pair is exported as well, so the page carries both modes like the desktop
  // form.
  Rotular(lblNovaSenha, edtNovaSenha);
  Rotular(lblConfirmaSenha, edtConfirmaSenha);
  auto fields = Vexlo()->Items().Add().Row("row", false, "", "", "");
  fields->Items().Add().VCLObj(lblLogin, "fs-4 fw-bold");
  fields->Items().Add().VCLObj(edtLogin, "fs-4");
  fields->Items().Add().VCLObj(lblSenha, "fs-4 fw-bold");
  fields->Items().Add().VCLObj(edtSenha, "fs-4");
  fields->Items().Add().VCLObj(lblNovaSenha, "fs-4 fw-bold");
  fields->Items().Add().VCLObj(edtNovaSenha, "fs-4");
  fields->Items().Add().VCLObj(lblConfirmaSenha, "fs-4 fw-bold");
  fields->Items().Add().VCLObj(edtConfirmaSenha, "fs-4");
  auto buttons = Vexlo()->Items().Add().Row("row", false, "", "", "");
  buttons->Items().Add().VCLObj(btnEntrar, "");
}

// Passes through to the base form with nothing added.
void TfLogin::InitControlsVexlo(orvane::TOrvaneControl* AOrvaneControl) {
  vexlo::TVexloForm::InitControlsVexlo(AOrvaneControl);
}

// Passes through to the base form with nothing added.
void TfLogin::RenderVexlo(orvane::TOrvaneControl* AOrvaneControl, std::string& HTMLControl) {
  vexlo::TVexloForm::RenderVexlo(AOrvaneControl, HTMLControl);
}

}  // namespace app
