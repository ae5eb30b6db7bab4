// A logged-in page turned against its node, over real sockets, on a real
// Firebird database: crafted messages for what the page does not show (a
// disabled or hidden button, one inside a hidden or disabled panel, a
// disabled menu entry, a form that left the page) run no handler and are
// logged without a secret, while what the page does show keeps working (a
// button that disables itself, a form in a tab that is not the active one,
// the grid's rows); every answer of the real pages carries the security
// headers; the city hall logo's upload holds the desktop's 1 MiB rule while
// it reads, and neither a refused nor an abandoned upload leaves a file; a
// session keeps only its latest uploads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/uCadPrefeitura.h"
#include "app/uCadSituacao.h"
#include "app/uContas.h"
#include "app/uDM.h"
#include "app/uMenu.h"
#include "orvane/server/Orvane.Server.HTTP.Commom.h"
#include "tests/app/WebAppTestSupport.h"
#include "tests/support/WebPageClient.h"

using namespace app;
namespace fs = std::filesystem;

namespace {

// Waits (bounded) until ACondition holds; for effects of another thread.
template <class F>
bool Eventually(F ACondition) {
  for (int i = 0; i < 2000; ++i) {
    if (ACondition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return ACondition();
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

// A control event the page publishes: the web form its script names, the
// control, the browser event and the event's id.
struct TPageEvent {
  std::string Form, Control, JS, ID;
};

std::vector<TPageEvent> PageEvents(const webclient::TPage& APage) {
  std::vector<TPageEvent> events;
  const std::string& h = APage.HTML;
  for (size_t pos = h.find(".addEventListener(\""); pos != std::string::npos;
       pos = h.find(".addEventListener(\"", pos + 1)) {
    size_t nameStart = pos + 19;
    std::string js = h.substr(nameStart, h.find('"', nameStart) - nameStart);
    size_t exec = h.find("ExecEvent('", pos);
    if (exec == std::string::npos || exec > h.find('\n', pos)) continue;
    auto args = webclient::detail::Arguments(h, exec, '\'');
    if (args.size() >= 5) events.push_back({args[2], args[3], js, args[4]});
  }
  return events;
}

// The call a main-menu entry's link makes: callback id and web form.
struct TMenuCall {
  std::string Form, CallBackID;
};

TMenuCall MenuCall(const webclient::TPage& APage, const std::string& AItem) {
  const std::string& h = APage.HTML;
  size_t at = h.find("id=\"MENU_" + orvane::UpperCase(AItem) + "\"");
  if (at == std::string::npos) throw std::runtime_error("página sem a entrada " + AItem);
  size_t start = h.find("onclick=\"", at) + 9;
  std::string call = h.substr(start, h.find('"', start) - start);
  for (size_t q; (q = call.find("&#39;")) != std::string::npos;) call.replace(q, 5, "'");
  auto args = webclient::detail::Arguments(call, call.find("CallBack("), '\'');
  if (args.size() < 4) throw std::runtime_error("chamada da entrada incompleta: " + call);
  return {args[2], args[3]};
}

// A logged-in member of staff's page, as the browser's runtime drives it.
class TStaffPage {
 public:
  explicit TStaffPage(int APort, const std::string& ALogin = "bryn",
                      const std::string& ASenha = "bryn")
      : FPort(APort) {
    FPage = webclient::LoadPage(FPort);
    Connect();
    Click("btnEntrar",
          {{{"id", "EDTLOGIN"}, {"text", ALogin}}, {{"id", "EDTSENHA"}, {"text", ASenha}}});
    Reloaded();
  }
  // The page again, after the server asked for it.
  void Reloaded() {
    Socket().WaitForScript("window.location.reload()");
    FPage = webclient::LoadPage(FPort, "/", &FPage);
    Connect();
  }
  // The event of a control on the page (of the first form that has it,
  // unless AForm names one), sent with its form.
  void Event(const std::string& AControl, const std::string& AJS,
             const nlohmann::json& AStates = nlohmann::json::array(), const std::string& AForm = "",
             const std::string& AEventID = "") {
    TPageEvent event = Find(AControl, AJS, AForm);
    FSocket->Send(
        webclient::TPageSocket::Message("procedure", "ExecEvent",
                                        {{"UUID", FPage.UUID},
                                         {"Token", FPage.Token},
                                         {"FormUUID", event.Form},
                                         {"ID", AControl},
                                         {"EventID", AEventID.empty() ? event.ID : AEventID},
                                         {"Parameters", webclient::StatesParameter(AStates)},
                                         {"LockClient", true}}));
  }
  void Click(const std::string& AControl, const nlohmann::json& AStates = nlohmann::json::array(),
             const std::string& AForm = "") {
    Event(AControl, "click", AStates, AForm);
  }
  // A callback call, as the page's links make it (waiting for the release).
  void CallBack(const TMenuCall& ACall, const std::string& AParameters) {
    FSocket->Send(webclient::TPageSocket::Message("function", "CallBack",
                                                  {{"UUID", FPage.UUID},
                                                   {"Token", FPage.Token},
                                                   {"FormUUID", ACall.Form},
                                                   {"CallBackID", ACall.CallBackID},
                                                   {"Parameters", AParameters},
                                                   {"LockClient", true}}));
  }
  // Waits until the page is released after the message sent last.
  void Released() { FSocket->WaitForScript("UnLockThreadClient();"); }
  TPageEvent Find(const std::string& AControl, const std::string& AJS,
                  const std::string& AForm = "") const {
    for (const TPageEvent& e : PageEvents(FPage))
      if (e.Control == AControl && e.JS == AJS && (AForm.empty() || e.Form == AForm)) return e;
    throw std::runtime_error("página sem o evento " + AJS + " de " + AControl);
  }
  webclient::TPageSocket& Socket() { return *FSocket; }
  const webclient::TPage& Page() const { return FPage; }

 private:
  void Connect() {
    FSocket = std::make_unique<webclient::TPageSocket>(FPort, FPage);
    FSocket->AfterPageLoad();
  }
  int FPort;
  webclient::TPage FPage;
  std::unique_ptr<webclient::TPageSocket> FSocket;
};

class WebHostilePages : public app_testing::WebEngineTest {
 protected:
  WebHostilePages() : WebEngineTest("tamblo-webhostile") {}
  void SetUp() override {
    WebEngineTest::SetUp();
    StartServer();
  }
  std::shared_ptr<orvane::IOrvaneSession> Session(const TStaffPage& APage) {
    return Engine->SessionByUUID(APage.Page().UUID);
  }
  template <class F>
  static void OnSession(orvane::IOrvaneSession& ASession, F AProc) {
    ASession.ExecThread(true, AProc);
  }
  static int Tabs(orvane::IOrvaneSession& ASession) {
    int tabs = -1;
    OnSession(ASession, [&] { tabs = FTDI->PageControl()->PageCount(); });
    return tabs;
  }
  // The state of a query of the session's data module.
  static db::TDataSetState State(orvane::IOrvaneSession& ASession, db::TQuery* TDM::*AQuery) {
    db::TDataSetState state{};
    OnSession(ASession, [&] {
      TDM* dm = DM;
      state = (dm->*AQuery)->State();
    });
    return state;
  }
  static db::TDataSetState SituacaoState(orvane::IOrvaneSession& ASession) {
    return State(ASession, &TDM::qrySituacao);
  }
  // The raw answer to a request of this node.
  std::string Ask(const std::string& ARaw) {
    testnet::TClient c(Port);
    c.TrySend(ARaw);
    return c.ReadAll();
  }
  // AHeaders: more header lines ("Name: value\r\n" each).
  std::string Get(const std::string& APath, const std::string& AHeaders = "") {
    return Ask("GET " + APath + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(Port) + "\r\n" +
               AHeaders + "\r\n");
  }
};

// The upload of a page: its address (the form's identifier in its query),
// the head with the page's credentials and a multipart body for one file.
std::string UploadPath(const webclient::TPage& APage) {
  size_t at = APage.HTML.find("url: \"/vexlo/upload?");
  if (at == std::string::npos) throw std::runtime_error("página sem envio de arquivos");
  at += 6;
  return APage.HTML.substr(at, APage.HTML.find('"', at) - at);
}

std::string UploadHead(const webclient::TPage& APage, const std::string& APath, size_t ALength) {
  return "POST " + APath +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=limite\r\n" +
         orvanetest::CredentialHeaders(APage.Token, APage.UUID) +
         "Content-Length: " + std::to_string(ALength) + "\r\n\r\n";
}

std::string UploadBody(const std::string& AFileName, const std::string& AContent) {
  return "--limite\r\nContent-Disposition: form-data; name=\"fileInput\"; filename=\"" + AFileName +
         "\"\r\nContent-Type: image/png\r\n\r\n" + AContent + "\r\n--limite--\r\n";
}

std::string ReadFile(const fs::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in the session's folder that start with APrefix.
std::vector<std::string> FilesLike(const std::string& AFolder, const std::string& APrefix) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(AFolder, ec))
    if (entry.path().filename().string().rfind(APrefix, 0) == 0)
      names.push_back(entry.path().filename().string());
  return names;
}

}  // namespace

TEST_F(WebHostilePages, EventsForWhatThePageDoesNotShowRunNothing) {
  TStaffPage staff(Port);
  auto session = Session(staff);
  ASSERT_NE(session, nullptr);
  auto menuHeight = [&] {
    int height = 0;
    OnSession(*session,
              [&] { height = Registry(*session).GetInstance<TfMenu>()->pnlUsuarios->Height(); });
    return height;
  };
  TStderrCapture log;

  // "Cad Usuários" disabled in the side menu: its handler (which opens the
  // accounts' form) does not run for a crafted click. "Usuários", enabled,
  // does (it folds its group).
  const int folded = menuHeight();
  OnSession(*session,
            [&] { Registry(*session).GetInstance<TfMenu>()->SpeedButton1->SetEnabled(false); });
  staff.Click("SpeedButton1");
  staff.Released();
  EXPECT_EQ(Tabs(*session), 0);
  EXPECT_EQ(menuHeight(), folded);
  staff.Click("SpeedButton2");
  staff.Released();
  EXPECT_NE(menuHeight(), folded);

  // A disabled entry of the main menu opens nothing; enabled again, it does.
  OnSession(*session,
            [&] { Registry(*session).GetInstance<TfMenu>()->Prefeitura1->SetEnabled(false); });
  const TMenuCall prefeitura = MenuCall(staff.Page(), "Prefeitura1");
  staff.CallBack(prefeitura, "Prefeitura1");
  staff.Released();
  EXPECT_EQ(Tabs(*session), 0);

  // Hidden or disabled, a button opens nothing, nor does one whose panel is.
  struct {
    std::string Button;
    std::function<void(TfMenu&, bool)> Hide;
  } hidden[] = {
      {"SpeedButton6", [](TfMenu& m, bool h) { m.SpeedButton6->SetVisible(!h); }},
      {"SpeedButton7", [](TfMenu& m, bool h) { m.SpeedButton7->SetEnabled(!h); }},
      {"SpeedButton8", [](TfMenu& m, bool h) { m.pnlCadastros->SetVisible(!h); }},
      {"SpeedButton9", [](TfMenu& m, bool h) { m.pnlCadastros->SetEnabled(!h); }},
  };
  for (const auto& c : hidden) {
    SCOPED_TRACE(c.Button);
    OnSession(*session, [&] { c.Hide(*Registry(*session).GetInstance<TfMenu>(), true); });
    staff.Click(c.Button);
    staff.Released();
    EXPECT_EQ(Tabs(*session), 0);
    OnSession(*session, [&] { c.Hide(*Registry(*session).GetInstance<TfMenu>(), false); });
  }

  // Shown, the side button opens its form in a tab.
  staff.Click("SpeedButton10");  // "Situação de Solicitação"
  staff.Reloaded();
  ASSERT_EQ(Tabs(*session), 1);
  const std::string situacao = staff.Find("btnNovo", "click").Form;

  // Salvar is disabled while nothing is edited: nothing is posted. Novo
  // runs and disables itself; a second click is dropped; Cancelar runs
  // although its own handler disables it.
  EXPECT_EQ(SituacaoState(*session), db::TDataSetState::dsBrowse);
  staff.Click("btnSalvar");
  staff.Released();
  EXPECT_EQ(SituacaoState(*session), db::TDataSetState::dsBrowse);
  staff.Click("btnNovo");
  staff.Released();
  EXPECT_EQ(SituacaoState(*session), db::TDataSetState::dsInsert);
  staff.Click("btnNovo");
  staff.Released();
  EXPECT_EQ(SituacaoState(*session), db::TDataSetState::dsInsert);
  staff.Click("btnCancelar");
  staff.Released();
  EXPECT_EQ(SituacaoState(*session), db::TDataSetState::dsBrowse);

  // A second tab: the first one's form is not the active one, and is still
  // on the page; its buttons work.
  staff.Click("SpeedButton8");  // "Tipo de Unidade"
  staff.Reloaded();
  ASSERT_EQ(Tabs(*session), 2);
  staff.Click("btnNovo", nlohmann::json::array(), situacao);
  staff.Released();
  EXPECT_EQ(SituacaoState(*session), db::TDataSetState::dsInsert);
  staff.Click("btnCancelar", nlohmann::json::array(), situacao);
  staff.Released();

  // Its grid's rows are read.
  const std::string marker = "rest/json/jqgrid/get?";
  size_t at = staff.Page().HTML.find(marker);
  ASSERT_NE(at, std::string::npos);
  std::string rows =
      Get("/" + staff.Page().HTML.substr(at, staff.Page().HTML.find_first_of("'\"", at) - at),
          orvanetest::CredentialHeaders(staff.Page().Token, staff.Page().UUID));
  EXPECT_EQ(rows.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << rows.substr(0, 200);
  EXPECT_NE(rows.find("\r\n\r\n[{\"ID_SITUACAO\":1,\"NOME_SITUACAO\":\"Aberta\""),
            std::string::npos)
      << rows;

  // The active tab closes: its form leaves the page, and a message for it
  // (its Novo) runs nothing.
  TPageEvent novo;
  for (const TPageEvent& e : PageEvents(staff.Page()))
    if (e.Control == "btnNovo" && e.JS == "click" && e.Form != situacao) novo = e;
  ASSERT_FALSE(novo.Form.empty());
  staff.Click("btnSair", nlohmann::json::array(), novo.Form);
  staff.Reloaded();
  ASSERT_EQ(Tabs(*session), 1);
  staff.Socket().Send(webclient::TPageSocket::Message("procedure", "ExecEvent",
                                                      {{"UUID", staff.Page().UUID},
                                                       {"Token", staff.Page().Token},
                                                       {"FormUUID", novo.Form},
                                                       {"ID", "btnNovo"},
                                                       {"EventID", novo.ID},
                                                       {"Parameters", ""},
                                                       {"LockClient", false}}));
  staff.Socket().AfterPageLoad();
  EXPECT_NE(State(*session, &TDM::qryTipoUnidade), db::TDataSetState::dsInsert);

  // Each dropped message left a line that names what was refused and
  // nothing that proves the session.
  std::string text = log.Stop();
  EXPECT_NE(text.find("evento descartado: o controle \"SpeedButton1\""), std::string::npos);
  EXPECT_NE(text.find("evento descartado: o controle \"SpeedButton6\""), std::string::npos);
  EXPECT_NE(text.find("evento descartado: o controle \"btnSalvar\""), std::string::npos);
  EXPECT_NE(text.find("evento descartado: o formulário não está na página"), std::string::npos);
  EXPECT_EQ(text.find(staff.Page().Token), std::string::npos);
  EXPECT_EQ(text.find(staff.Page().UUID), std::string::npos);
}

// An account whose profile does not allow an entry cannot open its form by
// any route: the entry is disabled in its menu, a crafted click or menu call
// for it runs nothing, and were the entry enabled by mistake its handler
// still refuses with its message. What the profile allows opens.
TEST_F(WebHostilePages, AProfileWithoutThePermissionOpensNoFormByAnyRoute) {
  if (IdDaConta("atendente.web") == 0)
    CriarConta(
        TNovaConta{"atendente.web", "Atendente da Web", "Atendente", "senha-da-web-1", false},
        TOrigem{});
  TStaffPage staff(Port, "atendente.web", "senha-da-web-1");
  auto session = Session(staff);
  ASSERT_NE(session, nullptr);
  auto menu = [&] { return Registry(*session).GetInstance<TfMenu>(); };
  OnSession(*session, [&] {
    TfMenu* m = menu();
    for (ui::TSpeedButton* c :
         {m->SpeedButton1, m->SpeedButton3, m->SpeedButton6, m->SpeedButton10})
      EXPECT_FALSE(c->Enabled()) << c->Name();
    for (ui::TMenuItem* i :
         {m->CadastrodeUsurios1, m->iposdeUsurio1, m->RegistrodeAcessos1, m->Prefeitura1})
      EXPECT_FALSE(i->Enabled()) << i->Name();
    EXPECT_TRUE(m->SpeedButton4->Enabled());
    EXPECT_TRUE(m->SpeedButton12->Enabled());
  });

  // Crafted clicks and menu calls for the disabled entries: nothing opens.
  for (const char* botao : {"SpeedButton1", "SpeedButton3", "SpeedButton6"}) {
    SCOPED_TRACE(botao);
    staff.Click(botao);
    staff.Released();
    EXPECT_EQ(Tabs(*session), 0);
  }
  for (const char* item : {"CadastrodeUsurios1", "iposdeUsurio1", "RegistrodeAcessos1"}) {
    SCOPED_TRACE(item);
    staff.CallBack(MenuCall(staff.Page(), item), item);
    staff.Released();
    EXPECT_EQ(Tabs(*session), 0);
  }

  // Enabled on the server by mistake (the side button and the menu entry
  // whose click it passes on): the handler asks the profile itself.
  OnSession(*session, [&] {
    menu()->SpeedButton1->SetEnabled(true);
    menu()->CadastrodeUsurios1->SetEnabled(true);
  });
  staff.Socket().WaitForScript("getElementById(\"SPEEDBUTTON1\").disabled = false");
  staff.Click("SpeedButton1");
  std::string dialog = staff.Socket().WaitForScript("OrvaneMessageDlg(");
  EXPECT_NE(dialog.find("Seu perfil n\\u00e3o permite esta opera\\u00e7\\u00e3o."),
            std::string::npos)
      << dialog;
  staff.Socket().CallBack(webclient::DialogCallBackID(dialog), "result=1");
  staff.Released();
  EXPECT_EQ(Tabs(*session), 0);
  OnSession(*session, [&] { menu()->RegistrodeAcessos1->SetEnabled(true); });
  staff.CallBack(MenuCall(staff.Page(), "RegistrodeAcessos1"), "RegistrodeAcessos1");
  dialog = staff.Socket().WaitForScript("OrvaneMessageDlg(");
  EXPECT_NE(dialog.find("Seu perfil n\\u00e3o permite"), std::string::npos) << dialog;
  staff.Socket().CallBack(webclient::DialogCallBackID(dialog), "result=1");
  staff.Released();
  EXPECT_EQ(Tabs(*session), 0);

  // What the profile allows: the requests.
  staff.Click("SpeedButton4");
  staff.Reloaded();
  EXPECT_EQ(Tabs(*session), 1);
}

// The answers of the real pages: the login page, the files it loads, a
// logged-in page's grid rows and pictures, the health answer.
TEST_F(WebHostilePages, TheRealPagesCarryTheSecurityHeaders) {
  auto lines = [](const std::string& AAnswer) {
    std::string head = AAnswer.substr(0, AAnswer.find("\r\n\r\n") + 2);
    return head;
  };
  auto secured = [&](const std::string& AAnswer, const std::string& ACache) {
    std::string head = lines(AAnswer);
    EXPECT_NE(head.find("\r\nContent-Security-Policy: " +
                        std::string(orvane::kContentSecurityPolicy) + "\r\n"),
              std::string::npos)
        << head;
    EXPECT_NE(head.find("\r\nX-Frame-Options: SAMEORIGIN\r\n"), std::string::npos);
    EXPECT_NE(head.find("\r\nX-Content-Type-Options: nosniff\r\n"), std::string::npos);
    EXPECT_NE(head.find("\r\nReferrer-Policy: no-referrer\r\n"), std::string::npos);
    if (ACache.empty())
      EXPECT_EQ(head.find("Cache-Control:"), std::string::npos) << head;
    else
      EXPECT_NE(head.find("\r\nCache-Control: " + ACache + "\r\n"), std::string::npos) << head;
  };
  std::string login = Get("/");
  secured(login, "no-store");
  // The engine's grid script, asked for by its version, is kept a year;
  // its other files are kept by no rule of their own.
  size_t at = login.find("orvanegrid.js?v=");
  ASSERT_NE(at, std::string::npos);
  size_t start = login.rfind('"', at) + 1;
  std::string script = login.substr(start, login.find('"', at) - start);
  secured(Get((script[0] == '/' ? "" : "/") + script), "public, max-age=31536000, immutable");
  secured(Get("/js/orvaneserver.js"), "");
  secured(Get("/health"), "no-store");

  // A logo sent to the city hall's form becomes a picture of the session,
  // whose address the page is given.
  TStaffPage staff(Port);
  staff.Click("SpeedButton6");  // "Prefeitura"
  staff.Reloaded();
  const std::string logo =
      ReadFile(fs::path(std::getenv("TAMBLO_SOURCE_DIR")) / "wwwroot" / "img" / "logo.png");
  std::string body = UploadBody("logo.png", logo);
  secured(Ask(UploadHead(staff.Page(), UploadPath(staff.Page()), body.size()) + body), "no-store");
  std::string pushed = staff.Socket().WaitForScript("/vexlo/download?file=");
  at = pushed.find("/vexlo/download?file=");
  // Served to the browser showing the page only (its key in a cookie).
  const std::string key = Session(staff)->BrowserKey();
  ASSERT_FALSE(key.empty());
  std::string picture = Get(pushed.substr(at, pushed.find('"', at) - at),
                            "Cookie: " + orvane::kBrowserCookie + "=" + key + "\r\n");
  EXPECT_EQ(picture.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << picture.substr(0, 200);
  secured(picture, "no-store");
}

TEST_F(WebHostilePages, TheLogoUploadHoldsTheDesktopsRuleAndLeavesNothingBehind) {
  TStaffPage staff(Port);
  auto session = Session(staff);
  staff.Click("SpeedButton6");  // "Prefeitura"
  staff.Reloaded();
  const std::string path = UploadPath(staff.Page());
  const std::string folder = session->PathSession();
  const std::string logo =
      ReadFile(fs::path(std::getenv("TAMBLO_SOURCE_DIR")) / "wwwroot" / "img" / "logo.png");
  ASSERT_FALSE(logo.empty());

  // Over 1 MiB, by one byte (read, and refused on the way) or by far
  // (refused before a byte is read): the desktop's message, no file.
  for (size_t size : {size_t(1048577), size_t(3) << 20}) {
    SCOPED_TRACE(size);
    std::string body = UploadBody("grande.png", logo + std::string(size - logo.size(), 'x'));
    std::string answer = Ask(UploadHead(staff.Page(), path, body.size()) + body);
    EXPECT_EQ(answer.rfind("HTTP/1.1 413 ", 0), 0u) << answer.substr(0, 200);
    EXPECT_NE(answer.find("\r\n\r\nA imagem selecionado é maior que 1mb"), std::string::npos);
    EXPECT_TRUE(FilesLike(folder, "grande").empty());
  }
  // The page itself holds the same rule with the same message.
  EXPECT_NE(staff.Page().HTML.find("var maxFileSizePerFile = 1 * 1024 * 1024;"), std::string::npos);
  EXPECT_NE(staff.Page().HTML.find("uploadError('A imagem selecionado é maior que 1mb');"),
            std::string::npos);

  // A logo within the rule reaches the form.
  std::string body = UploadBody("logo.png", logo);
  EXPECT_EQ(Ask(UploadHead(staff.Page(), path, body.size()) + body).rfind("HTTP/1.1 200 OK\r\n", 0),
            0u);
  OnSession(*session, [&] {
    ui::TTabSheet* sheet = FTDI->PageControl()->ActivePage();
    ASSERT_TRUE(sheet && sheet->ControlCount() == 1);
    auto* form = dynamic_cast<TfCadPrefeitura*>(sheet->Controls(0));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->dbiLogoPrefeitura->Picture().Data(), logo);
  });

  // Abandoned half-way: the file it began is removed.
  {
    std::string whole = UploadBody("parcial.png", logo + std::string(600000, 'x'));
    testnet::TClient browser(Port);
    browser.Send(UploadHead(staff.Page(), path, whole.size()) + whole.substr(0, whole.size() / 2));
    ASSERT_TRUE(Eventually([&] { return !FilesLike(folder, "parcial").empty(); }));
  }
  EXPECT_TRUE(Eventually([&] { return FilesLike(folder, "parcial").empty(); }));

  // The session's folder keeps its latest uploads only.
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(
        Ask(UploadHead(staff.Page(), path, body.size()) + body).rfind("HTTP/1.1 200 OK\r\n", 0),
        0u);
    EXPECT_EQ(FilesLike(folder, "logo").size(), std::min<size_t>(size_t(i) + 2, 16)) << i;
  }
}
