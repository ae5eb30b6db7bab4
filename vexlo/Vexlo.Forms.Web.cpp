// The web behaviour of the bridge form: page, dialogs, modal runs, popups, close.
#include "vexlo/Vexlo.Forms.Web.h"

#include <algorithm>
#include <utility>

#include "orvane/controls/Orvane.Forms.h"
#include "orvane/server/Orvane.BaseClass.h"
#include "orvane/server/Orvane.Server.HTML.h"
#include "orvane/server/Orvane.Session.h"
#include "orvane/server/Orvane.Util.h"
#include "vexlo/Vexlo.Forms.WebDialogs.h"
#include "vexlo/Vexlo.Forms.WebModalRun.h"
#include "vexlo/Vexlo.Forms.h"
#include "vexlo/Vexlo.Item.HTML.Popup.h"
#include "vexlo/Vexlo.Item.Nested.h"
#include "vexlo/Vexlo.ItemCommon.Add.h"
#include "vexlo/Vexlo.Orvane.Form.h"
#include "vexlo/Vexlo.h"

namespace vexlo {

namespace {

// Frees a form later, as a work item of its session, unless it was freed
// meanwhile.
class TDeferredFree : public core::TComponent {
 public:
  explicit TDeferredFree(core::TComponent* ATarget) : FTarget(ATarget) {
    FreeNotification(FTarget);
  }
  ~TDeferredFree() override {
    if (FTarget) RemoveFreeNotification(FTarget);
  }
  void Run() {
    if (core::TComponent* target = std::exchange(FTarget, nullptr)) target->Free();
  }

 protected:
  void Notification(core::TComponent* AComponent, core::TOperation AOperation) override {
    core::TComponent::Notification(AComponent, AOperation);
    if (AOperation == core::TOperation::opRemove && AComponent == FTarget) FTarget = nullptr;
  }

 private:
  core::TComponent* FTarget;
};

void FreeLater(orvane::IOrvaneSession& ASession, core::TComponent* AForm) {
  std::shared_ptr<TDeferredFree> free(new TDeferredFree(AForm),
                                      [](TDeferredFree* AFree) { AFree->Free(); });
  ASession.ExecThread(false, [free] { free->Run(); });
}

std::string PopupScript(const std::string& AName, const char* AAction) {
  return "(function () { var e = document.getElementById(" +
         orvane::FormatValueHTML(orvane::UpperCase(AName)) +
         "); if (e && window.bootstrap) bootstrap.Modal.getOrCreateInstance(e)." + AAction +
         "(); })();";
}

}  // namespace

TVexloWebBehaviour::TVexloWebBehaviour(TVexloForm& AForm, orvane::IOrvaneSession& ASession)
    : FForm(AForm), FSession(ASession) {}

TVexloWebBehaviour::~TVexloWebBehaviour() {
  for (const auto& run : std::exchange(FPopupRuns, {})) run->ForgetHost();
  if (std::shared_ptr<TVexloWebModalRun> run = std::exchange(FModalRun, nullptr)) {
    LeaveHost(*run, false);
    run->Abandon();
  }
}

TVexloWebBehaviour* TVexloWebBehaviour::Of(TVexloForm& AForm) {
  return dynamic_cast<TVexloWebBehaviour*>(AForm.FBehaviour.get());
}

bool TVexloWebBehaviour::SessionEnding() const {
  return FSession.Closing() || FSession.Destroying();
}

void TVexloWebBehaviour::ShowMessage(const std::string& AMsg) {
  WebMessageDlg(FSession, "", AMsg, ui::mtInformation, ui::TMsgDlgButtons{ui::mbOK});
}

ui::TModalResult TVexloWebBehaviour::MessageDlg(
    const std::string& AMsg, ui::TMsgDlgType ADlgType, ui::TMsgDlgButtons AButtons,
    int /*AHelpCtx*/, const std::function<void(ui::TModalResult)>& AWebResult) {
  const ui::TModalResult result =
      WebMessageDlg(FSession, ui::MessageDlgCaption(ADlgType), AMsg, ADlgType, AButtons);
  if (AWebResult) AWebResult(result);
  return result;
}

void TVexloWebBehaviour::ShowError(const std::string& AMessage, const std::string& AFocusID) {
  WebErrorDlg(FSession, AMessage, AFocusID);
}

std::shared_ptr<TVexloWebModalRun> TVexloWebBehaviour::StartRun(
    std::shared_ptr<TVexloWebModalRun> ARun) {
  // One run at a time: a caller still waiting for an earlier one ends.
  if (std::shared_ptr<TVexloWebModalRun> earlier = std::exchange(FModalRun, ARun))
    earlier->Abandon();
  FForm.SetModalResult(ui::mrNone);
  return ARun;
}

void TVexloWebBehaviour::ShowPage() {
  FForm.FVisible = true;
  if (FSession.GetVexloBaseClass() != FForm.FVexlo) FSession.SetVexloBaseClass(FForm.FVexlo);
  orvane::TOrvaneServerHTML::ReloadPage(FSession);
}

ui::TModalResult TVexloWebBehaviour::ShowModal() {
  if (FForm.ShowModalAsPopup()) {
    orvane::IOrvaneVexloClass* page = FSession.GetVexloBaseClass();
    auto* host = page ? dynamic_cast<TVexloForm*>(page->GetVexloForm()) : nullptr;
    if (host && host != &FForm && Of(*host) && !FForm.FVexlo->VexloOwner())
      return ShowModalPopup(*host);
  }
  std::shared_ptr<TVexloWebModalRun> run = StartRun(TVexloWebModalRun::Waited(FForm, FSession));
  FForm.FVisible = true;
  FSession.SetVexloBaseClass(FForm.FVexlo);
  orvane::TOrvaneServerHTML::ReloadPage(FSession);
  // The page reloads and this thread waits until the form closes. From here
  // on only the run is used: the form may have gone meanwhile.
  run->Wait();
  return run->TakeResult();
}

ui::TModalResult TVexloWebBehaviour::ShowModalPopup(TVexloForm& AHost) {
  std::shared_ptr<TVexloWebModalRun> run = StartRun(TVexloWebModalRun::Waited(FForm, FSession));
  FForm.FVisible = true;
  Of(AHost)->OpenModalPopup(run);
  // The page reloads with the popup; this thread waits until the form
  // closes. From here on only the run is used: the form may have gone.
  run->Wait();
  if (TVexloForm* form = run->Form()) form->FVisible = false;
  LeaveHost(*run, true);
  return run->TakeResult();
}

void TVexloWebBehaviour::ShowModal(std::function<void(ui::TModalResult)> AOnClose) {
  StartRun(TVexloWebModalRun::Continued(FForm, FSession, std::move(AOnClose)));
  ShowPage();
}

void TVexloWebBehaviour::SetShowingModal(bool AValue) {
  if (!AValue)
    FModalRun.reset();
  else if (!FModalRun)
    FModalRun = TVexloWebModalRun::Continued(FForm, FSession, nullptr);
}

void TVexloWebBehaviour::CloseShowmodal() {
  if (std::shared_ptr<TVexloWebModalRun> run = std::exchange(FModalRun, nullptr))
    run->End(FForm.ModalResult(), false);
  else if (const std::string lock = TVexloWebModalRun::LockNameOf(FForm); !lock.empty())
    FSession.UnLock(lock);
}

void TVexloWebBehaviour::OpenModalPopup(const std::shared_ptr<TVexloWebModalRun>& ARun) {
  TVexloForm* form = ARun->Form();
  if (!form || !form->FVexlo) return;
  const std::string name = "Modal" + form->Name();
  auto popup = FForm.FVexlo->Items().Add().Popup(name, form->Caption(), false);
  popup->Items().Add().Nested(form->Name());
  if (auto* web = dynamic_cast<TVexloOrvaneForm*>(FForm.FVexlo->GetFrameworkForm()))
    web->AddNested(form);
  ARun->SetHost(FForm, popup, name);
  FPopupRuns.push_back(ARun);
  // The page comes again with the popup in it; it opens once the page has
  // loaded (PageLoaded).
  orvane::TOrvaneServerHTML::ReloadPage(FSession);
}

void TVexloWebBehaviour::CloseModalPopup(TVexloWebModalRun& ARun, bool AHide) {
  auto it = std::find_if(FPopupRuns.begin(), FPopupRuns.end(),
                         [&](const auto& ARunOver) { return ARunOver.get() == &ARun; });
  if (it == FPopupRuns.end()) return;
  std::shared_ptr<TVexloWebModalRun> run = *it;
  FPopupRuns.erase(it);
  if (AHide) ClosePopup(ARun.PopupName());
  if (std::shared_ptr<IVexloItemHTMLPopup> popup = ARun.Popup()) {
    TVexloItems& children = popup->Items();
    while (children.Count() > 0) children.Remove(children.Item(children.Count() - 1));
    FForm.FVexlo->Items().Remove(popup);
    FForm.FVexlo->RemovePopup(popup);
  }
  if (TVexloForm* form = ARun.Form())
    if (auto* web = dynamic_cast<TVexloOrvaneForm*>(FForm.FVexlo->GetFrameworkForm()))
      web->RemoveNested(form);
}

void TVexloWebBehaviour::LeaveHost(TVexloWebModalRun& ARun, bool AHide) {
  if (TVexloForm* host = ARun.Host())
    if (TVexloWebBehaviour* web = Of(*host)) web->CloseModalPopup(ARun, AHide);
  ARun.ForgetHost();
}

void TVexloWebBehaviour::Close() {
  if (FForm.Parent())
    FForm.ui::TForm::Close();
  else
    WebClose();
}

bool TVexloWebBehaviour::WebClose() {
  if (!FForm.CloseQuery()) return false;
  ui::TCloseAction action = ui::caHide;
  FForm.DoClose(action);
  if (action == ui::caNone) return false;
  std::shared_ptr<TVexloWebModalRun> run = FModalRun;
  if (run && FForm.ModalResult() == ui::mrNone) FForm.SetModalResult(ui::mrCancel);
  const ui::TModalResult result = FForm.ModalResult();
  // The page goes; the previous one shows again. A popup only hides (its
  // modal run takes it off the host's page).
  FForm.FVisible = false;
  if (run && run->Host())
    run->Host()->ClosePopup(run->PopupName());
  else if (IVexloFrameworkForm* web = FForm.FVexlo->GetFrameworkForm())
    web->Hide();
  // A form that frees itself goes once its modal run has handed its result
  // on (a later work item: the handler that closed it is still running).
  const bool free = action == ui::caFree;
  if (run) {
    if (FModalRun == run) FModalRun.reset();
    run->End(result, free);
  } else if (free) {
    FreeLater(FSession, &FForm);
  }
  return true;
}

bool TVexloWebBehaviour::CloseWhenModalResult() {
  if (!FModalRun || FForm.ModalResult() == ui::mrNone) return true;
  if (WebClose()) return true;
  // Refused: the form stays, as the desktop's modal loop leaves it.
  FForm.SetModalResult(ui::mrNone);
  return false;
}

void TVexloWebBehaviour::SetVisible(bool AValue) {
  if (FForm.Parent()) {
    FForm.ui::TForm::SetVisible(AValue);
    return;
  }
  if (AValue) {
    ShowPage();
  } else if (FForm.FVisible) {
    FForm.FVisible = false;
    if (IVexloFrameworkForm* web = FForm.FVexlo->GetFrameworkForm()) web->Hide();
  }
}

void TVexloWebBehaviour::EndApplication() {
  // The page starts afresh (a request without the session's cookies makes a
  // new session); the session closes once this handler is done.
  FSession.ExecJS("isReloadPage = true; window.location.replace(window.location.pathname);");
  if (orvane::TOrvaneBaseClass* root = orvane::OrvaneBaseClass())
    root->CloseSessionLater(FSession.GetUUID());
}

void TVexloWebBehaviour::ShowPopup(const std::string& AName) {
  std::vector<std::string>& showing = FForm.PopupsShowing();
  if (std::find(showing.begin(), showing.end(), AName) == showing.end()) showing.push_back(AName);
  FSession.ExecJS(PopupScript(AName, "show"));
}

void TVexloWebBehaviour::ClosePopup(const std::string& AName) {
  FSession.ExecJS(PopupScript(AName, "hide"));
}

void TVexloWebBehaviour::PageLoaded() {
  for (const auto& run : FPopupRuns) ShowPopup(run->PopupName());
}

}  // namespace vexlo
