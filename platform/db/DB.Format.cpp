// Numbers as text in Brazilian settings.
#include "platform/db/DB.Format.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace db {

// Up to 15 significant digits with only the '.' swapped for ',', so 0.1 gives "0,1"; %g may still
// choose exponent form, as in "1e+20".
std::string FloatToStr(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  std::string s = buf;
  std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

// The text is taken by value so the swap leaves the caller's string alone. "1,5" parses as 1.5,
// while "1.234,5" becomes "1.234.5" and fails at the second dot, because strtod must consume the
// whole text.
bool ParseFloatText(std::string text, double& out) {
  std::replace(text.begin(), text.end(), ',', '.');
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return end && *end == '\0';
}

bool ParseIntText(const std::string& text, int64_t& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno only on failure, so it is cleared first. An out-of-range value such as
  // 9223372036854775808 then shows as ERANGE and is refused rather than clamped.
  errno = 0;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (!end || *end != '\0' || errno == ERANGE) return false;
  out = v;
  return true;
}

namespace {

// Splits a display format into its literal prefix, the number mask and the
// literal suffix, and formats the digits of |value| into it.
std::string ApplyNumberMask(std::string_view fmt, bool negative, std::string intDigits,
                            const std::string& fracDigitsFull) {
  // The mask runs from the first to the last of '0', '#', '.' and ','. Everything before and after
  // it is copied as literal text. Example: "R$ #,##0.00" with 1234.5 gives the prefix "R$ ", the
  // mask "#,##0.00" and the result "R$ 1.234,50".
  size_t first = fmt.find_first_of("0#.,");
  if (first == std::string_view::npos) return std::string(fmt);
  size_t last = fmt.find_last_of("0#.,");
  std::string_view prefix = fmt.substr(0, first);
  std::string_view mask = fmt.substr(first, last - first + 1);
  std::string_view suffix = fmt.substr(last + 1);

  size_t dot = mask.find('.');
  std::string_view intMask = mask.substr(0, dot);
  std::string_view fracMask = dot == std::string_view::npos ? "" : mask.substr(dot + 1);
  bool thousands = intMask.find(',') != std::string_view::npos;
  size_t minInt = std::count(intMask.begin(), intMask.end(), '0');
  // A lone zero is dropped so that '#' positions show nothing, and the count of '0' pads it back.
  // Example with 0.5: "#.##" gives ",5" and "0.##" gives "0,5".
  if (intDigits == "0") intDigits.clear();
  while (intDigits.size() < minInt) intDigits.insert(intDigits.begin(), '0');
  if (thousands) {
    std::string grouped;
    int n = 0;
    // Walks the digits right to left and puts a '.' after every third one unless it is the leading
    // digit, so "1234567" becomes "1.234.567".
    for (size_t i = intDigits.size(); i-- > 0;) {
      grouped.insert(grouped.begin(), intDigits[i]);
      if (++n % 3 == 0 && i > 0) grouped.insert(grouped.begin(), '.');
    }
    intDigits = grouped;
  }
  std::string frac;
  size_t minFrac = std::count(fracMask.begin(), fracMask.end(), '0');
  size_t maxFrac = minFrac + std::count(fracMask.begin(), fracMask.end(), '#');
  // snprintf has already rounded to the mask's place count, so this cut only limits the length.
  // Trailing zeros are then removed down to the number of '0' places: "0.0#" turns 2.50 into
  // "2,5".
  frac = fracDigitsFull.substr(0, std::min(maxFrac, fracDigitsFull.size()));
  while (frac.size() > minFrac && !frac.empty() && frac.back() == '0') frac.pop_back();
  std::string out(prefix);
  // The sign is left off when every shown digit is zero, so -0.001 under "0.00" prints "0,00" and
  // not "-0,00".
  bool allZero = intDigits.find_first_not_of("0.") == std::string::npos &&
                 frac.find_first_not_of('0') == std::string::npos;
  if (negative && !allZero) out += '-';
  out += intDigits;
  if (!frac.empty()) out += "," + frac;
  out += suffix;
  return out;
}

// Counts the '0' and '#' right after the first '.'. That count is the number of places FormatFloat
// rounds to before masking.
size_t FracPlaces(std::string_view fmt) {
  size_t dot = fmt.find('.');
  if (dot == std::string_view::npos) return 0;
  size_t n = 0;
  for (size_t i = dot + 1; i < fmt.size() && (fmt[i] == '0' || fmt[i] == '#'); ++i) ++n;
  return n;
}

}  // namespace

std::string FormatFloat(std::string_view AFormat, double AValue) {
  if (AFormat.empty()) return FloatToStr(AValue);
  size_t places = FracPlaces(AFormat);
  char buf[512];
  // The magnitude is printed so that ApplyNumberMask places the sign once, after grouping.
  std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(places), std::fabs(AValue));
  std::string s = buf;
  size_t dot = s.find('.');
  std::string intDigits = s.substr(0, dot);
  std::string frac = dot == std::string::npos ? "" : s.substr(dot + 1);
  return ApplyNumberMask(AFormat, AValue < 0, intDigits, frac);
}

std::string FormatInteger(std::string_view AFormat, int64_t AValue) {
  if (AFormat.empty()) return std::to_string(AValue);
  // The magnitude is taken in unsigned arithmetic, so INT64_MIN negates without overflow.
  uint64_t mag = AValue < 0 ? 0 - static_cast<uint64_t>(AValue) : static_cast<uint64_t>(AValue);
  return ApplyNumberMask(AFormat, AValue < 0, std::to_string(mag), "");
}

}  // namespace db
