// The sweeps over the engine root's session table: each collects its
// sessions under the table's lock and closes them outside it.
#include "orvane/server/Orvane.Session.Sweeps.h"

#include <memory>
#include <vector>

#include "orvane/server/Orvane.BaseClass.h"
#include "orvane/server/Orvane.Interfaces.h"
#include "platform/core/Log.h"

namespace orvane {

// Collects, under CriticalSession, the sessions not yet closing whose ExpireDate (wall clock) is
// past, then closes each one outside the lock. The controller hears sctExpireSession before Close.
// An exception from either is logged and the sweep goes on, and the returned count includes such
// failures.
int CloseExpiredSessions(TOrvaneBaseClass& ARoot) {
  std::vector<std::shared_ptr<IOrvaneSession>> expired;
  auto now = std::chrono::system_clock::now();
  {
    std::lock_guard<std::recursive_mutex> g(ARoot.CriticalSession);
    for (const auto& [uuid, session] : ARoot.GetSessions())
      if (session && !session->Closing() && now > session->ExpireDate()) expired.push_back(session);
  }
  // Closed outside the table lock: closing takes it again and runs work on
  // the session's threads.
  auto controller = ARoot.ServerController();
  for (const auto& session : expired) {
    try {
      if (controller) controller->DoSessionChange(TSessionChangeType::sctExpireSession, session);
      session->Close();
    } catch (const std::exception& e) {
      core::LogError("OrvaneSession", std::string("falha em fechar sessão expirada: ") + e.what());
    }
  }
  return static_cast<int>(expired.size());
}

// Uses the steady clock, so changes to the wall clock do not move this timeout.
int CloseAbandonedSessions(TOrvaneBaseClass& ARoot, std::chrono::seconds ATimeout) {
  std::vector<std::shared_ptr<IOrvaneSession>> abandoned;
  auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard<std::recursive_mutex> g(ARoot.CriticalSession);
    for (const auto& [uuid, session] : ARoot.GetSessions()) {
      if (!session || session->Closing()) continue;
      // UnconnectedSince returns steady_clock::time_point::max() as a marker that is never
      // measured. A session counts as abandoned only when it gives a real time older than
      // ATimeout.
      auto since = session->UnconnectedSince();
      if (since != std::chrono::steady_clock::time_point::max() && now - since > ATimeout)
        abandoned.push_back(session);
    }
  }
  // One failing close is logged without stopping the rest, and it still counts in the returned
  // total.
  for (const auto& session : abandoned) {
    try {
      session->Close();
    } catch (const std::exception& e) {
      core::LogError("OrvaneSession",
                     std::string("falha em fechar sessão sem página: ") + e.what());
    }
  }
  return static_cast<int>(abandoned.size());
}

int CloseIdleAnonymousSessions(TOrvaneBaseClass& ARoot, std::chrono::seconds ATimeout) {
  std::vector<std::shared_ptr<IOrvaneSession>> idle;
  auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard<std::recursive_mutex> g(ARoot.CriticalSession);
    for (const auto& [uuid, session] : ARoot.GetSessions()) {
      // Sessions with a logged-in user are never closed by this sweep, however long they stay
      // idle.
      if (!session || session->Closing() || session->LoggedIn()) continue;
      // As with the abandoned sweep, time_point::max() from LastActivity gives nothing to measure
      // and never times out.
      auto since = session->LastActivity();
      if (since != std::chrono::steady_clock::time_point::max() && now - since > ATimeout)
        idle.push_back(session);
    }
  }
  for (const auto& session : idle) {
    try {
      session->Close();
    } catch (const std::exception& e) {
      core::LogError("OrvaneSession",
                     std::string("falha em fechar sessão sem login ociosa: ") + e.what());
    }
  }
  return static_cast<int>(idle.size());
}

// Takes every session not already closing, with no test of time; a session already closing is left
// to the close in progress.
int CloseAllSessions(TOrvaneBaseClass& ARoot) {
  std::vector<std::shared_ptr<IOrvaneSession>> all;
  {
    std::lock_guard<std::recursive_mutex> g(ARoot.CriticalSession);
    for (const auto& [uuid, session] : ARoot.GetSessions())
      if (session && !session->Closing()) all.push_back(session);
  }
  // Each close runs outside the table lock, and one failing close is logged without stopping the
  // rest.
  for (const auto& session : all) {
    try {
      session->Close();
    } catch (const std::exception& e) {
      core::LogError("OrvaneSession", std::string("falha em fechar sessão: ") + e.what());
    }
  }
  return static_cast<int>(all.size());
}

}  // namespace orvane
