// Data sources and data links: how data-aware controls hear of a dataset's
// state and data changes and write their pending changes into its record.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/db/DB.Value.h"

namespace db {

class TDataSet;
class TDataSource;
class TField;

// ---------------------------------------------------------------------------
// Data links

enum class TDataEvent {
  deFieldChange,
  deRecordChange,
  deDataSetChange,
  deDataSetScroll,
  deLayoutChange,
  deUpdateRecord,
  deUpdateState,
};

// Connects something (a data-aware control) to a data source.
class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return FDataSource; }
  void SetDataSource(TDataSource* ADataSource);
  TDataSet* DataSet() const;
  bool Active() const { return FActive; }
  bool Editing() const { return FEditing; }
  bool ReadOnly = false;
  // Puts the dataset into editing (or inserting, when it is empty) if the
  // data source allows it; returns whether the link is editing afterwards.
  bool Edit();
  // Asks the link to write its pending change into the record now.
  void UpdateRecord();

 protected:
  virtual void ActiveChanged() {}
  virtual void EditingChanged() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int) { DataSetChanged(); }
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField*) {}
  virtual void UpdateData() {}

 private:
  friend class TDataSource;
  void DataEvent(TDataEvent AEvent, TField* AField);
  void UpdateState();
  TDataSource* FDataSource = nullptr;
  bool FActive = false;
  bool FEditing = false;
  bool FUpdating = false;
};

// The link a single-field control uses.
class TFieldDataLink : public TDataLink {
 public:
  const std::string& FieldName() const { return FFieldName; }
  void SetFieldName(const std::string& AFieldName);
  TField* Field() const { return FField; }
  bool CanModify() const;
  // Marks the control's value as changed, to be written by UpdateRecord.
  void Modified() { FModified = true; }
  bool IsModified() const { return FModified; }
  // Discards the control's pending change and shows the field again.
  void Reset();

  std::function<void()> OnDataChange;
  std::function<void()> OnEditingChange;
  std::function<void()> OnUpdateData;
  std::function<void()> OnActiveChange;

 protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void LayoutChanged() override;
  void RecordChanged(TField* AField) override;
  void UpdateData() override;

 private:
  void UpdateField();
  std::string FFieldName;
  TField* FField = nullptr;
  bool FModified = false;
};

// ---------------------------------------------------------------------------

class TDataSource : public core::TComponent {
  CORE_DECLARE_CLASS()
 public:
  explicit TDataSource(core::TComponent* AOwner = nullptr);
  ~TDataSource() override;

  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* ADataSet);
  TDataSetState State() const { return FState; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValue);
  bool AutoEdit = true;

  core::TNotifyEvent OnStateChange;
  std::function<void(core::TComponent* Sender, TField* Field)> OnDataChange;
  core::TNotifyEvent OnUpdateData;

 protected:
  void Notification(core::TComponent* AComponent, core::TOperation AOperation) override;

 private:
  friend class TDataSet;
  friend class TDataLink;
  void DataEvent(TDataEvent AEvent, TField* AField);
  void NotifyLinks(TDataEvent AEvent, TField* AField);
  void SetState(TDataSetState AState);
  TDataSet* FDataSet = nullptr;
  TDataSetState FState = TDataSetState::dsInactive;
  bool FEnabled = true;
  std::vector<TDataLink*> FLinks;
};

}  // namespace db
