/*
 * Free helpers shared by the text controls: the date formats the browser's inputs use, the
 * letter-case class added to an element's attributes, and the message that refuses unreadable
 * input.
 */
#include "orvane/controls/Orvane.TextControl.h"

#include <cstdio>

namespace orvane {

std::string BrowserDate(db::TDateTime AValue) {
  int y, m, d, h, n, s, ms;
  db::DecodeDateTime(AValue, y, m, d, h, n, s, ms);
  char buf[32];
  // Fields are zero-padded: year 987, month 3, day 5 gives "0987-03-05".
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

std::string BrowserDateTime(db::TDateTime AValue) {
  int y, m, d, h, n, s, ms;
  db::DecodeDateTime(AValue, y, m, d, h, n, s, ms);
  char buf[48];
  // The same padding as BrowserDate, with a space before the time.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, h, n, s);
  return buf;
}

std::string WithCharCase(const std::string& ACore, TEditCharCase ACase) {
  if (ACase == TEditCharCase::ecUpperCase) return HTMLAddItemFromClass(ACore, "text-uppercase");
  if (ACase == TEditCharCase::ecLowerCase) return HTMLAddItemFromClass(ACore, "text-lowercase");
  return ACore;
}

std::string BadInputMessage(const std::string& AFieldLabel) {
  // Without a field label the message names no field.
  if (AFieldLabel.empty()) return "O valor digitado não é válido.";
  return "O valor digitado no campo '" + AFieldLabel + "' não é válido.";
}

}  // namespace orvane
