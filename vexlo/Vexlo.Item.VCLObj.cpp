/*
 * Keeps a registry of adapter factories, keyed by case-insensitive name and guarded by a mutex,
 * and uses it to give each desktop-control item its adapter. SetItem must come first: it stores
 * the control and looks up its adapter, and every later step returns early without one. PreProcess
 * strips accelerator markers from button captions. RenderHTML writes the control's placeholder, or
 * a literal button built from an override directive, and wraps a button that has a popup menu in a
 * dropdown. Render then creates the web control once, copies properties to it, and runs the
 * adapter's hooks and then the kind's hooks.
 */
#include "vexlo/Vexlo.Item.VCLObj.h"

#include <map>
#include <mutex>
#include <set>

#include "orvane/controls/Orvane.Button.h"
#include "orvane/controls/Orvane.Forms.Controls.h"
#include "orvane/controls/Orvane.Forms.h"
#include "orvane/server/Orvane.Server.HTML.Headers.h"
#include "orvane/server/Orvane.Server.HTTP.Commom.h"
#include "orvane/server/Orvane.Util.h"
#include "platform/core/Log.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Menus.h"
#include "vexlo/Vexlo.BaseClass.h"
#include "vexlo/Vexlo.Forms.h"
#include "vexlo/Vexlo.Util.h"

namespace vexlo {

using orvane::Trim;
using orvane::UpperCase;

// ---------------------------------------------------------------------------
// The adapter registry

namespace {

// Function-local statics are built on first call, so a registration made at any time, even during
// another unit's static initialisation, finds the lock and registry ready.
std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}

// Entries stay in registration order; RegisterVexloVCLObj keeps at most one entry per name,
// ignoring case.
std::vector<std::pair<std::string, TVexloVCLObjFactory>>& Registry() {
  static std::vector<std::pair<std::string, TVexloVCLObjFactory>> registry;
  return registry;
}

}  // namespace

// A replacement keeps the entry's place and first spelling: registering "tvclobjtbutton" after
// "TVCLObjTButton" swaps only the factory.
void RegisterVexloVCLObj(const std::string& AName, TVexloVCLObjFactory AFactory) {
  std::lock_guard<std::mutex> g(RegistryLock());
  for (auto& [name, factory] : Registry())
    if (core::SameText(name, AName)) {
      factory = std::move(AFactory);
      return;
    }
  Registry().emplace_back(AName, std::move(AFactory));
}

// Only the first case-insensitive match is removed; an unknown name does nothing.
void UnregisterVexloVCLObj(const std::string& AName) {
  std::lock_guard<std::mutex> g(RegistryLock());
  auto& r = Registry();
  for (auto it = r.begin(); it != r.end(); ++it)
    if (core::SameText(it->first, AName)) {
      r.erase(it);
      return;
    }
}

// Matching ignores case, but the result uses the fixed spelling, so "tbitbtn" gives "TButton";
// unlisted names come back as passed.
std::string OverrideVCL(const std::string& AClassName) {
  if (core::SameText(AClassName, "TCxButton") || core::SameText(AClassName, "TBitBtn"))
    return "TButton";
  if (core::SameText(AClassName, "TLabeledEdit")) return "TEdit";
  if (core::SameText(AClassName, "TAdvSearchComboBox")) return "TComboBox";
  return AClassName;
}

// Only checks that a name is registered; the factory is not run, so this can be true while
// BridgeVCLObjClass still returns null.
bool VexloVCLObjSupported(const std::string& AClassName) {
  const std::string wanted = "TVCLObj" + OverrideVCL(AClassName);
  std::lock_guard<std::mutex> g(RegistryLock());
  for (const auto& [name, factory] : Registry())
    if (core::SameText(name, wanted)) return true;
  return false;
}

std::unique_ptr<IVexloVCLObj> BridgeVCLObjClass(TVexloItemVCLObj& AItem) {
  core::TComponent* control = AItem.GetItem();
  if (!control) return nullptr;
  const std::string normalised = OverrideVCL(control->ClassName());
  const std::string wanted = "TVCLObj" + normalised;
  // Factories are copied out under the lock and called after it is released, so a factory that
  // registers or looks up adapters cannot deadlock on the non-recursive mutex.
  std::vector<TVexloVCLObjFactory> candidates;
  {
    std::lock_guard<std::mutex> g(RegistryLock());
    for (const auto& [name, factory] : Registry())
      if (core::SameText(name, wanted)) candidates.push_back(factory);
  }
  for (const TVexloVCLObjFactory& factory : candidates) {
    std::unique_ptr<IVexloVCLObj> adapter = factory ? factory(AItem) : nullptr;
    // The adapter must itself claim the normalised class: for a TBitBtn control it must report
    // TButton, otherwise the next candidate is tried.
    if (adapter && adapter->VCLClass() &&
        core::SameText(adapter->VCLClass()->ClassName(), normalised))
      return adapter;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// TVexloItemVCLObj

TVexloItemVCLObj::TVexloItemVCLObj(TVexloClass* ABaseClass) : TVexloItem(ABaseClass) {}

TVexloItemVCLObj::~TVexloItemVCLObj() = default;

// The old adapter is dropped before any lookup, so a null control leaves no adapter; FItemID then
// keeps the previous control's name.
void TVexloItemVCLObj::SetItem(core::TComponent* AValue) {
  FItem = AValue;
  FBridgeVCLObj.reset();
  if (FItem) {
    FBridgeVCLObj = BridgeVCLObjClass(*this);
    FItemID = FItem->Name();
  }
}

std::vector<std::string> TVexloItemVCLObj::DefaultPropertyCopyList() {
  return {"Left", "Top", "Width", "Heigth", "Parent", "Caption", "Color", "Enabled", "Visible"};
}

// The kind object's dynamic type decides; a null kind gives false.
bool TVexloItemVCLObj::IsButtonAdapter() const {
  if (!FBridgeVCLObj) return false;
  IVexloFrameworkItemPtr kind = FBridgeVCLObj->FrameworkItemClass();
  return dynamic_cast<IVexloFrameworkItemButton*>(kind.get()) != nullptr;
}

// pre-line keeps the caption's line breaks on the page.
std::string TVexloItemVCLObj::GetHTMLStyle() const {
  if (FItem) {
    const std::string cls = OverrideVCL(FItem->ClassName());
    if (core::SameText(cls, "TLabel") || core::SameText(cls, "TDBText"))
      return FHTMLStyle + " white-space: pre-line;";
  }
  return FHTMLStyle;
}

void TVexloItemVCLObj::PreProcess() {
  auto* control = dynamic_cast<ui::TControl*>(FItem);
  // Once: a caption already rendered has lost its markers, and a "&" left
  // from "&&" must stay.
  if (!control || Renderized() || !IsButtonAdapter()) return;
  // The accelerator markers go; a doubled "&&" stands for one "&".
  const std::string& text = control->Text();
  const std::string plain = StripAccelerators(text);
  // The text is set only when stripping changed it.
  if (plain != text) control->SetText(plain);
}

// A button with a popup menu becomes a Bootstrap dropdown: the toggle attributes on the control
// and the list from RenderPopupMenu share one div.
void TVexloItemVCLObj::RenderHTML() {
  if (!FItem) return;
  IVexloFrameworkItemPtr kind = FBridgeVCLObj ? FBridgeVCLObj->FrameworkItemClass() : nullptr;
  // An adapter whose kind has no web control class yet cannot show its
  // control either.
  if (!FBridgeVCLObj || (kind && !kind->FrameworkClass())) {
    // Without an adapter the control cannot be shown; the rest of the page
    // still is.
    const std::string message =
        "Class Type " + FItem->ClassName() + " not supported to Vexlo Framework yet (Error X001-3)";
    // Written as an HTML comment so the page shows nothing for the control.
    Write("<!-- " + message + " -->");
    // Told once per class, not on every page.
    static std::mutex reportedLock;
    // Shared by every item and thread of the process; insert(...).second is true only the first
    // time a class name is seen.
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> g(reportedLock);
    if (reported.insert(FItem->ClassName()).second) core::LogWarning("vexlo", message);
    return;
  }
  const bool button = IsButtonAdapter();
  const bool dropdown = button && FPopupMenu;
  const std::string base = FBridgeVCLObj->CSSClass();
  const std::string classSuffix = dropdown ? " dropdown-toggle" : "";
  const std::string attributeSuffix =
      dropdown ? " data-bs-toggle=\"dropdown\" aria-expanded=\"false\"" : "";
  if (dropdown) Write("<div class=\"dropdown\">");
  std::string css = FCSS;
  size_t open = css.find("[override");
  if (open == std::string::npos) {
    // The default class applies only when no CSS is set at all, giving class "<base> btn-primary".
    if (button && css.empty()) css = "btn-primary";
    Write("{%" +
          TrataHTMLTag(GetItemPrefixID() + " class=\"" + Trim(base + " " + css + classSuffix) +
                       "\" style=\"" + GetHTMLStyle() + "\" " + FHTMLExtras + attributeSuffix) +
          "%}");
  } else {
    // An override directive, "[override-<kind>-<argument>]".
    size_t close = css.find(']', open);
    // Example: css "mb-2 [override-button-bi bi-save]" gives directive "override-button-bi
    // bi-save", remaining "mb-2", rest "button-bi bi-save", kind "button" and argument "bi
    // bi-save"; without a "]" the directive runs to the end.
    std::string directive =
        css.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    std::string remaining = css;
    remaining.erase(open, close == std::string::npos ? std::string::npos : close - open + 1);
    remaining = Trim(remaining);
    std::string rest = directive.substr(directive.find('-') + 1);
    size_t end = rest.find_first_of(" -");
    std::string kind = rest.substr(0, end);
    std::string argument = end == std::string::npos ? "" : rest.substr(end);
    if (!argument.empty() && argument[0] == '-') argument.erase(0, 1);
    argument = Trim(argument);
    // Only the button kind writes anything; for any other kind the control itself is left out.
    // Icon class and caption are HTML-escaped.
    if (core::SameText(kind, "button")) {
      auto* control = dynamic_cast<ui::TControl*>(FItem);
      Write("<button type=\"button\" class=\"" + Trim(base + " " + remaining + classSuffix) +
            "\" id=\"" + UpperCase(GetItemPrefixID()) + "\" " + attributeSuffix + "><i class=\"" +
            orvane::HTMLEscape(argument) + "\"></i>" +
            orvane::HTMLEscape(control ? control->Text() : "") + "</button>");
    }
  }
  // The menu is written inside the dropdown div, after its toggle.
  if (dropdown) {
    RenderPopupMenu();
    Write("</div>");
  }
}

void TVexloItemVCLObj::RenderPopupMenu() {
  ui::TPopupMenu* menu = FPopupMenu;
  if (!menu || !FBaseClass) return;
  orvane::TOrvaneForm* webForm = FBaseClass->GetFormObject();
  const std::string formUUID = webForm ? webForm->GetFormUUID() : "";
  // Keyed by the web form and the menu, so that two forms with a menu of the
  // same name do not act on each other.
  const std::string callback = "CallBackEventPopup" + formUUID + "_" + menu->Name();
  ui::TMenuItem* root = menu->Items();
  // The page sends the clicked item's Name. Only the top level and one level below are searched,
  // and the first item with that name ends the search.
  FBaseClass->RegisterCallBack(callback, [root](const orvane::TStringList& AParameters) {
    if (AParameters.empty() || !root) return std::string();
    const std::string& clicked = AParameters.front();
    for (int i = 0; i < root->Count(); ++i) {
      ui::TMenuItem* item = root->Items(i);
      if (item->Name() == clicked) {
        // A disabled or hidden match is found but not clicked.
        if (item->Enabled() && item->Visible()) item->Click();
        return std::string();
      }
      for (int k = 0; k < item->Count(); ++k) {
        ui::TMenuItem* sub = item->Items(k);
        if (sub->Name() == clicked) {
          if (sub->Enabled() && sub->Visible()) sub->Click();
          return std::string();
        }
      }
    }
    return std::string();
  });
  // Each entry's onclick calls the callback with the item's Name as a script string; captions and
  // the call are HTML-escaped.
  auto entry = [&](ui::TMenuItem* AItem, const std::string& ACaption) {
    std::string call = FBaseClass->CallBackJSFor(
        callback, formUUID, orvane::TOrvaneServerHTMLHeaders::ScriptString(AItem->Name()), true);
    Write("<li><a class=\"dropdown-item\" onclick=\"" + orvane::HTMLEscape(call) +
          "\" href=\"#\">" + orvane::HTMLEscape(ACaption) + "</a></li>");
  };
  Write("<ul class=\"dropdown-menu\" aria-labelledby=\"dropdownMenu" + GetItemPrefixID() + "\">");
  for (int i = 0; root && i < root->Count(); ++i) {
    ui::TMenuItem* item = root->Items(i);
    // Hidden items, separators and caption-less items are skipped. An item with sub-items is not
    // an entry itself; its sub-items are listed flat as "Parent->Child", and deeper levels are not
    // listed.
    if (!item->Visible() || item->IsLine() || item->Caption().empty()) continue;
    if (item->Count() == 0) {
      entry(item, item->Caption());
      continue;
    }
    for (int k = 0; k < item->Count(); ++k) {
      ui::TMenuItem* sub = item->Items(k);
      if (!sub->Visible() || sub->IsLine() || sub->Caption().empty()) continue;
      entry(sub, item->Caption() + "->" + sub->Caption());
    }
  }
  Write("</ul>");
}

void TVexloItemVCLObj::Render() {
  // Runs once per item; any missing part returns without creating a control.
  if (Renderized() || !FItem || !FBridgeVCLObj || !FBaseClass) return;
  orvane::TOrvaneForm* form = FBaseClass->GetFormObject();
  IVexloFrameworkItemPtr kind = FBridgeVCLObj->FrameworkItemClass();
  if (!form || !kind) return;
  // Clears hooks left on the kind object before this adapter sets them again.
  kind->Clear();
  core::TComponentClass cls = kind->FrameworkClass();
  if (!cls || !cls->CanCreate()) return;
  auto* control = dynamic_cast<orvane::TOrvaneControl*>(cls->Create(form));
  // If the created object is not a web control, nothing more happens and FRenderized stays false.
  if (!control) return;
  control->SetVCLComponent(FItem);
  control->SetIsHidden(FIsHidden);
  control->SetRequired(FRequired);
  control->SetValidationGroup(FValidationGroup);
  // Same-named published properties of identical type travel from the
  // desktop control to the web control; one that fails is skipped.
  for (const std::string& name : FBridgeVCLObj->PropertyCopyList()) {
    const core::TPropInfo* from = FItem->ClassType().FindProperty(name);
    const core::TPropInfo* to = control->ClassType().FindProperty(name);
    if (!from || !to || !from->Get || !to->Set || from->Kind != to->Kind ||
        from->TypeName != to->TypeName)
      continue;
    try {
      to->Set(*control, from->Get(*FItem));
    } catch (...) {
      // The failure is logged with the property and control names, and the loop goes on with the
      // next property.
      core::LogWarning("vexlo",
                       "Propriedade " + name + " de " + FItem->Name() +
                           " não copiada para o controle web: " + core::CurrentExceptionText());
    }
  }
  // The adapter fills the kind object first; the kind then passes its settings to the new control,
  // so the two calls keep this order.
  FBridgeVCLObj->ProcessPropertyClass(control);
  kind->ProcessPropertyClass(FItem, control);
  if (auto* button = dynamic_cast<orvane::TOrvaneButton*>(control)) {
    button->SetPicture(FPicture);
    button->SetCaptionCSS(FCaptionCSS);
  }
  // The web control takes the desktop control's name, the same identifier as FItemID.
  control->SetName(FItemID);
  // Events follow the same order: adapter first, then kind.
  FBridgeVCLObj->ProcessEventClass();
  kind->ProcessEventClass(FItem, control);
  // Reached only when every step succeeded; an early return leaves it false, so a later Render
  // tries again.
  FRenderized = true;
}

}  // namespace vexlo
