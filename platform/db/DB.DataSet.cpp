// Datasets: navigation, editing, the filtered view and reads by record number.
#include "platform/db/DB.DataSet.h"

#include <algorithm>
#include <exception>

#include "platform/db/DBFilter.h"

namespace db {

// Registered with a null factory, unlike TMemDataSet below, which passes FactoryOf.
const core::TClassInfo& TDataSet::StaticClass() {
  static core::TClassInfo info("TDataSet", &core::TComponent::StaticClass(), nullptr);
  return info;
}

const core::TClassInfo& TMemDataSet::StaticClass() {
  static core::TClassInfo info("TMemDataSet", &TDataSet::StaticClass(),
                               core::FactoryOf<TMemDataSet>());
  return info;
}

namespace {

// Picks the message that ERecordChanged carries. rcChanged, and any value outside the enum, fall
// through to the general text.
const char* RecordChangedText(ERecordChanged::TKind AKind) {
  switch (AKind) {
    case ERecordChanged::rcDeleted:
      return "Este registro foi excluído por outro usuário depois que você o abriu. Suas "
             "alterações não foram gravadas e continuam na tela; cancele a edição para retirá-lo "
             "da lista.";
    case ERecordChanged::rcChangedNotDeleted:
      return "Este registro foi alterado por outro usuário depois que você o abriu e não foi "
             "excluído. Os valores atuais já estão na tela: confira-os antes de excluí-lo de "
             "novo.";
    case ERecordChanged::rcChanged:
      break;
  }
  return "Este registro foi alterado por outro usuário depois que você o abriu. Suas alterações "
         "não foram gravadas e continuam na tela; cancele a edição para ver os valores atuais e, "
         "se quiser, altere-os de novo.";
}

}  // namespace

ERecordChanged::ERecordChanged(TKind AKind)
    : EDatabaseError(RecordChangedText(AKind)), FKind(AKind) {}

TDataSet::TDataSet(core::TComponent* AOwner) : core::TComponent(AOwner) {}

TDataSet::~TDataSet() {
  BeginDestroy();
  // Data sources keep a pointer to us; let them go first.
  while (!FDataSources.empty()) FDataSources.back()->SetDataSet(nullptr);
}

// Persistent fields may only be added while the dataset is closed, and names must be unique
// ignoring case, because FindField uses SameText. After the insert, every FIndex is renumbered
// because dynamic fields shift; for example, with 2 persistent and 3 dynamic fields, the new field
// takes index 2 and the dynamic ones move to 3–5.
TField& TDataSet::AddField(const std::string& AFieldName, TFieldType ADataType, int ASize) {
  if (Active())
    throw EDatabaseError("Não é possível incluir campos com o conjunto de dados aberto");
  if (FindField(AFieldName)) throw EDatabaseError("Campo duplicado: " + Quoted(AFieldName));
  // Persistent fields stay in front of dynamic ones.
  auto f = std::make_unique<TField>(*this, AFieldName, ADataType, ASize);
  FFields.insert(FFields.begin() + static_cast<long>(FPersistentFieldCount), std::move(f));
  ++FPersistentFieldCount;
  for (size_t i = 0; i < FFields.size(); ++i) FFields[i]->FIndex = static_cast<int>(i);
  return *FFields[FPersistentFieldCount - 1];
}

TField& TDataSet::AddLookupField(const std::string& AFieldName, TFieldType ADataType, int ASize,
                                 const std::string& AKeyFields, TDataSet* ALookupDataSet,
                                 const std::string& ALookupKeyFields,
                                 const std::string& ALookupResultField) {
  // Goes through AddField, so the same closed-only and unique-name rules apply before the field is
  // made a lookup.
  TField& f = AddField(AFieldName, ADataType, ASize);
  f.FieldKind = TFieldKind::fkLookup;
  f.KeyFields = AKeyFields;
  f.LookupDataSet = ALookupDataSet;
  f.LookupKeyFields = ALookupKeyFields;
  f.LookupResultField = ALookupResultField;
  f.ProviderFlags = 0;
  return f;
}

// Returns a null value, instead of throwing as Lookup's FieldByName would, when the key is null,
// the list is missing or closed, or either named field is absent from the list.
TValue TDataSet::LookupValueOf(const TField& AField, const TValue& AKey) const {
  TDataSet* list = AField.LookupDataSet;
  if (IsNullValue(AKey) || !list || !list->Active()) return {};
  if (!list->FindField(AField.LookupKeyFields) || !list->FindField(AField.LookupResultField))
    return {};
  return list->Lookup(AField.LookupKeyFields, AKey, AField.LookupResultField);
}

// Appended after all other fields with no duplicate or state check. Close and a failed Open drop
// these fields by resizing FFields back to FPersistentFieldCount.
TField& TDataSet::AddDynamicField(const std::string& AFieldName, TFieldType ADataType, int ASize) {
  auto f = std::make_unique<TField>(*this, AFieldName, ADataType, ASize);
  f->FIndex = static_cast<int>(FFields.size());
  FFields.push_back(std::move(f));
  return *FFields.back();
}

// A linear, case-insensitive scan; the first match wins.
TField* TDataSet::FindField(std::string_view AFieldName) const {
  for (const auto& f : FFields)
    if (core::SameText(f->FieldName(), AFieldName)) return f.get();
  return nullptr;
}

TField& TDataSet::FieldByName(std::string_view AFieldName) const {
  TField* f = FindField(AFieldName);
  if (!f)
    throw EDatabaseError(Name() + ": campo " + Quoted(std::string(AFieldName)) + " não encontrado");
  return *f;
}

std::vector<TFieldType> TDataSet::FieldTypes() const {
  std::vector<TFieldType> t;
  t.reserve(FFields.size());
  for (const auto& f : FFields) t.push_back(f->DataType());
  return t;
}

void TDataSet::CheckActive() const {
  if (!Active())
    throw EDatabaseError(Name() + ": operação não permitida com o conjunto de dados fechado");
}

// InternalOpen fills a local vector, so FRows changes only once the read succeeds. Any failure,
// including a filter that does not parse, clears FRows, drops dynamic fields and rethrows, leaving
// the dataset closed.
void TDataSet::Open() {
  if (Active()) return;
  if (BeforeOpen) BeforeOpen(*this);
  std::vector<TRecord> rows;
  try {
    InternalOpen(rows);
    FRows = std::move(rows);
    // Any expression from an earlier open is dropped, so the filter is parsed again against the
    // fields InternalOpen may have added.
    FFilterExpr.reset();
    if (FFiltered && !FFilter.empty()) ApplyFilter();
  } catch (...) {
    FRows.clear();
    FFields.resize(FPersistentFieldCount);
    throw;
  }
  RebuildView();
  // FCursor is a position in FView, not an index into FRows; -1 marks an empty view.
  FCursor = FView.empty() ? -1 : 0;
  FBof = true;
  FEof = FView.empty();
  SetState(TDataSetState::dsBrowse);
  DataEvent(TDataEvent::deDataSetChange);
  if (AfterOpen) AfterOpen(*this);
  if (AfterScroll) AfterScroll(*this);
}

void TDataSet::Close() {
  if (!Active()) return;
  if (BeforeClose) BeforeClose(*this);
  // A pending insert or edit is discarded.
  FBuffer.clear();
  FModified = false;
  FRecordChanged = false;
  FRows.clear();
  FRows.shrink_to_fit();
  FView.clear();
  FView.shrink_to_fit();
  FCursor = -1;
  FBof = FEof = true;
  FFilterExpr.reset();
  InternalClose();
  SetState(TDataSetState::dsInactive);
  FFields.resize(FPersistentFieldCount);
  if (AfterClose) AfterClose(*this);
}

void TDataSet::SetState(TDataSetState AState) {
  // The early return means sources get deUpdateState only on a real change.
  if (FState == AState) return;
  FState = AState;
  // Copy: a handler may change the list of data sources.
  std::vector<TDataSource*> sources = FDataSources;
  // A source removed by an earlier handler fails the find check, so it is not called after it has
  // detached.
  for (TDataSource* ds : sources)
    if (std::find(FDataSources.begin(), FDataSources.end(), ds) != FDataSources.end())
      ds->DataEvent(TDataEvent::deUpdateState, nullptr);
}

void TDataSet::DataEvent(TDataEvent AEvent, TField* AField) {
  // While controls are disabled, only deUpdateRecord gets through, which UpdateRecord sends before
  // posting. Every other event is folded into a single deDataSetChange, sent by EnableControls.
  if (FDisableCount > 0 && AEvent != TDataEvent::deUpdateRecord) {
    FPendingChange = true;
    return;
  }
  std::vector<TDataSource*> sources = FDataSources;
  for (TDataSource* ds : sources)
    if (std::find(FDataSources.begin(), FDataSources.end(), ds) != FDataSources.end())
      ds->DataEvent(AEvent, AField);
}

void TDataSet::EnableControls() {
  if (FDisableCount == 0) return;
  // Only the call that brings the count to zero sends the held change. Calls made when the count
  // is already zero are ignored, so the count cannot go negative.
  if (--FDisableCount == 0 && FPendingChange) {
    FPendingChange = false;
    DataEvent(TDataEvent::deDataSetChange);
  }
}

void TDataSet::ApplyFilter() {
  FFilterExpr.reset();
  if (!FFiltered || FFilter.empty()) return;
  // Field names are resolved to index and type at parse time, so the expression must be rebuilt
  // whenever the field list changes. A parse failure propagates to the caller.
  FFilterExpr = TFilterExpression::Parse(
      FFilter, [this](std::string_view name) -> std::optional<TFilterExpression::TFieldRef> {
        TField* f = FindField(name);
        if (!f) return std::nullopt;
        return TFilterExpression::TFieldRef{f->Index(), f->DataType()};
      });
}

bool TDataSet::RecordPasses(const TRecord& ARecord) const {
  // With no expression every record passes, which covers both the unfiltered case and an empty
  // filter.
  return !FFilterExpr || FFilterExpr->Matches(ARecord);
}

// FView holds FRows indices in ascending order; every lower_bound below depends on that order.
void TDataSet::RebuildView() {
  FView.clear();
  FView.reserve(FRows.size());
  for (size_t i = 0; i < FRows.size(); ++i)
    if (RecordPasses(FRows[i])) FView.push_back(static_cast<int>(i));
}

// The view is kept in step with single-row changes without re-filtering
// every row, so appending many rows stays linear.
void TDataSet::ViewRowInserted(int ARowIndex) {
  // Rows at or after the insertion point move up by one in FRows, so their view entries are bumped
  // first. For example, view {0,2,5} with an insert at row 2 becomes {0,3,6}, then {0,2,3,6} if
  // the new row passes the filter.
  auto it = std::lower_bound(FView.begin(), FView.end(), ARowIndex);
  for (auto j = it; j != FView.end(); ++j) ++*j;
  if (RecordPasses(FRows[ARowIndex])) FView.insert(it, ARowIndex);
}

// Used after an edit: the row may enter or leave the view, but no other index moves.
void TDataSet::ViewRowChanged(int ARowIndex) {
  auto it = std::lower_bound(FView.begin(), FView.end(), ARowIndex);
  bool present = it != FView.end() && *it == ARowIndex;
  bool passes = RecordPasses(FRows[ARowIndex]);
  if (passes && !present)
    FView.insert(it, ARowIndex);
  else if (!passes && present)
    FView.erase(it);
}

// The mirror of insertion: view {0,2,5} with row 2 removed becomes {0,4}.
void TDataSet::ViewRowRemoved(int ARowIndex) {
  auto it = std::lower_bound(FView.begin(), FView.end(), ARowIndex);
  if (it != FView.end() && *it == ARowIndex) it = FView.erase(it);
  for (auto j = it; j != FView.end(); ++j) --*j;
}

// Turns an FRows index into a cursor position, or -1 when the filter hides the row.
int TDataSet::FindViewIndex(int ARowIndex) const {
  auto it = std::lower_bound(FView.begin(), FView.end(), ARowIndex);
  return (it != FView.end() && *it == ARowIndex) ? static_cast<int>(it - FView.begin()) : -1;
}

void TDataSet::SetFilter(const std::string& AFilter) {
  if (AFilter == FFilter) return;
  std::string old = FFilter;
  FFilter = AFilter;
  if (Active() && FFiltered) {
    // Any pending edit is posted or cancelled first, because rebuilding the view moves the cursor.
    CheckBrowseMode();
    try {
      ApplyFilter();
    } catch (...) {
      // The old text is restored and reparsed, so the dataset keeps filtering as before; the view
      // is left untouched and the error propagates.
      FFilter = old;
      ApplyFilter();
      throw;
    }
    RebuildView();
    First();
    DataEvent(TDataEvent::deDataSetChange);
  }
}

void TDataSet::SetFiltered(bool AValue) {
  if (AValue == FFiltered) return;
  FFiltered = AValue;
  if (Active()) {
    CheckBrowseMode();
    try {
      ApplyFilter();
    } catch (...) {
      // Unlike SetFilter, a parse failure here leaves filtering switched off rather than restoring
      // the previous state.
      FFiltered = false;
      FFilterExpr.reset();
      throw;
    }
    RebuildView();
    First();
    DataEvent(TDataEvent::deDataSetChange);
  }
}

bool TDataSet::IsEmpty() const {
  // An insert into an empty view does not count as empty, because a record is being built.
  return FView.empty() && FState != TDataSetState::dsInsert;
}

int TDataSet::RecordCount() const {
  return static_cast<int>(FView.size());
}

int TDataSet::RecNo() const {
  // A 1-based position in the filtered view; 0 while inserting or when there is no current record.
  if (FState == TDataSetState::dsInsert) return 0;
  return FCursor < 0 ? 0 : FCursor + 1;
}

void TDataSet::SetRecNo(int AValue) {
  CheckActive();
  CheckBrowseMode();
  // Out-of-range values are ignored silently, with no scroll and no events.
  if (AValue < 1 || AValue > RecordCount()) return;
  if (FCursor != AValue - 1) {
    FCursor = AValue - 1;
    FBof = FEof = false;
    Scrolled();
  }
}

void TDataSet::Scrolled() {
  DataEvent(TDataEvent::deDataSetScroll);
  if (AfterScroll) AfterScroll(*this);
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert) {
    // Sources get deUpdateRecord first, so a change they report can set FModified before choosing
    // between Post and Cancel.
    UpdateRecord();
    if (FModified)
      Post();
    else
      Cancel();
  }
}

void TDataSet::First() {
  CheckBrowseMode();
  // First and Last always fire Scrolled, even on an empty view or when the cursor is already in
  // place.
  FCursor = FView.empty() ? -1 : 0;
  FBof = true;
  FEof = FView.empty();
  Scrolled();
}

void TDataSet::Last() {
  CheckBrowseMode();
  FCursor = static_cast<int>(FView.size()) - 1;
  FEof = true;
  FBof = FView.empty();
  Scrolled();
}

void TDataSet::Next() {
  CheckBrowseMode();
  // At the end, Next only sets FEof; it neither scrolls nor fires AfterScroll.
  if (FCursor + 1 < static_cast<int>(FView.size())) {
    ++FCursor;
    FBof = false;
    FEof = false;
    Scrolled();
  } else {
    FEof = true;
    FBof = FView.empty();
  }
}

void TDataSet::Prior() {
  CheckBrowseMode();
  if (FCursor > 0) {
    --FCursor;
    FBof = false;
    FEof = false;
    Scrolled();
  } else {
    FBof = true;
    FEof = FView.empty();
  }
}

int TDataSet::MoveBy(int ADistance) {
  CheckBrowseMode();
  if (FView.empty()) return 0;
  // The move is clamped to the view, and the distance actually moved is returned. For example,
  // with the cursor at 3 of 5 rows, MoveBy(4) targets 4, returns 1, and sets FEof because 3+4 ≥ 5.
  // FBof and FEof report an attempt to pass an end, even when the cursor already sat on it.
  int target = std::clamp(FCursor + ADistance, 0, static_cast<int>(FView.size()) - 1);
  int moved = target - FCursor;
  FBof = ADistance < 0 && FCursor + ADistance < 0;
  FEof = ADistance > 0 && FCursor + ADistance >= static_cast<int>(FView.size());
  if (moved != 0) {
    FCursor = target;
    Scrolled();
  }
  return moved;
}

bool TDataSet::Locate(std::string_view AFieldName, const TValue& AValue, bool ACaseInsensitive) {
  CheckBrowseMode();
  TField& f = FieldByName(AFieldName);
  for (size_t i = 0; i < FView.size(); ++i) {
    // Reads stored rows, not the edit buffer; CheckBrowseMode above has already ended any edit.
    TValue v = FRows[FView[i]].Get(f.Index(), f.DataType());
    bool match;
    // Text is compared case-insensitively when asked. An int64 field matches an int64 value, and a
    // double field matches an int64 value converted to double. Everything else uses TValue
    // equality; the first match in view order wins.
    if (IsTextType(f.DataType()) && std::holds_alternative<std::string>(AValue) &&
        std::holds_alternative<std::string>(v)) {
      match = ACaseInsensitive
                  ? core::SameText(std::get<std::string>(v), std::get<std::string>(AValue))
                  : std::get<std::string>(v) == std::get<std::string>(AValue);
    } else if (auto a = std::get_if<int64_t>(&v); a && std::holds_alternative<int64_t>(AValue)) {
      match = *a == std::get<int64_t>(AValue);
    } else if (auto d = std::get_if<double>(&v); d && std::holds_alternative<int64_t>(AValue)) {
      match = *d == static_cast<double>(std::get<int64_t>(AValue));
    } else {
      match = v == AValue;
    }
    if (match) {
      if (FCursor != static_cast<int>(i)) {
        FCursor = static_cast<int>(i);
        FBof = FEof = false;
        Scrolled();
      }
      return true;
    }
  }
  return false;
}

TValue TDataSet::Lookup(std::string_view AKeyField, const TValue& AKeyValue,
                        std::string_view AResultField) {
  CheckActive();
  TField& key = FieldByName(AKeyField);
  TField& res = FieldByName(AResultField);
  // Scans by record number without moving the cursor. RowValue reads FBuffer for the row being
  // edited, so unposted values take part. Returns null when nothing matches.
  for (int recNo = 1; recNo <= RecordCount(); ++recNo) {
    TValue v = RowValue(recNo, key);
    bool match = v == AKeyValue;
    if (!match) {
      if (auto a = std::get_if<int64_t>(&v); a && std::holds_alternative<int64_t>(AKeyValue))
        match = *a == std::get<int64_t>(AKeyValue);
    }
    if (match) return RowValue(recNo, res);
  }
  return {};
}

const TRecord* TDataSet::RowOf(int ARecNo, bool& AEdited) const {
  AEdited = false;
  if (ARecNo < 1 || ARecNo > static_cast<int>(FView.size())) return nullptr;
  // Only edit mode marks a row as edited: an inserting record has no row in FRows yet. Callers
  // then read FBuffer instead of the stored row.
  AEdited = FState == TDataSetState::dsEdit && ARecNo - 1 == FCursor;
  return &FRows[FView[ARecNo - 1]];
}

void TDataSet::CheckOwnField(const TField& AField) const {
  if (&AField.DataSet() != this)
    throw EDatabaseError("O campo " + Quoted(AField.FieldName()) + " não pertence a " + Name());
}

TValue TDataSet::RowValue(int ARecNo, int AFieldIndex) const {
  if (AFieldIndex < 0 || AFieldIndex >= FieldCount()) return {};
  const TField& f = *FFields[static_cast<size_t>(AFieldIndex)];
  // A lookup value is computed from its key field's value in the same row. A field keyed on itself
  // yields null instead of recursing without end. An out-of-range field or record number also
  // yields null.
  if (f.FieldKind == TFieldKind::fkLookup) {
    TField* key = FindField(f.KeyFields);
    return key && key != &f ? LookupValueOf(f, RowValue(ARecNo, key->Index())) : TValue{};
  }
  bool edited;
  const TRecord* r = RowOf(ARecNo, edited);
  if (!r) return {};
  if (edited) return FBuffer[static_cast<size_t>(AFieldIndex)];
  return r->Get(AFieldIndex, FFields[static_cast<size_t>(AFieldIndex)]->DataType());
}

TValue TDataSet::RowValue(int ARecNo, const TField& AField) const {
  // Rejects a field from another dataset, whose index would address the wrong column.
  CheckOwnField(AField);
  return RowValue(ARecNo, AField.Index());
}

bool TDataSet::RowIsNull(int ARecNo, const TField& AField) const {
  CheckOwnField(AField);
  if (AField.FieldKind == TFieldKind::fkLookup) return IsNullValue(RowValue(ARecNo, AField));
  bool edited;
  const TRecord* r = RowOf(ARecNo, edited);
  if (!r) return true;
  if (edited) return IsNullValue(FBuffer[static_cast<size_t>(AField.Index())]);
  return r->IsNull(AField.Index());
}

std::string TDataSet::RowText(int ARecNo, const TField& AField) const {
  return AField.TextOf(RowValue(ARecNo, AField));
}

std::string TDataSet::RowDisplayText(int ARecNo, const TField& AField) const {
  return AField.DisplayTextOf(RowValue(ARecNo, AField));
}

// Like RowValue, but ignores the edit buffer, so it gives what FRows holds even for the row being
// edited.
TValue TDataSet::StoredRowValue(int ARecNo, const TField& AField) const {
  CheckOwnField(AField);
  if (AField.FieldKind == TFieldKind::fkLookup) {
    TField* key = FindField(AField.KeyFields);
    return key && key != &AField ? LookupValueOf(AField, StoredRowValue(ARecNo, *key)) : TValue{};
  }
  bool edited;
  const TRecord* r = RowOf(ARecNo, edited);
  return r ? r->Get(AField.Index(), AField.DataType()) : TValue{};
}

std::string TDataSet::StoredRowText(int ARecNo, const TField& AField) const {
  return AField.TextOf(StoredRowValue(ARecNo, AField));
}

std::vector<TField*> TDataSet::PendingFields() const {
  std::vector<TField*> fields;
  // Outside edit and insert nothing is pending. The baseline is the stored row for an edit, or the
  // values left after OnNewRecord for an insert.
  if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert) return fields;
  std::vector<TValue> start;
  if (FState == TDataSetState::dsEdit)
    start = FRows[FView[FCursor]].Decode(FieldTypes());
  else
    start = FInsertStart;
  auto add = [&](TField* f) {
    if (std::find(fields.begin(), fields.end(), f) == fields.end()) fields.push_back(f);
  };
  for (const auto& f : FFields) {
    if (f->FieldKind == TFieldKind::fkLookup) continue;
    size_t i = static_cast<size_t>(f->Index());
    if (i < FBuffer.size() && i < start.size() && !(FBuffer[i] == start[i])) add(f.get());
  }
  // Fields whose linked control reports an unsaved change are added too, so a typed value not yet
  // pushed into the buffer still counts. The result has no duplicates and is in field order.
  for (TDataSource* ds : FDataSources)
    for (TDataLink* l : ds->FLinks)
      if (auto* fl = dynamic_cast<TFieldDataLink*>(l); fl && fl->IsModified() && fl->Field())
        add(fl->Field());
  std::sort(fields.begin(), fields.end(),
            [](const TField* a, const TField* b) { return a->Index() < b->Index(); });
  return fields;
}

const TRecord* TDataSet::CurrentRecord() const {
  // Returns null during edit or insert, so readers go to FBuffer instead.
  if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert) return nullptr;
  if (FCursor < 0 || FCursor >= static_cast<int>(FView.size())) return nullptr;
  return &FRows[FView[FCursor]];
}

TValue TDataSet::GetFieldValue(const TField& AField) const {
  if (AField.FieldKind == TFieldKind::fkLookup) {
    TField* key = FindField(AField.KeyFields);
    return key && key != &AField ? LookupValueOf(AField, GetFieldValue(*key)) : TValue{};
  }
  if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert) {
    size_t i = static_cast<size_t>(AField.Index());
    return i < FBuffer.size() ? FBuffer[i] : TValue{};
  }
  const TRecord* r = CurrentRecord();
  return r ? r->Get(AField.Index(), AField.DataType()) : TValue{};
}

void TDataSet::SetFieldValue(TField& AField, const TValue& AValue) {
  if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert)
    throw EDatabaseError(Name() + ": o conjunto de dados não está em modo de edição ou inserção");
  if (AField.ReadOnly)
    throw EDatabaseError("O campo " + Quoted(AField.GetDisplayLabel()) +
                         " não pode ser modificado");
  if (AField.FieldKind == TFieldKind::fkLookup) {
    SetLookupFieldValue(AField, AValue);
    return;
  }
  // Validation runs before the buffer changes, so a rejected value leaves the buffer and FModified
  // untouched.
  ValidateFieldValue(AField, AValue);
  FBuffer[static_cast<size_t>(AField.Index())] = AValue;
  FModified = true;
  DataEvent(TDataEvent::deFieldChange, &AField);
  if (AField.OnChange) AField.OnChange(AField);
}

void TDataSet::SetLookupFieldValue(TField& AField, const TValue& AValue) {
  // A lookup field stores nothing itself: setting it sets its key field. A null clears the key.
  TField* key = FindField(AField.KeyFields);
  if (!key || key == &AField)
    throw EDatabaseError("O campo " + Quoted(AField.GetDisplayLabel()) + " não tem o campo chave " +
                         Quoted(AField.KeyFields));
  if (IsNullValue(AValue)) {
    key->Clear();
    return;
  }
  TDataSet* list = AField.LookupDataSet;
  TField* listKey = list && list->Active() ? list->FindField(AField.LookupKeyFields) : nullptr;
  TField* listResult = list && list->Active() ? list->FindField(AField.LookupResultField) : nullptr;
  if (listKey && listResult) {
    // The list is searched by the text of its result field, and the first row whose text equals
    // the text of the given value supplies the key. An unknown text, or a closed or missing list,
    // throws.
    std::string wanted = AField.TextOf(AValue);
    for (int rec = 1; rec <= list->RecordCount(); ++rec)
      if (list->RowText(rec, *listResult) == wanted) {
        key->SetValue(list->RowValue(rec, *listKey));
        return;
      }
  }
  throw EDatabaseError("O valor " + Quoted(AField.TextOf(AValue)) + " não é válido para o campo " +
                       Quoted(AField.GetDisplayLabel()));
}

void TDataSet::StartInsert(bool AAppend) {
  CheckBrowseMode();
  if (BeforeInsert) BeforeInsert(*this);
  FBuffer.assign(FFields.size(), TValue{});
  // FInsertAt is an FRows index taken before the state change; -1 means append at the end. Insert
  // with no current record also appends.
  FInsertAt = (AAppend || FCursor < 0) ? -1 : FView[FCursor];
  FModified = false;
  SetState(TDataSetState::dsInsert);
  if (OnNewRecord) OnNewRecord(*this);
  // Values a new record starts with are no change of the user's.
  FModified = false;
  // The snapshot is taken after OnNewRecord, so PendingFields treats its defaults as unchanged.
  FInsertStart = FBuffer;
  DataEvent(TDataEvent::deDataSetChange);
  if (AfterInsert) AfterInsert(*this);
}

void TDataSet::Append() {
  StartInsert(true);
}

void TDataSet::Insert() {
  StartInsert(false);
}

void TDataSet::Edit() {
  if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert) return;
  CheckActive();
  // With an empty view, Edit starts an insert instead; calling it while already editing or
  // inserting does nothing.
  if (FView.empty()) {
    Insert();
    return;
  }
  if (BeforeEdit) BeforeEdit(*this);
  // The buffer holds decoded values for every field, indexed by field index.
  FBuffer = FRows[FView[FCursor]].Decode(FieldTypes());
  FModified = false;
  SetState(TDataSetState::dsEdit);
  DataEvent(TDataEvent::deRecordChange);
  if (AfterEdit) AfterEdit(*this);
}

void TDataSet::UpdateRecord() {
  if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert) return;
  DataEvent(TDataEvent::deUpdateRecord);
}

void TDataSet::CheckRequiredFields() {
  for (const auto& f : FFields) {
    if (!f->Required || !IsNullValue(FBuffer[static_cast<size_t>(f->Index())])) continue;
    // A required field left null is accepted only on insert with AutoGenerateValue set.
    if (FState == TDataSetState::dsInsert && f->AutoGenerateValue) continue;
    throw ERequiredField("Campo " + Quoted(f->GetDisplayLabel()) + " deve ter um valor", this,
                         f->FieldName());
  }
}

void TDataSet::Post() {
  CheckActive();
  if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert) return;
  UpdateRecord();
  if (BeforePost) BeforePost(*this);
  CheckRequiredFields();
  bool inserting = FState == TDataSetState::dsInsert;
  // InternalPost receives a copy of the buffer and may change it. The row is encoded from the
  // values it returns, and FRows changes only after it succeeds, so a failing store leaves the
  // rows, the buffer and the edit state intact.
  std::vector<TValue> values = FBuffer;
  int rowIndex;
  if (inserting) {
    InternalPost(nullptr, values);
    // For example, FInsertAt 3 inserts before row 3, which moves to 4; ViewRowInserted then shifts
    // the view to match.
    rowIndex = FInsertAt < 0 ? static_cast<int>(FRows.size()) : FInsertAt;
    FRows.insert(FRows.begin() + rowIndex, TRecord::Encode(values));
    ViewRowInserted(rowIndex);
  } else {
    rowIndex = FView[FCursor];
    std::vector<TValue> old = FRows[rowIndex].Decode(FieldTypes());
    try {
      InternalPost(&old, values);
    } catch (const ERecordChanged&) {
      // The edit stays, typed values and all; cancelling it shows the
      // record as it is now.
      FRecordChanged = true;
      throw;
    }
    FRows[rowIndex] = TRecord::Encode(values);
    ViewRowChanged(rowIndex);
  }
  FBuffer.clear();
  FModified = false;
  FRecordChanged = false;
  // The cursor follows the posted row. If the filter now hides it, the cursor moves to the next
  // visible row, or to the last one.
  PlaceCursorAt(rowIndex);
  SetState(TDataSetState::dsBrowse);
  DataEvent(TDataEvent::deDataSetChange);
  if (AfterPost) AfterPost(*this);
}

void TDataSet::PlaceCursorAt(int ARowIndex) {
  int vi = FindViewIndex(ARowIndex);
  if (vi < 0) {
    // For example, with view {1,4,7}, a hidden row 5 lands on position 2 (row 7), and row 9 falls
    // past the end, so it takes the last position. An empty view gives -1.
    auto it = std::lower_bound(FView.begin(), FView.end(), ARowIndex);
    vi = it == FView.end() ? static_cast<int>(FView.size()) - 1
                           : static_cast<int>(it - FView.begin());
  }
  FCursor = vi;
  FBof = FEof = FView.empty();
}

void TDataSet::Cancel() {
  if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert) return;
  if (BeforeCancel) BeforeCancel(*this);
  FBuffer.clear();
  FModified = false;
  SetState(TDataSetState::dsBrowse);
  // The record was found changed by someone else: what is shown now is
  // what the store holds, not what was read before. The cancel stands even
  // when that read fails; the failure is reported after it.
  std::exception_ptr failure;
  if (FRecordChanged) {
    try {
      ReReadCurrentRecord();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  DataEvent(TDataEvent::deDataSetChange);
  if (AfterCancel) AfterCancel(*this);
  if (failure) std::rethrow_exception(failure);
}

void TDataSet::Delete() {
  CheckActive();
  // Deleting during an insert only drops the unposted record. During an edit the edit is cancelled
  // first, and then the stored row is deleted.
  if (FState == TDataSetState::dsInsert) {
    Cancel();
    return;
  }
  if (FView.empty())
    throw EDatabaseError(Name() + ": não é possível excluir, o conjunto de dados está vazio");
  if (FState == TDataSetState::dsEdit) Cancel();
  if (BeforeDelete) BeforeDelete(*this);
  int rowIndex = FView[FCursor];
  try {
    InternalDelete(FRows[rowIndex].Decode(FieldTypes()));
  } catch (const ERecordChanged&) {
    // Nothing was deleted; the record is shown as it is now, to be looked
    // at before deleting it again.
    ReReadCurrentRecord();
    DataEvent(TDataEvent::deDataSetChange);
    throw;
  }
  FRows.erase(FRows.begin() + rowIndex);
  ViewRowRemoved(rowIndex);
  // Deleting the last row moves the cursor to the new last row; an empty view gives -1.
  if (FCursor >= static_cast<int>(FView.size())) FCursor = static_cast<int>(FView.size()) - 1;
  FBof = FEof = FView.empty();
  DataEvent(TDataEvent::deDataSetChange);
  if (AfterDelete) AfterDelete(*this);
}

bool TDataSet::InternalRefreshRecord(std::vector<TValue>&) {
  // The base dataset has nothing to re-read from, so it reports the record as still present with
  // its values unchanged.
  return true;
}

void TDataSet::ReReadCurrentRecord() {
  FRecordChanged = false;
  if (FCursor < 0 || FCursor >= static_cast<int>(FView.size())) return;
  int rowIndex = FView[FCursor];
  std::vector<TValue> values = FRows[rowIndex].Decode(FieldTypes());
  // A false return means the record is gone, so its row leaves FRows and the view, and the cursor
  // moves to the next visible row.
  if (InternalRefreshRecord(values)) {
    FRows[rowIndex] = TRecord::Encode(values);
    ViewRowChanged(rowIndex);
  } else {
    FRows.erase(FRows.begin() + rowIndex);
    ViewRowRemoved(rowIndex);
  }
  PlaceCursorAt(rowIndex);
}

void TDataSet::RefreshRecord() {
  CheckActive();
  if (FState == TDataSetState::dsEdit || FState == TDataSetState::dsInsert) {
    // Cancel reads the record again itself after a refused post.
    bool reread = FRecordChanged && FState == TDataSetState::dsEdit;
    Cancel();
    if (reread) return;
  }
  ReReadCurrentRecord();
  DataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::Refresh() {
  // Keeps the position by record number, clamped to the new view. Unlike Open, it neither reparses
  // the filter nor trims dynamic fields. A failing InternalOpen leaves FRows unchanged because the
  // rows are read into a local vector.
  CheckBrowseMode();
  int recNo = RecNo();
  std::vector<TRecord> rows;
  InternalOpen(rows);
  FRows = std::move(rows);
  RebuildView();
  FCursor = FView.empty() ? -1 : std::clamp(recNo - 1, 0, static_cast<int>(FView.size()) - 1);
  FBof = FEof = FView.empty();
  DataEvent(TDataEvent::deDataSetChange);
}

}  // namespace db
