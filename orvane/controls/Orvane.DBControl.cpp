/*
 * Implements the shared data link and the data-aware control base. The link records whether its
 * dataset is active and reports each change with the previous state. When the dataset opens, the
 * control marks itself for a data refresh. The control keeps free notification in step with its
 * data source and answers the field and dataset-state questions that the derived controls' setters
 * ask.
 */
#include "orvane/controls/Orvane.DBControl.h"

#include "orvane/controls/Orvane.Forms.h"

namespace orvane {

void TOrvaneDBDataLink::ActiveChanged() {
  db::TFieldDataLink::ActiveChanged();
  // Reading the previous value first hands the callback the prior state; closed to open gives
  // (true, false).
  bool was = FDataActive;
  FDataActive = Active();
  if (OnActiveChanged) OnActiveChanged(FDataActive, was);
}

const core::TClassInfo& TOrvaneDBControl::StaticClass() {
  static core::TClassInfo info("TOrvaneDBControl", &TOrvaneControl::StaticClass(), nullptr);
  return info;
}

TOrvaneDBControl::TOrvaneDBControl(core::TComponent* AOwner) : TOrvaneControl(AOwner) {
  // The dataset opened: the control reads its field again.
  FDataLink.OnActiveChanged = [this](bool AActive, bool AWasActive) {
    // Only the false-to-true transition calls UpdateData; closing does nothing.
    if (AActive && !AWasActive) UpdateData();
  };
}

TOrvaneDBControl::~TOrvaneDBControl() {
  // Cleared before detaching, so no active-change callback reaches this control while it is being
  // destroyed.
  FDataLink.OnActiveChanged = nullptr;
  SetDataSource(nullptr);
}

void TOrvaneDBControl::SetDataSource(db::TDataSource* AValue) {
  db::TDataSource* old = FDataLink.DataSource();
  // Setting the same source again returns early, leaving free notification as it was.
  if (old == AValue) return;
  if (old) RemoveFreeNotification(old);
  FDataLink.SetDataSource(AValue);
  if (AValue) FreeNotification(AValue);
}

void TOrvaneDBControl::Notification(core::TComponent* AComponent, core::TOperation AOperation) {
  TOrvaneControl::Notification(AComponent, AOperation);
  // When the data source itself is removed, the link is cleared so it no longer points at that
  // component.
  if (AOperation == core::TOperation::opRemove && AComponent == FDataLink.DataSource())
    FDataLink.SetDataSource(nullptr);
}

bool TOrvaneDBControl::DataAvailable() const {
  db::TDataSet* ds = FDataLink.DataSet();
  return ds && ds->Active();
}

db::TField* TOrvaneDBControl::BoundField() const {
  return DataAvailable() ? FDataLink.Field() : nullptr;
}

db::TField* TOrvaneDBControl::DefinedField() const {
  db::TDataSet* ds = FDataLink.DataSet();
  return ds && !FDataLink.FieldName().empty() ? ds->FindField(FDataLink.FieldName()) : nullptr;
}

int TOrvaneDBControl::FieldMaxLength() const {
  db::TField* field = DefinedField();
  // An ftString field of size 40 gives 40, so maxlength="40"; other types or size 0 give 0 and no
  // attribute.
  return field && field->DataType() == db::TFieldType::ftString && field->Size() > 0 ? field->Size()
                                                                                     : 0;
}

std::string TOrvaneDBControl::FieldLabel() const {
  db::TField* field = DefinedField();
  return field ? field->GetDisplayLabel() : "";
}

std::string TOrvaneDBControl::MaxLengthAttribute() const {
  int size = FieldMaxLength();
  return size > 0 ? " maxlength=\"" + std::to_string(size) + "\" " : "";
}

bool TOrvaneDBControl::Editing() const {
  db::TDataSet* ds = FDataLink.DataSet();
  return ds &&
         (ds->State() == db::TDataSetState::dsEdit || ds->State() == db::TDataSetState::dsInsert);
}

bool TOrvaneDBControl::ApplyingState() const {
  return FForm && FForm->GetComponentsUpdating();
}

bool TOrvaneDBControl::StartEdit() {
  if (Editing()) return true;
  db::TField* field = BoundField();
  // A field that cannot change is not worth an edit.
  if (!field || !field->CanModify()) return false;
  FDataLink.Edit();
  // The state is checked again because Edit may leave the dataset outside edit or insert.
  return Editing();
}

void TOrvaneDBControl::UpdateData() {
  // Before the page loads, or while states are applied, the flag is left as it is, not cleared.
  if (FForm && FForm->GetFormPageState() == TOrvanePageState::PageStateLoaded && !ApplyingState())
    FRefreshData = true;
}

}  // namespace orvane
