#include <fcntl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/TCPServer.h"
#include "tests/platform/net/TestClient.h"

using net::TContext;
using net::TCustomTCPServer;

namespace {

template <class F>
bool Eventually(F ACondition) {
  for (int i = 0; i < 1000 && !ACondition(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return ACondition();
}

// An echo server: one line in, the line and CRLF out, for as long as the
// client keeps the connection.
struct EchoServer : TCustomTCPServer {
  EchoServer() {
    DefaultBindAddress = "127.0.0.1";
    OnExecute = [](TContext& c) {
      std::string line = c.Connection().ReadLn(64);
      c.Connection().Write(line + "\r\n");
      return true;
    };
  }
  ~EchoServer() override { SetActive(false); }
};

}  // namespace

TEST(TCPServer, EchoesLinesForManyClientsAtOnce) {
  EchoServer s;
  s.SetActive(true);
  ASSERT_GT(s.BoundPort(), 0);
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int i = 0; i < 20; ++i) {
    threads.emplace_back([&, i] {
      testnet::TClient c(s.BoundPort());
      for (int j = 0; j < 5; ++j) {
        std::string msg = "cliente " + std::to_string(i) + " linha " + std::to_string(j);
        c.Send(msg + "\r\n");
        if (c.ReadN(msg.size() + 2) == msg + "\r\n") ++ok;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), 100);
}

TEST(TCPServer, LineOverTheLimitClosesOnlyThatConnection) {
  EchoServer s;
  s.SetActive(true);
  testnet::TClient bad(s.BoundPort());
  bad.TrySend(std::string(1000, 'x') + "\r\n");
  EXPECT_TRUE(bad.ClosedByServer());
  testnet::TClient good(s.BoundPort());
  good.Send("ola\n");
  EXPECT_EQ(good.ReadN(5), "ola\r\n");
}

TEST(TCPServer, StoppingDisconnectsOpenConnectionsAndCanStartAgain) {
  EchoServer s;
  s.SetActive(true);
  testnet::TClient c1(s.BoundPort());
  testnet::TClient c2(s.BoundPort());
  c1.Send("a\n");
  EXPECT_EQ(c1.ReadN(3), "a\r\n");
  s.SetActive(false);
  EXPECT_FALSE(s.Active());
  EXPECT_TRUE(c1.ClosedByServer());
  EXPECT_TRUE(c2.ClosedByServer());
  EXPECT_EQ(s.ConnectionCount(), 0u);
  s.SetActive(true);
  testnet::TClient c3(s.BoundPort());
  c3.Send("b\n");
  EXPECT_EQ(c3.ReadN(3), "b\r\n");
}

TEST(TCPServer, DisconnectFromAnotherThreadEndsABlockedRead) {
  EchoServer s;
  s.SetActive(true);
  testnet::TClient c(s.BoundPort());
  c.Send("x\n");
  ASSERT_EQ(c.ReadN(3), "x\r\n");
  {
    auto lock = s.LockList();
    ASSERT_EQ(s.Contexts().size(), 1u);
    s.Contexts().front()->Connection().Disconnect();
  }
  EXPECT_TRUE(c.ClosedByServer());
}

TEST(TCPServer, BusyPortIsAClearError) {
  EchoServer a;
  a.SetActive(true);
  EchoServer b;
  b.DefaultPort = a.BoundPort();
  try {
    b.SetActive(true);
    FAIL() << "a second server bound the same port";
  } catch (const net::ESocketError& e) {
    EXPECT_NE(std::string(e.what()).find("Não foi possível escutar"), std::string::npos);
  }
}

TEST(TCPServer, ConcurrentWritersNeverInterleave) {
  // Two writers put 64 KiB blocks on one connection at the same time; each
  // block must arrive whole.
  struct Blaster : TCustomTCPServer {
    Blaster() {
      DefaultBindAddress = "127.0.0.1";
      OnExecute = [](TContext& c) {
        auto writer = [&c](char ch) {
          for (int i = 0; i < 20; ++i) c.Connection().Write(std::string(65536, ch));
        };
        std::thread t1(writer, 'a'), t2(writer, 'b');
        t1.join();
        t2.join();
        return false;
      };
    }
    ~Blaster() override { SetActive(false); }
  } s;
  s.SetActive(true);
  testnet::TClient c(s.BoundPort());
  std::string all = c.ReadAll();
  ASSERT_EQ(all.size(), 40u * 65536u);
  for (size_t off = 0; off < all.size(); off += 65536) {
    std::string block = all.substr(off, 65536);
    EXPECT_EQ(block, std::string(65536, block[0])) << "block at " << off;
  }
}

namespace {

// Decides on its event loop from the first line: "file" is answered from
// the loop with a file, "thread" goes to a thread that echoes the line it
// finds buffered, anything else is closed; a line must come within 300 ms.
struct FirstLineServer : TCustomTCPServer {
  explicit FirstLineServer(std::string AFile) : File(std::move(AFile)) {
    DefaultBindAddress = "127.0.0.1";
    OnExecute = [this](TContext& c) {
      ++Threaded;
      std::string line = c.Connection().ReadLn(64);
      c.Connection().Write("thread:" + line + "\r\n");
      return false;
    };
  }
  ~FirstLineServer() override { SetActive(false); }

  net::TFirstBytesAction DoFirstBytes(TContext&, std::string_view AReceived, size_t,
                                      net::TReply& AReply) override {
    size_t lf = AReceived.find('\n');
    if (lf == std::string_view::npos) return net::TFirstBytesAction::Wait;
    std::string_view line = AReceived.substr(0, lf);
    if (line == "thread") return net::TFirstBytesAction::Thread;
    if (line != "file") return net::TFirstBytesAction::Close;
    AReply.Head = "arquivo:";
    AReply.File = ::open(File.c_str(), O_RDONLY | O_CLOEXEC);
    AReply.FileSize = std::filesystem::file_size(File);
    return net::TFirstBytesAction::Reply;
  }
  int FirstBytesTimeout() const override { return 300; }

  std::string File;
  std::atomic<int> Threaded{0};
};

}  // namespace

TEST(TCPServer, FirstBytesAreJudgedOnTheEventLoop) {
  auto dir = testnet::TempDir("tamblo-net-first");
  std::string content(2 << 20, 'z');  // bigger than a socket takes at once
  std::ofstream(dir / "f.bin", std::ios::binary) << content;
  FirstLineServer s((dir / "f.bin").string());
  s.SetActive(true);
  {
    testnet::TClient c(s.BoundPort());
    c.Send("fi");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    c.Send("le\n");
    EXPECT_EQ(c.ReadAll(), "arquivo:" + content);
  }
  {
    testnet::TClient c(s.BoundPort());
    c.Send("thread\nresto\n");
    EXPECT_EQ(c.ReadAll(), "thread:thread\r\n");  // the loop's bytes stay buffered
  }
  {
    testnet::TClient c(s.BoundPort());
    c.Send("outra\n");
    EXPECT_TRUE(c.ClosedByServer());
  }
  {
    testnet::TClient slow(s.BoundPort());
    slow.Send("sem fim de linha");
    EXPECT_TRUE(slow.ClosedByServer(3000));  // the first bytes' deadline
  }
  EXPECT_EQ(s.Threaded.load(), 1);
  // Over the cap new connections are closed at once, the open ones served
  // (a silent one too, while it is too young to give way).
  s.MaxConnections = 1;
  s.GiveWayAfter = 600000;
  testnet::TClient held(s.BoundPort());
  held.Send("thr");
  EXPECT_TRUE(Eventually([&] { return s.ConnectionCount() == 1; }));
  testnet::TClient refused(s.BoundPort());
  EXPECT_TRUE(refused.ClosedByServer(3000));
  held.Send("ead\nx\n");
  EXPECT_EQ(held.ReadAll(), "thread:thread\r\n");
  std::filesystem::remove_all(dir);
}

TEST(TCPServer, TLSHandshakeAndEcho) {
  auto dir = testnet::TempDir("tamblo-net-tls");
  std::string cert, key;
  testnet::MakeCertificate(dir, cert, key);
  EchoServer s;
  auto ssl = std::make_shared<net::TServerIOHandlerSSL>();
  ssl->SSLOptions.CertFile = cert;
  ssl->SSLOptions.KeyFile = key;
  ssl->Init();
  s.SetIOHandler(ssl);
  s.SetActive(true);

  SSL_CTX* modern = testnet::ClientContext(TLS1_2_VERSION, TLS1_3_VERSION);
  {
    testnet::TClient c(s.BoundPort(), modern);
    ASSERT_TRUE(c.Handshake);
    c.Send("seguro\n");
    EXPECT_EQ(c.ReadN(8), "seguro\r\n");
  }
  SSL_CTX* tls12 = testnet::ClientContext(TLS1_2_VERSION, TLS1_2_VERSION);
  {
    testnet::TClient c(s.BoundPort(), tls12);
    EXPECT_TRUE(c.Handshake);
  }
  // TLS 1.1 and older are refused.
  SSL_CTX* old = testnet::ClientContext(TLS1_VERSION, TLS1_1_VERSION);
  {
    testnet::TClient c(s.BoundPort(), old);
    EXPECT_FALSE(c.Handshake);
  }
  SSL_CTX_free(modern);
  SSL_CTX_free(tls12);
  SSL_CTX_free(old);
  std::filesystem::remove_all(dir);
}

TEST(TCPServer, MissingCertificateIsAClearError) {
  net::TServerIOHandlerSSL ssl;
  ssl.SSLOptions.CertFile = "/nonexistent/cert.pem";
  try {
    ssl.Init();
    FAIL();
  } catch (const net::ESocketError& e) {
    EXPECT_NE(std::string(e.what()).find("Certificado TLS"), std::string::npos);
  }
}

namespace {

int ProcessThreads() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  return -1;
}

// Echoes lines and parks between them: an idle connection waits on the
// event loop until a whole line is there. Counts DoConnect and
// DoDisconnect; a connection's first line "gastavel" marks it expendable.
struct ParkingServer : TCustomTCPServer {
  ParkingServer() {
    DefaultBindAddress = "127.0.0.1";
    OnExecute = [this](TContext& c) {
      std::string line = c.Connection().ReadLn(64);
      if (line == "gastavel") c.SetExpendable(true);
      c.Connection().Write(line + "\r\n");
      ++Lines;
      return true;
    };
  }
  ~ParkingServer() override { SetActive(false); }

  void DoConnect(TContext& c) override {
    ++Connects;
    TCustomTCPServer::DoConnect(c);
  }
  void DoDisconnect(TContext&) override { ++Disconnects; }
  net::TFirstBytesAction DoFirstBytes(TContext&, std::string_view AReceived, size_t,
                                      net::TReply&) override {
    return AReceived.find('\n') == std::string_view::npos ? net::TFirstBytesAction::Wait
                                                          : net::TFirstBytesAction::Thread;
  }
  bool DoPark(TContext&) override { return Park; }
  net::TFirstBytesAction DoParkedBytes(TContext&, std::string_view AReceived, size_t) override {
    return AReceived.find('\n') == std::string_view::npos ? net::TFirstBytesAction::Wait
                                                          : net::TFirstBytesAction::Thread;
  }
  int ParkedTimeout(TContext&) override { return Timeout; }
  // Writes AText to every open connection, from the calling thread.
  void WriteToAll(const std::string& AText) {
    std::vector<net::TContextPtr> all;
    {
      auto lock = LockList();
      all.assign(Contexts().begin(), Contexts().end());
    }
    for (auto& c : all) c->Connection().Write(AText);
  }

  std::atomic<bool> Park{true};
  std::atomic<int> Timeout{0};
  std::atomic<int> Connects{0}, Disconnects{0}, Lines{0};
};

}  // namespace

TEST(TCPServer, IdleConnectionsParkOnTheEventLoopAndHoldNoThread) {
  ParkingServer s;
  s.SetActive(true);
  const int threadsBefore = ProcessThreads();
  std::vector<std::unique_ptr<testnet::TClient>> clients;
  for (int i = 0; i < 40; ++i) {
    clients.push_back(std::make_unique<testnet::TClient>(s.BoundPort()));
    const std::string line = "ola " + std::to_string(i);
    clients.back()->Send(line + "\n");
    ASSERT_EQ(clients.back()->ReadN(line.size() + 2), line + "\r\n");
  }
  EXPECT_TRUE(Eventually([&] { return s.ParkedCount() == 40; }));
  // A few connection threads wait for work; not one per connection.
  EXPECT_LT(ProcessThreads() - threadsBefore, 20);
  // A parked connection is served again once its next line is whole, by
  // the same connection (DoConnect ran once); half a line keeps it parked.
  clients[3]->Send("meia ");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(s.Lines.load(), 40);
  clients[3]->Send("linha\n");
  EXPECT_EQ(clients[3]->ReadN(12), "meia linha\r\n");
  for (int round = 0; round < 3; ++round)
    for (auto& c : clients) {
      c->Send("de novo\n");
      EXPECT_EQ(c->ReadN(9), "de novo\r\n");
    }
  EXPECT_EQ(s.Connects.load(), 40);
  EXPECT_EQ(s.Disconnects.load(), 0);
}

TEST(TCPServer, WritesToParkedConnectionsArriveWholeAndInOrder) {
  ParkingServer s;
  s.SetActive(true);
  testnet::TClient c(s.BoundPort());
  c.Send("x\n");
  ASSERT_EQ(c.ReadN(3), "x\r\n");
  ASSERT_TRUE(Eventually([&] { return s.ParkedCount() == 1; }));
  // Another thread writes while the connection is parked and while its
  // lines are being served: nothing is lost or reordered.
  std::thread pusher([&] {
    for (int i = 0; i < 200; ++i) s.WriteToAll("push " + std::to_string(1000 + i) + "\n");
  });
  for (int i = 0; i < 20; ++i) c.Send("l" + std::to_string(10 + i) + "\n");
  pusher.join();
  std::string all = c.ReadN(200 * 10 + 20 * 5);
  size_t at = 0;
  for (int i = 0; i < 200; ++i) {
    size_t found = all.find("push " + std::to_string(1000 + i) + "\n", at);
    ASSERT_NE(found, std::string::npos) << i;
    at = found;
  }
  at = 0;
  for (int i = 0; i < 20; ++i) {
    size_t found = all.find("l" + std::to_string(10 + i) + "\r\n", at);
    ASSERT_NE(found, std::string::npos) << i;
    at = found;
  }
}

TEST(TCPServer, ParkedConnectionsEndThroughTheirDisconnect) {
  ParkingServer s;
  s.SetActive(true);
  auto park = [&](testnet::TClient& c) {
    c.Send("p\n");
    ASSERT_EQ(c.ReadN(3), "p\r\n");
  };
  {
    testnet::TClient c(s.BoundPort());
    park(c);
    ASSERT_TRUE(Eventually([&] { return s.ParkedCount() == 1; }));
  }  // the peer goes away
  EXPECT_TRUE(Eventually([&] { return s.Disconnects.load() == 1 && s.ConnectionCount() == 0; }));
  // A parked connection that stays silent too long is ended.
  s.Timeout = 200;
  testnet::TClient quiet(s.BoundPort());
  park(quiet);
  EXPECT_TRUE(quiet.ClosedByServer(5000));
  EXPECT_TRUE(Eventually([&] { return s.Disconnects.load() == 2; }));
  // Stopping the server ends the parked ones the same way.
  s.Timeout = 0;
  testnet::TClient a(s.BoundPort()), b(s.BoundPort());
  park(a);
  park(b);
  ASSERT_TRUE(Eventually([&] { return s.ParkedCount() == 2; }));
  s.SetActive(false);
  EXPECT_EQ(s.Disconnects.load(), 4);
  EXPECT_EQ(s.ConnectionCount(), 0u);
  EXPECT_EQ(s.ParkedCount(), 0u);
  EXPECT_TRUE(a.ClosedByServer());
}

TEST(TCPServer, PerAddressLimitsSpareOtherAddressesAndTheUnlimited) {
  ParkingServer s;
  s.MaxConnectionsPerAddress = 3;
  s.MaxFirstBytesPerAddress = 2;
  s.SetUnlimitedAddresses({"127.0.0.4"});
  s.SetActive(true);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_LT(s.LastAddressRefusal(), start);
  auto served = [&](const std::string& AFrom) {
    auto c = std::make_unique<testnet::TClient>(s.BoundPort(), nullptr, AFrom);
    c->TrySend("oi\n");
    return c->ReadN(4, 3000) == "oi\r\n" ? std::move(c) : nullptr;
  };
  // Open connections: three per address.
  std::vector<std::unique_ptr<testnet::TClient>> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(served("127.0.0.2"));
    ASSERT_TRUE(held.back());
  }
  EXPECT_FALSE(served("127.0.0.2"));
  EXPECT_GE(s.LastAddressRefusal(), start);
  EXPECT_TRUE(served("127.0.0.3"));
  for (int i = 0; i < 6; ++i) {
    held.push_back(served("127.0.0.4"));
    EXPECT_TRUE(held.back());
  }
  // Requests still coming: two per address; a finished one makes room.
  testnet::TClient slow1(s.BoundPort(), nullptr, "127.0.0.5");
  testnet::TClient slow2(s.BoundPort(), nullptr, "127.0.0.5");
  ASSERT_TRUE(Eventually([&] { return s.ConnectionCount() == 11; }));
  testnet::TClient third(s.BoundPort(), nullptr, "127.0.0.5");
  EXPECT_TRUE(third.ClosedByServer(3000));
  slow1.Send("fim\n");
  EXPECT_EQ(slow1.ReadN(5), "fim\r\n");
  EXPECT_TRUE(served("127.0.0.5"));
}

TEST(TCPServer, AtTheCapTheOldestExpendableConnectionGivesWay) {
  ParkingServer s;
  s.MaxConnections = 4;
  s.GiveWayAfter = 100;
  s.SetActive(true);
  // Two silent connections (no first line yet) and two served and parked,
  // one of them marked expendable.
  testnet::TClient silent1(s.BoundPort()), silent2(s.BoundPort());
  testnet::TClient kept(s.BoundPort()), spare(s.BoundPort());
  kept.Send("guardada\n");
  EXPECT_EQ(kept.ReadN(10), "guardada\r\n");
  spare.Send("gastavel\n");
  EXPECT_EQ(spare.ReadN(10), "gastavel\r\n");
  ASSERT_TRUE(Eventually([&] { return s.ParkedCount() == 2 && s.ConnectionCount() == 4; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  // Each newcomer takes the place of the oldest expendable one.
  auto newcomer = [&] {
    auto c = std::make_unique<testnet::TClient>(s.BoundPort());
    c->Send("nova\n");
    EXPECT_EQ(c->ReadN(6), "nova\r\n");
    return c;
  };
  auto n1 = newcomer();
  EXPECT_TRUE(silent1.ClosedByServer(3000));
  auto n2 = newcomer();
  EXPECT_TRUE(silent2.ClosedByServer(3000));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  auto n3 = newcomer();
  EXPECT_TRUE(spare.ClosedByServer(3000));
  // The newcomers are young and the rest not expendable: one more is
  // closed at once, and the connection it would have pushed out is served.
  testnet::TClient refused(s.BoundPort());
  EXPECT_TRUE(refused.ClosedByServer(3000));
  kept.Send("ainda\n");
  EXPECT_EQ(kept.ReadN(7), "ainda\r\n");
  EXPECT_LE(s.ConnectionCount(), 4u);
}
