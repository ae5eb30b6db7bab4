// The database's state and its probe.
#include "platform/db/FireBird.Health.h"

#include <algorithm>
#include <atomic>

#include "platform/core/Log.h"

namespace db {

namespace {

std::atomic<TDatabaseState> state{TDatabaseState::dbsUnknown};

}  // namespace

TDatabaseState DatabaseState() {
  return state.load(std::memory_order_relaxed);
}

const char* DatabaseStateName(TDatabaseState AState) {
  switch (AState) {
    case TDatabaseState::dbsOk:
      return "ok";
    case TDatabaseState::dbsUnreachable:
      return "unreachable";
    case TDatabaseState::dbsRefused:
      return "refused";
    case TDatabaseState::dbsUnknown:
      break;
  }
  return "unknown";
}

void ReportDatabaseState(TDatabaseState AState) {
  TDatabaseState before = state.exchange(AState, std::memory_order_relaxed);
  if (before == AState) return;
  switch (AState) {
    case TDatabaseState::dbsOk:
      if (before != TDatabaseState::dbsUnknown)
        core::LogWarning("db", "o servidor do banco de dados voltou a responder");
      break;
    case TDatabaseState::dbsUnreachable:
      core::LogError("db", "o servidor do banco de dados não responde");
      break;
    case TDatabaseState::dbsRefused:
      core::LogError("db", "o servidor do banco de dados recusa a conexão ou o trabalho");
      break;
    case TDatabaseState::dbsUnknown:
      break;
  }
}

TDatabaseProbe::TDatabaseProbe(TConnectionParams AParams, std::chrono::milliseconds AEvery)
    : FParams(std::move(AParams)), FEvery(AEvery), FThread([this] { Run(); }) {}

TDatabaseProbe::~TDatabaseProbe() {
  {
    std::lock_guard<std::mutex> g(FLock);
    FStop = true;
  }
  FWake.notify_all();
  FThread.join();
}

void TDatabaseProbe::Run() {
  // The connection belongs to this thread alone.
  TConnection con;
  con.Params = FParams;
  std::unique_lock<std::mutex> l(FLock);
  while (!FStop) {
    l.unlock();
    bool refused = false;
    try {
      // A first attachment, or a ping that attaches anew once when the
      // server dropped the last one; each reports the state.
      if (!con.Connected())
        con.Open();
      else
        con.Ping();
    } catch (const EConnectionLost&) {
      // Reported unreachable where it failed.
    } catch (...) {
      // The server answers but refuses (the account, the file): the state
      // says so, the reason was logged where it failed.
      ReportDatabaseState(TDatabaseState::dbsRefused);
      refused = true;
      try {
        con.Close();
      } catch (...) {
        // Detaching what failed to work: nothing more to do about it.
      }
    }
    l.lock();
    // A refusal logs its reason at each try, and does not end before the
    // administrator changes the settings: fewer tries.
    const std::chrono::milliseconds wait =
        refused ? std::max<std::chrono::milliseconds>(FEvery, std::chrono::seconds(30)) : FEvery;
    FWake.wait_for(l, wait, [this] { return FStop; });
  }
}

}  // namespace db
