// The login window: the first window of the program. It checks the name and
// password against the accounts of the database and closes itself once one
// is logged in (an account with a temporary password first sets a new one,
// typed twice, in the same window); "Sair" ends the program.
#pragma once

#include "app/uConta.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "vexlo/Vexlo.Forms.h"

namespace app {

class TfLogin : public vexlo::TVexloForm {
  CORE_DECLARE_CLASS()
 public:
  explicit TfLogin(core::TComponent* AOwner);

  ui::TImage* Image2;
  ui::TLabel* Label1;
  ui::TLabel* lblLogin;
  ui::TEdit* edtLogin;
  ui::TLabel* lblSenha;
  ui::TEdit* edtSenha;
  // The new password, typed twice, when the account's one is temporary
  // (hidden until then, in the place of the name and password).
  ui::TLabel* lblNovaSenha;
  ui::TEdit* edtNovaSenha;
  ui::TLabel* lblConfirmaSenha;
  ui::TEdit* edtConfirmaSenha;
  ui::TButton* btnEntrar;
  ui::TButton* Button1;
  ui::TImage* Image1;

  void FormCreate(core::TComponent* Sender);
  void btnEntrarClick(core::TComponent* Sender);
  void Button1Click(core::TComponent* Sender);

  // The web page (read only in a web session).
  void ExportVexlo() override;
  void InitControlsVexlo(orvane::TOrvaneControl* AOrvaneControl) override;
  void RenderVexlo(orvane::TOrvaneControl* AOrvaneControl, std::string& HTMLControl) override;

  // True while the window asks for the new password of FPendente.
  bool TrocandoSenha() const { return FPendente.Logada(); }

 private:
  void PedirNovaSenha(TContaAtual AConta);
  void GravarNovaSenha();
  void Entrar(TContaAtual AConta);
  TContaAtual FPendente;
};

extern TfLogin* fLogin;

}  // namespace app
