/*
 * Builds the grid's columns and the jqGrid column model each one writes into the page. A
 * collection owns its columns through shared pointers and detaches them when it is cleared or
 * destroyed, so a column kept elsewhere then has no grid. Each column's page name stays unique and
 * its index stays a display position. ColModelToList reads the grid's dataset to decide whether
 * the cell is editable, which editor it gets, how it sorts and how wide it is. It may also switch
 * the column to the lookup or combo box model and fill the lookup's choices, which the cell post
 * later reads back by key.
 */
#include "orvane/controls/Orvane.DBGrid.Columns.h"

#include <algorithm>
#include <cmath>

#include "orvane/controls/Orvane.DBGrid.h"
#include "orvane/server/Orvane.Util.h"
#include "platform/core/Classes.h"

namespace orvane {

namespace {

// A width in desktop pixels as the page draws it: times 1.6, rounded to the
// nearest integer with ties to even.
int PageWidth(int AWidth) {
  // Example: a width of 100 gives 160, and 103 gives 164.8, drawn as 165.
  return static_cast<int>(std::nearbyint(AWidth * 1.6));
}

// The lookup field of the grid's dataset that a column shows, when it can
// offer its choices: a lookup field with an active lookup dataset and all
// its key and result names.
db::TField* LookupFieldOf(TOrvaneDBGrid* AGrid, const std::string& ADataField) {
  db::TDataSet* ds = AGrid ? AGrid->DataSet() : nullptr;
  db::TField* f = ds && !ADataField.empty() ? ds->FindField(ADataField) : nullptr;
  // Fields of any other kind return null here, so they keep their own model and get no choice
  // list.
  if (!f || f->FieldKind != db::TFieldKind::fkLookup) return nullptr;
  if (!f->LookupDataSet || !f->LookupDataSet->Active()) return nullptr;
  if (f->KeyFields.empty() || f->LookupKeyFields.empty() || f->LookupResultField.empty())
    return nullptr;
  return f;
}

// A member of a column model being written.
class TModelWriter {
 public:
  // AValueText goes in unquoted, so callers must pass JSON text that is already valid. The first
  // member opens the object.
  void Raw(const std::string& AName, const std::string& AValueText) {
    FText += FText.empty() ? "{" : ",";
    FText += ScriptJSON(AName) + ":" + AValueText;
  }
  void Text(const std::string& AName, const std::string& AValue) { Raw(AName, ScriptJSON(AValue)); }
  void Number(const std::string& AName, long long AValue) { Raw(AName, std::to_string(AValue)); }
  void Bool(const std::string& AName, bool AValue) { Raw(AName, AValue ? "true" : "false"); }
  // A writer with no members still yields the valid empty object.
  std::string Done() { return FText.empty() ? "{}" : FText + "}"; }

 private:
  std::string FText;
};

// A JSON object's members with their values as texts, HTML-escaped (the page
// puts choice labels into option elements as markup).
std::string EscapedItems(const nlohmann::json& AItems) {
  nlohmann::json out = nlohmann::json::object();
  for (auto it = AItems.begin(); it != AItems.end(); ++it)
    out[it.key()] = HTMLEscape(it->is_string() ? it->get<std::string>() : it->dump());
  // Non-string labels are escaped as their JSON text, so the number 5 becomes "5".
  return out.dump(-1, ' ', true);
}

}  // namespace

std::string ScriptJSON(const nlohmann::json& AValue) {
  // "<" stands only inside strings in JSON text.
  std::string json = AValue.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  std::string out;
  out.reserve(json.size());
  for (char c : json)
    if (c == '<')
      out += "\\u003c";
    else
      out += c;
  return out;
}

db::TField* WritableFieldOf(db::TDataSet& ADataSet, db::TField& AField) {
  db::TField* written = &AField;
  // A lookup cell writes its key field, found by the KeyFields name. When no such field exists,
  // the result is null.
  if (AField.FieldKind == db::TFieldKind::fkLookup) written = ADataSet.FindField(AField.KeyFields);
  if (!written || written->ReadOnly || !(written->ProviderFlags & db::pfInUpdate) ||
      (written->ProviderFlags & db::pfInKey))
    return nullptr;
  return written;
}

// ---------------------------------------------------------------------------
// TOrvaneDBGridColumn

TOrvaneDBGridColumn::TOrvaneDBGridColumn(TOrvaneDBGridColumns* AColumns)
    : FOrvaneDBGridColumns(AColumns),
      FButtons(std::make_unique<TOrvaneDBGridColumnButtons>(*this)) {
  // The new column is not in FColumns yet, since Add pushes it afterwards. It therefore takes one
  // past the highest index, which is 0 in an empty collection. Without a collection it keeps 0.
  if (FOrvaneDBGridColumns) {
    int highest = -1;
    for (const auto& c : FOrvaneDBGridColumns->FColumns)
      highest = std::max(highest, c->FColumnIndex);
    FColumnIndex = highest + 1;
  }
}

TOrvaneDBGrid* TOrvaneDBGridColumn::OrvaneDBGrid() const {
  return FOrvaneDBGridColumns ? FOrvaneDBGridColumns->OrvaneDBGrid() : nullptr;
}

std::string TOrvaneDBGridColumn::GridID() const {
  TOrvaneDBGrid* grid = OrvaneDBGrid();
  return grid ? grid->ID() : std::string();
}

void TOrvaneDBGridColumn::SetDataField(const std::string& AValue) {
  FDataField = AValue;
  RefreshColName();
}

void TOrvaneDBGridColumn::SetDataFieldModel(TOrvaneFieldModel AValue) {
  FDataFieldModel = AValue;
  RefreshColName();
}

void TOrvaneDBGridColumn::RefreshColName() {
  std::string base;
  if (FDataFieldModel == TOrvaneFieldModel::OrvaneFieldModelHTML)
    base = "ColHTML";
  else if (FDataFieldModel == TOrvaneFieldModel::OrvaneFieldModelButton)
    base = "ColButton";
  else
    base = FDataField.empty() ? "ColNoName" : FDataField;
  // A detached column cannot check its name against others, so it takes the base unchanged.
  if (!FOrvaneDBGridColumns) {
    FColName = base;
    return;
  }
  std::string name = base;
  // Suffixes are tried in order until no clash remains. A second column on field "Preco" becomes
  // "Preco1", and a third becomes "Preco2".
  for (int n = 1; FOrvaneDBGridColumns->NameTaken(name, this); ++n) name = base + std::to_string(n);
  FColName = name;
}

void TOrvaneDBGridColumn::SetColumnIndex(int AValue) {
  if (!FOrvaneDBGridColumns) {
    FColumnIndex = std::max(0, AValue);
    return;
  }
  int last = FOrvaneDBGridColumns->Count() - 1;
  // Example: with four columns, a request for 9 moves the column to 3.
  int target = std::clamp(AValue, 0, std::max(0, last));
  int from = FColumnIndex;
  if (target == from) return;
  for (const auto& c : FOrvaneDBGridColumns->FColumns) {
    if (c.get() == this) continue;
    // Example: moving index 3 to 1 moves the columns at 1 and 2 to 2 and 3. Moving 0 to 2 moves
    // the columns at 1 and 2 to 0 and 1.
    if (target < from && c->FColumnIndex >= target && c->FColumnIndex <= from - 1)
      ++c->FColumnIndex;
    else if (target > from && c->FColumnIndex >= from + 1 && c->FColumnIndex <= target)
      --c->FColumnIndex;
  }
  FColumnIndex = target;
}

bool TOrvaneDBGridColumn::HasSelectItems() const {
  return FSelectItems.is_object() && !FSelectItems.empty();
}

bool TOrvaneDBGridColumn::SelectItemLabel(const std::string& AKey, std::string& ALabel) const {
  if (!FSelectItems.is_object()) return false;
  auto it = FSelectItems.find(AKey);
  if (it == FSelectItems.end()) return false;
  ALabel = it->is_string() ? it->get<std::string>() : it->dump();
  return true;
}

std::string TOrvaneDBGridColumn::ColModelToList() {
  TOrvaneDBGrid* grid = OrvaneDBGrid();
  db::TDataSet* ds = grid ? grid->DataSet() : nullptr;
  db::TField* field = ds && !FDataField.empty() ? ds->FindField(FDataField) : nullptr;

  TModelWriter m;
  std::vector<std::string> classes;
  m.Text("name", FColName);
  // The page sorts a column by its index, the name its values have in the
  // page's rows (a column number there would sort by nothing).
  m.Text("index", FColName);
  // The grid writes its header labels as markup.
  m.Text("label", HTMLEscape(FTitle));
  int width = PageWidth(FWidth);
  switch (FAlignment) {
    case TOrvaneAlignment::OrvaneAlignRigth:
      m.Text("align", "right");
      break;
    case TOrvaneAlignment::OrvaneAlignCenter:
      m.Text("align", "center");
      break;
    default:
      m.Text("align", "left");
      break;
  }
  // This changes the column itself, not only the written model.
  if (FDataFieldModel == TOrvaneFieldModel::OrvaneFieldModelNone)
    FDataFieldModel = TOrvaneFieldModel::OrvaneFieldModelField;
  // Another name than the field's (a second column on one field, buttons,
  // a template): the cell still reads its own field from the row.
  if (!FDataField.empty() && FColName != FDataField) m.Text("jsonmap", FDataField);

  // Editable only where a post would be accepted: an editable column of an
  // editable grid on a field this grid may write.
  const bool fieldOk = !field || WritableFieldOf(*ds, *field);
  bool cellModel = FDataFieldModel != TOrvaneFieldModel::OrvaneFieldModelButton &&
                   FDataFieldModel != TOrvaneFieldModel::OrvaneFieldModelHTML;
  // Each condition mirrors a refusal in ConvertColumnCell, except the grid's own editable setting.
  bool editable =
      FEditable && grid && grid->GetStoredEditable() && cellModel && !FDataField.empty() && fieldOk;
  std::string editOptions;
  if (editable) {
    m.Bool("editable", true);
    classes.push_back("CellEditable");
    // Extra room for the editor. With FWidth 100 this gives 165, and a select later gives 173 (108
    // × 1.6 = 172.8).
    width = PageWidth(FWidth + 3);
    if (db::TField* lookup = LookupFieldOf(grid, FDataField)) {
      FDataFieldModel = TOrvaneFieldModel::OrvaneFieldModelLookup;
      width = PageWidth(FWidth + 8);
      nlohmann::json items = nlohmann::json::object();
      // Key 0 is the no-choice entry. ConvertNoChoice treats any key below 1 as no choice.
      items["0"] = "--Selecione--";
      // Read by record number: the lookup dataset stays where it is.
      db::TDataSet& list = *lookup->LookupDataSet;
      // Keys are record numbers from 1 to RecordCount. ConvertLookup reads the posted key as the
      // same record number. The list is rebuilt on each call, so a change in the lookup dataset
      // shows on the next model.
      if (db::TField* result = list.FindField(lookup->LookupResultField))
        for (int rec = 1; rec <= list.RecordCount(); ++rec)
          items[std::to_string(rec)] = list.RowText(rec, *result);
      FSelectItems = std::move(items);
    }
    if (HasSelectItems()) {
      // Only a column that is not a lookup becomes a combo box. Its posted key is then looked up
      // with SelectItemLabel.
      if (FDataFieldModel != TOrvaneFieldModel::OrvaneFieldModelLookup)
        FDataFieldModel = TOrvaneFieldModel::OrvaneFieldModelCombobox;
      m.Text("edittype", "select");
      editOptions = "{\"value\":" + EscapedItems(FSelectItems) +
                    ",\"style\":\"width: 100%;box-sizing: border-box;\"}";
      width = PageWidth(FWidth + 8);
    } else {
      m.Text("edittype", "text");
      // The cell's input holds no more than its field; the post checks again.
      if (field && field->DataType() == db::TFieldType::ftString && field->Size() > 0)
        editOptions = "{\"maxlength\":" + std::to_string(field->Size()) + "}";
    }
    // Only an Auto type is replaced, and only while editable with a known field. A type set
    // explicitly stays as set.
    if (FDataFieldType == TOrvaneFieldType::OrvaneFieldTypeAuto && field)
      FDataFieldType = OrvaneFieldType(field->DataType());
  } else {
    m.Bool("editable", false);
  }
  m.Number("width", width);

  // Sorting in the page follows the field's type, not its text.
  db::TFieldType type = field ? field->DataType() : db::TFieldType::ftString;
  switch (type) {
    case db::TFieldType::ftSmallint:
    case db::TFieldType::ftInteger:
    case db::TFieldType::ftLargeint:
      m.Text("sorttype", "int");
      break;
    case db::TFieldType::ftFloat:
      m.Text("sorttype", "float");
      break;
    case db::TFieldType::ftDate:
      m.Text("sorttype", "date");
      m.Text("datefmt", "d/m/Y");
      break;
    case db::TFieldType::ftDateTime:
      m.Text("sorttype", "date");
      m.Text("datefmt", "d/m/Y H:i:s");
      break;
    default:
      m.Text("sorttype", "text");
      break;
  }

  if (!FCSS.empty()) classes.push_back(FCSS);
  if (!cellModel) {
    bool buttons = FDataFieldModel == TOrvaneFieldModel::OrvaneFieldModelButton;
    std::string value =
        FDataField.empty() ? " var value = null; " : " var value = OrvaneGridEscape(cellvalue); ";
    // The template is placed inside a JavaScript template literal as it stands, so its ${...}
    // parts run in the page with value, recNo and data in scope.
    std::string templ = buttons ? FButtons->MakeHTML() : FHTML;
    // The row's values reach the template HTML-escaped; its record number
    // is the row's id.
    m.Raw("formatter", "function (cellvalue, options, rowObject) { " + value +
                           " var recNo = options.rowId; " +
                           " var data = OrvaneGridRowData(this, options.rowId, rowObject); " +
                           " return `" + templ + "`" + "}");
    classes.push_back(buttons ? "gridcolbuttons" : "gridcolhtml");
    // Button and HTML cells have no field value of their own to sort by.
    m.Bool("sortable", false);
  }
  if (!editOptions.empty()) m.Raw("editoptions", editOptions);
  std::string classText;
  // Joins the classes with single spaces. For example, CellEditable with an extra class "x" gives
  // "CellEditable x". No classes gives an empty class string.
  for (const std::string& c : classes) classText += (classText.empty() ? "" : " ") + c;
  m.Text("classes", classText);
  return m.Done();
}

// ---------------------------------------------------------------------------
// TOrvaneDBGridColumns

TOrvaneDBGridColumns::~TOrvaneDBGridColumns() {
  // Detaching clears each column's back pointer, so a column still held elsewhere finds no grid
  // and names itself without the collection.
  for (auto& c : FColumns) c->Detach();
}

void TOrvaneDBGridColumns::Clear() {
  for (auto& c : FColumns) c->Detach();
  FColumns.clear();
}

std::vector<std::shared_ptr<IOrvaneDBGridColumn>> TOrvaneDBGridColumns::GetColumns() const {
  // The columns come in addition order, not by column index.
  return {FColumns.begin(), FColumns.end()};
}

std::shared_ptr<IOrvaneDBGridColumn> TOrvaneDBGridColumns::Add() {
  auto column = std::make_shared<TOrvaneDBGridColumn>(this);
  FColumns.push_back(column);
  // The name is set after the push, once the column is part of the collection that NameTaken
  // scans.
  column->RefreshColName();
  return column;
}

void TOrvaneDBGridColumns::Add(const std::shared_ptr<IOrvaneDBGridColumn>& AColumn) {
  auto column = std::dynamic_pointer_cast<TOrvaneDBGridColumn>(AColumn);
  // Only a column constructed for this collection is accepted, and only once. A detached column or
  // one from another collection is ignored.
  if (!column || column->FOrvaneDBGridColumns != this) return;
  if (std::find(FColumns.begin(), FColumns.end(), column) != FColumns.end()) return;
  FColumns.push_back(column);
  column->RefreshColName();
}

std::vector<std::shared_ptr<TOrvaneDBGridColumn>> TOrvaneDBGridColumns::ByIndex() const {
  auto columns = FColumns;
  // A stable sort keeps columns with equal indices in addition order.
  std::stable_sort(columns.begin(), columns.end(),
                   [](const auto& a, const auto& b) { return a->FColumnIndex < b->FColumnIndex; });
  return columns;
}

std::vector<std::string> TOrvaneDBGridColumns::GetColumnsNameToJSON() const {
  std::vector<std::string> names;
  // Two columns on one field give its name twice.
  for (const auto& c : ByIndex())
    if (!c->FDataField.empty()) names.push_back(c->FDataField);
  return names;
}

std::shared_ptr<TOrvaneDBGridColumn> TOrvaneDBGridColumns::ColumnByIndex(int AIndex) const {
  // When indices repeat, the first column in addition order wins.
  for (const auto& c : FColumns)
    if (c->FColumnIndex == AIndex) return c;
  return nullptr;
}

std::shared_ptr<TOrvaneDBGridColumn> TOrvaneDBGridColumns::ColumnByName(
    const std::string& AColName) const {
  for (const auto& c : FColumns)
    if (core::SameText(c->FColName, AColName)) return c;
  return nullptr;
}

std::shared_ptr<TOrvaneDBGridColumn> TOrvaneDBGridColumns::ColumnByDataField(
    const std::string& ADataField) const {
  // Searches by ascending index, so the leftmost column showing the field wins. ParseCellPost uses
  // this only after no page name matched.
  for (const auto& c : ByIndex())
    if (core::SameText(c->FDataField, ADataField)) return c;
  return nullptr;
}

bool TOrvaneDBGridColumns::NameTaken(const std::string& AName,
                                     const TOrvaneDBGridColumn* AExcept) const {
  for (const auto& c : FColumns)
    if (c.get() != AExcept && c->FColumnIndex != AExcept->FColumnIndex &&
        core::SameText(c->FColName, AName))
      return true;
  return false;
}

}  // namespace orvane
