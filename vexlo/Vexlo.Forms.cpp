// The form base: the bridge's hooks, the bridge object's life, the published
// properties; the desktop and web behaviours do the rest.
#include "vexlo/Vexlo.Forms.h"

#include <algorithm>

#include "orvane/controls/Orvane.DBGrid.h"
#include "orvane/controls/Orvane.Forms.h"
#include "orvane/server/Orvane.Session.h"
#include "vexlo/Vexlo.Forms.Desktop.h"
#include "vexlo/Vexlo.Forms.Web.h"
#include "vexlo/Vexlo.Manager.h"
#include "vexlo/Vexlo.Orvane.Form.h"
#include "vexlo/Vexlo.Orvane.h"
#include "vexlo/Vexlo.Util.h"
#include "vexlo/Vexlo.h"

namespace vexlo {

// Builds the class info once, on first call, as a function-local static. It names ui::TForm as the
// parent class and publishes five properties, each read and written through the form's own getter
// and setter, so setting ShowingModal or PriorVexlo by property runs the same code as a direct
// call.
const core::TClassInfo& TVexloForm::StaticClass() {
  static core::TClassInfo info = [] {
    core::TClassInfo c("TVexloForm", &ui::TForm::StaticClass(), core::FactoryOf<TVexloForm>());
    using core::MakeProp;
    using core::TPropKind;
    c.AddProperty(MakeProp<TVexloForm, std::string>(
        "Title", TPropKind::String, "string", [](const TVexloForm& f) { return f.Title(); },
        [](TVexloForm& f, std::string v) { f.SetTitle(v); }));
    c.AddProperty(MakeProp<TVexloForm, std::string>(
        "SubTitle", TPropKind::String, "string", [](const TVexloForm& f) { return f.SubTitle(); },
        [](TVexloForm& f, std::string v) { f.SetSubTitle(v); }));
    c.AddProperty(MakeProp<TVexloForm, bool>(
        "ShowingModal", TPropKind::Bool, "Boolean",
        [](const TVexloForm& f) { return f.ShowingModal(); },
        [](TVexloForm& f, bool v) { f.SetShowingModal(v); }));
    c.AddProperty(MakeProp<TVexloForm, TVexloForm*>(
        "PriorVexlo", TPropKind::Component, "TVexloForm",
        [](const TVexloForm& f) { return f.PriorVexlo(); },
        [](TVexloForm& f, TVexloForm* v) { f.SetPriorVexlo(v); }));
    c.AddProperty(MakeProp<TVexloForm, bool>(
        "UsedVexloInstance", TPropKind::Bool, "Boolean",
        [](const TVexloForm& f) { return f.UsedVexloInstance(); },
        [](TVexloForm& f, bool v) { f.SetUsedVexloInstance(v); }));
    return c;
  }();
  return info;
}

// Every form starts with the desktop behaviour; AfterConstruction switches it to the web behaviour
// when a session is current.
TVexloForm::TVexloForm(core::TComponent* AOwner)
    : ui::TForm(AOwner), FBehaviour(std::make_unique<TVexloDesktopBehaviour>(*this)) {}

// The form is owned by the instance's owner, not by the instance itself.
TVexloForm::TVexloForm(TVexloInstance& AOwner)
    : ui::TForm(AOwner.Owner()), FBehaviour(std::make_unique<TVexloDesktopBehaviour>(*this)) {}

void TVexloForm::AfterConstruction() {
  ui::TForm::AfterConstruction();
  // Without a current session the form stays a desktop form and FVexlo stays null.
  if (orvane::IOrvaneSession* session = orvane::CurrentOrvaneSession()) AttachVexlo(session);
}

// Does nothing when a bridge object already exists or ASession is null, so a second attach keeps
// the first. The manager's template files replace the framework's own only when they are
// non-empty.
void TVexloForm::AttachVexlo(orvane::IOrvaneSession* ASession) {
  if (FVexlo || !ASession) return;
  auto vexlo = std::make_unique<TVexlo>(this);
  vexlo->SetOrvaneSession(ASession);
  auto framework = std::make_unique<TVexloOrvaneFramework>(vexlo.get());
  TVexloOrvaneFramework* fw = framework.get();
  vexlo->SetFrameworkExportType(std::move(framework));
  if (IVexloManager* manager = VexloManager()) {
    if (!manager->GetTemplateMasterHTMLFile().empty())
      fw->SetTemplateMasterHTMLFile(manager->GetTemplateMasterHTMLFile());
    if (!manager->GetTemplatePageHTMLFile().empty())
      fw->SetTemplatePageHTMLFile(manager->GetTemplatePageHTMLFile());
  }
  fw->AddFormByClass(&TVexloOrvaneForm::StaticClass(), nullptr);
  // From here FVexlo owns the bridge object as a raw pointer, and DetachVexlo deletes it.
  FVexlo = vexlo.release();
  // The behaviour switches only after FVexlo is set, and before ExportVexlo runs.
  FBehaviour = std::make_unique<TVexloWebBehaviour>(*this, *ASession);
  ExportVexlo();
}

// A form with no bridge object returns at once, so the call from the destructor after
// BeforeDestruction does nothing.
void TVexloForm::DetachVexlo() {
  if (!FVexlo) return;
  // The web behaviour lets go of the form's modal runs and popups while the
  // bridge object still exists.
  FBehaviour = std::make_unique<TVexloDesktopBehaviour>(*this);
  // FVexlo is cleared before the session is told and the object is deleted. Meanwhile OrvaneForm()
  // returns null, and a nested DetachVexlo returns early.
  TVexlo* vexlo = std::exchange(FVexlo, nullptr);
  if (orvane::IOrvaneSession* session = vexlo->OrvaneSession()) session->RemoveVexloClass(vexlo);
  delete vexlo;
}

void TVexloForm::BeforeDestruction() {
  ui::TForm::BeforeDestruction();
  // The bridge is taken down while the form is still whole, before any destructor runs.
  DetachVexlo();
}

orvane::TOrvaneForm* TVexloForm::OrvaneForm() const {
  return FVexlo ? FVexlo->GetFormObject() : nullptr;
}

TVexloForm::~TVexloForm() {
  DetachVexlo();
  // A form registered through a registry takes its class out of the global
  // registry (always the global one).
  if (FUsedVexloInstance) GlobalVexloInstance().RemoveInstance(this);
}

// The free notification moves from the old prior form to the new one, so Notification can clear
// the pointer when that form is freed. Setting the same value again changes nothing.
void TVexloForm::SetPriorVexlo(TVexloForm* AValue) {
  if (FPriorVexlo == AValue) return;
  if (FPriorVexlo) RemoveFreeNotification(FPriorVexlo);
  FPriorVexlo = AValue;
  if (FPriorVexlo) FreeNotification(FPriorVexlo);
}

void TVexloForm::Notification(core::TComponent* AComponent, core::TOperation AOperation) {
  ui::TForm::Notification(AComponent, AOperation);
  if (AOperation != core::TOperation::opRemove) return;
  // Only the prior form is tracked here; other removals go to the base class.
  if (AComponent == FPriorVexlo) FPriorVexlo = nullptr;
}

// The order matters: the form is marked showing and activated first. A prior form's modal run is
// then closed, the user's event runs, and last the behaviour reopens its modal popups.
void TVexloForm::DoPageLoaded() {
  if (IVexloManager* manager = VexloManager())
    if (manager->GetPrimaryFormClass() == &ClassType()) FShowing = true;
  if (OnShow) OnShow(this);
  Activate();
  // Skipped when the prior form is this form, or when the prior form is itself showing modally.
  if (FPriorVexlo && FPriorVexlo != this && !FPriorVexlo->ShowingModal())
    FPriorVexlo->DoCloseShowmodal();
  if (FOnPageLoaded) FOnPageLoaded(this);
  FBehaviour->PageLoaded();
}

void TVexloForm::DoCellButtonClick(orvane::IOrvaneDBGrid* AOrvaneDBGrid,
                                   orvane::IOrvaneDBGridColumnButton* AOrvaneCellButton, int ARow,
                                   int AColIndex) {
  // A null button is ignored. Otherwise its proc runs first, then its OnClick with the form as
  // sender, then CellButtonClick. There the grid and button are null unless they are the concrete
  // types.
  if (!AOrvaneCellButton) return;
  if (orvane::TOrvaneCellButtonProc proc = AOrvaneCellButton->GetProc()) proc();
  if (core::TNotifyEvent click = AOrvaneCellButton->GetOnClick()) click(this);
  CellButtonClick(dynamic_cast<orvane::TOrvaneDBGrid*>(AOrvaneDBGrid),
                  dynamic_cast<orvane::TOrvaneDBGridColumnButton*>(AOrvaneCellButton), ARow,
                  AColIndex);
}

void TVexloForm::DoUpload(const std::vector<std::string>& AFiles, core::TComponent* Sender) {
  if (FOnUpload) FOnUpload(AFiles, Sender);
}

void TVexloForm::DoRenderOrvaneControl(orvane::TOrvaneControl* AOrvaneControl,
                                       std::string& HTMLControl) {
  RenderVexlo(AOrvaneControl, HTMLControl);
}

void TVexloForm::DoInitOrvaneControl(orvane::TOrvaneControl* AOrvaneControl) {
  InitControlsVexlo(AOrvaneControl);
}

void TVexloForm::DoTagHTML(const std::string& TagString, std::string& ReplaceTag) {
  if (FOnTagHTML) FOnTagHTML(TagString, ReplaceTag);
}

// DestroyInstance and Release both free the form at once.
void TVexloForm::DestroyInstance() {
  Free();
}

void TVexloForm::Release() {
  Free();
}

// A desktop behaviour answers for a form without a web session.
bool TVexloForm::WebSessionEnding() const {
  return FBehaviour->SessionEnding();
}

void TVexloForm::SetWebSessionLoggedIn() {
  // Ignored when the form has no bridge object, or the bridge object has no session.
  if (FVexlo)
    if (orvane::IOrvaneSession* session = FVexlo->OrvaneSession()) session->SetLoggedIn();
}

// From here, dialogs, modal runs, closing, visibility and popups all go through FBehaviour. So the
// same call acts the desktop way before AttachVexlo or after DetachVexlo, and the web way between
// them.
void TVexloForm::ShowMessage(const std::string& Msg) {
  FBehaviour->ShowMessage(Msg);
}

ui::TModalResult TVexloForm::MessageDlg(const std::string& Msg, ui::TMsgDlgType DlgType,
                                        ui::TMsgDlgButtons Buttons, int HelpCtx) {
  // No web result callback is passed on.
  return FBehaviour->MessageDlg(Msg, DlgType, Buttons, HelpCtx, nullptr);
}

ui::TModalResult TVexloForm::MessageDlg(const std::string& Msg, ui::TMsgDlgType DlgType,
                                        ui::TMsgDlgButtons Buttons, int HelpCtx,
                                        const std::function<void(ui::TModalResult)>& AWebResult) {
  return FBehaviour->MessageDlg(Msg, DlgType, Buttons, HelpCtx, AWebResult);
}

void TVexloForm::ShowWebError(const std::string& AMessage, const std::string& AFocusID) {
  FBehaviour->ShowError(AMessage, AFocusID);
}

ui::TModalResult TVexloForm::ShowModal() {
  return FBehaviour->ShowModal();
}

void TVexloForm::ShowModal(std::function<void(ui::TModalResult)> AOnClose) {
  FBehaviour->ShowModal(std::move(AOnClose));
}

bool TVexloForm::ShowingModal() const {
  return FBehaviour->ShowingModal();
}

void TVexloForm::SetShowingModal(bool AValue) {
  FBehaviour->SetShowingModal(AValue);
}

void TVexloForm::Close() {
  FBehaviour->Close();
}

bool TVexloForm::CloseWhenModalResult() {
  return FBehaviour->CloseWhenModalResult();
}

void TVexloForm::SetVisible(bool AValue) {
  FBehaviour->SetVisible(AValue);
}

void TVexloForm::EndApplication() {
  FBehaviour->EndApplication();
}

void TVexloForm::ShowPopup(const std::string& AName) {
  FBehaviour->ShowPopup(AName);
}

void TVexloForm::ClosePopup(const std::string& AName) {
  FBehaviour->ClosePopup(AName);
}

void TVexloForm::PopupOpened(const std::string& AName) {
  // FPopupsShowing is not changed here; only PopupClosed removes names from it.
  if (FOnShowPopup) FOnShowPopup(AName, "");
}

void TVexloForm::PopupClosed(const std::string& AName) {
  // Only the first entry with this name is removed, and a name not in the list is skipped.
  // OnClosePopup fires either way.
  auto it = std::find(FPopupsShowing.begin(), FPopupsShowing.end(), AName);
  if (it != FPopupsShowing.end()) FPopupsShowing.erase(it);
  if (FOnClosePopup) FOnClosePopup(AName, "");
}

std::string TVexloForm::Language() const {
  // Without a bridge object the language reads as empty, and SetLanguage is ignored.
  return FVexlo ? VexloLangName(FVexlo->GetLanguage()) : "";
}

void TVexloForm::SetLanguage(const std::string& AValue) {
  if (FVexlo) FVexlo->SetLanguage(VexloLangByName(AValue));
}

void TVexloForm::Clear() {
  if (FVexlo) FVexlo->HTML().Clear();
}

void TVexloForm::Render() {
  if (FVexlo) FVexlo->Render();
}

// Lets the behaviour end this form's modal run; DoPageLoaded calls it on a prior form.
void TVexloForm::DoCloseShowmodal() {
  FBehaviour->CloseShowmodal();
}

void TVexloForm::ExportVexloAllControls() {
  // Walks the form's own control list. Controls already exported under their name are skipped, and
  // only controls the bridge supports are added, so calling this again adds only new controls.
  if (!FVexlo) return;
  for (int i = 0; i < ControlCount(); ++i) {
    ui::TControl* c = Controls(i);
    if (FVexlo->ObjectExported(c->Name())) continue;
    if (FVexlo->SupportsControl(*c)) FVexlo->AddControlItem(*c);
  }
}

}  // namespace vexlo
