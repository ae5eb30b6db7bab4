#include "app/uFoto.h"

#include <algorithm>

#include "vexlo/Vexlo.Item.HTML.Row.h"
#include "vexlo/Vexlo.ItemCommon.Add.h"
#include "vexlo/Vexlo.h"

namespace app {

namespace {

// The window grows to the picture's size up to this; a larger picture is
// shrunk to fit, proportions kept.
constexpr int kLarguraMaxima = 1024;
constexpr int kAlturaMaxima = 700;
constexpr int kBotoes = 47;

}  // namespace

const core::TClassInfo& TfFoto::StaticClass() {
  static core::TClassInfo info("TfFoto", &vexlo::TVexloForm::StaticClass(),
                               core::FactoryOf<TfFoto>());
  return info;
}

TfFoto::TfFoto(core::TComponent* AOwner) : vexlo::TVexloForm(AOwner) {
  SetName("fFoto");
  SetCaption("Foto");
  SetClientWidth(400);
  SetClientHeight(300 + kBotoes);
  SetPosition(ui::poDesktopCenter);
  SetColor(ui::clWhite);
  Font().SetName("Segoe UI");
  Font().SetSize(9);
  DisableAlign();
  pnlBotoes = MakePanel(this, this, "pnlBotoes", ui::alBottom, 0, 300, 400, kBotoes);
  btnRemover = MakeButton(this, pnlBotoes, "btnRemover", "Remover foto", 3, 3, 111, 41);
  btnFechar = MakeButton(this, pnlBotoes, "btnFechar", "Fechar", 117, 3, 111, 41);
  imgFoto = Make<ui::TImage>(this, this, "imgFoto", 0, 0, 400, 300);
  imgFoto->SetAlign(ui::alClient);
  imgFoto->SetCenter(true);
  imgFoto->SetStretch(true);
  imgFoto->SetProportional(true);
  btnRemover->OnClick = [this](core::TComponent* Sender) { btnRemoverClick(Sender); };
  btnFechar->OnClick = [this](core::TComponent* Sender) { btnFecharClick(Sender); };
  EnableAlign();
}

bool TfFoto::Mostrar(const std::string& AFoto) {
  imgFoto->Picture().LoadFromData(AFoto);
  // Proportional stretching shrinks a large picture and leaves a smaller
  // one at its own size.
  SetClientWidth(std::clamp(imgFoto->Picture().Width(), 240, kLarguraMaxima));
  SetClientHeight(std::clamp(imgFoto->Picture().Height(), 120, kAlturaMaxima) + kBotoes);
  return ShowModal() == ui::mrYes;
}

void TfFoto::btnRemoverClick(core::TComponent*) {
  SetModalResult(ui::mrYes);
}

void TfFoto::btnFecharClick(core::TComponent*) {
  SetModalResult(ui::mrClose);
}

void TfFoto::ExportVexlo() {
  vexlo::TVexloForm::ExportVexlo();
  Vexlo()->FrameworkExportType()->SetTemplateMasterHTMLFile("");
  Vexlo()->FrameworkExportType()->SetTemplatePageHTMLFile("");
  SetShowModalAsPopup(true);
  vexlo::TVexloItems& items = Vexlo()->Items();
  // The page shows the picture at its own size, within the popup's width.
  items.Add().VCLObj(imgFoto, "img-fluid d-block mx-auto tamblo-foto");
  auto botoes = items.Add().HTMLDIV("d-flex flex-wrap gap-2 mt-3", "", "", "");
  botoes->Items().Add().VCLObj(btnRemover, "btn-outline-danger tamblo-botao");
  botoes->Items().Add().VCLObj(btnFechar, "btn-outline-secondary tamblo-botao");
}

}  // namespace app
