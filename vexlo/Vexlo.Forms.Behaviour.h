// What a bridge form does differently on the desktop and in a web session:
// messages, modal runs, closing, showing, popups and the end of the program.
// A form holds one behaviour, the desktop one until it is attached to a web
// session, so the form base itself never asks which of the two it is in.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

namespace orvane {
class IOrvaneSession;
}

namespace vexlo {

class TVexloFormBehaviour {
 public:
  virtual ~TVexloFormBehaviour() = default;

  // The web session the form serves; null on the desktop.
  virtual orvane::IOrvaneSession* Session() const = 0;
  // The form's web session is closing (nothing can be asked of its page).
  virtual bool SessionEnding() const = 0;

  virtual void ShowMessage(const std::string& AMsg) = 0;
  // AWebResult (may be empty) also receives the result in a web session.
  virtual ui::TModalResult MessageDlg(const std::string& AMsg, ui::TMsgDlgType ADlgType,
                                      ui::TMsgDlgButtons AButtons, int AHelpCtx,
                                      const std::function<void(ui::TModalResult)>& AWebResult) = 0;
  virtual void ShowError(const std::string& AMessage, const std::string& AFocusID) = 0;

  virtual ui::TModalResult ShowModal() = 0;
  virtual void ShowModal(std::function<void(ui::TModalResult)> AOnClose) = 0;
  virtual bool ShowingModal() const = 0;
  virtual void SetShowingModal(bool AValue) = 0;
  // Ends the modal run's wait (TVexloForm::DoCloseShowmodal).
  virtual void CloseShowmodal() = 0;
  virtual bool CloseWhenModalResult() = 0;
  virtual void Close() = 0;
  virtual void SetVisible(bool AValue) = 0;
  virtual void EndApplication() = 0;

  virtual void ShowPopup(const std::string& AName) = 0;
  virtual void ClosePopup(const std::string& AName) = 0;
  // The form's page has loaded in the browser.
  virtual void PageLoaded() = 0;
};

}  // namespace vexlo
