// Fields: values of the current record converted to and from each type.
#include "platform/db/DB.Fields.h"

#include <cmath>

#include "platform/db/DB.DataSet.h"
#include "platform/db/DB.Format.h"

namespace db {

std::string InvalidValueMessage(const TField& AField, const std::string& AText) {
  // The field is named by its display label, which falls back to the field name.
  return "'" + AText + "' não é um valor válido para o campo " + Quoted(AField.GetDisplayLabel());
}

namespace {

EDatabaseError ConversionError(const TField& f, const std::string& text) {
  return EDatabaseError(InvalidValueMessage(f, text));
}

}  // namespace

TField::TField(TDataSet& ADataSet, std::string AFieldName, TFieldType ADataType, int ASize)
    : FDataSet(ADataSet), FFieldName(std::move(AFieldName)), FDataType(ADataType), FSize(ASize) {
  // Number types and the date and time types kept as doubles are right-justified; the rest stay
  // left-justified.
  if (IsIntegerType(ADataType) || IsFloatType(ADataType)) Alignment = TAlignment::taRightJustify;
}

TValue TField::Value() const {
  return FDataSet.GetFieldValue(*this);
}

void TField::SetValue(const TValue& AValue) {
  TValue v = AValue;
  // Bring the value to the alternative the field's type keeps.
  if (!IsNullValue(v)) {
    if (IsTextType(FDataType)) {
      if (!std::holds_alternative<std::string>(v)) {
        // The copy is needed because assigning to v destroys the alternative the pointer refers
        // to; 42 becomes "42", true becomes "True".
        TValue saved = v;
        if (auto i = std::get_if<int64_t>(&saved))
          v = std::to_string(*i);
        else if (auto d = std::get_if<double>(&saved))
          v = FloatToStr(*d);
        else if (auto b = std::get_if<bool>(&saved))
          v = std::string(*b ? "True" : "False");
        else if (auto by = std::get_if<TBytes>(&saved))
          v = std::string(by->begin(), by->end());
      }
      // An empty text is no value: required checks treat it as missing.
      if (std::get<std::string>(v).empty()) v = TValue{};
    } else if (IsIntegerType(FDataType)) {
      // A double is rounded half away from zero (2.5 to 3, -2.5 to -3), a bool gives 0 or 1, and
      // text must parse or the text is quoted in the error; any other kind reports "?".
      if (auto d = std::get_if<double>(&v))
        v = static_cast<int64_t>(std::llround(*d));
      else if (auto b = std::get_if<bool>(&v))
        v = int64_t(*b);
      else if (auto s = std::get_if<std::string>(&v)) {
        int64_t i;
        if (!ParseIntText(*s, i)) throw ConversionError(*this, *s);
        v = i;
      } else if (!std::holds_alternative<int64_t>(v)) {
        throw ConversionError(*this, "?");
      }
    } else if (IsFloatType(FDataType)) {
      if (auto i = std::get_if<int64_t>(&v))
        v = static_cast<double>(*i);
      else if (auto s = std::get_if<std::string>(&v)) {
        double d;
        // ftFloat parses a number; the other types kept as doubles parse date and time text.
        bool ok =
            FDataType == TFieldType::ftFloat ? ParseFloatText(*s, d) : TryStrToDateTime(*s, d);
        if (!ok) throw ConversionError(*this, *s);
        v = d;
      } else if (!std::holds_alternative<double>(v)) {
        throw ConversionError(*this, "?");
      }
    } else if (FDataType == TFieldType::ftBoolean) {
      // Text reads as true only for "True" in any case or "1"; any other text is false, not an
      // error.
      if (auto i = std::get_if<int64_t>(&v))
        v = *i != 0;
      else if (auto s = std::get_if<std::string>(&v))
        v = core::SameText(*s, "True") || *s == "1";
    } else if (FDataType == TFieldType::ftBlob) {
      // An empty blob, like an empty text, is stored as null.
      if (auto s = std::get_if<std::string>(&v)) v = TBytes(s->begin(), s->end());
      if (std::get<TBytes>(v).empty()) v = TValue{};
    }
  }
  // The converted value goes to the dataset, which stores it for the current or edited record.
  FDataSet.SetFieldValue(*this, v);
}

bool TField::IsNull() const {
  return IsNullValue(Value());
}

std::string TField::AsString() const {
  return TextOf(Value());
}

std::string TField::TextOf(const TValue& v) const {
  if (auto s = std::get_if<std::string>(&v)) return *s;
  if (auto i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  // A double is written as a date, time or date-time for those field types, else as a number.
  if (auto d = std::get_if<double>(&v)) {
    switch (FDataType) {
      case TFieldType::ftDate:
        return DateToStr(*d);
      case TFieldType::ftTime:
        return TimeToStr(*d);
      case TFieldType::ftDateTime:
        return DateTimeToStr(*d);
      default:
        return FloatToStr(*d);
    }
  }
  if (auto b = std::get_if<bool>(&v)) return *b ? "True" : "False";
  if (auto by = std::get_if<TBytes>(&v)) return std::string(by->begin(), by->end());
  return "";
}

void TField::SetAsString(const std::string& AValue) {
  // Empty text clears a non-text field rather than failing to parse; a text field gets null anyway
  // through SetValue.
  if (AValue.empty() && !IsTextType(FDataType)) {
    Clear();
    return;
  }
  SetValue(AValue);
}

int64_t TField::AsLargeInt() const {
  TValue v = Value();
  if (auto i = std::get_if<int64_t>(&v)) return *i;
  // A double rounds like SetValue does, so 2.5 reads as 3.
  if (auto d = std::get_if<double>(&v)) return static_cast<int64_t>(std::llround(*d));
  if (auto b = std::get_if<bool>(&v)) return *b;
  if (auto s = std::get_if<std::string>(&v)) {
    int64_t i;
    if (!ParseIntText(*s, i)) throw ConversionError(*this, *s);
    return i;
  }
  // Null or bytes read as 0.
  return 0;
}

void TField::SetAsLargeInt(int64_t AValue) {
  SetValue(AValue);
}

double TField::AsFloat() const {
  TValue v = Value();
  if (auto d = std::get_if<double>(&v)) return *d;
  if (auto i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  if (auto s = std::get_if<std::string>(&v)) {
    double d;
    if (!ParseFloatText(*s, d)) throw ConversionError(*this, *s);
    return d;
  }
  // Null, a bool or bytes read as 0.
  return 0;
}

void TField::SetAsFloat(double AValue) {
  SetValue(AValue);
}

TDateTime TField::AsDateTime() const {
  TValue v = Value();
  if (auto d = std::get_if<double>(&v)) return *d;
  if (auto s = std::get_if<std::string>(&v)) {
    double d;
    if (!TryStrToDateTime(*s, d)) throw ConversionError(*this, *s);
    return d;
  }
  // Any value other than a double or text reads as 0.
  return 0;
}

void TField::SetAsDateTime(TDateTime AValue) {
  SetValue(AValue);
}

bool TField::AsBoolean() const {
  TValue v = Value();
  if (auto b = std::get_if<bool>(&v)) return *b;
  if (auto i = std::get_if<int64_t>(&v)) return *i != 0;
  // Text, null and doubles read as false.
  return false;
}

void TField::SetAsBoolean(bool AValue) {
  SetValue(AValue);
}

TBytes TField::AsBytes() const {
  TValue v = Value();
  if (auto b = std::get_if<TBytes>(&v)) return *b;
  if (auto s = std::get_if<std::string>(&v)) return TBytes(s->begin(), s->end());
  return {};
}

void TField::SetAsBytes(const TBytes& AValue) {
  SetValue(AValue);
}

std::string TField::DisplayTextOf(const TValue& v) const {
  if (IsNullValue(v)) return "";
  // The display format applies to integers and to ftFloat doubles only, so dates keep the date
  // text of TextOf.
  if (!DisplayFormat.empty()) {
    if (auto i = std::get_if<int64_t>(&v)) return FormatInteger(DisplayFormat, *i);
    if (auto d = std::get_if<double>(&v); d && FDataType == TFieldType::ftFloat)
      return FormatFloat(DisplayFormat, *d);
  }
  if (FDataType == TFieldType::ftBlob) return "(BLOB)";
  if (FDataType == TFieldType::ftMemo) return "(MEMO)";
  return TextOf(v);
}

void TField::SetText(const std::string& AText) {
  SetAsString(AText);
}

bool TField::CanModify() const {
  // An inactive dataset makes every field unmodifiable, whatever ReadOnly says.
  return !ReadOnly && FDataSet.Active();
}

}  // namespace db
