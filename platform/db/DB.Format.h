// Numbers as text in Brazilian settings (',' decimal, '.' thousands): the
// display formats of fields, and plain number text both ways.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace db {

// Formats a number with a display format of '0' (digit), '#' (optional
// digit), '.' (decimal separator, shown as ','), ',' (thousands, shown as '.')
// and literal text, as the toolkit's FormatFloat does in Brazilian settings.
std::string FormatFloat(std::string_view AFormat, double AValue);
std::string FormatInteger(std::string_view AFormat, int64_t AValue);

// A float as the toolkit's FloatToStr writes it: up to 15 significant
// digits, ',' as the decimal separator.
std::string FloatToStr(double AValue);
// Number text as typed (',' or '.' as the decimal separator); false when the
// whole text is not a number.
bool ParseFloatText(std::string AText, double& AValue);
bool ParseIntText(const std::string& AText, int64_t& AValue);

}  // namespace db
