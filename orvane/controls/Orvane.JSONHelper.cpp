/*
 * Turns dataset rows into JSON array text, with helpers for string escaping, dates, base64 and row
 * keys. DataSetToJSON resolves the requested fields once, then writes one object per record from
 * AppendValue, plus optional OrvaneRecNo and OrvaneKey members. KeyText builds the key by joining
 * the texts of the fields flagged pfInKey with kOrvaneKeySeparator. RowKeyText and RecNoOfKey use
 * that same text to map between a row number and its key. Record numbers start at 1.
 */
#include "orvane/controls/Orvane.JSONHelper.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/db/DateTime.h"

namespace orvane {

namespace {

const char kHex[] = "0123456789abcdef";

void AppendU(std::string& AOut, unsigned ACode) {
  char buf[6] = {'\\',
                 'u',
                 kHex[(ACode >> 12) & 15],
                 kHex[(ACode >> 8) & 15],
                 kHex[(ACode >> 4) & 15],
                 kHex[ACode & 15]};
  AOut.append(buf, 6);
}

// The code point of the UTF-8 sequence at AText[i], advancing i; U+FFFD
// (one byte consumed) for a byte that does not start a valid sequence.
unsigned NextCodePoint(std::string_view AText, size_t& i) {
  unsigned char c = static_cast<unsigned char>(AText[i]);
  // Lead byte 0xC2–0xDF gives 2 bytes, 0xE0–0xEF gives 3, and 0xF0–0xF4 gives 4. Continuation
  // bytes and 0xC0–0xC1 give 0.
  int len = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  // The 3-byte test above also catches 0xF5 and higher, so this line resets those to invalid.
  if (c >= 0xF5) len = 0;
  // A sequence cut off by the end of the text consumes only its lead byte, so the bytes after it
  // are examined again.
  if (len == 0 || i + static_cast<size_t>(len) > AText.size()) {
    ++i;
    return 0xFFFD;
  }
  // Keeps the payload bits of the lead byte: 5, 4 or 3 bits. For C3 A9, (0x03 << 6) | 0x29 gives
  // 0xE9.
  unsigned cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (int k = 1; k < len; ++k) {
    unsigned char b = static_cast<unsigned char>(AText[i + static_cast<size_t>(k)]);
    // A byte that is not a continuation replaces only the lead byte. Scanning resumes at the
    // offending byte.
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms and surrogates are not characters.
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += static_cast<size_t>(len);
  return cp;
}

bool IsBlank(char c) {
  // Space and every control byte, including tab and newline, count as blank. Bytes of 0x80 and
  // above never do.
  return static_cast<unsigned char>(c) <= ' ';
}

std::string_view Trimmed(std::string_view AText) {
  size_t b = 0, e = AText.size();
  while (b < e && IsBlank(AText[b])) ++b;
  while (e > b && IsBlank(AText[e - 1])) --e;
  return AText.substr(b, e - b);
}

void Append2(std::string& AOut, int AValue) {
  // Writes the two lowest decimal digits: 7 becomes "07" and 123 becomes "23".
  AOut.push_back(static_cast<char>('0' + AValue / 10 % 10));
  AOut.push_back(static_cast<char>('0' + AValue % 10));
}

void AppendDate(std::string& AOut, int y, int m, int d) {
  // Writes dd/mm/yyyy, with the year as two halves: year 987 gives "09" then "87".
  Append2(AOut, d);
  AOut.push_back('/');
  Append2(AOut, m);
  AOut.push_back('/');
  Append2(AOut, y / 100);
  Append2(AOut, y % 100);
}

void AppendTime(std::string& AOut, int h, int n, int s) {
  Append2(AOut, h);
  AOut.push_back(':');
  Append2(AOut, n);
  AOut.push_back(':');
  Append2(AOut, s);
}

void AppendInteger(std::string& AOut, int64_t AValue) {
  char buf[24];
  // 24 bytes hold any int64, which needs at most 20 characters with its sign.
  auto r = std::to_chars(buf, buf + sizeof buf, AValue);
  AOut.append(buf, r.ptr);
}

// The shortest text that reads back as the same double.
void AppendFloat(std::string& AOut, double AValue) {
  // JSON has no NaN or infinity, so they are written as null.
  if (!std::isfinite(AValue)) {
    AOut += "null";
    return;
  }
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, AValue);
  AOut.append(buf, r.ptr);
}

// One value of a row as JSON.
void AppendValue(std::string& AOut, const db::TField& AField, const db::TValue& AValue) {
  using db::TFieldType;
  // Null is handled first, so no type rule below ever sees a null value.
  if (db::IsNullValue(AValue)) {
    AOut += "null";
    return;
  }
  // A number with a display format is shown as the desktop shows it
  // ("00000042"); the column still sorts it as a number.
  if (!AField.DisplayFormat.empty() &&
      (AField.DataType() == TFieldType::ftSmallint || AField.DataType() == TFieldType::ftInteger ||
       AField.DataType() == TFieldType::ftLargeint || AField.DataType() == TFieldType::ftFloat)) {
    // DisplayTextOf applies the display format. The value goes out as a JSON string, not a number.
    AppendJSONString(AOut, AField.DisplayTextOf(AValue));
    return;
  }
  switch (AField.DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
      // An integer may arrive as int64, or as a double rounded half away from zero (2.5 gives 3,
      // -2.5 gives -3). Any other variant goes out as trimmed text.
      if (auto i = std::get_if<int64_t>(&AValue))
        AppendInteger(AOut, *i);
      else if (auto d = std::get_if<double>(&AValue))
        AppendInteger(AOut, std::llround(*d));
      else
        AppendJSONString(AOut, Trimmed(AField.TextOf(AValue)));
      return;
    case TFieldType::ftBoolean:
      if (auto b = std::get_if<bool>(&AValue))
        AOut += *b ? "true" : "false";
      else
        AOut += AField.TextOf(AValue) == "True" ? "true" : "false";
      return;
    case TFieldType::ftFloat:
      if (auto d = std::get_if<double>(&AValue))
        AppendFloat(AOut, *d);
      else if (auto i = std::get_if<int64_t>(&AValue))
        AppendInteger(AOut, *i);
      else
        AOut += "null";
      return;
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: {
      // Dates and times must be doubles. Any other variant writes null.
      const double* d = std::get_if<double>(&AValue);
      if (!d) {
        AOut += "null";
        return;
      }
      int y, m, dd, h, n, s, ms;
      db::DecodeDateTime(*d, y, m, dd, h, n, s, ms);
      AOut.push_back('"');
      // ftDate writes "dd/mm/yyyy" only, ftTime writes "hh:nn:ss" only, and ftDateTime writes both
      // separated by a space. Milliseconds are dropped.
      if (AField.DataType() != TFieldType::ftTime) AppendDate(AOut, y, m, dd);
      if (AField.DataType() == TFieldType::ftDateTime) AOut.push_back(' ');
      if (AField.DataType() != TFieldType::ftDate) AppendTime(AOut, h, n, s);
      AOut.push_back('"');
      return;
    }
    case TFieldType::ftBlob:
      if (auto b = std::get_if<db::TBytes>(&AValue)) {
        AOut.push_back('"');
        AOut += Base64Encode(*b);
        AOut.push_back('"');
      } else if (auto t = std::get_if<std::string>(&AValue)) {
        AOut.push_back('"');
        // A string held in a blob column is encoded byte for byte.
        AOut += Base64Encode(db::TBytes(t->begin(), t->end()));
        AOut.push_back('"');
      } else {
        AOut += "null";
      }
      return;
    default:
      // Texts (and any type without a rule of its own) as trimmed text.
      if (auto t = std::get_if<std::string>(&AValue))
        AppendJSONString(AOut, Trimmed(*t));
      else
        AppendJSONString(AOut, Trimmed(AField.TextOf(AValue)));
      return;
  }
}

// The key fields come in dataset field order, and that order fixes the layout of the key text.
std::vector<const db::TField*> KeyFields(const db::TDataSet& ADataSet) {
  std::vector<const db::TField*> keys;
  for (int i = 0; i < ADataSet.FieldCount(); ++i)
    if (ADataSet.Fields(i).ProviderFlags & db::pfInKey) keys.push_back(&ADataSet.Fields(i));
  return keys;
}

std::string KeyText(const db::TDataSet& ADataSet, const std::vector<const db::TField*>& AKeys,
                    int ARecNo) {
  std::string key;
  for (size_t k = 0; k < AKeys.size(); ++k) {
    // Separators go between parts, so a single-field key is just that field's text.
    if (k) key.push_back(kOrvaneKeySeparator);
    key += ADataSet.RowText(ARecNo, *AKeys[k]);
  }
  return key;
}

}  // namespace

void AppendJSONString(std::string& AOut, std::string_view AText) {
  AOut.push_back('"');
  size_t i = 0;
  while (i < AText.size()) {
    // Plain ASCII runs are copied at once.
    size_t run = i;
    while (run < AText.size()) {
      unsigned char c = static_cast<unsigned char>(AText[run]);
      if (c < 32 || c >= 128 || c == '"' || c == '\\') break;
      ++run;
    }
    AOut.append(AText.data() + i, run - i);
    i = run;
    if (i >= AText.size()) break;
    unsigned char c = static_cast<unsigned char>(AText[i]);
    if (c == '"' || c == '\\') {
      AOut.push_back('\\');
      AOut.push_back(static_cast<char>(c));
      ++i;
    } else if (c < 32) {
      AppendU(AOut, c);
      ++i;
    } else {
      unsigned cp = NextCodePoint(AText, i);
      if (cp >= 0x10000) {
        cp -= 0x10000;
        AppendU(AOut, 0xD800 + (cp >> 10));
        AppendU(AOut, 0xDC00 + (cp & 0x3FF));
      } else {
        AppendU(AOut, cp);
      }
    }
  }
  AOut.push_back('"');
}

// Gives the same "dd/mm/yyyy" that AppendValue writes for a date column, without quotes.
std::string FormatJSONDate(db::TDateTime AValue) {
  int y, m, d, h, n, s, ms;
  db::DecodeDateTime(AValue, y, m, d, h, n, s, ms);
  std::string out;
  AppendDate(out, y, m, d);
  return out;
}

std::string FormatJSONTime(db::TDateTime AValue) {
  int y, m, d, h, n, s, ms;
  db::DecodeDateTime(AValue, y, m, d, h, n, s, ms);
  std::string out;
  AppendTime(out, h, n, s);
  return out;
}

std::string FormatJSONDateTime(db::TDateTime AValue) {
  // Gives "dd/mm/yyyy hh:nn:ss". The value is decoded twice.
  return FormatJSONDate(AValue) + " " + FormatJSONTime(AValue);
}

std::string Base64Encode(const db::TBytes& ABytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // The output takes four characters per started group of three bytes: 4 bytes give 8 characters.
  out.reserve((ABytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Only whole groups of three are encoded here. One or two leftover bytes are handled below.
  for (; i + 2 < ABytes.size(); i += 3) {
    unsigned v = (unsigned(ABytes[i]) << 16) | (unsigned(ABytes[i + 1]) << 8) | ABytes[i + 2];
    out.push_back(kAlphabet[v >> 18]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
    out.push_back(kAlphabet[v & 63]);
  }
  if (i < ABytes.size()) {
    unsigned v = unsigned(ABytes[i]) << 16;
    if (i + 1 < ABytes.size()) v |= unsigned(ABytes[i + 1]) << 8;
    out.push_back(kAlphabet[v >> 18]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    // One leftover byte gets two '=' and two leftover bytes get one. The single byte 0x4D gives
    // "TQ==".
    out.push_back(i + 1 < ABytes.size() ? kAlphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::string DataSetToJSON(const db::TDataSet& ADataSet, const std::vector<std::string>& AFieldNames,
                          int AMaxRecords, bool AAddRecNo) {
  // An inactive dataset gives an empty array, not null.
  if (!ADataSet.Active()) return "[]";
  // Names and fields are resolved once, not per row.
  std::vector<std::string> names;
  std::vector<const db::TField*> fields;
  for (const std::string& name : AFieldNames) {
    std::string quoted;
    AppendJSONString(quoted, name);
    names.push_back(std::move(quoted));
    // A name with no field stays in the list, and its member is null in every row.
    fields.push_back(ADataSet.FindField(name));
  }
  std::vector<const db::TField*> keys = KeyFields(ADataSet);
  int count = ADataSet.RecordCount();
  // An AMaxRecords of zero or less means no limit.
  if (AMaxRecords > 0 && count > AMaxRecords) count = AMaxRecords;

  std::string out;
  // The first rows give the size of the rest: the text is then reserved
  // once, so it never grows by copying (which would double the memory
  // taken at its peak).
  const int sample = std::min(count, 256);
  out.reserve(static_cast<size_t>(sample) * (32 + 24 * fields.size()) + 2);
  out.push_back('[');
  for (int rec = 1; rec <= count; ++rec) {
    // The second reserve happens once, and only when count is above sample.
    if (rec == sample + 1) {
      // Example: with 1000 rows and 51200 bytes after 256 of them, perRow is 201, and the reserve
      // adds 201 × 744 × 11 / 10 + 64 = 164562 bytes.
      const size_t perRow = out.size() / static_cast<size_t>(sample) + 1;
      out.reserve(out.size() + perRow * static_cast<size_t>(count - sample) * 11 / 10 + 64);
    }
    if (rec > 1) out.push_back(',');
    out.push_back('{');
    for (size_t k = 0; k < fields.size(); ++k) {
      if (k) out.push_back(',');
      out += names[k];
      out.push_back(':');
      if (fields[k])
        AppendValue(out, *fields[k], ADataSet.RowValue(rec, *fields[k]));
      else
        out += "null";
    }
    // first tracks whether any member has been written, so OrvaneRecNo and OrvaneKey get the right
    // commas even when no fields were asked for.
    bool first = fields.empty();
    if (AAddRecNo) {
      if (!first) out.push_back(',');
      out += "\"OrvaneRecNo\":";
      AppendInteger(out, rec);
      first = false;
    }
    // A row gets OrvaneKey only when the dataset has key fields.
    if (!keys.empty()) {
      if (!first) out.push_back(',');
      out += "\"OrvaneKey\":";
      AppendJSONString(out, KeyText(ADataSet, keys, rec));
    }
    out.push_back('}');
  }
  out.push_back(']');
  return out;
}

std::string RowKeyText(const db::TDataSet& ADataSet, int ARecNo) {
  // Returns empty text for an inactive dataset, a record number outside 1..RecordCount, or a
  // dataset with no key fields.
  if (!ADataSet.Active() || ARecNo < 1 || ARecNo > ADataSet.RecordCount()) return "";
  std::vector<const db::TField*> keys = KeyFields(ADataSet);
  return keys.empty() ? "" : KeyText(ADataSet, keys, ARecNo);
}

int RecNoOfKey(const db::TDataSet& ADataSet, const std::string& AKey, int AHint) {
  if (!ADataSet.Active()) return 0;
  std::vector<const db::TField*> keys = KeyFields(ADataSet);
  if (keys.empty()) return 0;
  int count = ADataSet.RecordCount();
  // The hint is tried first. Otherwise a scan from record 1 returns the first row with the same
  // key text, or 0 if none has it.
  if (AHint >= 1 && AHint <= count && KeyText(ADataSet, keys, AHint) == AKey) return AHint;
  for (int rec = 1; rec <= count; ++rec)
    if (KeyText(ADataSet, keys, rec) == AKey) return rec;
  return 0;
}

}  // namespace orvane
