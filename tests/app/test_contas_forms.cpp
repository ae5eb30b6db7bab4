// The accounts' forms headless on a real database: the menu of each profile
// (its entries enabled as the profile allows, and each handler refusing what
// it does not allow even when called directly), "Cad Usuários" (a new
// account with its temporary password, edits, deactivation, a password
// reset, the refusals), "Tipos de Usuário", "Configurações" (the change of
// one's own password), the access log's form with its date filter, and who
// registered and last changed a request, shown in the request form.
#include <gtest/gtest.h>

#include <cmath>

#include "app/uCadPrefeitura.h"
#include "app/uCadSituacao.h"
#include "app/uCadTipoSolicitacao.h"
#include "app/uCadTipoUnidade.h"
#include "app/uCadTipoUsuario.h"
#include "app/uCadUnidades.h"
#include "app/uCadUsuarios.h"
#include "app/uConfiguracoes.h"
#include "app/uContas.h"
#include "app/uLisSolicitacoes.h"
#include "app/uLogAcessos.h"
#include "app/uSolicitacao.h"
#include "tests/app/AppTestSupport.h"

using namespace app;
using app_testing::AppFixture;

namespace {

// The refusal every handler and button gives when the account's profile lacks the permission.
const char* const kRecusa = "Seu perfil não permite esta operação.";
// The refusal of any save that would leave no active account whose profile may manage accounts and
// profiles.
const char* const kSemGerente =
    "Ao menos uma conta ativa precisa ter um perfil que gerencie contas e perfis.";

// Fixture over one database shared by the suite. Its setup adds a Cadastrador profile with
// PODE_CADASTROS set, and three accounts with kSenha and no change required. Tests share this
// state, and several put back what they change.
class ContasForms : public app_testing::SharedDatabaseTest<> {
 protected:
  static void SetUpTestSuite() {
    SharedDatabaseTest::SetUpTestSuite();
    DatabaseConfig().Host = Shared->Host();
    DatabaseConfig().Path = Shared->Path();
    DatabaseConfig().Port = Shared->Port();
    Shared->Exec("INSERT INTO PERFIL (NOME_PERFIL, PODE_CADASTROS) VALUES ('Cadastrador', 1)");
    for (auto [login, perfil] :
         {std::pair{"atendente1", "Atendente"}, std::pair{"cadastrador1", "Cadastrador"},
          std::pair{"trocasenha1", "Atendente"}})
      CriarConta(TNovaConta{login, "", perfil, kSenha, false}, TOrigem{});
  }
  static inline const std::string kSenha = "senha-inicial-1";

  // The temporary password a message gives ("...: XXXXXXXXXXXX. Ela ...").
  static std::string SenhaDaMensagem(const std::string& AMensagem) {
    size_t at = AMensagem.find(": ", AMensagem.find("emporária"));
    if (at == std::string::npos) return "";
    at += 2;
    return AMensagem.substr(at, AMensagem.find('.', at) - at);
  }
  // A desktop login, with no address; only the result is kept.
  static TResultadoLogin Login(const std::string& ALogin, const std::string& ASenha) {
    return Autenticar(ALogin, ASenha, TOrigem{}).Resultado;
  }
  static std::string Scalar(const std::string& ASQL) { return Shared->Scalar(ASQL); }
  // Chooses an entry of a list the way a user does.
  static void Pick(ui::TCustomComboBox& AList, const std::string& AText) {
    int index = AList.Items().IndexOf(AText);
    ASSERT_GE(index, 0) << AText;
    AList.SetFocus();
    AList.SelectByUser(index);
  }
};

// A menu entry: its side button (if it has one), its menu bar item (if it
// has one), the handler behind both, what it needs and the form it opens.
struct TEntrada {
  const char* Nome;
  // Pointer to the TfMenu member holding the menu bar item, applied to a menu with .*.
  ui::TMenuItem* TfMenu::*Item;
  // The click handler, called directly to show it checks the permission itself.
  void (TfMenu::*Handler)(core::TComponent*);
  TPermissao Permissao;
  const core::TClassInfo* Form;
};

}  // namespace

TEST_F(ContasForms, EachProfileSeesItsEntriesEnabledAndNoHandlerOpensWhatItMayNot) {
  // Nine entries, each with the permission that enables it and the form class its handler must
  // open when allowed.
  const TEntrada entradas[] = {
      {"Prefeitura", &TfMenu::Prefeitura1, &TfMenu::Prefeitura1Click, TPermissao::Cadastros,
       &TfCadPrefeitura::StaticClass()},
      {"Unidades", &TfMenu::Prefeitura2, &TfMenu::Prefeitura2Click, TPermissao::Cadastros,
       &TfCadUnidades::StaticClass()},
      {"Tipo de Unidade", &TfMenu::TipoDeUnidade1, &TfMenu::TipoDeUnidade1Click,
       TPermissao::Cadastros, &TfCadTipoUnidade::StaticClass()},
      {"Tipo de Solicitação", &TfMenu::ipodeSolicitao1, &TfMenu::ipodeSolicitao1Click,
       TPermissao::Cadastros, &TfCadTipoSolicitacao::StaticClass()},
      {"Situação", &TfMenu::SituaodeSolicitao1, &TfMenu::SituaodeSolicitao1Click,
       TPermissao::Cadastros, &TfCadSituacao::StaticClass()},
      {"Gerenciamento", &TfMenu::GerenciamentodeSolicitaes1,
       &TfMenu::GerenciamentodeSolicitaes1Click, TPermissao::Solicitacoes,
       &TfLisSolicitacoes::StaticClass()},
      {"Cad Usuários", &TfMenu::CadastrodeUsurios1, &TfMenu::CadastrodeUsurios1Click,
       TPermissao::Contas, &TfCadUsuarios::StaticClass()},
      {"Tipos de Usuário", &TfMenu::iposdeUsurio1, &TfMenu::iposdeUsurio1Click, TPermissao::Contas,
       &TfCadTipoUsuario::StaticClass()},
      {"Registro de Acessos", &TfMenu::RegistrodeAcessos1, &TfMenu::RegistrodeAcessos1Click,
       TPermissao::Contas, &TfLogAcessos::StaticClass()},
  };
  // The side buttons of the same entries.
  const std::pair<const char*, ui::TSpeedButton * TfMenu::*> botoes[] = {
      {"Prefeitura", &TfMenu::SpeedButton6},      {"Unidades", &TfMenu::SpeedButton7},
      {"Tipo de Unidade", &TfMenu::SpeedButton8}, {"Tipo de Solicitação", &TfMenu::SpeedButton9},
      {"Situação", &TfMenu::SpeedButton10},       {"Gerenciamento", &TfMenu::SpeedButton4},
      {"Cad Usuários", &TfMenu::SpeedButton1},    {"Tipos de Usuário", &TfMenu::SpeedButton3}};

  // The seeded account with every permission, an Atendente allowed requests only, and a
  // Cadastrador allowed registers only.
  struct {
    const char* Login;
    bool Contas, Cadastros, Solicitacoes;
  } perfis[] = {{"ketil", true, true, true},
                {"atendente1", false, false, true},
                {"cadastrador1", false, true, false}};
  for (const auto& perfil : perfis) {
    SCOPED_TRACE(perfil.Login);
    // A fresh fixture per profile, logged in as that login.
    AppFixture app(*Shared, perfil.Login);
    TfMenu& menu = *app.Menu;
    ASSERT_EQ(ContaAtual().Login, perfil.Login);
    auto pode = [&](TPermissao p) {
      return p == TPermissao::Contas      ? perfil.Contas
             : p == TPermissao::Cadastros ? perfil.Cadastros
                                          : perfil.Solicitacoes;
    };
    for (const TEntrada& e : entradas) {
      SCOPED_TRACE(e.Nome);
      const bool permitido = pode(e.Permissao);
      EXPECT_EQ((menu.*e.Item)->Enabled(), permitido);
      for (auto [nome, botao] : botoes)
        if (std::string(nome) == e.Nome) {
          EXPECT_EQ((menu.*botao)->Enabled(), permitido);
        }
      // The handler itself, as a crafted event past a disabled entry would
      // reach it.
      AppFixture::Headless().ClearRecords();
      try {
        (menu.*e.Handler)(nullptr);
      } catch (const core::EAbort&) {
      }
      if (permitido) {
        // Allowed: exactly one tab of the expected form class and no message. The tab is closed so
        // the next entry starts with none.
        ASSERT_EQ(AppFixture::Tabs().size(), 1u);
        EXPECT_EQ(&FTDI->Formulario(0)->ClassType(), e.Form);
        EXPECT_TRUE(AppFixture::Messages().empty());
        FTDI->Fechar(false);
      } else {
        // Refused: no tab and exactly one kRecusa message.
        EXPECT_TRUE(AppFixture::Tabs().empty());
        EXPECT_EQ(AppFixture::Messages(), std::vector<std::string>{kRecusa});
      }
    }
    // Every account has its own settings.
    EXPECT_TRUE(menu.SpeedButton12->Enabled());
    // The settings button opens one tab whose label names the logged-in login; btnSair closes it
    // again.
    ui::ClickOn(menu, "SpeedButton12");
    ASSERT_EQ(AppFixture::Tabs().size(), 1u);
    auto* config = AppFixture::Active<TfConfiguracoes>();
    ASSERT_NE(config, nullptr);
    EXPECT_NE(config->lblConta->Caption().find(perfil.Login), std::string::npos);
    ui::ClickOn(*config, "btnSair");
    EXPECT_TRUE(AppFixture::Tabs().empty());
  }
}

TEST_F(ContasForms, AnOpenFormAsksTheDatabaseWhetherItsButtonsMayStillRun) {
  // Forms opened while the account could: its profile losing the
  // permissions, or the account deactivated, refuses their buttons at once.
  Shared->Exec(
      "INSERT INTO PERFIL (NOME_PERFIL, PODE_CADASTROS, PODE_SOLICITACOES) VALUES ('Mutável', 1, "
      "1)");
  // A profile of its own, so changing it leaves the suite's other profiles alone.
  CriarConta(TNovaConta{"mutavel1", "", "Mutável", kSenha, false}, TOrigem{});
  struct {
    const char* Caso;
    const char* Muda;
    const char* Volta;
  } casos[] = {
      {"perfil sem as permissões",
       "UPDATE PERFIL SET PODE_CADASTROS = 0, PODE_SOLICITACOES = 0 WHERE NOME_PERFIL = 'Mutável'",
       "UPDATE PERFIL SET PODE_CADASTROS = 1, PODE_SOLICITACOES = 1 WHERE NOME_PERFIL = 'Mutável'"},
      {"conta desativada", "UPDATE CONTA SET ATIVA = 0 WHERE LOGIN = 'mutavel1'",
       "UPDATE CONTA SET ATIVA = 1 WHERE LOGIN = 'mutavel1'"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Caso);
    // A fresh fixture per case logs in again while the profile and account still allow everything.
    AppFixture app(*Shared, "mutavel1");
    auto* sit = app.Open<TfCadSituacao>();
    // Allowed while nothing changed.
    ui::ClickOn(*sit, "btnNovo");
    // Before the change, btnNovo puts the dataset into insert.
    EXPECT_EQ(DM->qrySituacao->State(), db::TDataSetState::dsInsert);
    ui::ClickOn(*sit, "btnCancelar");
    Shared->Exec(c.Muda);
    AppFixture::Headless().ClearRecords();
    // After the change, the same open form's button leaves the dataset browsing. The permission is
    // read at the click, not kept from when the form opened.
    ui::ClickOn(*sit, "btnNovo");
    EXPECT_EQ(DM->qrySituacao->State(), db::TDataSetState::dsBrowse);
    auto* lista = app.Open<TfLisSolicitacoes>();
    ui::ClickOn(*lista, "btnNovo");
    ui::ClickOn(*lista, "btnAlterar");
    EXPECT_THROW(app.Menu->SituaodeSolicitao1Click(nullptr), core::EAbort);
    // Four refusals: the situations form's btnNovo, the list's btnNovo and btnAlterar, and the
    // menu handler, which also throws EAbort.
    EXPECT_EQ(AppFixture::Messages(), std::vector<std::string>(4, kRecusa));
    // The refused list buttons opened no modal request form.
    EXPECT_TRUE(AppFixture::Headless().ModalForms().empty());
    // Restored so the next case, and later tests, start from the allowing state.
    Shared->Exec(c.Volta);
  }
}

TEST_F(ContasForms, CadUsuariosCreatesAnAccountWithATemporaryPasswordEditsAndDeactivatesIt) {
  AppFixture app(*Shared);
  auto* f = app.Open<TfCadUsuarios>();
  EXPECT_EQ(f->Caption(), "Cadastro de Usuários");
  EXPECT_TRUE(f->btnNovo->Enabled());
  EXPECT_FALSE(f->btnSalvar->Enabled());
  // The list holds every account; no password hash is ever read.
  EXPECT_EQ(DM->qryConta->RecordCount(), std::stoi(Scalar("SELECT COUNT(*) FROM CONTA")));
  // The dataset has no SENHA_HASH field.
  EXPECT_EQ(DM->qryConta->FindField("SENHA_HASH"), nullptr);
  std::vector<std::string> colunas;
  for (int i = 0; i < f->DBGrid1->Columns().Count(); ++i)
    colunas.push_back(f->DBGrid1->Columns()[i]->Title().Caption);
  EXPECT_EQ(colunas, (std::vector<std::string>{"Id Conta", "Login", "Nome Completo"}));

  ui::ClickOn(*f, "btnNovo");
  EXPECT_TRUE(f->DBCheckBox1->Checked());  // a new account is active
  // DBEdit2 holds the login and DBEdit3 the full name.
  ui::TypeInto(*f->DBEdit2, "maria.souza");
  ui::TypeInto(*f->DBEdit3, "Maria de Souza");
  Pick(*f->DBLookupComboBox1, "Atendente");
  ui::ClickOn(*f, "btnSalvar");
  // Saving a new account shows one message with its temporary password.
  ASSERT_EQ(AppFixture::Messages().size(), 1u);
  const std::string mensagem = AppFixture::Messages()[0];
  const std::string temporaria = SenhaDaMensagem(mensagem);
  EXPECT_EQ(temporaria.size(), 12u) << mensagem;
  EXPECT_EQ(mensagem, "Conta \"maria.souza\" criada. Senha temporária: " + temporaria +
                          ". Ela deverá ser trocada no primeiro acesso.");
  // Stored with its profile, to be changed at the first login; the list
  // shows it as its current row.
  EXPECT_EQ(Scalar("SELECT P.NOME_PERFIL || '|' || C.ATIVA || '|' || C.TROCAR_SENHA || '|' || "
                   "C.NOME_COMPLETO FROM CONTA C JOIN PERFIL P ON P.ID_PERFIL = C.ID_PERFIL "
                   "WHERE C.LOGIN = 'maria.souza'"),
            "Atendente|1|1|Maria de Souza");
  // Back to browsing on the new row, with the must-change box (DBCheckBox2) checked.
  EXPECT_EQ(DM->qryConta->State(), db::TDataSetState::dsBrowse);
  EXPECT_EQ(DM->qryConta->FieldByName("LOGIN").AsString(), "maria.souza");
  EXPECT_TRUE(f->DBCheckBox2->Checked());
  // The shown password logs in only to be changed.
  EXPECT_EQ(Login("maria.souza", temporaria), TResultadoLogin::TrocarSenha);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ACESSO_LOG WHERE EVENTO = 'Conta criada' AND "
                   "LOGIN = 'maria.souza'"),
            "1");

  // Edited: another name and profile; then deactivated, which refuses the login.
  ui::TypeInto(*f->DBEdit3, "Maria de Souza Lima");
  Pick(*f->DBLookupComboBox1, "Administrador");
  ui::ClickOn(*f, "btnSalvar");
  // ID_PERFIL 1 is the Administrador profile picked above.
  EXPECT_EQ(Scalar("SELECT NOME_COMPLETO || '|' || ID_PERFIL FROM CONTA WHERE LOGIN = "
                   "'maria.souza'"),
            "Maria de Souza Lima|1");
  f->DBCheckBox1->SetFocus();
  // Toggling after focusing flips the active box as a click would.
  f->DBCheckBox1->Toggle();
  ui::ClickOn(*f, "btnSalvar");
  EXPECT_EQ(Scalar("SELECT ATIVA FROM CONTA WHERE LOGIN = 'maria.souza'"), "0");
  EXPECT_EQ(Login("maria.souza", temporaria), TResultadoLogin::Recusado);
  // The edit and the deactivation added no message; only the creation's is there.
  EXPECT_EQ(AppFixture::Messages().size(), 1u);
  // A new account may start inactive.
  ui::ClickOn(*f, "btnNovo");
  ui::TypeInto(*f->DBEdit2, "inativa.nova");
  ui::TypeInto(*f->DBEdit3, "Conta Inativa");
  Pick(*f->DBLookupComboBox1, "Atendente");
  f->DBCheckBox1->SetFocus();
  f->DBCheckBox1->Toggle();
  ui::ClickOn(*f, "btnSalvar");
  // Saved inactive and still marked to change its password; a second message gave its temporary
  // password.
  EXPECT_EQ(Scalar("SELECT ATIVA || '|' || TROCAR_SENHA FROM CONTA WHERE LOGIN = 'inativa.nova'"),
            "0|1");
  EXPECT_FALSE(f->DBCheckBox1->Checked());
  EXPECT_EQ(AppFixture::Messages().size(), 2u);
  // Nothing of the password went into the log.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ACESSO_LOG WHERE DETALHE CONTAINING '" + temporaria +
                   "' OR LOGIN CONTAINING '" + temporaria + "'"),
            "0");
}

TEST_F(ContasForms, CadUsuariosRefusesWhatWouldBreakAnAccount) {
  AppFixture app(*Shared);
  auto* f = app.Open<TfCadUsuarios>();
  // Each case either starts a new record with a name and profile (Nova) or edits the account with
  // id 1, then types the login and saves.
  struct {
    const char* Caso;
    bool Nova;
    std::string Login;
    std::string Mensagem;
  } casos[] = {
      {"login em uso (nova)", true, "bryn", "Já existe uma conta com o login \"bryn\"."},
      {"login em uso (edição)", false, "bryn", "Já existe uma conta com o login \"bryn\"."},
      {"espaço no fim", true, "ana ", "O login não pode começar nem terminar com espaço."},
      {"espaço no início", false, " ketil", "O login não pode começar nem terminar com espaço."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Caso);
    AppFixture::Headless().ClearRecords();
    // Count taken first, to show the refused save stored nothing.
    const std::string contas = Scalar("SELECT COUNT(*) FROM CONTA");
    if (c.Nova) {
      ui::ClickOn(*f, "btnNovo");
      ui::TypeInto(*f->DBEdit3, "Alguém");
      Pick(*f->DBLookupComboBox1, "Atendente");
    } else {
      ASSERT_TRUE(DM->qryConta->Locate("LOGIN", std::string("ketil")));
    }
    ui::TypeInto(*f->DBEdit2, c.Login);
    ui::ClickOn(*f, "btnSalvar");
    // Refused with its reason; the record stays as typed, nothing stored.
    EXPECT_EQ(AppFixture::Messages(), std::vector<std::string>{c.Mensagem});
    // The record stays in edit or insert with what was typed until it is cancelled.
    EXPECT_TRUE(IsEditing(DM->qryConta));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM CONTA"), contas);
    ui::ClickOn(*f, "btnCancelar");
  }
  // The refused renames left the account with id 1 as it was.
  EXPECT_EQ(Scalar("SELECT LOGIN FROM CONTA WHERE ID_CONTA = 1"), "ketil");

  // A required field left empty: the data layer's message, nothing stored.
  AppFixture::Headless().ClearRecords();
  ui::ClickOn(*f, "btnNovo");
  ui::TypeInto(*f->DBEdit2, "sem.perfil");
  ui::TypeInto(*f->DBEdit3, "Sem Perfil");
  ui::ClickOn(*f, "btnSalvar");
  // No profile was picked, so the data layer's required-field message shows, not the account
  // rules'.
  EXPECT_EQ(AppFixture::Messages(), std::vector<std::string>{"Campo 'Perfil' deve ter um valor"});
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM CONTA WHERE LOGIN = 'sem.perfil'"), "0");
  ui::ClickOn(*f, "btnCancelar");
}

TEST_F(ContasForms, TheLastActiveAccountThatManagesAccountsStays) {
  AppFixture app(*Shared);
  auto* usuarios = app.Open<TfCadUsuarios>();
  // Counts active accounts whose profile may manage accounts.
  const std::string gerentes =
      "SELECT COUNT(*) FROM CONTA C JOIN PERFIL P ON P.ID_PERFIL = C.ID_PERFIL "
      "WHERE C.ATIVA = 1 AND P.PODE_CONTAS = 1";
  // Leave ketil as the only manager: the other managers lose the profile.
  Shared->Exec("UPDATE CONTA SET ID_PERFIL = 2 WHERE LOGIN <> 'ketil' AND ID_PERFIL = 1");
  ASSERT_EQ(Scalar(gerentes), "1");
  // Reopened so the form's list reads the changed rows.
  ui::ClickOn(*usuarios, "btnSair");
  usuarios = app.Open<TfCadUsuarios>();
  ASSERT_TRUE(DM->qryConta->Locate("LOGIN", std::string("ketil")));

  // Deactivating it, or giving it a profile that may not manage: refused.
  usuarios->DBCheckBox1->SetFocus();
  usuarios->DBCheckBox1->Toggle();
  ui::ClickOn(*usuarios, "btnSalvar");
  // Deactivating the only manager is refused.
  EXPECT_EQ(AppFixture::Messages(), std::vector<std::string>{kSemGerente});
  ui::ClickOn(*usuarios, "btnCancelar");
  Pick(*usuarios->DBLookupComboBox1, "Atendente");
  ui::ClickOn(*usuarios, "btnSalvar");
  // A profile without account management for it is refused too; messages accumulate, one per
  // refusal.
  EXPECT_EQ(AppFixture::Messages(), std::vector<std::string>(2, kSemGerente));
  ui::ClickOn(*usuarios, "btnCancelar");

  // Nor may its profile stop managing accounts.
  auto* perfis = app.Open<TfCadTipoUsuario>();
  ASSERT_TRUE(DM->qryPerfil->Locate("NOME_PERFIL", std::string("Administrador")));
  perfis->chkPodeContas->SetFocus();
  perfis->chkPodeContas->Toggle();
  ui::ClickOn(*perfis, "btnSalvar");
  // Taking the permission from the profile the only manager holds is refused as well.
  EXPECT_EQ(AppFixture::Messages(), std::vector<std::string>(3, kSemGerente));
  ui::ClickOn(*perfis, "btnCancelar");
  EXPECT_EQ(Scalar(gerentes), "1");
  EXPECT_EQ(Scalar("SELECT PODE_CONTAS FROM PERFIL WHERE ID_PERFIL = 1"), "1");
  // A second account on profile 1 makes a second manager.
  Shared->Exec("UPDATE CONTA SET ID_PERFIL = 1 WHERE LOGIN = 'bryn'");

  // With a second manager, the first may be deactivated (and back).
  ui::ClickOn(*perfis, "btnSair");
  usuarios = app.Open<TfCadUsuarios>();
  ASSERT_TRUE(DM->qryConta->Locate("LOGIN", std::string("ketil")));
  usuarios->DBCheckBox1->SetFocus();
  usuarios->DBCheckBox1->Toggle();
  ui::ClickOn(*usuarios, "btnSalvar");
  // Allowed now: no new message and the account is inactive. It is made active again straight in
  // the table for later tests.
  EXPECT_EQ(AppFixture::Messages().size(), 3u);
  EXPECT_EQ(Scalar("SELECT ATIVA FROM CONTA WHERE LOGIN = 'ketil'"), "0");
  Shared->Exec("UPDATE CONTA SET ATIVA = 1 WHERE LOGIN = 'ketil'");
}

TEST_F(ContasForms, RedefinirSenhaGivesANewTemporaryPasswordAfterAskingFirst) {
  CriarConta(TNovaConta{"esquecida", "Conta Esquecida", "Atendente", kSenha, false}, TOrigem{});
  AppFixture app(*Shared);
  auto* f = app.Open<TfCadUsuarios>();
  ASSERT_TRUE(DM->qryConta->Locate("LOGIN", std::string("esquecida")));
  // The answers to the two confirmations, in turn: No, then Yes.
  std::vector<ui::TModalResult> respostas{ui::mrNo, ui::mrYes};
  AppFixture::Headless().OnMessageBox = [&](const ui::TMessageBoxRequest& r) {
    // Only boxes starting with "Gerar" take an answer from the queue; every other box gets OK.
    if (r.Text.rfind("Gerar", 0) != 0) return ui::mrOk;
    ui::TModalResult a = respostas.front();
    respostas.erase(respostas.begin());
    return a;
  };
  // "Não": nothing changes.
  ui::ClickOn(*f, "btnRedefinirSenha");
  EXPECT_EQ(AppFixture::Messages(),
            std::vector<std::string>{
                "Gerar uma senha temporária para \"esquecida\"? A senha atual deixará de valer."});
  // After No the old password still works.
  EXPECT_EQ(Login("esquecida", kSenha), TResultadoLogin::Aceito);
  // "Sim": the new temporary password, shown once, replaces the old one.
  ui::ClickOn(*f, "btnRedefinirSenha");
  // Three messages: the first question, the second question, and the new password.
  ASSERT_EQ(AppFixture::Messages().size(), 3u);
  const std::string mensagem = AppFixture::Messages()[2];
  const std::string temporaria = SenhaDaMensagem(mensagem);
  EXPECT_EQ(mensagem, "Nova senha temporária de \"esquecida\": " + temporaria +
                          ". Ela deverá ser trocada no próximo acesso.");
  EXPECT_EQ(Login("esquecida", kSenha), TResultadoLogin::Recusado);
  EXPECT_EQ(Login("esquecida", temporaria), TResultadoLogin::TrocarSenha);
  // The reset marks the account to change its password, which the must-change box shows.
  EXPECT_TRUE(f->DBCheckBox2->Checked());
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ACESSO_LOG WHERE EVENTO = 'Senha redefinida' AND "
                   "LOGIN = 'esquecida'"),
            "1");
  // Not while the record is being edited.
  ui::TypeInto(*f->DBEdit3, "Outro Nome");
  // With the record in edit, the reset is refused before any question.
  ui::ClickOn(*f, "btnRedefinirSenha");
  EXPECT_EQ(AppFixture::Messages().back(),
            "Salve ou cancele as alterações antes de redefinir a senha.");
  ui::ClickOn(*f, "btnCancelar");
}

TEST_F(ContasForms, TiposDeUsuarioCreatesAndEditsProfilesWithTheirPermissions) {
  AppFixture app(*Shared);
  auto* f = app.Open<TfCadTipoUsuario>();
  EXPECT_EQ(f->Caption(), "Cadastro de Tipos de Usuário");
  // The seeded profiles and what they allow.
  ASSERT_TRUE(DM->qryPerfil->Locate("NOME_PERFIL", std::string("Atendente")));
  EXPECT_FALSE(f->chkPodeContas->Checked());
  EXPECT_FALSE(f->chkPodeCadastros->Checked());
  EXPECT_TRUE(f->chkPodeSolicitacoes->Checked());
  EXPECT_FALSE(f->chkPodeRelatorios->Checked());
  EXPECT_FALSE(f->chkPodeVerSigilosas->Checked());
  ASSERT_TRUE(DM->qryPerfil->Locate("NOME_PERFIL", std::string("Administrador")));
  for (ui::TDBCheckBox* c : {f->chkPodeContas, f->chkPodeCadastros, f->chkPodeSolicitacoes,
                             f->chkPodeRelatorios, f->chkPodeVerSigilosas})
    EXPECT_TRUE(c->Checked()) << c->Name();

  // A new profile: requests and confidential requesters only.
  ui::ClickOn(*f, "btnNovo");
  ui::TypeInto(*f->DBEdit2, "Ouvidor");
  // A new profile starts with every box unchecked, so toggling two gives exactly those two.
  for (ui::TDBCheckBox* c : {f->chkPodeSolicitacoes, f->chkPodeVerSigilosas}) {
    c->SetFocus();
    c->Toggle();
  }
  ui::ClickOn(*f, "btnSalvar");
  EXPECT_TRUE(AppFixture::Messages().empty());
  // Digits in order: accounts, registers, requests, reports, confidential requesters. So "00101"
  // means requests and confidential only.
  EXPECT_EQ(Scalar("SELECT PODE_CONTAS || PODE_CADASTROS || PODE_SOLICITACOES || "
                   "PODE_RELATORIOS || PODE_VER_SIGILOSAS FROM PERFIL WHERE NOME_PERFIL = "
                   "'Ouvidor'"),
            "00101");
  // An account with it can do what it says.
  CriarConta(TNovaConta{"ouvidor1", "", "Ouvidor", kSenha, false}, TOrigem{});
  // A profile made in the form takes effect for an account created with it.
  const TContaAtual ouvidor = LerConta(IdDaConta("ouvidor1"));
  EXPECT_TRUE(ouvidor.Pode(TPermissao::VerSigilosas));
  EXPECT_TRUE(ouvidor.Pode(TPermissao::Solicitacoes));
  EXPECT_FALSE(ouvidor.Pode(TPermissao::Cadastros));

  // Edited: reports too. A name in use is refused.
  f->chkPodeRelatorios->SetFocus();
  f->chkPodeRelatorios->Toggle();
  ui::ClickOn(*f, "btnSalvar");
  EXPECT_EQ(Scalar("SELECT PODE_RELATORIOS FROM PERFIL WHERE NOME_PERFIL = 'Ouvidor'"), "1");
  // Renaming to an existing profile's name is refused.
  ui::TypeInto(*f->DBEdit2, "Atendente");
  ui::ClickOn(*f, "btnSalvar");
  EXPECT_EQ(AppFixture::Messages(),
            std::vector<std::string>{"Já existe um perfil com o nome \"Atendente\"."});
  ui::ClickOn(*f, "btnCancelar");
  ui::ClickOn(*f, "btnNovo");
  ui::TypeInto(*f->DBEdit2, "Administrador");
  ui::ClickOn(*f, "btnSalvar");
  // A new profile with an existing name is refused too: the second message.
  EXPECT_EQ(AppFixture::Messages().size(), 2u);
  ui::ClickOn(*f, "btnCancelar");
  // Still exactly one profile of each name.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM PERFIL WHERE NOME_PERFIL IN ('Atendente', "
                   "'Administrador')"),
            "2");
}

TEST_F(ContasForms, ConfiguracoesChangesOwnPasswordByItsRules) {
  // Logged in as the account made for this test, so its password change touches no other test's
  // login.
  AppFixture app(*Shared, "trocasenha1");
  ui::ClickOn(*app.Menu, "SpeedButton12");
  auto* f = AppFixture::Active<TfConfiguracoes>();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Caption(), "Configurações");
  // With no full name stored, the login is shown in both places.
  EXPECT_EQ(f->lblConta->Caption(), "Conta: trocasenha1 (trocasenha1), perfil Atendente");
  for (ui::TEdit* e : {f->edtSenhaAtual, f->edtNovaSenha, f->edtConfirmaSenha})
    EXPECT_EQ(e->PasswordChar(), U'*');
  // Cases run in order on the same form. All but the last are refused, so the current password
  // stays kSenha until the last case changes it.
  struct {
    const char* Atual;
    const char* Nova;
    const char* Confirmacao;
    const char* Mensagem;
  } casos[] = {
      {"", "nova-senha-1", "nova-senha-1", "Informe a senha atual"},
      {"senha-inicial-1", "", "", "Informe a nova senha"},
      {"errada-123", "nova-senha-1", "nova-senha-1", "A senha atual não confere."},
      {"senha-inicial-1", "nova-senha-1", "nova-senha-2",
       "A nova senha e a confirmação não conferem."},
      {"senha-inicial-1", "curta", "curta", "A nova senha precisa ter pelo menos 8 caracteres."},
      {"senha-inicial-1", "trocasenha1", "trocasenha1",
       "A nova senha não pode ser igual ao login."},
      {"senha-inicial-1", "senha-inicial-1", "senha-inicial-1",
       "A nova senha precisa ser diferente da atual."},
      {"senha-inicial-1", "nova-senha-1", "nova-senha-1", "Senha alterada."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Mensagem);
    AppFixture::Headless().ClearRecords();
    ui::TypeInto(*f->edtSenhaAtual, c.Atual);
    ui::TypeInto(*f->edtNovaSenha, c.Nova);
    ui::TypeInto(*f->edtConfirmaSenha, c.Confirmacao);
    ui::ClickOn(*f, "btnAlterarSenha");
    EXPECT_EQ(AppFixture::Messages(), std::vector<std::string>{c.Mensagem});
  }
  // Changed: the fields emptied, the new password logs in, the old one not.
  EXPECT_EQ(f->edtSenhaAtual->Text(), "");
  EXPECT_EQ(f->edtNovaSenha->Text(), "");
  EXPECT_EQ(Login("trocasenha1", "nova-senha-1"), TResultadoLogin::Aceito);
  EXPECT_EQ(Login("trocasenha1", kSenha), TResultadoLogin::Recusado);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ACESSO_LOG WHERE EVENTO = 'Troca de senha' AND LOGIN = "
                   "'trocasenha1'"),
            "1");
  // The wrong current password was a failure of the account's login, and
  // enough of them make the change wait as a login would.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ACESSO_LOG WHERE EVENTO = 'Falha' AND LOGIN = "
                   "'trocasenha1' AND DETALHE = 'senha atual errada na troca de senha'"),
            "1");
  // Seven more make eight recent failures, a wait of 1000·2^3 = 8000 ms. The change is then
  // refused even with the right current password, with the message a login gets.
  for (int i = 0; i < 7; ++i)
    Shared->Exec(
        "INSERT INTO ACESSO_LOG (EVENTO, LOGIN, ENDERECO) VALUES ('Falha', 'trocasenha1', '')");
  AppFixture::Headless().ClearRecords();
  ui::TypeInto(*f->edtSenhaAtual, "nova-senha-1");
  ui::TypeInto(*f->edtNovaSenha, "outra-senha-1");
  ui::TypeInto(*f->edtConfirmaSenha, "outra-senha-1");
  ui::ClickOn(*f, "btnAlterarSenha");
  ASSERT_EQ(AppFixture::Messages().size(), 1u);
  EXPECT_EQ(AppFixture::Messages()[0].rfind("Muitas tentativas. Tente novamente em ", 0), 0u)
      << AppFixture::Messages()[0];
  // Login and password change share the count, so the login waits too.
  EXPECT_EQ(Login("trocasenha1", "nova-senha-1"), TResultadoLogin::Aguarde);
}

TEST_F(ContasForms, TheAccessLogFormListsTheRowsOfThePeriodNewestFirst) {
  // Rows of three days of 2020, and one of today.
  for (const char* linha :
       {"'2020-03-01 08:00:00', 'Entrada', 'ana'", "'2020-03-02 09:00:00', 'Falha', 'ana'",
        "'2020-03-02 23:59:59', 'Saída', 'ana'", "'2020-03-03 00:00:00', 'Entrada', 'bia'"})
    Shared->Exec(std::string("INSERT INTO ACESSO_LOG (DATA_HORA, EVENTO, LOGIN) VALUES (") + linha +
                 ")");
  AppFixture app(*Shared);
  app.Menu->RegistrodeAcessos1->Click();
  auto* f = AppFixture::Active<TfLogAcessos>();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Caption(), "Registro de Acessos");
  // Opened on the last week: today's rows, none of 2020.
  const db::TDateTime hoje = std::floor(db::Now());
  EXPECT_EQ(f->dtpDtFinal->Date(), hoje);
  EXPECT_EQ(f->dtpDtInicial->Date(), hoje - 6);
  db::TQuery* q = DM->qryAcessoLog;
  EXPECT_GT(q->RecordCount(), 0);
  // Every row listed falls within the period.
  for (q->First(); !q->Eof(); q->Next())
    EXPECT_GE(q->FieldByName("DATA_HORA").AsDateTime(), hoje - 6);

  auto linhas = [&] {
    std::vector<std::string> v;
    for (q->First(); !q->Eof(); q->Next())
      v.push_back(q->FieldByName("EVENTO").AsString() + " " + q->FieldByName("LOGIN").AsString());
    return v;
  };
  struct {
    db::TDateTime Inicio, Fim;
    std::vector<std::string> Linhas;
    const char* Total;
  } casos[] = {
      {db::EncodeDate(2020, 3, 2),
       db::EncodeDate(2020, 3, 2),
       {"Saída ana", "Falha ana"},
       "2 registros"},
      {db::EncodeDate(2020, 3, 1),
       db::EncodeDate(2020, 3, 3),
       {"Entrada bia", "Saída ana", "Falha ana", "Entrada ana"},
       "4 registros"},
      {db::EncodeDate(2020, 3, 3), db::EncodeDate(2020, 3, 4), {"Entrada bia"}, "1 registro"},
      {db::EncodeDate(2020, 2, 1), db::EncodeDate(2020, 2, 29), {}, "0 registros"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Total);
    f->dtpDtInicial->SetDate(c.Inicio);
    f->dtpDtFinal->SetDate(c.Fim);
    ui::ClickOn(*f, "btnBuscar");
    EXPECT_EQ(linhas(), c.Linhas);
    EXPECT_EQ(f->lblTotal->Caption(), c.Total);
  }
  // A period with more rows than the form reads at once: the newest ones,
  // and the label says so.
  Shared->Exec(
      "INSERT INTO ACESSO_LOG (DATA_HORA, EVENTO, LOGIN) SELECT FIRST 1001 "
      "DATEADD(ROW_NUMBER() OVER () SECOND TO TIMESTAMP '2019-05-05 08:00:00'), 'Falha', 'x' "
      "FROM RDB$TYPES A CROSS JOIN RDB$TYPES B");
  ASSERT_EQ(Scalar("SELECT COUNT(*) FROM ACESSO_LOG WHERE DATA_HORA >= '2019-05-05' AND "
                   "DATA_HORA < '2019-05-06'"),
            "1001");
  f->dtpDtInicial->SetDate(db::EncodeDate(2019, 5, 5));
  f->dtpDtFinal->SetDate(db::EncodeDate(2019, 5, 5));
  ui::ClickOn(*f, "btnBuscar");
  // The form reads kLinhasAcessoLog rows, the 1000 of its label.
  EXPECT_EQ(q->RecordCount(), kLinhasAcessoLog);
  q->First();
  const db::TDateTime maisNova = q->FieldByName("DATA_HORA").AsDateTime();
  q->Last();
  EXPECT_GT(maisNova, q->FieldByName("DATA_HORA").AsDateTime());
  // TDateTime is in days, so multiplying by 86400 gives seconds. The newest row is 1001 s after
  // 08:00, the last inserted; the oldest, at 08:00:01, was left out.
  EXPECT_EQ(std::lround((maisNova - db::EncodeDateTime(2019, 5, 5, 8, 0, 0)) * 86400), 1001);
  EXPECT_EQ(f->lblTotal->Caption(), "Os 1000 registros mais recentes do período");

  // A period that ends before it starts is refused.
  AppFixture::Headless().ClearRecords();
  // A period that ends before it starts.
  f->dtpDtInicial->SetDate(db::EncodeDate(2020, 3, 3));
  f->dtpDtFinal->SetDate(db::EncodeDate(2020, 3, 1));
  ui::ClickOn(*f, "btnBuscar");
  EXPECT_EQ(AppFixture::Messages(),
            std::vector<std::string>{"A data inicial não pode ser posterior à data final."});
  // The grid shows the log's columns under their labels.
  std::vector<std::string> colunas;
  for (int i = 0; i < f->dbgAcessos->Columns().Count(); ++i)
    colunas.push_back(f->dbgAcessos->Columns()[i]->Title().Caption);
  EXPECT_EQ(colunas, (std::vector<std::string>{"Data e Hora", "Evento", "Login", "Endereço",
                                               "Servidor", "Navegador", "Detalhe"}));
}

TEST_F(ContasForms, TheRequestFormShowsWhoRegisteredAndWhoLastChangedIt) {
  int64_t id = 0;
  {
    // First a request is created by the Atendente account through the list's modal form.
    AppFixture app(*Shared, "atendente1");
    auto* l = app.Open<TfLisSolicitacoes>();
    // OnModal stands in for the user of each modal form shown next.
    AppFixture::Headless().OnModal = [&](ui::TCustomForm& form) {
      auto& f = dynamic_cast<TfSolicitacao&>(form);
      EXPECT_EQ(f.lblRegistro->Caption(), "Nova solicitação");
      ui::TypeInto(*f.DBEdit3, "Buraco na calçada da escola");
      Pick(*f.DBLookupComboBox2, "Reclamação");
      Pick(*f.DBLookupComboBox3, "Departamento de Trânsito");
      Pick(*f.DBLookupComboBox1, "Aberta");
      Pick(*f.DBLookupComboBox4, "Ana Paula Oliveira");
      ui::ClickOn(f, "btnSalvar");
    };
    ui::ClickOn(*l, "btnNovo");
    ASSERT_TRUE(AppFixture::Messages().empty());
    // The list is left on the saved request, whose id is kept for the later steps.
    id = DM->qryLisSolicitacao->FieldByName("ID_SOLICITACAO").AsLargeInt();
    // Opened again by its author: registered by it, never changed.
    AppFixture::Headless().OnModal = [&](ui::TCustomForm& form) {
      auto& f = dynamic_cast<TfSolicitacao&>(form);
      EXPECT_EQ(f.lblRegistro->Caption().rfind("Registrada por atendente1 (atendente1) em ", 0), 0u)
          << f.lblRegistro->Caption();
      EXPECT_EQ(f.lblAlteracao->Caption(), "Sem alterações");
      ui::ClickOn(f, "btnCancelar");
    };
    ui::ClickOn(*l, "btnAlterar");
  }
  // Changed by another account: both shown, read only.
  AppFixture app(*Shared, "bryn");
  auto* l = app.Open<TfLisSolicitacoes>();
  // A request of the demo data was written by no account.
  ASSERT_TRUE(DM->qryLisSolicitacao->Locate("ID_SOLICITACAO", int64_t{1}));
  AppFixture::Headless().OnModal = [&](ui::TCustomForm& form) {
    auto& f = dynamic_cast<TfSolicitacao&>(form);
    EXPECT_EQ(f.lblRegistro->Caption(), "Registrada por: conta não identificada");
    EXPECT_EQ(f.lblAlteracao->Caption(), "Sem alterações");
    ui::ClickOn(f, "btnCancelar");
  };
  ui::ClickOn(*l, "btnAlterar");
  ASSERT_TRUE(DM->qryLisSolicitacao->Locate("ID_SOLICITACAO", id));
  // The second account saves a change to the request.
  AppFixture::Headless().OnModal = [&](ui::TCustomForm& form) {
    auto& f = dynamic_cast<TfSolicitacao&>(form);
    ui::TypeInto(*f.DBEdit3, "Buraco na calçada da escola (fundo)");
    ui::ClickOn(f, "btnSalvar");
  };
  ui::ClickOn(*l, "btnAlterar");
  ASSERT_TRUE(DM->qryLisSolicitacao->Locate("ID_SOLICITACAO", id));
  // Reopened: registered by the first account, changed by the second, shown with its full name and
  // login.
  AppFixture::Headless().OnModal = [&](ui::TCustomForm& form) {
    auto& f = dynamic_cast<TfSolicitacao&>(form);
    EXPECT_EQ(f.lblRegistro->Caption().rfind("Registrada por atendente1 (atendente1) em ", 0), 0u);
    EXPECT_EQ(f.lblAlteracao->Caption().rfind("Alterada por Bryn Demonstração (bryn) em ", 0), 0u)
        << f.lblAlteracao->Caption();
    ui::ClickOn(f, "btnCancelar");
  };
  ui::ClickOn(*l, "btnAlterar");
  // No message was shown at any point.
  EXPECT_TRUE(AppFixture::Messages().empty());
}
