// Typed values over the real path: a real server, a scripted page sending
// what the browser's runtime sends, the application's own forms and a real
// Firebird database. A value the database cannot hold (a character outside
// WIN1252, a text longer than its column, a date that does not exist) is
// refused with the desktop's message before anything is written, Salvar's
// handler does not run, and the text inputs carry their column's size.
#include <gtest/gtest.h>

#include <regex>

#include "app/uDM.h"
#include "orvane/server/Orvane.Session.h"
#include "tests/app/WebAppTestSupport.h"
#include "tests/support/WebPageClient.h"

using namespace app;

namespace {

class WebValues : public app_testing::WebEngineTest {
 protected:
  WebValues() : WebEngineTest("tamblo-webvalues") {}
  void SetUp() override {
    WebEngineTest::SetUp();
    StartServer();
  }

  // The page of a logged-in session showing the menu, and its socket.
  void LogIn() {
    Page = webclient::LoadPage(Port);
    Socket = std::make_unique<webclient::TPageSocket>(Port, Page);
    Socket->AfterPageLoad();
    Socket->ExecEvent(
        "btnEntrar", Page.Events.at("btnEntrar").at("click"),
        webclient::StatesParameter(nlohmann::json::array(
            {{{"id", "EDTLOGIN"}, {"text", "bryn"}}, {{"id", "EDTSENHA"}, {"text", "bryn"}}})));
    Reload();
  }
  // Follows the page's reload to the session's next page.
  void Reload() {
    Socket->WaitForScript("window.location.reload()");
    Page = webclient::LoadPage(Port, "/", &Page);
    Socket = std::make_unique<webclient::TPageSocket>(Port, Page);
    Socket->AfterPageLoad();
  }
  // A click of the control named AName with the states given.
  void Click(const std::string& AName, const nlohmann::json& AStates = nlohmann::json::array()) {
    Socket->ExecEvent(AName, Page.Events.at(AName).at("click"),
                      webclient::StatesParameter(AStates));
  }
  // The element id of the page whose end is "_" + AName.
  std::string IdOf(const std::string& AName) const {
    std::smatch m;
    if (!std::regex_search(Page.HTML, m, std::regex("id=\"([A-Za-z]+_" + AName + ")\"")))
      throw std::runtime_error(AName + " não está na página");
    return m[1];
  }
  // The element of that id, as the page has it.
  std::string ElementOf(const std::string& AID) const {
    size_t at = Page.HTML.find("id=\"" + AID + "\"");
    size_t open = Page.HTML.rfind('<', at);
    return Page.HTML.substr(open, Page.HTML.find('>', at) - open + 1);
  }
  // The text of the message dialog the page is told to show.
  std::string DialogText() {
    const std::string script = Socket->WaitForScript("OrvaneMessageDlg(");
    size_t at = script.find("\"text\":", script.find("OrvaneMessageDlg("));
    size_t end = at + 7;
    for (++end; end < script.size() && script[end] != '"'; ++end)
      if (script[end] == '\\') ++end;
    return nlohmann::json::parse(script.substr(at + 7, end - at - 6)).get<std::string>();
  }
  std::string Count(const std::string& ATable) {
    return database->Scalar("SELECT COUNT(*) FROM " + ATable);
  }

  webclient::TPage Page;
  std::unique_ptr<webclient::TPageSocket> Socket;
};

}  // namespace

TEST_F(WebValues, ARegistrationFormRefusesWhatTheColumnCannotHoldAndSavesNothing) {
  LogIn();
  Click("SpeedButton10");  // Situações
  Reload();
  const std::string nome = IdOf("DBEDIT2");
  EXPECT_NE(ElementOf(nome).find(" maxlength=\"100\" "), std::string::npos) << ElementOf(nome);
  Click("btnNovo");
  Socket->WaitForScript("UnLockThreadClient();");
  const std::string before = Count("SITUACAO");

  struct TCase {
    const char* Name;
    std::string Text;
    std::string Message;
  };
  const TCase cases[] = {
      {"an emoji", "Posto 😀",
       "O caractere \"😀\" (U+1F600) não pode ser gravado no campo 'Situação': o banco de dados "
       "usa o conjunto de caracteres WIN1252. Remova-o e tente novamente."},
      {"Chinese", "Secretaria 学校",
       "O caractere \"学\" (U+5B66) não pode ser gravado no campo 'Situação': o banco de dados usa "
       "o conjunto de caracteres WIN1252. Remova-o e tente novamente."},
      {"a text longer than the column", std::string(101, 'a'),
       "O campo 'Situação' aceita no máximo 100 caracteres (foram informados 101)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Click("btnSalvar", nlohmann::json::array({{{"id", nome}, {"text", c.Text}}}));
    EXPECT_EQ(DialogText(), c.Message);
    Socket->WaitForScript("UnLockThreadClient();");
    EXPECT_EQ(Count("SITUACAO"), before);
    auto session = Engine->SessionByUUID(Page.UUID);
    session->ExecThread(true, [&] {
      EXPECT_EQ(DM->qrySituacao->State(), db::TDataSetState::dsInsert);
      EXPECT_TRUE(DM->qrySituacao->FieldByName("NOME_SITUACAO").IsNull());
    });
  }
  // What the column holds is saved as sent.
  const std::string ok = std::string(100, 'b');
  Click("btnSalvar", nlohmann::json::array({{{"id", nome}, {"text", ok}}}));
  Socket->WaitForScript("UnLockThreadClient();");
  EXPECT_EQ(database->Scalar("SELECT COUNT(*) FROM SITUACAO WHERE NOME_SITUACAO = '" + ok + "'"),
            "1");
}

TEST_F(WebValues, ARequestWithADateThatDoesNotExistIsNotSaved) {
  LogIn();
  Click("SpeedButton4");  // Solicitações
  Reload();
  // Novo waits on the request form, shown as a popup of the page.
  Click("btnNovo");
  Reload();
  const std::string descricao = IdOf("DBEDIT3");
  EXPECT_NE(ElementOf(descricao).find(" maxlength=\"100\" "), std::string::npos);
  const std::string before = Count("SOLICITACAO");
  nlohmann::json states = nlohmann::json::array();
  states.push_back({{"id", IdOf("DBEDIT2")}, {"text", "31/02/2026"}});
  states.push_back({{"id", descricao}, {"text", "Buraco na calçada"}});
  for (const char* lookup :
       {"DBLOOKUPCOMBOBOX1", "DBLOOKUPCOMBOBOX2", "DBLOOKUPCOMBOBOX3", "DBLOOKUPCOMBOBOX4"})
    states.push_back({{"id", IdOf(lookup)}, {"selectedvalue", "1"}});
  Click("btnSalvar", states);
  EXPECT_EQ(DialogText(), "'31/02/2026' não é um valor válido para o campo 'Data Solicitação'");
  Socket->WaitForScript("UnLockThreadClient();");
  EXPECT_EQ(Count("SOLICITACAO"), before);
  // A date that exists: saved as sent.
  states[0]["text"] = "28/02/2026";
  Click("btnSalvar", states);
  Socket->WaitForScript("UnLockThreadClient();");
  EXPECT_EQ(database->Scalar("SELECT CAST(DATA_SOLICITACAO AS DATE) FROM SOLICITACAO WHERE "
                             "SOLICITACAO = 'Buraco na calçada'"),
            "28/02/2026");
}
