/*
 * Implements the data-grid control declared in Orvane.DBGrid.h. A data link watches the bound
 * dataset and raises FRefreshData. Each observer pass compares the FStored* fields with the
 * current state and writes jqGrid statements only for the differences. Page events move the
 * dataset's record and update FSelectedRowsID, the checked-row list that the handlers,
 * GetSelectedRow and the link share. Posted cell edits are parsed in full before SetRecNo and
 * ApplyCellChanges write them. Initialize must seed the stored fields before the first observer
 * pass.
 */
#include "orvane/controls/Orvane.DBGrid.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "orvane/controls/Orvane.DBGrid.CellPost.h"
#include "orvane/controls/Orvane.Forms.h"
#include "orvane/controls/Orvane.JSONHelper.h"
#include "orvane/server/Orvane.BaseClass.h"
#include "orvane/server/Orvane.Util.h"
#include "platform/db/DateTime.h"

namespace orvane {

namespace {

// Separates the column models in ColumnsToColModel and the lines of the HTML in ProcessHTML.
const char* const kCRLF = "\r\n";

// The record numbers of a "rowsids" parameter ("3,5,9"); false when it is
// missing.
bool ReadRowIDs(const TStringList& AParameters, std::vector<int>& ARows) {
  // The scan tells an absent "rowsids" from one that is present but empty; callers let a present
  // list, even an empty one, replace the stored checks.
  bool present = false;
  for (const std::string& item : AParameters)
    if (item.size() >= 8 && core::SameText(item.substr(0, 8), "rowsids=")) present = true;
  if (!present) return false;
  std::string text = ValueOf(AParameters, "rowsids");
  size_t i = 0;
  // Using <= reads the item after the last comma, and when e reaches the end, i = e + 1 stops the
  // loop; "3,jqg5,5" yields {3, 5}, since unreadable ids, ids of zero or less, and repeats are
  // dropped.
  while (i <= text.size()) {
    size_t e = text.find(',', i);
    if (e == std::string::npos) e = text.size();
    std::string id = text.substr(i, e - i);
    // Only the number after a leading "jqg" counts as the record number.
    if (id.rfind("jqg", 0) == 0) id.erase(0, 3);
    int rec;
    if (ReadGridInt(id, rec) && rec > 0 &&
        std::find(ARows.begin(), ARows.end(), rec) == ARows.end())
      ARows.push_back(rec);
    i = e + 1;
  }
  return true;
}

}  // namespace

const core::TClassInfo& TOrvaneDBGrid::StaticClass() {
  // Built once, on the first call, naming the parent class and the factory that creates the grid.
  static core::TClassInfo info("TOrvaneDBGrid", &TOrvaneControl::StaticClass(),
                               core::FactoryOf<TOrvaneDBGrid>());
  return info;
}

TOrvaneDBGrid::TOrvaneDBGrid(core::TComponent* AOwner)
    : TOrvaneControl(AOwner), FDataLink(std::make_unique<TOrvaneDBGridDataLink>(*this)) {
  // The rows-load and cell-post events both get a handler returning the rows JSON; none of the
  // three events added here is auto-published.
  auto events = GetEvents();
  for (TOrvaneEventType type :
       {TOrvaneEventType::EventOnLoadJSON, TOrvaneEventType::EventOnCellPost}) {
    auto event = std::make_shared<TOrvaneControlEvent>(this, type);
    event->SetOnEvent(TOnGetStrEvent([this] { return GetDataToJSON(); }));
    event->SetAutoPublishedEvent(false);
    events->Add(event);
  }
  events->Add(
      TOrvaneEventType::EventOnCellButtonClick,
      [this](TStringList& AParameters) { OnCellButtonClick(AParameters); }, false);
}

TOrvaneDBGrid::~TOrvaneDBGrid() {
  // The data source is detached while FDataLink still exists, which removes the free notification;
  // after the reset, members that dereference FDataLink must not run.
  BeginDestroy();
  SetDataSource(nullptr);
  FDataLink.reset();
}

db::TDataSet* TOrvaneDBGrid::DataSet() const {
  return FDataLink ? FDataLink->DataSet() : nullptr;
}

bool TOrvaneDBGrid::EditPending() const {
  db::TDataSet* ds = DataSet();
  return ds &&
         (ds->State() == db::TDataSetState::dsEdit || ds->State() == db::TDataSetState::dsInsert);
}

void TOrvaneDBGrid::SetDataSource(db::TDataSource* AValue) {
  db::TDataSource* old = FDataLink ? FDataLink->DataSource() : nullptr;
  // Assigning the same source is a no-op; otherwise the free notification moves to the new source,
  // so Notification hears when it is freed.
  if (old == AValue) return;
  if (old) RemoveFreeNotification(old);
  FDataLink->SetDataSource(AValue);
  if (AValue) FreeNotification(AValue);
}

void TOrvaneDBGrid::Notification(core::TComponent* AComponent, core::TOperation AOperation) {
  TOrvaneControl::Notification(AComponent, AOperation);
  // When the bound source is freed, the link drops it so it never keeps a freed pointer.
  if (AOperation == core::TOperation::opRemove && FDataLink &&
      AComponent == FDataLink->DataSource())
    FDataLink->SetDataSource(nullptr);
}

void TOrvaneDBGrid::ClearHooks() {
  // Without these hooks, GetSelectedRow reads FSelectedRowsID and GetEditable returns
  // FStoredEditable.
  TOrvaneControl::ClearHooks();
  FProcGetSelectedRow = nullptr;
  FProcSetSelectedRow = nullptr;
  FProcGetEditable = nullptr;
}

int TOrvaneDBGrid::GetRecNo() const {
  db::TDataSet* ds = DataSet();
  if (!ds) return 0;
  if (!ds->Active()) return -1;
  return ds->RecNo();
}

void TOrvaneDBGrid::SetRecNo(int AValue) {
  db::TDataSet* ds = DataSet();
  // Numbers outside 1..RecordCount, or equal to the current record, move nothing; SetRecNo on the
  // dataset can throw, and callers catch it.
  if (ds && ds->Active() && AValue >= 1 && AValue <= ds->RecordCount() && AValue != ds->RecNo())
    ds->SetRecNo(AValue);
  // Stored even when nothing moved: after SetRecNo(0) on an active dataset at record 4, the next
  // observer pass sees 4 != 0 and resends the current record.
  FStoredRecNo = AValue;
}

std::string TOrvaneDBGrid::GetDataToJSON() {
  db::TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return "[]";
  // The column names limit the fields, and FMaxRecords limits the rows (0 sends all).
  return DataSetToJSON(*ds, FOrvaneDBGridColumns.GetColumnsNameToJSON(), FMaxRecords, true);
}

void TOrvaneDBGrid::SetSelectedRow(bool AValue) {
  // The hook runs only when the value differs from the stored one; the stored value follows either
  // way.
  if (FProcSetSelectedRow && AValue != FStoredSelectedRow) FProcSetSelectedRow(AValue);
  FStoredSelectedRow = AValue;
}

bool TOrvaneDBGrid::GetSelectedRow() {
  db::TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return false;
  int rec = ds->RecNo();
  // Select-all wins over the hook and the list, but only for rows that were sent: with FMaxRecords
  // 5000, record 6000 reads as unchecked.
  if (std::find(FSelectedRowsID.begin(), FSelectedRowsID.end(), FSelectAll) !=
      FSelectedRowsID.end())
    return FMaxRecords == 0 || rec <= FMaxRecords;
  if (FProcGetSelectedRow) return VarToBool(FProcGetSelectedRow());
  // The checked rows of the page: the current record is one of them.
  return rec > 0 &&
         std::find(FSelectedRowsID.begin(), FSelectedRowsID.end(), rec) != FSelectedRowsID.end();
}

bool TOrvaneDBGrid::GetEditable() {
  return FProcGetEditable ? VarToBool(FProcGetEditable()) : FStoredEditable;
}

void TOrvaneDBGrid::Initialize() {
  TOrvaneControl::Initialize();
  // Seeding the stored values from the current state makes the first observer pass send only later
  // changes.
  FStoredRecNo = GetRecNo();
  FStoredSelectedRow = GetSelectedRow();
  FStoredEditable = GetEditable();
}

// ---------------------------------------------------------------------------
// Data events

void TOrvaneDBGrid::TOrvaneDBGridDataLink::ActiveChanged() {
  bool active = Active();
  // Only the switch from inactive to active asks for a reload; FDataActive keeps the previous
  // state between calls.
  if (active && !FDataActive) FGrid.UpdateData();
  FDataActive = active;
  // A closed dataset's record numbers no longer name the same rows, so the checks are dropped.
  if (!active) FGrid.FSelectedRowsID.clear();
}

void TOrvaneDBGrid::TOrvaneDBGridDataLink::DataSetChanged() {
  // The rows changed as a whole (posted, deleted, filtered, read again):
  // the page's copy is out of date.
  FGrid.UpdateData();
}

void TOrvaneDBGrid::TOrvaneDBGridDataLink::UpdateData() {
  FGrid.UpdateData();
}

void TOrvaneDBGrid::UpdateData() {
  // Before the page is loaded, the flag stays down.
  if (FForm && FForm->GetFormPageState() == TOrvanePageState::PageStateLoaded) FRefreshData = true;
}

// ---------------------------------------------------------------------------
// The observer's updates

void TOrvaneDBGrid::AppendColumnReset(TStringList& ScriptJS) {
  const std::string grid = "$(\"#" + ID() + "\")";
  // Restoring the selected row drops an inline edit the page has not posted.
  ScriptJS.push_back(grid + ".jqGrid(\"restoreRow\", " + grid +
                     ".jqGrid(\"getGridParam\", \"selrow\"));");
  // Reset the page globals that track the edited cell and row, then reapply every visible column's
  // model.
  ScriptJS.push_back("SelectedCol" + ID() + " = -1;");
  ScriptJS.push_back("lastEditRowID" + ID() + " = null;");
  for (const auto& column : FOrvaneDBGridColumns.ByIndex()) {
    if (!column->GetVisible()) continue;
    std::string model = column->ColModelToList();
    ScriptJS.push_back(grid + ".jqGrid(\"setColProp\", " + FormatValueHTML(column->ColName()) +
                       ", " + model + ");");
  }
}

void TOrvaneDBGrid::UpdateServerControls(TStringList& ScriptJS, bool AForceUpdate) {
  TOrvaneControl::UpdateServerControls(ScriptJS, AForceUpdate);
  const std::string grid = "$(\"#" + ID() + "\")";
  bool editable = GetEditable();
  // A change of editability resets the columns and reloads the page's local data at page 1 without
  // asking the server.
  if (editable != FStoredEditable) {
    FStoredEditable = editable;
    AppendColumnReset(ScriptJS);
    const char* flag = editable ? "true" : "false";
    ScriptJS.push_back(grid + ".jqGrid(\"setGridParam\", { editable: " + flag +
                       ", celledit: " + flag + " });");
    ScriptJS.push_back(grid + ".trigger(\"reloadGrid\", { fromServer: false, page: 1 } );");
  }
  db::TDataSet* ds = DataSet();
  bool loaded = FForm && FForm->GetFormPageState() == TOrvanePageState::PageStateLoaded;
  // A reload happens when forced, or when the page is loaded and the rows were flagged; a forced
  // reload before the page loads keeps FRefreshData and the checks.
  bool reload = ds && ds->Active() && (AForceUpdate || loaded) && (AForceUpdate || FRefreshData);
  if (reload) {
    AppendColumnReset(ScriptJS);
    // Once loaded, the grid keeps its rows as local data: it asks the server
    // again only as a grid of JSON.
    ScriptJS.push_back(
        grid +
        ".jqGrid(\"setGridParam\", { datatype: \"json\" }).data(\"orvaneFromServer\", true);");
    ScriptJS.push_back(grid + ".trigger(\"reloadGrid\", { fromServer: true, page: 1 } );");
    if (loaded) {
      FRefreshData = false;
      // The page's checks go with its rows.
      FSelectedRowsID.clear();
    }
  }
  // The page highlights the dataset's current record, wherever the form
  // moved it (the page's own clicks and keys have moved it already).
  int recNo = GetRecNo();
  // With stored 4 and the dataset moved to 7 by form code, this sends OrvaneGrid.current(id, 7); a
  // reload resends the record even when it is unchanged.
  if ((loaded || AForceUpdate) && (reload || recNo != FStoredRecNo)) {
    FStoredRecNo = recNo;
    ScriptJS.push_back("OrvaneGrid.current(" + FormatValueHTML(ID()) + ", " +
                       std::to_string(recNo) + ");");
  }
}

// ---------------------------------------------------------------------------
// Events from the page

void TOrvaneDBGrid::ShowError(const std::string& AMessage) {
  // The message reaches the page as a SweetAlert dialog; without a form or session it is dropped.
  IOrvaneSession* session = FForm ? FForm->GetSession() : nullptr;
  if (!session) return;
  session->ExecJS("Swal.fire({ icon: \"error\", title: \"Oops...\", text: " +
                  FormatValueHTML(AMessage) + " });");
}

void TOrvaneDBGrid::ProcessEventParameters(const std::shared_ptr<IOrvaneControlEvent>& AEvent,
                                           TStringList& AParameters) {
  if (!AEvent) return;
  const TOrvaneEventType type = AEvent->GetEventType();
  std::vector<int> rows;
  // Read once for every event type; mirrored is true when the page sent its own list of checked
  // rows.
  const bool mirrored = ReadRowIDs(AParameters, rows);
  if (type == TOrvaneEventType::EventOnSelectAll) {
    // The page checked the rows it lists (the rows it shows); without a
    // list, every row.
    FSelectedRowsID = mirrored ? rows : std::vector<int>{FSelectAll};
    return;
  }
  if (type == TOrvaneEventType::EventOnUnselectAll) {
    FSelectedRowsID.clear();
    return;
  }
  if (type != TOrvaneEventType::EventOnSelect && type != TOrvaneEventType::EventOnCheck &&
      type != TOrvaneEventType::EventOnUncheck && type != TOrvaneEventType::EventOnDblClick)
    return;
  // An unreadable rowid ignores the event.
  std::string idText = ValueOf(AParameters, "rowid");
  if (idText.rfind("jqg", 0) == 0) idText.erase(0, 3);
  int rowid;
  if (!ReadGridInt(idText, rowid)) return;
  db::TDataSet* ds = DataSet();
  int rec = rowid;
  std::string key = ValueOf(AParameters, "key");
  // With a key, the record is found by RecNoOfKey, with the rowid as a hint; without one, the
  // rowid is taken as the record number.
  if (ds && ds->Active() && !key.empty()) {
    rec = RecNoOfKey(*ds, key, rowid);
    if (rec == 0) {
      // The row is gone since the page read it: the page reads them again.
      UpdateData();
      return;
    }
  }
  if (ds && ds->Active() && rec >= 1 && rec <= ds->RecordCount()) {
    try {
      SetRecNo(rec);
    } catch (const std::exception& e) {
      // Leaving a record being edited posts it; a refused post stays here.
      ShowError(e.what());
      return;
    }
    // Refreshed after the move, so SetSelectedRow below compares with the new record and calls the
    // hook only when that record's state changes.
    FStoredSelectedRow = GetSelectedRow();
  }
  if (type == TOrvaneEventType::EventOnCheck) {
    // The page's list replaces the stored one; otherwise the rowid alone is added, once.
    if (mirrored)
      FSelectedRowsID = rows;
    else if (std::find(FSelectedRowsID.begin(), FSelectedRowsID.end(), rowid) ==
             FSelectedRowsID.end())
      FSelectedRowsID.push_back(rowid);
    SetSelectedRow(true);
  } else if (type == TOrvaneEventType::EventOnUncheck) {
    // The page's list replaces the stored one; otherwise every copy of the rowid is removed.
    if (mirrored)
      FSelectedRowsID = rows;
    else
      FSelectedRowsID.erase(std::remove(FSelectedRowsID.begin(), FSelectedRowsID.end(), rowid),
                            FSelectedRowsID.end());
    SetSelectedRow(false);
  } else if (type == TOrvaneEventType::EventOnSelect && FMultiSelect && mirrored) {
    // A click beside the check boxes leaves only that row checked.
    FSelectedRowsID = rows;
  }
}

void TOrvaneDBGrid::OnCellButtonClick(TStringList& AParameters) {
  int colIndex, rowid;
  // Both the column index and the rowid must read as numbers, or the click is ignored.
  if (!ReadGridInt(ValueOf(AParameters, "ColIndex"), colIndex) ||
      !ReadGridInt(ValueOf(AParameters, "rowid"), rowid))
    return;
  db::TDataSet* ds = DataSet();
  std::string key = ValueOf(AParameters, "key");
  if (ds && ds->Active() && !key.empty()) {
    // As in ProcessEventParameters, a key that finds no record flags a reload and drops the click.
    int rec = RecNoOfKey(*ds, key, rowid);
    if (rec == 0) {
      UpdateData();
      return;
    }
    rowid = rec;
  }
  // Not wrapped in a try block here: a failure to move the dataset leaves this method before any
  // button runs.
  SetRecNo(rowid);
  const std::string elementID = ValueOf(AParameters, "CellButtonElementID");
  auto column = FOrvaneDBGridColumns.ColumnByIndex(colIndex);
  if (!column) return;
  IOrvaneDBGridColumnButtonPtr found;
  // Top-level buttons are searched first, then one level of sub-buttons; the first whose element
  // id matches is used.
  for (const auto& button : column->Buttons().GetButtons())
    if (button->ElementID() == elementID) {
      found = button;
      break;
    }
  if (!found)
    for (const auto& button : column->Buttons().GetButtons()) {
      for (const auto& sub : button->Buttons())
        if (sub->ElementID() == elementID) {
          found = sub;
          break;
        }
      if (found) break;
    }
  if (found && FForm) FForm->DoCellButtonClick(this, found, rowid, colIndex);
}

// ---------------------------------------------------------------------------
// Cell posts

int TOrvaneDBGrid::PostedRecNo(const nlohmann::json& ARow, std::string& AErrorMessage) {
  // Called only from CellPostbyJSON after it checked that the dataset is active, since ds is used
  // without a null check.
  db::TDataSet* ds = DataSet();
  int hint = 0;
  auto id = ARow.find("id");
  if (id != ARow.end()) {
    std::string text = PostedText(*id);
    if (text.rfind("jqg", 0) == 0) text.erase(0, 3);
    ReadGridInt(text, hint);
  }
  bool hasKeys = false;
  // A key is required as soon as any field carries pfInKey; without key fields the row's id is the
  // record number.
  for (int i = 0; i < ds->FieldCount(); ++i)
    if (ds->Fields(i).ProviderFlags & db::pfInKey) hasKeys = true;
  int rec = 0;
  if (hasKeys) {
    auto key = ARow.find(std::string(kOrvaneKey));
    if (key != ARow.end() && key->is_string()) rec = RecNoOfKey(*ds, key->get<std::string>(), hint);
  } else if (hint >= 1 && hint <= ds->RecordCount()) {
    rec = hint;
  }
  // With no key fields, id "jqg12" and 10 records, hint 12 is out of range, so rec is 0, the error
  // message is set and the rows are flagged for reloading.
  if (rec == 0) {
    AErrorMessage =
        "O registro alterado não foi encontrado: ele foi excluído ou a lista mudou. "
        "A grade será recarregada.";
    UpdateData();
  }
  return rec;
}

bool TOrvaneDBGrid::CellPostbyJSON(const std::string& AContent, std::string& ARowID,
                                   std::string& AErrorMessage) {
  ARowID.clear();
  AErrorMessage.clear();
  // Parsing without exceptions yields a discarded value for bad input, which is not an object and
  // is refused.
  nlohmann::json row = nlohmann::json::parse(AContent, nullptr, false);
  if (!row.is_object()) {
    AErrorMessage = "A alteração enviada não é válida.";
    return false;
  }
  auto oper = row.find("oper");
  // Any oper other than "edit", or none, succeeds without writing anything.
  if (oper == row.end() || !core::SameText(PostedText(*oper), "edit")) return true;
  if (auto id = row.find("id"); id != row.end()) ARowID = PostedText(*id);

  db::TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) {
    AErrorMessage = "A grade não tem dados para alterar.";
    return false;
  }
  if (!GetEditable()) {
    AErrorMessage = "Esta grade não permite alterações.";
    return false;
  }
  // Moving to another record would post the pending edit, so the post is refused instead.
  if (ds->State() == db::TDataSetState::dsEdit || ds->State() == db::TDataSetState::dsInsert) {
    AErrorMessage =
        "Há um registro em edição. Grave ou cancele essa edição antes de alterar a grade.";
    return false;
  }
  const int rec = PostedRecNo(row, AErrorMessage);
  if (rec == 0) return false;

  // Every cell is checked and converted before anything is written.
  const TFormatSettings settings =
      OrvaneOptions() ? OrvaneOptions()->FormatSettings() : TFormatSettings::Create("pt-BR");
  TCellPostParse parsed = ParseCellPost(row, FOrvaneDBGridColumns, *ds, rec, settings);
  if (!parsed.Error.empty()) {
    AErrorMessage = std::move(parsed.Error);
    return false;
  }
  // A row whose cells match the record needs no move and no write.
  if (parsed.Changes.empty()) return true;
  try {
    SetRecNo(rec);
  } catch (const std::exception& e) {
    // The dataset could not reach the record: nothing was written.
    AErrorMessage = e.what();
    return false;
  }
  AErrorMessage = ApplyCellChanges(*ds, parsed.Changes);
  // ApplyCellChanges returns an empty message on success, so the result follows the message.
  return AErrorMessage.empty();
}

// ---------------------------------------------------------------------------
// The page script

std::string TOrvaneDBGrid::ColumnsToColModel() {
  std::string text;
  for (const auto& column : FOrvaneDBGridColumns.ByIndex()) {
    if (!column->GetVisible()) continue;
    // Two visible columns give "m1,\r\nm2,\r\n" followed by the key column; with none visible,
    // only the key column remains.
    if (!text.empty()) text += std::string(",") + kCRLF;
    text += column->ColModelToList();
  }
  // The row's key travels with it, unseen.
  if (!text.empty()) text += std::string(",") + kCRLF;
  text +=
      "{\"name\":\"OrvaneKey\",\"hidden\":true,\"hidedlg\":true,\"editable\":false,"
      "\"sortable\":false,\"search\":false}";
  return text;
}

std::string TOrvaneDBGrid::PageConfig() {
  const std::string id = ID();
  auto events = GetEvents();
  std::string uuid, token;
  if (IOrvaneSession* session = FForm ? FForm->GetSession() : nullptr) {
    uuid = session->GetUUID();
    token = session->GetToken();
  }
  const std::string formUUID = FForm ? FForm->GetFormUUID() : "";
  // An event that is not registered gives an empty id in the address.
  auto eventID = [&](TOrvaneEventType AType) {
    auto e = events->Item(AType);
    return e ? e->GetEventID() : std::string();
  };
  // Relative to the page, whatever its address or query string. The
  // session's credentials travel in the requests' headers, never here.
  auto address = [&](const char* ARoute, TOrvaneEventType AType) {
    return std::string("rest/json/jqgrid/") + ARoute + "?controlid=" + id +
           "&eventid=" + eventID(AType) + "&FormUUID=" + formUUID;
  };
  // The events the page raises, by the names the page script knows them by.
  static const std::pair<const char*, TOrvaneEventType> kEvents[] = {
      {"select", TOrvaneEventType::EventOnSelect},
      {"check", TOrvaneEventType::EventOnCheck},
      {"uncheck", TOrvaneEventType::EventOnUncheck},
      {"selectAll", TOrvaneEventType::EventOnSelectAll},
      {"unselectAll", TOrvaneEventType::EventOnUnselectAll},
      {"dblClick", TOrvaneEventType::EventOnDblClick},
      {"cellButtonClick", TOrvaneEventType::EventOnCellButtonClick},
  };
  nlohmann::json raised = nlohmann::json::object();
  // Only registered events are listed, so the page raises only events the grid can receive.
  for (const auto& [kind, type] : kEvents)
    if (auto event = events->Item(type)) raised[kind] = event->GetEventID();

  nlohmann::json config = {
      {"id", id},
      {"name", GetName()},
      {"session", uuid},
      {"token", token},
      {"form", formUUID},
      {"rowsURL", address("get", TOrvaneEventType::EventOnLoadJSON)},
      {"postURL", address("post", TOrvaneEventType::EventOnCellPost)},
      {"editable", FStoredEditable},
      {"multiSelect", FMultiSelect},
      {"rowsPerPage", FRecordsPerPage},
      {"current", FStoredRecNo},
      {"events", std::move(raised)},
  };
  return ScriptJSON(config);
}

void TOrvaneDBGrid::ProcessHTML() {
  // The events the page script raises; handlers of the adapter's stay.
  auto events = GetEvents();
  auto none = [](TStringList&) {};
  // These must be registered before PageConfig runs, as it lists only events that exist; the
  // handlers do nothing because ProcessEventParameters does the work.
  events->Add(TOrvaneEventType::EventOnSelect, none, false);
  if (FMultiSelect) {
    events->Add(TOrvaneEventType::EventOnCheck, none, false);
    events->Add(TOrvaneEventType::EventOnUncheck, none, false);
    events->Add(TOrvaneEventType::EventOnSelectAll, none, false);
    events->Add(TOrvaneEventType::EventOnUnselectAll, none, false);
  }
  // The grid's behaviour in the page is the engine's grid script
  // (orvanegrid.js), which the page head loads; the grid sends its
  // configuration and its column models.
  const std::string id = ID();
  // The table takes the control's core attributes; the pager div is named "PAGER" plus the id; the
  // script passes the configuration and the column models to OrvaneGrid.create.
  FHTMLControl = std::string("<div class=\"col\">") + kCRLF + "<table " + FHTMLCore + "></table>" +
                 kCRLF + "<div id=\"PAGER" + id + "\"></div>" + kCRLF + "</div>" + kCRLF +
                 "<script type=\"text/javascript\">" + kCRLF + "OrvaneGrid.create(" + PageConfig() +
                 "," + kCRLF + "[" + ColumnsToColModel() + "]);" + kCRLF + "</script>";
}

}  // namespace orvane
