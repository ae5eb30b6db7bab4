// A session's worker threads: the pool on which all of its form code runs,
// the hand-off of work items to it and their run inside a unit of work.
#include "orvane/server/Orvane.Session.Threads.h"

#include <pthread.h>

#include <algorithm>
#include <utility>

#include "orvane/server/Orvane.Session.h"
#include "platform/core/Log.h"

namespace orvane {

namespace {

void NameCurrentThread(const std::string& AName) {
  // The kernel keeps 15 characters of a thread's name.
  pthread_setname_np(pthread_self(), AName.substr(0, 15).c_str());
}

}  // namespace

// ---------------------------------------------------------------------------
// TOrvaneSessionThread

TOrvaneSessionThread::TOrvaneSessionThread(std::weak_ptr<TOrvaneSession> ASession,
                                           TOrvaneSession* ARawSession, int ALevel)
    : FOrvaneSession(std::move(ASession)),
      FRawSession(ARawSession),
      FUUID(ARawSession->GetUUID()),
      FThreadLevel(ALevel) {}

TOrvaneSessionThread::~TOrvaneSessionThread() {
  // Only reached with a joinable thread when the thread itself drops the
  // last reference; it is on its way out.
  if (FThread.joinable()) FThread.detach();
}

void TOrvaneSessionThread::Start() {
  auto self = shared_from_this();
  FThread = std::thread([self] { self->Execute(); });
  FThreadID = FThread.get_id();
}

bool TOrvaneSessionThread::Running() const {
  std::lock_guard<std::mutex> g(FLock);
  return FRunning;
}

bool TOrvaneSessionThread::SetRunning() {
  std::lock_guard<std::mutex> g(FLock);
  if (FEnded) return false;
  FRunning = true;
  return true;
}

bool TOrvaneSessionThread::Ended() const {
  std::lock_guard<std::mutex> g(FLock);
  return FEnded;
}

void TOrvaneSessionThread::Exec(std::shared_ptr<TOrvaneSessionThreadProc> AProc) {
  std::lock_guard<std::mutex> g(FLock);
  if (FStop) {
    // The thread is ending: the item is dropped and its waiter released.
    AProc->FDone = true;
    FRunning = false;
    FDone.notify_all();
    return;
  }
  FProc = std::move(AProc);
  FRunning = true;
  FWake.notify_one();
}

void TOrvaneSessionThread::WaitFor(const std::shared_ptr<TOrvaneSessionThreadProc>& AProc) {
  std::unique_lock<std::mutex> l(FLock);
  FDone.wait(l, [&] { return AProc->FDone; });
}

void TOrvaneSessionThread::Stop() {
  std::lock_guard<std::mutex> g(FLock);
  FStop = true;
  FWake.notify_one();
}

void TOrvaneSessionThread::Join() {
  if (!FThread.joinable()) return;
  if (FThread.get_id() == std::this_thread::get_id())
    FThread.detach();
  else
    FThread.join();
}

void TOrvaneSessionThread::Finish(const std::shared_ptr<TOrvaneSessionThreadProc>& AProc) {
  std::lock_guard<std::mutex> g(FLock);
  AProc->FDone = true;
  if (FProc == AProc) FProc.reset();
  FRunning = false;
  FDone.notify_all();
}

void TOrvaneSessionThread::Execute() {
  NameCurrentThread("Session " + FUUID + " #" + std::to_string(FThreadLevel));
  for (;;) {
    std::shared_ptr<TOrvaneSessionThreadProc> item;
    {
      std::unique_lock<std::mutex> l(FLock);
      FWake.wait_for(l, std::chrono::seconds(kIdleSeconds),
                     [&] { return FProc != nullptr || FStop; });
      if (FStop) break;
      if (!FProc) {
        // Chosen but not handed its item yet: the item is on its way.
        if (FRunning) continue;
        FEnded = true;
        break;
      }
      item = FProc;
    }
    if (item->FWait) {
      // The waiting caller keeps the session alive until the item is over.
      FRawSession->RunItem(item->FProc);
      item->FProc = nullptr;
    } else if (auto session = FOrvaneSession.lock()) {
      std::function<void()> proc = std::move(item->FProc);
      int level = FThreadLevel;
      try {
        std::thread([session, proc = std::move(proc), level]() mutable {
          session->RunAsync(std::move(proc), level);
          // Dropping the last reference here tears the session down on
          // this thread, which nobody joins.
          session.reset();
        }).detach();
      } catch (const std::exception& e) {
        core::LogError("OrvaneSession",
                       std::string("falha em criar linha de execução: ") + e.what());
      }
    }
    Finish(item);
  }
  std::shared_ptr<TOrvaneSessionThreadProc> pending;
  bool ended;
  {
    std::lock_guard<std::mutex> g(FLock);
    pending = FProc;
    ended = FEnded;
  }
  if (pending) Finish(pending);
  // Out of the pool: its id is no longer the session's, and nobody joins it
  // (the last reference, this thread's own, lets it go).
  if (ended) FRawSession->ForgetThread(this);
}

// ---------------------------------------------------------------------------
// TOrvaneSession: its threads

std::vector<std::thread::id> TOrvaneSession::GetThreadIDs() const {
  std::vector<std::thread::id> ids;
  {
    std::lock_guard<std::mutex> g(FCriticalThreadSession);
    for (const auto& t : FThreads) ids.push_back(t->ThreadID());
  }
  for (std::thread::id id : FWork.WorkingThreads())
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  return ids;
}

void TOrvaneSession::RunItem(const std::function<void()>& AProc) {
  TOrvaneSessionWork work(this, &FWork, TOrvaneSessionWork::TKind::Item);
  try {
    if (AProc) AProc();
  } catch (const core::EAbort&) {
    // The silent abort ends the handler without a message.
  } catch (...) {
    core::LogError("OrvaneSession", "falha em tarefa da sessão: " + core::CurrentExceptionText());
  }
}

bool TOrvaneSession::RunningOwnItem() const {
  return FWork.CallerRunsItem();
}

void TOrvaneSession::WaitForWork() {
  TOrvaneFormsGuardLoan loan(FWork);
  bool told = false;
  while (!FWork.WaitForOtherWork(std::chrono::seconds(30)))
    if (!std::exchange(told, true))
      core::LogWarning("OrvaneSession", "encerrar a sessão: tarefas ainda em andamento após 30 s");
}

void TOrvaneSession::RunAsync(std::function<void()> AProc, int ALevel) {
  NameCurrentThread("Async Session " + FUUID + " #" + std::to_string(ALevel));
  TOrvaneSessionWork attached(this, &FWork, TOrvaneSessionWork::TKind::Attach);
  RunItem(AProc);
  AProc = nullptr;  // what the work captured goes while the thread still counts
}

void TOrvaneSession::ExecThread(bool AWait, std::function<void()> AProc) {
  Dispatch(AWait, std::move(AProc), false);
}

void TOrvaneSession::Dispatch(bool AWait, std::function<void()> AProc, bool AForTeardown) {
  if (!AProc || FThreadsStopped.load()) return;
  if (FDestroyingSession.load() && !AForTeardown && !RunningOwnItem()) return;
  // The item counts as pending until its work is gone, run or dropped.
  std::shared_ptr<void> pending = FWork.CountItem();
  // The caller counts as the session's for the time of the hand-off (and of
  // the wait).
  TOrvaneSessionWork handOff(this, &FWork, TOrvaneSessionWork::TKind::Attach);
  auto item = std::make_shared<TOrvaneSessionThreadProc>();
  item->FWait = AWait;
  item->FProc = [proc = std::move(AProc), pending = std::move(pending)] { proc(); };
  std::shared_ptr<TOrvaneSessionThread> thread;
  {
    std::lock_guard<std::mutex> g(FCriticalThreadSession);
    if (!FThreadsStopped.load()) {
      // Marked before the lock is released, so no other caller picks it.
      for (const auto& t : FThreads)
        if (!t->Running() && t->SetRunning()) {
          thread = t;
          break;
        }
      if (!thread) {
        thread = std::make_shared<TOrvaneSessionThread>(weak_from_this(), this, NextThreadLevel());
        thread->Start();
        FThreads.push_back(thread);
        thread->SetRunning();
      }
    }
  }
  if (!thread) return;
  thread->Exec(item);
  if (AWait) {
    // A caller that holds the forms guard lends it to the work it waits for.
    TOrvaneFormsGuardLoan loan(FWork);
    thread->WaitFor(item);
  }
}

int TOrvaneSession::NextThreadLevel() const {
  // The lowest level free: a pool that shrank while idle numbers its
  // threads from 1 again.
  int level = 1;
  while (std::any_of(FThreads.begin(), FThreads.end(),
                     [&](const auto& t) { return t->ThreadLevel() == level; }))
    ++level;
  return level;
}

void TOrvaneSession::ForgetThread(TOrvaneSessionThread* AThread) {
  std::shared_ptr<TOrvaneSessionThread> last;  // released after the lock
  std::lock_guard<std::mutex> g(FCriticalThreadSession);
  auto it = std::find_if(FThreads.begin(), FThreads.end(),
                         [&](const auto& t) { return t.get() == AThread; });
  if (it == FThreads.end()) return;
  last = std::move(*it);
  FThreads.erase(it);
}

std::vector<std::pair<int, bool>> TOrvaneSession::ThreadStates() const {
  std::lock_guard<std::mutex> g(FCriticalThreadSession);
  std::vector<std::pair<int, bool>> states;
  for (const auto& t : FThreads) states.emplace_back(t->ThreadLevel(), t->Running());
  return states;
}

}  // namespace orvane
