// Sessions: identity, the worker pool and its thread levels, named locks,
// pushes and downloads over real sockets, the active page, closing and
// destruction, and the session log dataset.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <set>

#include "orvane/server/Orvane.Session.Log.h"
#include "orvane/server/Orvane.Session.Sweeps.h"
#include "orvane/server/Orvane.Session.h"
#include "platform/db/DB.h"
#include "platform/ui/Forms.h"
#include "tests/orvane/server/test_session_support.h"
#include "vexlo/Vexlo.Instance.h"

using namespace orvane;
using sesstest::Eventually;
using sesstest::TLog;
using sesstest::TTestEngine;
using sesstest::TTestVexlo;
namespace fs = std::filesystem;

namespace {

// True when every character of AText occurs in AAlphabet. An empty AText gives true, since all_of
// over an empty range is true. The tests use it to check the character sets of tokens, UUIDs,
// callback IDs and download keys.
bool AllOf(const std::string& AText, const std::string& AAlphabet) {
  return std::all_of(AText.begin(), AText.end(),
                     [&](char c) { return AAlphabet.find(c) != std::string::npos; });
}

// Joined as kDigits + kLetters, these make the 62-character alphanumeric set that tokens and UUIDs
// are drawn from. Callback IDs use digits only, and download keys use letters only.
const std::string kDigits = "1234567890";
const std::string kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Linear search over a snapshot of thread IDs, such as the one GetThreadIDs returns.
bool Contains(const std::vector<std::thread::id>& AIDs, std::thread::id AID) {
  return std::find(AIDs.begin(), AIDs.end(), AID) != AIDs.end();
}

// Reads the calling thread's name. Linux keeps at most 15 characters of a thread name plus the
// terminator, so the zeroed 32-byte buffer leaves spare room. The name comparisons below rely on
// that 15-character cut.
std::string CurrentThreadName() {
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

// A gate the tests open to let blocked work items go on.
class TGate {
 public:
  // Blocks until Open has been called. The predicate form rechecks FIsOpen after spurious wakeups.
  // It also returns at once if the gate is already open, so an Open that comes before Wait is not
  // lost.
  void Wait() {
    std::unique_lock<std::mutex> l(FLock);
    FOpen.wait(l, [&] { return FIsOpen; });
  }
  // Sets the flag under the mutex before notifying, so a waiter cannot test the flag and then miss
  // the wakeup. The gate never closes again.
  void Open() {
    std::lock_guard<std::mutex> g(FLock);
    FIsOpen = true;
    FOpen.notify_all();
  }

 private:
  std::mutex FLock;
  std::condition_variable FOpen;
  bool FIsOpen = false;
};

// The session's registry as the bridge layer makes it.
class TTestInstance : public IOrvaneVexloInstance {
 public:
  // Registry is built with the owner the factory is handed. The closing test then finds that
  // components it creates are owned by the session.
  explicit TTestInstance(core::TComponent* AOwner) : Registry(AOwner) {}
  vexlo::TVexloInstance Registry;
};

// A component that notes the thread that frees it.
class TNoteDestroy : public core::TComponent {
 public:
  // Holds a reference to AOut, so the atomic must outlive this component.
  TNoteDestroy(core::TComponent* AOwner, std::atomic<std::thread::id>& AOut)
      : core::TComponent(AOwner), FOut(AOut) {}
  // Records which thread runs the destructor. This lets a test see on which thread the owner frees
  // its children.
  ~TNoteDestroy() override { FOut = std::this_thread::get_id(); }

 private:
  std::atomic<std::thread::id>& FOut;
};

}  // namespace

// Makes 300 sessions and checks each identity's length and alphabet. Uniqueness is proven by set
// sizes: any repeated token or UUID would leave a set below 300. Path, expiry and validity are
// checked on the first session only.
TEST(OrvaneSession, IdentityHasItsShapeAndIsNeverShared) {
  TTestEngine e;
  std::set<std::string> tokens, uuids;
  const std::string alnum = kDigits + kLetters;
  for (int i = 0; i < 300; ++i) {
    auto s = e.NewSession();
    EXPECT_EQ(s->GetToken().size(), 24u);
    EXPECT_EQ(s->GetUUID().size(), 12u);
    EXPECT_EQ(s->GetCallBackID().size(), 9u);
    EXPECT_TRUE(AllOf(s->GetToken(), alnum)) << s->GetToken();
    EXPECT_TRUE(AllOf(s->GetUUID(), alnum)) << s->GetUUID();
    EXPECT_TRUE(AllOf(s->GetCallBackID(), kDigits)) << s->GetCallBackID();
    tokens.insert(s->GetToken());
    uuids.insert(s->GetUUID());
    if (i == 0) {
      // The session folder is the UUID under temp/Sessions of the web root, with a trailing slash.
      // The folder exists as soon as the session does.
      EXPECT_EQ(s->PathSession(), (e.Root / "temp/Sessions" / s->GetUUID()).string() + "/");
      EXPECT_TRUE(fs::is_directory(s->PathSession()));
      // 216000 seconds is 60 hours, the default lifetime between creation and expiry.
      EXPECT_EQ(s->ExpireDate() - s->CreateDate(), std::chrono::seconds(216000));
      EXPECT_TRUE(s->GetExpire());
      EXPECT_FALSE(s->Closing());
      EXPECT_TRUE(e.Engine->SessionValid(s->GetToken(), s->GetUUID()));
    }
  }
  EXPECT_EQ(tokens.size(), 300u);
  EXPECT_EQ(uuids.size(), 300u);
}

TEST(OrvaneSession, TheLanguageComesFromTheBridgeLayer) {
  TTestEngine e;
  // With no language source installed, a session takes "Portuguese". The source is set only around
  // one NewSession and reset to nullptr right after, so later tests see the default again.
  EXPECT_EQ(e.NewSession()->GetLanguage(), "Portuguese");
  SetOrvaneSessionLanguageSource([] { return std::string("Spanish"); });
  auto s = e.NewSession();
  SetOrvaneSessionLanguageSource(nullptr);
  EXPECT_EQ(s->GetLanguage(), "Spanish");
  // SetLanguage overrides what the source gave at creation.
  s->SetLanguage("English");
  EXPECT_EQ(s->GetLanguage(), "English");
}

TEST(OrvaneSession, WaitedWorkRunsOnASessionThreadAndTheCallerIsForgotten) {
  TTestEngine e;
  auto s = e.NewSession();
  std::thread::id caller, worker;
  bool callerCounted = false;
  std::shared_ptr<IOrvaneSession> found;
  std::string name;
  std::vector<std::thread::id> after;
  // A connection thread hands the work over and waits for it.
  std::thread connection([&] {
    caller = std::this_thread::get_id();
    // The true flag makes the connection thread wait until the item has run on a separate session
    // thread.
    s->ExecThread(true, [&] {
      worker = std::this_thread::get_id();
      // While the item runs, the waiting caller's id is listed among the session's thread IDs.
      // Lookups by the caller's thread therefore resolve to this session during the wait.
      callerCounted = Contains(s->GetThreadIDs(), caller);
      found = e.Engine->SessionByThreadID(worker);
      name = CurrentThreadName();
    });
    after = s->GetThreadIDs();
  });
  connection.join();
  EXPECT_NE(worker, caller);
  EXPECT_TRUE(callerCounted);
  EXPECT_EQ(found, s);
  // "Session " is 8 characters, so with the 15-character limit only the first 7 of the 12 UUID
  // characters survive in the worker's name.
  EXPECT_EQ(name, ("Session " + s->GetUUID()).substr(0, 15));
  // Once the call returns, the caller is dropped from the list. The worker stays, because it is
  // kept for later items.
  EXPECT_FALSE(Contains(after, caller));
  EXPECT_TRUE(Contains(after, worker));
}

TEST(OrvaneSession, UnwaitedWorkRunsOnAnAsyncThreadThatFindsItsSession) {
  TTestEngine e;
  auto s = e.NewSession();
  // The promise carries the results back to the test thread. Calling get() blocks until the async
  // item has run, so no reads race with it.
  std::promise<std::tuple<std::thread::id, std::shared_ptr<IOrvaneSession>, std::string>> done;
  s->ExecThread([&] {
    auto id = std::this_thread::get_id();
    done.set_value({id, e.Engine->SessionByThreadID(id), CurrentThreadName()});
  });
  auto [id, found, name] = done.get_future().get();
  EXPECT_NE(id, std::this_thread::get_id());
  EXPECT_EQ(found, s);
  // "Async Session " is 14 characters, so only the first UUID character fits within 15.
  EXPECT_EQ(name, "Async Session " + s->GetUUID().substr(0, 1));
  // The async thread forgets itself once its work is over.
  EXPECT_TRUE(Eventually([&] { return !Contains(s->GetThreadIDs(), id); }));
  // ThreadStates lists (level, busy) pairs. After the hand-over only the level-1 thread is left,
  // and it is idle.
  EXPECT_TRUE(Eventually([&] {
    return s->ThreadStates() == std::vector<std::pair<int, bool>>{{1, false}};
  }));
}

TEST(OrvaneSession, BusyThreadsGetNewLevelsAndIdleOnesAreReusedFirst) {
  TTestEngine e;
  auto s = e.NewSession();
  TGate gate;
  std::atomic<std::thread::id> first{}, second{};
  std::thread c1([&] {
    s->ExecThread(true, [&] {
      first = std::this_thread::get_id();
      gate.Wait();
    });
  });
  // Waits until the first item is really running, so the pool is busy when the second item
  // arrives.
  ASSERT_TRUE(Eventually([&] { return first.load() != std::thread::id(); }));
  std::thread c2([&] { s->ExecThread(true, [&] { second = std::this_thread::get_id(); }); });
  // The second item gets a thread of its own, level 2, while the first runs.
  using TStates = std::vector<std::pair<int, bool>>;
  // Both levels show busy while the gate holds the first item. This proves the second item did not
  // queue behind the first.
  EXPECT_TRUE(Eventually([&] { return s->ThreadStates() == TStates{{1, true}, {2, true}}; }));
  gate.Open();
  c1.join();
  c2.join();
  EXPECT_NE(first.load(), second.load());
  // Both threads stay in the pool, idle, after their items finish.
  EXPECT_EQ(s->ThreadStates(), (TStates{{1, false}, {2, false}}));
  std::thread::id third;
  s->ExecThread(true, [&] { third = std::this_thread::get_id(); });
  // With both levels idle, the next waited item runs on the level-1 thread, the same one that ran
  // the first item.
  EXPECT_EQ(third, first.load());
}

TEST(OrvaneSession, AFailingWorkItemEndsThatItemOnly) {
  TTestEngine e;
  auto s = e.NewSession();
  std::thread::id a, b;
  s->ExecThread(true, [&] {
    a = std::this_thread::get_id();
    // A standard exception escapes the work item.
    throw std::runtime_error("falha proposital");
  });
  std::promise<void> asyncDone;
  s->ExecThread(false, [&] {
    asyncDone.set_value();
    // An int is thrown to show that a non-exception type is also survived.
    throw 42;  // not even an exception class
  });
  // Waits until the async item has at least started before the pool state is checked.
  asyncDone.get_future().get();
  // Thread 1 handed the async item over and is idle again: it takes the next.
  using TStates = std::vector<std::pair<int, bool>>;
  ASSERT_TRUE(Eventually([&] { return s->ThreadStates() == TStates{{1, false}}; }));
  s->ExecThread(true, [&] { b = std::this_thread::get_id(); });
  // The same thread ran both items. The throw neither killed the pool thread nor forced a new
  // level.
  EXPECT_EQ(a, b);
  EXPECT_EQ(s->ThreadStates(), (TStates{{1, false}}));
}

TEST(OrvaneSession, NamedLocks) {
  TTestEngine e;
  auto s = e.NewSession();
  std::atomic<int> released{0};
  // w1 blocks in Lock until the same name is unlocked. While it waits, the name is listed by
  // LockNames.
  std::thread w1([&] {
    s->Lock("F1_showmodal");
    ++released;
  });
  ASSERT_TRUE(
      Eventually([&] { return s->LockNames() == std::vector<std::string>{"F1_showmodal"}; }));
  // Locking a name that is already held returns at once instead of blocking the test thread. The
  // list still holds the name only once.
  s->Lock("F1_showmodal");  // already held: returns at once
  s->UnLock("OUTRO");       // not held: nothing happens
  EXPECT_EQ(s->LockNames(), std::vector<std::string>{"F1_showmodal"});
  EXPECT_EQ(released.load(), 0);
  // Unlocking the held name lets w1 return, and the name leaves the list.
  s->UnLock("F1_showmodal");
  w1.join();
  EXPECT_EQ(released.load(), 1);
  EXPECT_TRUE(s->LockNames().empty());

  std::thread w2([&] {
    s->Lock("A");
    ++released;
  });
  std::thread w3([&] {
    s->Lock("B");
    ++released;
  });
  // Two different names are held by two waiters at once.
  ASSERT_TRUE(Eventually([&] { return s->LockNames().size() == 2; }));
  // UnLockAll frees every waiter in one call, so released reaches 3 (one from w1, two here).
  s->UnLockAll();
  w2.join();
  w3.join();
  EXPECT_EQ(released.load(), 3);
}

TEST(OrvaneSession, AModalWaitOnASessionThreadIsReleasedByAnotherWorkItem) {
  TTestEngine e;
  auto s = e.NewSession();
  TLog log;
  // An unwaited item blocks in a modal Lock on a session thread. This stands for a form shown
  // modally.
  s->ExecThread([&] {
    log.Add("modal");
    s->Lock("FORM_showmodal");
    log.Add("closed");
  });
  // Waits until the modal item is blocked in Lock before the releasing item is sent.
  ASSERT_TRUE(Eventually([&] { return s->LockNames().size() == 1; }));
  // The waiting item has lent the forms guard: this waited item runs.
  s->ExecThread(true, [&] {
    log.Add("click");
    s->UnLock("FORM_showmodal");
  });
  EXPECT_TRUE(Eventually([&] { return log.Count("closed") == 1; }));
  // The log order proves that the waited item ran while the modal item was still blocked, and that
  // its UnLock let the modal item finish.
  EXPECT_EQ(log.Items(), (std::vector<std::string>{"modal", "click", "closed"}));
  // Torn down here, not by the async thread letting go of it once this
  // engine root is gone (its notices would reach the next test's root).
  s->Close();
}

TEST(OrvaneSession, ClosingReleasesLocksAndTearsDownInOrder) {
  TTestEngine e;
  // The factory is installed only for this one NewSession and cleared right after, so other tests
  // get the default registry.
  SetOrvaneVexloInstanceFactory(
      [](core::TComponent* AOwner) { return std::make_shared<TTestInstance>(AOwner); });
  auto s = e.NewSession();
  SetOrvaneVexloInstanceFactory(nullptr);
  std::string uuid = s->GetUUID();
  std::atomic<bool> validAtClose{true}, presentAtClose{false};
  // The hook fires on the close notice. It records that the session already counts as invalid at
  // that point yet is still found by UUID.
  e.Controller->Hook = [&](TSessionChangeType AType, const std::shared_ptr<IOrvaneSession>&) {
    if (AType != TSessionChangeType::sctCloseSession) return;
    validAtClose = e.Engine->SessionValid(uuid);
    presentAtClose = e.Engine->SessionByUUID(uuid) != nullptr;
  };
  // A form created through the session's registry belongs to the session.
  auto registry = std::dynamic_pointer_cast<TTestInstance>(s->GetVexloInstance());
  ASSERT_NE(registry, nullptr);
  std::weak_ptr<IOrvaneVexloInstance> weakRegistry = registry;
  core::TComponent* dm = nullptr;
  // The data module is created on a session thread through the registry. The test checks that its
  // owner is the session.
  s->ExecThread(true,
                [&] { dm = registry->Registry.CreateInstance(&ui::TDataModule::StaticClass()); });
  // The test drops its own strong reference, so weakRegistry expiring later shows the session let
  // go of its registry.
  registry.reset();
  ASSERT_NE(dm, nullptr);
  EXPECT_EQ(dm->Owner(), s.get());
  std::atomic<std::thread::id> freedOn{};
  // The raw new is owned by the session as a child component. It is freed when the session tears
  // down its children, and freedOn records the freeing thread.
  new TNoteDestroy(s.get(), freedOn);

  // The waiter blocks on a modal lock. Close must release it, or the join would hang.
  std::thread waiter([&] { s->Lock("X_showmodal"); });
  ASSERT_TRUE(Eventually([&] { return s->LockNames().size() == 1; }));
  s->Close();
  waiter.join();
  EXPECT_TRUE(s->Closing());
  EXPECT_FALSE(validAtClose.load());  // invalid before it is destroyed
  EXPECT_TRUE(presentAtClose.load());
  EXPECT_FALSE(e.Engine->SessionValid(uuid));
  EXPECT_EQ(e.Engine->SessionByUUID(uuid), nullptr);
  EXPECT_EQ(s->ComponentCount(), 0);
  EXPECT_NE(freedOn.load(), std::thread::id());
  // The children were freed on a thread other than the test thread that called Close.
  EXPECT_NE(freedOn.load(), std::this_thread::get_id());
  EXPECT_TRUE(weakRegistry.expired());
  EXPECT_TRUE(s->ThreadStates().empty());
  EXPECT_TRUE(s->GetThreadIDs().empty());
  EXPECT_EQ(s->GetCallBacks(), nullptr);
  // The full chain is closing, closed, destroyed, in that order and once each.
  EXPECT_EQ(e.Controller->LifeNotices(),
            (std::vector<TSessionChangeType>{TSessionChangeType::sctClosingSession,
                                             TSessionChangeType::sctCloseSession,
                                             TSessionChangeType::sctDestroySession}));
  // Nothing waits on a closed session, and a second Close does nothing.
  s->Lock("Y");
  s->Close();
  // After the test drops its pointer, the expired weak pointer shows that no pool thread or
  // registry kept the session alive.
  std::weak_ptr<TOrvaneSession> weak = s;
  s.reset();
  EXPECT_TRUE(weak.expired());
}

TEST(OrvaneSession, AWorkItemMayCloseItsOwnSession) {
  TTestEngine e;
  auto s = e.NewSession();
  std::string uuid = s->GetUUID();
  // An item closes the session on the very thread the pool owns. The waited call still returns,
  // and the session leaves the engine.
  s->ExecThread(true, [&] { s->Close(); });
  EXPECT_EQ(e.Engine->SessionByUUID(uuid), nullptr);
  EXPECT_TRUE(s->ThreadStates().empty());
  // Work handed to a torn-down session does not run.
  bool ran = false;
  // Once the session is torn down, the item is dropped rather than run, so ran stays false.
  s->ExecThread(true, [&] { ran = true; });
  EXPECT_FALSE(ran);
}

TEST(OrvaneSession, RenewingMovesTheExpiryAndTellsTheController) {
  TTestEngine e;
  auto s = e.NewSession();
  auto before = s->ExpireDate();
  // The 5 ms pause makes the renewed expiry strictly later despite clock resolution.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  s->RenewExpireDate();
  EXPECT_GT(s->ExpireDate(), before);
  // Renewal sends exactly one notice, sctActiveSession.
  auto notices = e.Controller->Notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], TSessionChangeType::sctActiveSession);
  s->SetExpire(false);
  EXPECT_FALSE(s->GetExpire());
}

TEST(OrvaneSession, TheSweepClosesExpiredSessionsOnly) {
  TTestEngine e;
  auto live = e.NewSession();
  auto old = e.NewSession();
  std::string oldUUID = old->GetUUID();
  // With the expiry set a second in the past, SessionValid turns false at once, even before any
  // sweep runs.
  old->SetExpireDate(std::chrono::system_clock::now() - std::chrono::seconds(1));
  EXPECT_FALSE(e.Engine->SessionValid(oldUUID));
  // The sweep returns how many sessions it closed: here only the old one.
  EXPECT_EQ(CloseExpiredSessions(*e.Engine), 1);
  EXPECT_TRUE(old->Closing());
  EXPECT_EQ(e.Engine->SessionByUUID(oldUUID), nullptr);
  EXPECT_EQ(e.Engine->SessionByUUID(live->GetUUID()), live);
  EXPECT_FALSE(live->Closing());
  // The expiry notice comes first, then the usual closing, closed and destroyed chain.
  EXPECT_EQ(e.Controller->LifeNotices(),
            (std::vector<TSessionChangeType>{
                TSessionChangeType::sctExpireSession, TSessionChangeType::sctClosingSession,
                TSessionChangeType::sctCloseSession, TSessionChangeType::sctDestroySession}));
  // A second sweep finds nothing left to close.
  EXPECT_EQ(CloseExpiredSessions(*e.Engine), 0);
}

TEST(OrvaneSession, LifetimeAndTemporaryFolderFollowTheEngineOptions) {
  TTestEngine e;
  e.Engine->GetOptions().SetSessionExpireSeconds(90);
  e.Engine->GetOptions().SetTempDirectory((e.Dir / "temporario").string());
  // Accepts a value in the five seconds up to now plus ASeconds. For 90 that is the window from
  // now+85 s, exclusive, to now+90 s.
  auto within = [](TOrvaneDateTime AValue, int ASeconds) {
    auto expected = std::chrono::system_clock::now() + std::chrono::seconds(ASeconds);
    return AValue <= expected && AValue > expected - std::chrono::seconds(5);
  };
  auto s = e.NewSession();
  EXPECT_TRUE(within(s->ExpireDate(), 90));
  s->SetExpireDate(std::chrono::system_clock::now());
  // With the expiry set to now, renewal lands within 90 seconds of now again, following the
  // option.
  s->RenewExpireDate();
  EXPECT_TRUE(within(s->ExpireDate(), 90));
  // A set temp directory replaces temp/ under the web root. Sessions/<UUID>/ is added beneath it.
  EXPECT_EQ(s->PathSession(), (e.Dir / "temporario" / "Sessions" / s->GetUUID()).string() + "/");
  EXPECT_TRUE(std::filesystem::is_directory(s->PathSession()));
  // By default: 60 hours, under temp/ of the web root.
  e.Engine->GetOptions().SetSessionExpireSeconds(216000);
  // An empty temp directory falls back to temp/ under Root.
  e.Engine->GetOptions().SetTempDirectory("");
  auto d = e.NewSession();
  EXPECT_TRUE(within(d->ExpireDate(), 216000));
  EXPECT_EQ(d->PathSession(), (e.Root / "temp" / "Sessions" / d->GetUUID()).string() + "/");
  s->Close();
  d->Close();
}

TEST(OrvaneSession, StoppingClosesEverySessionAndDropsItsPage) {
  TTestEngine e;
  e.Start();
  auto a = e.NewSession();
  auto b = e.NewSession();
  // OpenSocket gives a client-side connection registered as a's page.
  auto page = e.OpenSocket(*a);
  ASSERT_TRUE(page);
  auto done = e.NewSession();
  // An already closed session is not counted by CloseAllSessions.
  done->Close();
  // Only the two live sessions are closed.
  EXPECT_EQ(CloseAllSessions(*e.Engine), 2);
  EXPECT_TRUE(a->Closing());
  EXPECT_TRUE(b->Closing());
  EXPECT_EQ(e.Engine->SessionCount(), 0u);
  // The server closed a's page socket as part of closing a.
  EXPECT_TRUE(page->ClosedByServer());
  // Each went the whole way: closing, closed, destroyed.
  auto notices = e.Controller->LifeNotices();
  for (auto type : {TSessionChangeType::sctClosingSession, TSessionChangeType::sctCloseSession,
                    TSessionChangeType::sctDestroySession})
    EXPECT_EQ(std::count(notices.begin(), notices.end(), type), 3) << static_cast<int>(type);
  // With every session gone, a second call closes none.
  EXPECT_EQ(CloseAllSessions(*e.Engine), 0);
}

TEST(OrvaneSession, SwitchingTheActivePageKeepsTheFormListAndPredecessor) {
  TTestEngine e;
  auto s = e.NewSession();
  TLog log;
  core::TComponent deskA, deskB;
  TTestVexlo a("FA", log, &deskA), b("FB", log, &deskB), nested("FN", log);
  a.AddNested(nested);
  EXPECT_EQ(s->GetActiveForm(), nullptr);
  // The first page joins the list. Its Prior is null because there was no earlier page.
  s->SetVexloBaseClass(&a);
  EXPECT_EQ(s->GetVexloForms(), (std::vector<IOrvaneVexloClass*>{&a}));
  EXPECT_EQ(a.Prior, nullptr);
  EXPECT_EQ(s->GetActiveForm(), &a.Form);
  EXPECT_EQ(s->ActiveFormByFormUUID("FA"), &a.Form);
  // Lookup by form UUID also reaches forms nested inside the active page.
  EXPECT_EQ(s->ActiveFormByFormUUID("FN"), &nested.Form);
  EXPECT_EQ(s->ActiveFormByFormUUID("FB"), nullptr);
  // Unknown and empty UUIDs give null.
  EXPECT_EQ(s->ActiveFormByFormUUID(""), nullptr);
  EXPECT_EQ(s->InfoConnection()->FormName(), "TComponent");

  s->SetVexloBaseClass(&b);
  // Switching away unloads the old page, and then its nested form, in that order.
  EXPECT_EQ(log.Items(), (std::vector<std::string>{"FA.unload", "FN.unload"}));
  // The new page's Prior is the component of the page it replaced.
  EXPECT_EQ(b.Prior, &deskA);
  EXPECT_EQ(s->GetVexloForms(), (std::vector<IOrvaneVexloClass*>{&a, &b}));
  // The unloaded page is no longer found by UUID.
  EXPECT_EQ(s->ActiveFormByFormUUID("FA"), nullptr);

  s->SetVexloBaseClass(&a);
  // Reactivating a page moves it to the end of the list rather than adding it twice. Its Prior
  // becomes the component of b.
  EXPECT_EQ(s->GetVexloForms(), (std::vector<IOrvaneVexloClass*>{&b, &a}));
  EXPECT_EQ(a.Prior, &deskB);

  // A nested bridge object becomes active without joining the list.
  s->SetVexloBaseClass(&nested);
  EXPECT_EQ(s->GetVexloForms(), (std::vector<IOrvaneVexloClass*>{&b, &a}));
  // Removing the active class clears the base class.
  s->RemoveVexloClass(&nested);
  EXPECT_EQ(s->GetVexloBaseClass(), nullptr);
  s->RemoveVexloClass(&b);
  EXPECT_EQ(s->GetVexloForms(), (std::vector<IOrvaneVexloClass*>{&a}));
}

TEST(OrvaneSession, ExecJSArrivesIntactOnThatPageOnly) {
  TTestEngine e;
  e.Start();
  auto s1 = e.NewSession();
  auto s2 = e.NewSession();
  // A push to a page without a connection is lost quietly.
  s1->ExecJS("alert(1);");
  auto c1 = e.OpenSocket(*s1);
  auto c2 = e.OpenSocket(*s2);
  ASSERT_TRUE(c1 && c2);
  ASSERT_TRUE(
      Eventually([&] { return s1->OpenedConnections() == 1 && s2->OpenedConnections() == 1; }));
  // Holds quotes, an escaped newline, a tab, CRLF and non-ASCII text, to exercise the JSON
  // escaping.
  const std::string script =
      "alert(\"Olá, 'mundo'\\n\");\nvar t = \"ação\\tçé\"; // linha\r\nfim();";
  s1->ExecJS(script);
  s2->ExecJS("marca();");
  auto f1 = orvanetest::ReadServerFrame(*c1);
  ASSERT_TRUE(f1.Ok);
  // 0x81 is a WebSocket header byte with FIN set and opcode 1, a single unfragmented text frame.
  EXPECT_EQ(f1.FirstByte, 0x81);
  EXPECT_TRUE(std::all_of(f1.Payload.begin(), f1.Payload.end(), [](char c) {
    return static_cast<unsigned char>(c) < 128;
  })) << f1.Payload;
  EXPECT_NE(f1.Payload.find("\\u00e7"), std::string::npos) << f1.Payload;
  auto j = nlohmann::json::parse(f1.Payload);
  ASSERT_TRUE(j.is_object());
  EXPECT_EQ(j.size(), 1u);
  // Parsing yields the original script exactly, as the only element of the ExecJS array.
  EXPECT_EQ(j["ExecJS"], nlohmann::json::array({script}));
  // The other page got its own push and nothing else.
  auto f2 = orvanetest::ReadServerFrame(*c2);
  // Exact bytes: the other page got only its own push.
  EXPECT_EQ(f2.Payload, "{\"ExecJS\":[\"marca();\"]}");
}

TEST(OrvaneSession, SendFilePushesTheDownloadScript) {
  TTestEngine e;
  e.Start();
  auto s = e.NewSession();
  auto c = e.OpenSocket(*s);
  ASSERT_TRUE(c);
  ASSERT_TRUE(Eventually([&] { return s->OpenedConnections() == 1; }));
  // The file name carries non-ASCII text and double quotes, to test escaping in the download name.
  fs::path file = e.Dir / "relatório \"final\".pdf";
  std::ofstream(file, std::ios::binary) << "%PDF";

  // A missing file registers no download. The two frames read later are the two real pushes.
  s->SendFile((e.Dir / "nao-existe.pdf").string(), true, "x.pdf");  // nothing happens
  EXPECT_TRUE(s->GetFileDownloads().empty());
  // An empty name means the file's own name is used, with no open after download.
  s->SendFile(file.string(), false, "");
  s->SendFile(file.string(), true, "Relatorio.pdf");
  auto downloads = s->GetFileDownloads();
  ASSERT_EQ(downloads.size(), 2u);
  std::vector<std::string> scripts;
  // Frames are read in the order the pushes were sent.
  for (int i = 0; i < 2; ++i) {
    auto f = orvanetest::ReadServerFrame(*c);
    ASSERT_TRUE(f.Ok);
    scripts.push_back(nlohmann::json::parse(f.Payload)["ExecJS"][0].get<std::string>());
  }
  for (const auto& [key, path] : downloads) {
    // Over 128 bits: 32 letters of 52.
    EXPECT_EQ(key.size(), 32u);
    EXPECT_TRUE(AllOf(key, kLetters)) << key;
    EXPECT_EQ(path, file.string());
  }
  // The first push names the file by its own name; its key is in the URL.
  const std::string& first = scripts[0];
  size_t at = first.find("?file=");
  ASSERT_NE(at, std::string::npos);
  // "?file=" is 6 characters long, so the key starts 6 characters after where it is found.
  std::string key = first.substr(at + 6, 32);
  ASSERT_EQ(downloads.count(key), 1u);
  // The link holds the file's key alone, nothing of the session.
  EXPECT_EQ(first, "var fileUrl = \"/vexlo/download?file=" + key +
                       "\";\nvar openAfterDownload = false;\n"
                       "var downloadLink = document.createElement('a');\n"
                       "downloadLink.href = fileUrl;\n"
                       "downloadLink.download = \"relat\\u00f3rio \\\"final\\\".pdf\";\n"
                       "downloadLink.click();\nif (openAfterDownload) {\n"
                       "  window.open(fileUrl, '_blank');\n}");
  // The second push opens the file after download and uses the name it was given.
  EXPECT_NE(scripts[1].find("var openAfterDownload = true;"), std::string::npos);
  EXPECT_NE(scripts[1].find("downloadLink.download = \"Relatorio.pdf\";"), std::string::npos);
}

TEST(OrvaneSession, TheSessionLogHasItsLayoutAndOneRowPerSession) {
  TTestEngine e;
  // With a null owner nothing else frees the dataset, so the unique_ptr owns it.
  std::unique_ptr<db::TMemDataSet> log(CreateSessionLogDataSet(nullptr));
  EXPECT_EQ(log->Name(), "CDSLog");
  struct TField {
    const char* Name;
    db::TFieldType Type;
    int Size;
  };
  const TField expected[] = {{"AutoCod", db::TFieldType::ftInteger, 0},
                             {"Identify", db::TFieldType::ftString, 150},
                             {"User", db::TFieldType::ftString, 150},
                             {"IP", db::TFieldType::ftString, 24},
                             {"UserAgent", db::TFieldType::ftString, 120},
                             {"Status", db::TFieldType::ftString, 50},
                             {"DateConnection", db::TFieldType::ftDateTime, 0},
                             {"DateUpdate", db::TFieldType::ftDateTime, 0},
                             {"Expire", db::TFieldType::ftString, 30},
                             {"UUID", db::TFieldType::ftString, 30},
                             {"FormName", db::TFieldType::ftString, 100}};
  // Eleven fields in a fixed order. Size is 0 for the integer and date-time fields.
  ASSERT_EQ(log->FieldCount(), 11);
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(log->Fields(i).FieldName(), expected[i].Name);
    EXPECT_EQ(log->Fields(i).DataType(), expected[i].Type) << expected[i].Name;
    EXPECT_EQ(log->Fields(i).Size(), expected[i].Size) << expected[i].Name;
  }
  EXPECT_TRUE(log->FieldByName("AutoCod").ReadOnly);
  EXPECT_EQ(log->FieldByName("DateUpdate").DisplayFormat, "DD/MM/YY HH:MM");

  auto s1 = e.NewSession();
  auto s2 = e.NewSession();
  s1->InfoConnection()->SetIP("192.168.0.10");
  s1->InfoConnection()->SetUserAgent(std::string(300, 'u'));
  // Writes are matched by UUID, so s1's second write updates its row and the count stays at 2.
  WriteSessionLog(*log, *s1, "Nova");
  WriteSessionLog(*log, *s2, "Nova");
  WriteSessionLog(*log, *s1, "Ativa");
  EXPECT_EQ(log->RecordCount(), 2);
  ASSERT_TRUE(log->Locate("UUID", s1->GetUUID()));
  // AutoCod numbers rows in order of first write, 1 and 2, and keeps that number when a row is
  // updated.
  EXPECT_EQ(log->FieldByName("AutoCod").AsInteger(), 1);
  EXPECT_EQ(log->FieldByName("Status").AsString(), "Ativa");
  EXPECT_EQ(log->FieldByName("IP").AsString(), "192.168.0.10");
  // The 300-character user agent is cut to the field size of 120.
  EXPECT_EQ(log->FieldByName("UserAgent").AsString().size(), 120u);
  EXPECT_EQ(log->FieldByName("Expire").AsString(), "Ativa");
  ASSERT_TRUE(log->Locate("UUID", s2->GetUUID()));
  EXPECT_EQ(log->FieldByName("AutoCod").AsInteger(), 2);
}

TEST(OrvaneSession, LiveSessionsGoWithTheEngineRoot) {
  // The engine is on the heap so it can be destroyed while a session still has an open socket and
  // a pooled worker.
  auto e = std::make_unique<TTestEngine>();
  e->Start();
  auto s = e->NewSession();
  auto c = e->OpenSocket(*s);
  ASSERT_TRUE(c);
  s->ExecThread(true, [] {});
  std::weak_ptr<TOrvaneSession> weak = s;
  s.reset();
  // Destroying the engine root must release the session's last strong references. The expired weak
  // pointer proves that.
  e.reset();
  EXPECT_TRUE(weak.expired());
}
