/*
 * Writes leveled log lines to standard error, dropping those above a process-wide atomic level.
 * Log builds the whole line in memory: a journal priority prefix or a local timestamp, a padded
 * level tag, an optional [area], and the message with CR and LF flattened to spaces. It then
 * writes the line under one global mutex, so lines from different threads do not interleave.
 * ParseLogLevel accepts the same lowercase names that LogLevelName returns, so a printed level
 * parses back. TLogThrottle sits in front of Log, counting calls it suppresses within its interval
 * and appending that count to the next line it lets through.
 */
#include "platform/core/Log.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <mutex>
#include <stdexcept>

namespace core {

namespace {

// Stored as an int so any thread can read it without a lock. LogEnabled compares by the enum's
// numeric order, from Error 0 to Debug 3, so a higher stored value lets more levels through.
std::atomic<int> gLevel{static_cast<int>(TLogLevel::Info)};
std::mutex gWriteLock;

bool UnderJournal() {
  // The environment is read once, on the first call; later changes to it are not seen.
  static const bool journal = std::getenv("JOURNAL_STREAM") != nullptr;
  return journal;
}

// syslog priorities, as the journal reads them from a "<N>" prefix.
int JournalPriority(TLogLevel ALevel) {
  switch (ALevel) {
    case TLogLevel::Error:
      return 3;
    case TLogLevel::Warning:
      return 4;
    case TLogLevel::Info:
      return 6;
    case TLogLevel::Debug:
      return 7;
  }
  // Reached only for a value outside the four enumerators.
  return 6;
}

std::string LocalTime() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  // Gives the milliseconds within the current second; for example, 1700000000123 ms since the
  // epoch gives 123.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[32];
  // The date and time take 19 characters and the ".mmm" suffix takes 4 more, well inside 32 bytes.
  // The snprintf call writes directly after what strftime wrote.
  size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  std::snprintf(text + n, sizeof text - n, ".%03d", static_cast<int>(ms.count()));
  return text;
}

}  // namespace

void SetLogLevel(TLogLevel ALevel) {
  gLevel = static_cast<int>(ALevel);
}

TLogLevel LogLevel() {
  return static_cast<TLogLevel>(gLevel.load());
}

bool LogEnabled(TLogLevel ALevel) {
  return static_cast<int>(ALevel) <= gLevel.load();
}

const char* LogLevelName(TLogLevel ALevel) {
  switch (ALevel) {
    case TLogLevel::Error:
      return "error";
    case TLogLevel::Warning:
      return "warning";
    case TLogLevel::Info:
      return "info";
    case TLogLevel::Debug:
      return "debug";
  }
  return "info";
}

std::optional<TLogLevel> ParseLogLevel(std::string_view AText) {
  std::string lower;
  // Only ASCII A–Z are lowered and other bytes pass through unchanged, so "INFO" and "Info" both
  // match.
  for (char c : AText) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  for (TLogLevel level : {TLogLevel::Error, TLogLevel::Warning, TLogLevel::Info, TLogLevel::Debug})
    if (lower == LogLevelName(level)) return level;
  return std::nullopt;
}

void Log(TLogLevel ALevel, std::string_view AArea, std::string_view AMessage) {
  // Checked before any formatting, so a dropped level costs no string building.
  if (!LogEnabled(ALevel)) return;
  std::string line;
  line.reserve(AMessage.size() + AArea.size() + 40);
  if (UnderJournal()) {
    line += '<';
    // Priorities 3 to 7 are single digits, so one character is enough; for example, Warning gives
    // "<4>".
    line += static_cast<char>('0' + JournalPriority(ALevel));
    line += '>';
  } else {
    line += LocalTime();
    line += ' ';
  }
  switch (ALevel) {
    case TLogLevel::Error:
      line += "ERROR ";
      break;
    case TLogLevel::Warning:
      line += "WARN  ";
      break;
    case TLogLevel::Info:
      line += "INFO  ";
      break;
    case TLogLevel::Debug:
      line += "DEBUG ";
      break;
  }
  if (!AArea.empty()) {
    line += '[';
    line += AArea;
    line += "] ";
  }
  for (char c : AMessage) line += (c == '\n' || c == '\r') ? ' ' : c;
  line += '\n';
  // One write per line, under a lock, so lines of different threads never mix.
  std::lock_guard<std::mutex> g(gWriteLock);
  const char* p = line.data();
  size_t left = line.size();
  while (left > 0) {
    // write may accept only part of the buffer, so the loop resumes from where it stopped until
    // every byte is out.
    ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n <= 0) break;  // standard error closed or full: a log line is not worth blocking for
    p += n;
    left -= static_cast<size_t>(n);
  }
}

std::string CurrentExceptionText() {
  std::exception_ptr error = std::current_exception();
  // Outside any handler there is no current exception, so a fixed text is returned instead of
  // rethrowing.
  if (!error) return "sem exceção";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "exceção desconhecida";
  }
}

void TLogThrottle::Log(TLogLevel ALevel, std::string_view AArea, std::string_view AMessage) {
  size_t held;
  {
    std::lock_guard<std::mutex> g(FLock);
    auto now = std::chrono::steady_clock::now();
    // A default-constructed FLast means nothing has been written yet, so the first call always
    // passes. With a 10 s interval, five calls within 3 s write the first line and hold back four.
    if (FLast != std::chrono::steady_clock::time_point{} && now - FLast < FInterval) {
      ++FHeld;
      return;
    }
    FLast = now;
    // The count is taken and reset under the lock, but the write happens after the lock is
    // released, so FLock is never held while writing to standard error.
    held = FHeld;
    FHeld = 0;
  }
  if (held == 0)
    core::Log(ALevel, AArea, AMessage);
  else
    core::Log(
        ALevel, AArea,
        std::string(AMessage) + " (e mais " + std::to_string(held) + " desde o último aviso)");
}

}  // namespace core
