// One modal run of a bridge form in a web session, from ShowModal to the close.
#include "vexlo/Vexlo.Forms.WebModalRun.h"

#include <utility>

#include "orvane/controls/Orvane.Forms.h"
#include "orvane/server/Orvane.Interfaces.h"
#include "vexlo/Vexlo.Forms.h"
#include "vexlo/Vexlo.Item.HTML.Popup.h"

namespace vexlo {

TVexloWebModalRun::TVexloWebModalRun(TVexloForm& AForm, orvane::IOrvaneSession& ASession,
                                     bool AWaited, TOnClose AOnClose)
    : FForm(&AForm),
      FSession(ASession),
      FWaited(AWaited),
      FOnClose(std::move(AOnClose)),
      FLockName(LockNameOf(AForm)) {
  FreeNotification(FForm);
}

std::string TVexloWebModalRun::LockNameOf(TVexloForm& AForm) {
  orvane::TOrvaneForm* web = AForm.OrvaneForm();
  return web ? web->GetFormUUID() + "_showmodal" : "";
}

std::shared_ptr<TVexloWebModalRun> TVexloWebModalRun::Make(TVexloForm& AForm,
                                                           orvane::IOrvaneSession& ASession,
                                                           bool AWaited, TOnClose AOnClose) {
  return std::shared_ptr<TVexloWebModalRun>(
      new TVexloWebModalRun(AForm, ASession, AWaited, std::move(AOnClose)),
      [](TVexloWebModalRun* ARun) { ARun->Free(); });
}

std::shared_ptr<TVexloWebModalRun> TVexloWebModalRun::Waited(TVexloForm& AForm,
                                                             orvane::IOrvaneSession& ASession) {
  return Make(AForm, ASession, true, nullptr);
}

std::shared_ptr<TVexloWebModalRun> TVexloWebModalRun::Continued(TVexloForm& AForm,
                                                                orvane::IOrvaneSession& ASession,
                                                                TOnClose AOnClose) {
  return Make(AForm, ASession, false, std::move(AOnClose));
}

void TVexloWebModalRun::SetHost(TVexloForm& AHost, std::shared_ptr<IVexloItemHTMLPopup> APopup,
                                std::string APopupName) {
  FHost = &AHost;
  FreeNotification(FHost);
  FPopup = std::move(APopup);
  FPopupName = std::move(APopupName);
}

void TVexloWebModalRun::ForgetHost() {
  if (TVexloForm* host = std::exchange(FHost, nullptr)) RemoveFreeNotification(host);
  FPopup.reset();
}

void TVexloWebModalRun::End(ui::TModalResult AResult, bool AFreeForm) {
  if (FEnded || FAbandoned) return;
  FEnded = true;
  FResult = AResult;
  FFreeForm = AFreeForm;
  if (!FLockName.empty()) FSession.UnLock(FLockName);
  if (FWaited) return;
  // The handler that closed the form is still running: the continuation
  // (and the free) come after it.
  FSession.ExecThread(false, [run = shared_from_this()] { run->Continue(); });
}

void TVexloWebModalRun::Abandon() {
  if (FEnded || FAbandoned) return;
  FAbandoned = true;
  FOnClose = nullptr;
  if (!FLockName.empty()) FSession.UnLock(FLockName);
}

void TVexloWebModalRun::Continue() {
  // Whatever the continuation does, the run lets go of the components it
  // watches here, inside the forms guard.
  struct TDetachAtExit {
    TVexloWebModalRun& Run;
    ~TDetachAtExit() { Run.Detach(); }
  } detach{*this};
  if (TOnClose onClose = std::exchange(FOnClose, nullptr)) onClose(FResult);
  if (FFreeForm) FreeForm();
}

void TVexloWebModalRun::Wait() {
  if (!FEnded && !FAbandoned && !FLockName.empty()) FSession.Lock(FLockName);
}

ui::TModalResult TVexloWebModalRun::TakeResult() {
  // A wait released by other means than the close (there was none to wait
  // for) answers with the form's result as it stands.
  const ui::TModalResult result = FEnded ? FResult : FForm ? FForm->ModalResult() : ui::mrNone;
  if (FEnded && FFreeForm && FForm) {
    // The caller has the result before the form goes.
    FSession.ExecThread(false, [run = shared_from_this()] { run->FreeForm(); });
  } else {
    Detach();
  }
  if (FAbandoned || FSession.Closing() || FSession.Destroying()) core::Abort();
  return result;
}

void TVexloWebModalRun::FreeForm() {
  TVexloForm* form = FForm;
  Detach();
  if (form) form->Free();
}

void TVexloWebModalRun::Detach() {
  ForgetHost();
  if (TVexloForm* form = std::exchange(FForm, nullptr)) RemoveFreeNotification(form);
}

void TVexloWebModalRun::Notification(core::TComponent* AComponent, core::TOperation AOperation) {
  core::TComponent::Notification(AComponent, AOperation);
  if (AOperation != core::TOperation::opRemove) return;
  if (AComponent == FForm) FForm = nullptr;
  if (AComponent == FHost) {
    FHost = nullptr;
    FPopup.reset();
  }
}

}  // namespace vexlo
