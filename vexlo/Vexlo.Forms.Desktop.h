// The bridge form on the desktop: the toolkit's own form. Messages go to
// native dialogs, modal runs and closing are the toolkit's, popups and page
// errors do nothing, and no web session is ever touched.
#pragma once

#include "vexlo/Vexlo.Forms.Behaviour.h"

namespace vexlo {

class TVexloForm;

class TVexloDesktopBehaviour : public TVexloFormBehaviour {
 public:
  explicit TVexloDesktopBehaviour(TVexloForm& AForm) : FForm(AForm) {}

  orvane::IOrvaneSession* Session() const override { return nullptr; }
  bool SessionEnding() const override { return false; }

  void ShowMessage(const std::string& AMsg) override;
  ui::TModalResult MessageDlg(const std::string& AMsg, ui::TMsgDlgType ADlgType,
                              ui::TMsgDlgButtons AButtons, int AHelpCtx,
                              const std::function<void(ui::TModalResult)>& AWebResult) override;
  void ShowError(const std::string&, const std::string&) override {}

  ui::TModalResult ShowModal() override;
  void ShowModal(std::function<void(ui::TModalResult)> AOnClose) override;
  // The published property keeps what it is given; only a web modal run
  // acts on it.
  bool ShowingModal() const override { return FShowingModal; }
  void SetShowingModal(bool AValue) override { FShowingModal = AValue; }
  void CloseShowmodal() override { FShowingModal = false; }
  bool CloseWhenModalResult() override { return true; }
  void Close() override;
  void SetVisible(bool AValue) override;
  void EndApplication() override;

  void ShowPopup(const std::string&) override {}
  void ClosePopup(const std::string&) override {}
  void PageLoaded() override {}

 private:
  TVexloForm& FForm;
  bool FShowingModal = false;
};

}  // namespace vexlo
