// Units of session work and the forms guard loan: nesting on one thread, the
// threads recorded and forgotten, waiting for and trying the guard, lending
// it and taking it back, units ending out of order, and the pending work the
// teardown waits for.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "orvane/server/Orvane.Session.Work.h"
#include "orvane/server/Orvane.Session.h"
#include "tests/orvane/server/test_session_support.h"

using namespace orvane;
using sesstest::Eventually;
using sesstest::TTestEngine;
using TGuard = TOrvaneSessionWork::TGuard;

namespace {

bool Working(const IOrvaneSession& ASession, std::thread::id AID) {
  std::vector<std::thread::id> ids = ASession.GetThreadIDs();
  return std::find(ids.begin(), ids.end(), AID) != ids.end();
}

// Whether another thread can take the session's forms guard right now.
bool FreeForOthers(IOrvaneSession& ASession) {
  bool taken = false;
  std::thread([&] {
    TOrvaneSessionWork probe(ASession, TGuard::Try);
    taken = probe.Taken();
  }).join();
  return taken;
}

// A step counter two threads use to take turns.
class TSteps {
 public:
  void Reach(int AStep) {
    std::lock_guard<std::mutex> g(FLock);
    FStep = AStep;
    FChanged.notify_all();
  }
  void WaitFor(int AStep) {
    std::unique_lock<std::mutex> l(FLock);
    FChanged.wait(l, [&] { return FStep >= AStep; });
  }
  int Current() {
    std::lock_guard<std::mutex> g(FLock);
    return FStep;
  }

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  int FStep = 0;
};

}  // namespace

TEST(OrvaneSessionWork, NestedUnitsHoldTheGuardUntilTheOutermostEnds) {
  TTestEngine e;
  auto s = e.NewSession();
  const auto me = std::this_thread::get_id();
  EXPECT_EQ(CurrentOrvaneSession(), nullptr);
  EXPECT_TRUE(FreeForOthers(*s));
  const uint64_t entries = s->FormsGuardEntries();
  {
    TOrvaneSessionWork outer(*s);
    EXPECT_TRUE(outer.Taken());
    EXPECT_EQ(CurrentOrvaneSession(), s.get());
    EXPECT_TRUE(Working(*s, me));
    {
      // The holder's own try always succeeds.
      TOrvaneSessionWork inner(*s, TGuard::Try);
      EXPECT_TRUE(inner.Taken());
      EXPECT_FALSE(FreeForOthers(*s));
    }
    EXPECT_FALSE(FreeForOthers(*s));
    EXPECT_TRUE(Working(*s, me));
    EXPECT_EQ(CurrentOrvaneSession(), s.get());
  }
  // The nested unit did not take the guard anew: one entry for the outer one.
  EXPECT_EQ(s->FormsGuardEntries(), entries + 1);
  EXPECT_EQ(CurrentOrvaneSession(), nullptr);
  EXPECT_FALSE(Working(*s, me));
  EXPECT_TRUE(FreeForOthers(*s));
}

TEST(OrvaneSessionWork, AUnitLeftByAnExceptionForgetsTheThread) {
  TTestEngine e;
  auto s = e.NewSession();
  EXPECT_THROW(
      {
        TOrvaneSessionWork work(*s);
        throw std::runtime_error("falha proposital");
      },
      std::runtime_error);
  EXPECT_EQ(CurrentOrvaneSession(), nullptr);
  EXPECT_FALSE(Working(*s, std::this_thread::get_id()));
  EXPECT_TRUE(FreeForOthers(*s));
}

TEST(OrvaneSessionWork, AUnitOnAnotherThreadWaitsForTheGuard) {
  TTestEngine e;
  auto s = e.NewSession();
  std::atomic<bool> entered{false};
  std::atomic<IOrvaneSession*> current{nullptr};
  TOrvaneSessionWork held(*s);
  std::thread other([&] {
    TOrvaneSessionWork work(*s);
    entered = true;
    current = CurrentOrvaneSession();
  });
  const auto otherID = other.get_id();
  // While it waits the thread already counts as the session's, but is not in.
  ASSERT_TRUE(Eventually([&] { return Working(*s, otherID); }));
  EXPECT_FALSE(entered.load());
  held.End();
  other.join();
  EXPECT_TRUE(entered.load());
  EXPECT_EQ(current.load(), s.get());
  EXPECT_FALSE(Working(*s, otherID));
}

TEST(OrvaneSessionWork, TryingWhileAnotherThreadHoldsTheGuardTakesNothing) {
  TTestEngine e;
  auto s = e.NewSession();
  TOrvaneSessionWork held(*s);
  std::thread([&] {
    TOrvaneSessionWork tried(*s, TGuard::Try);
    EXPECT_FALSE(tried.Taken());
    EXPECT_EQ(CurrentOrvaneSession(), nullptr);
    EXPECT_FALSE(Working(*s, std::this_thread::get_id()));
  }).join();
  // The holder is untouched by the failed try.
  EXPECT_FALSE(FreeForOthers(*s));
  EXPECT_EQ(CurrentOrvaneSession(), s.get());
  held.End();
  EXPECT_TRUE(FreeForOthers(*s));

  // A form without a session works alone: its unit holds nothing.
  TOrvaneSessionWork alone(static_cast<IOrvaneSession*>(nullptr), TGuard::Try);
  EXPECT_TRUE(alone.Taken());
  EXPECT_EQ(CurrentOrvaneSession(), nullptr);
}

TEST(OrvaneSessionWork, ALoanLetsAnotherThreadInAndTakesTheGuardBackAtTheSameDepth) {
  TTestEngine e;
  auto s = e.NewSession();
  TSteps steps;
  std::atomic<IOrvaneSession*> currentDuringLoan{nullptr};
  std::thread holder([&] {
    TOrvaneSessionWork outer(*s);
    TOrvaneSessionWork inner(*s);
    {
      TOrvaneFormsGuardLoan loan(*s);
      currentDuringLoan = CurrentOrvaneSession();
      steps.Reach(1);
      steps.WaitFor(2);
    }
    steps.Reach(3);
    steps.WaitFor(4);
    inner.End();
    steps.Reach(5);
    steps.WaitFor(6);
  });
  steps.WaitFor(1);
  const uint64_t entries = s->FormsGuardEntries();
  {
    // Lent: this thread gets in, and the loan waits for it to leave.
    TOrvaneSessionWork mine(*s, TGuard::Try);
    EXPECT_TRUE(mine.Taken());
    steps.Reach(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(steps.Current(), 2);
  }
  steps.WaitFor(3);
  EXPECT_FALSE(FreeForOthers(*s));
  // This thread's take and the loan's return are one entry each.
  EXPECT_EQ(s->FormsGuardEntries(), entries + 2);
  steps.Reach(4);
  steps.WaitFor(5);
  // Taken back at depth 2: the outer unit still holds it.
  EXPECT_FALSE(FreeForOthers(*s));
  steps.Reach(6);
  holder.join();
  EXPECT_TRUE(FreeForOthers(*s));
  // The loan does not change which session the thread works for.
  EXPECT_EQ(currentDuringLoan.load(), s.get());
}

TEST(OrvaneSessionWork, ALoanFromAThreadThatHoldsNothingLendsNothing) {
  TTestEngine e;
  auto s = e.NewSession();
  TOrvaneSessionWork held(*s);
  std::thread([&] { TOrvaneFormsGuardLoan loan(*s); }).join();
  EXPECT_FALSE(FreeForOthers(*s));
}

TEST(OrvaneSessionWork, UnitsEndingOutOfOrderKeepTheRecordsRight) {
  TTestEngine e;
  auto s1 = e.NewSession();
  auto s2 = e.NewSession();
  const auto me = std::this_thread::get_id();
  {
    // On two sessions: the outer one ends first.
    TOrvaneSessionWork a(*s1);
    TOrvaneSessionWork b(*s2);
    EXPECT_EQ(CurrentOrvaneSession(), s2.get());
    a.End();
    EXPECT_EQ(CurrentOrvaneSession(), s2.get());
    EXPECT_TRUE(FreeForOthers(*s1));
    EXPECT_FALSE(Working(*s1, me));
    EXPECT_FALSE(FreeForOthers(*s2));
    EXPECT_TRUE(Working(*s2, me));
    b.End();
    EXPECT_EQ(CurrentOrvaneSession(), nullptr);
    EXPECT_TRUE(FreeForOthers(*s2));
    EXPECT_FALSE(Working(*s2, me));
  }
  {
    // On one session: the guard stays with the unit left.
    TOrvaneSessionWork c(*s1);
    TOrvaneSessionWork d(*s1);
    c.End();
    EXPECT_FALSE(FreeForOthers(*s1));
    EXPECT_TRUE(Working(*s1, me));
    EXPECT_EQ(CurrentOrvaneSession(), s1.get());
    d.End();
    d.End();  // ending twice does nothing
    EXPECT_TRUE(FreeForOthers(*s1));
    EXPECT_FALSE(Working(*s1, me));
    EXPECT_EQ(CurrentOrvaneSession(), nullptr);
  }
}

TEST(OrvaneSessionWork, AWaitedItemBorrowsItsCallersGuard) {
  TTestEngine e;
  auto s = e.NewSession();
  TOrvaneSessionWork outer(*s);
  TOrvaneSessionWork inner(*s);
  std::thread::id ranOn;
  IOrvaneSession* current = nullptr;
  s->ExecThread(true, [&] {
    ranOn = std::this_thread::get_id();
    current = CurrentOrvaneSession();
  });
  EXPECT_NE(ranOn, std::this_thread::get_id());
  EXPECT_EQ(current, s.get());
  // The caller holds the guard again, as deep as before.
  inner.End();
  EXPECT_FALSE(FreeForOthers(*s));
  outer.End();
  EXPECT_TRUE(FreeForOthers(*s));
}

TEST(OrvaneSessionWork, TheTeardownWaitsForTheUnitsOfOtherThreads) {
  TTestEngine e;
  auto s = e.NewSession();
  const std::string uuid = s->GetUUID();
  TSteps steps;
  // A connection thread's unit that lends the guard while it waits, as a
  // waited dispatch does: the forms are free, but its work is not over.
  std::thread connection([&] {
    TOrvaneSessionWork work(*s);
    TOrvaneFormsGuardLoan loan(*s);
    steps.Reach(1);
    steps.WaitFor(2);
  });
  steps.WaitFor(1);
  std::atomic<bool> closed{false};
  std::thread closer([&] {
    s->Close();
    closed = true;
  });
  ASSERT_TRUE(Eventually([&] { return s->Destroying(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(closed.load());
  EXPECT_NE(e.Engine->SessionByUUID(uuid), nullptr);
  steps.Reach(2);
  connection.join();
  closer.join();
  EXPECT_TRUE(closed.load());
  EXPECT_EQ(e.Engine->SessionByUUID(uuid), nullptr);
}

TEST(OrvaneSessionWork, TheTeardownInsideAUnitLendsTheGuardToTheUnitsItWaitsFor) {
  TTestEngine e;
  // No notices to run on the session's threads: nothing else lends the guard.
  e.Engine->SetServerController(nullptr);
  auto s = e.NewSession();
  TOrvaneSessionWork mine(*s);
  std::atomic<bool> otherIn{false};
  std::thread other([&] {
    TOrvaneSessionWork work(*s);
    otherIn = true;
  });
  const auto otherID = other.get_id();
  ASSERT_TRUE(Eventually([&] { return Working(*s, otherID); }));
  // Not waiting for this thread's own unit, and lending it the guard.
  s->Close();
  EXPECT_TRUE(otherIn.load());
  other.join();
  EXPECT_FALSE(Working(*s, otherID));
  mine.End();
  EXPECT_TRUE(s->GetThreadIDs().empty());
}
