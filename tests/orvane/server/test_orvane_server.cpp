// The engine's server over real sockets on 127.0.0.1: routes, WebSocket
// upgrades and frames, pushes, uploads, downloads, static files, limits and
// TLS, with the route handlers assigned by the tests.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "orvane/server/Orvane.Assets.h"
#include "orvane/server/Orvane.BaseClass.h"
#include "tests/orvane/server/OrvaneTestSupport.h"

using namespace orvane;
using orvanetest::ClientFrame;
using orvanetest::CredentialHeaders;
using orvanetest::CredentialProtocols;
using orvanetest::ReadServerFrame;
using orvanetest::TTestSession;
using orvanetest::UpgradeRequest;
using testnet::TClient;
namespace fs = std::filesystem;

namespace {

// The lines that end an answer's head: the fixed ones and the security
// headers, with Cache-Control: no-store (pages, session data, refusals)...
const std::string kFixed = orvane::kFixedLines;
// ... or without it (files under the web root, built-in files asked for
// without their version).
const std::string kPublic = orvane::FixedLines("");
// The exact bytes of a bare refusal: status line, a zero length, the fixed lines with no-store and
// the blank line, with no body. Tests compare whole answers to it, so any extra header line fails
// them.
const std::string kForbidden = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n" + kFixed + "\r\n";
const std::string kNotFound = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n" + kFixed + "\r\n";

// The browser key a page answer gives a browser that has none: the answer
// without that one header line (AKey receives the key; empty when the line
// is missing or malformed).
std::string WithoutBrowserCookie(const std::string& AAnswer, std::string* AKey = nullptr) {
  // Group 1 holds the key, exactly 32 ASCII letters. A key of any other length or alphabet does
  // not match, and the answer then comes back whole with an empty key.
  static const std::regex kLine(
      "Set-Cookie: Vexlo_Browser=([A-Za-z]{32}); Path=/; HttpOnly; SameSite=Lax\r\n");
  std::smatch m;
  // Only the head is searched, through the CRLF of its last header line, so a body that holds the
  // same text is never cut. With no blank line, npos + 2 wraps to 1 and the head is at most one
  // character, so nothing matches.
  std::string head = AAnswer.substr(0, AAnswer.find("\r\n\r\n") + 2);
  if (!std::regex_search(head, m, kLine)) {
    if (AKey) AKey->clear();
    return AAnswer;
  }
  if (AKey) *AKey = m[1];
  // The head is a prefix of AAnswer, so the match's position in it is also its position in
  // AAnswer. The line is spliced out by that position.
  return AAnswer.substr(0, m.position(0)) + AAnswer.substr(m.position(0) + m.length(0));
}

// Missing parent folders are made first, so paths such as css/site.css work. The ofstream is a
// temporary that closes at the end of the statement, so the file is complete before the server can
// read it.
void WriteText(const fs::path& APath, const std::string& AText) {
  fs::create_directories(APath.parent_path());
  std::ofstream(APath, std::ios::binary) << AText;
}

// Waits (bounded) until ACondition holds; for effects of another thread.
template <class F>
bool Eventually(F ACondition) {
  // Makes up to 1000 tries 5 ms apart, about five seconds. The last check after the loop still
  // counts a condition that turned true during the final sleep.
  for (int i = 0; i < 1000; ++i) {
    if (ACondition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return ACondition();
}

// Each test gets a new temporary folder, web root, engine and live session (U1, token T1). Start
// stays apart from SetUp, so tests can assign handlers and options before the server listens.
class OrvaneServer : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = testnet::TempDir("tamblo-orvane");
    Root = Dir / "wwwroot";
    WriteText(Root / "ola.txt", "Olá, mundo");
    WriteText(Root / "css" / "site.css", "body{}");
    WriteText(Root / "IMG.PNG", "png");
    WriteText(Root / "sub" / "file.html", "<p>sub</p>");
    WriteText(Dir / "secret.txt", "SEGREDO");
    // A link inside the web root that leads to its parent folder, where secret.txt lies.
    // NoPathLeavesTheWebRoot expects /link-out/secret.txt to get no answer.
    fs::create_symlink(Dir, Root / "link-out");
    Controller = std::make_shared<orvanetest::TTestController>();
    Engine = std::make_unique<TOrvaneBaseClass>();
    Engine->SetServerController(Controller);
    Engine->GetOptions().SetRootDirectory(Root.string() + "/");
    Engine->INIConfig().SetFileName((Dir / "Config.ini").string());
    Engine->OrvaneServerTCP().DefaultBindAddress = "127.0.0.1";
    // Port 0 lets the system choose a free port, so tests can run side by side. The real port is
    // only known after the server starts.
    Engine->SetServerPort(0);
    // The session's folder sits under the web root's temp/Sessions/U1/. The upload tests find the
    // received files there through PathSession.
    Session = std::make_shared<TTestSession>("U1", "T1", (Root / "temp/Sessions/U1/").string());
    Engine->AddSession(Session);
  }
  void Start() {
    Engine->StartServer();
    // Read after StartServer because, with port 0, the port is only bound once the server listens.
    Port = Engine->OrvaneServerTCP().BoundPort();
  }
  void TearDown() override {
    Engine->StopServer();  // handlers may still use Engine until their threads end
    // The engine is destroyed only after the server has stopped. The folder is removed last, once
    // nothing can write to it.
    Engine.reset();
    fs::remove_all(Dir);
  }
  std::string Ask(const std::string& ARaw) {
    // A new connection for each question. ReadAll reads until the server closes, so "" means the
    // server closed without answering.
    TClient c(Port);
    c.TrySend(ARaw);
    return c.ReadAll();
  }
  std::string Get(const std::string& APath) {
    return Ask("GET " + APath + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(Port) +
               "\r\n\r\n");
  }
  // Upgrades a main-channel connection for (token, uuid).
  std::unique_ptr<TClient> OpenSocket(const std::string& AToken, const std::string& AUUID,
                                      const std::string& ARoute = "connectionparams") {
    auto c = std::make_unique<TClient>(Port);
    std::string head = orvanetest::PageUpgrade(*c, AToken, AUUID, ARoute);
    // Any head other than 101 yields nullptr, so tests can compare a refused upgrade with nullptr.
    if (head.find("101 Switching Protocols") == std::string::npos) return nullptr;
    return c;
  }

  fs::path Dir, Root;
  std::shared_ptr<orvanetest::TTestController> Controller;
  std::unique_ptr<TOrvaneBaseClass> Engine;
  std::shared_ptr<TTestSession> Session;
  int Port = 0;
};

}  // namespace

TEST_F(OrvaneServer, ReconnectProbeAnswersByTheSessionState) {
  Start();
  auto probe = [&](const std::string& token, const std::string& uuid) {
    return Ask("HEAD /reconnect HTTP/1.1\r\nHost: 127.0.0.1\r\n" + CredentialHeaders(token, uuid) +
               "\r\n");
  };
  // A probe answer has a head only: the status and the fixed lines, with no length or body. 202
  // needs a live session whose token matches.
  EXPECT_EQ(probe("T1", "U1"), "HTTP/1.1 202 Accepted\r\n" + kFixed + "\r\n");
  EXPECT_EQ(probe("T1", "NAOEXISTE"), "HTTP/1.1 401 Unauthorized\r\n" + kFixed + "\r\n");
  EXPECT_EQ(probe("ERRADO", "U1"), "HTTP/1.1 401 Unauthorized\r\n" + kFixed + "\r\n");
  EXPECT_EQ(probe("", "U1"), "HTTP/1.1 401 Unauthorized\r\n" + kFixed + "\r\n");
  // An expiry one second in the past makes the same credentials fail. The expiry is renewed and
  // ClosingFlag is cleared again, so each refusal has a single cause.
  Session->SetExpireDate(std::chrono::system_clock::now() - std::chrono::seconds(1));
  EXPECT_EQ(probe("T1", "U1"), "HTTP/1.1 401 Unauthorized\r\n" + kFixed + "\r\n");
  Session->RenewExpireDate();
  Session->ClosingFlag = true;
  EXPECT_EQ(probe("T1", "U1"), "HTTP/1.1 401 Unauthorized\r\n" + kFixed + "\r\n");
  Session->ClosingFlag = false;
  // The page's folder under a proxy's sub-path is the probe's too.
  EXPECT_EQ(Ask("HEAD /tamblo/reconnect HTTP/1.1\r\n" + CredentialHeaders("T1", "U1") + "\r\n"),
            "HTTP/1.1 202 Accepted\r\n" + kFixed + "\r\n");
  // Credentials in the address count for nothing.
  EXPECT_EQ(Ask("HEAD /reconnect?token=T1&&orvanesession=U1 HTTP/1.1\r\nHost: h\r\n\r\n"),
            "HTTP/1.1 401 Unauthorized\r\n" + kFixed + "\r\n");
  // A GET to the probe address is no probe: closed without an answer.
  EXPECT_EQ(Get("/reconnect"), "");
}

TEST_F(OrvaneServer, UpgradeChecksSessionAndTokenAndCountsConnections) {
  Start();
  {
    // The block's end destroys the client and closes its socket. That is how the count returns to
    // zero at the check after the block.
    TClient c(Port);
    // The header name in capitals is recognised. The server takes the one
    // protocol "orvane" of the page's list.
    std::string head = UpgradeRequest(c, "/websocket/connectionparams", "SEC-WEBSOCKET-KEY",
                                      CredentialProtocols("T1", "U1"));
    // The whole head is compared byte for byte. The server answers with no length and no fixed
    // lines, and names only the orvane protocol.
    EXPECT_EQ(head,
              "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"
              "Sec-WebSocket-Protocol: orvane\r\n\r\n");
    // The count changes on a server thread, so the test polls for it rather than reading it once.
    EXPECT_TRUE(Eventually([&] { return Session->OpenedConnections() == 1; }));
  }
  EXPECT_TRUE(Eventually([&] { return Session->OpenedConnections() == 0; }));
  auto notices = Controller->Taken();
  // Exactly two notices, in this order: the connection was established, then lost when the client
  // closed.
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0], TSessionChangeType::sctStabilizedConnectioSession);
  EXPECT_EQ(notices[1], TSessionChangeType::sctLostConnectioSession);

  // Without a live session's credentials in the protocol list: refused
  // before the upgrade, whatever the address says.
  struct TRefused {
    const char* What;
    std::string Path, Headers;
  };
  const TRefused refused[] = {
      {"wrong token", "/websocket/connectionparams", CredentialProtocols("ERRADO", "U1")},
      {"unknown session", "/websocket/connectionparams", CredentialProtocols("T1", "OUTRA")},
      {"no credentials", "/websocket/connectionparams", ""},
      {"empty credentials", "/websocket/connectionresponseparams", CredentialProtocols("", "")},
      {"protocol only", "/websocket/connectionparams", "Sec-WebSocket-Protocol: orvane\r\n"},
      {"credentials in the address", "/websocket/connectionparams?token=T1&orvanesession=U1", ""},
  };
  // Each case must get exactly kForbidden and then be closed by the server. A refusal that left
  // the socket open would fail ClosedByServer.
  for (const TRefused& r : refused) {
    TClient c(Port);
    EXPECT_EQ(UpgradeRequest(c, r.Path, "Sec-WebSocket-Key", r.Headers), kForbidden) << r.What;
    EXPECT_TRUE(c.ClosedByServer()) << r.What;
  }
  // None of the refused attempts was counted as a session connection or as a server WebSocket.
  EXPECT_EQ(Session->OpenedConnections(), 0u);
  EXPECT_EQ(Engine->OrvaneServerTCP().WebSocketCount(), 0u);
}

TEST_F(OrvaneServer, MessagesAreDispatchedAnsweredAndRenewTheSession) {
  std::mutex lock;
  std::vector<TOrvaneWebSocketMessage> got;
  Engine->ReceiveMessage = [&](const TOrvaneWebSocketMessage& m, TOrvaneWebSocketContext& c,
                               std::string& answer) {
    // The handler runs on a server thread while the test reads got, so both sides take the same
    // mutex.
    std::lock_guard<std::mutex> g(lock);
    got.push_back(m);
    EXPECT_EQ(c.Token(), "T1");
    EXPECT_EQ(c.ChannelName(), "OrvaneSocketConnection");
    EXPECT_EQ(c.OrvaneSession().get(), Session.get());
    // Only GetFromEvent gets an answer string, and that string comes back as a text frame (first
    // byte 0x81). Other names leave it empty.
    if (m.Name == "GetFromEvent") answer = "resposta " + m.Parameters.at("ID");
  };
  Start();
  auto ws = OpenSocket("T1", "U1");
  ASSERT_NE(ws, nullptr);
  // The expiry is set to one minute ahead, so the renewal checked below, past now plus 59 hours,
  // can only come from the dispatched message.
  Session->SetExpireDate(std::chrono::system_clock::now() + std::chrono::minutes(1));
  // An empty masked frame and a ping dispatch nothing; the ping gets a pong.
  ws->Send(ClientFrame(""));
  ws->Send(ClientFrame("oi", 0x89));
  // The first frame read back is the pong with the ping's payload. So the empty frame sent before
  // it produced no frame of its own.
  auto pong = ReadServerFrame(*ws);
  EXPECT_EQ(pong.FirstByte, 0x8A);
  EXPECT_EQ(pong.Payload, "oi");
  // A binary frame is not dispatched: only one message, the function call, reaches the handler.
  ws->Send(ClientFrame("binário", 0x82));
  ws->Send(ClientFrame(
      R"({"type":"function","name":"GetFromEvent","wait":true,"parameters":[{"ID":"btnOk"}]})"));
  auto answer = ReadServerFrame(*ws);
  EXPECT_EQ(answer.FirstByte, 0x81);
  EXPECT_EQ(answer.Payload, "resposta btnOk");
  {
    std::lock_guard<std::mutex> g(lock);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].MessageType, TWebSocketMessageType::wsMsgFunction);
  }
  // One renewal, after one dispatched message. The empty, ping and binary frames did not renew the
  // session.
  EXPECT_EQ(Session->Renewals.load(), 1);
  EXPECT_GT(Session->ExpireDate(), std::chrono::system_clock::now() + std::chrono::hours(59));
  // Not JSON: ignored, the connection stays.
  ws->Send(ClientFrame("não é json"));
  // The answer to a later message on the same socket proves that the text that was not JSON left
  // the connection open.
  ws->Send(ClientFrame(
      R"({"type":"text","name":"GetFromEvent","wait":true,"parameters":[{"ID":"x"}]})"));
  EXPECT_EQ(ReadServerFrame(*ws).Payload, "resposta x");
  // A close frame is answered with a close frame and the connection ends.
  ws->Send(ClientFrame(std::string("\x03\xE8", 2), 0x88));
  auto close = ReadServerFrame(*ws);
  EXPECT_EQ(close.FirstByte, 0x88);
  EXPECT_EQ(close.Payload, std::string("\x03\xE8", 2));
  EXPECT_TRUE(ws->ClosedByServer());
}

TEST_F(OrvaneServer, BrokenEnvelopeOrOversizedFrameClosesOnlyThatConnection) {
  Engine->ReceiveMessage = [](const TOrvaneWebSocketMessage&, TOrvaneWebSocketContext&,
                              std::string& a) { a = "ok"; };
  Start();
  // The limit is set after Start but before any of the sockets below is opened. 4096 bytes is four
  // times the limit.
  Engine->OrvaneServerTCP().MaxFrameLength = 1024;
  auto bad = OpenSocket("T1", "U1");
  // The envelope parses as JSON, but its type is not one the server dispatches. The connection is
  // closed without any close frame being checked.
  bad->Send(ClientFrame(R"({"type":"procedure"})"));
  EXPECT_TRUE(bad->ClosedByServer());

  auto big = OpenSocket("T1", "U1");
  // TrySend, because the server may close while the 4096 bytes are still being written.
  big->TrySend(ClientFrame(std::string(4096, 'x')));
  auto close = ReadServerFrame(*big);
  EXPECT_EQ(close.FirstByte, 0x88);
  EXPECT_EQ(close.Payload, std::string("\x03\xF1", 2));  // 1009: too big
  EXPECT_TRUE(big->ClosedByServer());

  auto unmasked = OpenSocket("T1", "U1");
  // A complete text frame of two bytes ("oi") with no mask bit and no mask key. The server closes
  // a client frame that is not masked.
  unmasked->Send(std::string("\x81\x02oi", 4));
  EXPECT_EQ(ReadServerFrame(*unmasked).FirstByte, 0x88);
  EXPECT_TRUE(unmasked->ClosedByServer());

  // After three connections were closed, a fourth one on the same session is still answered.
  auto good = OpenSocket("T1", "U1");
  good->Send(ClientFrame(R"({"type":"text","name":"n","wait":true})"));
  EXPECT_EQ(ReadServerFrame(*good).Payload, "ok");
}

TEST_F(OrvaneServer, PushesUseTheFourLengthFormsAndReachOnlyTheirPage) {
  auto other = std::make_shared<TTestSession>("U2", "T2", (Root / "temp/Sessions/U2/").string());
  Engine->AddSession(other);
  Start();
  auto a = OpenSocket("T1", "U1");
  auto response = OpenSocket("T1", "U1", "connectionresponseparams");
  auto b = OpenSocket("T2", "U2");
  ASSERT_TRUE(a && b && response);
  // A second browser with another token cannot join U1.
  EXPECT_EQ(OpenSocket("T2", "U1"), nullptr);
  TOrvaneServerTCP& server = Engine->OrvaneServerTCP();
  // Four sizes, one on each side of the two length borders. 125 fits in the 7-bit length; 126 and
  // 65535 use marker 126 with a 16-bit length; 65536 needs marker 127 with a 64-bit length.
  for (size_t len : {125u, 126u, 65535u, 65536u}) {
    server.SendWebSocketMessage(std::string(len, 'p'), "T1", "U1");
    auto f = ReadServerFrame(*a);
    EXPECT_EQ(f.FirstByte, 0x81);
    EXPECT_EQ(f.LengthByte, len <= 125 ? len : (len <= 65535 ? 126 : 127)) << len;
    EXPECT_EQ(f.Payload.size(), len);
  }
  server.SendWebSocketMessage("só para U2", "T2", "U2");
  // The token does not match U1's, so nothing is delivered to a.
  server.SendWebSocketMessage("token errado", "T2", "U1");
  server.SendWebSocketMessage("", "T1", "U1");  // empty: not sent
  EXPECT_EQ(ReadServerFrame(*b).Payload, "só para U2");
  server.SendWebSocketMessage("fim", "T1", "U1");
  // a's next frame is "fim", so neither the empty message nor the one with the wrong token reached
  // a.
  EXPECT_EQ(ReadServerFrame(*a).Payload, "fim");
  // Neither the response channel nor the other page received anything else.
  EXPECT_EQ(response->ReadN(1, 200), "");
  EXPECT_EQ(b->ReadN(1, 200), "");
}

TEST_F(OrvaneServer, PushesGoToTheConnectionThePageSpokeOnLast) {
  std::atomic<int> heard{0};
  Engine->ReceiveMessage = [&](const TOrvaneWebSocketMessage&, TOrvaneWebSocketContext&,
                               std::string&) { ++heard; };
  Start();
  // The page reconnected; the server has not yet seen its first connection
  // close (the browser's close is still on its way).
  auto before = OpenSocket("T1", "U1");
  // A second main channel for the same page. Pushes go to the one opened last.
  auto after = OpenSocket("T1", "U1");
  ASSERT_TRUE(before && after);
  TOrvaneServerTCP& server = Engine->OrvaneServerTCP();
  server.SendWebSocketMessage("UnLockThreadClient();", "T1", "U1");
  EXPECT_EQ(ReadServerFrame(*after).Payload, "UnLockThreadClient();");
  EXPECT_EQ(before->ReadN(1, 200), "");
  // Then the page speaks on the first one (the second was the one going).
  before->Send(ClientFrame(R"({"type":"text","name":"n","wait":0})"));
  ASSERT_TRUE(Eventually([&] { return heard == 1; }));
  server.SendWebSocketMessage("depois", "T1", "U1");
  EXPECT_EQ(ReadServerFrame(*before).Payload, "depois");
  EXPECT_EQ(after->ReadN(1, 200), "");
}

TEST_F(OrvaneServer, PushAndAnswerOnOneConnectionNeverInterleave) {
  // 200000 bytes, far larger than a single write, so two writers sharing the socket without a lock
  // would mix their bytes.
  const size_t kSize = 200000;
  Engine->ReceiveMessage = [&](const TOrvaneWebSocketMessage&, TOrvaneWebSocketContext&,
                               std::string& a) { a = std::string(kSize, 'a'); };
  Start();
  auto ws = OpenSocket("T1", "U1");
  ASSERT_NE(ws, nullptr);
  const int kCount = 15;
  // Pushes come from this thread while answers come from the server's reader. Each side sends 15
  // frames of one letter, 'b' or 'a'.
  std::thread pusher([&] {
    for (int i = 0; i < kCount; ++i)
      Engine->OrvaneServerTCP().SendWebSocketMessage(std::string(kSize, 'b'), "T1", "U1");
  });
  std::thread sender([&] {
    for (int i = 0; i < kCount; ++i)
      ws->Send(ClientFrame(R"({"type":"text","name":"n","wait":1})"));
  });
  int as = 0, bs = 0;
  for (int i = 0; i < 2 * kCount; ++i) {
    auto f = ReadServerFrame(*ws);
    // A whole frame is 200000 copies of a single letter. Short-circuiting reads Payload[0] only
    // once the size is known to be kSize, and any mixing shows up as a wrong size or a mixed
    // payload.
    if (!f.Ok || f.Payload.size() != kSize || f.Payload != std::string(kSize, f.Payload[0])) {
      ADD_FAILURE() << "frame " << i << " is not one whole answer or push";
      break;
    }
    (f.Payload[0] == 'a' ? as : bs)++;
  }
  // The threads capture locals by reference, so they are joined before the counts are checked and
  // before the test returns.
  pusher.join();
  sender.join();
  EXPECT_EQ(as, kCount);
  EXPECT_EQ(bs, kCount);
}

TEST_F(OrvaneServer, PageRouteWritesHeadersThenContentAndHandlesTheReloadCookie) {
  // The handlers run on connection threads, the last one after the client
  // has its answer: what they touch outlives the test body.
  struct TSeen {
    std::mutex Lock;
    std::string Token;
    std::atomic<int> Finished{0};
  };
  // Held by shared_ptr and captured by value, so a handler still running after the test body ends
  // uses an object that still exists.
  auto seen = std::make_shared<TSeen>();
  Engine->GetHTML = [seen](TOrvaneHTTPRequest& q, TOrvaneHTTPResponse& r,
                           TOrvaneWebSocketContext& c) {
    std::lock_guard<std::mutex> g(seen->Lock);
    seen->Token = c.Token() + "/" + c.OrvaneSessionUUID();
    r.Content = "<html>página " + q.Header.Host + "</html>";
    r.StatusCode = "500 Ignorado";  // written before the handler ran: not used
  };
  Engine->FinishedGetHTML = [seen](TOrvaneWebSocketContext&) { ++seen->Finished; };
  Start();
  std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\n" + kFixed;
  // No cookies are sent, so the context has an empty token and session identifier. That is the "/"
  // checked below.
  EXPECT_EQ(WithoutBrowserCookie(Get("/")), head + "\r\n<html>página 127.0.0.1</html>");
  // FinishedGetHTML runs after the client has its answer, so the count is awaited rather than read
  // at once.
  EXPECT_TRUE(Eventually([&] { return seen->Finished.load() == 1; }));
  EXPECT_EQ(WithoutBrowserCookie(Get("/?x=1")), head + "\r\n<html>página 127.0.0.1</html>");
  // A page address with a live session's token and identifier in its query
  // (read in a log, say) comes back to nothing: a new session is made.
  EXPECT_EQ(WithoutBrowserCookie(Get("/?token=T1&orvanesession=U1")),
            head + "\r\n<html>página 127.0.0.1</html>");
  {
    std::lock_guard<std::mutex> g(seen->Lock);
    // Still "/" after the request whose query held T1 and U1. Query credentials never reach the
    // context.
    EXPECT_EQ(seen->Token, "/");
  }

  auto ws = OpenSocket("T1", "U1");
  // An empty session identifier matches no session, so the upgrade is refused.
  auto keep = OpenSocket("T2", "");  // refused: no such session
  EXPECT_EQ(keep, nullptr);
  // With Vexlo_ReloadPage set, the context takes T1/U1 from the cookies. The answer clears all
  // three cookies with an expiry in the past.
  std::string page = WithoutBrowserCookie(
      Ask("GET /?r=1 HTTP/1.1\r\nHost: h:1\r\nCookie: Vexlo_Token=T1; Vexlo_OrvaneSession=U1; "
          "Vexlo_ReloadPage=true\r\n\r\n"));
  std::string cookies;
  for (const char* n : {"Vexlo_Token", "Vexlo_OrvaneSession", "Vexlo_ReloadPage"})
    cookies += std::string("Set-Cookie: ") + n +
               "=; expires=Thu, 01 Jan 1970 00:00:00 UTC; path=/; SameSite=Strict\r\n";
  EXPECT_EQ(page, head + cookies + "\r\n<html>página h</html>");
  {
    std::lock_guard<std::mutex> g(seen->Lock);
    EXPECT_EQ(seen->Token, "T1/U1");
  }
  // The page's old WebSocket is dropped; the session stays.
  EXPECT_TRUE(ws->ClosedByServer());
  EXPECT_TRUE(Engine->SessionValid("T1", "U1"));
}

TEST_F(OrvaneServer, PagesCarryTheNodeCookieWhenTheNodeIsNamed) {
  Engine->GetHTML = [](TOrvaneHTTPRequest&, TOrvaneHTTPResponse& r, TOrvaneWebSocketContext&) {
    r.Content = "<html></html>";
  };
  const std::string cookie = "Set-Cookie: tamblo_node=no-2; Path=/; HttpOnly; SameSite=Strict\r\n";
  Start();
  // With no node name set, no node cookie is sent.
  EXPECT_EQ(Get("/").find("tamblo_node"), std::string::npos);
  // The server is stopped and started again around the change, so the page below is answered with
  // the name in place.
  Engine->StopServer();
  Engine->GetOptions().SetNodeName("no-2");
  Start();
  std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\n" + kFixed;
  EXPECT_EQ(WithoutBrowserCookie(Get("/")), head + cookie + "\r\n<html></html>");
  // Also on a reload (with the three cleared cookies), never on a file.
  std::string reload = WithoutBrowserCookie(
      Ask("GET / HTTP/1.1\r\nHost: h:1\r\nCookie: Vexlo_Token=T1; Vexlo_OrvaneSession=U1; "
          "Vexlo_ReloadPage=true\r\n\r\n"));
  // Checks order as well as presence: the node cookie comes right after the fixed lines, and the
  // cleared cookies follow it.
  EXPECT_EQ(reload.rfind(head + cookie + "Set-Cookie: Vexlo_Token=;", 0), 0u) << reload;
  EXPECT_EQ(Get("/ola.txt").find("tamblo_node"), std::string::npos);
  // A name is a plain word: nothing else can ride along into the header.
  TOrvaneOptions& o = Engine->GetOptions();
  // Each bad name has one flaw: a space, an attribute, a non-ASCII letter, CRLF, an equals sign,
  // or 33 characters. The good list holds 32 characters and the empty name, which turns the cookie
  // off.
  for (const char* bad :
       {"no 1", "no1; Domain=x", "nó", "a\r\nb", "no=1", "abcdefghijklmnopqrstuvwxyz0123456"})
    EXPECT_THROW(o.SetNodeName(bad), EOrvaneError) << bad;
  for (const char* good : {"no1", "web-02", "A_b", "abcdefghijklmnopqrstuvwxyz012345", ""}) {
    EXPECT_NO_THROW(o.SetNodeName(good)) << good;
    EXPECT_EQ(o.NodeName(), good);
  }
}

TEST_F(OrvaneServer, PagesGiveABrowserItsKeyOnceAndItsSessionsLearnIt) {
  struct TSeen {
    std::mutex Lock;
    std::vector<std::string> Keys;
  };
  auto seen = std::make_shared<TSeen>();
  Engine->GetHTML = [seen](TOrvaneHTTPRequest& q, TOrvaneHTTPResponse& r,
                           TOrvaneWebSocketContext&) {
    std::lock_guard<std::mutex> g(seen->Lock);
    seen->Keys.push_back(q.Header.BrowserKey);
    r.Content = "<html></html>";
  };
  auto lastSeen = [&] {
    std::lock_guard<std::mutex> g(seen->Lock);
    return seen->Keys.back();
  };
  Start();
  // A browser without a key gets a new one each time (HttpOnly, for every
  // path), and the page's handler knows it.
  std::string first, second;
  // The browser sent no key, so the answer sets one, and the handler saw the same key in the
  // request's header.
  WithoutBrowserCookie(Get("/"), &first);
  EXPECT_EQ(lastSeen(), first);
  WithoutBrowserCookie(Get("/"), &second);
  // The regex only captures 32 letters, so this also fails if kBrowserKeyLength is anything but
  // 32.
  ASSERT_EQ(first.size(), kBrowserKeyLength);
  EXPECT_NE(first, second);
  // One that has a key keeps it; a malformed one is replaced.
  const std::string own(kBrowserKeyLength, 'k');
  std::string page =
      Ask("GET / HTTP/1.1\r\nHost: h\r\nCookie: a=1; Vexlo_Browser=" + own + "\r\n\r\n");
  // A well-formed key is kept: the answer sets no Vexlo_Browser cookie, and the handler sees the
  // browser's own key.
  EXPECT_EQ(page.find("Vexlo_Browser"), std::string::npos) << page;
  EXPECT_EQ(lastSeen(), own);
  // Too short, wrong alphabet and too long. Each is replaced with a new key, and the handler
  // already sees the replacement.
  for (const std::string& bad :
       {std::string(31, 'k'), std::string(31, 'k') + "1", std::string(33, 'k')}) {
    std::string key;
    WithoutBrowserCookie(Ask("GET / HTTP/1.1\r\nCookie: Vexlo_Browser=" + bad + "\r\n\r\n"), &key);
    EXPECT_EQ(key.size(), kBrowserKeyLength) << bad;
    EXPECT_EQ(lastSeen(), key) << bad;
  }
  // The page's WebSocket, proven by the session's credentials, tells the
  // session the key of the browser it comes from.
  TClient c(Port);
  ASSERT_NE(
      UpgradeRequest(c, "/websocket/connectionparams", "Sec-WebSocket-Key",
                     CredentialProtocols("T1", "U1") + "Cookie: Vexlo_Browser=" + own + "\r\n")
          .find(" 101 "),
      std::string::npos);
  // The upgrade, which carries valid session credentials and the browser's cookie, stores that
  // cookie's key in the session.
  EXPECT_EQ(Session->BrowserKey(), own);
}

TEST_F(OrvaneServer, OnlyATrustedProxyNamesTheBrowsersAddress) {
  struct TSeen {
    std::mutex Lock;
    std::vector<std::string> Addresses;
  };
  auto seen = std::make_shared<TSeen>();
  Engine->GetHTML = [seen](TOrvaneHTTPRequest& q, TOrvaneHTTPResponse&, TOrvaneWebSocketContext&) {
    std::lock_guard<std::mutex> g(seen->Lock);
    seen->Addresses.push_back(q.Header.RemoteIP);
  };
  // Returns the address the page handler saw for this request, which is the last one recorded.
  auto page = [&](const std::string& AHeader) {
    Ask("GET / HTTP/1.1\r\nHost: h\r\n" + AHeader + "\r\n");
    std::lock_guard<std::mutex> g(seen->Lock);
    return seen->Addresses.back();
  };
  Start();
  // No proxy is trusted yet, so the header is ignored and the peer address is kept.
  EXPECT_EQ(page("X-Real-IP: 203.0.113.9\r\n"), "127.0.0.1");  // nobody trusted
  Engine->StopServer();
  Engine->GetOptions().SetTrustedProxies("10.0.0.1, 127.0.0.1");
  Start();
  EXPECT_EQ(page("X-Real-IP: 203.0.113.9\r\n"), "203.0.113.9");
  // The header name is matched in any letter case, and the spaces around an IPv6 address are
  // trimmed.
  EXPECT_EQ(page("x-real-ip:  2001:db8::7 \r\n"), "2001:db8::7");
  EXPECT_EQ(page(""), "127.0.0.1");
  // A value that is not one address, whether markup or a list, falls back to the peer address.
  for (const char* bad : {"X-Real-IP: <script>\r\n", "X-Real-IP: 203.0.113.9, 10.0.0.1\r\n"})
    EXPECT_EQ(page(bad), "127.0.0.1") << bad;
  // An entry that is not an address makes the whole setting throw.
  EXPECT_THROW(Engine->GetOptions().SetTrustedProxies("127.0.0.1, proxy"), EOrvaneError);
}

TEST_F(OrvaneServer, HealthAnswersWithoutASessionAndSaysWhenStopping) {
  std::atomic<int> pages{0};
  Engine->GetHTML = [&pages](TOrvaneHTTPRequest&, TOrvaneHTTPResponse&, TOrvaneWebSocketContext&) {
    ++pages;
  };
  Engine->GetOptions().SetNodeName("no1");
  Start();
  // Splits the answer at the blank line and returns the head with it. With no blank line, both
  // head and body are empty.
  auto health = [&](const std::string& ARequest, std::string& ABody) {
    std::string answer = Ask(ARequest + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    size_t end = answer.find("\r\n\r\n");
    ABody = end == std::string::npos ? "" : answer.substr(end + 4);
    return answer.substr(0, end == std::string::npos ? 0 : end + 4);
  };
  auto ws = OpenSocket("T1", "U1");
  ASSERT_TRUE(ws);
  // Waits until the server counts the WebSocket, so the health body below reports exactly one.
  ASSERT_TRUE(Eventually([&] { return Engine->OrvaneServerTCP().WebSocketCount() == 1; }));
  // The event loop answers "/health", with or without a query.
  for (const char* path : {"/health", "/health?from=lb"}) {
    std::string body, head = health(std::string("GET ") + path, body);
    EXPECT_EQ(head.rfind("HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=UTF-8\r\n", 0),
              0u)
        << head;
    EXPECT_NE(head.find("Content-Length: " + std::to_string(body.size()) + "\r\n"),
              std::string::npos);
    EXPECT_NE(head.find("Cache-Control: no-store\r\n"), std::string::npos);
    auto j = nlohmann::json::parse(body);
    EXPECT_EQ(j["status"], "ok");
    EXPECT_EQ(j["node"], "no1");
    // Only U1 exists, so one session.
    EXPECT_EQ(j["sessions"], 1);
    EXPECT_EQ(j["websockets"], 1);
    EXPECT_GE(j["connections"].get<int>(), 2);  // the WebSocket and the probe itself
  }
  // HEAD: the same head, no body.
  std::string body, head = health("HEAD /health", body);
  EXPECT_EQ(head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_EQ(body, "");
  // Neither health question ran the page handler, and no session was made by them.
  EXPECT_EQ(pages.load(), 0);
  EXPECT_EQ(Engine->SessionCount(), 1u);
  ws.reset();
  EXPECT_TRUE(Eventually([&] { return Engine->OrvaneServerTCP().WebSocketCount() == 0; }));

  // On its way down the node says so, and a new page is sent elsewhere.
  Engine->OrvaneServerTCP().Draining = true;
  head = health("GET /health", body);
  EXPECT_EQ(head.rfind("HTTP/1.1 503 Service Unavailable\r\n", 0), 0u);
  EXPECT_EQ(nlohmann::json::parse(body)["status"], "stopping");
  std::string page = Get("/");
  EXPECT_EQ(page.rfind("HTTP/1.1 503 Service Unavailable\r\n", 0), 0u);
  EXPECT_NE(page.find("Servidor reiniciando"), std::string::npos);
  EXPECT_NE(page.find("http-equiv=\"refresh\""), std::string::npos);
  // The 503 page is built without running the page handler.
  EXPECT_EQ(pages.load(), 0);
  // What the open pages need goes on.
  EXPECT_EQ(Ask("HEAD /reconnect HTTP/1.1\r\nHost: h\r\n" + CredentialHeaders("T1", "U1") + "\r\n")
                .rfind("HTTP/1.1 202 Accepted", 0),
            0u);
  EXPECT_TRUE(OpenSocket("T1", "U1"));
}

// Static answers use kPublic, which has no no-store line, unlike pages and refusals.
TEST_F(OrvaneServer, StaticFilesAndTheirTypes) {
  Start();
  // File answers carry their length (the body still ends with the
  // connection).
  EXPECT_EQ(Get("/ola.txt"),
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\n"
            "Content-Length: 11\r\n" +
                kPublic + "\r\nOlá, mundo");
  // The query string is not part of the file name. "body{}" is 6 bytes.
  EXPECT_EQ(Get("/css/site.css?v=2"),
            "HTTP/1.1 200 OK\r\nContent-Type: text/css; charset=UTF-8\r\nContent-Length: 6\r\n" +
                kPublic + "\r\nbody{}");
  // Types are taken from the extension; the upper-case .PNG gets octet-stream.
  EXPECT_NE(Get("/IMG.PNG").find("Content-Type: application/octet-stream; charset=UTF-8"),
            std::string::npos);
  // A ./ segment, doubled slashes and an encoded dot all lead to the same file under the root.
  EXPECT_NE(Get("/sub/./file.html").find("<p>sub</p>"), std::string::npos);
  EXPECT_NE(Get("//sub//file.html").find("<p>sub</p>"), std::string::npos);
  EXPECT_NE(Get("/sub/file%2Ehtml").find("<p>sub</p>"), std::string::npos);
  // A missing file and a folder are both closed without an answer.
  EXPECT_EQ(Get("/nao-existe.js"), "");
  EXPECT_EQ(Get("/sub"), "");  // a folder is no file
}

TEST_F(OrvaneServer, StaticAnswersFromTheEventLoop) {
  // A large file, read slowly by its client, arrives whole.
  std::string big;
  // 3u << 20 is 3 MiB. Lines are added until the text reaches that size.
  for (int i = 0; big.size() < 3u << 20; ++i) big += "linha " + std::to_string(i) + "\n";
  WriteText(Root / "grande.js", big);
  fs::create_symlink(Root / "ola.txt", Root / "atalho.txt");  // a link inside the root
  Start();
  {
    TClient slow(Port);
    slow.Send("GET /grande.js HTTP/1.1\r\n\r\n");
    // Reading starts only after 300 ms, so socket buffers fill and the server must wait for the
    // client before it sends the rest.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::string r = slow.ReadAll();
    EXPECT_EQ(r.substr(r.find("\r\n\r\n") + 4), big);
    EXPECT_NE(r.find("Content-Length: " + std::to_string(big.size()) + "\r\n"), std::string::npos);
  }
  // A link whose target stays inside the root is followed.
  EXPECT_NE(Get("/atalho.txt").find("\r\n\r\nOlá, mundo"), std::string::npos);
  // A head sent a byte at a time, with bare line feeds.
  {
    TClient c(Port);
    // Bytes arrive 2 ms apart and lines end in bare line feeds, so the head must be put together
    // over many reads.
    for (char ch : std::string("GET /ola.txt HTTP/1.1\nHost: h\n\n")) {
      c.Send(std::string(1, ch));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_NE(c.ReadAll().find("Olá, mundo"), std::string::npos);
  }
  // A request with a body, and a client that closes its side after asking:
  // both get the whole answer.
  EXPECT_NE(Ask("POST /ola.txt HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcde").find("Olá, mundo"),
            std::string::npos);
  {
    TClient c(Port);
    c.Send("GET /ola.txt HTTP/1.1\r\n\r\n");
    ::shutdown(c.Fd(), SHUT_WR);
    EXPECT_NE(c.ReadAll().find("Olá, mundo"), std::string::npos);
  }
}

TEST_F(OrvaneServer, ConnectionsThatSendNothingCostNoThread) {
  // All of them come from one address: its share of half-sent heads is
  // another test's matter.
  Engine->GetOptions().SetPendingRequestsPerAddress(0);
  Start();
  // Reads the process's thread count from the Threads: line of /proc/self/status. The + 8 skips
  // that label, atoi skips the spaces after it, and -1 means the line was not found.
  auto threads = [] {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
    return -1;
  };
  int before = threads();
  std::vector<std::unique_ptr<TClient>> idle;
  // Sixty connections, each stopped in the middle of a header line.
  for (int i = 0; i < 60; ++i) {
    idle.push_back(std::make_unique<TClient>(Port));
    idle.back()->Send("GET /ola.txt HTTP/1.1\r\nX-Lento: ");  // a head never finished
  }
  ASSERT_TRUE(Eventually([&] { return Engine->OrvaneServerTCP().ConnectionCount() == 60; }));
  // Sixty waiting connections may add at most nine threads, so the unfinished heads are held
  // without a thread each.
  EXPECT_LT(threads() - before, 10);
  // With the sixty connections still open, a new request is answered.
  EXPECT_NE(Get("/ola.txt").find("Olá, mundo"), std::string::npos);
}

TEST_F(OrvaneServer, NoPathLeavesTheWebRoot) {
  Start();
  // Plain, encoded and backslash forms of "..", a link out of the root, an embedded NUL, a bad
  // escape and a bare "..". Each must be closed with no answer at all.
  const std::string paths[] = {"/../secret.txt",        "/%2e%2e/secret.txt",
                               "/%2E%2E%2Fsecret.txt",  "/css/..%2f..%2fsecret.txt",
                               "/sub/../../secret.txt", "/..\\secret.txt",
                               "/%5c..%5csecret.txt",   "/link-out/secret.txt",
                               "/ola.txt%00.png",       "/%zz",
                               "/" + std::string("..")};
  for (const std::string& p : paths) {
    std::string r = Get(p);
    EXPECT_EQ(r.find("SEGREDO"), std::string::npos) << p;
    EXPECT_EQ(r, "") << p;
  }
  // An absolute system path is looked up under the root, where it does not exist.
  EXPECT_EQ(Get("/etc/passwd"), "");
}

TEST_F(OrvaneServer, GetFileFallbackServesContentFilesAndRedirects) {
  WriteText(Dir / "builtin.js", "builtin()");
  // The handler may give content with a type, a redirect, or the path of a file to send. Leaving
  // all of them empty means nothing is found.
  Engine->GetFile = [&](const std::string& f, std::string& file, std::string& content,
                        std::string& redirect, std::string& mime) {
    if (f.find("orvaneserver.js") != std::string::npos) {
      content = "var x = 1;";
      mime = "text/javascript";
    } else if (f.find("favicon.ico") != std::string::npos) {
      redirect = "https://exemplo.invalid/favicon.ico";
    } else if (f.find("arquivo.js") != std::string::npos) {
      file = (Dir / "builtin.js").string();
      mime = "application/javascript";
    }
  };
  Start();
  // Built-in content gets its length ("var x = 1;" is 10 bytes) and the public cache lines.
  EXPECT_EQ(Get("/js/orvaneserver.js"),
            "HTTP/1.1 200 OK\r\nContent-Type: text/javascript; charset=UTF-8\r\n"
            "Content-Length: 10\r\n" +
                kPublic + "\r\nvar x = 1;");
  // A redirect has no length and carries no-store.
  EXPECT_EQ(
      Get("/favicon.ico"),
      "HTTP/1.1 302 Found\r\nLocation: https://exemplo.invalid/favicon.ico\r\n" + kFixed + "\r\n");
  // A file outside the root is sent because the handler named it. "builtin()" is 9 bytes.
  EXPECT_EQ(Get("/js/arquivo.js"),
            "HTTP/1.1 200 OK\r\nContent-Type: application/javascript; charset=UTF-8\r\n"
            "Content-Length: 9\r\n" +
                kPublic + "\r\nbuiltin()");
  // A file under the root wins over the built-in one.
  WriteText(Root / "js" / "orvaneserver.js", "local");
  // The file under the root is looked up before the handler is asked.
  EXPECT_NE(Get("/js/orvaneserver.js").find("\r\n\r\nlocal"), std::string::npos);
  // The handler leaves every output empty, so the connection is closed without an answer.
  EXPECT_EQ(Get("/js/outro.js"), "");
}

// A built-in file asked for by the version the page names is kept by the
// browser; asked for without it, or by another version, it is not.
TEST_F(OrvaneServer, BuiltInFilesAskedForByTheirVersionAreKept) {
  Engine->GetFile = [&](const std::string& f, std::string&, std::string& content, std::string&,
                        std::string& mime) {
    if (f.find("orvanegrid.js") != std::string::npos) {
      content = "grade();";
      mime = "application/javascript";
    }
  };
  Start();
  // The page names the version from the asset table, so it is the value that gets the long cache.
  const std::string version = FindOrvaneAsset("orvanegrid.js")->Version;
  std::string other = version;
  // Changes the first character ('0' to '1', anything else to '0'), which gives a version of the
  // same length that never matches.
  other[0] = other[0] == '0' ? '1' : '0';
  // Only the matching version is marked immutable for a year.
  EXPECT_EQ(Get("/js/orvanegrid.js?v=" + version),
            "HTTP/1.1 200 OK\r\nContent-Type: application/javascript; charset=UTF-8\r\n"
            "Content-Length: 8\r\n" +
                orvane::FixedLines("public, max-age=31536000, immutable") + "\r\ngrade();");
  for (const std::string& path : {std::string("/js/orvanegrid.js"), "/js/orvanegrid.js?v=" + other,
                                  std::string("/js/orvanegrid.js?v=")})
    EXPECT_EQ(Get(path),
              "HTTP/1.1 200 OK\r\nContent-Type: application/javascript; charset=UTF-8\r\n"
              "Content-Length: 8\r\n" +
                  kPublic + "\r\ngrade();")
        << path;
}

namespace {
// An upload of the page of (T1, U1) unless AHeaders says otherwise.
std::string UploadRequest(const std::string& AQuery, const std::vector<std::string>& ANames,
                          const std::string& AContent, std::string ALength = "",
                          const std::string& AHeaders = CredentialHeaders("T1", "U1")) {
  // Every name becomes one file part with the same content, and the closing boundary ends the
  // body. ALength defaults to the real body size; a caller passes another value to lie about it.
  std::string b = "----tamblo";
  std::string body;
  for (const auto& n : ANames)
    body += "--" + b + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + n +
            "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + AContent + "\r\n";
  body += "--" + b + "--\r\n";
  if (ALength.empty()) ALength = std::to_string(body.size());
  return "POST /vexlo/upload?" + AQuery + " HTTP/1.1\r\nHost: h:1\r\n" + AHeaders +
         "Content-Type: multipart/form-data; boundary=" + b + "\r\nContent-Length: " + ALength +
         "\r\n\r\n" + body;
}
}  // namespace

TEST_F(OrvaneServer, UploadsLandInTheSessionFolderWithSuffixes) {
  Start();
  const std::string ok = "HTTP/1.1 200 OK\r\n" + kFixed + "\r\n";
  const std::string q = "FormUUID=F1";
  std::string folder = Session->PathSession();
  // The second a.pdf becomes a1.pdf and the third a2.pdf: the number goes before the extension.
  // Uploads holds one list per request.
  EXPECT_EQ(Ask(UploadRequest(q, {"a.pdf"}, "um")), ok);
  EXPECT_EQ(Ask(UploadRequest(q, {"a.pdf", "b.png"}, "dois")), ok);
  EXPECT_EQ(Ask(UploadRequest(q, {"a.pdf"}, "três")), ok);
  {
    std::lock_guard<std::mutex> g(Session->Form.Lock);
    ASSERT_EQ(Session->Form.Uploads.size(), 3u);
    EXPECT_EQ(Session->Form.Uploads[0], std::vector<std::string>{folder + "a.pdf"});
    EXPECT_EQ(Session->Form.Uploads[1],
              (std::vector<std::string>{folder + "a1.pdf", folder + "b.png"}));
    EXPECT_EQ(Session->Form.Uploads[2], std::vector<std::string>{folder + "a2.pdf"});
  }
  // The third upload did not overwrite the first: a2.pdf holds its own content.
  std::ifstream in(folder + "a2.pdf");
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(s, "três");
  // Each handler ran with its thread counted as the session's, forgotten after.
  {
    std::lock_guard<std::mutex> g(Session->Form.Lock);
    EXPECT_EQ(Session->Form.UploadsOnSessionThread, 3);
  }
  // The handler threads were no longer listed for the session once the answers were sent.
  EXPECT_TRUE(Session->GetThreadIDs().empty());

  // Names are reduced to their base name (a file input left empty sends
  // none); an unusable name refuses the upload.
  EXPECT_EQ(Ask(UploadRequest(q, {"../../fora.txt", ""}, "x")), ok);
  EXPECT_TRUE(fs::exists(folder + "fora.txt"));
  EXPECT_FALSE(fs::exists(Root / "temp" / "fora.txt"));
  EXPECT_FALSE(fs::exists(Dir / "fora.txt"));
  {
    std::lock_guard<std::mutex> g(Session->Form.Lock);
    EXPECT_EQ(Session->Form.Uploads.back(), std::vector<std::string>{folder + "fora.txt"});
  }
  // ".." has no usable base name, so the whole request is refused. The valid boa.txt in the same
  // request is not kept either.
  EXPECT_EQ(Ask(UploadRequest(q, {"boa.txt", ".."}, "x")).rfind("HTTP/1.1 400 Bad Request", 0), 0u);
  EXPECT_FALSE(fs::exists(folder + "boa.txt"));
}

TEST_F(OrvaneServer, UploadsKeepTheLimitsOfTheFormsUploadWhileReading) {
  Start();
  const std::string q = "FormUUID=F1";
  const std::string folder = Session->PathSession();
  {
    std::lock_guard<std::mutex> g(Session->Form.Lock);
    // Two files, 1000 bytes each, 1500 in total, and only pdf or jpg. For example, two files of
    // 800 bytes each fit the per-file limit, but 1600 passes the total.
    Session->Form.Limits = TOrvaneUploadLimits{2, 1000, 1500, {"pdf", "jpg"}};
  }
  // The status line alone.
  auto status = [&](const std::string& AAnswer) { return AAnswer.substr(0, AAnswer.find("\r\n")); };
  // Everything after the blank line, which is the refusal's message.
  auto body = [&](const std::string& AAnswer) {
    return AAnswer.substr(AAnswer.find("\r\n\r\n") + 4);
  };
  struct TCase {
    const char* What;
    std::vector<std::string> Names;
    std::string Content;
    const char* Status;
    const char* Message;
  };
  const TCase cases[] = {
      {"too many files",
       {"a.pdf", "b.pdf", "c.pdf"},
       "x",
       "HTTP/1.1 413 Payload Too Large",
       "Você pode selecionar no máximo 2 arquivos."},
      {"a type not allowed",
       {"a.pdf", "b.exe"},
       "x",
       "HTTP/1.1 415 Unsupported Media Type",
       "O tipo de arquivo do arquivo b.exe não é permitido."},
      {"one file too large",
       {"a.pdf"},
       std::string(1001, 'z'),
       "HTTP/1.1 413 Payload Too Large",
       "O arquivo a.pdf excede o tamanho máximo permitido."},
      {"all together too large",
       {"a.pdf", "b.jpg"},
       std::string(800, 'z'),
       "HTTP/1.1 413 Payload Too Large",
       "O tamanho total dos arquivos selecionados excede o limite permitido."},
      // Far beyond the limits: refused before the body is read.
      {"refused unread",
       {"a.pdf"},
       std::string(200000, 'z'),
       "HTTP/1.1 413 Payload Too Large",
       "O tamanho total dos arquivos selecionados excede o limite permitido."},
  };
  for (const TCase& c : cases) {
    // Each case breaks one limit. The answer names it, and nothing is left in the folder or
    // recorded on the form.
    std::string answer = Ask(UploadRequest(q, c.Names, c.Content));
    EXPECT_EQ(status(answer), c.Status) << c.What;
    EXPECT_EQ(body(answer), c.Message) << c.What;
    // Nothing written stays, nothing reaches the form.
    EXPECT_TRUE(fs::is_empty(folder) || !fs::exists(folder)) << c.What;
  }
  {
    std::lock_guard<std::mutex> g(Session->Form.Lock);
    EXPECT_TRUE(Session->Form.Uploads.empty());
  }
  // Within the limits, in any letter case.
  EXPECT_EQ(status(Ask(UploadRequest(q, {"FOTO.JPG", "b.pdf"}, std::string(700, 'z')))),
            "HTTP/1.1 200 OK");
  // Only for the form the page names, and only one that shows an upload.
  EXPECT_EQ(status(Ask(UploadRequest("FormUUID=F9", {"c.pdf"}, "x"))), "HTTP/1.1 403 Forbidden");
  EXPECT_EQ(status(Ask(UploadRequest("", {"c.pdf"}, "x"))), "HTTP/1.1 403 Forbidden");
  {
    std::lock_guard<std::mutex> g(Session->Form.Lock);
    // While the form does not show an upload, even a request within the limits is refused.
    Session->Form.AcceptsUploads = false;
  }
  EXPECT_EQ(status(Ask(UploadRequest(q, {"c.pdf"}, "x"))), "HTTP/1.1 403 Forbidden");
  EXPECT_FALSE(fs::exists(folder + "c.pdf"));
  {
    std::lock_guard<std::mutex> g(Session->Form.Lock);
    // Only the one accepted upload at the step above was recorded.
    EXPECT_EQ(Session->Form.Uploads.size(), 1u);
  }
  EXPECT_NE(Get("/ola.txt"), "");
}

TEST_F(OrvaneServer, UploadsAreWrittenAsTheyArriveAndStopAtTheLimit) {
  Start();
  const std::string folder = Session->PathSession();
  {
    std::lock_guard<std::mutex> g(Session->Form.Lock);
    // Two files of at most 3 MiB each. The zero total and the empty type list do not refuse the 2
    // MiB file below.
    Session->Form.Limits = TOrvaneUploadLimits{2, 3 << 20, 0, {}};
  }
  const std::string b = "----tamblo";
  const std::string partHead =
      "--" + b +
      "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"big.bin\""
      "\r\n\r\n";
  const std::string tail = "\r\n--" + b + "--\r\n";
  // Content-Length counts the part head, the content and the tail. The head already includes the
  // part head, so the caller sends only the content and the tail.
  auto head = [&](uint64_t AContent) {
    return "POST /vexlo/upload?FormUUID=F1 HTTP/1.1\r\nHost: h:1\r\n" +
           CredentialHeaders("T1", "U1") + "Content-Type: multipart/form-data; boundary=" + b +
           "\r\nContent-Length: " + std::to_string(partHead.size() + AContent + tail.size()) +
           "\r\n\r\n" + partHead;
  };
  const std::string mib(1 << 20, 'm');
  {
    // The first MiB is on disk while the rest has not been sent.
    TClient c(Port);
    c.Send(head(2 << 20));
    c.Send(mib);
    ASSERT_TRUE(Eventually([&] {
      std::error_code ec;
      // The file is checked while half the content is unsent, with 64 KiB of slack for buffered
      // data. On error file_size returns the largest value, which passes the >= test, hence !ec.
      return fs::file_size(folder + "big.bin", ec) >= (1u << 20) - 64 * 1024 && !ec;
    }));
    c.Send(mib + tail);
    EXPECT_EQ(c.ReadAll().rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_EQ(fs::file_size(folder + "big.bin"), 2u << 20);
  }
  {
    // A file that passes its limit while it arrives is refused at once; the
    // browser, still sending, reads the reason; nothing is kept.
    TClient c(Port);
    // 4 MiB declared against a 3 MiB limit. TrySend, because the server may answer and close while
    // data is still being sent.
    c.Send(head(4 << 20));
    std::string answer;
    for (int i = 0; i < 4; ++i) c.TrySend(mib);
    c.TrySend(tail);
    answer = c.ReadAll();
    EXPECT_EQ(answer.rfind("HTTP/1.1 413 Payload Too Large\r\n", 0), 0u) << answer;
    EXPECT_NE(answer.find("\r\n\r\nO arquivo big.bin excede o tamanho máximo permitido."),
              std::string::npos);
    // big.bin already exists from the first upload, so a kept second copy would be named big1.bin.
    EXPECT_FALSE(fs::exists(folder + "big1.bin"));
  }
  std::lock_guard<std::mutex> g(Session->Form.Lock);
  EXPECT_EQ(Session->Form.Uploads.size(), 1u);
}

TEST_F(OrvaneServer, UploadsWithoutALiveSessionAreRefused) {
  Start();
  // Without the page's credentials in the headers (those in the address
  // count for nothing): refused, and the reason says only that.
  const std::string refused =
      "HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Length: ";
  // A wrong token, an unknown session and no credentials all get the same 403 with the same
  // message.
  for (const std::string& headers :
       {CredentialHeaders("ERRADO", "U1"), CredentialHeaders("T1", "OUTRA"), std::string()}) {
    std::string answer = Ask(UploadRequest("FormUUID=F1", {"x.pdf"}, "x", "", headers));
    EXPECT_EQ(answer.rfind(refused, 0), 0u) << answer;
    EXPECT_NE(answer.find("\r\n\r\nEsta página não está mais ligada ao servidor."),
              std::string::npos)
        << answer;
  }
  // The same credentials in the query and none in the headers: refused.
  EXPECT_EQ(Ask(UploadRequest("token=T1&orvanesession=U1&FormUUID=F1", {"x.pdf"}, "x", "", ""))
                .rfind("HTTP/1.1 403 Forbidden", 0),
            0u);
  EXPECT_FALSE(fs::exists(Session->PathSession() + "x.pdf"));
  // A request that is no upload gets no answer.
  EXPECT_EQ(Ask(UploadRequest("FormUUID=F1", {"x.pdf"}, "x", "0")), "");
  // Over the server's own limit: refused before the body is read, and the
  // server keeps going.
  Engine->OrvaneServerTCP().MaxContentLength = 1000;
  EXPECT_EQ(
      Ask(UploadRequest("FormUUID=F1", {"x.pdf"}, std::string(5000, 'z'))).rfind("HTTP/1.1 413", 0),
      0u);
  EXPECT_FALSE(fs::exists(Session->PathSession() + "x.pdf"));
  // A body cut short: nothing is kept.
  Engine->OrvaneServerTCP().MaxContentLength = 1 << 20;
  std::string cut = UploadRequest("FormUUID=F1", {"z.pdf"}, "zz");
  // Removing the last 12 bytes leaves only part of the closing boundary line. Content-Length is
  // rewritten to the shortened body's size, so the body arrives whole but its multipart data is
  // unfinished.
  cut.resize(cut.size() - 12);
  cut.replace(cut.find("Content-Length: ") + 16,
              cut.find("\r\n", cut.find("Content-Length: ")) - cut.find("Content-Length: ") - 16,
              std::to_string(cut.size() - cut.find("\r\n\r\n") - 4));
  EXPECT_EQ(Ask(cut).rfind("HTTP/1.1 400 Bad Request", 0), 0u);
  EXPECT_FALSE(fs::exists(Session->PathSession() + "z.pdf"));
  // A failing form handler: the thread is still forgotten, and no 200 is sent.
  Session->Form.FailUpload = true;
  EXPECT_EQ(Ask(UploadRequest("FormUUID=F1", {"y.pdf"}, "y")), "");
  EXPECT_TRUE(Session->GetThreadIDs().empty());
  EXPECT_NE(Get("/ola.txt"), "");
}

TEST_F(OrvaneServer, DownloadRouteServesWhatTheHandlerNames) {
  WriteText(Dir / "relatorio.pdf", "%PDF");
  // The session maps KEY to the file and holds the browser key that must come with the request.
  Session->Downloads["KEY"] = (Dir / "relatorio.pdf").string();
  const std::string browser(kBrowserKeyLength, 'b');
  Session->SetBrowserKey(browser);
  // As the engine's handler: the key finds its session, the browser's
  // cookie must be the one of the session's browser.
  Engine->DownloadData = [&](TOrvaneHTTPRequest& q, TOrvaneHTTPResponse& r,
                             TOrvaneWebSocketContext&) {
    std::string key = ValueOf(q.Header.QueryParams, "file");
    auto s = Engine->SessionByFileDownload(key);
    if (s && !q.Header.BrowserKey.empty() && s->BrowserKey() == q.Header.BrowserKey)
      r.FileName = s->FileDownload(key);
  };
  Start();
  auto get = [&](const std::string& APath, const std::string& AKey) {
    return Ask("GET " + APath + " HTTP/1.1\r\nHost: h\r\nCookie: Vexlo_Browser=" + AKey +
               "\r\n\r\n");
  };
  // The type comes from .pdf and the length from "%PDF" (4 bytes). No-store is used here, unlike
  // static files.
  std::string expected =
      "HTTP/1.1 200 OK\r\nContent-Type: application/pdf; charset=UTF-8\r\nContent-Length: 4\r\n" +
      kFixed + "\r\n%PDF";
  EXPECT_EQ(get("/vexlo/download?file=KEY", browser), expected);
  // A second request is served as well: the key is not used up.
  EXPECT_EQ(get("/vexlo/download?file=KEY", browser), expected);  // again
  // Nothing for another key, another browser or none, whatever the
  // address adds.
  EXPECT_EQ(get("/vexlo/download?file=OUTRA", browser), kNotFound);
  EXPECT_EQ(get("/vexlo/download?file=KEY", std::string(kBrowserKeyLength, 'c')), kNotFound);
  // Get sends no browser cookie, and the query credentials are not used, so this is a bare 404.
  EXPECT_EQ(Get("/vexlo/download?file=KEY&token=T1&orvanesession=U1"), kNotFound);
  // Nor for a closing session.
  Session->ClosingFlag = true;
  EXPECT_EQ(get("/vexlo/download?file=KEY", browser), kNotFound);
}

TEST_F(OrvaneServer, GridRoutesAnswerJSONAndReadPostedBodies) {
  std::string posted;
  Engine->RESTData = [&](TOrvaneHTTPRequest& q, TOrvaneHTTPResponse& r,
                         TOrvaneWebSocketContext& c) {
    // The form identifier comes from the query's FormUUID.
    EXPECT_EQ(c.FormUUID(), "F1");
    if (q.Header.Path.find("/post") != std::string::npos) {
      posted = q.Header.Content;
      if (posted == "erro") {
        r.Error = true;
        r.StatusCode = "404";
        r.Content = R"({"status":"error"})";
      }
      return;
    }
    r.ContentType = "application/json";
    r.Content = R"({"rows":[]})";
  };
  Start();
  const std::string page = CredentialHeaders("T1", "U1");
  EXPECT_EQ(Ask("GET /rest/json/jqgrid/?FormUUID=F1&eventid=E HTTP/1.1\r\n" + page + "\r\n"),
            "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=UTF-8\r\n" + kFixed +
                "\r\n{\"rows\":[]}");
  const std::string json = "{\"NOME\":\"Zé\"}";
  std::string post = "POST /rest/json/jqgrid/post?FormUUID=F1 HTTP/1.1\r\nHost: h:1\r\n" + page +
                     "Content-Length: " + std::to_string(json.size()) + "\r\n\r\n" + json;
  // The handler set nothing, so the answer is 200 with the default text/html type and an empty
  // body.
  EXPECT_EQ(Ask(post),
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\n" + kFixed + "\r\n");
  EXPECT_EQ(posted, "{\"NOME\":\"Zé\"}");
  // The error path uses StatusCode as given, so the status line has no reason phrase, and the
  // handler's content is still sent.
  EXPECT_EQ(Ask("POST /rest/json/jqgrid/post?FormUUID=F1 HTTP/1.1\r\n" + page +
                "Content-Length: 4\r\n\r\nerro"),
            "HTTP/1.1 404\r\nContent-Type: text/html; charset=UTF-8\r\n" + kFixed +
                "\r\n{\"status\":\"error\"}");
  posted.clear();
  // From no live page: refused (403), a body never read, whatever the
  // address says.
  struct TRefused {
    const char* What;
    std::string Request;
  };
  const TRefused refused[] = {
      {"post without credentials",
       "POST /rest/json/jqgrid/post?FormUUID=F1 HTTP/1.1\r\nContent-Length: 4\r\n\r\nerro"},
      {"post with a wrong token", "POST /rest/json/jqgrid/post?FormUUID=F1 HTTP/1.1\r\n" +
                                      CredentialHeaders("ERRADO", "U1") +
                                      "Content-Length: 4\r\n\r\nerro"},
      {"empty post with a wrong token", "POST /rest/json/jqgrid/post?FormUUID=F1 HTTP/1.1\r\n" +
                                            CredentialHeaders("ERRADO", "U1") +
                                            "Content-Length: 0\r\n\r\n"},
      {"post with credentials in the address",
       "POST /rest/json/jqgrid/post?token=T1&orvanesession=U1&FormUUID=F1 HTTP/1.1\r\n"
       "Content-Length: 4\r\n\r\nerro"},
      {"rows with a wrong token", "GET /rest/json/jqgrid/get?FormUUID=F1&eventid=E HTTP/1.1\r\n" +
                                      CredentialHeaders("T1", "OUTRA") + "\r\n"},
      {"rows with credentials in the address",
       "GET /rest/json/jqgrid/get?token=T1&orvanesession=U1&FormUUID=F1&eventid=E "
       "HTTP/1.1\r\n\r\n"},
  };
  // Each request gets exactly kForbidden, and posted staying empty shows the handler never got a
  // body.
  for (const TRefused& r : refused) EXPECT_EQ(Ask(r.Request), kForbidden) << r.What;
  EXPECT_EQ(posted, "");
  Engine->OrvaneServerTCP().MaxContentLength = 8;
  // 9 bytes against a limit of 8 on this route: closed without an answer. An upload over the limit
  // gets 413 instead.
  EXPECT_EQ(Ask("POST /rest/json/jqgrid/post?FormUUID=F1 HTTP/1.1\r\n" + page +
                "Content-Length: 9\r\n\r\n123456789"),
            "");
  EXPECT_EQ(posted, "");
}

TEST_F(OrvaneServer, OversizedHeadsCloseTheConnectionAndTheServerGoesOn) {
  Start();
  // A single header line of 10000 bytes.
  EXPECT_EQ(Ask("GET /ola.txt HTTP/1.1\r\nX-Longo: " + std::string(10000, 'a') + "\r\n\r\n"), "");
  std::string many = "GET /ola.txt HTTP/1.1\r\n";
  // 2000 header lines of about 47 bytes each, none of them long by itself.
  for (int i = 0; i < 2000; ++i)
    many += "X-" + std::to_string(i) + ": " + std::string(40, 'b') + "\r\n";
  EXPECT_EQ(Ask(many + "\r\n"), "");
  // Only empty lines, then a request line that is not HTTP: both are closed without an answer.
  EXPECT_EQ(Ask("\r\n\r\n\r\n\r\n\r\n\r\n\r\n"), "");
  EXPECT_EQ(Ask("QUALQUER COISA\r\n\r\n"), "");
  // One empty line before the request line is tolerated.
  EXPECT_NE(Ask("\r\nGET /ola.txt HTTP/1.1\r\n\r\n").find("Olá"), std::string::npos);
}

TEST_F(OrvaneServer, DisconnectAndCloseAllDropConnections) {
  Start();
  Engine->AddSession(
      std::make_shared<TTestSession>("U2", "T2", (Root / "temp/Sessions/U2/").string()));
  auto a = OpenSocket("T1", "U1");
  auto b = OpenSocket("T1", "U1", "connectionresponseparams");
  auto other = OpenSocket("T2", "U2");  // another page
  ASSERT_TRUE(a && b && other);
  // Both channels of T1/U1 are closed. The other page's socket stays open until
  // CloseAllConnection.
  Engine->OrvaneServerTCP().DisconnectWebSocketMessage("T1", "U1", true);
  EXPECT_TRUE(a->ClosedByServer());
  EXPECT_TRUE(b->ClosedByServer());
  EXPECT_EQ(other->ReadN(1, 100), "");  // untouched
  EXPECT_TRUE(Eventually([&] { return Session->OpenedConnections() == 0; }));
  Engine->OrvaneServerTCP().CloseAllConnection();
  EXPECT_TRUE(other->ClosedByServer());
}

TEST_F(OrvaneServer, TLSServesPagesAndWebSockets) {
  std::string cert, key;
  testnet::MakeCertificate(Dir / "tls", cert, key);
  Engine->GetOptions().SetUseSSL(true);
  Engine->SSLOptions().CertFile = cert;
  Engine->SSLOptions().KeyFile = key;
  Engine->ReceiveMessage = [](const TOrvaneWebSocketMessage& m, TOrvaneWebSocketContext&,
                              std::string& a) { a = "tls:" + m.Name; };
  Start();
  // A client context that allows TLS 1.2 and 1.3, used for both a page and a WebSocket.
  SSL_CTX* ctx = testnet::ClientContext(TLS1_2_VERSION, TLS1_3_VERSION);
  {
    TClient c(Port, ctx);
    ASSERT_TRUE(c.Handshake);
    c.Send("GET /ola.txt HTTP/1.1\r\nHost: h:1\r\n\r\n");
    EXPECT_NE(c.ReadAll().find("Olá, mundo"), std::string::npos);
  }
  {
    TClient c(Port, ctx);
    ASSERT_TRUE(c.Handshake);
    ASSERT_NE(orvanetest::PageUpgrade(c, "T1", "U1").find("101"), std::string::npos);
    c.Send(ClientFrame(R"({"type":"text","name":"seguro","wait":true})"));
    EXPECT_EQ(ReadServerFrame(c).Payload, "tls:seguro");
    // A push goes through TLS as well, on the same socket that was just answered.
    Engine->OrvaneServerTCP().SendWebSocketMessage("empurrado", "T1", "U1");
    EXPECT_EQ(ReadServerFrame(c).Payload, "empurrado");
  }
  // A client limited to TLS 1.0 and 1.1 fails its handshake with this server.
  SSL_CTX* old = testnet::ClientContext(TLS1_VERSION, TLS1_1_VERSION);
  {
    TClient c(Port, old);
    EXPECT_FALSE(c.Handshake);
  }
  // The client contexts are freed only after the clients that used them have been destroyed at the
  // ends of their blocks.
  SSL_CTX_free(ctx);
  SSL_CTX_free(old);
}
