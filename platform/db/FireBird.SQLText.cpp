// SQL text scanning.
#include "platform/db/FireBird.SQLText.h"

#include <algorithm>
#include <cctype>

namespace db {

namespace {

bool IdentStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

// Calls AOnCode for each stretch of SQL outside quotes and comments. Quoted
// text and comments go to the output as they are or, with ABlank, as spaces
// (a quoted name keeps its quotes), so that nothing in them reads as code.
template <class F>
std::string ScanSql(const std::string& s, F&& AOnCode, bool ABlank = false) {
  std::string out;
  auto other = [&](size_t AFrom, size_t ALength) {
    if (!ABlank) {
      out.append(s, AFrom, ALength);
      return;
    }
    for (size_t k = AFrom; k < AFrom + ALength; ++k)
      out += s[AFrom] == '"' && s[k] == '"' ? '"' : ' ';
  };
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '\'' || c == '"') {
      size_t j = i + 1;
      while (j < s.size()) {
        if (s[j] == c) {
          if (j + 1 < s.size() && s[j + 1] == c) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      other(i, std::min(j + 1, s.size()) - i);
      i = j + 1;
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      size_t j = s.find('\n', i);
      if (j == std::string::npos) j = s.size();
      other(i, j - i);
      i = j;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      size_t j = s.find("*/", i + 2);
      j = j == std::string::npos ? s.size() : j + 2;
      other(i, j - i);
      i = j;
    } else {
      i = AOnCode(s, i, out);
    }
  }
  return out;
}

}  // namespace

std::string ParseSqlParams(const std::string& ASQL, std::vector<std::string>& ANames) {
  ANames.clear();
  return ScanSql(ASQL, [&](const std::string& s, size_t i, std::string& out) {
    if (s[i] == ':' && i + 1 < s.size() && IdentStart(s[i + 1])) {
      size_t j = i + 1;
      while (j < s.size() && IdentChar(s[j])) ++j;
      ANames.push_back(s.substr(i + 1, j - i - 1));
      out += '?';
      return j;
    }
    out += s[i];
    return i + 1;
  });
}

std::string SqlBaseTable(const std::string& ASQL) {
  // Blank out quoted text and comments, then look for the first FROM; a
  // quoted table name is read from the statement itself.
  std::string code = ScanSql(
      ASQL,
      [](const std::string& s, size_t i, std::string& out) {
        out += s[i];
        return i + 1;
      },
      true);
  std::string upper = code;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  size_t pos = 0;
  while ((pos = upper.find("FROM", pos)) != std::string::npos) {
    bool startOk = pos == 0 || !IdentChar(upper[pos - 1]);
    bool endOk = pos + 4 >= upper.size() || !IdentChar(upper[pos + 4]);
    if (startOk && endOk) {
      size_t i = pos + 4;
      while (i < upper.size() && std::isspace(static_cast<unsigned char>(upper[i]))) ++i;
      if (i < upper.size() && upper[i] == '"') {
        size_t j = ASQL.find('"', i + 1);
        return ASQL.substr(i + 1, j == std::string::npos ? std::string::npos : j - i - 1);
      }
      size_t j = i;
      while (j < upper.size() && IdentChar(upper[j])) ++j;
      return upper.substr(i, j - i);
    }
    pos += 4;
  }
  return "";
}

}  // namespace db
