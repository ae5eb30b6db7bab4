// Pooled connections opened and closed from many threads at once, as web
// sessions do on their own threads.
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/FireBird.h"
#include "tests/support/TestDatabase.h"

using namespace db;
using testing_support::TAccess;
using testing_support::TTestDatabase;

// Every connection gets a working attachment no other open connection holds;
// no more attachments are made than connections are open at once; and
// DetachPooled ends all of them on the server.
TEST(ConnectionPool, ThreadsOpeningAndClosingAtOnceNeverShareAnAttachment) {
  TTestDatabase database(TAccess::Server);
  TConnection::DetachPooled();
  // The client library sets itself up on its first attachment, with
  // synchronisation the thread checker cannot see into; attach once first.
  database.Scalar("SELECT 1 FROM RDB$DATABASE");
  constexpr int kThreads = 6;
  constexpr int kRounds = 8;

  std::mutex lock;
  std::multiset<std::string> held;  // attachment ids of the open connections
  std::set<std::string> made;
  bool shared = false;
  std::vector<std::string> errors;

  auto session = [&] {
    for (int round = 0; round < kRounds; ++round) {
      try {
        TConnection con;
        database.Configure(con);
        con.Pooled = true;
        con.Open();
        TQuery q;
        q.SetConnection(&con);
        q.SQL().SetText("SELECT CURRENT_CONNECTION AS ID FROM RDB$DATABASE");
        q.Open();
        const std::string id = q.FieldByName("ID").AsString();
        {
          std::lock_guard<std::mutex> g(lock);
          shared = shared || held.count(id) > 0;
          held.insert(id);
          made.insert(id);
        }
        q.Close();
        q.Open();  // the attachment still serves while it is held
        {
          std::lock_guard<std::mutex> g(lock);
          held.erase(held.find(id));
        }
        con.Close();
      } catch (const std::exception& e) {
        std::lock_guard<std::mutex> g(lock);
        errors.push_back(e.what());
      }
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(session);
  for (std::thread& t : threads) t.join();

  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_FALSE(shared);
  EXPECT_LE(made.size(), static_cast<size_t>(kThreads));
  EXPECT_GE(TConnection::PooledCount(), 1u);
  EXPECT_LE(TConnection::PooledCount(), made.size());

  TConnection::DetachPooled();
  EXPECT_EQ(TConnection::PooledCount(), 0u);
  EXPECT_EQ(database.Scalar("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 "
                            "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION"),
            "0");
}
