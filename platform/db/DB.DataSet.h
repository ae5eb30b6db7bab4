// Datasets: rows held in memory with a cursor, states, a record buffer for
// editing and inserting, the client-side filter, and reads by record number.
// Subclasses fill the rows on open and write posts somewhere.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/db/DB.DataSource.h"
#include "platform/db/DB.Fields.h"
#include "platform/db/DB.Record.h"
#include "platform/db/DB.Value.h"

namespace db {

class TFilterExpression;

using TDataSetNotifyEvent = std::function<void(TDataSet& DataSet)>;

// A post or delete refused because the stored record is no longer the one
// that was read: someone else changed (or deleted) it since. Nothing was
// written. A refused post leaves the record in editing with its typed
// values; cancelling that edit reads the record as it is now.
class ERecordChanged : public EDatabaseError {
 public:
  enum TKind { rcChanged, rcDeleted, rcChangedNotDeleted };
  explicit ERecordChanged(TKind AKind);
  TKind Kind() const { return FKind; }

 private:
  TKind FKind;
};

// A dataset over rows held in memory. Subclasses fill the rows on open and
// apply posts and deletions somewhere (TQuery: the database).
class TDataSet : public core::TComponent {
  CORE_DECLARE_CLASS()
 public:
  explicit TDataSet(core::TComponent* AOwner = nullptr);
  ~TDataSet() override;

  // Field definitions. Fields added here persist across open and close.
  TField& AddField(const std::string& AFieldName, TFieldType ADataType, int ASize = 0);
  // A lookup field (persistent, never written to the store).
  TField& AddLookupField(const std::string& AFieldName, TFieldType ADataType, int ASize,
                         const std::string& AKeyFields, TDataSet* ALookupDataSet,
                         const std::string& ALookupKeyFields,
                         const std::string& ALookupResultField);
  int FieldCount() const { return static_cast<int>(FFields.size()); }
  TField& Fields(int AIndex) const { return *FFields.at(AIndex); }
  TField* FindField(std::string_view AFieldName) const;
  // Throws EDatabaseError when there is no such field.
  TField& FieldByName(std::string_view AFieldName) const;

  void Open();
  void Close();
  bool Active() const { return FState != TDataSetState::dsInactive; }
  void SetActive(bool AValue) { AValue ? Open() : Close(); }
  TDataSetState State() const { return FState; }
  bool Modified() const { return FModified; }

  // Navigation over the rows that pass the filter.
  void First();
  void Last();
  void Next();
  void Prior();
  int MoveBy(int ADistance);
  bool Eof() const { return FEof; }
  bool Bof() const { return FBof; }
  bool IsEmpty() const;
  int RecordCount() const;
  // 1-based position of the current record; 0 when there is none.
  int RecNo() const;
  void SetRecNo(int AValue);
  bool Locate(std::string_view AFieldName, const TValue& AValue, bool ACaseInsensitive = false);
  // The result field of the first row whose key field equals AKeyValue (read
  // like RowValue: the cursor stays); null when no row matches.
  TValue Lookup(std::string_view AKeyField, const TValue& AKeyValue, std::string_view AResultField);

  // Rows by record number, without the cursor.
  //
  // Any row can be read by its record number: 1..RecordCount(), the numbers
  // RecNo() gives, counted over the rows that pass the filter. Reading never
  // moves the cursor, never changes the state and fires nothing (no
  // AfterScroll, no data event), so grids, lookup lists and web requests can
  // read every row while a record is being edited or inserted.
  //  - The record being edited reads with its edited values.
  //  - A record being inserted has no record number until it is posted
  //    (RecNo() is 0 meanwhile); read it through the fields, as the current
  //    record. RecordCount() counts the stored rows only.
  //  - A record number outside 1..RecordCount(), or an inactive dataset,
  //    reads as null.
  // A read is an index into the rows held in memory and a decode of one
  // value: cheap enough to serialise a hundred thousand rows. AField must be
  // a field of this dataset (EDatabaseError otherwise). Like the rest of the
  // dataset, reads belong to the thread that uses the dataset.
  TValue RowValue(int ARecNo, const TField& AField) const;
  TValue RowValue(int ARecNo, int AFieldIndex) const;
  bool RowIsNull(int ARecNo, const TField& AField) const;
  // AField.AsString() / AField.DisplayText() of that row.
  std::string RowText(int ARecNo, const TField& AField) const;
  std::string RowDisplayText(int ARecNo, const TField& AField) const;
  // A row as it is stored (as read, or as last posted): the pending edit of
  // that row is not seen. For lists of saved choices, which must not show
  // what someone is still typing.
  TValue StoredRowValue(int ARecNo, const TField& AField) const;
  std::string StoredRowText(int ARecNo, const TField& AField) const;

  // The fields a pending edit or insert changes: those whose value in the
  // record differs from the stored row (for an insert, from the values the
  // new record started with), and those a data-aware control has changed
  // without writing them into the record yet. Empty unless editing or
  // inserting. Reads only: nothing is written, nothing fires.
  std::vector<TField*> PendingFields() const;

  void Append();
  void Insert();
  // Editing an empty dataset starts an insert instead.
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  // Re-reads the rows, keeping the current position by record number.
  void Refresh();
  // Reads the current record again from the store (a pending edit or insert
  // is cancelled first). A record the store no longer holds leaves the
  // dataset.
  void RefreshRecord();
  // True while the record being edited met ERecordChanged on its last post:
  // Cancel then reads it again.
  bool RecordChanged() const { return FRecordChanged; }
  // Writes pending control changes into the record (links' UpdateData).
  void UpdateRecord();

  // Client-side filter over the fetched rows, in the filter language
  // (LIKE with % and _, comparisons, AND, OR, NOT, IS NULL, parentheses,
  // quoted literals with doubled quotes).
  const std::string& Filter() const { return FFilter; }
  void SetFilter(const std::string& AFilter);
  bool Filtered() const { return FFiltered; }
  void SetFiltered(bool AValue);

  void DisableControls() { ++FDisableCount; }
  void EnableControls();
  bool ControlsDisabled() const { return FDisableCount > 0; }

  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, OnNewRecord;
  TDataSetNotifyEvent BeforeEdit, AfterEdit, BeforePost, AfterPost;
  TDataSetNotifyEvent BeforeCancel, AfterCancel, BeforeDelete, AfterDelete;
  TDataSetNotifyEvent AfterScroll;

  // Used by fields.
  TValue GetFieldValue(const TField& AField) const;
  void SetFieldValue(TField& AField, const TValue& AValue);
  // Raw view of a stored value of the current record (no copy); empty for
  // the record being edited.
  const TRecord* CurrentRecord() const;

 protected:
  // Fills ARows with the dataset's rows; may add fields when none are defined.
  virtual void InternalOpen(std::vector<TRecord>& ARows) = 0;
  virtual void InternalClose() {}
  // Writes an inserted or edited row. AOld is null for an insert; AValues
  // may be updated with what the store assigned (keys).
  virtual void InternalPost(const std::vector<TValue>* AOld, std::vector<TValue>& AValues) = 0;
  virtual void InternalDelete(const std::vector<TValue>& AValues) = 0;
  // Reads again the stored record whose values (as last read) are AValues,
  // replacing them; false when the store no longer holds it.
  virtual bool InternalRefreshRecord(std::vector<TValue>& AValues);
  // Refuses a value the store cannot hold (throws EDatabaseError).
  virtual void ValidateFieldValue(const TField&, const TValue&) {}
  // Dynamic fields created by InternalOpen are removed on close.
  TField& AddDynamicField(const std::string& AFieldName, TFieldType ADataType, int ASize);
  std::vector<TFieldType> FieldTypes() const;
  void DataEvent(TDataEvent AEvent, TField* AField = nullptr);

 private:
  friend class TDataSource;
  friend class TField;
  void CheckActive() const;
  void CheckBrowseMode();
  void SetState(TDataSetState AState);
  void RebuildView();
  void ViewRowInserted(int ARowIndex);
  void ViewRowChanged(int ARowIndex);
  void ViewRowRemoved(int ARowIndex);
  void ApplyFilter();
  void CheckRequiredFields();
  void StartInsert(bool AAppend);
  void Scrolled();
  // Puts the cursor on the stored row ARowIndex, or next to where it was
  // when it does not pass the filter (or is gone).
  void PlaceCursorAt(int ARowIndex);
  // Reads the current record again (browse state); fires no event.
  void ReReadCurrentRecord();
  bool RecordPasses(const TRecord& ARecord) const;
  int FindViewIndex(int ARowIndex) const;
  // The stored row of a record number, or null; AEdited tells that the row
  // is the record being edited (its values are in FBuffer).
  const TRecord* RowOf(int ARecNo, bool& AEdited) const;
  void CheckOwnField(const TField& AField) const;
  // The value a lookup field shows for a key value of its key field.
  TValue LookupValueOf(const TField& AField, const TValue& AKey) const;
  void SetLookupFieldValue(TField& AField, const TValue& AValue);

  std::vector<std::unique_ptr<TField>> FFields;
  size_t FPersistentFieldCount = 0;
  std::vector<TRecord> FRows;
  std::vector<int> FView;  // indices into FRows of the rows passing the filter
  int FCursor = -1;        // index into FView; -1 when there is no row
  bool FEof = true;
  bool FBof = true;
  TDataSetState FState = TDataSetState::dsInactive;
  std::vector<TValue> FBuffer;       // the record being edited or inserted
  std::vector<TValue> FInsertStart;  // the values an inserted record started with
  bool FModified = false;
  int FInsertAt = -1;  // row index the inserted record goes before (-1: end)
  std::string FFilter;
  bool FFiltered = false;
  std::unique_ptr<TFilterExpression> FFilterExpr;
  std::vector<TDataSource*> FDataSources;
  int FDisableCount = 0;
  bool FPendingChange = false;
  bool FRecordChanged = false;
};

// A dataset whose rows live only in memory (posts stay in memory).
class TMemDataSet : public TDataSet {
  CORE_DECLARE_CLASS()
 public:
  using TDataSet::TDataSet;

 protected:
  void InternalOpen(std::vector<TRecord>&) override {}
  void InternalPost(const std::vector<TValue>*, std::vector<TValue>&) override {}
  void InternalDelete(const std::vector<TValue>&) override {}
};

}  // namespace db
