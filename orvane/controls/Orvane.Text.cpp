/*
 * TOrvaneLabel keeps the text the page last received in FStoredText. Initialize fills it and
 * ProcessHTML renders it. UpdateServerControls compares the hook's current text with it and sends
 * a textContent change only on a difference or a forced update.
 */
#include "orvane/controls/Orvane.Text.h"

#include "orvane/controls/Orvane.Forms.h"

namespace orvane {

const core::TClassInfo& TOrvaneLabel::StaticClass() {
  static core::TClassInfo info("TOrvaneLabel", &TOrvaneControl::StaticClass(),
                               core::FactoryOf<TOrvaneLabel>());
  return info;
}

std::string TOrvaneLabel::GetText() {
  // Without ProcGetText the stored copy comes back, so UpdateServerControls sees no change unless
  // the update is forced.
  return ProcGetText ? VarToStr(ProcGetText()) : FStoredText;
}

void TOrvaneLabel::Initialize() {
  TOrvaneControl::Initialize();
  FStoredText = GetText();
}

void TOrvaneLabel::ProcessHTML() {
  std::string target = ProcGetFocusControl ? VarToStr(ProcGetFocusControl()) : "";
  if (target.empty()) {
    FHTMLControl = "<span " + FHTMLCore + ">" + HTMLEscape(FStoredText) + "</span>";
    return;
  }
  // The field's element id, as its own web control writes it.
  std::string prefix = FForm ? FForm->GetControlsPrefix() : "";
  // With prefix "F1" and target "edtName" the id is "F1_EDTNAME". Without a prefix it is
  // "EDTNAME".
  std::string id = UpperCase(prefix.empty() ? target : prefix + "_" + target);
  FHTMLControl = "<label for=\"" + HTMLEscape(id) + "\" " + FHTMLCore + ">" +
                 HTMLEscape(FStoredText) + "</label>";
}

void TOrvaneLabel::UpdateServerControls(TStringList& ScriptJS, bool AForceUpdate) {
  TOrvaneControl::UpdateServerControls(ScriptJS, AForceUpdate);
  std::string text = GetText();
  if (text == FStoredText && !AForceUpdate) return;
  // The text is stored before the script goes out, so the next pass compares against what the page
  // now shows.
  FStoredText = text;
  // textContent shows the value as plain text, as HTMLEscape does in ProcessHTML.
  ScriptJS.push_back(ElementJS() + ".textContent = " + FormatValueHTML(text) + ";");
}

void TOrvaneLabel::ClearHooks() {
  TOrvaneControl::ClearHooks();
  ProcGetText = nullptr;
  ProcGetFocusControl = nullptr;
}

}  // namespace orvane
