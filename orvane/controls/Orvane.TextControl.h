// What the web text controls share (the edit, the data-aware edit and the
// data-aware memo): the text the page shows is kept, the browser's "text"
// state is written through the control's SetText before an event runs, a
// text changed on the server side is pushed on the next observer pass, and
// dates travel in the browser's own formats.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "orvane/controls/Orvane.Forms.Controls.h"
#include "platform/db/DateTime.h"

namespace orvane {

// A date as the browser's date input takes it: "yyyy-mm-dd".
std::string BrowserDate(db::TDateTime AValue);
// A date and time as the browser shows a time stamp: "yyyy-mm-dd hh:nn:ss".
std::string BrowserDateTime(db::TDateTime AValue);
// The element attributes with the class of a letter case (none for
// ecNormal).
std::string WithCharCase(const std::string& ACore, TEditCharCase ACase);
// The refusal of a text the browser could not read as the input's type (a
// number or date input the person typed something else into): the browser
// reports it empty, so the text itself is unknown here.
std::string BadInputMessage(const std::string& AFieldLabel);

template <class TBase>
class TOrvaneTextControl : public TBase {
 public:
  using TBase::TBase;

  // The text as the page shows it.
  virtual std::string GetText() = 0;
  // A text from the page.
  virtual void SetText(const std::string& AValue) = 0;

  bool GetEnableComponentState() override { return true; }
  void Initialize() override {
    TBase::Initialize();
    FStoredText = GetText();
  }
  void ProcessEventParameters(const std::shared_ptr<IOrvaneControlEvent>&, TStringList&) override {}
  // The key "text"; "badinput" true (the browser could not read what was
  // typed as the input's type) refuses it.
  void ProcessComponentState(const nlohmann::json& AState) override {
    auto bad = AState.find("badinput");
    if (bad != AState.end() && bad->is_boolean() && bad->template get<bool>())
      throw EConvertError(BadInputMessage(ValueLabel()));
    auto text = AState.find("text");
    if (text == AState.end() || text->is_null()) return;
    SetText(text->is_string() ? text->template get<std::string>() : text->dump());
  }
  void UpdateServerControls(TStringList& ScriptJS, bool AForceUpdate) override {
    TBase::UpdateServerControls(ScriptJS, AForceUpdate);
    std::string text = GetText();
    const bool changed = text != FStoredText;
    if (!changed) {
      // A refused text stays in the page as typed, even in a full update:
      // the person corrects it there.
      if (!AForceUpdate || this->GetValueRefused()) return;
    } else if (this->GetValueRefused()) {
      // The server's value changed (another record, say): it replaces the
      // refused text, and the refusal's mark goes.
      this->SetValueRefused(false);
      ScriptJS.push_back("removeValidationFeedback(" + FormatValueHTML(this->ID()) + ");");
    }
    // The server's text is the stored copy now; it is not written back.
    FStoredText = text;
    // A field that never shows its text is still emptied when the server
    // empties it (never by a full update: it would wipe what is typed).
    if (ShowsText() || (changed && text.empty()))
      ScriptJS.push_back(this->ElementJS() + ".value = " + FormatValueHTML(text) + ";");
  }

 protected:
  // Whether the text may be written into the page.
  virtual bool ShowsText() const { return true; }
  // The name of what the text is, for a refusal ("" when unknown).
  virtual std::string ValueLabel() const { return ""; }

  // The text the page shows.
  std::string FStoredText;
};

}  // namespace orvane
