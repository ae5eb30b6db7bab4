/*
 * Maps a text area to a bound field. GetText reads the field, SetText writes only a changed text
 * (starting an edit while browser state is applied), and ProcessHTML renders the field's text,
 * escaped, inside the element.
 */
#include "orvane/controls/Orvane.DBMemo.h"

namespace orvane {

const core::TClassInfo& TOrvaneDBMemo::StaticClass() {
  static core::TClassInfo info("TOrvaneDBMemo", &TOrvaneDBControl::StaticClass(),
                               core::FactoryOf<TOrvaneDBMemo>());
  return info;
}

std::string TOrvaneDBMemo::GetText() {
  db::TField* field = BoundField();
  return field ? field->AsString() : "";
}

void TOrvaneDBMemo::SetText(const std::string& AValue) {
  db::TField* field = BoundField();
  if (!field) return;
  if (ApplyingState() && !Editing() && AValue != FStoredText) StartEdit();
  // Only a changed text is written: an untouched memo leaves the record as
  // it is.
  if (Editing() && AValue != FStoredText) field->SetAsString(AValue);
  // Stored even when nothing was written, so the next comparison uses the browser's text.
  FStoredText = AValue;
}

void TOrvaneDBMemo::ProcessHTML() {
  FHTMLControl = "<textarea  " + FHTMLCore + MaxLengthAttribute() + ">" + HTMLEscape(GetText()) +
                 "</textarea>";
}

}  // namespace orvane
