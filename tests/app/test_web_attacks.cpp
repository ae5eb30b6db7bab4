// Anonymous clients against a real web node (the login page, the session
// table, real sockets, a real Firebird database), each attack from one
// address and from many at once: a flood of page requests, the same pages
// holding their WebSockets, WebSockets without a session, and request heads
// sent half. Each must stay within its caps, and meanwhile a member of staff
// from another address loads the login page and logs in (ketil/ketil) into
// the menu. The caps are lowered so that the attacks stay small.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "orvane/server/Orvane.Session.h"
#include "tests/app/WebAppTestSupport.h"
#include "tests/support/Attacks.h"

using namespace app;

namespace {

constexpr int kMaxSessions = 150;
constexpr int kMaxConnections = 300;
constexpr int kAnonymousPerAddress = 12;
constexpr int kConnectionsPerAddress = 40;
constexpr int kPendingPerAddress = 10;
// The addresses of an attack from many at once: together they can reach
// every cap, each one staying within its share.
constexpr int kManyAddresses = 30;

template <class F>
bool Eventually(F ACondition, int ASeconds = 20) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(ASeconds);
  while (!ACondition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

int ProcessThreads() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  return -1;
}

struct TAttackSource {
  const char* Name;
  int Addresses;
};
const TAttackSource kSources[] = {{"de um endereço", 1}, {"de muitos endereços", kManyAddresses}};

class WebAttacks : public app_testing::WebEngineTest {
 protected:
  WebAttacks() : WebEngineTest("tamblo-webattacks") {}
  void Configure(TWebOptions& AOptions) override {
    AOptions.MaxSessions = kMaxSessions;
    AOptions.MaxConnections = kMaxConnections;
    AOptions.AnonymousPerAddress = kAnonymousPerAddress;
    AOptions.ConnectionsPerAddress = kConnectionsPerAddress;
    AOptions.PendingPerAddress = kPendingPerAddress;
    AOptions.AnonymousIdleTimeout = AnonymousIdle;
  }
  void SetUp() override {
    WebEngineTest::SetUp();
    // Attack connections older than this give way at the connection cap.
    Engine->OrvaneServerTCP().GiveWayAfter = 200;
    StartServer();
  }

  // The sessions per browser address, and those logged in.
  std::map<std::string, int> AnonymousByAddress() {
    std::map<std::string, int> count;
    std::lock_guard<std::recursive_mutex> g(Engine->CriticalSession);
    for (const auto& [uuid, s] : Engine->GetSessions())
      if (!s->Closing() && !s->LoggedIn()) ++count[s->InfoConnection()->IP()];
    return count;
  }
  int Anonymous() {
    int total = 0;
    for (const auto& [address, n] : AnonymousByAddress()) total += n;
    return total;
  }
  nlohmann::json Health() {
    testnet::TClient c(Port);
    c.Send("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    std::string answer = c.ReadAll();
    return nlohmann::json::parse(answer.substr(answer.find("\r\n\r\n") + 4));
  }
  // The member of staff logs in while the attack holds; the session is
  // marked logged in.
  webclient::TPage StaffLogsIn() {
    webclient::TPage menu = attack::StaffLogin(Port);
    auto session = Engine->SessionByUUID(menu.UUID);
    EXPECT_TRUE(session && session->LoggedIn());
    return menu;
  }

  int AnonymousIdle = 600;
};

}  // namespace

TEST_F(WebAttacks, APageFloodHoldsOnlyItsShareAndStaffStillLogIn) {
  for (const TAttackSource& source : kSources) {
    SCOPED_TRACE(source.Name);
    const auto from = attack::Addresses(source.Addresses);
    attack::TPageFlood flood;
    attack::FloodPages(Port, from, 2 * kMaxSessions + 60, 8, flood, false);
    // Each address holds at most its share; together, at most the cap.
    for (const auto& [address, n] : AnonymousByAddress())
      EXPECT_LE(n, kAnonymousPerAddress) << address;
    EXPECT_LE(Engine->SessionCount(), static_cast<size_t>(kMaxSessions));
    EXPECT_EQ(flood.Refused.load(), 0);
    if (source.Addresses == 1) {
      EXPECT_EQ(flood.Served.load(), kAnonymousPerAddress);
      EXPECT_EQ(Health()["status"], "degraded");
      EXPECT_NE(Health()["reason"].get<std::string>().find("sessões sem login"), std::string::npos);
    } else {
      EXPECT_GT(flood.Served.load(), kMaxSessions);  // pages beyond the cap made room
    }
    webclient::TPage staff = StaffLogsIn();
    // Another flood: the logged-in session never gives way to it.
    attack::TPageFlood again;
    attack::FloodPages(Port, from, 2 * kMaxSessions, 8, again, false);
    EXPECT_TRUE(Engine->SessionValid(staff.Token, staff.UUID));
    EXPECT_LE(Engine->SessionCount(), static_cast<size_t>(kMaxSessions));
    if (source.Addresses > 1) {
      EXPECT_EQ(Health()["status"], "degraded");
      EXPECT_NE(Health()["reason"].get<std::string>().find("sessões perto do limite"),
                std::string::npos);
    }
  }
}

namespace {

class WebAttacksIdle : public WebAttacks {
 protected:
  WebAttacksIdle() { AnonymousIdle = 4; }
};

}  // namespace

TEST_F(WebAttacksIdle, PagesHoldingTheirWebSocketsGoOnceIdleWhileStaffStay) {
  for (const TAttackSource& source : kSources) {
    SCOPED_TRACE(source.Name);
    const auto from = attack::Addresses(source.Addresses);
    attack::TPageFlood flood;
    attack::FloodPages(Port, from, kMaxSessions + 40, 8, flood, true);
    attack::TPageSockets sockets;
    sockets.Open(Port, flood, 8);
    for (const auto& [address, n] : AnonymousByAddress())
      EXPECT_LE(n, kAnonymousPerAddress) << address;
    EXPECT_LE(Engine->SessionCount(), static_cast<size_t>(kMaxSessions));
    EXPECT_LE(Engine->OrvaneServerTCP().WebSocketCount(), Engine->SessionCount());
    webclient::TPage staff = StaffLogsIn();
    // Open WebSockets keep no anonymous session beyond its idle limit; the
    // member of staff, idle as long, stays.
    EXPECT_TRUE(Eventually([&] { return Anonymous() == 0; }));
    EXPECT_TRUE(Eventually([&] { return Engine->OrvaneServerTCP().WebSocketCount() == 0; }));
    EXPECT_TRUE(Engine->SessionValid(staff.Token, staff.UUID));
    sockets.Clear();
  }
}

TEST_F(WebAttacks, WebSocketsWithoutASessionGiveWayAndHoldNoThread) {
  const int threadsBefore = ProcessThreads();
  for (const TAttackSource& source : kSources) {
    SCOPED_TRACE(source.Name);
    const auto from = attack::Addresses(source.Addresses);
    attack::TSockets sockets;
    const int tries = source.Addresses == 1 ? 3 * kConnectionsPerAddress : kMaxConnections + 60;
    int upgraded = attack::FloodSessionlessSockets(Port, from, tries, 8, sockets);
    sockets.SendToAll(attack::KeepAliveFrame());
    if (source.Addresses == 1) {
      EXPECT_LE(upgraded, kConnectionsPerAddress);
      EXPECT_LE(sockets.Open(), static_cast<size_t>(kConnectionsPerAddress));
    } else {
      // Beyond the cap the oldest of them gave way to the newer ones.
      EXPECT_TRUE(Eventually([&] { return sockets.Open() <= kMaxConnections; }));
    }
    EXPECT_LE(Engine->OrvaneServerTCP().ConnectionCount(), static_cast<size_t>(kMaxConnections));
    if (upgraded == 0) {
      // Refused outright: the server closes every one of them.
      EXPECT_TRUE(Eventually([&] { return Engine->OrvaneServerTCP().ConnectionCount() == 0; }));
    } else {
      // Idle, they wait on the event loop: no thread each.
      EXPECT_LT(ProcessThreads() - threadsBefore, 40);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // older than GiveWayAfter
    // Held open, they bring a cap near (a server that refuses such upgrades
    // outright holds none).
    if (upgraded > 0) {
      EXPECT_EQ(Health()["status"], "degraded");
    }
    webclient::TPage staff = StaffLogsIn();
    EXPECT_TRUE(Engine->SessionValid(staff.Token, staff.UUID));
    sockets.Clear();
  }
}

TEST_F(WebAttacks, HalfSentHeadsGiveWayAndHoldNoThread) {
  const int threadsBefore = ProcessThreads();
  for (const TAttackSource& source : kSources) {
    SCOPED_TRACE(source.Name);
    const auto from = attack::Addresses(source.Addresses);
    attack::TSockets sockets;
    const int tries = source.Addresses == 1 ? 3 * kPendingPerAddress : kMaxConnections + 60;
    attack::FloodHalfHeads(Port, from, tries, 8, sockets);
    sockets.SendToAll(attack::TrickleLine());
    // The server closes what goes over the share at once.
    if (source.Addresses == 1) {
      EXPECT_TRUE(Eventually([&] { return sockets.Open() <= kPendingPerAddress; }));
    }
    EXPECT_LE(Engine->OrvaneServerTCP().ConnectionCount(), static_cast<size_t>(kMaxConnections));
    EXPECT_LT(ProcessThreads() - threadsBefore, 40);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // older than GiveWayAfter
    webclient::TPage staff = StaffLogsIn();
    EXPECT_TRUE(Engine->SessionValid(staff.Token, staff.UUID));
    sockets.Clear();
  }
}
