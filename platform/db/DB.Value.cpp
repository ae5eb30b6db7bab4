// Values and their types.
#include "platform/db/DB.Value.h"

namespace db {

bool IsIntegerType(TFieldType t) {
  return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftLargeint;
}

bool IsFloatType(TFieldType t) {
  return t == TFieldType::ftFloat || t == TFieldType::ftDate || t == TFieldType::ftTime ||
         t == TFieldType::ftDateTime;
}

bool IsTextType(TFieldType t) {
  return t == TFieldType::ftString || t == TFieldType::ftMemo;
}

bool IsNullValue(const TValue& v) {
  return std::holds_alternative<std::monostate>(v);
}

const char* StateName(TDataSetState AState) {
  switch (AState) {
    case TDataSetState::dsInactive:
      return "Inactive";
    case TDataSetState::dsBrowse:
      return "Browse";
    case TDataSetState::dsEdit:
      return "Edit";
    case TDataSetState::dsInsert:
      return "Insert";
  }
  // Reached only for a value outside the enumeration.
  return "";
}

// Wraps the text as it stands; quote characters inside it are not doubled.
std::string Quoted(const std::string& AText) {
  return "'" + AText + "'";
}

}  // namespace db
