// SQL text scanning: named parameters and the base table of a statement,
// read past quoted text and comments.
#pragma once

#include <string>
#include <vector>

namespace db {

// Replaces the :NAME parameters of a statement by ? and lists their names in
// order (skipping quoted text and comments).
std::string ParseSqlParams(const std::string& ASQL, std::vector<std::string>& ANames);
// The table named right after the first FROM of a SELECT, upper-cased.
std::string SqlBaseTable(const std::string& ASQL);

}  // namespace db
