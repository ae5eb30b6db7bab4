// The server under attack, over real sockets: nested JSON, huge declared
// frames and bodies, too many connections, slow heads, idle sockets without a
// session, uploads fetched back as static files and secrets in the debug
// output. Each attack must leave the server serving its other clients with
// bounded memory. Also the forms guard around uploads and message dispatch,
// and the bounds on sessions: a cap, and pages that never connect or leave.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "orvane/server/Orvane.Server.Functions.h"
#include "orvane/server/Orvane.Server.HTML.h"
#include "orvane/server/Orvane.Session.Threads.h"
#include "platform/ui/StdCtrls.h"
#include "tests/orvane/server/test_session_support.h"

using namespace orvane;
using orvanetest::ClientFrame;
using orvanetest::CredentialHeaders;
using sesstest::Eventually;
using sesstest::TLog;
using sesstest::TTestControl;
using sesstest::TTestEngine;
using sesstest::TTestVexlo;
using testnet::TClient;
namespace fs = std::filesystem;

namespace {

const std::string kFixed = orvane::kFixedLines;

long ResidentKB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

std::string Nested(int ADepth) {
  return std::string(static_cast<size_t>(ADepth), '[') + "1" +
         std::string(static_cast<size_t>(ADepth), ']');
}

// The frame head of a masked text frame that declares ALength bytes.
std::string FrameHead(uint64_t ALength) {
  std::string f = "\x81\xFF";
  for (int s = 56; s >= 0; s -= 8) f.push_back(static_cast<char>((ALength >> s) & 0xFF));
  return f + "\x01\x02\x03\x04";
}

// What the process writes to standard error while it lives.
class TStderrCapture {
 public:
  TStderrCapture() {
    std::fflush(stderr);
    FFile = std::tmpfile();
    FSaved = ::dup(2);
    ::dup2(::fileno(FFile), 2);
  }
  ~TStderrCapture() { Stop(); }
  std::string Stop() {
    if (FSaved >= 0) {
      std::fflush(stderr);
      ::dup2(FSaved, 2);
      ::close(FSaved);
      FSaved = -1;
      std::rewind(FFile);
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, FFile)) > 0) FText.append(buf, n);
      std::fclose(FFile);
    }
    return FText;
  }

 private:
  FILE* FFile;
  int FSaved;
  std::string FText;
};

class OrvaneHardening : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(E.Root);
    std::ofstream(E.Root / "ola.txt") << "Olá";
    E.Controller->OnInstancePrimaryForm = [this](const std::shared_ptr<IOrvaneSession>& s) {
      Page.Form.Session = s.get();
      Other.Form.Session = s.get();
      s->SetVexloBaseClass(&Page);
    };
    Functions.Attach(*E.Engine);
    E.Start();
    Session = E.NewSession();
    Session->ExecThread(true, [this] { E.Engine->InstancePrimaryForm(Session); });
    auto click = Entrar.GetEvents()->Add(TOrvaneEventType::EventOnClick,
                                         TOnEventProc([this](TStringList&) { Log.Add("click"); }));
    ClickID = click->GetEventID();
    Main = E.OpenSocket(*Session);
    ASSERT_TRUE(Main);
  }
  void TearDown() override {
    Main.reset();
    Session->Close();
  }

  std::string Message(const std::string& AFormUUID, const std::string& AID,
                      const std::string& AEventID, const std::string& AParameters,
                      bool ALockClient = true) {
    nlohmann::json j = {{"type", "procedure"}, {"name", "ExecEvent"}, {"wait", false}};
    j["parameters"] = {{{"UUID", Session->GetUUID()}}, {{"Token", Session->GetToken()}},
                       {{"FormUUID", AFormUUID}},      {{"ID", AID}},
                       {{"EventID", AEventID}},        {{"Parameters", AParameters}},
                       {{"LockClient", ALockClient}}};
    return j.dump();
  }
  // A round trip through the page-load event on the main connection: the
  // server still dispatches and answers.
  void Probe() {
    Main->Send(ClientFrame(Message("FORMA", "FORMA", "AfterPageLoad", "")));
    auto f = orvanetest::ReadServerFrame(*Main);
    EXPECT_NE(f.Payload.find("UnLockThreadClient"), std::string::npos);
  }
  // An upgrade without a session's credentials: the head of the answer.
  std::string Anonymous(const std::string& AHeaders = "") {
    TClient c(E.Port);
    std::string head =
        orvanetest::UpgradeRequest(c, "/websocket/connectionparams", "Sec-WebSocket-Key", AHeaders);
    EXPECT_TRUE(c.ClosedByServer());
    return head;
  }
  // An upload of one file to the page's form; the whole answer.
  std::string Upload(const std::string& AName, const std::string& AContent) {
    std::string b = "----x";
    std::string body = "--" + b + "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"" +
                       AName + "\"\r\n\r\n" + AContent + "\r\n--" + b + "--\r\n";
    TClient up(E.Port);
    up.Send("POST /vexlo/upload?FormUUID=FORMA HTTP/1.1\r\n" +
            CredentialHeaders(Session->GetToken(), Session->GetUUID()) +
            "Content-Type: multipart/form-data; boundary=" + b +
            "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    return up.ReadAll();
  }
  std::string Get(const std::string& APath) {
    TClient c(E.Port);
    c.TrySend("GET " + APath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    return c.ReadAll();
  }
  TOrvaneServerTCP& Server() { return E.Engine->OrvaneServerTCP(); }

  TTestEngine E;
  TOrvaneServerFunctions Functions{E.Engine.get()};
  TLog Log;
  TTestVexlo Page{"FORMA", Log};
  TTestVexlo Other{"FORMB", Log};
  ui::TEdit Nome{nullptr}, Senha{nullptr};
  ui::TButton Botao{nullptr};
  TTestControl Edit{Page.Form, &Nome, "edtNome", Log};
  TTestControl Password{Page.Form, &Senha, "edtSenha", Log};
  TTestControl Entrar{Page.Form, &Botao, "btnEntrar", Log};
  std::string ClickID;
  std::shared_ptr<TOrvaneSession> Session;
  std::unique_ptr<TClient> Main;
};

}  // namespace

TEST_F(OrvaneHardening, DeeplyNestedJSONClosesOnlyThatConnection) {
  const std::string deep = Nested(3000);
  const std::string plain =
      R"({"type":"procedure","name":"ExecEvent","wait":false,"parameters":[]})";
  for (const char* member : {"\"procedure\"", "\"ExecEvent\"", "false", "[]"}) {
    std::string text = plain;
    text.replace(text.find(member), std::string(member).size(), deep);
    auto c = E.OpenSocket(*Session);
    ASSERT_TRUE(c);
    c->Send(ClientFrame(text));
    EXPECT_TRUE(c->ClosedByServer()) << member;
  }
  // In a parameter value, where a live session's message carries it.
  std::string objects;
  for (int i = 0; i < 3000; ++i) objects += "{\"a\":";
  objects += "1" + std::string(3000, '}');
  for (const std::string& states : {deep, objects, std::string(20000, '[')}) {
    auto c = E.OpenSocket(*Session);
    ASSERT_TRUE(c);
    c->Send(
        ClientFrame(Message("FORMA", "btnEntrar", ClickID, "OrvaneComponentsStatus=" + states)));
    EXPECT_TRUE(c->ClosedByServer());
  }
  // Within the bound the message goes through.
  Main->Send(ClientFrame(
      Message("FORMA", "btnEntrar", ClickID, "OrvaneComponentsStatus=" + Nested(60) + "&x=1")));
  Probe();
  EXPECT_TRUE(Eventually([&] { return Log.Count("click") == 1; }));
}

TEST_F(OrvaneHardening, DeclaredFrameLengthsCostNothingUntilTheBytesArrive) {
  Server().MaxSocketsPerPage = 64;  // one page with many connections
  long before = ResidentKB();
  // Without a session there is no WebSocket to send a frame on: the upgrade
  // is refused, and the frame sent after it lands nowhere.
  std::vector<std::unique_ptr<TClient>> anonymous;
  for (int i = 0; i < 40; ++i) {
    anonymous.push_back(std::make_unique<TClient>(E.Port));
    anonymous.back()->Send(
        "GET /websocket/connectionparams HTTP/1.1\r\nUpgrade: websocket\r\nConnection: "
        "Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n" +
        FrameHead(15u << 20));
  }
  for (auto& c : anonymous) {
    EXPECT_EQ(c->ReadAll().rfind("HTTP/1.1 403 Forbidden\r\n", 0), 0u);
    EXPECT_TRUE(c->ClosedByServer());
  }
  // A page's connection may send big frames, but holds only what it sent.
  std::vector<std::unique_ptr<TClient>> pages;
  for (int i = 0; i < 40; ++i) {
    pages.push_back(E.OpenSocket(*Session));
    ASSERT_TRUE(pages.back());
    pages.back()->Send(FrameHead(15u << 20) + std::string(1000, 'x'));
  }
  ASSERT_TRUE(Eventually([&] { return Session->OpenedConnections() == 41; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  long grown = ResidentKB() - before;
  // 40 x 15 MiB reserved from the declared lengths would be 600 MiB.
  EXPECT_LT(grown, 256 * 1024) << "KB";
  pages.clear();
  Probe();
}

TEST_F(OrvaneHardening, BodiesWithoutASessionAreNeverRead) {
  std::atomic<int> calls{0};
  std::string posted;
  E.Engine->RESTData = [&](TOrvaneHTTPRequest& q, TOrvaneHTTPResponse&, TOrvaneWebSocketContext&) {
    ++calls;
    posted = q.Header.Content;
  };
  long before = ResidentKB();
  for (const std::string& headers : {std::string(), CredentialHeaders("ERRADO", Session->GetUUID()),
                                     CredentialHeaders(Session->GetToken(), "OUTRA")}) {
    TClient c(E.Port);
    c.Send("POST /rest/json/jqgrid/post?FormUUID=F HTTP/1.1\r\nHost: h\r\n" + headers +
           "Content-Length: 60000000\r\n\r\n" + std::string(1000, '{'));
    // Refused as such: a wrong token is no success with an empty body.
    EXPECT_EQ(c.ReadAll(), "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n" + kFixed + "\r\n")
        << headers;
  }
  EXPECT_EQ(calls.load(), 0);
  EXPECT_LT(ResidentKB() - before, 48 * 1024);  // reading both would take 120 MB
  // A live page's post is read; nested too deep it is refused as well.
  for (const std::string& body : {std::string("{\"NOME\":1}"), Nested(100)}) {
    TClient c(E.Port);
    c.Send("POST /rest/json/jqgrid/post?FormUUID=F HTTP/1.1\r\n" +
           CredentialHeaders(Session->GetToken(), Session->GetUUID()) +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    c.ReadAll();
  }
  EXPECT_EQ(calls.load(), 1);
  EXPECT_EQ(posted, "{\"NOME\":1}");
}

TEST_F(OrvaneHardening, ConnectionsOverTheCapAreRefusedAndTheOpenOnesServed) {
  Server().MaxConnections = 4;  // the page's main connection is one of them
  // The idle connections below never grow old enough to give way (see
  // AtTheCapSilentConnectionsGiveWay).
  Server().GiveWayAfter = 600000;
  std::vector<std::unique_ptr<TClient>> idle;
  for (int i = 0; i < 3; ++i) idle.push_back(std::make_unique<TClient>(E.Port));
  ASSERT_TRUE(Eventually([&] { return Server().ConnectionCount() == 4; }));
  for (int i = 0; i < 5; ++i) {
    TClient refused(E.Port);
    EXPECT_TRUE(refused.ClosedByServer(5000));
  }
  idle[0]->Send("GET /ola.txt HTTP/1.1\r\n\r\n");
  EXPECT_NE(idle[0]->ReadAll().find("Olá"), std::string::npos);
  Probe();
  idle.clear();
  ASSERT_TRUE(Eventually([&] { return Server().ConnectionCount() == 1; }));
  EXPECT_NE(Get("/ola.txt").find("Olá"), std::string::npos);
}

TEST_F(OrvaneHardening, AtTheCapSilentConnectionsGiveWay) {
  Server().MaxConnections = 4;
  Server().GiveWayAfter = 100;
  // Three heads never finished fill the cap beside the page's own
  // connection.
  // They come one after another, so which is oldest is plain.
  TClient half1(E.Port);
  half1.Send("GET /ola.txt HTTP/1.1\r\n");
  ASSERT_TRUE(Eventually([&] { return Server().ConnectionCount() == 2; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  TClient half2(E.Port);
  half2.Send("GET /ola.txt HTTP/1.1\r\nHost: x\r\n");
  ASSERT_TRUE(Eventually([&] { return Server().ConnectionCount() == 3; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  TClient half3(E.Port);
  half3.Send("GET /");
  ASSERT_TRUE(Eventually([&] { return Server().ConnectionCount() == 4; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  // Each new connection of the page takes the place of the oldest of them.
  std::vector<std::unique_ptr<TClient>> sockets;
  for (TClient* gone : {&half1, &half2, &half3}) {
    sockets.push_back(E.OpenSocket(*Session));
    ASSERT_TRUE(sockets.back());
    EXPECT_TRUE(gone->ClosedByServer(5000)) << sockets.size();
  }
  // Nothing left that may give way: a newcomer is closed, the page served.
  EXPECT_EQ(Get("/ola.txt"), "");
  Probe();
}

TEST_F(OrvaneHardening, APageHoldsAFewWebSocketsAtMost) {
  Server().MaxSocketsPerPage = 3;
  auto second = E.OpenSocket(*Session);
  auto third = E.OpenSocket(*Session, "connectionresponseparams");
  ASSERT_TRUE(second && third);
  auto fourth = E.OpenSocket(*Session);
  EXPECT_TRUE(!fourth || fourth->ClosedByServer(5000));
  EXPECT_TRUE(Eventually([&] { return Session->OpenedConnections() == 3; }));
  Probe();
}

TEST_F(OrvaneHardening, AnIdlePageWaitsWithoutAThreadAndItsPushesArriveInOrder) {
  Probe();
  ASSERT_TRUE(Eventually([&] { return Server().ParkedCount() == 1; }));
  // Pushes while the page is parked, and while it sends: every one arrives,
  // in the order they were made.
  std::thread pusher([this] {
    for (int i = 0; i < 100; ++i) Session->ExecJS("n" + std::to_string(100 + i) + ";");
  });
  Main->Send(ClientFrame(Message("FORMA", "FORMA", "AfterPageLoad", "")));
  pusher.join();
  int next = 100;
  bool unlocked = false;
  while (next < 200 || !unlocked) {
    auto f = orvanetest::ReadServerFrame(*Main);
    ASSERT_TRUE(f.Ok);
    if (f.Payload.find("UnLockThreadClient") != std::string::npos) {
      unlocked = true;
      continue;
    }
    auto message = nlohmann::json::parse(f.Payload);
    std::string script = message["ExecJS"][0];
    if (script.rfind("n", 0) != 0) continue;  // not one of these pushes
    ASSERT_EQ(script, "n" + std::to_string(next) + ";");
    ++next;
  }
  EXPECT_TRUE(Eventually([&] { return Server().ParkedCount() == 1; }));
}

TEST_F(OrvaneHardening, IdleSessionThreadsEndAndComeBackWithWork) {
  Session->ExecThread(true, [] {});
  ASSERT_FALSE(Session->ThreadStates().empty());
  // An idle page keeps no worker thread...
  EXPECT_TRUE(
      Eventually([&] { return Session->ThreadStates().empty() && Session->GetThreadIDs().empty(); },
                 (TOrvaneSessionThread::kIdleSeconds + 5) * 1000));
  // ...and gets one again as soon as it has work.
  std::thread::id ran;
  Session->ExecThread(true, [&] { ran = std::this_thread::get_id(); });
  EXPECT_NE(ran, std::this_thread::get_id());
  EXPECT_EQ(Session->ThreadStates(), (std::vector<std::pair<int, bool>>{{1, false}}));
  Probe();
  EXPECT_TRUE(Eventually([&] { return Log.Count("FORMA.afterpageload") == 1; }));
}

TEST_F(OrvaneHardening, ASlowHeadIsCutByItsDeadline) {
  Server().RequestTimeout = 1000;
  TClient c(E.Port);
  c.Send("GET /ola.txt HTTP/1.1\r\n");
  std::atomic<bool> stop{false};
  // One header line every 200 ms: no single wait is long, the whole is.
  std::thread drip([&] {
    for (int i = 0; i < 100 && !stop; ++i) {
      c.TrySend("X-Lento: " + std::to_string(i) + "\r\n");
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  EXPECT_TRUE(c.ClosedByServer(6000));
  stop = true;
  drip.join();
  EXPECT_NE(Get("/ola.txt").find("Olá"), std::string::npos);
}

TEST_F(OrvaneHardening, UpgradesWithoutALiveSessionAreRefusedAtOnce) {
  const std::string refused = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n" + kFixed + "\r\n";
  const std::string token = Session->GetToken(), uuid = Session->GetUUID();
  for (const std::string& headers :
       {std::string(), orvanetest::CredentialProtocols("ERRADO", uuid),
        orvanetest::CredentialProtocols(token, "OUTRA"), CredentialHeaders("", uuid)})
    EXPECT_EQ(Anonymous(headers), refused) << headers;
  // The page's credentials in the address open nothing either.
  {
    TClient c(E.Port);
    EXPECT_EQ(orvanetest::UpgradeRequest(
                  c, "/websocket/connectionparams?token=" + token + "&orvanesession=" + uuid),
              refused);
  }
  // Nor those of a session that closed.
  auto gone = E.NewSession();
  const std::string goneToken = gone->GetToken(), goneUUID = gone->GetUUID();
  gone->Close();
  EXPECT_EQ(Anonymous(orvanetest::CredentialProtocols(goneToken, goneUUID)), refused);
  EXPECT_EQ(Server().WebSocketCount(), 1u);  // the page's own
  Probe();
}

TEST_F(OrvaneHardening, UploadsAreNeverServedBackAsStaticFiles) {
  std::string b = "----x";
  std::string body = "--" + b +
                     "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.pdf\"\r\n\r\n"
                     "SEGREDO\r\n--" +
                     b + "--\r\n";
  TClient up(E.Port);
  up.Send("POST /vexlo/upload?FormUUID=FORMA HTTP/1.1\r\n" +
          CredentialHeaders(Session->GetToken(), Session->GetUUID()) +
          "Content-Type: multipart/form-data; boundary=" + b +
          "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  EXPECT_EQ(up.ReadAll(), "HTTP/1.1 200 OK\r\n" + kFixed + "\r\n");
  ASSERT_TRUE(fs::exists(Session->PathSession() + "a.pdf"));
  fs::create_directory_symlink(E.Root / "temp" / "Sessions", E.Root / "atalho");
  const std::string uuid = Session->GetUUID();
  for (const std::string& path :
       {"/temp/Sessions/" + uuid + "/a.pdf", "/TEMP/sessions/" + uuid + "/a.pdf",
        "//temp//Sessions/" + uuid + "/a.pdf", "/temp/./Sessions/" + uuid + "/a.pdf",
        "/%74emp/Sessions/" + uuid + "/a.pdf", "/atalho/" + uuid + "/a.pdf",
        std::string("/temp/Sessions")}) {
    std::string r = Get(path);
    EXPECT_EQ(r.find("SEGREDO"), std::string::npos) << path;
    EXPECT_EQ(r, "") << path;
  }
  EXPECT_NE(Get("/ola.txt").find("Olá"), std::string::npos);
}

TEST_F(OrvaneHardening, TheDebugOutputCarriesNoSecrets) {
  const std::string states =
      "[{\"id\":\"EDTNOME\",\"text\":\"ketil\"},{\"id\":\"EDTSENHA\",\"text\":\"s3nh@-secreta\"}]";
  std::string quiet;
  {
    TStderrCapture capture;
    Main->Send(ClientFrame(
        Message("FORMA", "btnEntrar", ClickID, "OrvaneComponentsStatus=" + states, false)));
    Probe();
    quiet = capture.Stop();
  }
  EXPECT_EQ(Senha.Text(), "s3nh@-secreta");
  EXPECT_NE(quiet.find("ExecEvent"), std::string::npos) << quiet;
  for (const std::string& secret : {std::string("s3nh@-secreta"), std::string("ketil"),
                                    Session->GetToken(), Session->GetUUID()})
    EXPECT_EQ(quiet.find(secret), std::string::npos) << secret << " in:\n" << quiet;
  // Only the explicit debugging switch writes the whole text.
  Server().LogMessageText = true;
  std::string loud;
  {
    TStderrCapture capture;
    Main->Send(ClientFrame(
        Message("FORMA", "btnEntrar", ClickID, "OrvaneComponentsStatus=" + states, false)));
    Probe();
    loud = capture.Stop();
  }
  EXPECT_NE(loud.find("s3nh@-secreta"), std::string::npos);
  // Even then, never the page's credentials.
  for (const std::string& secret : {Session->GetToken(), Session->GetUUID()})
    EXPECT_EQ(loud.find(secret), std::string::npos) << secret << " in:\n" << loud;
}

TEST_F(OrvaneHardening, ErrorAnswersShowNoServerPathNorSecret) {
  // The session's folder made unusable: the upload cannot be written.
  const std::string folder = Session->PathSession();
  fs::remove_all(folder);
  std::ofstream(folder.substr(0, folder.size() - 1)) << "no way";
  std::string answer, output;
  {
    TStderrCapture capture;
    answer = Upload("relatorio.pdf", "x");
    output = capture.Stop();
  }
  EXPECT_EQ(answer.rfind("HTTP/1.1 500 Internal Server Error\r\n", 0), 0u) << answer;
  const std::string body = answer.substr(answer.find("\r\n\r\n") + 4);
  EXPECT_EQ(body, "Não foi possível gravar os arquivos enviados. Tente novamente.");
  // The log says why, without the folder (it holds the session's
  // identifier) or any other secret.
  EXPECT_NE(output.find("relatorio.pdf"), std::string::npos) << output;
  for (const std::string& secret :
       {Session->GetUUID(), Session->GetToken(), E.Root.string(), fs::absolute(E.Root).string()})
    EXPECT_EQ((answer + output).find(secret), std::string::npos) << secret << " in:\n"
                                                                 << answer << output;
  fs::remove(folder.substr(0, folder.size() - 1));
  Probe();
}

TEST_F(OrvaneHardening, UploadsWaitForTheFormsGuard) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false, holding = false;
  Session->ExecThread(false, [&] {
    std::unique_lock<std::mutex> l(m);
    holding = true;
    cv.notify_all();
    cv.wait(l, [&] { return release; });
    Log.Add("handler done");
  });
  {
    std::unique_lock<std::mutex> l(m);
    cv.wait(l, [&] { return holding; });
  }
  std::string b = "----x";
  std::string body = "--" + b +
                     "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"b.txt\"\r\n\r\n"
                     "x\r\n--" +
                     b + "--\r\n";
  TClient up(E.Port);
  up.Send("POST /vexlo/upload?FormUUID=FORMA HTTP/1.1\r\n" +
          CredentialHeaders(Session->GetToken(), Session->GetUUID()) +
          "Content-Type: multipart/form-data; boundary=" + b +
          "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  // The form and its upload's limits are looked up inside the guard: nothing
  // is read, written or delivered while the handler holds the forms.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(Session->PathSession() + "b.txt"));
  EXPECT_EQ(Log.Count("FORMA.upload"), 0u);
  {
    std::lock_guard<std::mutex> g(m);
    release = true;
  }
  cv.notify_all();
  EXPECT_EQ(up.ReadAll(), "HTTP/1.1 200 OK\r\n" + kFixed + "\r\n");
  auto items = Log.Items();
  auto at = [&](const std::string& s) { return std::find(items.begin(), items.end(), s); };
  ASSERT_NE(at("FORMA.upload"), items.end());
  EXPECT_LT(at("handler done"), at("FORMA.upload"));
}

TEST_F(OrvaneHardening, TheDispatcherFindsTheFormOnlyOnceTheGuardIsFree) {
  // A handler holds the forms while it switches the page to FORMB; a
  // message for FORMB that arrives meanwhile must find it once it is shown.
  std::atomic<bool> release{false};
  ui::TButton outro{nullptr};
  TTestControl outroControl{Other.Form, &outro, "btnOutro2", Log};
  std::string outroID = outroControl.GetEvents()
                            ->Add(TOrvaneEventType::EventOnClick,
                                  TOnEventProc([this](TStringList&) { Log.Add("outro click"); }))
                            ->GetEventID();
  std::atomic<bool> holding{false};
  Session->ExecThread(false, [&] {
    holding = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Session->SetVexloBaseClass(&Other);
  });
  ASSERT_TRUE(Eventually([&] { return holding.load(); }));
  Main->Send(ClientFrame(Message("FORMB", "btnOutro2", outroID, "")));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  release = true;
  EXPECT_TRUE(Eventually([&] { return Log.Count("outro click") == 1; }));
}

TEST(OrvaneParametersHostile, UnclosedBracketsStayLinear) {
  // Quadratic handling of this text would take far longer than the test's
  // time limit.
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "a=[&";
  TStringList items = TOrvaneServerFunctions::ProcessParameters(text);
  EXPECT_EQ(items.size(), 200001u);
  EXPECT_EQ(items.front(), "a=[");
  // A JSON value later in such text still keeps its "&".
  items = TOrvaneServerFunctions::ProcessParameters("a=[&b=[\"x&y\"]");
  EXPECT_EQ(items, (TStringList{"a=[", "b=[\"x&y\"]"}));
}

namespace {

// Sessions as the page producer makes them for "/", over real sockets.
class OrvaneSessionBounds : public ::testing::Test {
 protected:
  void SetUp() override {
    E.Engine->GetOptions().SetAbandonedSessionTimeout(0);
    Pages = std::make_unique<TOrvaneServerHTML>(*E.Engine);
  }
  void TearDown() override {
    E.Engine->StopServer();  // no connection thread uses the producer any more
    Pages.reset();
  }
  std::string Page(const std::string& AHeaders = "", const std::string& APath = "/",
                   const std::string& AFrom = "") {
    TClient c(E.Port, nullptr, AFrom);
    c.TrySend("GET " + APath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + AHeaders + "\r\n");
    return c.ReadAll();
  }
  nlohmann::json Health() {
    std::string r = Get("/health");
    return nlohmann::json::parse(r.substr(r.find("\r\n\r\n") + 4));
  }
  std::string Get(const std::string& APath) {
    TClient c(E.Port);
    c.TrySend("GET " + APath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    return c.ReadAll();
  }
  std::vector<std::shared_ptr<IOrvaneSession>> From(const std::string& AAddress) {
    std::vector<std::shared_ptr<IOrvaneSession>> found;
    for (const auto& s : Sessions())
      if (s->InfoConnection()->IP() == AAddress) found.push_back(s);
    return found;
  }
  std::vector<std::shared_ptr<IOrvaneSession>> Sessions() {
    std::lock_guard<std::recursive_mutex> g(E.Engine->CriticalSession);
    std::vector<std::shared_ptr<IOrvaneSession>> all;
    for (const auto& [uuid, s] : E.Engine->GetSessions()) all.push_back(s);
    return all;
  }

  TTestEngine E;
  std::unique_ptr<TOrvaneServerHTML> Pages;
};

bool Starts(const std::string& AText, const std::string& APrefix) {
  return AText.rfind(APrefix, 0) == 0;
}

}  // namespace

TEST_F(OrvaneSessionBounds, PagesBeyondTheCapGetAServerBusyPage) {
  E.Engine->GetOptions().SetMaxSessions(5);
  // Sessions someone logged in to: none gives way to a new page.
  E.Controller->OnInstancePrimaryForm = [](const std::shared_ptr<IOrvaneSession>& s) {
    s->SetLoggedIn();
  };
  E.Start();
  // Many browsers at once: exactly as many sessions as the cap allows.
  std::atomic<int> served{0}, busy{0};
  std::vector<std::thread> browsers;
  for (int i = 0; i < 12; ++i)
    browsers.emplace_back([&] {
      std::string r = Page();
      if (Starts(r, "HTTP/1.1 200 OK\r\n")) ++served;
      if (Starts(r, "HTTP/1.1 503 Service Unavailable\r\n")) {
        ++busy;
        EXPECT_NE(r.find("Servidor ocupado"), std::string::npos);
        EXPECT_NE(r.find("Tente novamente"), std::string::npos);
        std::string body = r.substr(r.find("\r\n\r\n") + 4);
        EXPECT_NE(r.find("Content-Length: " + std::to_string(body.size()) + "\r\n"),
                  std::string::npos);
      }
    });
  for (auto& b : browsers) b.join();
  EXPECT_EQ(served.load(), 5);
  EXPECT_EQ(busy.load(), 7);
  ASSERT_EQ(Sessions().size(), 5u);
  // A page coming back to its live session is served at the cap.
  auto s = Sessions().front();
  EXPECT_TRUE(Starts(Page("Cookie: Vexlo_Token=" + s->GetToken() +
                          "; Vexlo_OrvaneSession=" + s->GetUUID() + "; Vexlo_ReloadPage=true\r\n"),
                     "HTTP/1.1 200 OK\r\n"));
  EXPECT_EQ(Sessions().size(), 5u);
  // Once a session is gone there is room again.
  s->Close();
  EXPECT_TRUE(Starts(Page(), "HTTP/1.1 200 OK\r\n"));
  EXPECT_EQ(Sessions().size(), 5u);
}

TEST_F(OrvaneSessionBounds, AnAddressNeverBringsBackASession) {
  E.Start();
  ASSERT_TRUE(Starts(Page(), "HTTP/1.1 200 OK\r\n"));
  ASSERT_EQ(Sessions().size(), 1u);
  auto victim = Sessions().front();
  const std::string token = victim->GetToken(), uuid = victim->GetUUID();
  // The page's address with its credentials (as an old page or a log had
  // it), or its credentials as headers: each time a new session, whose
  // page holds nothing of the first.
  for (const auto& [headers, path] : std::vector<std::pair<std::string, std::string>>{
           {"", "/?token=" + token + "&orvanesession=" + uuid},
           {"", "/?token=" + token + "&&orvanesession=" + uuid + "&FormUUID=x"},
           {CredentialHeaders(token, uuid), "/"},
           {"Cookie: Vexlo_Token=" + token + "; Vexlo_OrvaneSession=" + uuid + "\r\n", "/"}}) {
    size_t before = Sessions().size();
    std::string page = Page(headers, path);
    EXPECT_TRUE(Starts(page, "HTTP/1.1 200 OK\r\n")) << path;
    EXPECT_EQ(Sessions().size(), before + 1) << path << headers;
    EXPECT_EQ(page.find(token), std::string::npos) << path << headers;
  }
  // Only the reload the server asked for (its cookie set by the page)
  // comes back to the session.
  size_t before = Sessions().size();
  EXPECT_TRUE(Starts(Page("Cookie: Vexlo_Token=" + token + "; Vexlo_OrvaneSession=" + uuid +
                          "; Vexlo_ReloadPage=true\r\n"),
                     "HTTP/1.1 200 OK\r\n"));
  EXPECT_EQ(Sessions().size(), before);
}

TEST_F(OrvaneSessionBounds, SessionsWhosePageNeverConnectsOrLeavesAreClosed) {
  E.Engine->GetOptions().SetAbandonedSessionTimeout(1);
  E.Start();
  ASSERT_TRUE(Starts(Page(), "HTTP/1.1 200 OK\r\n"));
  ASSERT_EQ(Sessions().size(), 1u);
  auto silent = Sessions().front();
  ASSERT_TRUE(Starts(Page(), "HTTP/1.1 200 OK\r\n"));
  std::shared_ptr<IOrvaneSession> connected;
  for (const auto& s : Sessions())
    if (s != silent) connected = s;
  ASSERT_TRUE(connected);
  auto socket = E.OpenSocket(*connected);
  ASSERT_TRUE(socket);
  std::string silentFolder = silent->PathSession();
  // The page that never connected goes; the connected one stays.
  EXPECT_TRUE(Eventually([&] { return Sessions().size() == 1; }));
  EXPECT_TRUE(silent->Closing());
  EXPECT_TRUE(Eventually([&] { return !fs::exists(silentFolder); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_EQ(Sessions().size(), 1u);
  EXPECT_EQ(Sessions().front(), connected);
  // Once its page has gone, it goes too.
  socket.reset();
  EXPECT_TRUE(Eventually([&] { return Sessions().empty(); }));
  EXPECT_TRUE(connected->Closing());
}

TEST_F(OrvaneSessionBounds, EachAddressHoldsItsShareOfAnonymousSessions) {
  E.Engine->GetOptions().SetAnonymousSessionsPerAddress(3);
  E.Start();
  EXPECT_EQ(Health()["status"], "ok");
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(Starts(Page("", "/", "127.0.0.2"), "HTTP/1.1 200 OK\r\n")) << i;
  std::string busy = Page("", "/", "127.0.0.2");
  EXPECT_TRUE(Starts(busy, "HTTP/1.1 503 Service Unavailable\r\n"));
  EXPECT_NE(busy.find("Servidor ocupado"), std::string::npos);
  EXPECT_EQ(From("127.0.0.2").size(), 3u);
  auto health = Health();
  EXPECT_EQ(health["status"], "degraded");
  EXPECT_NE(health["reason"].get<std::string>().find("sessões sem login por endereço"),
            std::string::npos);
  // Another address has its own share.
  EXPECT_TRUE(Starts(Page("", "/", "127.0.0.3"), "HTTP/1.1 200 OK\r\n"));
  // A session someone logged in to no longer counts.
  From("127.0.0.2").front()->SetLoggedIn();
  EXPECT_TRUE(Starts(Page("", "/", "127.0.0.2"), "HTTP/1.1 200 OK\r\n"));
  EXPECT_EQ(From("127.0.0.2").size(), 4u);
  // Many pages at once from one address: exactly its share, not more.
  std::atomic<int> served{0};
  std::vector<std::thread> browsers;
  for (int i = 0; i < 12; ++i)
    browsers.emplace_back([&] {
      if (Starts(Page("", "/", "127.0.0.4"), "HTTP/1.1 200 OK\r\n")) ++served;
    });
  for (auto& b : browsers) b.join();
  EXPECT_EQ(served.load(), 3);
  EXPECT_EQ(From("127.0.0.4").size(), 3u);
}

TEST_F(OrvaneSessionBounds, AtTheCapTheAddressHoldingMostGivesWayNeverALoggedInSession) {
  E.Engine->GetOptions().SetMaxSessions(5);
  E.Engine->GetOptions().SetAnonymousSessionsPerAddress(0);
  E.Start();
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(Starts(Page("", "/", "127.0.0.2"), "HTTP/1.1 200 OK\r\n"));
  ASSERT_TRUE(Starts(Page("", "/", "127.0.0.3"), "HTTP/1.1 200 OK\r\n"));
  ASSERT_TRUE(Starts(Page("", "/", "127.0.0.5"), "HTTP/1.1 200 OK\r\n"));
  From("127.0.0.5").front()->SetLoggedIn();
  auto health = Health();
  EXPECT_EQ(health["status"], "degraded");
  EXPECT_NE(health["reason"].get<std::string>().find("sessões perto do limite (5 de 5)"),
            std::string::npos);
  // Of the address holding most, the one idle longest goes: the first one
  // spoke since.
  auto two = From("127.0.0.2");
  std::sort(two.begin(), two.end(),
            [](const auto& a, const auto& b) { return a->LastActivity() < b->LastActivity(); });
  two[0]->RenewExpireDate();
  EXPECT_TRUE(Starts(Page("", "/", "127.0.0.6"), "HTTP/1.1 200 OK\r\n"));
  EXPECT_TRUE(two[1]->Closing());
  EXPECT_FALSE(two[0]->Closing());
  EXPECT_EQ(Sessions().size(), 5u);
  // Pages keep coming: the anonymous sessions give way, the logged-in one
  // never does.
  for (int i = 0; i < 6; ++i)
    EXPECT_TRUE(Starts(Page("", "/", "127.0.0." + std::to_string(10 + i)), "HTTP/1.1 200 OK\r\n"));
  EXPECT_EQ(Sessions().size(), 5u);
  ASSERT_EQ(From("127.0.0.5").size(), 1u);
  EXPECT_FALSE(From("127.0.0.5").front()->Closing());
  // With every session logged in there is nothing to give way.
  for (const auto& s : Sessions()) s->SetLoggedIn();
  EXPECT_TRUE(Starts(Page("", "/", "127.0.0.7"), "HTTP/1.1 503 Service Unavailable\r\n"));
  EXPECT_EQ(Sessions().size(), 5u);
}

TEST_F(OrvaneSessionBounds, AnonymousSessionsGoWhenIdleEvenConnectedLoggedInOnesStay) {
  E.Engine->GetOptions().SetAnonymousIdleTimeout(1);
  E.Start();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Starts(Page(), "HTTP/1.1 200 OK\r\n"));
  auto all = Sessions();
  ASSERT_EQ(all.size(), 3u);
  auto idle = all[0], staff = all[1], talking = all[2];
  staff->SetLoggedIn();
  std::vector<std::unique_ptr<TClient>> sockets;
  for (const auto& s : all) {
    sockets.push_back(E.OpenSocket(*s));
    ASSERT_TRUE(sockets.back());
  }
  // The page that keeps speaking stays; the silent anonymous one goes, its
  // WebSocket with it; the logged-in one stays however silent.
  std::atomic<bool> stop{false};
  std::thread speaker([&] {
    while (!stop) {
      talking->RenewExpireDate();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  EXPECT_TRUE(Eventually([&] { return idle->Closing(); }));
  EXPECT_TRUE(sockets[0]->ClosedByServer(5000));
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  stop = true;
  speaker.join();
  EXPECT_FALSE(staff->Closing());
  EXPECT_FALSE(talking->Closing());
  EXPECT_EQ(Sessions().size(), 2u);
}

TEST_F(OrvaneSessionBounds, HealthSaysWhenConnectionsNearTheirCap) {
  E.Engine->GetOptions().SetMaxConnections(5);
  E.Engine->GetOptions().SetConnectionsPerAddress(2);
  E.Start();
  E.Engine->OrvaneServerTCP().GiveWayAfter = 600000;
  EXPECT_EQ(Health()["status"], "ok");
  TClient a(E.Port, nullptr, "127.0.0.2"), b(E.Port, nullptr, "127.0.0.3"),
      c(E.Port, nullptr, "127.0.0.3");
  ASSERT_TRUE(Eventually([&] { return E.Engine->OrvaneServerTCP().ConnectionCount() == 3; }));
  // With the health request itself, four of five.
  auto health = Health();
  EXPECT_EQ(health["status"], "degraded");
  EXPECT_NE(health["reason"].get<std::string>().find("conexões perto do limite (4 de 5)"),
            std::string::npos);
  // An address over its share is refused and named in the reason.
  TClient d(E.Port, nullptr, "127.0.0.3");
  EXPECT_TRUE(d.ClosedByServer(5000));
  EXPECT_NE(Health()["reason"].get<std::string>().find("limite de conexões por endereço"),
            std::string::npos);
}

TEST_F(OrvaneSessionBounds, APageGoneFromAnAddressMakesRoomForItsNext) {
  E.Engine->GetOptions().SetAnonymousSessionsPerAddress(2);
  E.Start();
  ASSERT_TRUE(Starts(Page("", "/", "127.0.0.2"), "HTTP/1.1 200 OK\r\n"));
  ASSERT_TRUE(Starts(Page("", "/", "127.0.0.2"), "HTTP/1.1 200 OK\r\n"));
  auto two = From("127.0.0.2");
  ASSERT_EQ(two.size(), 2u);
  auto open = E.OpenSocket(*two[0]);
  ASSERT_TRUE(open);
  EXPECT_TRUE(Starts(Page("", "/", "127.0.0.2"), "HTTP/1.1 503 Service Unavailable\r\n"));
  // Once the page that never connected has been gone a while, the next
  // page of its address takes its place; the open page stays.
  std::this_thread::sleep_for(std::chrono::seconds(11));
  EXPECT_TRUE(Starts(Page("", "/", "127.0.0.2"), "HTTP/1.1 200 OK\r\n"));
  EXPECT_TRUE(two[1]->Closing());
  EXPECT_FALSE(two[0]->Closing());
  EXPECT_EQ(From("127.0.0.2").size(), 2u);
  EXPECT_TRUE(Starts(Page("", "/", "127.0.0.2"), "HTTP/1.1 503 Service Unavailable\r\n"));
}
