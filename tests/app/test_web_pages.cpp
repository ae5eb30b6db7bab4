// The application's web pages: the layouts the forms declare, the login page
// served by a real server from the real page template, and each web
// session's own data module, on a real Firebird database.
#include <gtest/gtest.h>

#include <future>

#include "app/uCadPessoas.h"
#include "app/uCadPrefeitura.h"
#include "app/uCadSituacao.h"
#include "app/uCadTipoSolicitacao.h"
#include "app/uCadTipoUnidade.h"
#include "app/uCadTipoUsuario.h"
#include "app/uCadUnidades.h"
#include "app/uCadUsuarios.h"
#include "app/uConfiguracoes.h"
#include "app/uDM.h"
#include "app/uFoto.h"
#include "app/uLisSolicitacoes.h"
#include "app/uLogAcessos.h"
#include "app/uLogin.h"
#include "app/uMenu.h"
#include "app/uNovaPessoa.h"
#include "app/uSolicitacao.h"
#include "orvane/server/Orvane.Session.h"
#include "tests/app/WebAppTestSupport.h"
#include "tests/platform/net/TestClient.h"
#include "vexlo/Vexlo.Instance.h"
#include "vexlo/Vexlo.Item.HTML.Row.h"
#include "vexlo/Vexlo.Item.VCLObj.h"
#include "vexlo/Vexlo.h"

using namespace app;

namespace {

// A component told when another one is freed.
class TFreeWatch : public core::TComponent {
 public:
  // FreeNotification asks AOther to tell this component when AOther is freed, which arrives as a
  // Notification call with opRemove that Freed then counts.
  void Watch(core::TComponent* AOther) { FreeNotification(AOther); }
  // Atomic because the watched component may be freed on a session's thread while the test reads
  // the count from its own thread.
  std::atomic<int> Freed{0};

 protected:
  // Calls the base first so its own bookkeeping still runs, then counts every opRemove whatever
  // the component, so the count equals the number of watched components freed so far.
  void Notification(core::TComponent* AComponent, core::TOperation AOperation) override {
    core::TComponent::Notification(AComponent, AOperation);
    if (AOperation == core::TOperation::opRemove) ++Freed;
  }
};

// Sessions made by hand on the shared engine; the tests that need the
// server start it themselves.
class WebPagesTest : public app_testing::WebEngineTest {
 protected:
  WebPagesTest() : WebEngineTest("tamblo-webpages-app") {}
  // Creates a session on the shared engine and registers it with AddSession, with no HTTP request
  // and no running server involved.
  std::shared_ptr<orvane::TOrvaneSession> NewSession() {
    auto session = orvane::TOrvaneSession::Create(Engine);
    Engine->AddSession(session);
    return session;
  }
  // Runs AProc as one of the session's work items and waits for it.
  template <class F>
  static void OnSession(orvane::IOrvaneSession& ASession, F AProc) {
    // An exception thrown on the session's thread cannot reach the test directly, so it is kept
    // here and rethrown once ExecThread returns.
    std::exception_ptr failure;
    ASession.ExecThread(true, [&] {
      try {
        AProc();
      } catch (...) {
        // catch (...) keeps every exception type, not only std::exception, so none is lost inside
        // the work item.
        failure = std::current_exception();
      }
    });
    // An ASSERT failing inside AProc ends only the lambda; gtest has already recorded it, so only
    // real exceptions need rethrowing here.
    if (failure) std::rethrow_exception(failure);
  }
  // Keeps the items' order, so comparing the result with a vector checks both the ids and their
  // order.
  static std::vector<std::string> Ids(const vexlo::TVexloItemList& AItems) {
    std::vector<std::string> ids;
    for (const auto& item : AItems) ids.push_back(item->GetItemID());
    return ids;
  }
};

}  // namespace

// Builds the login form the way a new web session does and checks its exported layout item by item
// without touching the database.
TEST_F(WebPagesTest, TheLoginFormDeclaresTwoRowsAndCostsNoDatabase) {
  auto session = NewSession();
  OnSession(*session, [&] {
    // Makes the session's primary form; the registry is expected to hold a TfLogin right after.
    Engine->InstancePrimaryForm(session);
    auto* login = Registry(*session).GetInstance<TfLogin>();
    ASSERT_NE(login, nullptr);
    ASSERT_NE(login->Vexlo(), nullptr);
    // The session's Vexlo base class is the login form's own object, not a copy.
    EXPECT_EQ(session->GetVexloBaseClass(), login->Vexlo());
    EXPECT_EQ(login->Title(), "Corvessa");
    // An empty master template means the page template stands alone, with no master page around
    // it.
    EXPECT_EQ(login->Vexlo()->FrameworkExportType()->GetTemplateMasterHTMLFile(), "");
    EXPECT_EQ(login->Vexlo()->FrameworkExportType()->GetTemplatePageHTMLFile(),
              "pages\\login.html");
    const vexlo::TVexloItemList& rows = login->Vexlo()->Items().Items();
    // ASSERT rather than EXPECT, because rows[0] and rows[1] are indexed below and would be out of
    // range if fewer rows existed.
    ASSERT_EQ(Ids(rows), (std::vector<std::string>{"row1", "row2"}));
    auto first = std::dynamic_pointer_cast<vexlo::IVexloItemHTMLRow>(rows[0]);
    auto second = std::dynamic_pointer_cast<vexlo::IVexloItemHTMLRow>(rows[1]);
    // The row's tag classes as the form declares them; the server test expects the same classes in
    // the served HTML.
    EXPECT_EQ(first->GetHTMLTagRow(), "row mt-2 mb-2");
    EXPECT_FALSE(first->GetInLine());
    // The name and the password, then the new password typed twice (hidden
    // until a temporary password asks for it).
    EXPECT_EQ(
        Ids(first->Items().Items()),
        (std::vector<std::string>{"lblLogin", "edtLogin", "lblSenha", "edtSenha", "lblNovaSenha",
                                  "edtNovaSenha", "lblConfirmaSenha", "edtConfirmaSenha"}));
    // The two new-password edits exist among the row's items yet start hidden.
    EXPECT_FALSE(login->edtNovaSenha->Visible());
    EXPECT_FALSE(login->edtConfirmaSenha->Visible());
    std::vector<std::string> css;
    // Collects the CSS in item order, so labels and edits alternate: each label adds "fw-bold" to
    // its edit's "fs-4".
    for (const auto& item : first->Items().Items()) css.push_back(item->GetCSS());
    EXPECT_EQ(css, (std::vector<std::string>{"fs-4 fw-bold", "fs-4", "fs-4 fw-bold", "fs-4",
                                             "fs-4 fw-bold", "fs-4", "fs-4 fw-bold", "fs-4"}));
    // The second row holds only the button, with an empty CSS.
    ASSERT_EQ(Ids(second->Items().Items()), std::vector<std::string>{"btnEntrar"});
    EXPECT_EQ(second->Items().Items()[0]->GetCSS(), "");
    auto button = std::dynamic_pointer_cast<vexlo::IVexloItemVCLObj>(second->Items().Items()[0]);
    // The exported item wraps the form's own btnEntrar control, so events on that item reach that
    // button.
    EXPECT_EQ(button->GetItem(), login->btnEntrar);
    // The login form's creation made no data module: nothing attached.
    EXPECT_EQ(Registry(*session).GetInstance<TDM>(), nullptr);
    // Comparing DM with nullptr is checked not to make the module either: the registry still has
    // no TDM on the next line.
    EXPECT_FALSE(DM == nullptr);  // a session always has its module, made on first use
    EXPECT_EQ(Registry(*session).GetInstance<TDM>(), nullptr);
  });
}

// Creates each application form in one session and checks its title, template, exported controls
// and popup behaviour against a table.
TEST_F(WebPagesTest, EveryApplicationFormDeclaresItsPage) {
  auto session = NewSession();
  OnSession(*session, [&] {
    struct Case {
      // The form's class, used both to create the instance and to name the case in failure
      // messages.
      core::TComponentClass Class;
      const char* Title;
      const char* Template;
      // Only a selection of controls that must be exported; a form may export more.
      std::vector<std::string> Controls;  // among the exported items
    };
    const Case cases[] = {
        {&TfMenu::StaticClass(),
         "Corvessa",
         "pages\\menu.html",
         {"DBText1", "btnFechar", "btnRecolher", "SpeedButton4", "btnOpcao1", "SpeedButton10",
          "SpeedButton12"}},
        {&TfCadSituacao::StaticClass(),
         "My Vexlo Form",
         "",
         {"btnNovo", "btnSalvar", "btnCancelar", "btnSair", "DBGrid1", "DBEdit2",
          "dbiLogoSituacao"}},
        {&TfCadTipoSolicitacao::StaticClass(),
         "My Vexlo Form",
         "",
         {"btnNovo", "DBGrid1", "DBEdit2", "dbiLogoTipo"}},
        {&TfCadUnidades::StaticClass(),
         "My Vexlo Form",
         "",
         {"btnNovo", "DBGrid1", "DBEdit2", "DBLookupComboBox1"}},
        {&TfCadTipoUnidade::StaticClass(), "My Vexlo Form", "", {"btnNovo", "DBGrid1", "DBEdit2"}},
        {&TfCadPrefeitura::StaticClass(),
         "",
         "",
         {"DBEdit1", "DBEdit2", "dbiLogoPrefeitura", "btnSalvar", "btnCancelar", "Upload1"}},
        {&TfLisSolicitacoes::StaticClass(),
         "",
         "",
         {"cbbSituacao", "edtPesquisa", "btnNovo", "btnAlterar", "dbgTarefas", "SpeedButton1"}},
        {&TfSolicitacao::StaticClass(),
         "",
         "",
         {"DBEdit1", "DBLookupComboBox2", "DBEdit2", "DBEdit3", "DBLookupComboBox3",
          "DBLookupComboBox1", "btnSalvar", "btnCancelar", "btnSair", "DBLookupComboBox4",
          "btnNovaPessoa", "DBEdit4", "btnComprovante", "Image1", "Image5", "Upload1",
          "lblRegistro", "lblAlteracao"}},
        {&TfCadPessoas::StaticClass(),
         "Cadastro de Pessoas Físicas e Jurídicas",
         "",
         {"btnNovo", "btnSalvar", "btnCancelar", "btnExcluir", "edtPesquisa", "DBGrid1", "DBEdit2",
          "DBEdit3", "DBEdit4", "DBEdit5", "DBEdit6", "DBCheckBox1"}},
        {&TfNovaPessoa::StaticClass(),
         "",
         "",
         {"DBEdit2", "DBEdit3", "DBEdit4", "DBEdit5", "DBEdit6", "btnSalvar", "btnCancelar"}},
        {&TfFoto::StaticClass(), "", "", {"imgFoto", "btnRemover", "btnFechar"}},
        {&TfCadUsuarios::StaticClass(),
         "My Vexlo Form",
         "",
         {"btnNovo", "btnSalvar", "btnCancelar", "btnSair", "DBGrid1", "DBEdit2", "DBEdit3",
          "DBLookupComboBox1", "DBCheckBox1", "DBCheckBox2", "btnRedefinirSenha"}},
        {&TfCadTipoUsuario::StaticClass(),
         "My Vexlo Form",
         "",
         {"btnNovo", "DBGrid1", "DBEdit2", "chkPodeContas", "chkPodeCadastros",
          "chkPodeSolicitacoes", "chkPodeRelatorios", "chkPodeVerSigilosas"}},
        {&TfConfiguracoes::StaticClass(),
         "",
         "",
         {"lblConta", "edtSenhaAtual", "edtNovaSenha", "edtConfirmaSenha", "btnAlterarSenha",
          "btnSair"}},
        {&TfLogAcessos::StaticClass(),
         "",
         "",
         {"dtpDtInicial", "dtpDtFinal", "btnBuscar", "lblTotal", "dbgAcessos", "btnSair"}},
    };
    for (const Case& c : cases) {
      // Adds the class name to every failure inside this iteration, so a failing case names its
      // form.
      SCOPED_TRACE(c.Class->ClassName());
      // The cast yields null for a class that is not a TVexloForm, which the next ASSERT reports.
      auto* form = dynamic_cast<vexlo::TVexloForm*>(Registry(*session).CreateInstance(c.Class));
      ASSERT_NE(form, nullptr);
      ASSERT_NE(form->Vexlo(), nullptr);
      EXPECT_EQ(form->Title(), c.Title);
      EXPECT_GT(form->Vexlo()->Items().Count(), 0);
      // Only the menu has its own page template; every other form in the table has an empty one.
      EXPECT_EQ(form->Vexlo()->FrameworkExportType()->GetTemplatePageHTMLFile(), c.Template);
      for (const std::string& name : c.Controls)
        EXPECT_TRUE(form->Vexlo()->ObjectExported(name)) << name;
      // The request form and the forms shown over it show their modal runs
      // as popups.
      EXPECT_EQ(form->ShowModalAsPopup(), c.Class == &TfSolicitacao::StaticClass() ||
                                              c.Class == &TfNovaPessoa::StaticClass() ||
                                              c.Class == &TfFoto::StaticClass());
      // Frees the form before the next case, so no instance stays in the session's registry after
      // the loop.
      Registry(*session).DestroyInstance(c.Class);
    }
  });
}

// Two sessions must each get their own data module, with its own connection and cursors, and a
// module must be freed with its session.
TEST_F(WebPagesTest, EachSessionHasItsOwnDataModule) {
  auto a = NewSession();
  auto b = NewSession();
  TDM* moduleA = nullptr;
  TDM* moduleB = nullptr;
  // Declared outside both sessions so it outlives them and can count the freeing of a's module.
  TFreeWatch watch;
  OnSession(*a, [&] {
    // Converting DM to TDM* inside a's work item yields a's module, creating it if needed.
    moduleA = DM;
    ASSERT_NE(moduleA, nullptr);
    EXPECT_TRUE(moduleA->SessionModule());
    EXPECT_TRUE(moduleA->conBD->Connected());
    EXPECT_TRUE(moduleA->qryLisSolicitacao->Active());
    EXPECT_EQ(static_cast<TDM*>(DM), moduleA);  // one per session
    EXPECT_EQ(Registry(*a).GetInstance<TDM>(), moduleA);
    // Moves a's qrySituacao cursor so that b's cursor can be shown to stay on record 1.
    moduleA->qrySituacao->Next();
    watch.Watch(moduleA);
  });
  OnSession(*b, [&] {
    moduleB = DM;
    ASSERT_NE(moduleB, nullptr);
    // Different connection objects, so a transaction or position in one session does not affect
    // the other.
    EXPECT_NE(moduleB->conBD, moduleA->conBD);
    EXPECT_EQ(moduleB->qrySituacao->RecNo(), 1);  // a's scroll is not b's
  });
  EXPECT_NE(moduleA, moduleB);
  // Outside a session the desktop's module (none here) is the one.
  EXPECT_TRUE(DM == nullptr);
  // A session's module goes with its session.
  a->Close();
  a.reset();
  EXPECT_EQ(watch.Freed.load(), 1);
  // b's module is the same object it was before a went away.
  OnSession(*b, [&] { EXPECT_EQ(static_cast<TDM*>(DM), moduleB); });
}

// A raw HTTP GET to the running server must return the filled login page and create exactly one
// session for it.
TEST_F(WebPagesTest, TheServerAnswersTheLoginPage) {
  Engine->StartServer();
  // The test connects to the port the server actually bound.
  int port = Engine->OrvaneServerTCP().BoundPort();
  testnet::TClient client(port);
  // The User-Agent value "teste" is checked later in the session's connection info.
  client.Send("GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
              "\r\nUser-Agent: teste\r\n\r\n");
  std::string answer = client.ReadAll();
  // rfind with position 0 only matches at the start, which makes it a starts-with check; on
  // failure the answer's first 200 characters are printed.
  ASSERT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer.substr(0, 200);
  // The body starts after the blank line ending the headers; +4 skips the "\r\n\r\n" itself.
  std::string page = answer.substr(answer.find("\r\n\r\n") + 4);
  EXPECT_NE(page.find("<title>Corvessa - Tamblo</title>"), std::string::npos);
  EXPECT_NE(page.find("<img src=\"img/logo.png\""), std::string::npos);
  // The login form's first row as rendered from its declared tag classes.
  EXPECT_NE(page.find("<div class=\"row mt-2 mb-2\" style>"), std::string::npos);
  EXPECT_NE(page.find("src=\"js/jquery-3.6.4.js\""), std::string::npos);
  EXPECT_NE(page.find("id=\"overlayerror\""), std::string::npos);
  for (const char* left : {"$orvanebody", "$_orvane", "{{", "{%"})
    EXPECT_EQ(page.find(left), std::string::npos) << left;
  // One new session, showing the login form, with no database attachment.
  std::shared_ptr<orvane::IOrvaneSession> session;
  {
    // The session map is read under CriticalSession, which the engine's own threads also take.
    std::lock_guard<std::recursive_mutex> g(Engine->CriticalSession);
    // The single GET created exactly one session.
    ASSERT_EQ(Engine->GetSessions().size(), 1u);
    session = Engine->GetSessions().begin()->second;
  }
  // The page carries the session's token as a quoted string, which its script uses to reach that
  // session.
  EXPECT_NE(page.find("\"" + session->GetToken() + "\""), std::string::npos);
  EXPECT_EQ(session->InfoConnection()->UserAgent(), "teste");
  OnSession(*session, [&] {
    // The served session shows the login form, and serving it opened no data module.
    EXPECT_NE(Registry(*session).GetInstance<TfLogin>(), nullptr);
    EXPECT_EQ(Registry(*session).GetInstance<TDM>(), nullptr);
  });
}
