// Which session a thread works for. A unit of session work holds the
// session's forms guard, records the thread as working for the session and
// counts as the session's pending work, for the time of a scope; a guard
// loan lends the guard a thread holds to the other threads while it waits.
// These two objects are the only code that changes a session's forms guard,
// its working threads and its pending work.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace orvane {

class IOrvaneSession;
class TOrvaneSession;
class TOrvaneSessionWork;
class TOrvaneFormsGuardLoan;

// A session's side of its units of work: the forms guard (the session's
// forms are used by one thread at a time; re-entrant on that thread), the
// threads working for the session and the count of pending work. One lock
// covers the three, so that they change together.
class TOrvaneSessionWorkState {
 public:
  // The threads with a unit of work open on the session, once per unit.
  std::vector<std::thread::id> WorkingThreads() const;
  // Counts the times a thread took the forms guard (a first take or a loan
  // coming back). Form code runs only inside the guard, so while the count
  // stays the same nothing on the session's forms can have changed.
  uint64_t GuardEntries() const { return FEntries.load(); }

 private:
  friend class TOrvaneSessionWork;
  friend class TOrvaneFormsGuardLoan;
  friend class TOrvaneSession;

  // Counts a work item handed to the session as pending until the returned
  // token is gone (with the item's work: run or dropped).
  std::shared_ptr<void> CountItem();
  // Waits until every piece of pending work but the calling thread's own
  // units is over; false when AFor passed first. The caller lends the
  // guard first, or the work it waits for could not end.
  bool WaitForOtherWork(std::chrono::milliseconds AFor);
  // True when the calling thread is running one of the session's work items.
  bool CallerRunsItem() const;

  mutable std::mutex FLock;
  std::condition_variable FGuardFree;    // the guard was given up
  std::condition_variable FWorkChanged;  // a piece of pending work ended
  std::thread::id FOwner;                // the guard's holder
  int FDepth = 0;                        // 0: the guard is free
  std::atomic<uint64_t> FEntries{1};
  std::vector<std::thread::id> FThreads;
  int FPending = 0;
};

// One unit of work of a thread for a session, for the time of a scope: it
// records the thread as working for the session, counts as pending work (the
// session's teardown waits for it) and takes the session's forms guard;
// the destructor undoes the three in reverse order. Units nest, on one
// session or on several, and may end in any order; the innermost one that
// holds a guard names the thread's current session. A unit belongs to the thread that opened it.
// A session that keeps no work state (and a null session) gives a unit that
// holds nothing.
class TOrvaneSessionWork {
 public:
  enum class TGuard {
    Take,  // waits for the guard while another thread holds it
    Try    // takes nothing when another thread holds the guard
  };
  explicit TOrvaneSessionWork(IOrvaneSession& ASession, TGuard AGuard = TGuard::Take);
  explicit TOrvaneSessionWork(IOrvaneSession* ASession, TGuard AGuard = TGuard::Take);
  ~TOrvaneSessionWork();
  TOrvaneSessionWork(const TOrvaneSessionWork&) = delete;
  TOrvaneSessionWork& operator=(const TOrvaneSessionWork&) = delete;

  // False only when TGuard::Try found the guard held by another thread;
  // the unit then holds, records and counts nothing.
  bool Taken() const { return FTaken; }
  // Ends the unit before its scope does (what follows runs outside it).
  void End();

 private:
  friend class TOrvaneSession;
  friend class TOrvaneSessionWorkState;
  friend IOrvaneSession* CurrentOrvaneSession();

  // How a unit meets the guard and the pending work.
  enum class TKind {
    Work,     // takes the guard; counts as pending work
    TryWork,  // the same, unless another thread holds the guard
    Item,     // takes the guard to run a work item, which counts since its hand-off
    Attach    // no guard, no count: the thread only counts as the session's
              // (while it hands work over, or while its item's leftovers go)
  };
  // The session's own units name its state directly.
  TOrvaneSessionWork(IOrvaneSession* ASession, TOrvaneSessionWorkState* AState, TKind AKind);

  bool HoldsGuard() const { return FKind != TKind::Attach; }
  bool Counted() const { return FKind == TKind::Work || FKind == TKind::TryWork; }
  // Whether the unit stands for a count in the session's pending work: its
  // own, or its item's.
  bool StandsForPending() const { return Counted() || FKind == TKind::Item; }

  IOrvaneSession* FSession;
  TOrvaneSessionWorkState* FState;
  TKind FKind;
  bool FTaken = true;
  bool FEnded = false;
};

// Lends the forms guard the calling thread holds (at whatever depth) to the
// other threads for the time of a wait, and takes it back at the same depth
// once it is free again. A thread that does not hold the guard lends
// nothing. Every wait of a thread that may hold the guard goes through one:
// a named lock, a waited work item, the teardown's wait for the work to end.
class TOrvaneFormsGuardLoan {
 public:
  explicit TOrvaneFormsGuardLoan(IOrvaneSession& ASession);
  explicit TOrvaneFormsGuardLoan(TOrvaneSessionWorkState& AState);
  ~TOrvaneFormsGuardLoan();
  TOrvaneFormsGuardLoan(const TOrvaneFormsGuardLoan&) = delete;
  TOrvaneFormsGuardLoan& operator=(const TOrvaneFormsGuardLoan&) = delete;

 private:
  void Lend();
  TOrvaneSessionWorkState* FState;
  int FDepth = 0;  // how deep the guard was held; 0: nothing lent
};

// The session whose forms guard the calling thread holds in its innermost
// unit of work, or null: the session a piece of form code is working for.
IOrvaneSession* CurrentOrvaneSession();

}  // namespace orvane
