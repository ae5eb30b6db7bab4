// The desktop behaviour of the bridge form: the toolkit does everything.
#include "vexlo/Vexlo.Forms.Desktop.h"

#include "vexlo/Vexlo.Forms.h"

namespace vexlo {

void TVexloDesktopBehaviour::ShowMessage(const std::string& AMsg) {
  ui::ShowMessagePos(AMsg, -1, -1);
}

// AWebResult is ignored on the desktop; the caller only gets the returned result.
ui::TModalResult TVexloDesktopBehaviour::MessageDlg(
    const std::string& AMsg, ui::TMsgDlgType ADlgType, ui::TMsgDlgButtons AButtons, int AHelpCtx,
    const std::function<void(ui::TModalResult)>& /*AWebResult*/) {
  return ui::MessageDlgPosHelp(AMsg, ADlgType, AButtons, AHelpCtx, -1, -1, "");
}

ui::TModalResult TVexloDesktopBehaviour::ShowModal() {
  // The qualified call runs the toolkit's own ShowModal directly instead of dispatching virtually
  // through FForm.
  return FForm.ui::TForm::ShowModal();
}

void TVexloDesktopBehaviour::ShowModal(std::function<void(ui::TModalResult)> AOnClose) {
  // This blocks until the toolkit's modal run ends, then hands its result to AOnClose; an empty
  // AOnClose is skipped.
  const ui::TModalResult result = FForm.ui::TForm::ShowModal();
  if (AOnClose) AOnClose(result);
}

void TVexloDesktopBehaviour::Close() {
  FForm.ui::TForm::Close();
}

void TVexloDesktopBehaviour::SetVisible(bool AValue) {
  FForm.ui::TForm::SetVisible(AValue);
}

// This ends the whole program through the toolkit's application object, not just this form.
void TVexloDesktopBehaviour::EndApplication() {
  ui::Application->Terminate();
}

}  // namespace vexlo
