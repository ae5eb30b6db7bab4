/*
 * Implements the base web control: its identity in the page, enabled, visible and read-only state
 * read and written through optional hooks into the desktop control, and HTML built from the
 * renderer's placeholder. FormatHTMLControl extracts the placeholder, adds an id and the state
 * attributes, then calls Initialize and ProcessHTML. UpdateServerControls later compares the
 * hooks' current values with the stored flags and emits a statement for each difference. When free
 * notification reports that the desktop control is gone, every hook is cleared and the events
 * object is replaced.
 */
#include "orvane/controls/Orvane.Forms.Controls.h"

#include "orvane/controls/Orvane.Forms.h"
#include "orvane/server/Orvane.BaseClass.h"
#include "orvane/server/Orvane.Server.HTTP.Commom.h"
#include "orvane/server/Orvane.Util.h"

namespace orvane {

const core::TClassInfo& TOrvaneControl::StaticClass() {
  // The class info is built once, by an immediately invoked lambda that registers the published
  // properties.
  static core::TClassInfo info = [] {
    core::TClassInfo c("TOrvaneControl", &core::TComponent::StaticClass(),
                       core::FactoryOf<TOrvaneControl>());
    using core::TPropKind;
    // The flags are read through the stored getters, so the property gives what the browser was
    // last sent and calls no hook.
    c.AddProperty(CORE_PROP(TOrvaneControl, bool, "Enabled", TPropKind::Bool, "Boolean",
                            GetEnabledStored, SetEnabled));
    c.AddProperty(CORE_PROP(TOrvaneControl, bool, "Visible", TPropKind::Bool, "Boolean",
                            GetVisibleStored, SetVisible));
    c.AddProperty(CORE_PROP(TOrvaneControl, bool, "ReadOnly", TPropKind::Bool, "Boolean",
                            GetReadOnlyStored, SetReadOnly));
    c.AddProperty(CORE_PROP(TOrvaneControl, bool, "IsHidden", TPropKind::Bool, "Boolean",
                            GetIsHidden, SetIsHidden));
    c.AddProperty(CORE_PROP(TOrvaneControl, bool, "Required", TPropKind::Bool, "Boolean",
                            GetRequired, SetRequired));
    return c;
  }();
  return info;
}

TOrvaneControl::TOrvaneControl(core::TComponent* AOwner)
    : core::TComponent(AOwner),
      FIOrvaneControlEvents(std::make_shared<TOrvaneControlEvents>(this)) {
  // Only a web form owner gets the control added; any other owner registers nothing here.
  if (auto* form = dynamic_cast<TOrvaneForm*>(AOwner)) form->AddControl(this);
}

TOrvaneControl::~TOrvaneControl() {
  BeginDestroy();
  FIOrvaneControlEvents.reset();
}

std::string TOrvaneControl::GetNamePrefix() const {
  std::string prefix = FForm ? FForm->GetControlsPrefix() : "";
  // For example, prefix "F1" and name "Edit1" give "F1_Edit1", and ID then gives "F1_EDIT1".
  return prefix.empty() ? Name() : prefix + "_" + Name();
}

std::string TOrvaneControl::ID() const {
  return UpperCase(GetNamePrefix());
}

std::string TOrvaneControl::ElementJS() const {
  return "document.getElementById(\"" + ID() + "\")";
}

IOrvaneForm* TOrvaneControl::GetForm() const {
  return FForm;
}

TOrvaneOptions* TOrvaneControl::OrvaneOptions() const {
  return FForm ? FForm->OrvaneOptions() : nullptr;
}

bool TOrvaneControl::GetEnabled() {
  return FProcGetEnabled ? VarToBool(FProcGetEnabled()) : FStoredEnabled;
}

void TOrvaneControl::SetEnabled(bool AValue) {
  // The hook runs only when the value differs from the stored flag. The flag is stored either way,
  // so without a hook it holds the value itself.
  if (FProcSetEnabled && AValue != FStoredEnabled) FProcSetEnabled(AValue);
  FStoredEnabled = AValue;
}

bool TOrvaneControl::GetVisible() {
  return FProcGetVisible ? VarToBool(FProcGetVisible()) : FStoredVisible;
}

void TOrvaneControl::SetVisible(bool AValue) {
  if (FProcSetVisible && AValue != FStoredVisible) FProcSetVisible(AValue);
  FStoredVisible = AValue;
}

bool TOrvaneControl::GetReadOnly() {
  return FProcGetReadOnly ? VarToBool(FProcGetReadOnly()) : FStoredReadOnly;
}

void TOrvaneControl::SetReadOnly(bool AValue) {
  if (FProcSetReadOnly && AValue != FStoredReadOnly) FProcSetReadOnly(AValue);
  FStoredReadOnly = AValue;
}

void TOrvaneControl::SetVCLComponent(core::TComponent* AComponent) {
  // Setting the same component again keeps its single registration; a previous component is
  // unregistered before the switch.
  if (FVCLComponent == AComponent) return;
  if (FVCLComponent) RemoveFreeNotification(FVCLComponent);
  FVCLComponent = AComponent;
  if (FVCLComponent) FreeNotification(FVCLComponent);
}

void TOrvaneControl::Notification(core::TComponent* AComponent, core::TOperation AOperation) {
  core::TComponent::Notification(AComponent, AOperation);
  if (AOperation == core::TOperation::opRemove && AComponent == FVCLComponent) {
    FVCLComponent = nullptr;
    // The hooks and the events read, write and call into that control: none
    // of them may run again.
    ClearHooks();
    // A fresh events object drops handlers bound to the removed control, while GetEvents still
    // returns a usable object.
    FIOrvaneControlEvents = std::make_shared<TOrvaneControlEvents>(this);
  }
}

void TOrvaneControl::ClearHooks() {
  FProcGetEnabled = nullptr;
  FProcSetEnabled = nullptr;
  FProcGetVisible = nullptr;
  FProcSetVisible = nullptr;
  FProcGetReadOnly = nullptr;
  FProcSetReadOnly = nullptr;
}

std::string TOrvaneControl::StateAttributes(const std::string& ACore) {
  std::string core = ACore;
  if (!GetEnabled()) core += "disabled ";
  if (!GetVisible()) core = HTMLAddItemFromClass(core, "invisible");
  if (GetReadOnly()) core += "disabled ";
  if (GetRequired()) core += "required ";
  if (!VarIsEmpty(FValidationGroup))
    core += "validationgroup=\"" + HTMLEscape(VarToStr(FValidationGroup)) + "\" ";
  return core;
}

void TOrvaneControl::FormatHTMLControl(const std::string& AHTML) {
  const std::string open = "{%" + GetNamePrefix() + " ";
  size_t start = AHTML.find(open);
  if (start == std::string::npos) return;
  // The end marker is searched for after the opening marker, so a "%}" from an earlier placeholder
  // is never taken.
  size_t close = AHTML.find("%}", start + open.size());
  if (close == std::string::npos) return;
  FUnformatedHTMLControl = AHTML.substr(start, close + 2 - start);
  // For example, with name prefix "E1" and AHTML "{%E1 class=\"x\"%}", core is "class=\"x\"" and
  // the whole placeholder is kept in FUnformatedHTMLControl.
  std::string core = AHTML.substr(start + open.size(), close - start - open.size());
  const std::string id = ID();
  // An id is added only when the placeholder has none for this control; the comparison is made
  // upper-cased.
  if (UpperCase(FUnformatedHTMLControl).find(" ID=\"" + id + "\"") == std::string::npos)
    core += " id=\"" + id + "\" ";
  FHTMLCore = StateAttributes(core);
  // A page built anew shows the server's value, unmarked.
  FValueRefused = false;
  // Initialize runs before ProcessHTML, so the stored flags and values match what the new HTML
  // shows.
  Initialize();
  ProcessHTML();
  if (FForm)
    if (IOrvaneVexloClass* vexlo = FForm->GetVexloClass())
      vexlo->DoRenderOrvaneControl(this, FHTMLControl);
}

void TOrvaneControl::Initialize() {
  FStoredEnabled = GetEnabled();
  FStoredVisible = GetVisible();
  FStoredReadOnly = GetReadOnly();
  // The bridge form's adjustment runs once per control, on the session thread, even though every
  // page build calls Initialize.
  if (!FInitilized) {
    FInitilized = true;
    if (FForm)
      if (IOrvaneVexloClass* vexlo = FForm->GetVexloClass())
        FForm->RunOnSessionThread([vexlo, this] { vexlo->DoInitOrvaneControl(this); });
  }
}

void TOrvaneControl::UpdateServerControls(TStringList& ScriptJS, bool /*AForceUpdate*/) {
  bool enabled = GetEnabled();
  if (enabled != FStoredEnabled) {
    FStoredEnabled = enabled;
    // Enabled and read-only both set the element's disabled property; when both change in one
    // pass, the read-only statement comes last.
    ScriptJS.push_back(ElementJS() + ".disabled = " + (enabled ? "false" : "true") + ";");
  }
  bool visible = GetVisible();
  if (visible != FStoredVisible) {
    FStoredVisible = visible;
    if (visible) {
      ScriptJS.push_back(ElementJS() + ".classList.remove(\"invisible\");");
      // Removing the class from FHTMLCore keeps a later re-render visible as well.
      FHTMLCore = HTMLRemoveItemFromClass(FHTMLCore, "invisible");
    } else {
      ScriptJS.push_back(ElementJS() + ".classList.add(\"invisible\");");
    }
  }
  bool readOnly = GetReadOnly();
  if (readOnly != FStoredReadOnly) {
    FStoredReadOnly = readOnly;
    ScriptJS.push_back(ElementJS() + ".disabled = " + (readOnly ? "true" : "false") + ";");
  }
  // A refresh requested through Refresh is used up by this pass.
  FRefreshControl = false;
}

}  // namespace orvane
