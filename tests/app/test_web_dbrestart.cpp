// A logged-in web session while its Firebird server restarts, on a server of
// the test's own that it kills and starts: the session's next save after the
// restart works without logging in again; while the server is down a save
// says so on the page, in Portuguese, and what was typed stays in the form;
// /health tells the database's state all along.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "app/uCadTipoUnidade.h"
#include "app/uDM.h"
#include "app/uLogin.h"
#include "app/uMenu.h"
#include "orvane/server/Orvane.Session.h"
#include "tests/app/WebAppTestSupport.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/WebPageClient.h"
#include "vexlo/adapters/Vexlo.VCLObj.h"

using namespace app;

namespace {

class WebDatabaseRestart : public app_testing::WebEngineTest {
 protected:
  WebDatabaseRestart() : WebEngineTest("tamblo-webdbrestart") {}
  static void SetUpTestSuite() {
    server = new testing_support::TFirebirdServer;
    database = new testing_support::TTestDatabase(*server);
  }
  static void TearDownTestSuite() {
    delete database;
    database = nullptr;
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    WebEngineTest::SetUp();
    StartServer();
  }
  void TearDown() override {
    server->Start();
    WebEngineTest::TearDown();
  }

  // The node's health answer.
  nlohmann::json Health() {
    testnet::TClient client(Port);
    client.Send("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    std::string answer = client.ReadAll();
    return nlohmann::json::parse(answer.substr(answer.find("\r\n\r\n") + 4));
  }
  bool HealthSays(const std::string& AStatus, const std::string& ADatabase) {
    for (int i = 0; i < 400; ++i) {
      nlohmann::json h = Health();
      if (h["status"] == AStatus && h["database"] == ADatabase) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  static inline testing_support::TFirebirdServer* server = nullptr;
};

// A browser click on a form's button: the button's handler as the web
// control runs it (an error it throws goes to the page).
void Click(TfCadLista* AForm, ui::TButton* AButton,
           void (TfCadLista::*AHandler)(core::TComponent*)) {
  vexlo::RunHandler(AButton, [&] { (AForm->*AHandler)(AButton); });
}

}  // namespace

TEST_F(WebDatabaseRestart, ALoggedInSessionSavesAfterARestartAndIsToldWhileTheServerIsDown) {
  // Logged in, with the unit types' form open in a tab.
  webclient::TPage login = webclient::LoadPage(Port);
  auto socket = std::make_unique<webclient::TPageSocket>(Port, login);
  socket->AfterPageLoad();
  socket->ExecEvent(
      "btnEntrar", login.Events.at("btnEntrar").at("click"),
      webclient::StatesParameter(nlohmann::json::array(
          {{{"id", "EDTLOGIN"}, {"text", "bryn"}}, {{"id", "EDTSENHA"}, {"text", "bryn"}}})));
  socket->WaitForScript("window.location.reload()");
  webclient::TPage menu = webclient::LoadPage(Port, "/", &login);
  socket = std::make_unique<webclient::TPageSocket>(Port, menu);
  socket->AfterPageLoad();
  auto session = Engine->SessionByUUID(login.UUID);
  ASSERT_NE(session, nullptr);
  TfCadTipoUnidade* form = nullptr;
  auto onSession = [&](const std::function<void()>& AProc) { session->ExecThread(true, AProc); };
  onSession([&] {
    FTDI->MostrarFormulario<TfCadTipoUnidade>(false);
    for (int i = 0; !form && FTDI->Formulario(i); ++i)
      form = dynamic_cast<TfCadTipoUnidade*>(FTDI->Formulario(i));
  });
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(HealthSays("ok", "ok"));
  auto add = [&](const std::string& AName) {
    onSession([&] {
      Click(form, form->btnNovo, &TfCadLista::btnNovoClick);
      form->DBEdit2->SetText(AName);
      Click(form, form->btnSalvar, &TfCadLista::btnSalvarClick);
    });
  };
  auto count = [&](const std::string& AName) {
    return database->Scalar("SELECT COUNT(*) FROM TIPO_UNIDADE WHERE TIPO_UNIDADE = '" + AName +
                            "'");
  };

  // The server restarts: the next save is written at once.
  server->Kill();
  server->Start();
  add("Posto Central");
  EXPECT_EQ(count("Posto Central"), "1");
  onSession([&] { EXPECT_EQ(DM->qryTipoUnidade->State(), db::TDataSetState::dsBrowse); });

  // The server is down: the page is told, the typed name stays in insert.
  server->Kill();
  add("Posto Norte");
  std::string dialog = socket->WaitForScript("OrvaneMessageDlg(");
  EXPECT_NE(dialog.find("O registro n\\u00e3o foi gravado: o banco de dados est\\u00e1 fora do ar. "
                        "Os valores digitados continuam no formul\\u00e1rio"),
            std::string::npos)
      << dialog;
  onSession([&] {
    EXPECT_EQ(DM->qryTipoUnidade->State(), db::TDataSetState::dsInsert);
    EXPECT_EQ(form->DBEdit2->Text(), "Posto Norte");
  });
  EXPECT_TRUE(HealthSays("degraded", "unreachable"));

  // Someone logging in meanwhile is told the database is down, and not
  // where it is; the login stays, and works once the server is back.
  webclient::TPage other = webclient::LoadPage(Port);
  webclient::TPageSocket otherSocket(Port, other);
  otherSocket.AfterPageLoad();
  auto enter = [&] {
    otherSocket.ExecEvent(
        "btnEntrar", other.Events.at("btnEntrar").at("click"),
        webclient::StatesParameter(nlohmann::json::array(
            {{{"id", "EDTLOGIN"}, {"text", "ketil"}}, {{"id", "EDTSENHA"}, {"text", "ketil"}}})));
  };
  enter();
  const std::string told = otherSocket.WaitForScript("OrvaneMessageDlg(");
  const std::string expected =
      nlohmann::json(
          "Não foi possível conectar ao banco de dados. O servidor do banco de dados não "
          "responde.")
          .dump(-1, ' ', true);
  EXPECT_NE(told.find(expected.substr(1, expected.size() - 2)), std::string::npos) << told;
  EXPECT_EQ(told.find(database->Path()), std::string::npos) << told;
  EXPECT_EQ(told.find(std::to_string(server->Port())), std::string::npos) << told;
  auto otherSession = Engine->SessionByUUID(other.UUID);
  ASSERT_NE(otherSession, nullptr);
  otherSession->ExecThread(true, [&] {
    EXPECT_NE(Registry(*otherSession).GetInstance<TfLogin>(), nullptr);
    EXPECT_EQ(Registry(*otherSession).GetInstance<TfMenu>(), nullptr);
  });

  // Back: the same record saves, in the same session, still logged in.
  server->Start();
  onSession([&] { Click(form, form->btnSalvar, &TfCadLista::btnSalvarClick); });
  EXPECT_EQ(count("Posto Norte"), "1");
  onSession([&] {
    EXPECT_EQ(DM->qryTipoUnidade->State(), db::TDataSetState::dsBrowse);
    EXPECT_EQ(Registry(*session).GetInstance<TfLogin>(), nullptr);
    EXPECT_NE(Registry(*session).GetInstance<TfMenu>(), nullptr);
  });
  EXPECT_EQ(Engine->SessionByUUID(login.UUID), session);
  EXPECT_EQ(session->InfoConnection()->User(), "bryn");
  // And the other visitor's login goes through.
  enter();
  otherSocket.WaitForScript("window.location.reload()");
  otherSession->ExecThread(true, [&] {
    EXPECT_EQ(Registry(*otherSession).GetInstance<TfLogin>(), nullptr);
    EXPECT_NE(Registry(*otherSession).GetInstance<TfMenu>(), nullptr);
  });
  EXPECT_EQ(otherSession->InfoConnection()->User(), "ketil");
  EXPECT_TRUE(HealthSays("ok", "ok"));
}
