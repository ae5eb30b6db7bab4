/*
 * Renders a select element whose options come from the rows of a list dataset and whose selection
 * is the key held in the bound field, and keeps the page and the field in step. OptionsHTML builds
 * the options and records each emitted key in FRenderedKeys. ProcessComponentState checks the
 * browser's chosen key against those keys before SetSelectedItem writes it. UpdateServerControls
 * compares the current key with FStoredSelectedItem and then either sets the element's value or
 * replaces its options. Both data links call UpdateData when their dataset opens, closes or
 * changes.
 */
#include "orvane/controls/Orvane.DBLookupCombobox.h"

#include <algorithm>

#include "orvane/controls/Orvane.Forms.h"

namespace orvane {

const core::TClassInfo& TOrvaneDBLookupCombobox::StaticClass() {
  static core::TClassInfo info("TOrvaneDBLookupCombobox", &TOrvaneDBControl::StaticClass(),
                               core::FactoryOf<TOrvaneDBLookupCombobox>());
  return info;
}

// FDataActive holds the last state seen, so UpdateData runs only on a real open or close and not
// on a repeated notification with the same state.
void TOrvaneDBLookupCombobox::TOrvaneDBLookupComboboxListDataLink::ActiveChanged() {
  bool active = Active();
  if (active != FDataActive) FControl.UpdateData();
  FDataActive = active;
}

TOrvaneDBLookupCombobox::TOrvaneDBLookupCombobox(core::TComponent* AOwner)
    : TOrvaneDBControl(AOwner) {
  // Opened or closed: the options follow.
  FDataLink.OnActiveChanged = [this](bool AActive, bool AWasActive) {
    if (AActive != AWasActive) UpdateData();
  };
}

TOrvaneDBLookupCombobox::~TOrvaneDBLookupCombobox() {
  // Detaching through the setter also drops the free notification registered on the list source,
  // so that source no longer calls back into this control once it is destroyed.
  SetListDataSource(nullptr);
}

void TOrvaneDBLookupCombobox::SetListDataSource(db::TDataSource* AValue) {
  db::TDataSource* old = FListDataLink.DataSource();
  if (old == AValue) return;
  // The registration is kept when the old list source is also the main data source.
  if (old && old != FDataLink.DataSource()) RemoveFreeNotification(old);
  FListDataLink.SetDataSource(AValue);
  if (AValue) FreeNotification(AValue);
}

void TOrvaneDBLookupCombobox::Notification(core::TComponent* AComponent,
                                           core::TOperation AOperation) {
  TOrvaneDBControl::Notification(AComponent, AOperation);
  // A list source that is going is only detached from the link; it needs no unregistering.
  if (AOperation == core::TOperation::opRemove && AComponent == FListDataLink.DataSource())
    FListDataLink.SetDataSource(nullptr);
}

std::string TOrvaneDBLookupCombobox::GetSelectedItem() {
  if (DataAvailable()) {
    db::TField* field = BoundField();
    return field ? field->AsString() : "";
  }
  return FProcGetText ? VarToStr(FProcGetText()) : std::string();
}

void TOrvaneDBLookupCombobox::SetSelectedItem(const std::string& AValue) {
  if (DataAvailable()) {
    // While browser state is applied, an idle dataset is put into editing only when the key
    // differs from the stored one, so an unchanged selection never starts an edit.
    if (ApplyingState() && !Editing() && AValue != FStoredSelectedItem) StartEdit();
    db::TField* field = BoundField();
    if (Editing() && field && AValue != FStoredSelectedItem) field->SetAsString(AValue);
  } else if (FProcSetText) {
    FProcSetText(AValue);
  }
  // Stored even when nothing was written, so later comparisons are made against what the browser
  // now shows.
  FStoredSelectedItem = AValue;
}

void TOrvaneDBLookupCombobox::Initialize() {
  TOrvaneControl::Initialize();
  // Records the key the page starts with, so the first observer pass sees no false change.
  FStoredSelectedItem = GetSelectedItem();
}

std::string TOrvaneDBLookupCombobox::OptionsHTML() {
  const std::string selected = GetSelectedItem();
  const bool data = DataAvailable();
  std::string options;
  // Rebuilt on every render: ProcessComponentState and UpdateServerControls rely on it matching
  // the options just produced.
  FRenderedKeys.clear();
  if (data && selected.empty())
    options += "<option hidden disabled selected value>Selecione</option>";
  db::TDataSet* list = FListDataLink.DataSet();
  db::TField* keyField =
      list && list->Active() ? list->FindField(FListDataLink.FKeyFieldName) : nullptr;
  db::TField* listField =
      list && list->Active() ? list->FindField(FListDataLink.FieldName) : nullptr;
  bool matched = false;
  std::string rows;
  if (keyField && listField) {
    int count = list->RecordCount();
    // A value of zero or less lists every record; for example, 2500 records with the default of
    // 1000 list records 1 to 1000.
    if (FMaxRecords > 0) count = std::min(count, FMaxRecords);
    // Read by record number: the list dataset stays where it is.
    for (int rec = 1; rec <= count; ++rec) {
      std::string key = list->RowText(rec, *keyField);
      std::string text = list->RowText(rec, *listField);
      // Only the first case-insensitive match is marked, so duplicate keys never give two selected
      // options.
      bool isSelected = !matched && !selected.empty() && SameText(key, selected);
      if (isSelected) matched = true;
      rows += std::string(isSelected ? "<option selected value=\"" : "<option value=\"") +
              HTMLEscape(key) + "\">" + HTMLEscape(text) + "</option>";
      FRenderedKeys.push_back(key);
    }
    if (!matched && !selected.empty()) {
      // The current key lies beyond the options or is not in the list: it
      // shows as an option of its own, with its text when the list has it.
      std::string text = selected;
      // Only the records past the cap are searched, because records 1 to count were already
      // compared; with count 1000, a key at record 1500 gets its list text here.
      for (int rec = count + 1; rec <= list->RecordCount(); ++rec)
        if (SameText(list->RowText(rec, *keyField), selected)) {
          text = list->RowText(rec, *listField);
          break;
        }
      // Goes into options, which comes before rows, so the out-of-list selection appears first in
      // the select.
      options += "<option selected value=\"" + HTMLEscape(selected) + "\">" + HTMLEscape(text) +
                 "</option>";
      FRenderedKeys.push_back(selected);
      matched = true;
    }
  } else if (!selected.empty()) {
    // With no open list dataset or no matching fields, the current key alone serves as both the
    // value and the label.
    options += "<option selected value=\"" + HTMLEscape(selected) + "\">" + HTMLEscape(selected) +
               "</option>";
    FRenderedKeys.push_back(selected);
    matched = true;
  }
  options += rows;
  // Without data, the placeholder is added only when no option is selected; for example, hook text
  // "X" with no list renders just "X", selected.
  if (!data && !matched) options += "<option hidden disabled selected value>Selecione</option>";
  return options;
}

void TOrvaneDBLookupCombobox::ProcessHTML() {
  FHTMLControl =
      "<select  " + FHTMLCore + " aria-label=\"Selecione\" >" + OptionsHTML() + "</select>";
}

void TOrvaneDBLookupCombobox::ProcessComponentState(const nlohmann::json& AState) {
  auto value = AState.find("selectedvalue");
  if (value == AState.end() || value->is_null()) return;
  // A non-string value is taken as its JSON text, so the number 42 becomes "42".
  std::string key = value->is_string() ? value->get<std::string>() : value->dump();
  // Nothing chosen: the field keeps what it holds.
  if (key.empty()) return;
  // Only a key the page was offered (or the one the field holds) is taken.
  if (DataAvailable() && !SameText(key, FStoredSelectedItem) &&
      std::none_of(FRenderedKeys.begin(), FRenderedKeys.end(),
                   [&](const std::string& k) { return SameText(k, key); }))
    throw EConvertError("A opção escolhida no campo '" + FieldLabel() +
                        "' não está mais na lista. Escolha novamente.");
  // Reached only by a non-empty key that, with data, matches the stored key or a rendered option;
  // without data, any key is passed on.
  SetSelectedItem(key);
}

void TOrvaneDBLookupCombobox::UpdateServerControls(TStringList& ScriptJS, bool AForceUpdate) {
  TOrvaneControl::UpdateServerControls(ScriptJS, AForceUpdate);
  std::string selected = GetSelectedItem();
  // A pending data refresh or a forced update re-renders the options whatever the selection.
  bool refresh = FRefreshData || AForceUpdate;
  if (selected != FStoredSelectedItem || AForceUpdate) {
    FStoredSelectedItem = selected;
    bool listed = std::any_of(FRenderedKeys.begin(), FRenderedKeys.end(),
                              [&](const std::string& k) { return SameText(k, selected); });
    // A listed key is applied by setting the value. An empty or unlisted key needs new options,
    // because the select has no option that could show it.
    if (listed && !selected.empty())
      ScriptJS.push_back(ElementJS() + ".value = " + FormatValueHTML(selected) + ";");
    else
      refresh = true;  // the options must show it (or the placeholder)
  }
  if (refresh) {
    // The options are replaced inside the element, which keeps its
    // listeners.
    std::string options = OptionsHTML();
    // FHTMLControl is rebuilt as well, so a later full render matches what the browser now holds.
    FHTMLControl = "<select  " + FHTMLCore + " aria-label=\"Selecione\" >" + options + "</select>";
    ScriptJS.push_back(ElementJS() + ".innerHTML = " + FormatValueHTML(options) + ";");
    FRefreshData = false;
  }
}

void TOrvaneDBLookupCombobox::ClearHooks() {
  TOrvaneControl::ClearHooks();
  // Without these hooks and without data, GetSelectedItem returns empty and SetSelectedItem writes
  // nothing.
  FProcSetText = nullptr;
  FProcGetText = nullptr;
}

}  // namespace orvane
