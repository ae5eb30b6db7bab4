// A photo of a request at its full size, with the choice to remove it from
// the request. Shown modally (on a page, over the request).
#pragma once

#include <string>

#include "app/uFormBuilder.h"
#include "vexlo/Vexlo.Forms.h"

namespace app {

class TfFoto : public vexlo::TVexloForm {
  CORE_DECLARE_CLASS()
 public:
  explicit TfFoto(core::TComponent* AOwner);

  ui::TPanel* pnlBotoes;
  ui::TButton* btnRemover;
  ui::TButton* btnFechar;
  ui::TImage* imgFoto;

  // Shows the picture (its encoded bytes); true when the person chose to
  // remove it.
  bool Mostrar(const std::string& AFoto);

  void btnRemoverClick(core::TComponent* Sender);
  void btnFecharClick(core::TComponent* Sender);

  void ExportVexlo() override;
};

}  // namespace app
