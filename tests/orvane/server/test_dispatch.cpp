// Message dispatch over real sockets: a session opened through the engine
// root, a client upgraded with its UUID and token, ExecEvent, GetFromEvent
// and CallBack messages running their handlers on session threads, and the
// scripts pushed back. Also the parameter string rules and the download route.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "orvane/server/Orvane.Server.Functions.h"
#include "platform/ui/StdCtrls.h"
#include "tests/orvane/server/test_session_support.h"

using namespace orvane;
using sesstest::Eventually;
using sesstest::TLog;
using sesstest::TTestControl;
using sesstest::TTestEngine;
using sesstest::TTestVexlo;
using testnet::TClient;
using json = nlohmann::ordered_json;

namespace {

using TParams = std::vector<std::pair<std::string, json>>;

std::string Message(const std::string& AType, const std::string& AName, bool AWait,
                    const TParams& AParams) {
  json j;
  j["type"] = AType;
  j["name"] = AName;
  j["wait"] = AWait;
  j["parameters"] = json::array();
  for (const auto& [name, value] : AParams) j["parameters"].push_back(json{{name, value}});
  return j.dump();
}

// The scripts of the next pushes (or raw answers) on a connection.
std::string NextFrame(TClient& AClient) {
  auto f = orvanetest::ReadServerFrame(AClient);
  return f.Ok ? f.Payload : "<nada>";
}

std::string Script(const std::string& AScript) {
  return nlohmann::json({{"ExecJS", {AScript}}}).dump(-1, ' ', true);
}

const std::string kUnlock = Script("UnLockThreadClient();");

class OrvaneDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    Nested.Form.Session = nullptr;
    Page.AddNested(Nested);
    E.Controller->OnInstancePrimaryForm = [this](const std::shared_ptr<IOrvaneSession>& s) {
      Page.Form.Session = s.get();
      Nested.Form.Session = s.get();
      s->SetVexloBaseClass(&Page);
    };
    Functions.Attach(*E.Engine);
    E.Start();
    // What the page handler does for a new page.
    Session = TOrvaneSession::Create(E.Engine.get());
    E.Engine->AddSession(Session);
    Session->ExecThread(true, [this] { E.Engine->InstancePrimaryForm(Session); });
    TOrvaneHTTPRequest request;
    TOrvaneHTTPResponse response;
    E.Engine->DoNewSession(request, response, Session);

    Nome.SetName("edtNome");
    Nome.SetText("antes");
    Bloqueado.SetText("bloqueado");
    auto click = Entrar.GetEvents()->Add(
        TOrvaneEventType::EventOnClick, core::TNotifyEvent([this](core::TComponent* Sender) {
          Log.Add("click");
          ClickThread = std::this_thread::get_id();
          ClickSession = E.Engine->SessionByThreadID(std::this_thread::get_id(), false);
          ClickSender = Sender;
          Session->ExecJS("clicado(" + FormatValueHTML(Nome.Text()) + ");");
        }));
    ClickID = click->GetEventID();
    DblClickID = Entrar.GetEvents()
                     ->Add(TOrvaneEventType::EventOnDblClick,
                           TOnEventProc([this](TStringList&) { Log.Add("dblclick"); }))
                     ->GetEventID();
    auto load = Grade.GetEvents()->Add(TOrvaneEventType::EventOnLoadJSON, TOnEventProc());
    load->SetOnEvent(TOnGetStrEvent([] { return std::string("{\"page\":1,\"rows\":[]}"); }));
    LoadID = load->GetEventID();
    Bloqueio.Enabled = false;
    Main = E.OpenSocket(*Session);
    ASSERT_TRUE(Main);
    ASSERT_TRUE(Eventually([&] { return Session->OpenedConnections() == 1; }));
  }
  void TearDown() override {
    Main.reset();
    Session->Close();
  }

  std::string ExecEvent(const std::string& AID, const std::string& AEventID,
                        const std::string& AParameters, const json& ALockClient,
                        const std::string& AToken = "") {
    return Message("procedure", "ExecEvent", false,
                   {{"UUID", Session->GetUUID()},
                    {"Token", AToken.empty() ? Session->GetToken() : AToken},
                    {"FormUUID", "FORMA"},
                    {"ID", AID},
                    {"EventID", AEventID},
                    {"Parameters", AParameters},
                    {"LockClient", ALockClient}});
  }
  std::string GetFromEvent(const std::string& AID, const std::string& AEventID, bool ALockClient) {
    return Message("function", "GetFromEvent", true,
                   {{"UUID", Session->GetUUID()},
                    {"Token", Session->GetToken()},
                    {"FormUUID", "FORMA"},
                    {"ID", AID},
                    {"EventID", AEventID},
                    {"Parameters", ""},
                    {"LockClient", ALockClient}});
  }
  std::string CallBack(const std::string& ACallBackID, const std::string& AParameters) {
    return Message("function", "CallBack", false,
                   {{"UUID", Session->GetUUID()},
                    {"Token", Session->GetToken()},
                    {"FormUUID", "FORMA"},
                    {"CallBackID", ACallBackID},
                    {"Parameters", AParameters},
                    {"LockClient", true}});
  }
  void Send(TClient& AClient, const std::string& AText) {
    AClient.Send(orvanetest::ClientFrame(AText));
  }
  // A round trip through the page-load event: once its release arrives, the
  // connection has handled every message sent before it.
  void Probe(TClient& AClient) {
    Send(AClient, ExecEvent("FORMA", "AfterPageLoad", "", true));
    EXPECT_EQ(NextFrame(*Main), kUnlock);
  }

  TTestEngine E;
  TOrvaneServerFunctions Functions{E.Engine.get()};
  TLog Log;
  TTestVexlo Page{"FORMA", Log};
  TTestVexlo Nested{"FORMN", Log};
  ui::TEdit Nome{nullptr}, Bloqueado{nullptr}, Falha{nullptr};
  ui::TButton Botao{nullptr}, GradeDesktop{nullptr};
  TTestControl Edit{Page.Form, &Nome, "edtNome", Log};
  TTestControl Bloqueio{Page.Form, &Bloqueado, "edtBloqueado", Log};
  TTestControl EditFalha{Page.Form, &Falha, "edtFalha", Log};
  TTestControl Entrar{Page.Form, &Botao, "btnEntrar", Log};
  TTestControl Grade{Page.Form, &GradeDesktop, "grdDados", Log, true};
  std::string ClickID, DblClickID, LoadID;
  std::atomic<std::thread::id> ClickThread{};
  std::shared_ptr<IOrvaneSession> ClickSession;
  std::atomic<core::TComponent*> ClickSender{nullptr};
  std::shared_ptr<TOrvaneSession> Session;
  std::unique_ptr<TClient> Main;
};

}  // namespace

TEST(OrvaneDispatchParameters, ParameterStringRules) {
  using L = TStringList;
  struct {
    std::string In;
    L Out;
  } cases[] = {
      {"", {}},
      {"a=1&b=2", {"a=1", "b=2"}},
      {"'a=1&b=2", {"a=1", "b=2"}},
      {"\"a=1&b=2", {"a=1", "b=2"}},
      {"''a=1&b=2", {"a=1", "b=2"}},
      {"'\"a=1", {"a=1"}},
      {"a=1&b=2'", {"a=1", "b=2'"}},
      {"'", {}},
      {"a=1&&b=", {"a=1", "", "b="}},
      // A JSON value keeps the "&" inside its strings.
      {"OrvaneComponentsStatus=[{\"id\":\"E\",\"text\":\"a&b=c\"}]&FocusedID=E",
       {"OrvaneComponentsStatus=[{\"id\":\"E\",\"text\":\"a&b=c\"}]", "FocusedID=E"}},
      // Brackets that are not JSON split as usual.
      {"x=[a&b=1]", {"x=[a", "b=1]"}},
      // The page writes "%" and "&" inside a value as %25 and %26.
      {"key=%25&key=%26", {"key=%", "key=&"}},
      {"FocusedID=A%26B%25C&x=%2526", {"FocusedID=A&B%C", "x=%26"}},
      {"a=100%&b=%2&c=%27%", {"a=100%", "b=%2", "c=%27%"}},
      {"%26=%26", {"%26=&"}},
      {"OrvaneComponentsStatus=[{\"id\":\"E\",\"text\":\"a\\u0026b \\u0025 %26\"}]&key=%26",
       {"OrvaneComponentsStatus=[{\"id\":\"E\",\"text\":\"a\\u0026b \\u0025 &\"}]", "key=&"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TOrvaneServerFunctions::ProcessParameters(c.In), c.Out) << c.In;
  EXPECT_EQ(ValueOf(TOrvaneServerFunctions::ProcessParameters("'popupname=Ajuda&x=1"), "popupname"),
            "Ajuda");
}

TEST_F(OrvaneDispatch, ExecEventAppliesTheStatesAndRunsTheClickOnASessionThread) {
  std::string states =
      "[{\"id\":\"EDTNOME\",\"text\":\"Olá & tchau\"},{\"id\":\"edtbloqueado\",\"text\":\"x\"},"
      "{\"id\":\"EDTFALHA\",\"fail\":1},{\"id\":\"NINGUEM\",\"text\":\"y\"},{\"semid\":1}]";
  // A state its control refuses: the others are taken, the page is told
  // why (the field marked, the dialog giving the focus back to it) and the
  // click does not run.
  Send(*Main, ExecEvent("btnEntrar", ClickID, "OrvaneComponentsStatus=" + states + "&x=1", true));
  std::string refusal = json::parse(NextFrame(*Main))["ExecJS"][0];
  EXPECT_EQ(refusal.rfind("insertValidationFeedback(\"EDTFALHA\", false, \"estado recusado\"); "
                          "UnLockThreadClient(); OrvaneMessageDlg(",
                          0),
            0u)
      << refusal;
  EXPECT_NE(refusal.find("\"focus\":\"EDTFALHA\""), std::string::npos) << refusal;
  EXPECT_EQ(NextFrame(*Main), kUnlock);
  EXPECT_EQ(Log.Count("click"), 0u);
  EXPECT_EQ(Nome.Text(), "Olá & tchau");
  // Without it the click runs.
  Nome.SetText("antes");
  states =
      "[{\"id\":\"EDTNOME\",\"text\":\"Olá & tchau\"},{\"id\":\"edtbloqueado\",\"text\":\"x\"},"
      "{\"id\":\"NINGUEM\",\"text\":\"y\"},{\"semid\":1}]";
  Send(*Main, ExecEvent("btnEntrar", ClickID, "OrvaneComponentsStatus=" + states + "&x=1", true));
  EXPECT_EQ(NextFrame(*Main), Script("clicado(\"Ol\\u00e1 & tchau\");"));
  EXPECT_EQ(NextFrame(*Main), kUnlock);
  EXPECT_EQ(ClickSession, std::static_pointer_cast<IOrvaneSession>(Session));
  EXPECT_NE(ClickThread.load(), std::this_thread::get_id());
  EXPECT_EQ(ClickSender.load(), &Botao);
  EXPECT_EQ(Nome.Text(), "Olá & tchau");
  EXPECT_EQ(Bloqueado.Text(), "bloqueado");  // a disabled control takes no state
  auto items = Log.Items();
  auto at = [&](const std::string& s) {
    return std::find(items.begin(), items.end(), s) - items.begin();
  };
  EXPECT_LT(at("FORMA.updating"), at("edtNome.state"));
  EXPECT_LT(at("edtNome.state"), at("FORMA.updated"));
  EXPECT_LT(at("FORMA.updated"), at("btnEntrar.params:x=1"));
  EXPECT_LT(at("btnEntrar.params:x=1"), at("click"));
  EXPECT_EQ(Log.Count("edtBloqueado.state"), 0u);
  EXPECT_EQ(Log.Count("edtFalha.state"), 0u);
}

TEST_F(OrvaneDispatch, TypeAndNameIgnoreCaseAndLockClientTrueInAnyCase) {
  json j = json::parse(ExecEvent("btnEntrar", ClickID, "", "True"));
  j["type"] = "PROCEDURE";
  j["name"] = "execevent";
  Send(*Main, j.dump());
  EXPECT_EQ(NextFrame(*Main), Script("clicado(\"antes\");"));
  EXPECT_EQ(NextFrame(*Main), kUnlock);
  // Without LockClient the browser is not released.
  Send(*Main, ExecEvent("btnEntrar", ClickID, "", false));
  EXPECT_EQ(NextFrame(*Main), Script("clicado(\"antes\");"));
  Probe(*Main);
  // The ID names the control but is not compared: the event id decides.
  Send(*Main, ExecEvent("outroNome", DblClickID, "", false));
  Probe(*Main);
  EXPECT_TRUE(Eventually([&] { return Log.Count("dblclick") == 1; }));
}

TEST_F(OrvaneDispatch, GetFromEventAnswersOnItsOwnChannelForAGridOnly) {
  auto response = E.OpenSocket(*Session, "connectionresponseparams");
  ASSERT_TRUE(response);
  Send(*response, GetFromEvent("grdDados", LoadID, true));
  EXPECT_EQ(NextFrame(*response), "{\"page\":1,\"rows\":[]}");
  EXPECT_EQ(NextFrame(*Main), kUnlock);  // the release goes to the page's main channel
  // Aimed at another event it runs the handler and answers nothing.
  Send(*response, GetFromEvent("btnEntrar", DblClickID, false));
  Send(*response, GetFromEvent("grdDados", LoadID, false));
  EXPECT_EQ(NextFrame(*response), "{\"page\":1,\"rows\":[]}");
  EXPECT_TRUE(Eventually([&] { return Log.Count("dblclick") == 1; }));
}

TEST_F(OrvaneDispatch, CallBacksRunByIdAndNeverAnswer) {
  TLog calls;
  auto callback = Session->GetCallBacks()->Register("Salvar", [&](const TStringList& p) {
    calls.Add("salvar:" + ValueOf(p, "id") + ":" +
              (E.Engine->SessionByThreadID(std::this_thread::get_id(), false) == Session
                   ? "sessao"
                   : "outra"));
    return std::string("resultado");
  });
  Send(*Main, CallBack(callback->GetCallBackID(), "'id=7"));
  EXPECT_EQ(NextFrame(*Main), kUnlock);
  EXPECT_EQ(calls.Items(), std::vector<std::string>{"salvar:7:sessao"});
  EXPECT_EQ(callback->GetResponse(), "resultado");
  // An unknown id runs nothing and sends nothing.
  Send(*Main, CallBack("IDQUENAOEXISTE0000", "id=8"));
  Probe(*Main);
  EXPECT_EQ(calls.Items().size(), 1u);
  // A callback that fails: the page shows why, then is released.
  auto failing = Session->GetCallBacks()->Register("Falha", [](const TStringList&) -> std::string {
    throw std::runtime_error("O registro não pôde ser gravado.");
  });
  Send(*Main, CallBack(failing->GetCallBackID(), ""));
  std::string script = nlohmann::json::parse(NextFrame(*Main))["ExecJS"][0];
  EXPECT_NE(script.find("OrvaneMessageDlg("), std::string::npos) << script;
  EXPECT_NE(script.find(FormatValueHTML("O registro não pôde ser gravado.")), std::string::npos)
      << script;
  EXPECT_EQ(NextFrame(*Main), kUnlock);
}

TEST_F(OrvaneDispatch, MessagesThatDoNotCheckOutAreDroppedSilently) {
  Send(*Main, ExecEvent("btnEntrar", ClickID, "", true, "TOKENERRADO"));
  Send(*Main, ExecEvent("btnEntrar", "EVENTOQUENAOEXISTE", "", true));
  json otherForm = json::parse(ExecEvent("btnEntrar", ClickID, "", true));
  otherForm["parameters"][2]["FormUUID"] = "OUTRAFORMA";
  Send(*Main, otherForm.dump());
  json otherSession = json::parse(ExecEvent("btnEntrar", ClickID, "", true));
  otherSession["parameters"][0]["UUID"] = "NAOEXISTE123";
  Send(*Main, otherSession.dump());
  Send(*Main, Message("text", "ExecEvent", false, {}));  // no operation for this type
  Send(*Main, "isto não é JSON");                        // ignored
  Probe(*Main);
  EXPECT_EQ(Log.Count("click"), 0u);
}

TEST_F(OrvaneDispatch, ABrokenEnvelopeClosesThatConnection) {
  std::string broken[] = {
      "{\"type\":\"procedure\",\"wait\":false,\"parameters\":[]}",  // no name
      "[1,2]",                                                      // not an object
      "{\"type\":\"procedure\",\"name\":\"ExecEvent\",\"wait\":false,\"parameters\":[1]}",
      "{\"type\":\"procedure\",\"name\":\"ExecEvent\",\"wait\":false,"
      "\"parameters\":[{\"UUID\":\"a\"},{\"UUID\":\"b\"}]}",  // repeated name
      // A parameter the operation reads is missing.
      Message("procedure", "ExecEvent", false, {{"UUID", "x"}, {"Token", "y"}}),
      Message("function", "CallBack", false, {{"UUID", "x"}}),
  };
  for (const auto& text : broken) {
    auto c = E.OpenSocket(*Session);
    ASSERT_TRUE(c);
    Send(*c, text);
    EXPECT_TRUE(c->ClosedByServer()) << text;
  }
  // The page's own connection is untouched.
  Probe(*Main);
}

TEST_F(OrvaneDispatch, AfterPageLoadIsWaitedForThenReleasesTheBrowser) {
  Send(*Main, ExecEvent("FORMA", "AfterPageLoad", "", true));
  Send(*Main, ExecEvent("btnEntrar", ClickID, "", false));
  EXPECT_EQ(NextFrame(*Main), kUnlock);
  EXPECT_EQ(NextFrame(*Main), Script("clicado(\"antes\");"));
  EXPECT_EQ(Log.Items(),
            (std::vector<std::string>{"FORMA.afterpageload", "FORMN.afterpageload",
                                      "FORMN.updatecontrols", "btnEntrar.params:", "click"}));
}

TEST_F(OrvaneDispatch, PopupsAndFocusReachTheForm) {
  TLog popups;
  Page.Form.OnShowPopup = [&](const std::string& AName, const std::string& AValue) {
    popups.Add("show:" + AName + ":" + AValue);
  };
  Send(*Main, ExecEvent("FORMA", "OnShowPopup", "popupname=Ajuda", true));
  EXPECT_EQ(NextFrame(*Main), kUnlock);
  Send(*Main, ExecEvent("FORMA", "OnClosePopup", "popupname=Ajuda", true));
  EXPECT_EQ(NextFrame(*Main), kUnlock);
  EXPECT_EQ(popups.Items(), std::vector<std::string>{"show:Ajuda:"});
  EXPECT_EQ(Log.Count("FORMA.popupopened:Ajuda"), 1u);
  EXPECT_EQ(Log.Count("FORMA.popupclosed:Ajuda"), 1u);
  Send(*Main, ExecEvent("FORMA", "ComponentFocused", "FocusedID=edtnome", false));
  EXPECT_TRUE(Eventually([&] { return Page.Form.Focused.load() == &Edit; }));
  // An unknown form-level event does nothing.
  Send(*Main, ExecEvent("FORMA", "Outro", "", false));
  Probe(*Main);
}

TEST_F(OrvaneDispatch, DownloadLinksServeTheFileWhileTheSessionLives) {
  auto file = E.Dir / "relatorio.txt";
  std::ofstream(file, std::ios::binary) << "conteúdo";
  // The browser showing the page, as its WebSocket told the session.
  const std::string browser(kBrowserKeyLength, 'b');
  Session->SetBrowserKey(browser);
  Session->SendFile(file.string(), false, "");
  std::string script = nlohmann::json::parse(NextFrame(*Main))["ExecJS"][0];
  size_t at = script.find("/vexlo/download?file=");
  ASSERT_NE(at, std::string::npos);
  std::string url = script.substr(at, script.find('"', at) - at);
  // The link names its file by a key of its own (over 128 bits) and holds
  // nothing of the session.
  EXPECT_TRUE(std::regex_match(url, std::regex("/vexlo/download\\?file=[A-Za-z]{32}"))) << url;
  for (const std::string& secret : {Session->GetToken(), Session->GetUUID()})
    EXPECT_EQ(script.find(secret), std::string::npos) << script;
  auto get = [&](const std::string& APath, const std::string& ACookie) {
    TClient c(E.Port);
    c.TrySend("GET " + APath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
              (ACookie.empty() ? "" : "Cookie: Vexlo_Browser=" + ACookie + "\r\n") + "\r\n");
    return c.ReadAll();
  };
  std::string expected =
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\nContent-Length: 9\r\n" +
      orvane::kFixedLines + "\r\nconteúdo";
  const std::string notFound = orvane::RefusalAnswer("404 Not Found");
  EXPECT_EQ(get(url, browser), expected);
  EXPECT_EQ(get(url, browser), expected);  // the link works again
  // Replayed from another browser (no cookie, another one), even with the
  // session's credentials added to the address: nothing.
  EXPECT_EQ(get(url, ""), notFound);
  EXPECT_EQ(get(url, std::string(kBrowserKeyLength, 'c')), notFound);
  EXPECT_EQ(get(url + "&token=" + Session->GetToken() + "&orvanesession=" + Session->GetUUID(), ""),
            notFound);
  // The key is no credential of the session: it opens no WebSocket.
  {
    TClient c(E.Port);
    const std::string key = url.substr(url.find('=') + 1);
    EXPECT_EQ(orvanetest::PageUpgrade(c, key, Session->GetUUID()).rfind("HTTP/1.1 403", 0), 0u);
  }
  std::filesystem::remove(file);
  EXPECT_EQ(get(url, browser), notFound);
}

TEST_F(OrvaneDispatch, GridRequestsForAGoneGridAreAnsweredNotDropped) {
  auto ask = [&](const std::string& ARequest) {
    TClient c(E.Port);
    c.TrySend(ARequest);
    return c.ReadAll();
  };
  const std::string query = "controlid=grdDados&eventid=" + LoadID;
  const std::string page = orvanetest::CredentialHeaders(Session->GetToken(), Session->GetUUID());
  // The grid's tab closed while its rows were on their way: no rows.
  for (const std::string form : {"FORMX", "FORMA"}) {
    std::string answer = ask("GET /rest/json/jqgrid/get?" + query + "&FormUUID=" + form +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + page + "\r\n");
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\nContent-Type: application/json", 0), 0u) << answer;
    EXPECT_NE(answer.find("\r\n\r\n{\"page\":1,\"total\":0,\"records\":0,\"rows\":[]}"),
              std::string::npos)
        << answer;
  }
  // A post to it is refused with a reason, and nothing runs.
  const std::string body = R"({"id":"1","NOME":"x"})";
  std::string post = ask("POST /rest/json/jqgrid/post?" + query +
                         "&FormUUID=FORMX HTTP/1.1\r\nHost: 127.0.0.1\r\n" + page +
                         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  EXPECT_EQ(post.rfind("HTTP/1.1 404 Not Found\r\n", 0), 0u) << post;
  EXPECT_NE(post.find("\"status\":\"error\""), std::string::npos) << post;
  EXPECT_NE(post.find("foi fechado"), std::string::npos) << post;
  // Without the session's token: refused, and nothing runs.
  const std::string forged =
      orvanetest::CredentialHeaders(std::string(24, 'X'), Session->GetUUID());
  const std::string forbidden = orvane::RefusalAnswer("403 Forbidden");
  EXPECT_EQ(ask("GET /rest/json/jqgrid/get?" + query +
                "&FormUUID=FORMA HTTP/1.1\r\nHost: 127.0.0.1\r\n" + forged + "\r\n"),
            forbidden);
  EXPECT_EQ(ask("POST /rest/json/jqgrid/post?" + query + "&FormUUID=FORMA HTTP/1.1\r\n" + forged +
                "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body),
            forbidden);
}

namespace {

// A data grid whose rows and posts are recorded.
class TTestGrid : public TTestControl, public IOrvaneDBGridREST {
 public:
  TTestGrid(sesstest::TTestWebForm& AForm, ui::TControl* ADesktop, TLog& ALog)
      : TTestControl(AForm, ADesktop, "grdEdicao", ALog, true), FLog(ALog) {}
  std::string RESTRows() override { return "{\"rows\":[]}"; }
  bool RESTCellPost(const std::string&, std::string& ARowID, std::string&) override {
    FLog.Add("grdEdicao.post");
    ARowID = "1";
    return true;
  }

 private:
  TLog& FLog;
};

}  // namespace

// The page can fire only what it shows: an event of a control that is
// disabled or hidden (as its getters see it, parents included) is dropped
// before its parameters are taken, and a page that waits is released; a
// grid's rows are still read, its posts refused. Focus skips such controls.
TEST_F(OrvaneDispatch, EventsOfDisabledOrHiddenControlsAreDropped) {
  for (const char* state : {"disabled", "hidden"}) {
    SCOPED_TRACE(state);
    (std::string(state) == "disabled" ? Entrar.Enabled : Entrar.Visible) = false;
    Send(*Main, ExecEvent("btnEntrar", ClickID, "x=1", true));
    EXPECT_EQ(NextFrame(*Main), kUnlock);
    Send(*Main, ExecEvent("btnEntrar", DblClickID, "", false));
    Probe(*Main);
    Entrar.Enabled = true;
    Entrar.Visible = true;
  }
  EXPECT_EQ(Log.Count("click"), 0u);
  EXPECT_EQ(Log.Count("dblclick"), 0u);
  EXPECT_EQ(Log.Count("btnEntrar.params:x=1"), 0u);
  // Shown again, it works.
  Send(*Main, ExecEvent("btnEntrar", ClickID, "", true));
  EXPECT_EQ(NextFrame(*Main), Script("clicado(\"antes\");"));
  EXPECT_EQ(NextFrame(*Main), kUnlock);

  // A disabled grid still shows its rows.
  Grade.Enabled = false;
  auto response = E.OpenSocket(*Session, "connectionresponseparams");
  ASSERT_TRUE(response);
  Send(*response, GetFromEvent("grdDados", LoadID, false));
  EXPECT_EQ(NextFrame(*response), "{\"page\":1,\"rows\":[]}");

  // Focus: a disabled control takes none.
  Send(*Main, ExecEvent("FORMA", "ComponentFocused", "FocusedID=edtBloqueado", false));
  Probe(*Main);
  EXPECT_EQ(Log.Count("FORMA.focused"), 0u);
}

TEST_F(OrvaneDispatch, CellPostsToADisabledOrHiddenGridAreRefused) {
  ui::TButton desktop{nullptr};
  TTestGrid grid(Page.Form, &desktop, Log);
  const std::string postID =
      grid.GetEvents()->Add(TOrvaneEventType::EventOnCellPost, TOnEventProc())->GetEventID();
  auto post = [&] {
    const std::string body = R"({"id":"1","NOME":"x"})";
    TClient c(E.Port);
    c.TrySend("POST /rest/json/jqgrid/post?controlid=grdEdicao&eventid=" + postID +
              "&FormUUID=FORMA HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
              orvanetest::CredentialHeaders(Session->GetToken(), Session->GetUUID()) +
              "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    return c.ReadAll();
  };
  EXPECT_EQ(post().rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  EXPECT_EQ(Log.Count("grdEdicao.post"), 1u);
  for (auto* flag : {&grid.Enabled, &grid.Visible}) {
    *flag = false;
    std::string answer = post();
    EXPECT_EQ(answer.rfind("HTTP/1.1 404 Not Found\r\n", 0), 0u) << answer;
    EXPECT_NE(answer.find("\"status\":\"error\""), std::string::npos) << answer;
    *flag = true;
  }
  EXPECT_EQ(Log.Count("grdEdicao.post"), 1u);
  Page.Form.Controls.pop_back();  // the grid goes before the test's end
}

// A callback answers the page of the form it was given to: called for
// another form, or once its form has left the page, it does not run (its
// procedure may reach what went with the form).
TEST_F(OrvaneDispatch, CallBacksRunOnlyForTheFormTheyWereGivenTo) {
  TLog calls;
  auto callbacks = Session->GetCallBacks();
  callbacks->Register("Aba", [&](const TStringList&) {
    calls.Add("aba");
    return std::string();
  });
  const std::string script = callbacks->CallBackJS("Aba", "FORMN", true, "");
  const std::string id = callbacks->GetCallBacks().front().second->GetCallBackID();
  ASSERT_NE(script.find("'FORMN', '" + id + "'"), std::string::npos) << script;
  auto call = [&](const std::string& AFormUUID) {
    json m = json::parse(CallBack(id, ""));
    m["parameters"][2]["FormUUID"] = AFormUUID;
    Send(*Main, m.dump());
  };
  call("FORMA");  // a form the page shows, but not the callback's
  Probe(*Main);
  EXPECT_TRUE(calls.Items().empty());
  call("FORMN");
  EXPECT_EQ(NextFrame(*Main), kUnlock);
  EXPECT_EQ(calls.Items(), std::vector<std::string>{"aba"});
  Page.Nested.clear();  // the nested form leaves the page
  call("FORMN");
  call("FORMA");
  Probe(*Main);
  EXPECT_EQ(calls.Items().size(), 1u);
}
