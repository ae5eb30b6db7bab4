// The bridge form in a web session. Its page is the session's page; its
// messages are dialogs on that page; a modal run makes it the page (or, for
// a form that asks for it, a popup over the page showing) and ends when it
// closes, after which the previous page shows again.
#pragma once

#include <memory>
#include <vector>

#include "vexlo/Vexlo.Forms.Behaviour.h"

namespace vexlo {

class TVexloForm;
class TVexloWebModalRun;

class TVexloWebBehaviour : public TVexloFormBehaviour {
 public:
  TVexloWebBehaviour(TVexloForm& AForm, orvane::IOrvaneSession& ASession);
  // The form leaves its session (it is being freed): a modal run it is in
  // ends its caller with the silent abort and leaves its host's page, and
  // the popups shown over its page lose their host.
  ~TVexloWebBehaviour() override;
  TVexloWebBehaviour(const TVexloWebBehaviour&) = delete;
  TVexloWebBehaviour& operator=(const TVexloWebBehaviour&) = delete;

  // The web behaviour of a form, or null for a desktop form.
  static TVexloWebBehaviour* Of(TVexloForm& AForm);

  orvane::IOrvaneSession* Session() const override { return &FSession; }
  bool SessionEnding() const override;

  void ShowMessage(const std::string& AMsg) override;
  ui::TModalResult MessageDlg(const std::string& AMsg, ui::TMsgDlgType ADlgType,
                              ui::TMsgDlgButtons AButtons, int AHelpCtx,
                              const std::function<void(ui::TModalResult)>& AWebResult) override;
  void ShowError(const std::string& AMessage, const std::string& AFocusID) override;

  // The form becomes the session's page and the calling session thread
  // waits until it closes; a closing session ends the wait with the silent
  // abort.
  ui::TModalResult ShowModal() override;
  void ShowModal(std::function<void(ui::TModalResult)> AOnClose) override;
  // A modal run of the form has started and its form has not closed yet.
  bool ShowingModal() const override { return FModalRun != nullptr; }
  void SetShowingModal(bool AValue) override;
  void CloseShowmodal() override;
  bool CloseWhenModalResult() override;
  void Close() override;
  void SetVisible(bool AValue) override;
  void EndApplication() override;

  void ShowPopup(const std::string& AName) override;
  void ClosePopup(const std::string& AName) override;
  // The modal popups over the page open again.
  void PageLoaded() override;

 private:
  // The form's modal run from now on; one still running is abandoned.
  std::shared_ptr<TVexloWebModalRun> StartRun(std::shared_ptr<TVexloWebModalRun> ARun);
  // Makes the form the session's page and reloads it.
  void ShowPage();
  // The modal run of a popup over AHost's page; waits until the form closes.
  ui::TModalResult ShowModalPopup(TVexloForm& AHost);
  // On this (host) page: adds the popup with the run's form nested in it
  // (the page reloads), or takes it away (AHide: the popup hides).
  void OpenModalPopup(const std::shared_ptr<TVexloWebModalRun>& ARun);
  void CloseModalPopup(TVexloWebModalRun& ARun, bool AHide);
  // The run's popup leaves its host's page, if it is still on one.
  static void LeaveHost(TVexloWebModalRun& ARun, bool AHide);
  // The web close; false when the close checks refused.
  bool WebClose();

  TVexloForm& FForm;
  orvane::IOrvaneSession& FSession;
  // The form's modal run, from its start until the form closes.
  std::shared_ptr<TVexloWebModalRun> FModalRun;
  // On a host page: the modal popups open over it, in order of opening.
  std::vector<std::shared_ptr<TVexloWebModalRun>> FPopupRuns;
};

}  // namespace vexlo
