/*
 * Data-aware controls that show one field of a dataset record and, for the editable ones, write
 * user changes back through a shared TFieldBinding. Constructors wire the Link callbacks:
 * OnDataChange fills the control from the field, and OnUpdateData, where set, copies the control's
 * value into the field when the link updates the record. Refills run inside Fill, which raises the
 * Filling flag so the controls' own change handlers can tell field-driven changes from user
 * changes. User changes go through BeginChange or ChangeMade, which put the dataset into edit mode
 * before the link is marked modified. Exit handlers call UpdateRecord, and Escape in the edit,
 * memo and image controls calls Reset.
 */
#include "platform/ui/DBCtrls.h"

#include "platform/ui/Clipbrd.h"
#include "platform/ui/Forms.h"

namespace ui {

// The callbacks capture the control, so they are cleared before the data source is detached; any
// link event raised while detaching then finds no handler to call.
TFieldBinding::~TFieldBinding() {
  Link.OnDataChange = nullptr;
  Link.OnEditingChange = nullptr;
  Link.OnUpdateData = nullptr;
  Link.OnActiveChange = nullptr;
  Link.SetDataSource(nullptr);
}

// True only when the control is not read-only, the link has a field and the dataset can be
// modified; an already editing dataset is accepted as is, otherwise the result of Edit() decides.
bool TFieldBinding::BeginChange(bool AControlReadOnly) {
  if (AControlReadOnly || !Link.Field() || !Link.CanModify()) return false;
  if (Link.Editing()) return true;
  return Link.Edit();
}

void TFieldBinding::Fill(const std::function<void()>& AFill) {
  // Guard object that sets Filling back to false when Fill returns, including when AFill throws.
  struct TClear {
    bool& Flag;
    ~TClear() { Flag = false; }
  } clear{Filling};
  Filling = true;
  AFill();
}

// Changes made while filling are ignored. Starting the edit can raise OnDataChange and refill the
// control from the field, so when editing has only just begun, ARestore puts the user's value
// back, inside Fill so the restore is not taken for another user change. Returns false when the
// field cannot change, leaving the reaction to the caller.
bool TFieldBinding::ChangeMade(bool AControlReadOnly, const std::function<void()>& ARestore) {
  if (Filling) return false;
  bool wasEditing = Link.Editing();
  if (!BeginChange(AControlReadOnly)) return false;
  if (!wasEditing) {
    Fill(ARestore);
  }
  Link.Modified();
  return true;
}

// Values of the same alternative compare with ==. Otherwise only int64_t and double are compared,
// as doubles, so int64_t 5 equals double 5.0; any other mix of alternatives is unequal.
bool SameValue(const db::TValue& A, const db::TValue& B) {
  if (A.index() == B.index()) return A == B;
  auto num = [](const db::TValue& v, double& out) {
    if (auto* i = std::get_if<int64_t>(&v)) {
      out = static_cast<double>(*i);
      return true;
    }
    if (auto* d = std::get_if<double>(&v)) {
      out = *d;
      return true;
    }
    return false;
  };
  double a, b;
  if (num(A, a) && num(B, b)) return a == b;
  return false;
}

// ---------------------------------------------------------------------------

const TClassInfo& TDBText::StaticClass() {
  // Built once, on the first call, by a function-local static.
  static TClassInfo info = [] {
    TClassInfo c("TDBText", &TCustomLabel::StaticClass(), FactoryOf<TDBText>());
    AddDataProperties<TDBText>(c);
    return c;
  }();
  return info;
}

TDBText::TDBText(TComponent* AOwner) : TCustomLabel(AOwner) {
  SetAutoSize(false);
  FBinding.Link.OnDataChange = [this] { DataChange(); };
}

// Display only: without a field the label shows empty text, and the size is adjusted after each
// new text.
void TDBText::DataChange() {
  db::TField* f = Field();
  StoreText(f ? f->DisplayText() : std::string());
  AdjustSize();
}

// ---------------------------------------------------------------------------

const TClassInfo& TDBEdit::StaticClass() {
  static TClassInfo info = [] {
    TClassInfo c("TDBEdit", &TCustomEdit::StaticClass(), FactoryOf<TDBEdit>());
    AddDataProperties<TDBEdit>(c);
    return c;
  }();
  return info;
}

TDBEdit::TDBEdit(TComponent* AOwner) : TCustomEdit(AOwner) {
  FBinding.Link.OnDataChange = [this] { DataChange(); };
  FBinding.Link.OnUpdateData = [this] { UpdateData(); };
}

void TDBEdit::DataChange() {
  db::TField* f = Field();
  // The edit text ("33") while the user may change the field here, the
  // display text ("00000033") otherwise.
  bool editText = f && Focused() && !FReadOnly && FBinding.Link.CanModify();
  // Inside Fill, so the Change() that SetText triggers does not count as a user edit.
  FBinding.Fill([&] {
    TCustomEdit::SetText(!f ? std::string() : editText ? f->Text() : f->DisplayText());
  });
  // The length limit comes from a string field's size only while no limit is set, e.g. Size 30
  // gives FMaxLength 30; once set, it is kept.
  if (f && f->DataType() == db::TFieldType::ftString && FMaxLength == 0 && f->Size() > 0)
    FMaxLength = f->Size();
}

void TDBEdit::Change() {
  // A change that did not come from the field edits the record.
  if (!FBinding.Filling) {
    // Copied before ChangeMade, because starting the edit may refill FText from the field.
    std::string wanted = FText;
    FBinding.ChangeMade(FReadOnly, [&] { TCustomEdit::SetText(wanted); });
  }
  // The base Change runs for field-driven and user changes alike.
  TCustomEdit::Change();
}

// User input is allowed only when BeginChange succeeds, which also starts the edit.
bool TDBEdit::CanEditByUser() {
  return FBinding.BeginChange(FReadOnly);
}

void TDBEdit::KeyDown(uint16_t& AKey, TShiftState AShift) {
  TCustomEdit::KeyDown(AKey, AShift);
  // Checked after the base handler; AKey is set to 0 so the key is treated as handled.
  if (AKey == VK_ESCAPE && FBinding.Link.IsModified()) {
    FBinding.Link.Reset();  // Escape drops the change
    AKey = 0;
  }
}

void TDBEdit::UpdateData() {
  // SetText lets the field parse the edit text.
  if (db::TField* f = Field()) f->SetText(FText);
}

void TDBEdit::DoEnter() {
  // Entering switches the shown value to the edit text, unless an unsaved change is pending.
  if (!FBinding.Link.IsModified()) DataChange();
  TCustomEdit::DoEnter();
}

// If UpdateRecord throws, focus goes back to the edit and the exception propagates, so the base
// DoExit is skipped.
void TDBEdit::DoExit() {
  try {
    FBinding.Link.UpdateRecord();
  } catch (...) {
    if (CanFocus()) SetFocus();
    throw;
  }
  // After leaving, the field's display text is shown again.
  if (!FBinding.Link.IsModified()) DataChange();
  TCustomEdit::DoExit();
}

// ---------------------------------------------------------------------------

const TClassInfo& TDBMemo::StaticClass() {
  static TClassInfo info = [] {
    TClassInfo c("TDBMemo", &TCustomMemo::StaticClass(), FactoryOf<TDBMemo>());
    AddDataProperties<TDBMemo>(c);
    return c;
  }();
  return info;
}

TDBMemo::TDBMemo(TComponent* AOwner) : TCustomMemo(AOwner) {
  FBinding.Link.OnDataChange = [this] { DataChange(); };
  FBinding.Link.OnUpdateData = [this] { UpdateData(); };
}

// Memo text is the field's AsString, with no edit/display distinction.
void TDBMemo::DataChange() {
  db::TField* f = Field();
  FBinding.Fill([&] { TCustomMemo::SetText(f ? f->AsString() : std::string()); });
}

void TDBMemo::Change() {
  if (!FBinding.Filling) {
    std::string wanted = FText;
    FBinding.ChangeMade(FReadOnly, [&] { TCustomMemo::SetText(wanted); });
  }
  TCustomMemo::Change();
}

bool TDBMemo::CanEditByUser() {
  return FBinding.BeginChange(FReadOnly);
}

void TDBMemo::KeyDown(uint16_t& AKey, TShiftState AShift) {
  TCustomMemo::KeyDown(AKey, AShift);
  if (AKey == VK_ESCAPE && FBinding.Link.IsModified()) {
    FBinding.Link.Reset();
    AKey = 0;
  }
}

void TDBMemo::UpdateData() {
  if (db::TField* f = Field()) f->SetAsString(FText);
}

// Unlike TDBEdit, no refill after the record is updated.
void TDBMemo::DoExit() {
  try {
    FBinding.Link.UpdateRecord();
  } catch (...) {
    if (CanFocus()) SetFocus();
    throw;
  }
  TCustomMemo::DoExit();
}

// ---------------------------------------------------------------------------

namespace {
// The alternatives of a ValueChecked / ValueUnchecked list.
std::vector<std::string> SplitValues(const std::string& AList) {
  // Splits on ';' and keeps empty pieces: "a;;b" gives "a", "", "b", and "" gives one empty
  // string, so the result is never empty.
  std::vector<std::string> out;
  std::string cur;
  for (char ch : AList) {
    if (ch == ';') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  out.push_back(cur);
  return out;
}
bool InList(const std::string& AValue, const std::string& AList) {
  for (const auto& v : SplitValues(AList))
    if (SameText(AnsiUpperCase(v), AnsiUpperCase(AValue))) return true;
  return false;
}
}  // namespace

const TClassInfo& TDBCheckBox::StaticClass() {
  static TClassInfo info = [] {
    TClassInfo c("TDBCheckBox", &TCustomCheckBox::StaticClass(), FactoryOf<TDBCheckBox>());
    AddDataProperties<TDBCheckBox>(c);
    c.AddProperty(CORE_PROP(TDBCheckBox, std::string, "ValueChecked", TPropKind::String, "string",
                            ValueChecked, SetValueChecked));
    c.AddProperty(CORE_PROP(TDBCheckBox, std::string, "ValueUnchecked", TPropKind::String, "string",
                            ValueUnchecked, SetValueUnchecked));
    return c;
  }();
  return info;
}

TDBCheckBox::TDBCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner) {
  FBinding.Link.OnDataChange = [this] { DataChange(); };
  FBinding.Link.OnUpdateData = [this] { UpdateData(); };
}

// A new list re-reads the field at once.
void TDBCheckBox::SetValueChecked(const std::string& AValue) {
  FValueChecked = AValue;
  DataChange();
}

void TDBCheckBox::SetValueUnchecked(const std::string& AValue) {
  FValueUnchecked = AValue;
  DataChange();
}

// Null field: grayed if AllowGrayed, else unchecked. Boolean fields use AsBoolean. Other fields
// match their text against ValueChecked first, then ValueUnchecked, e.g. ValueChecked "Y;Yes" and
// text "yes" gives cbChecked. Unmatched text is grayed only with AllowGrayed. No field means
// unchecked.
void TDBCheckBox::DataChange() {
  db::TField* f = Field();
  TCheckBoxState st = cbUnchecked;
  if (f && !f->IsNull()) {
    if (f->DataType() == db::TFieldType::ftBoolean)
      st = f->AsBoolean() ? cbChecked : cbUnchecked;
    else if (InList(f->Text(), FValueChecked))
      st = cbChecked;
    else if (InList(f->Text(), FValueUnchecked))
      st = cbUnchecked;
    else
      st = FAllowGrayed ? cbGrayed : cbUnchecked;
  } else if (f && FAllowGrayed) {
    st = cbGrayed;
  }
  FBinding.Fill([&] { TCustomCheckBox::SetState(st); });
}

// A user change must start the edit before the state moves, so a refused change leaves the box as
// it was; during a fill the state is simply set.
void TDBCheckBox::SetState(TCheckBoxState AValue) {
  if (AValue == FState) return;
  if (!FBinding.Filling) {
    if (!FBinding.BeginChange(FReadOnly)) return;  // the field cannot change now
    TCustomCheckBox::SetState(AValue);
    FBinding.Link.Modified();
    return;
  }
  TCustomCheckBox::SetState(AValue);
}

// Toggling is refused while the field cannot change.
void TDBCheckBox::Toggle() {
  if (!FBinding.BeginChange(FReadOnly)) return;
  TCustomCheckBox::Toggle();
}

// Grayed writes null. Boolean fields get the checked flag. Others get the first alternative of the
// matching list, e.g. "Y;Yes" writes "Y".
void TDBCheckBox::UpdateData() {
  db::TField* f = Field();
  if (!f) return;
  if (FState == cbGrayed) {
    f->Clear();
  } else if (f->DataType() == db::TFieldType::ftBoolean) {
    f->SetAsBoolean(FState == cbChecked);
  } else {
    f->SetText(SplitValues(FState == cbChecked ? FValueChecked : FValueUnchecked).front());
  }
}

// No focus handling here: an exception from UpdateRecord propagates and skips the base DoExit.
void TDBCheckBox::DoExit() {
  FBinding.Link.UpdateRecord();
  TCustomCheckBox::DoExit();
}

// ---------------------------------------------------------------------------

const TClassInfo& TDBComboBox::StaticClass() {
  static TClassInfo info = [] {
    TClassInfo c("TDBComboBox", &TCustomComboBox::StaticClass(), FactoryOf<TDBComboBox>());
    AddDataProperties<TDBComboBox>(c);
    return c;
  }();
  return info;
}

TDBComboBox::TDBComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {
  FBinding.Link.OnDataChange = [this] { DataChange(); };
  FBinding.Link.OnUpdateData = [this] { UpdateData(); };
}

// In drop-down list style the item whose text matches the field is selected; other styles show the
// field text directly.
void TDBComboBox::DataChange() {
  db::TField* f = Field();
  std::string text = f ? f->Text() : std::string();
  FBinding.Fill([&] {
    if (FStyle == csDropDownList)
      SetItemIndex(FItems.IndexOf(text));
    else
      TCustomComboBox::SetText(text);
  });
}

// Both text and index are captured, so the restore matches the style. No read-only state is
// passed.
void TDBComboBox::Change() {
  if (!FBinding.Filling) {
    std::string wanted = FText;
    int index = FItemIndex;
    FBinding.ChangeMade(false, [&] {
      if (FStyle == csDropDownList)
        SetItemIndex(index);
      else
        TCustomComboBox::SetText(wanted);
    });
  }
  TCustomComboBox::Change();
}

bool TDBComboBox::CanEditByUser() {
  return FBinding.BeginChange(false);
}

// The combo's text is written whatever the style.
void TDBComboBox::UpdateData() {
  if (db::TField* f = Field()) f->SetText(FText);
}

void TDBComboBox::DoExit() {
  FBinding.Link.UpdateRecord();
  TCustomComboBox::DoExit();
}

// ---------------------------------------------------------------------------

const TClassInfo& TDBLookupComboBox::StaticClass() {
  static TClassInfo info = [] {
    TClassInfo c("TDBLookupComboBox", &TCustomComboBox::StaticClass(),
                 FactoryOf<TDBLookupComboBox>());
    AddDataProperties<TDBLookupComboBox>(c);
    c.AddProperty(MakeProp<TDBLookupComboBox, db::TDataSource*>(
        "ListSource", TPropKind::Component, "TDataSource",
        [](const TDBLookupComboBox& o) { return o.ListSource(); },
        [](TDBLookupComboBox& o, db::TDataSource* v) { o.SetListSource(v); }));
    c.AddProperty(CORE_PROP(TDBLookupComboBox, std::string, "ListField", TPropKind::String,
                            "string", ListField, SetListField));
    c.AddProperty(CORE_PROP(TDBLookupComboBox, std::string, "KeyField", TPropKind::String, "string",
                            KeyField, SetKeyField));
    return c;
  }();
  return info;
}

TDBLookupComboBox::TDBLookupComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {
  // Always list style: the user picks a key, never types one.
  FStyle = csDropDownList;
  FBinding.Link.OnDataChange = [this] { DataChange(); };
}

// The list link is detached here; FBinding detaches itself.
TDBLookupComboBox::~TDBLookupComboBox() {
  FListLink.SetDataSource(nullptr);
}

void TDBLookupComboBox::SetListSource(db::TDataSource* AValue) {
  FListLink.SetDataSource(AValue);
  RefreshList();
}

void TDBLookupComboBox::SetListField(const std::string& AValue) {
  FListField = AValue;
  RefreshList();
}

void TDBLookupComboBox::SetKeyField(const std::string& AValue) {
  FKeyField = AValue;
  RefreshList();
}

// The shown field is the part of ListField before the first ';': "Name;City" gives "Name"; without
// ';' the whole string.
std::string TDBLookupComboBox::DisplayFieldName() const {
  size_t semi = FListField.find(';');
  return semi == std::string::npos ? FListField : FListField.substr(0, semi);
}

// No refresh while the control is being destroyed. The list stays empty unless the list dataset is
// active, both field names are set and both fields exist.
void TDBLookupComboBox::RefreshList() {
  if (Destroying()) return;
  db::TDataSet* ds = FListLink.DataSet();
  std::vector<db::TValue> keys;
  TStrings items;
  if (ds && ds->Active() && !FKeyField.empty() && !FListField.empty()) {
    db::TField* key = ds->FindField(FKeyField);
    db::TField* shown = ds->FindField(DisplayFieldName());
    if (key && shown) {
      // Read by record number: the list dataset's cursor and state stay as
      // they are (another form may be editing one of its records).
      int count = ds->RecordCount();
      keys.reserve(static_cast<size_t>(count));
      // Record numbers run from 1 to RecordCount; FKeys[i] is the key of item i.
      for (int rec = 1; rec <= count; ++rec) {
        keys.push_back(ds->RowValue(rec, *key));
        items.Add(ds->RowDisplayText(rec, *shown));
      }
    }
  }
  FKeys = std::move(keys);
  // Filling is raised so the new items do not count as a user edit.
  FBinding.Filling = true;
  FItems.Assign(items);
  FBinding.Filling = false;
  // The current key is selected again: the bound field's value, or without a field the last key
  // given.
  ShowKey(Field() ? Field()->Value() : FKeyValue);
}

// Linear search with SameValue, so an integer key matches a double key. A null key or an unlisted
// key selects -1, but FKeyValue still keeps it, so a later RefreshList can select it once the list
// holds it.
void TDBLookupComboBox::ShowKey(const db::TValue& AKey) {
  int index = -1;
  if (!db::IsNullValue(AKey))
    for (size_t i = 0; i < FKeys.size(); ++i)
      if (SameValue(FKeys[i], AKey)) {
        index = static_cast<int>(i);
        break;
      }
  FKeyValue = AKey;
  FBinding.Filling = true;
  SetItemIndex(index);
  FBinding.Filling = false;
}

void TDBLookupComboBox::DataChange() {
  ShowKey(Field() ? Field()->Value() : db::TValue{});
}

// The selected item's key, or when nothing valid is selected the last key given.
db::TValue TDBLookupComboBox::KeyValue() const {
  if (FItemIndex >= 0 && FItemIndex < static_cast<int>(FKeys.size())) return FKeys[FItemIndex];
  return FKeyValue;
}

void TDBLookupComboBox::SetKeyValue(const db::TValue& AValue) {
  ShowKey(AValue);
}

// Without a data source the control is a plain key picker, limited only by ReadOnly.
bool TDBLookupComboBox::CanEditByUser() {
  if (FReadOnly) return false;
  if (!FBinding.DataSource()) return true;  // a plain list of keys
  return FBinding.BeginChange(false);
}

void TDBLookupComboBox::SelectByUser(int AIndex) {
  // Indexes outside FKeys throw EToolkitError.
  if (AIndex < 0 || AIndex >= static_cast<int>(FKeys.size()))
    throw EToolkitError("Índice de item fora dos limites: " + std::to_string(AIndex));
  // Refused picks report an ItemIndex change while FItemIndex stays as it was.
  if (!CanEditByUser()) {
    Changed(TControlChange::ItemIndex);
    return;
  }
  // The chosen key goes into the field at once.
  if (db::TField* f = Field()) f->SetValue(FKeys[AIndex]);
  FKeyValue = FKeys[AIndex];
  SetItemIndex(AIndex);
  // Click and then Select fire only after the field, FKeyValue and the selection are all set.
  Click();
  Select();
}

// ---------------------------------------------------------------------------

const TClassInfo& TDBImage::StaticClass() {
  static TClassInfo info = [] {
    TClassInfo c("TDBImage", &TCustomControl::StaticClass(), FactoryOf<TDBImage>());
    AddDataProperties<TDBImage>(c);
    c.AddProperty(
        CORE_PROP(TDBImage, bool, "Stretch", TPropKind::Bool, "Boolean", Stretch, SetStretch));
    c.AddProperty(
        CORE_PROP(TDBImage, bool, "Center", TPropKind::Bool, "Boolean", Center, SetCenter));
    c.AddProperty(CORE_PROP(TDBImage, bool, "Proportional", TPropKind::Bool, "Boolean",
                            Proportional, SetProportional));
    c.AddProperty(
        CORE_PROP(TDBImage, bool, "ReadOnly", TPropKind::Bool, "Boolean", ReadOnly, SetReadOnly));
    return c;
  }();
  return info;
}

TDBImage::TDBImage(TComponent* AOwner) : TCustomControl(AOwner) {
  // Default size is 105 by 105.
  FWidth = 105;
  FHeight = 105;
  FColor = clWindow;
  SetTabStop(true);
  FPicture.OnChange = [this] { PictureChanged(); };
  FBinding.Link.OnDataChange = [this] { DataChange(); };
  FBinding.Link.OnUpdateData = [this] { UpdateData(); };
}

// Display options only trigger a redraw of the picture.
void TDBImage::SetStretch(bool AValue) {
  FStretch = AValue;
  Changed(TControlChange::Picture);
}
void TDBImage::SetCenter(bool AValue) {
  FCenter = AValue;
  Changed(TControlChange::Picture);
}
void TDBImage::SetProportional(bool AValue) {
  FProportional = AValue;
  Changed(TControlChange::Picture);
}

// The target rectangle comes from the picture size, the client size and the three display flags.
TRect TDBImage::PictureRect() const {
  return PictureDestRect(FPicture.Width(), FPicture.Height(), ClientWidth(), ClientHeight(),
                         FStretch, FCenter, FProportional);
}

// No field or a null field clears the picture; otherwise the field's bytes are copied into a
// string for LoadFromData.
void TDBImage::DataChange() {
  db::TField* f = Field();
  FBinding.Fill([&] {
    if (!f || f->IsNull()) {
      FPicture.Clear();
    } else {
      db::TBytes bytes = f->AsBytes();
      std::string data(bytes.begin(), bytes.end());
      try {
        FPicture.LoadFromData(data);
      } catch (const EInvalidGraphic&) {
        // Bytes that are no picture show as an empty image.
        FPicture.Clear();
      }
    }
  });
  Changed(TControlChange::Picture);
}

// FPicture.OnChange ends here, including for loads inside Fill, which stop early. A user change
// saves a copy of the new picture for ChangeMade's restore; if the field cannot change, the stored
// picture is shown again and EToolkitError is thrown.
void TDBImage::PictureChanged() {
  Changed(TControlChange::Picture);
  if (FBinding.Filling) return;
  TPicture wanted;
  wanted.Assign(FPicture);
  if (!FBinding.ChangeMade(FReadOnly, [&] { FPicture.Assign(wanted); })) {
    DataChange();  // show the stored picture again
    throw EToolkitError("A imagem não pode ser alterada agora");
  }
  Changed(TControlChange::Picture);
}

// An empty picture writes null, otherwise the picture's data as bytes.
void TDBImage::UpdateData() {
  db::TField* f = Field();
  if (!f) return;
  if (FPicture.Empty())
    f->Clear();
  else
    f->SetAsBytes(db::TBytes(FPicture.Data().begin(), FPicture.Data().end()));
}

void TDBImage::PasteFromClipboard() {
  if (!Clipboard()->HasFormat(CF_BITMAP)) return;
  // The assignment goes through PictureChanged, so a paste can be refused and throw.
  Clipboard()->AssignTo(FPicture);
}

void TDBImage::CopyToClipboard() {
  if (FPicture.Empty()) return;
  // Only PNG pictures are copied; other formats do nothing.
  if (FPicture.Format() == pfPNG) Clipboard()->Assign(FPicture);
}

void TDBImage::CutToClipboard() {
  CopyToClipboard();
  // The clear is a picture change like a paste, so a cut on a field that cannot change can throw
  // after the copy.
  FPicture.Clear();
}

void TDBImage::KeyDown(uint16_t& AKey, TShiftState AShift) {
  TCustomControl::KeyDown(AKey, AShift);
  // A key the base handler consumed (AKey 0) is left alone.
  if (AKey == 0) return;
  bool ctrl = AShift & ssCtrl;
  // Paste: Ctrl+V or Shift+Insert. Copy: Ctrl+C or Ctrl+Insert. Cut: Ctrl+X or Shift+Delete.
  if ((ctrl && AKey == 'V') || ((AShift & ssShift) && AKey == VK_INSERT)) {
    PasteFromClipboard();
    AKey = 0;
  } else if ((ctrl && AKey == 'C') || (ctrl && AKey == VK_INSERT)) {
    CopyToClipboard();
    AKey = 0;
  } else if ((ctrl && AKey == 'X') || ((AShift & ssShift) && AKey == VK_DELETE)) {
    CutToClipboard();
    AKey = 0;
  } else if (AKey == VK_ESCAPE && FBinding.Link.IsModified()) {
    FBinding.Link.Reset();
    AKey = 0;
  }
}

// An exception from UpdateRecord propagates and skips the base DoExit.
void TDBImage::DoExit() {
  FBinding.Link.UpdateRecord();
  TCustomControl::DoExit();
}

}  // namespace ui
