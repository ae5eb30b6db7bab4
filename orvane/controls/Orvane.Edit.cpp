/*
 * Renders an input element whose text comes from the desktop control through the hooks, with dates
 * converted between the desktop's text and the browser's "yyyy-MM-dd" form. GetText and SetText go
 * through ProcGetText and ProcSetText when those are installed, and fall back to FStoredText
 * otherwise. ProcessHTML chooses the input type from the data type.
 */
#include "orvane/controls/Orvane.Edit.h"

#include "platform/db/DateTime.h"

namespace orvane {

const core::TClassInfo& TOrvaneEdit::StaticClass() {
  static core::TClassInfo info("TOrvaneEdit", &TOrvaneControl::StaticClass(),
                               core::FactoryOf<TOrvaneEdit>());
  return info;
}

std::string BrowserDateText(const std::string& AText) {
  db::TDateTime value = 0;
  // Text that does not parse gives empty, which leaves the date input blank.
  return db::TryStrToDateTime(AText, value) ? BrowserDate(value) : "";
}

TOrvaneEdit::TOrvaneEdit(core::TComponent* AOwner) : TOrvaneTextControl(AOwner) {
  FFormatSettings = TFormatSettings::Create("pt-BR");
  FFormatSettings.ShortDateFormat = "yyyy-MM-dd";
  FFormatSettings.DateSeparator = '-';
}

bool TOrvaneEdit::IsDateType() const {
  return FDataType == TOrvaneFieldType::OrvaneFieldTypeDate ||
         FDataType == TOrvaneFieldType::OrvaneFieldTypeDateTime;
}

std::string TOrvaneEdit::GetText() {
  // Without a getter hook, the edit holds its own value in FStoredText.
  if (!ProcGetText) return FStoredText;
  std::string text = VarToStr(ProcGetText());
  return IsDateType() ? BrowserDateText(text) : text;
}

void TOrvaneEdit::SetText(const std::string& AValue) {
  // An unchanged text skips the hook, so applying the same browser state again calls nothing.
  if (ProcSetText && AValue != FStoredText) {
    if (!IsDateType()) {
      ProcSetText(AValue);
    } else if (AValue.empty()) {
      // A cleared date input: the hook decides what an empty date means.
      ProcSetText(TOrvaneVariant());
    } else {
      db::TDateTime value = 0;
      if (!db::TryStrToDateTime(AValue, value))
        throw EConvertError("\"" + AValue + "\" não é uma data válida");
      ProcSetText(value);
    }
  }
  // Reached only after the hook ran; a refused date throws first and leaves the stored text
  // unchanged.
  FStoredText = AValue;
}

void TOrvaneEdit::ProcessHTML() {
  const std::string value = ShowsText() ? HTMLEscape(GetText()) : std::string();
  FHTMLControl = "<input " + WithCharCase(FHTMLCore, FCharCase) + " " +
                 InputHTMLTypeByOrvaneFieldType(FDataType) + "  value = \"" + value + "\"/>";
}

void TOrvaneEdit::ClearHooks() {
  TOrvaneTextControl::ClearHooks();
  ProcSetText = nullptr;
  ProcGetText = nullptr;
}

}  // namespace orvane
