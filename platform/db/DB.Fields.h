// Fields: one column of a dataset's rows, its definition (label, format,
// flags), and its value in the current record read and written as each type.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/db/DB.Value.h"

namespace db {

class TDataSet;

class TField {
 public:
  TField(TDataSet& ADataSet, std::string AFieldName, TFieldType ADataType, int ASize);

  TDataSet& DataSet() const { return FDataSet; }
  const std::string& FieldName() const { return FFieldName; }
  TFieldType DataType() const { return FDataType; }
  int Size() const { return FSize; }
  int Index() const { return FIndex; }

  // Properties of the field definition.
  std::string DisplayLabel;  // defaults to the field name when empty
  std::string DisplayFormat;
  int DisplayWidth = 0;
  bool Required = false;
  bool ReadOnly = false;
  bool Visible = true;
  // A value the database assigns on insert (a generated key): the required
  // check lets a new row through with it empty.
  bool AutoGenerateValue = false;
  TProviderFlags ProviderFlags = pfInUpdate | pfInWhere;
  TAlignment Alignment = TAlignment::taLeftJustify;
  std::function<void(TField& Sender)> OnChange;

  // A lookup field (see TDataSet::AddLookupField): its value in a row is
  // LookupResultField of the first row of LookupDataSet whose
  // LookupKeyFields equals this dataset's field KeyFields in that row (one
  // field each); null when there is none or LookupDataSet is not active.
  // Setting it sets KeyFields to the key of the first lookup row showing
  // that value. It is never stored.
  TFieldKind FieldKind = TFieldKind::fkData;
  TDataSet* LookupDataSet = nullptr;
  std::string KeyFields;
  std::string LookupKeyFields;
  std::string LookupResultField;

  const std::string& GetDisplayLabel() const {
    return DisplayLabel.empty() ? FFieldName : DisplayLabel;
  }

  // The value of the current record (or of the record being edited).
  TValue Value() const;
  void SetValue(const TValue& AValue);
  bool IsNull() const;
  void Clear() { SetValue(TValue{}); }

  std::string AsString() const;
  void SetAsString(const std::string& AValue);
  int AsInteger() const { return static_cast<int>(AsLargeInt()); }
  void SetAsInteger(int AValue) { SetAsLargeInt(AValue); }
  int64_t AsLargeInt() const;
  void SetAsLargeInt(int64_t AValue);
  double AsFloat() const;
  void SetAsFloat(double AValue);
  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime AValue);
  bool AsBoolean() const;
  void SetAsBoolean(bool AValue);
  TBytes AsBytes() const;
  void SetAsBytes(const TBytes& AValue);

  // The value as shown in a grid or label (display format applied).
  std::string DisplayText() const { return DisplayTextOf(Value()); }
  // The value as edited in a text box; SetText parses it for the field type.
  std::string Text() const { return AsString(); }
  void SetText(const std::string& AText);
  // The same texts for any value of this field (a row read by record number).
  std::string DisplayTextOf(const TValue& AValue) const;
  std::string TextOf(const TValue& AValue) const;

  bool CanModify() const;

 private:
  friend class TDataSet;
  TDataSet& FDataSet;
  std::string FFieldName;
  TFieldType FDataType;
  int FSize;
  int FIndex = -1;
};

// The refusal of a text that is not a value of the field's type ("'abc' não
// é um valor válido para o campo 'Quantidade'"), as the field's own
// conversion words it.
std::string InvalidValueMessage(const TField& AField, const std::string& AText);

}  // namespace db
