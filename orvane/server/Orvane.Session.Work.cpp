// Which session a thread works for: the units of session work, the forms
// guard they take and its loan to a wait.
#include "orvane/server/Orvane.Session.Work.h"

#include <algorithm>
#include <utility>

#include "orvane/server/Orvane.Interfaces.h"

namespace orvane {

namespace {
// The units of work open on this thread, innermost last.
thread_local std::vector<const TOrvaneSessionWork*> tOpenUnits;
}  // namespace

// ---------------------------------------------------------------------------
// TOrvaneSessionWorkState

std::vector<std::thread::id> TOrvaneSessionWorkState::WorkingThreads() const {
  std::lock_guard<std::mutex> g(FLock);
  return FThreads;
}

// Counts one pending item and returns a token whose deleter uncounts it and wakes waiters when the
// last copy is released. The held pointer is null; only the deleter matters. The state must
// outlive every token, since the deleter captures this.
std::shared_ptr<void> TOrvaneSessionWorkState::CountItem() {
  {
    std::lock_guard<std::mutex> g(FLock);
    ++FPending;
  }
  return std::shared_ptr<void>(nullptr, [this](void*) {
    std::lock_guard<std::mutex> g(FLock);
    --FPending;
    FWorkChanged.notify_all();
  });
}

bool TOrvaneSessionWorkState::WaitForOtherWork(std::chrono::milliseconds AFor) {
  // Units this thread itself has open on this state, and that stand for pending work, are not
  // waited for; otherwise a waiter inside its own work would wait forever. With one such unit, own
  // is 1 and the wait ends when FPending falls to 1.
  const auto own = std::count_if(tOpenUnits.begin(), tOpenUnits.end(), [this](auto* AUnit) {
    return AUnit->FState == this && AUnit->StandsForPending();
  });
  std::unique_lock<std::mutex> l(FLock);
  // Returns false when AFor passes before the pending count drops far enough.
  return FWorkChanged.wait_for(l, AFor, [&] { return FPending <= own; });
}

bool TOrvaneSessionWorkState::CallerRunsItem() const {
  return std::any_of(tOpenUnits.begin(), tOpenUnits.end(), [this](auto* AUnit) {
    return AUnit->FState == this && AUnit->FKind == TOrvaneSessionWork::TKind::Item;
  });
}

// ---------------------------------------------------------------------------
// TOrvaneSessionWork

TOrvaneSessionWork::TOrvaneSessionWork(IOrvaneSession& ASession, TGuard AGuard)
    : TOrvaneSessionWork(&ASession, AGuard) {}

TOrvaneSessionWork::TOrvaneSessionWork(IOrvaneSession* ASession, TGuard AGuard)
    : TOrvaneSessionWork(ASession, ASession ? ASession->WorkState() : nullptr,
                         AGuard == TGuard::Try ? TKind::TryWork : TKind::Work) {}

TOrvaneSessionWork::TOrvaneSessionWork(IOrvaneSession* ASession, TOrvaneSessionWorkState* AState,
                                       TKind AKind)
    : FSession(ASession), FState(AState), FKind(AKind) {
  if (!FState) return;
  const std::thread::id me = std::this_thread::get_id();
  std::unique_lock<std::mutex> l(FState->FLock);
  const bool heldByMe = FState->FDepth > 0 && FState->FOwner == me;
  // A try unit backs off when another thread holds the guard: it records nothing, and its End does
  // nothing since FTaken is false.
  if (FKind == TKind::TryWork && FState->FDepth > 0 && !heldByMe) {
    FTaken = false;
    return;
  }
  // The thread is listed as working for the session, and the unit joins this thread's stack,
  // before the guard is waited for.
  FState->FThreads.push_back(me);
  if (Counted()) ++FState->FPending;
  tOpenUnits.push_back(this);
  if (!HoldsGuard()) return;
  // The guard is reentrant per thread: a nested unit on the owning thread only deepens it.
  if (heldByMe) {
    ++FState->FDepth;
    return;
  }
  // Otherwise the unit waits until no thread holds the guard; FEntries counts each fresh take.
  FState->FGuardFree.wait(l, [&] { return FState->FDepth == 0; });
  FState->FOwner = me;
  FState->FDepth = 1;
  ++FState->FEntries;
}

TOrvaneSessionWork::~TOrvaneSessionWork() {
  End();
}

void TOrvaneSessionWork::End() {
  // FEnded makes the destructor's call do nothing after an explicit End.
  if (!FState || !FTaken || FEnded) return;
  FEnded = true;
  const std::thread::id me = std::this_thread::get_id();
  std::lock_guard<std::mutex> g(FState->FLock);
  // The guard is freed, and one waiter woken, only when the owner's outermost guard-holding unit
  // ends.
  if (HoldsGuard() && FState->FDepth > 0 && FState->FOwner == me && --FState->FDepth == 0) {
    FState->FOwner = std::thread::id();
    FState->FGuardFree.notify_one();
  }
  // This unit's own entries, wherever they stand: units may end out of order.
  if (auto it = std::find(tOpenUnits.rbegin(), tOpenUnits.rend(), this); it != tOpenUnits.rend())
    tOpenUnits.erase(std::next(it).base());
  if (Counted()) {
    --FState->FPending;
    FState->FWorkChanged.notify_all();
  }
  auto& threads = FState->FThreads;
  // Removes only the latest entry for this thread, since a thread appears once for each of its
  // open units.
  if (auto it = std::find(threads.rbegin(), threads.rend(), me); it != threads.rend())
    threads.erase(std::next(it).base());
}

// The session of the innermost unit on this thread that holds the guard, or null when none does.
IOrvaneSession* CurrentOrvaneSession() {
  for (auto it = tOpenUnits.rbegin(); it != tOpenUnits.rend(); ++it)
    if ((*it)->HoldsGuard()) return (*it)->FSession;
  return nullptr;
}

// ---------------------------------------------------------------------------
// TOrvaneFormsGuardLoan

TOrvaneFormsGuardLoan::TOrvaneFormsGuardLoan(IOrvaneSession& ASession)
    : FState(ASession.WorkState()) {
  Lend();
}

TOrvaneFormsGuardLoan::TOrvaneFormsGuardLoan(TOrvaneSessionWorkState& AState) : FState(&AState) {
  Lend();
}

// Gives up the guard entirely, whatever its depth, only if this thread holds it, and keeps the
// depth to restore later. A thread not holding it lends nothing, and the destructor then does
// nothing.
void TOrvaneFormsGuardLoan::Lend() {
  if (!FState) return;
  std::lock_guard<std::mutex> g(FState->FLock);
  if (FState->FDepth == 0 || FState->FOwner != std::this_thread::get_id()) return;
  FDepth = std::exchange(FState->FDepth, 0);
  FState->FOwner = std::thread::id();
  FState->FGuardFree.notify_one();
}

// Waits until the guard is free again and takes it back at the depth it had: lent at depth 2, it
// comes back at depth 2.
TOrvaneFormsGuardLoan::~TOrvaneFormsGuardLoan() {
  if (FDepth == 0) return;
  std::unique_lock<std::mutex> l(FState->FLock);
  FState->FGuardFree.wait(l, [&] { return FState->FDepth == 0; });
  FState->FOwner = std::this_thread::get_id();
  FState->FDepth = FDepth;
  ++FState->FEntries;
}

}  // namespace orvane
