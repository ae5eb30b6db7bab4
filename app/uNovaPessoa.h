// "Nova pessoa": a person registered from the request form, which then
// names it. Shown modally (on a page, over the request).
#pragma once

#include <cstdint>

#include "app/uCadPessoas.h"
#include "app/uFormBuilder.h"
#include "vexlo/Vexlo.Forms.h"

namespace app {

class TfNovaPessoa : public vexlo::TVexloForm {
  CORE_DECLARE_CLASS()
 public:
  explicit TfNovaPessoa(core::TComponent* AOwner);

  ui::TPanel* pnlTituloTela;
  ui::TLabel* lblTituloTela;
  ui::TPanel* pnlDados;
  TCamposPessoa Campos;
  ui::TButton* btnSalvar;
  ui::TButton* btnCancelar;

  // Opens the dataset on a new person and shows the form; the key of the
  // person stored, or 0 when none was.
  int64_t Registrar();

  void btnSalvarClick(core::TComponent* Sender);
  void btnCancelarClick(core::TComponent* Sender);
  void FormCloseQuery(core::TComponent* Sender, bool& CanClose);

  void ExportVexlo() override;
  void InitControlsVexlo(orvane::TOrvaneControl* AOrvaneControl) override;

 private:
  int64_t FIdSalvo = 0;
};

}  // namespace app
