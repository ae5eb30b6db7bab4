// A row the page posts from the data grid, read and written: its cells are
// checked and converted, one converter per field type, into the changes to
// make or the Portuguese reason the row is refused; the changes are then
// written into the record in one edit that is posted, or cancelled whole.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "orvane/server/Orvane.Util.h"
#include "platform/db/DB.h"

namespace orvane {

class TOrvaneDBGridColumns;

// A whole decimal number, blanks around allowed; false for anything else.
bool ReadGridInteger(const std::string& AText, int64_t& AValue);
// The same within the range of int.
bool ReadGridInt(const std::string& AText, int& AValue);
// The text of a posted JSON value ("" for null).
std::string PostedText(const nlohmann::json& AValue);

// One field to change, with the value it takes.
struct TCellChange {
  enum class TKind { Clear, Text, Integer, Number, DateTime, Value };
  db::TField* Field = nullptr;
  TKind Kind = TKind::Text;
  std::string Text;
  int64_t Integer = 0;
  double Number = 0;  // a number, or a date and time
  db::TValue Value;
};

// What a posted row asks for: the changes, or why it is refused (then
// Changes is empty and nothing may be written).
struct TCellPostParse {
  std::vector<TCellChange> Changes;
  std::string Error;
};

// Reads the cells of ARow (members named by a column's page name or field;
// the row's own members and unknown names are passed over) against record
// ARecNo of ADataSet, which stays where it is. A cell that only repeats the
// record's value changes nothing. Numbers are read with ASettings.
TCellPostParse ParseCellPost(const nlohmann::json& ARow, const TOrvaneDBGridColumns& AColumns,
                             db::TDataSet& ADataSet, int ARecNo, const TFormatSettings& ASettings);

// Writes AChanges into the dataset's current record in one edit and posts
// it; on failure the edit is cancelled and the message returned ("" when
// written).
std::string ApplyCellChanges(db::TDataSet& ADataSet, const std::vector<TCellChange>& AChanges);

}  // namespace orvane
