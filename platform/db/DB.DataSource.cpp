// Data sources and data links.
#include "platform/db/DB.DataSource.h"

#include <algorithm>

#include "platform/db/DB.DataSet.h"
#include "platform/db/DB.Fields.h"

namespace db {

// ---------------------------------------------------------------------------
// TDataLink

TDataLink::~TDataLink() {
  // Detaching here takes this link out of the source's list, so NotifyLinks cannot reach it after
  // destruction; during this destructor UpdateState's calls to ActiveChanged and EditingChanged
  // run the base no-op versions, not a subclass's overrides.
  SetDataSource(nullptr);
}

void TDataLink::SetDataSource(TDataSource* ADataSource) {
  // Returning on the same source keeps a link from being listed twice; otherwise it leaves the old
  // list before joining the new one, and UpdateState then works out active and editing again for
  // the new source.
  if (ADataSource == FDataSource) return;
  if (FDataSource) {
    auto& links = FDataSource->FLinks;
    links.erase(std::remove(links.begin(), links.end(), this), links.end());
  }
  FDataSource = ADataSource;
  if (FDataSource) FDataSource->FLinks.push_back(this);
  UpdateState();
}

TDataSet* TDataLink::DataSet() const {
  return FDataSource ? FDataSource->DataSet() : nullptr;
}

void TDataLink::UpdateState() {
  // A link is active only with a source that is enabled and has an active dataset; editing also
  // needs the link not ReadOnly and the dataset in dsEdit or dsInsert. Each callback fires only
  // when its flag flips.
  bool active = FDataSource && FDataSource->Enabled() && FDataSource->DataSet() &&
                FDataSource->DataSet()->Active();
  if (active != FActive) {
    FActive = active;
    ActiveChanged();
  }
  TDataSetState st = active ? FDataSource->DataSet()->State() : TDataSetState::dsInactive;
  bool editing =
      active && !ReadOnly && (st == TDataSetState::dsEdit || st == TDataSetState::dsInsert);
  if (editing != FEditing) {
    FEditing = editing;
    EditingChanged();
  }
}

bool TDataLink::Edit() {
  // Only a browsing dataset is put into editing; the result is FEditing, so it reflects whatever
  // state updates reached this link, not the outcome of ds->Edit() itself.
  if (!ReadOnly && FDataSource && FDataSource->AutoEdit && FActive) {
    TDataSet* ds = FDataSource->DataSet();
    if (ds->State() == TDataSetState::dsBrowse) ds->Edit();
  }
  return FEditing;
}

void TDataLink::UpdateRecord() {
  // FUpdating makes a nested request during UpdateData do nothing, and it is reset when UpdateData
  // throws so later updates still run.
  if (FUpdating) return;
  FUpdating = true;
  try {
    UpdateData();
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
}

void TDataLink::DataEvent(TDataEvent AEvent, TField* AField) {
  switch (AEvent) {
    case TDataEvent::deUpdateState:
      UpdateState();
      break;
    case TDataEvent::deFieldChange:
    case TDataEvent::deRecordChange:
      // While this link is writing its own change, the field and record changes that the write
      // causes are not passed to RecordChanged.
      if (FActive && !FUpdating) RecordChanged(AField);
      break;
    case TDataEvent::deDataSetChange:
      if (FActive) DataSetChanged();
      break;
    case TDataEvent::deDataSetScroll:
      if (FActive) DataSetScrolled(0);
      break;
    case TDataEvent::deLayoutChange:
      if (FActive) LayoutChanged();
      break;
    case TDataEvent::deUpdateRecord:
      if (FActive) UpdateRecord();
      break;
  }
}

// ---------------------------------------------------------------------------
// TFieldDataLink

void TFieldDataLink::SetFieldName(const std::string& AFieldName) {
  if (FFieldName == AFieldName) return;
  FFieldName = AFieldName;
  UpdateField();
}

void TFieldDataLink::UpdateField() {
  TField* f = nullptr;
  // The field is looked up only while active, and FindField leaves it null for an unknown name;
  // any pending control change is discarded.
  if (Active() && !FFieldName.empty()) f = DataSet()->FindField(FFieldName);
  FField = f;
  FModified = false;
  if (OnDataChange) OnDataChange();
}

bool TFieldDataLink::CanModify() const {
  return !ReadOnly && FField && FField->CanModify();
}

void TFieldDataLink::Reset() {
  FModified = false;
  if (OnDataChange) OnDataChange();
}

void TFieldDataLink::ActiveChanged() {
  UpdateField();
  if (OnActiveChange) OnActiveChange();
}

void TFieldDataLink::EditingChanged() {
  if (OnEditingChange) OnEditingChange();
}

void TFieldDataLink::LayoutChanged() {
  UpdateField();
}

void TFieldDataLink::RecordChanged(TField* AField) {
  // A null field means the whole record changed; a change to another field leaves this control's
  // pending edit alone.
  if (AField == nullptr || AField == FField) {
    FModified = false;
    if (OnDataChange) OnDataChange();
  }
}

void TFieldDataLink::UpdateData() {
  // FModified is cleared even without a field or handler, so such a change is dropped.
  if (FModified) {
    if (FField && OnUpdateData) OnUpdateData();
    FModified = false;
  }
}

// ---------------------------------------------------------------------------
// TDataSource

const core::TClassInfo& TDataSource::StaticClass() {
  static core::TClassInfo info("TDataSource", &core::TComponent::StaticClass(),
                               core::FactoryOf<TDataSource>());
  return info;
}

TDataSource::TDataSource(core::TComponent* AOwner) : core::TComponent(AOwner) {}

TDataSource::~TDataSource() {
  BeginDestroy();
  while (!FLinks.empty()) FLinks.back()->SetDataSource(nullptr);
  SetDataSet(nullptr);
}

void TDataSource::SetDataSet(TDataSet* ADataSet) {
  if (ADataSet == FDataSet) return;
  if (FDataSet) {
    auto& list = FDataSet->FDataSources;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // The free notification is dropped with the old dataset; the explicit deUpdateState below
    // reaches the links even when SetState sees no change of state.
    RemoveFreeNotification(FDataSet);
  }
  FDataSet = ADataSet;
  if (FDataSet) {
    FDataSet->FDataSources.push_back(this);
    FreeNotification(FDataSet);
  }
  SetState(FDataSet ? FDataSet->State() : TDataSetState::dsInactive);
  NotifyLinks(TDataEvent::deUpdateState, nullptr);
}

void TDataSource::SetEnabled(bool AValue) {
  if (FEnabled == AValue) return;
  FEnabled = AValue;
  NotifyLinks(TDataEvent::deUpdateState, nullptr);
}

void TDataSource::Notification(core::TComponent* AComponent, core::TOperation AOperation) {
  core::TComponent::Notification(AComponent, AOperation);
  if (AOperation == core::TOperation::opRemove && AComponent == FDataSet) SetDataSet(nullptr);
}

void TDataSource::NotifyLinks(TDataEvent AEvent, TField* AField) {
  // A link may detach itself while being told; walk a copy.
  std::vector<TDataLink*> links = FLinks;
  for (TDataLink* l : links)
    if (std::find(FLinks.begin(), FLinks.end(), l) != FLinks.end()) l->DataEvent(AEvent, AField);
}

void TDataSource::SetState(TDataSetState AState) {
  if (FState == AState) return;
  FState = AState;
  NotifyLinks(TDataEvent::deUpdateState, nullptr);
  if (OnStateChange) OnStateChange(this);
}

void TDataSource::DataEvent(TDataEvent AEvent, TField* AField) {
  // State changes pass even while disabled; every other event stops at a disabled source.
  if (AEvent == TDataEvent::deUpdateState) {
    SetState(FDataSet ? FDataSet->State() : TDataSetState::dsInactive);
    return;
  }
  if (!FEnabled) return;
  NotifyLinks(AEvent, AField);
  switch (AEvent) {
    case TDataEvent::deFieldChange:
    case TDataEvent::deRecordChange:
    case TDataEvent::deDataSetChange:
    case TDataEvent::deDataSetScroll:
    case TDataEvent::deLayoutChange:
      // Only deFieldChange names the field; the others pass null.
      if (OnDataChange) OnDataChange(this, AEvent == TDataEvent::deFieldChange ? AField : nullptr);
      break;
    case TDataEvent::deUpdateRecord:
      if (OnUpdateData) OnUpdateData(this);
      break;
    default:
      break;
  }
}

}  // namespace db
