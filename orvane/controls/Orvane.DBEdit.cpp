#include "orvane/controls/Orvane.DBEdit.h"

#include <cmath>

#include "orvane/controls/Orvane.Forms.h"
#include "orvane/controls/Orvane.JSONHelper.h"
#include "platform/db/DateTime.h"

namespace orvane {

const core::TClassInfo& TOrvaneDBEdit::StaticClass() {
  static core::TClassInfo info("TOrvaneDBEdit", &TOrvaneDBControl::StaticClass(),
                               core::FactoryOf<TOrvaneDBEdit>());
  return info;
}

TOrvaneDBEdit::TOrvaneDBEdit(core::TComponent* AOwner)
    : TOrvaneTextControl(AOwner), FFormatSettings(TFormatSettings::Create("pt-BR")) {
  FFormatSettings.ShortDateFormat = "yyyy-mm-dd";
  FFormatSettings.DateSeparator = '-';
}

std::string TOrvaneDBEdit::GetText() {
  db::TField* field = BoundField();
  if (!field) return "";
  if (FDataType == TOrvaneFieldType::OrvaneFieldTypeDate ||
      FDataType == TOrvaneFieldType::OrvaneFieldTypeDateTime) {
    if (field->IsNull()) return "";
    db::TDateTime value = field->AsDateTime();
    if (value == 0) return "";
    // A date goes into the browser's date input; a time stamp is shown and
    // typed as the desktop shows it, dd/mm/yyyy hh:nn:ss.
    return FDataType == TOrvaneFieldType::OrvaneFieldTypeDate ? BrowserDate(value)
                                                              : FormatJSONDateTime(value);
  }
  if (ShowsDisplayFormat()) return field->DisplayText();
  return field->AsString();
}

bool TOrvaneDBEdit::ShowsDisplayFormat() {
  // Only where nothing is typed: a typed number is not rewritten under the
  // person's cursor.
  db::TField* field = BoundField();
  return field && !field->DisplayFormat.empty() && GetReadOnly() &&
         (FDataType == TOrvaneFieldType::OrvaneFieldTypeInteger ||
          FDataType == TOrvaneFieldType::OrvaneFieldTypeNumber);
}

void TOrvaneDBEdit::SetText(const std::string& AValue) {
  db::TField* field = BoundField();
  if (field) {
    if (ApplyingState() && !Editing() && AValue != FStoredText) StartEdit();
    if (Editing() && AValue != FStoredText) {
      if (FDataType == TOrvaneFieldType::OrvaneFieldTypeDate ||
          FDataType == TOrvaneFieldType::OrvaneFieldTypeDateTime) {
        db::TDateTime value = 0;
        // Refused in the words the desktop's edit uses for it.
        if (!AValue.empty() && !db::TryStrToDateTime(AValue, value))
          throw EConvertError(db::InvalidValueMessage(*field, AValue));
        if (FDataType == TOrvaneFieldType::OrvaneFieldTypeDate) value = std::floor(value);
        if (value == 0)
          field->Clear();
        else
          field->SetAsDateTime(value);
      } else {
        field->SetAsString(AValue);
      }
    }
  }
  FStoredText = AValue;
}

void TOrvaneDBEdit::Initialize() {
  // The text the page is given follows the field's type.
  InferDataType();
  TOrvaneTextControl::Initialize();
}

void TOrvaneDBEdit::InferDataType() {
  if (FDataType != TOrvaneFieldType::OrvaneFieldTypeAuto) return;
  db::TField* field = BoundField();
  if (!field) return;
  switch (field->DataType()) {
    case db::TFieldType::ftFloat:
      FDataType = TOrvaneFieldType::OrvaneFieldTypeNumber;
      break;
    case db::TFieldType::ftSmallint:
    case db::TFieldType::ftInteger:
    case db::TFieldType::ftLargeint:
      FDataType = TOrvaneFieldType::OrvaneFieldTypeInteger;
      break;
    case db::TFieldType::ftDate:
      FDataType = TOrvaneFieldType::OrvaneFieldTypeDate;
      break;
    case db::TFieldType::ftDateTime:
      // A time stamp keeps its time whatever the current record holds.
      FDataType = TOrvaneFieldType::OrvaneFieldTypeDateTime;
      break;
    case db::TFieldType::ftTime:
      FDataType = TOrvaneFieldType::OrvaneFieldTypeTime;
      break;
    default:
      break;
  }
}

void TOrvaneDBEdit::ProcessHTML() {
  InferDataType();
  std::string language = FForm ? FForm->GetLanguage() : "";
  std::string html =
      "<input " + WithCharCase(FHTMLCore, FCharCase) + " lang=\"" + HTMLEscape(language) + "\" ";
  // A text input holds no more than its field; the server checks again.
  if (FDataType == TOrvaneFieldType::OrvaneFieldTypeAuto ||
      FDataType == TOrvaneFieldType::OrvaneFieldTypeString)
    html += MaxLengthAttribute();
  if (FDataType == TOrvaneFieldType::OrvaneFieldTypeDateTime)
    html += " type=\"text\" placeholder=\"dd/mm/aaaa hh:mm:ss\" autocomplete=\"off\" ";
  else if (ShowsDisplayFormat())
    html += " type=\"text\" ";
  else if (BoundField())
    html += " " + InputHTMLTypeByOrvaneFieldType(FDataType) + " ";
  html += " value=\"" + HTMLEscape(GetText()) + "\"" + "/>";
  FHTMLControl = html;
}

}  // namespace orvane
