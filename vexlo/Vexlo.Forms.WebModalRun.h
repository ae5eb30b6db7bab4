// One modal run of a bridge form in a web session, from ShowModal to the
// form's close: the result, the continuation of a run nobody waits for, the
// free the close asked for, the page form a popup run shows over, and the
// session lock the waiting caller waits on.
//
// A run is made by the ShowModal variants and ended, once, by the web close.
// A waiting caller then reads the result before the form is freed; a run
// nobody waits for hands its result to its continuation as a work item of
// its own, after the handler that closed the form. The run watches its form
// and its host, so a form or host freed meanwhile is never touched. Every
// step runs inside the session's forms guard.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Classes.h"
#include "platform/ui/Forms.h"

namespace orvane {
class IOrvaneSession;
}

namespace vexlo {

class TVexloForm;
class IVexloItemHTMLPopup;

class TVexloWebModalRun : public core::TComponent,
                          public std::enable_shared_from_this<TVexloWebModalRun> {
 public:
  using TOnClose = std::function<void(ui::TModalResult)>;

  // A run whose caller waits (Wait, then TakeResult).
  static std::shared_ptr<TVexloWebModalRun> Waited(TVexloForm& AForm,
                                                   orvane::IOrvaneSession& ASession);
  // A run nobody waits for: AOnClose (may be empty) receives the result.
  static std::shared_ptr<TVexloWebModalRun> Continued(TVexloForm& AForm,
                                                      orvane::IOrvaneSession& ASession,
                                                      TOnClose AOnClose);

  // The lock a form's modal wait waits on: its web form's UUID and
  // "_showmodal" (empty when the form has no web form).
  static std::string LockNameOf(TVexloForm& AForm);

  // The form, until it is freed.
  TVexloForm* Form() const { return FForm; }
  // The page form a popup run shows over (null for a page run, or once the
  // host has gone), with the popup that holds the form there.
  TVexloForm* Host() const { return FHost; }
  const std::shared_ptr<IVexloItemHTMLPopup>& Popup() const { return FPopup; }
  const std::string& PopupName() const { return FPopupName; }
  // The session lock the waiting caller waits on (LockNameOf the form;
  // empty: nobody waits).
  const std::string& LockName() const { return FLockName; }
  bool Ended() const { return FEnded; }

  // The run shows the form as a popup over AHost's page.
  void SetHost(TVexloForm& AHost, std::shared_ptr<IVexloItemHTMLPopup> APopup,
               std::string APopupName);
  // The host's page no longer shows the popup (the host may have gone).
  void ForgetHost();

  // The end, by the form's close (later calls do nothing): the result goes
  // to the waiting caller, or to the continuation after the closing handler;
  // AFreeForm frees the form once the result has been handed on.
  void End(ui::TModalResult AResult, bool AFreeForm);
  // The form leaves its session (it is being freed) before the run ended:
  // the waiting caller wakes and ends with the silent abort, and the
  // continuation is never called.
  void Abandon();

  // The waiting caller waits until the run ends, lending the session's forms
  // guard meanwhile.
  void Wait();
  // After the wait: the result, with the form's free following as a later
  // work item when the close asked for it. An abandoned run, or a closing
  // session, ends the caller with the silent abort instead.
  ui::TModalResult TakeResult();

 protected:
  void Notification(core::TComponent* AComponent, core::TOperation AOperation) override;

 private:
  TVexloWebModalRun(TVexloForm& AForm, orvane::IOrvaneSession& ASession, bool AWaited,
                    TOnClose AOnClose);
  static std::shared_ptr<TVexloWebModalRun> Make(TVexloForm& AForm,
                                                 orvane::IOrvaneSession& ASession, bool AWaited,
                                                 TOnClose AOnClose);
  // The continuation's work item: the result, then the free.
  void Continue();
  void FreeForm();
  // Stops watching the form and the host, so that the run's own end touches
  // no component (it may come outside the forms guard).
  void Detach();

  TVexloForm* FForm;
  orvane::IOrvaneSession& FSession;
  const bool FWaited;
  TOnClose FOnClose;
  std::string FLockName;
  TVexloForm* FHost = nullptr;
  std::shared_ptr<IVexloItemHTMLPopup> FPopup;
  std::string FPopupName;
  bool FEnded = false;
  bool FAbandoned = false;
  bool FFreeForm = false;
  ui::TModalResult FResult = ui::mrNone;
};

}  // namespace vexlo
