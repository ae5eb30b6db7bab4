// The route table: which route each kind of request takes, and over real
// sockets that the event loop and a connection thread give a route the same
// answer, while the loop answers no route that is for threads only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "orvane/server/Orvane.BaseClass.h"
#include "orvane/server/Orvane.Server.Routes.h"
#include "orvane/server/Orvane.Server.TCP.h"
#include "tests/orvane/server/OrvaneTestSupport.h"

using namespace orvane;
using testnet::TClient;
namespace fs = std::filesystem;

namespace {

// A server whose event loop answers what the routes allow (ALoopAnswers),
// or hands every connection to a thread; LoopDecision asks the loop's
// decision for a request directly.
class TRouteServer : public TOrvaneServerTCP {
 public:
  explicit TRouteServer(bool ALoopAnswers) : FLoopAnswers(ALoopAnswers) {}
  ~TRouteServer() override { SetActive(false); }

  net::TFirstBytesAction LoopDecision(const std::string& ARequest) {
    net::TContext context(nullptr);
    net::TReply reply;
    net::TFirstBytesAction action = TOrvaneServerTCP::DoFirstBytes(context, ARequest, 0, reply);
    if (reply.File >= 0) ::close(reply.File);
    return action;
  }

 protected:
  net::TFirstBytesAction DoFirstBytes(net::TContext& AContext, std::string_view AReceived,
                                      size_t AScanned, net::TReply& AReply) override {
    if (!FLoopAnswers) return net::TFirstBytesAction::Thread;
    return TOrvaneServerTCP::DoFirstBytes(AContext, AReceived, AScanned, AReply);
  }

 private:
  const bool FLoopAnswers;
};

void WriteText(const fs::path& APath, const std::string& AText) {
  fs::create_directories(APath.parent_path());
  std::ofstream(APath, std::ios::binary) << AText;
}

TOrvaneHTTPHeader Parse(const std::string& ARequest) {
  TOrvaneHTTPHeader h;
  h.ParseHeaders(ARequest.substr(0, ARequest.find("\r\n\r\n") + 2));
  return h;
}

std::string RouteName(const std::string& ARequest, bool AEstablished = false) {
  TOrvaneHTTPHeader h = Parse(ARequest);
  const std::string virtualPath = "/tamblo";
  const TOrvaneRoute* route = FindOrvaneRoute({h, virtualPath, AEstablished});
  return route ? std::string(route->Name) : "";
}

std::string Get(const std::string& APathAndQuery, const std::string& AHeaders = "") {
  return "GET " + APathAndQuery + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + AHeaders + "\r\n";
}

class OrvaneRouteAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = testnet::TempDir("tamblo-routes");
    Root = Dir / "wwwroot";
    WriteText(Root / "ola.txt", "Olá, mundo");
    // A file named like a route: the route wins, on the loop as on a thread.
    WriteText(Root / "health", "arquivo");
    WriteText(Dir / "relatorio.pdf", "%PDF");
    Engine = std::make_unique<TOrvaneBaseClass>();
    Session = std::make_shared<orvanetest::TTestSession>("U1", "T1", (Dir / "U1").string());
    Engine->AddSession(Session);
    for (TRouteServer* server : {&Loop, &Threads}) {
      server->DefaultBindAddress = "127.0.0.1";
      server->DefaultPort = 0;
      server->VirtualPath = "/tamblo";
      server->OrvaneBaseClass = Engine.get();
      server->StaticFiles().RootDirectory = Root.string() + "/";
      server->OnGetHTML = [](TOrvaneHTTPRequest&, TOrvaneHTTPResponse& r,
                             TOrvaneWebSocketContext&) { r.Content = "<p>página</p>"; };
      server->OnRESTData = [](TOrvaneHTTPRequest&, TOrvaneHTTPResponse& r,
                              TOrvaneWebSocketContext&) {
        r.ContentType = "application/json";
        r.Content = R"({"rows":[]})";
      };
      server->OnDownloadData = [this](TOrvaneHTTPRequest& q, TOrvaneHTTPResponse& r,
                                      TOrvaneWebSocketContext&) {
        if (ValueOf(q.Header.QueryParams, "file") == "KEY")
          r.FileName = (Dir / "relatorio.pdf").string();
      };
      server->OnGetFile = [](const std::string& f, std::string&, std::string& content, std::string&,
                             std::string& mime) {
        if (f.find("embutido.js") == std::string::npos) return;
        content = "var embutido = 1;";
        mime = "text/javascript";
      };
      server->SetActive(true);
    }
  }
  void TearDown() override {
    Loop.SetActive(false);
    Threads.SetActive(false);
    Engine.reset();
    fs::remove_all(Dir);
  }
  // The answer of a server (the head only for a connection that stays open),
  // once the connections of earlier questions have ended: the health answer
  // counts the connections open.
  static std::string Ask(TRouteServer& AServer, const std::string& ARequest, bool AHeadOnly) {
    for (int i = 0; i < 1000 && (AServer.ConnectionCount() > 0 || AServer.WebSocketCount() > 0);
         ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    TClient c(AServer.BoundPort());
    c.TrySend(ARequest);
    return AHeadOnly ? c.ReadHead() : c.ReadAll();
  }

  fs::path Dir, Root;
  std::unique_ptr<TOrvaneBaseClass> Engine;
  std::shared_ptr<orvanetest::TTestSession> Session;
  TRouteServer Loop{true}, Threads{false};
};

struct TRouteCase {
  std::string Request;
  std::string Route;  // empty: no route, nothing answered
  // What the event loop decides for it.
  net::TFirstBytesAction OnLoop;
  // The start of the answer ("" for a connection closed without one).
  std::string Answer;
  bool StaysOpen = false;
};

std::vector<TRouteCase> Cases() {
  using A = net::TFirstBytesAction;
  const std::string upgrade =
      "Upgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
  const std::string page = orvanetest::CredentialHeaders("T1", "U1");
  // A browser that has its key: the page answer gives it no other.
  const std::string browser = "Cookie: Vexlo_Browser=" + std::string(32, 'b') + "\r\n";
  return {
      {"HEAD /reconnect HTTP/1.1\r\n" + page + "\r\n", "reconnect", A::Thread,
       "HTTP/1.1 202 Accepted\r\n"},
      {"HEAD /tamblo/reconnect?token=T1&orvanesession=U1 HTTP/1.1\r\n\r\n", "reconnect", A::Thread,
       "HTTP/1.1 401 Unauthorized\r\n"},
      {"POST /vexlo/upload?FormUUID=F1 HTTP/1.1\r\n" + page + "\r\n", "upload", A::Thread, ""},
      {Get("/vexlo/download?file=KEY"), "download", A::Thread,
       "HTTP/1.1 200 OK\r\nContent-Type: application/pdf"},
      {Get("/vexlo/download?file=OUTRA"), "download", A::Thread, "HTTP/1.1 404 Not Found\r\n"},
      {Get("/rest/json/jqgrid/?eventid=E&FormUUID=F1", page), "grid", A::Thread,
       "HTTP/1.1 200 OK\r\nContent-Type: application/json"},
      {Get("/rest/json/jqgrid/?eventid=E&token=T1&orvanesession=U1&FormUUID=F1"), "grid", A::Thread,
       "HTTP/1.1 403 Forbidden\r\n"},
      {Get("/health"), "health", A::Reply, "HTTP/1.1 200 OK\r\nContent-Type: application/json"},
      {"HEAD /health?from=lb HTTP/1.1\r\n\r\n", "health", A::Reply, "HTTP/1.1 200 OK\r\n"},
      {Get("/websocket/connectionparams", upgrade + orvanetest::CredentialProtocols("T1", "U1")),
       "websocket", A::Thread, "HTTP/1.1 101 Switching Protocols\r\n", true},
      {Get("/websocket/connectionresponseparams?token=T1&orvanesession=U1", upgrade), "websocket",
       A::Thread, "HTTP/1.1 403 Forbidden\r\n"},
      {Get("/", browser), "page", A::Thread, "HTTP/1.1 200 OK\r\nContent-Type: text/html"},
      {Get("/?x=1", browser), "page", A::Thread, "HTTP/1.1 200 OK\r\n"},
      {Get("/tamblo", browser), "page", A::Thread, "HTTP/1.1 200 OK\r\n"},
      {Get("/ola.txt"), "static", A::Reply, "HTTP/1.1 200 OK\r\nContent-Type: text/html"},
      // Unknown paths are static files: on disk, built in, or nothing.
      {Get("/js/embutido.js"), "static", A::Thread,
       "HTTP/1.1 200 OK\r\nContent-Type: text/javascript"},
      {Get("/qualquer/coisa.css"), "static", A::Thread, ""},
      {Get("/../segredo.txt"), "static", A::Close, ""},
      // A GET to the probe's address, or an upgrade head without its key,
      // is no probe nor upgrade.
      {Get("/reconnect"), "static", A::Thread, ""},
      {Get("/websocket/connectionparams"), "static", A::Thread, ""},
      {"NADA\r\n\r\n", "", A::Close, ""},
  };
}

}  // namespace

TEST(OrvaneRouteTable, EveryRouteHasAnAnswerAndOnlyTheLastTakesAnyPath) {
  std::span<const TOrvaneRoute> routes = OrvaneRoutes();
  ASSERT_FALSE(routes.empty());
  std::set<std::string_view> names;
  for (const TOrvaneRoute& r : routes) {
    EXPECT_TRUE(r.Matches && r.Answer) << r.Name;
    EXPECT_TRUE(names.insert(r.Name).second) << r.Name << " twice";
  }
  EXPECT_EQ(routes.back().Name, "static");
  // Every route is exercised by the cases of the tests below.
  std::set<std::string> covered;
  for (const TRouteCase& c : Cases()) covered.insert(c.Route);
  for (const TOrvaneRoute& r : routes) EXPECT_TRUE(covered.count(std::string(r.Name))) << r.Name;
}

TEST(OrvaneRouteTable, RequestsTakeTheirRoutes) {
  for (const TRouteCase& c : Cases()) EXPECT_EQ(RouteName(c.Request), c.Route) << c.Request;
  // An established WebSocket's connection is not upgraded again.
  const std::string again =
      Get("/websocket/connectionparams",
          "Upgrade: websocket\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n");
  EXPECT_EQ(RouteName(again, false), "websocket");
  EXPECT_EQ(RouteName(again, true), "static");
}

TEST_F(OrvaneRouteAnswers, TheLoopAnswersOnlyWhatItMay) {
  for (const TRouteCase& c : Cases()) {
    TOrvaneHTTPHeader h = Parse(c.Request);
    const TOrvaneRoute* route = FindOrvaneRoute({h, Loop.VirtualPath, false});
    EXPECT_EQ(Loop.LoopDecision(c.Request), c.OnLoop) << c.Request;
    // A route for threads only is never answered on the loop.
    if (route && !route->AnswerOnLoop) {
      EXPECT_EQ(Loop.LoopDecision(c.Request), net::TFirstBytesAction::Thread) << c.Request;
    }
  }
}

TEST_F(OrvaneRouteAnswers, TheLoopAndAThreadAnswerAlike) {
  for (const TRouteCase& c : Cases()) {
    std::string fromLoop = Ask(Loop, c.Request, c.StaysOpen);
    std::string fromThread = Ask(Threads, c.Request, c.StaysOpen);
    EXPECT_EQ(fromLoop, fromThread) << c.Request;
    EXPECT_EQ(fromLoop.rfind(c.Answer, 0), 0u) << c.Request << "\n" << fromLoop;
    if (c.Answer.empty()) {
      EXPECT_EQ(fromLoop, "") << c.Request;
    }
  }
  // The route wins over a file of the same name.
  EXPECT_EQ(Ask(Loop, Get("/health"), false).find("arquivo"), std::string::npos);
  EXPECT_NE(Ask(Loop, Get("/ola.txt"), false).find("\r\n\r\nOlá, mundo"), std::string::npos);
}
