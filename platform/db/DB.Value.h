// Values and their types: the field types, the value a field or parameter
// holds, the dataset states and flags, and the data-access error.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/db/DateTime.h"

namespace db {

using TBytes = std::vector<uint8_t>;

// A data-access failure. The message is meant for the user (Portuguese).
class EDatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TDataSet;

// A post refused for a required field left empty: says which field, so that
// the control showing it can take the focus.
class ERequiredField : public EDatabaseError {
 public:
  ERequiredField(const std::string& AMessage, const TDataSet* ADataSet, std::string AFieldName)
      : EDatabaseError(AMessage), DataSet(ADataSet), FieldName(std::move(AFieldName)) {}
  const TDataSet* DataSet;
  std::string FieldName;
};

enum class TFieldType {
  ftUnknown,
  ftString,  // text (UTF-8 in memory)
  ftMemo,    // text BLOB
  ftSmallint,
  ftInteger,
  ftLargeint,
  ftFloat,
  ftBoolean,
  ftDate,
  ftTime,
  ftDateTime,  // TIMESTAMP
  ftBlob,      // raw bytes
};

// A field or parameter value. Dates and times are TDateTime values in the
// double slot; the field's type tells them apart from plain numbers.
using TValue = std::variant<std::monostate, bool, int64_t, double, std::string, TBytes>;

bool IsNullValue(const TValue& v);

// Which alternative of TValue a field type keeps: integers int64_t, floats,
// dates and times double, texts std::string.
bool IsIntegerType(TFieldType AType);
bool IsFloatType(TFieldType AType);
bool IsTextType(TFieldType AType);

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

// Which fields take part in written changes.
enum TProviderFlag : unsigned { pfInUpdate = 1, pfInWhere = 2, pfInKey = 4, pfHidden = 8 };
using TProviderFlags = unsigned;

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// A data field holds a column of the rows; a lookup field shows, for each
// row, a value found in another dataset.
enum class TFieldKind { fkData, fkLookup };

const char* StateName(TDataSetState AState);

// A name or value as data-access messages quote it: 'NOME'.
std::string Quoted(const std::string& AText);

}  // namespace db
