// The logged-in account's own settings ("Configurações"): who it is, and
// the change of its own password (the current one, the new one twice).
#pragma once

#include "app/uFormBuilder.h"
#include "vexlo/Vexlo.Forms.h"

namespace app {

class TfConfiguracoes : public vexlo::TVexloForm {
  CORE_DECLARE_CLASS()
 public:
  explicit TfConfiguracoes(core::TComponent* AOwner);

  ui::TPanel* pnButtons;
  ui::TLabel* lblTituloTela;
  ui::TButton* btnSair;
  ui::TPanel* pnlDados;
  ui::TLabel* lblConta;
  ui::TGroupBox* gpbSenha;
  ui::TLabel* Label1;
  ui::TEdit* edtSenhaAtual;
  ui::TLabel* Label2;
  ui::TEdit* edtNovaSenha;
  ui::TLabel* Label3;
  ui::TEdit* edtConfirmaSenha;
  ui::TLabel* Label4;
  ui::TButton* btnAlterarSenha;

  void btnAlterarSenhaClick(core::TComponent* Sender);
  void btnSairClick(core::TComponent* Sender);

  // The web page (read only in a web session).
  void ExportVexlo() override;
};

}  // namespace app
