// The program's one logger: one line per event on standard error, which
// systemd's journal keeps for a service. Lines below the chosen level are
// not written. Nothing secret goes into a log line: no password, no token,
// no session identifier, no typed value.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace core {

enum class TLogLevel { Error = 0, Warning = 1, Info = 2, Debug = 3 };

// The level below which lines are dropped (Info unless set).
void SetLogLevel(TLogLevel ALevel);
TLogLevel LogLevel();
bool LogEnabled(TLogLevel ALevel);

// "error", "warning", "info" or "debug" (ASCII case ignored); nothing for
// any other text.
std::optional<TLogLevel> ParseLogLevel(std::string_view AText);
const char* LogLevelName(TLogLevel ALevel);

// Writes "LEVEL [area] message" as one line. Under systemd (JOURNAL_STREAM
// set) the line carries the journal's priority prefix instead of a time;
// elsewhere it starts with the local time. Line breaks inside the message
// are written as spaces, so one event is always one line.
void Log(TLogLevel ALevel, std::string_view AArea, std::string_view AMessage);

inline void LogError(std::string_view AArea, std::string_view AMessage) {
  Log(TLogLevel::Error, AArea, AMessage);
}
inline void LogWarning(std::string_view AArea, std::string_view AMessage) {
  Log(TLogLevel::Warning, AArea, AMessage);
}
inline void LogInfo(std::string_view AArea, std::string_view AMessage) {
  Log(TLogLevel::Info, AArea, AMessage);
}
inline void LogDebug(std::string_view AArea, std::string_view AMessage) {
  Log(TLogLevel::Debug, AArea, AMessage);
}

// The message of the exception being handled, for a catch (...) block that
// logs: "exceção desconhecida" when it is not a std::exception.
std::string CurrentExceptionText();

// A line that may come many times a second (a refusal under attack): written
// at most once per interval, with the number of those held back since.
class TLogThrottle {
 public:
  explicit TLogThrottle(std::chrono::seconds AInterval = std::chrono::seconds(10))
      : FInterval(AInterval) {}
  void Log(TLogLevel ALevel, std::string_view AArea, std::string_view AMessage);

 private:
  std::mutex FLock;
  const std::chrono::seconds FInterval;
  std::chrono::steady_clock::time_point FLast{};
  size_t FHeld = 0;
};

}  // namespace core
