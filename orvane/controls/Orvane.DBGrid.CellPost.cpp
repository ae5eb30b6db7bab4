#include "orvane/controls/Orvane.DBGrid.CellPost.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "orvane/controls/Orvane.DBGrid.Columns.h"
#include "orvane/controls/Orvane.JSONHelper.h"
#include "platform/db/DateTime.h"

namespace orvane {

namespace {

std::string Trim(const std::string& AText) {
  size_t b = AText.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = AText.find_last_not_of(" \t\r\n");
  return AText.substr(b, e - b + 1);
}

// A number typed with the settings' decimal separator (after PrepareFloat);
// thousand separators before it are dropped. Only finite numbers.
bool ReadNumber(const std::string& AText, const TFormatSettings& ASettings, double& AValue) {
  const char d = ASettings.DecimalSeparator ? ASettings.DecimalSeparator : ',';
  const char t = ASettings.ThousandSeparator ? ASettings.ThousandSeparator : '.';
  std::string text = Trim(PrepareFloat(Trim(AText), ASettings));
  std::string plain;
  bool hasDecimal = text.find(d) != std::string::npos;
  for (char c : text) {
    if (c == t && hasDecimal) continue;
    plain += c == d ? '.' : c;
  }
  if (plain.empty()) return false;
  for (char c : plain)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' ||
          c == 'e' || c == 'E'))
      return false;
  char* end = nullptr;
  AValue = std::strtod(plain.c_str(), &end);
  return end && *end == '\0' && std::isfinite(AValue);
}

// The members of a posted row that are not cells.
bool RowMember(const std::string& AName) {
  return AName == "oper" || AName == "id" || AName == "rowindex" || AName == kOrvaneKey;
}

// One posted cell with the record's value of its field.
struct TPostedCell {
  db::TField* Field = nullptr;
  std::string Value;  // as posted
  std::string Title;  // the column's, for the messages
  db::TValue Current;
  bool CurrentNull = false;
  std::string CurrentText;
};

// A converter's answer: a change, nothing to change, or why the cell is
// refused.
struct TCellResult {
  std::optional<TCellChange> Change;
  std::string Refusal;
};

TCellResult Unchanged() {
  return {};
}

TCellResult Changed(TCellChange AChange) {
  return {std::move(AChange), {}};
}

TCellResult Refused(std::string AMessage) {
  return {std::nullopt, std::move(AMessage)};
}

TCellResult NotAccepted(const TPostedCell& ACell) {
  return Refused("O valor \"" + ACell.Value + "\" não foi aceito na coluna " + ACell.Title +
                 ", insira um valor válido e tente novamente");
}

TCellChange ChangeOf(const TPostedCell& ACell, TCellChange::TKind AKind) {
  TCellChange change;
  change.Field = ACell.Field;
  change.Kind = AKind;
  return change;
}

// --- one converter per field type ---

// A blank cell of a field that is not text empties it.
TCellResult ConvertBlank(const TPostedCell& ACell) {
  if (ACell.CurrentNull) return Unchanged();
  return Changed(ChangeOf(ACell, TCellChange::TKind::Clear));
}

TCellResult ConvertText(const TPostedCell& ACell) {
  const bool empty = ACell.Value.empty();
  if (ACell.CurrentNull ? empty : ACell.CurrentText == ACell.Value) return Unchanged();
  TCellChange change =
      ChangeOf(ACell, empty ? TCellChange::TKind::Clear : TCellChange::TKind::Text);
  change.Text = ACell.Value;
  return Changed(std::move(change));
}

TCellResult ConvertInteger(const TPostedCell& ACell) {
  TCellChange change = ChangeOf(ACell, TCellChange::TKind::Integer);
  if (!ReadGridInteger(ACell.Value, change.Integer)) return NotAccepted(ACell);
  const int64_t* current = std::get_if<int64_t>(&ACell.Current);
  if (!ACell.CurrentNull && current && *current == change.Integer) return Unchanged();
  return Changed(std::move(change));
}

TCellResult ConvertNumber(const TPostedCell& ACell, const TFormatSettings& ASettings) {
  TCellChange change = ChangeOf(ACell, TCellChange::TKind::Number);
  if (!ReadNumber(ACell.Value, ASettings, change.Number)) return NotAccepted(ACell);
  const double* current = std::get_if<double>(&ACell.Current);
  if (!ACell.CurrentNull && current && *current == change.Number) return Unchanged();
  return Changed(std::move(change));
}

// A date (ADateOnly: its time dropped) or a date and time.
TCellResult ConvertDateTime(const TPostedCell& ACell, bool ADateOnly) {
  TCellChange change = ChangeOf(ACell, TCellChange::TKind::DateTime);
  if (!db::TryStrToDateTime(Trim(ACell.Value), change.Number)) return NotAccepted(ACell);
  if (ADateOnly) change.Number = std::floor(change.Number);
  const double* current = std::get_if<double>(&ACell.Current);
  // Compared to the second, as the page shows it.
  if (!ACell.CurrentNull && current &&
      std::llround(*current * 86400.0) == std::llround(change.Number * 86400.0))
    return Unchanged();
  return Changed(std::move(change));
}

TCellResult ConvertByType(const TPostedCell& ACell, TOrvaneFieldType AType,
                          const TFormatSettings& ASettings) {
  using T = TOrvaneFieldType;
  if (AType != T::OrvaneFieldTypeString && Trim(ACell.Value).empty()) return ConvertBlank(ACell);
  switch (AType) {
    case T::OrvaneFieldTypeInteger:
      return ConvertInteger(ACell);
    case T::OrvaneFieldTypeNumber:
      return ConvertNumber(ACell, ASettings);
    case T::OrvaneFieldTypeDate:
      return ConvertDateTime(ACell, true);
    case T::OrvaneFieldTypeDateTime:
      return ConvertDateTime(ACell, false);
    default:
      return ConvertText(ACell);
  }
}

// --- the cells of choice columns ---

// The key a choice cell posts; a text that is not a number counts as 0.
int64_t ChoiceKey(const std::string& AValue) {
  int64_t key = 0;
  return ReadGridInteger(AValue, key) ? key : 0;
}

// "--Selecione--" (a key below 1): kept where the field has no value,
// refused where it has one.
TCellResult ConvertNoChoice(const TPostedCell& ACell) {
  if (ACell.CurrentNull || ACell.CurrentText.empty() || ACell.CurrentText == "0")
    return Unchanged();
  return Refused("O valor da coluna " + ACell.Title +
                 " não foi aceito, insira um valor válido e tente novamente");
}

// A combo box cell: the label of the chosen item, read as the field's type.
TCellResult ConvertChoice(const TPostedCell& ACell, const TOrvaneDBGridColumn& AColumn,
                          const TFormatSettings& ASettings) {
  const int64_t key = ChoiceKey(ACell.Value);
  if (key < 1) return ConvertNoChoice(ACell);
  TPostedCell chosen = ACell;
  if (!AColumn.SelectItemLabel(std::to_string(key), chosen.Value)) return NotAccepted(ACell);
  return ConvertByType(chosen, OrvaneFieldType(ACell.Field->DataType()), ASettings);
}

// A lookup cell: the chosen record of the lookup dataset gives its key to
// the field AWritten (the lookup field's key field).
TCellResult ConvertLookup(const TPostedCell& ACell, db::TField& AWritten) {
  const int64_t key = ChoiceKey(ACell.Value);
  if (key < 1) return ConvertNoChoice(ACell);
  const db::TField& field = *ACell.Field;
  db::TDataSet* list = field.LookupDataSet;
  db::TField* listKey = list ? list->FindField(field.LookupKeyFields) : nullptr;
  db::TField* listResult = list ? list->FindField(field.LookupResultField) : nullptr;
  if (!list || !list->Active() || !listKey || !listResult || key > list->RecordCount())
    return NotAccepted(ACell);
  // Read by record number: the lookup dataset stays where it is.
  const int rec = static_cast<int>(key);
  if (!ACell.CurrentNull && ACell.CurrentText == list->RowText(rec, *listResult))
    return Unchanged();
  TCellChange change;
  change.Field = &AWritten;
  change.Kind = TCellChange::TKind::Value;
  change.Value = list->RowValue(rec, *listKey);
  return Changed(std::move(change));
}

// One posted cell of a column: only what the page offers for editing (a
// visible, editable column showing a field this grid may write) is read.
TCellResult ConvertColumnCell(const TOrvaneDBGridColumn& AColumn, std::string AValue,
                              db::TDataSet& ADataSet, int ARecNo,
                              const TFormatSettings& ASettings) {
  const TOrvaneFieldModel model = AColumn.GetDataFieldModel();
  const bool cellModel = model != TOrvaneFieldModel::OrvaneFieldModelButton &&
                         model != TOrvaneFieldModel::OrvaneFieldModelHTML;
  db::TField* field =
      AColumn.GetDataField().empty() ? nullptr : ADataSet.FindField(AColumn.GetDataField());
  db::TField* written = field ? WritableFieldOf(ADataSet, *field) : nullptr;
  if (!AColumn.GetVisible() || !AColumn.GetEditable() || !cellModel || !written)
    return Refused("A coluna " + AColumn.GetTitle() + " não pode ser alterada.");

  TPostedCell cell;
  cell.Field = field;
  cell.Value = std::move(AValue);
  cell.Title = AColumn.GetTitle();
  cell.Current = ADataSet.RowValue(ARecNo, *field);
  cell.CurrentNull = db::IsNullValue(cell.Current);
  cell.CurrentText = field->TextOf(cell.Current);
  switch (model) {
    case TOrvaneFieldModel::OrvaneFieldModelCombobox:
      return ConvertChoice(cell, AColumn, ASettings);
    case TOrvaneFieldModel::OrvaneFieldModelLookup:
      return ConvertLookup(cell, *written);
    default:
      return ConvertByType(cell, OrvaneFieldType(field->DataType()), ASettings);
  }
}

void WriteChange(const TCellChange& AChange) {
  db::TField& field = *AChange.Field;
  switch (AChange.Kind) {
    case TCellChange::TKind::Clear:
      field.Clear();
      break;
    case TCellChange::TKind::Text:
      field.SetAsString(AChange.Text);
      break;
    case TCellChange::TKind::Integer:
      field.SetAsLargeInt(AChange.Integer);
      break;
    case TCellChange::TKind::Number:
      field.SetAsFloat(AChange.Number);
      break;
    case TCellChange::TKind::DateTime:
      field.SetAsDateTime(AChange.Number);
      break;
    case TCellChange::TKind::Value:
      field.SetValue(AChange.Value);
      break;
  }
}

}  // namespace

bool ReadGridInteger(const std::string& AText, int64_t& AValue) {
  std::string t = Trim(AText);
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  if (t.empty()) return false;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), AValue);
  return ec == std::errc() && end == t.data() + t.size();
}

bool ReadGridInt(const std::string& AText, int& AValue) {
  int64_t v;
  if (!ReadGridInteger(AText, v) || v < INT32_MIN || v > INT32_MAX) return false;
  AValue = static_cast<int>(v);
  return true;
}

std::string PostedText(const nlohmann::json& AValue) {
  if (AValue.is_string()) return AValue.get<std::string>();
  if (AValue.is_null()) return "";
  return AValue.dump();
}

TCellPostParse ParseCellPost(const nlohmann::json& ARow, const TOrvaneDBGridColumns& AColumns,
                             db::TDataSet& ADataSet, int ARecNo, const TFormatSettings& ASettings) {
  TCellPostParse parse;
  try {
    for (auto it = ARow.begin(); it != ARow.end(); ++it) {
      const std::string& name = it.key();
      if (RowMember(name)) continue;
      auto column = AColumns.ColumnByName(name);
      if (!column) column = AColumns.ColumnByDataField(name);
      if (!column) continue;  // names no column
      TCellResult cell =
          ConvertColumnCell(*column, PostedText(it.value()), ADataSet, ARecNo, ASettings);
      if (!cell.Refusal.empty()) return {{}, std::move(cell.Refusal)};
      if (cell.Change) parse.Changes.push_back(std::move(*cell.Change));
    }
  } catch (const std::exception& e) {
    // A value the dataset cannot read or convert refuses the row.
    return {{}, e.what()};
  }
  return parse;
}

std::string ApplyCellChanges(db::TDataSet& ADataSet, const std::vector<TCellChange>& AChanges) {
  try {
    ADataSet.Edit();
    for (const TCellChange& change : AChanges) WriteChange(change);
    ADataSet.Post();
  } catch (const std::exception& e) {
    if (ADataSet.State() == db::TDataSetState::dsEdit ||
        ADataSet.State() == db::TDataSetState::dsInsert)
      ADataSet.Cancel();
    return e.what();
  }
  return "";
}

}  // namespace orvane
