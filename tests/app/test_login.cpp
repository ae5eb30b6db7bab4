// The login window and the program start, headless, on a real database.
#include <gtest/gtest.h>

#include "app/uConfig.h"
#include "app/uContas.h"
#include "app/uDM.h"
#include "app/uLogin.h"
#include "app/uMenu.h"
#include "app/uProgram.h"
#include "platform/ui/Headless.h"
#include "tests/support/TestDatabase.h"

using namespace app;
using testing_support::TAccess;
using testing_support::TTestDatabase;

namespace {

// The database is static and shared by the whole suite, so accounts and passwords written by one
// test remain for the tests after it.
class LoginTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { database = new TTestDatabase(TAccess::Embedded); }
  static void TearDownTestSuite() {
    delete database;
    database = nullptr;
  }
  // Points the configuration at the shared database and clears the headless recorder and the
  // application's terminate flag, so each test sees only its own windows and messages.
  void SetUp() override {
    DatabaseConfig().Host = database->Host();
    DatabaseConfig().Path = database->Path();
    headless().Reset();
    ui::Application->ResetTerminate();
  }
  void TearDown() override {
    // Frees the data module published through DM and leaves DM empty, so each test starts without
    // one.
    core::FreeAndNil(DM.Desktop());
    headless().Reset();
    ui::Application->ResetTerminate();
  }
  static ui::THeadlessBackend& headless() { return *ui::Application->Headless(); }
  // Texts of the message boxes recorded since the last Reset, in the order shown.
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (auto& m : headless().MessageBoxes()) texts.push_back(m.Request.Text);
    return texts;
  }

  static TTestDatabase* database;
};
TTestDatabase* LoginTest::database = nullptr;

}  // namespace

TEST_F(LoginTest, WindowLayoutAndKeyboardOrder) {
  DM = new TDM(nullptr);
  TfLogin* f = core::Create<TfLogin>(nullptr);
  EXPECT_EQ(f->Caption(), "Login");
  EXPECT_EQ(f->BorderStyle(), ui::bsNone);
  EXPECT_EQ(f->ClientWidth(), 919);
  EXPECT_EQ(f->ClientHeight(), 535);
  EXPECT_EQ(f->Color(), ui::clWhite);
  EXPECT_EQ(f->Font().Name(), "Segoe UI");
  EXPECT_EQ(f->Font().Size(), 9);
  EXPECT_EQ(f->edtSenha->PasswordChar(), U'*');
  EXPECT_EQ(f->Image1->Width(), 447);
  // The image's left edge is 919 - 447 = 472, so it sits flush against the window's right edge.
  EXPECT_EQ(f->Image1->Left(), 919 - 447);
  EXPECT_TRUE(f->Image1->Stretch());
  struct Geometry {
    ui::TControl* c;
    int left, top, width, height;
  } geometry[] = {{f->Image2, 180, 57, 105, 105},
                  {f->Label1, 110, 184, 247, 73},
                  {f->btnEntrar, 110, 408, 247, 33},
                  {f->Button1, 840, 496, 71, 31}};
  for (auto& g : geometry) {
    EXPECT_EQ(g.c->Left(), g.left) << g.c->Name();
    EXPECT_EQ(g.c->Top(), g.top) << g.c->Name();
    EXPECT_EQ(g.c->Width(), g.width) << g.c->Name();
    EXPECT_EQ(g.c->Height(), g.height) << g.c->Name();
  }
  EXPECT_EQ(f->edtLogin->Left(), 110);
  EXPECT_EQ(f->edtLogin->Top(), 303);
  EXPECT_EQ(f->edtSenha->Top(), 359);
  EXPECT_EQ(f->edtLogin->Width(), 247);
  EXPECT_LT(f->lblLogin->Top(), f->edtLogin->Top());
  EXPECT_LT(f->lblSenha->Top(), f->edtSenha->Top());
  EXPECT_EQ(f->Label1->Caption(), "Digite seu nome de usuário e senha para entrar");
  EXPECT_TRUE(f->Label1->WordWrap());
  EXPECT_EQ(f->btnEntrar->Caption(), "Entrar");
  EXPECT_EQ(f->Button1->Caption(), "Sair");
  EXPECT_FALSE(f->Image2->Picture().Empty());
  // The tab order reaches Entrar before the password field.
  EXPECT_EQ(f->edtLogin->TabOrder(), 0);
  EXPECT_EQ(f->btnEntrar->TabOrder(), 1);
  EXPECT_EQ(f->edtSenha->TabOrder(), 2);
  EXPECT_EQ(f->Button1->TabOrder(), 3);
  f->Free();
}

// Logins are case-sensitive and are not trimmed, so a trailing space is refused. An empty login is
// reported before the password is looked at.
TEST_F(LoginTest, CredentialCases) {
  struct Case {
    const char* name;
    const char* password;
    bool accepted;
    std::vector<std::string> messages;
  } cases[] = {
      {"ketil", "ketil", true, {}},
      {"bryn", "bryn", true, {}},
      {"ketil", "bryn", false, {"Usuário ou Senha não confere!"}},
      {"KETIL", "KETIL", false, {"Usuário ou Senha não confere!"}},
      {"ketil ", "ketil", false, {"Usuário ou Senha não confere!"}},
      {"", "", false, {"Informe o Login"}},
      {"", "ketil", false, {"Informe o Login"}},
      {"ketil", "", false, {"Informe a senha"}},
  };
  DM = new TDM(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.password);
    // Resetting per case makes Messages() hold only this case's boxes.
    headless().Reset();
    TfLogin* f = core::Create<TfLogin>(nullptr);
    bool stillOpen = false;
    // OnModal runs inside ShowModal. A ModalResult still at mrNone after the click means the
    // window refused and stayed open. The test then cancels it itself so that ShowModal returns.
    headless().OnModal = [&](ui::TCustomForm& form) {
      ui::TypeInto(ui::Find<ui::TEdit>(form, "edtLogin"), c.name);
      ui::TypeInto(ui::Find<ui::TEdit>(form, "edtSenha"), c.password);
      ui::ClickOn(form, "btnEntrar");
      stillOpen = form.ModalResult() == ui::mrNone;
      if (stillOpen) {
        // The fields are left as typed.
        EXPECT_EQ(f->edtLogin->Text(), c.name);
        EXPECT_EQ(f->edtSenha->Text(), c.password);
        form.SetModalResult(ui::mrCancel);
      }
    };
    f->ShowModal();
    EXPECT_EQ(!stillOpen, c.accepted);
    EXPECT_EQ(Messages(), c.messages);
    // A refusal is shown as a warning, with X and Y at -1 for the default position.
    if (!c.messages.empty() && c.messages[0] == "Usuário ou Senha não confere!") {
      auto box = headless().MessageBoxes()[0].Request;
      EXPECT_EQ(box.DlgType, ui::mtWarning);
      EXPECT_EQ(box.X, -1);
      EXPECT_EQ(box.Y, -1);
    }
    f->Free();
  }
}

// Enter in either field presses "Entrar"; Escape does nothing.
TEST_F(LoginTest, EnterPressesEntrarAndEscapeDoesNothing) {
  // Entrar is the default button, which is what lets Enter in either edit press it.
  DM = new TDM(nullptr);
  TfLogin* f = core::Create<TfLogin>(nullptr);
  EXPECT_TRUE(f->btnEntrar->Default());
  struct Case {
    const char* field;
    const char* password;
    std::vector<std::string> messages;
    bool closed;
  } cases[] = {
      {"edtLogin", "ketil", {}, true},
      {"edtSenha", "ketil", {}, true},
      {"edtSenha", "errada", {"Usuário ou Senha não confere!"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " / " + c.password);
    headless().Reset();
    bool closed = false, escapeKept = false;
    headless().OnModal = [&](ui::TCustomForm& form) {
      // Only the password is typed; the login keeps the text the window was created with.
      ui::TypeInto(*f->edtSenha, c.password);
      auto& field = ui::Find<ui::TEdit>(form, c.field);
      field.SetFocus();
      // Escape is sent first; the window must still be open and no message may have appeared.
      field.KeyDownFromUser(ui::VK_ESCAPE, 0);
      escapeKept = form.ModalResult() == ui::mrNone && headless().MessageBoxes().empty();
      // KeyDownFromUser returns true when the key is handled, here by pressing Entrar.
      EXPECT_TRUE(field.KeyDownFromUser(ui::VK_RETURN, 0));
      closed = form.ModalResult() != ui::mrNone;
      // A refused login leaves the window open, so the test closes it to end ShowModal.
      if (!closed) form.SetModalResult(ui::mrCancel);
    };
    f->ShowModal();
    EXPECT_TRUE(escapeKept);
    EXPECT_EQ(closed, c.closed);
    EXPECT_EQ(Messages(), c.messages);
  }
  f->Free();
}

TEST_F(LoginTest, TheAccountThatLoggedInIsTheDataModulesWithItsProfile) {
  DM = new TDM(nullptr);
  // Before any login, the module holds no logged-in account.
  EXPECT_FALSE(DM->Conta().Logada());
  TfLogin* f = core::Create<TfLogin>(nullptr);
  // The desktop keeps its prefilled fields.
  EXPECT_EQ(f->edtLogin->Text(), "ketil");
  EXPECT_EQ(f->edtSenha->Text(), "ketil");
  headless().OnModal = [](ui::TCustomForm& form) {
    ui::TypeInto(ui::Find<ui::TEdit>(form, "edtLogin"), "bryn");
    ui::TypeInto(ui::Find<ui::TEdit>(form, "edtSenha"), "bryn");
    ui::ClickOn(form, "btnEntrar");
  };
  f->ShowModal();
  f->Free();
  EXPECT_EQ(DM->Conta().Login, "bryn");
  EXPECT_EQ(DM->Conta().Perfil, "Administrador");
  // ContaAtual() and the module's account refer to the same account, which, with the administrator
  // profile, may manage accounts.
  EXPECT_EQ(ContaAtual().Id, DM->Conta().Id);
  EXPECT_TRUE(ContaAtual().Pode(TPermissao::Contas));
}

TEST_F(LoginTest, ATemporaryPasswordIsReplacedInTheLoginWindowBeforeTheProgramGoesOn) {
  // The account is created before the module, with a password that the login must treat as
  // temporary.
  const int64_t id =
      CriarConta(TNovaConta{"nova.atendente", "", "Atendente", "temporaria-1", true}, TOrigem{});
  DM = new TDM(nullptr);
  TfLogin* f = core::Create<TfLogin>(nullptr);
  // The new-password edits and their labels stay hidden until a temporary password is accepted.
  for (ui::TControl* c : {static_cast<ui::TControl*>(f->edtNovaSenha),
                          static_cast<ui::TControl*>(f->edtConfirmaSenha),
                          static_cast<ui::TControl*>(f->lblNovaSenha),
                          static_cast<ui::TControl*>(f->lblConfirmaSenha)})
    EXPECT_FALSE(c->Visible()) << c->Name();
  EXPECT_EQ(f->edtNovaSenha->PasswordChar(), U'*');
  EXPECT_EQ(f->edtConfirmaSenha->PasswordChar(), U'*');
  struct Attempt {
    const char* nova;
    const char* confirmacao;
    const char* message;  // null: accepted
  } attempts[] = {
      {"", "", "Informe a nova senha"},
      {"senha-nova-1", "senha-nova-2", "A nova senha e a confirmação não conferem."},
      {"temporaria-1", "temporaria-1", "A nova senha precisa ser diferente da temporária."},
      {"curta", "curta", "A nova senha precisa ter pelo menos 8 caracteres."},
      {"senha-nova-1", "senha-nova-1", nullptr},
  };
  std::vector<std::string> seen;
  bool asked = false;
  // The whole exchange happens in one modal run: the login first, then every attempt at a new
  // password in the same window.
  headless().OnModal = [&](ui::TCustomForm& form) {
    ui::TypeInto(ui::Find<ui::TEdit>(form, "edtLogin"), "nova.atendente");
    ui::TypeInto(ui::Find<ui::TEdit>(form, "edtSenha"), "temporaria-1");
    ui::ClickOn(form, "btnEntrar");
    // The right temporary password: the window asks for a new one, twice,
    // in place of the name and the password.
    asked = f->TrocandoSenha() && form.ModalResult() == ui::mrNone;
    EXPECT_EQ(Messages(),
              std::vector<std::string>{
                  "Sua senha é temporária e precisa ser trocada. Digite a nova senha duas vezes."});
    EXPECT_TRUE(f->edtNovaSenha->Visible());
    EXPECT_TRUE(f->edtConfirmaSenha->Visible());
    EXPECT_FALSE(f->edtLogin->Visible());
    EXPECT_FALSE(f->edtSenha->Visible());
    // The account is not logged in until a new password is accepted.
    EXPECT_FALSE(DM->Conta().Logada());
    for (const Attempt& a : attempts) {
      headless().Reset();
      ui::TypeInto(*f->edtNovaSenha, a.nova);
      ui::TypeInto(*f->edtConfirmaSenha, a.confirmacao);
      ui::ClickOn(form, "btnEntrar");
      // Only the last attempt closes the window. The earlier ones are refused as empty,
      // mismatched, equal to the temporary password, or shorter than 8 characters ("curta" has 5).
      EXPECT_EQ(form.ModalResult() != ui::mrNone, a.message == nullptr) << a.nova;
      for (const std::string& m : Messages()) seen.push_back(m);
    }
  };
  f->ShowModal();
  f->Free();
  EXPECT_TRUE(asked);
  EXPECT_EQ(seen, (std::vector<std::string>{"Informe a nova senha",
                                            "A nova senha e a confirmação não conferem.",
                                            "A nova senha precisa ser diferente da temporária.",
                                            "A nova senha precisa ter pelo menos 8 caracteres."}));
  EXPECT_EQ(DM->Conta().Id, id);
  // The new password now authenticates and the temporary one is refused.
  EXPECT_EQ(Autenticar("nova.atendente", "senha-nova-1", TOrigem{}).Resultado,
            TResultadoLogin::Aceito);
  EXPECT_EQ(Autenticar("nova.atendente", "temporaria-1", TOrigem{}).Resultado,
            TResultadoLogin::Recusado);
}

// With DM already set, creating the window neither replaces the module nor owns a module of its
// own.
TEST_F(LoginTest, CreatingTheFormWithTheDataModuleSetKeepsOneDataModule) {
  DM = new TDM(nullptr);
  TDM* before = DM;
  TfLogin* f = core::Create<TfLogin>(nullptr);
  EXPECT_EQ(DM, before);
  for (int i = 0; i < f->ComponentCount(); ++i)
    EXPECT_EQ(dynamic_cast<TDM*>(f->Components(i)), nullptr);
  f->Free();
}

// ProgramStart shows the login, then the menu, and returns 0 after the menu closes. fLogin, fMenu
// and FTDI are cleared again, while DM remains until TearDown frees it.
TEST_F(LoginTest, StartUpLogsInOpensTheDataSetsAndRunsTheMenu) {
  headless().OnModal = [](ui::TCustomForm& form) {
    EXPECT_NE(DM, nullptr);  // published before the creation handler ran
    if (&form == fLogin) {
      // The login's edits start with the same user and password, so a click alone logs in.
      ui::ClickOn(form, "btnEntrar");  // both fields start with "ketil"
      return;
    }
    // The menu runs once the datasets are open.
    EXPECT_EQ(fLogin, nullptr);
    EXPECT_EQ(fMenu, &form);
    EXPECT_NE(FTDI, nullptr);
    EXPECT_TRUE(DM->qryLisSolicitacao->Active());
    EXPECT_FALSE(DM->qrySolicitacao->Active());
    ui::ClickOn(form, "btnFechar");  // "Sair"
  };
  EXPECT_EQ(ProgramStart(), 0);
  EXPECT_EQ(ui::Application->Title(), "Tamblo");
  EXPECT_EQ(headless().ModalForms(), (std::vector<std::string>{"fLogin", "fMenu"}));
  EXPECT_EQ(fLogin, nullptr);
  EXPECT_EQ(fMenu, nullptr);
  EXPECT_EQ(FTDI, nullptr);
  EXPECT_TRUE(ui::Application->Terminated());
  ASSERT_NE(DM, nullptr);
  EXPECT_TRUE(headless().MessageBoxes().empty());
}

TEST_F(LoginTest, SairEndsTheProgram) {
  // Clicking Sair on the login window ends the program without logging in.
  headless().OnModal = [](ui::TCustomForm& form) { ui::ClickOn(form, "Button1"); };
  EXPECT_EQ(ProgramStart(), 0);
  EXPECT_TRUE(ui::Application->Terminated());
  EXPECT_EQ(fLogin, nullptr);
  // The menu is created and freed, but its modal run ends at once.
  EXPECT_EQ(headless().ModalForms(), std::vector<std::string>{"fLogin"});
  EXPECT_EQ(fMenu, nullptr);
  EXPECT_TRUE(headless().MessageBoxes().empty());
}

TEST_F(LoginTest, UnreachableDatabaseIsReportedAndNoWindowOpens) {
  DatabaseConfig().Host = "127.0.0.1";
  DatabaseConfig().Path = "/tmp/tamblo-firebird/nao-existe.fdb";
  // A failed connection returns 1, leaves DM empty and opens no window. Exactly one error box
  // appears, whose text starts with the prefix: rfind at position 0 returning 0 is a starts-with
  // test.
  EXPECT_EQ(ProgramStart(), 1);
  EXPECT_EQ(DM, nullptr);
  EXPECT_TRUE(headless().ModalForms().empty());
  auto boxes = headless().MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Request.DlgType, ui::mtError);
  EXPECT_EQ(boxes[0].Request.Text.rfind("Não foi possível conectar ao banco de dados", 0), 0u)
      << boxes[0].Request.Text;
}
