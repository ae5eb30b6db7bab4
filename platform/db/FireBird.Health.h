// The database's state as this process last saw it, for a web node's health
// answer, which reads it without waiting on the server. Every attachment
// made and every statement run report that the server answers; a broken
// attachment that cannot be made again reports it unreachable. A probe
// keeps the state current while no session talks to the server.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/db/FireBird.h"

namespace db {

enum class TDatabaseState {
  dbsUnknown,      // nothing has talked to a server yet
  dbsOk,           // the server answered
  dbsUnreachable,  // the server does not answer
  dbsRefused,      // the server answers but refuses the work (account, rights, file)
};

TDatabaseState DatabaseState();
// "unknown", "ok", "unreachable" or "refused".
const char* DatabaseStateName(TDatabaseState AState);
// Logs each change.
void ReportDatabaseState(TDatabaseState AState);

// A thread that asks the server, every AEvery, whether it answers (one
// attachment, kept and pinged), and reports the state.
class TDatabaseProbe {
 public:
  explicit TDatabaseProbe(TConnectionParams AParams,
                          std::chrono::milliseconds AEvery = std::chrono::seconds(2));
  // Stops the thread and detaches.
  ~TDatabaseProbe();
  TDatabaseProbe(const TDatabaseProbe&) = delete;
  TDatabaseProbe& operator=(const TDatabaseProbe&) = delete;

 private:
  void Run();
  const TConnectionParams FParams;
  const std::chrono::milliseconds FEvery;
  std::mutex FLock;
  std::condition_variable FWake;
  bool FStop = false;
  std::thread FThread;
};

}  // namespace db
