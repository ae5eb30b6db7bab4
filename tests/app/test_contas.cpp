// Accounts on a real database: password hashes, the login check with its
// access log rows and its limits by login and by address, passwords set and
// changed, the account commands of the program, the account an attachment
// works for (read by the request triggers) and the schema version check.
#include <gtest/gtest.h>

#include <sodium.h>

#include <sstream>
#include <thread>

#include "app/uConfig.h"
#include "app/uContas.h"
#include "app/uContasComando.h"
#include "app/uDM.h"
#include "app/uSenha.h"
#include "app/uServerController.h"
#include "app/uVersaoBanco.h"
#include "tests/app/AppTestSupport.h"
#include "tests/platform/net/TestClient.h"
#include "tests/support/FirebirdServer.h"

using namespace app;
using testing_support::TAccess;
using testing_support::TTestDatabase;

namespace {

// Fixture over one database shared by every test of the suite, reached through the server. Rows
// one test writes (accounts, log rows, flags) are still there for the next, so tests that change
// shared rows put them back afterwards.
class Contas : public app_testing::SharedDatabaseTest<TAccess::Server> {
 protected:
  // Points the program's global database settings at the shared database before each test.
  // Autenticar, CriarConta and the other calls here read those settings rather than taking a
  // connection.
  void SetUp() override {
    DatabaseConfig().Host = Shared->Host();
    DatabaseConfig().Path = Shared->Path();
    DatabaseConfig().Port = Shared->Port();
  }
  // A browser at AEndereco.
  static TOrigem Web(const std::string& AEndereco) {
    return TOrigem{AEndereco, "no1", "Mozilla/5.0 (teste)"};
  }
  // Rows of the access log for ALogin: "EVENTO|ID_CONTA|ENDERECO|DETALHE".
  static std::vector<std::string> Registros(const std::string& ALogin) {
    // Reads through a connection of its own, apart from the code under test, ordered by ID_ACESSO.
    db::TConnection con;
    Shared->Configure(con);
    db::TQuery q;
    q.SetConnection(&con);
    q.SQL().SetText(
        "SELECT EVENTO, ID_CONTA, ENDERECO, NO_SERVIDOR, NAVEGADOR, DETALHE FROM ACESSO_LOG "
        "WHERE LOGIN = :P_LOGIN ORDER BY ID_ACESSO");
    q.ParamByName("P_LOGIN").Value = ALogin;
    q.Open();
    std::vector<std::string> rows;
    for (; !q.Eof(); q.Next())
      rows.push_back(q.Fields(0).AsString() + "|" + q.Fields(1).AsString() + "|" +
                     q.Fields(2).AsString() + "|" + q.Fields(5).AsString());
    return rows;
  }
  // AN failures of ALogin from AEndereco, ASecondsAgo seconds ago.
  static void Falhas(int AN, const std::string& ALogin, const std::string& AEndereco,
                     int ASecondsAgo = 0) {
    // Writes the failures straight into the log, dated ASecondsAgo before the database's own
    // clock, so the limits can be tested without slow hashed attempts. For example, 16 * 60 places
    // them one minute outside a fifteen-minute window.
    for (int i = 0; i < AN; ++i)
      Shared->Exec(
          "INSERT INTO ACESSO_LOG (DATA_HORA, EVENTO, LOGIN, ENDERECO) VALUES "
          "(DATEADD(SECOND, -" +
          std::to_string(ASecondsAgo) + ", CURRENT_TIMESTAMP), 'Falha', '" + ALogin + "', '" +
          AEndereco + "')");
  }
  // Creates the account through the program's own path, logged as made from 10.0.0.1. The empty
  // second field of TNovaConta leaves no full name, and LerConta then reports the login in its
  // place.
  static int64_t NovaConta(const std::string& ALogin, const std::string& ASenha,
                           const std::string& APerfil = "Atendente", bool ATrocar = false) {
    return CriarConta(TNovaConta{ALogin, "", APerfil, ASenha, ATrocar}, Web("10.0.0.1"));
  }
};

}  // namespace

TEST(Senhas, Argon2idWithAtLeastTheMinimumParametersAndNoTellingUnknownLogins) {
  const std::string hash = HashSenha("çãoÉ senha");
  // The prefix carries the algorithm and its cost: memory in KiB, passes and lanes. A fresh hash
  // must start with exactly this prefix and is not reported as outdated.
  EXPECT_EQ(hash.rfind("$argon2id$v=19$m=19456,t=2,p=1$", 0), 0u) << hash;
  EXPECT_NE(hash, HashSenha("çãoÉ senha"));  // a fresh salt each time
  EXPECT_TRUE(SenhaConfere(hash, "çãoÉ senha"));
  EXPECT_FALSE(HashDesatualizado(hash));
  // A change of case, a trailing blank, the empty string and a prefix of the password all fail; no
  // folding of case or blanks takes place.
  for (const char* wrong : {"çãoé senha", "çãoÉ senha ", "", "çãoÉ"})
    EXPECT_FALSE(SenhaConfere(hash, wrong)) << wrong;
  // No hash (an unknown login) or a broken one never matches, not even an
  // empty password.
  for (const std::string& none : {std::string(), std::string("x"), hash.substr(0, 40)})
    for (const char* typed : {"", "x", "çãoÉ senha"}) EXPECT_FALSE(SenhaConfere(none, typed));
  // A hash made with weaker parameters is noticed, to be made again.
  char weak[crypto_pwhash_STRBYTES];
  // libsodium's arguments here are output, password, its length (3), then one pass and 8 MiB. That
  // is 8192 KiB against the prefix's 19456 KiB and two passes, so the hash still verifies but is
  // flagged to be made again.
  ASSERT_EQ(crypto_pwhash_str(weak, "abc", 3, 1, 8 * 1024 * 1024), 0);
  EXPECT_TRUE(SenhaConfere(weak, "abc"));
  EXPECT_TRUE(HashDesatualizado(weak));
  // HashesSimultaneos is how many hashes may run at once, and it must allow at least two.
  EXPECT_GE(HashesSimultaneos(), 2);
}

TEST(Senhas, ManyHashesAtOnceAllComeOut) {
  // More threads than slots: every one gets its turn.
  std::vector<std::thread> threads;
  // Three threads per slot, each hashing and checking its own password. ok holds int, not bool,
  // because std::vector<bool> packs bits and threads writing neighbouring elements would share
  // bytes.
  std::vector<int> ok(3 * HashesSimultaneos(), 0);
  for (size_t i = 0; i < ok.size(); ++i)
    threads.emplace_back([&ok, i] {
      ok[i] = SenhaConfere(HashSenha("s" + std::to_string(i)), "s" + std::to_string(i));
    });
  for (auto& t : threads) t.join();
  // Every element ends as 1: no thread is dropped or fails while it waits for a slot.
  for (int v : ok) EXPECT_EQ(v, 1);
}

TEST_F(Contas, TheLoginCheckComparesExactlyAndLogsEveryAttemptWithoutPasswords) {
  const int64_t id = NovaConta("Joana.Silva", "joana-senha-1");
  // The account's own attempts from one address, the others from another
  // (each under the five failures that would make it wait).
  const std::string casa = "192.0.2.10", outro = "192.0.2.20";
  // Each address stays under five failures. Home gets three (the wrong password, the upper-case
  // password, the unstorable login); the other address gets four. endereco refers to the two
  // strings above, which outlive the array.
  struct Case {
    const char* login;
    const char* senha;
    const std::string& endereco;
    TResultadoLogin resultado;
  } cases[] = {
      {"Joana.Silva", "joana-senha-1", casa, TResultadoLogin::Aceito},
      {"Joana.Silva", "joana-senha-2", casa, TResultadoLogin::Recusado},
      {"joana.silva", "joana-senha-1", outro, TResultadoLogin::Recusado},
      {"Joana.Silva ", "joana-senha-1", outro, TResultadoLogin::Recusado},
      {"Joana.Silva", "JOANA-SENHA-1", casa, TResultadoLogin::Recusado},
      {"ninguém", "joana-senha-1", outro, TResultadoLogin::Recusado},
      // Characters the database cannot hold, a login longer than its column.
      {"名前", "x", casa, TResultadoLogin::Recusado},
      {"Joana.Silva.................................................................", "x", outro,
       TResultadoLogin::Recusado},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.login);
    // Every attempt writes a log row; the expected rows below follow these cases in order.
    TTentativaLogin t = Autenticar(c.login, c.senha, Web(c.endereco));
    EXPECT_EQ(t.Resultado, c.resultado);
    // Logada holds only for the accepted attempt; refused results carry an empty account.
    EXPECT_EQ(t.Conta.Logada(), c.resultado == TResultadoLogin::Aceito);
  }
  // A second success from home, after its three failures, is still accepted because three is under
  // the limit.
  TTentativaLogin ok = Autenticar("Joana.Silva", "joana-senha-1", Web(casa));
  ASSERT_EQ(ok.Resultado, TResultadoLogin::Aceito);
  EXPECT_EQ(ok.Conta.Id, id);
  EXPECT_EQ(ok.Conta.Login, "Joana.Silva");
  EXPECT_EQ(ok.Conta.NomeCompleto, "Joana.Silva");
  EXPECT_EQ(ok.Conta.Perfil, "Atendente");
  EXPECT_TRUE(ok.Conta.Pode(TPermissao::Solicitacoes));
  EXPECT_FALSE(ok.Conta.Pode(TPermissao::Contas));
  // A success stamps ULTIMO_ACESSO on the account's row.
  EXPECT_FALSE(
      Shared->Scalar("SELECT ULTIMO_ACESSO FROM CONTA WHERE ID_CONTA = " + std::to_string(id))
          .empty());
  const std::string sid = std::to_string(id);
  // (The database finds "Joana.Silva " as "Joana.Silva": both are one
  // login's count.)
  EXPECT_EQ(
      Registros("Joana.Silva"),
      (std::vector<std::string>{
          "Conta criada|" + sid + "|10.0.0.1|perfil Atendente", "Entrada|" + sid + "|192.0.2.10|",
          "Falha|" + sid + "|192.0.2.10|senha errada", "Falha||192.0.2.20|login desconhecido",
          "Falha|" + sid + "|192.0.2.10|senha errada", "Entrada|" + sid + "|192.0.2.10|"}));
  // The lower-case login is a different login to the program and is logged as unknown under its
  // own spelling.
  EXPECT_EQ(Registros("joana.silva"),
            std::vector<std::string>{"Falha||192.0.2.20|login desconhecido"});
  EXPECT_EQ(Registros("ninguém"), std::vector<std::string>{"Falha||192.0.2.20|login desconhecido"});
  // The two-character login outside the database's character set was stored with each character
  // replaced by '?'.
  EXPECT_EQ(Registros("??"), std::vector<std::string>{"Falha||192.0.2.10|login desconhecido"});
  // The node and the browser are kept; no password is anywhere in the log.
  EXPECT_EQ(Shared->Scalar("SELECT COUNT(*) FROM ACESSO_LOG WHERE NO_SERVIDOR = 'no1' AND "
                           "NAVEGADOR = 'Mozilla/5.0 (teste)' AND ENDERECO IN ('192.0.2.10', "
                           "'192.0.2.20')"),
            "9");
  // Each password, and the fragment "-senha-" common to them, is searched for inside login, detail
  // and browser joined together; none may be found.
  for (const char* senha : {"joana-senha-1", "joana-senha-2", "-senha-"})
    EXPECT_EQ(Shared->Scalar(std::string("SELECT COUNT(*) FROM ACESSO_LOG WHERE UPPER(LOGIN || "
                                         "COALESCE(DETALHE, '') || COALESCE(NAVEGADOR, '')) "
                                         "CONTAINING '") +
                             senha + "'"),
              "0");
}

TEST_F(Contas, AnInactiveAccountIsRefusedAsAWrongPasswordIs) {
  const int64_t id = NovaConta("inativa", "senha-da-inativa");
  // Deactivated straight in the table, behind the program's back; the next attempt still sees it.
  Shared->Exec("UPDATE CONTA SET ATIVA = 0 WHERE ID_CONTA = " + std::to_string(id));
  EXPECT_EQ(Autenticar("inativa", "senha-da-inativa", Web("192.0.2.11")).Resultado,
            TResultadoLogin::Recusado);
  // The caller gets the same Recusado as for a wrong password, while the log keeps the account id
  // and the real reason.
  EXPECT_EQ(Registros("inativa").back(),
            "Falha|" + std::to_string(id) + "|192.0.2.11|conta inativa");
}

TEST(Limites, TheWaitDoublesFromTheFifthFailureUpToFifteenMinutes) {
  using std::chrono::milliseconds;
  // Under five failures there is no wait; from five on, 1000 ms doubles per further failure. So 10
  // gives 1000·2^5 = 32000 and 14 gives 512000. Fifteen would give 1024000 and is capped at 900000
  // ms, fifteen minutes, as is every larger count shown.
  const std::pair<int, milliseconds> cases[] = {
      {0, milliseconds(0)},       {4, milliseconds(0)},       {5, milliseconds(1000)},
      {6, milliseconds(2000)},    {10, milliseconds(32000)},  {14, milliseconds(512000)},
      {15, milliseconds(900000)}, {50, milliseconds(900000)}, {1000, milliseconds(900000)}};
  for (const auto& [falhas, espera] : cases) EXPECT_EQ(EsperaAposFalhas(falhas), espera) << falhas;
  // The message states the wait in whole minutes.
  EXPECT_EQ(MensagemEspera(15), "Muitas tentativas. Tente novamente em 15 minutos.");
}

TEST_F(Contas, FailuresOfALoginWithinFifteenMinutesMakeItWaitUntilASuccess) {
  NovaConta("limite.nome", "senha-do-limite");
  // Failures older than the window do not count.
  Falhas(20, "limite.nome", "198.51.100.1", 16 * 60);
  // The twenty failures sixteen minutes old leave the login free.
  EXPECT_EQ(Autenticar("limite.nome", "senha-do-limite", Web("198.51.100.2")).Resultado,
            TResultadoLogin::Aceito);
  // Ten recent failures from many addresses: 32 s after the last one.
  for (int i = 0; i < 10; ++i) Falhas(1, "limite.nome", "198.51.100." + std::to_string(10 + i));
  // Ten failures mean 32 s, reported as MinutosEspera 1, so a wait under a minute still shows one
  // minute.
  TTentativaLogin t = Autenticar("limite.nome", "senha-do-limite", Web("198.51.100.3"));
  EXPECT_EQ(t.Resultado, TResultadoLogin::Aguarde);
  EXPECT_EQ(t.MinutosEspera, 1);
  EXPECT_FALSE(t.Conta.Logada());
  // The attempt that had to wait is logged as Bloqueio, not Falha, with no account id, its own
  // address and the wait in minutes.
  EXPECT_EQ(Registros("limite.nome").back(), "Bloqueio||198.51.100.3|espera de 1 min");
  // Fifteen: the most, 15 minutes, whatever the password.
  Falhas(5, "limite.nome", "198.51.100.4");
  // Ten plus five recent failures make fifteen, hence 900000 ms. Even a wrong password gets
  // Aguarde, not Recusado, so it is not checked at all.
  t = Autenticar("limite.nome", "errada", Web("198.51.100.5"));
  EXPECT_EQ(t.Resultado, TResultadoLogin::Aguarde);
  EXPECT_EQ(t.MinutosEspera, 15);
  // A refused attempt is not a failure: the wait does not grow with it.
  EXPECT_EQ(Shared->Scalar("SELECT COUNT(*) FROM ACESSO_LOG WHERE LOGIN = 'limite.nome' AND "
                           "EVENTO = 'Falha' AND DATA_HORA > DATEADD(MINUTE, -15, "
                           "CURRENT_TIMESTAMP)"),
            "15");
  // Blanks after the name count for the same login.
  EXPECT_EQ(Autenticar("limite.nome ", "x", Web("198.51.100.6")).Resultado,
            TResultadoLogin::Aguarde);
  // A success (logged) restarts the login's count.
  Shared->Exec("INSERT INTO ACESSO_LOG (EVENTO, LOGIN) VALUES ('Entrada', 'limite.nome')");
  // The hand-written Entrada row is newer than every failure, so the login's count restarts from
  // it and the right password is accepted again.
  EXPECT_EQ(Autenticar("limite.nome", "senha-do-limite", Web("198.51.100.7")).Resultado,
            TResultadoLogin::Aceito);
}

TEST_F(Contas, FailuresFromOneAddressMakeItWaitForEveryLogin) {
  NovaConta("limite.endereco", "senha-do-endereco");
  // Ten failures, each of a different login, all from one address. The address is counted on its
  // own across logins, and ten make 32 s even for a login with no failures.
  for (int i = 0; i < 10; ++i) Falhas(1, "tentativa" + std::to_string(i), "203.0.113.50");
  TTentativaLogin t = Autenticar("limite.endereco", "senha-do-endereco", Web("203.0.113.50"));
  EXPECT_EQ(t.Resultado, TResultadoLogin::Aguarde);
  EXPECT_EQ(t.MinutosEspera, 1);
  // Another address goes on; the address's count is not reset by a success.
  EXPECT_EQ(Autenticar("limite.endereco", "senha-do-endereco", Web("203.0.113.51")).Resultado,
            TResultadoLogin::Aceito);
  // The success from .51 did not touch .50's count: a success restarts the login's count but not
  // an address's.
  EXPECT_EQ(Autenticar("limite.endereco", "senha-do-endereco", Web("203.0.113.50")).Resultado,
            TResultadoLogin::Aguarde);
  // The desktop has no address: only its login counts.
  EXPECT_EQ(Autenticar("limite.endereco", "senha-do-endereco", TOrigem{}).Resultado,
            TResultadoLogin::Aceito);
}

TEST_F(Contas, GuessesAtOneLoginFromManyPagesAreCheckedAtMostOneASecond) {
  NovaConta("alvo", "senha-do-alvo");
  // Sixteen pages guessing at once, each from its own address.
  std::vector<std::thread> pages;
  // Each thread writes only its own element, so the shared vector needs no lock.
  std::vector<TResultadoLogin> results(16);
  for (int i = 0; i < 16; ++i)
    pages.emplace_back([&results, i] {
      results[i] = Autenticar("alvo", "palpite" + std::to_string(i),
                              Web("233.252.0." + std::to_string(i + 1)))
                       .Resultado;
    });
  for (auto& p : pages) p.join();
  // No guess is accepted. A guess that arrives while the login must wait comes back as Aguarde
  // instead of being checked.
  for (TResultadoLogin r : results)
    EXPECT_TRUE(r == TResultadoLogin::Recusado || r == TResultadoLogin::Aguarde);
  // The checked guesses, in the database's clock: the first five at once,
  // then each at least the wait after the one before (1 s, then 2 s).
  db::TConnection con;
  Shared->Configure(con);
  db::TQuery q;
  q.SetConnection(&con);
  // Milliseconds from the first failure to each one, measured on the database's clock, so the
  // check does not rest on client thread timing.
  q.SQL().SetText(
      "SELECT DATEDIFF(MILLISECOND FROM (SELECT MIN(DATA_HORA) FROM ACESSO_LOG WHERE LOGIN = "
      "'alvo' AND EVENTO = 'Falha') TO DATA_HORA) FROM ACESSO_LOG WHERE LOGIN = 'alvo' AND "
      "EVENTO = 'Falha' ORDER BY DATA_HORA");
  q.Open();
  std::vector<int64_t> at;
  for (; !q.Eof(); q.Next()) at.push_back(q.Fields(0).AsLargeInt());
  ASSERT_GE(at.size(), 6u);
  // From the sixth checked guess (index 5) on, its gap to the one before must be at least the wait
  // after that many failures: index 5 needs 1000 ms, index 6 needs 2000 ms. Guesses that had to
  // wait are Bloqueio rows and are not in this list.
  for (size_t i = 5; i < at.size(); ++i)
    EXPECT_GE(at[i] - at[i - 1], EsperaAposFalhas(static_cast<int>(i)).count()) << i;
  // Seventeen rows: the account's creation plus one per guess, whether Falha or Bloqueio.
  EXPECT_EQ(Shared->Scalar("SELECT COUNT(*) FROM ACESSO_LOG WHERE LOGIN = 'alvo'"), "17");
}

TEST_F(Contas, PasswordsAreSetResetAndChangedByTheirRules) {
  const int64_t id = NovaConta("carlos", "senha-inicial");
  // Length counts characters, not bytes: "çãõéíóú" is seven characters (fourteen bytes in UTF-8)
  // and refused, while "çãõéíóúá" is eight and accepted. "carlos" is both short and equal to the
  // login, and the length message is the one given.
  const std::pair<const char*, const char*> rules[] = {
      {"curta", "A nova senha precisa ter pelo menos 8 caracteres."},
      {"çãõéíóú", "A nova senha precisa ter pelo menos 8 caracteres."},
      {"carlos", "A nova senha precisa ter pelo menos 8 caracteres."},
      {"çãõéíóúá", ""},
      {"12345678", ""}};
  for (const auto& [senha, problema] : rules)
    EXPECT_EQ(ProblemaDaNovaSenha("carlos", senha), problema) << senha;
  // Long enough but equal to the login: its own message.
  EXPECT_EQ(ProblemaDaNovaSenha("carlos.souza", "carlos.souza"),
            "A nova senha não pode ser igual ao login.");

  // The administrator's reset: a temporary password the next login replaces.
  const std::string temporaria = SenhaTemporaria();
  // Twelve characters, different on each call.
  EXPECT_EQ(temporaria.size(), 12u);
  EXPECT_NE(temporaria, SenhaTemporaria());
  // true marks the account to change its password, so the temporary password logs in as
  // TrocarSenha rather than Aceito. The old password stops working at once.
  DefinirSenha(id, temporaria, true, kAcessoSenhaRedefinida, Web("10.0.0.2"));
  EXPECT_EQ(Autenticar("carlos", "senha-inicial", Web("10.0.0.3")).Resultado,
            TResultadoLogin::Recusado);
  TTentativaLogin t = Autenticar("carlos", temporaria, Web("10.0.0.3"));
  EXPECT_EQ(t.Resultado, TResultadoLogin::TrocarSenha);
  EXPECT_EQ(t.Conta.Id, id);

  // The own change: the current password first, the new one twice.
  const std::tuple<const char*, const char*, const char*, const char*> changes[] = {
      {"errada", "nova-senha-1", "nova-senha-1", "A senha atual não confere."},
      {temporaria.c_str(), "nova-senha-1", "nova-senha-2",
       "A nova senha e a confirmação não conferem."},
      {temporaria.c_str(), "curta", "curta", "A nova senha precisa ter pelo menos 8 caracteres."},
  };
  // Each refusal is an EConta carrying the user's message; returning normally is a failure of the
  // test. The third case passes the current-password and confirmation checks and is stopped by the
  // length rule.
  for (const auto& [atual, nova, confirmacao, mensagem] : changes) {
    try {
      TrocarPropriaSenha(t.Conta, atual, nova, confirmacao, Web("10.0.0.3"));
      ADD_FAILURE() << "aceita: " << nova;
    } catch (const EConta& e) {
      EXPECT_EQ(std::string(e.what()), mensagem);
    }
  }
  // After the change only the new password logs in, and as Aceito, so the must-change mark is
  // cleared.
  TrocarPropriaSenha(t.Conta, temporaria, "nova-senha-1", "nova-senha-1", Web("10.0.0.3"));
  EXPECT_EQ(Autenticar("carlos", "nova-senha-1", Web("10.0.0.3")).Resultado,
            TResultadoLogin::Aceito);
  EXPECT_EQ(Autenticar("carlos", temporaria, Web("10.0.0.3")).Resultado, TResultadoLogin::Recusado);
  const std::string sid = std::to_string(id);
  std::vector<std::string> log = Registros("carlos");
  // The reset and the change are each logged as their own event, with the address each came from.
  EXPECT_NE(std::find(log.begin(), log.end(), "Senha redefinida|" + sid + "|10.0.0.2|"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "Troca de senha|" + sid + "|10.0.0.3|"), log.end());
}

TEST_F(Contas, NewAccountsNeedAFreeLoginAKnownProfileAndAGoodPassword) {
  // Each TNovaConta is login, full name, profile, password. The cases are an empty login, a blank
  // at either end, characters outside Portuguese, an unknown profile, a short password, and a
  // login the seeded data already has.
  const std::pair<TNovaConta, const char*> refused[] = {
      {{"", "", "Atendente", "senha-boa-1"}, "Informe o Login"},
      {{" maria", "", "Atendente", "senha-boa-1"},
       "O login não pode começar nem terminar com espaço."},
      {{"maria ", "", "Atendente", "senha-boa-1"},
       "O login não pode começar nem terminar com espaço."},
      {{"名前", "", "Atendente", "senha-boa-1"},
       "O login pode ter até 60 caracteres, sem símbolos fora do português."},
      {{"maria", "", "Chefe", "senha-boa-1"}, "O perfil \"Chefe\" não existe."},
      {{"maria", "", "Atendente", "maria"}, "A nova senha precisa ter pelo menos 8 caracteres."},
      {{"ketil", "", "Atendente", "senha-boa-1"}, "Já existe uma conta com o login \"ketil\"."},
  };
  for (const auto& [conta, mensagem] : refused) {
    try {
      // TOrigem{} is the desktop, with no address.
      CriarConta(conta, TOrigem{});
      ADD_FAILURE() << "criada: " << conta.Login;
    } catch (const EConta& e) {
      EXPECT_EQ(std::string(e.what()), mensagem) << conta.Login;
    }
  }
  const int64_t id =
      CriarConta(TNovaConta{"maria", "Maria da Silva", "Administrador", "senha-boa-1"}, TOrigem{});
  EXPECT_EQ(IdDaConta("maria"), id);
  // IdDaConta matches exactly: a trailing blank or a change of case finds nothing and gives 0.
  EXPECT_EQ(IdDaConta("maria "), 0);
  EXPECT_EQ(IdDaConta("Maria"), 0);
  TContaAtual conta = LerConta(id);
  EXPECT_EQ(conta.NomeCompleto, "Maria da Silva");
  EXPECT_EQ(conta.Perfil, "Administrador");
  // The seeded Administrador profile allows all five permissions.
  for (TPermissao p : {TPermissao::Contas, TPermissao::Cadastros, TPermissao::Solicitacoes,
                       TPermissao::Relatorios, TPermissao::VerSigilosas})
    EXPECT_TRUE(conta.Pode(p));
  // An unknown id yields an account that is not logged in, not an exception.
  EXPECT_FALSE(LerConta(999999).Logada());
}

TEST_F(Contas, TheCommandLineCreatesAccountsAndSetsPasswords) {
  // Cases run in order on one database: the first creates "pedro", the second finds it in use, the
  // last changes its password. Code 0 is success, 1 a refusal with its message, 2 a usage error; a
  // null err means err must start with the usage text.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> typed;
    int code;
    const char* out;
    const char* err;
  } cases[] = {
      {{"--create-user", "pedro", "--profile", "Atendente", "--name", "Pedro Alves"},
       {"senha-do-pedro", "senha-do-pedro"},
       0,
       "Conta \"pedro\" criada com o perfil \"Atendente\".\n",
       ""},
      {{"--create-user", "pedro", "--profile", "Atendente"},
       {},
       1,
       "",
       "Já existe uma conta com o login \"pedro\".\n"},
      {{"--create-user", "paula", "--profile", "Atendente"},
       {"senha-da-paula", "senha-da-paulo"},
       1,
       "",
       "As duas senhas digitadas não conferem.\n"},
      {{"--create-user", "paula", "--profile", "Atendente"},
       {"paula", "paula"},
       1,
       "",
       "A nova senha precisa ter pelo menos 8 caracteres.\n"},
      {{"--create-user", "paula"}, {}, 2, "", nullptr},
      {{"--create-user", "--profile", "Atendente"}, {}, 2, "", nullptr},
      {{"--passwd"}, {}, 2, "", nullptr},
      {{"--passwd", "ninguem"}, {}, 1, "", "Não há conta com o login \"ninguem\".\n"},
      {{"--passwd", "pedro"},
       {"outra-do-pedro", "outra-do-pedro"},
       0,
       "Senha da conta \"pedro\" trocada.\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    // Every case's arguments are taken as an account command; "--web" below is not.
    ASSERT_TRUE(ComandoDeConta(c.args));
    size_t next = 0;
    std::vector<std::string> prompts;
    // Stands in for the terminal. It records each prompt and hands out the typed answers in turn,
    // throwing EConta once they run out. A case with no answers thus shows its refusal came before
    // any prompt, since a prompt would have produced the "Entrada encerrada" message instead.
    TLerSenha ler = [&](const std::string& APrompt) {
      prompts.push_back(APrompt);
      if (next >= c.typed.size()) throw EConta("Entrada encerrada sem a senha.");
      return c.typed[next++];
    };
    std::ostringstream out, err;
    EXPECT_EQ(ExecutarComandoDeConta(c.args, ler, out, err), c.code);
    EXPECT_EQ(out.str(), c.out);
    if (c.err)
      EXPECT_EQ(err.str(), c.err);
    else
      EXPECT_EQ(err.str().rfind("uso: tamblo --create-user", 0), 0u) << err.str();
    // On success there were exactly two prompts, the first naming the login.
    if (c.code == 0) {
      EXPECT_EQ(prompts, (std::vector<std::string>{"Nova senha de " + c.args[1] + ": ",
                                                   "Repita a nova senha: "}));
    }
  }
  EXPECT_FALSE(ComandoDeConta({"--web"}));
  // --name was stored as the full name, and the password set by the last case logs in.
  EXPECT_EQ(LerConta(IdDaConta("pedro")).NomeCompleto, "Pedro Alves");
  EXPECT_EQ(Autenticar("pedro", "outra-do-pedro", TOrigem{}).Resultado, TResultadoLogin::Aceito);
}

TEST_F(Contas, TheAttachmentCarriesTheLoggedInAccountIntoTheRequestTriggers) {
  const int64_t joao = NovaConta("joao.triggers", "senha-do-joao");
  // The fixture with an empty login starts the program's module with no account on its attachment.
  app_testing::AppFixture app(*Shared, "");
  auto autoria = [&](const std::string& AColumn, int64_t ARequest) {
    return Shared->Scalar(
        "SELECT " + AColumn +
        " FROM SOLICITACAO_AUTORIA WHERE ID_SOLICITACAO = " + std::to_string(ARequest));
  };
  // Inserts through the module's own attachment, whose triggers record the account, then reads the
  // new id back as the highest one.
  auto insert = [&]() -> int64_t {
    DM->conBD->ExecSQL(
        "INSERT INTO SOLICITACAO (DATA_SOLICITACAO, SOLICITACAO, ID_USUARIO, ID_PREFEITURA, "
        "ID_SITUACAO, ID_TIPO, ID_UNIDADE) VALUES (CURRENT_TIMESTAMP, 'autoria', 1, 1, 1, 1, 1)");
    return std::stoll(Shared->Scalar("SELECT MAX(ID_SOLICITACAO) FROM SOLICITACAO"));
  };
  // Before login nobody is recorded.
  const int64_t anonima = insert();
  EXPECT_EQ(autoria("ID_CONTA_REGISTRO", anonima), "");
  // From here on, rows the module writes carry this account's id.
  DM->SetConta(LerConta(joao));
  const int64_t registrada = insert();
  EXPECT_EQ(autoria("ID_CONTA_REGISTRO", registrada), std::to_string(joao));
  // A new attachment (the connection closed and opened again) still says
  // whom it works for.
  DM->conBD->Close();
  DM->conBD->Open();
  // Changing the request inserted anonymously records this account as its last changer, with a
  // date.
  DM->conBD->ExecSQL("UPDATE SOLICITACAO SET SOLICITACAO = 'alterada' WHERE ID_SOLICITACAO = " +
                     std::to_string(anonima));
  EXPECT_EQ(autoria("ID_CONTA_ALTERACAO", anonima), std::to_string(joao));
  EXPECT_FALSE(autoria("DATA_ALTERACAO", anonima).empty());
  // A pooled attachment goes back without the account: the next user of it
  // is nobody until it logs in.
  {
    db::TConnection pooled;
    Shared->Configure(pooled);
    pooled.Pooled = true;
    pooled.SetSessionContext("TAMBLO_ID_CONTA", std::to_string(joao));
    pooled.Open();
    pooled.Close();
    // A second pooled connection with the same settings, opened after the first went back. Its
    // session context must be empty, so the account set on the first does not carry over.
    db::TConnection next;
    Shared->Configure(next);
    next.Pooled = true;
    next.Open();
    db::TQuery q;
    q.SetConnection(&next);
    q.SQL().SetText("SELECT RDB$GET_CONTEXT('USER_SESSION', 'TAMBLO_ID_CONTA') FROM RDB$DATABASE");
    q.Open();
    EXPECT_TRUE(q.Fields(0).IsNull());
    q.Close();
    next.Close();
  }
  // Leaving logs the account's exit once and forgets it.
  DM->EncerrarConta(kAcessoSaida);
  EXPECT_FALSE(DM->Conta().Logada());
  // A second EncerrarConta, with no account left, logs nothing: the count below stays one.
  DM->EncerrarConta(kAcessoSaida);
  std::vector<std::string> log = Registros("joao.triggers");
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& r) { return r.rfind("Saída|", 0) == 0; }),
            1);
  // After the exit, new rows record no account again.
  const int64_t depois = insert();
  EXPECT_EQ(autoria("ID_CONTA_REGISTRO", depois), "");
}

// The database server restarts under a logged-in module: the attachment
// made anew still says whom it works for, with no login again.
TEST(ContasReinicio, AfterTheServerRestartsTheNewAttachmentStillCarriesTheAccount) {
  // A server of its own rather than the shared one, since this test kills it.
  testing_support::TFirebirdServer server;
  TTestDatabase database(server);
  // DatabaseConfig is global. It is saved here and restored at the end so later tests do not point
  // at this server.
  const TDatabaseConfig saved = DatabaseConfig();
  DatabaseConfig().Host = database.Host();
  DatabaseConfig().Path = database.Path();
  DatabaseConfig().Port = database.Port();
  const int64_t joao =
      CriarConta(TNovaConta{"joao.reinicio", "", "Atendente", "senha-do-joao", false},
                 TOrigem{"10.0.0.1", "no1", "Mozilla/5.0 (teste)"});
  {
    app_testing::AppFixture app(database, "");
    DM->SetConta(LerConta(joao));
    // Kill then Start drops the module's attachment. The next ExecSQL must attach anew and put the
    // account on the new attachment without a new login.
    server.Kill();
    server.Start();
    DM->conBD->ExecSQL(
        "INSERT INTO SOLICITACAO (DATA_SOLICITACAO, SOLICITACAO, ID_USUARIO, ID_PREFEITURA, "
        "ID_SITUACAO, ID_TIPO, ID_UNIDADE) VALUES (CURRENT_TIMESTAMP, 'reinicio', 1, 1, 1, 1, 1)");
    EXPECT_EQ(database.Scalar("SELECT A.ID_CONTA_REGISTRO FROM SOLICITACAO_AUTORIA A "
                              "JOIN SOLICITACAO S ON S.ID_SOLICITACAO = A.ID_SOLICITACAO "
                              "WHERE S.SOLICITACAO = 'reinicio'"),
              std::to_string(joao));
  }
  // Drops pooled attachments to this server before the server object is destroyed with the test.
  db::TConnection::DetachPooled();
  DatabaseConfig() = saved;
}

TEST_F(Contas, AModuleFreedWithAnAccountLogsItsEnd) {
  const int64_t id = NovaConta("fim.sessao", "senha-do-fim");
  {
    app_testing::AppFixture app(*Shared, "");
    // No EncerrarConta: the fixture's scope ends with the account still set on the module.
    DM->SetConta(LerConta(id));
  }
  // The desktop's module goes when the program ends: the account left.
  EXPECT_EQ(Registros("fim.sessao").back().rfind("Saída|" + std::to_string(id) + "|", 0), 0u);
}

TEST_F(Contas, ADemoPasswordIsFoundUntilItIsChanged) {
  // Both seeded accounts still carry the demo password, listed in this order.
  EXPECT_EQ(ContasComSenhaDeDemonstracao(), (std::vector<std::string>{"ketil", "bryn"}));
  // false: no change is required at the next login.
  DefinirSenha(IdDaConta("bryn"), "senha-nova-do-bryn", false, kAcessoTrocaSenha, TOrigem{});
  EXPECT_EQ(ContasComSenhaDeDemonstracao(), std::vector<std::string>{"ketil"});
  // An inactive account cannot log in, whatever its password.
  Shared->Exec("UPDATE CONTA SET ATIVA = 0 WHERE LOGIN = 'ketil'");
  EXPECT_TRUE(ContasComSenhaDeDemonstracao().empty());
  // Made active again, because later tests log in with this account.
  Shared->Exec("UPDATE CONTA SET ATIVA = 1 WHERE LOGIN = 'ketil'");
}

TEST(BancoDeContas, AWebNodeRefusesDemoPasswordsUnlessStartedForADemo) {
  namespace fs = std::filesystem;
  // Two databases: one with the seeded demo accounts, and one created with false, on which the
  // node starts without any refusal.
  TTestDatabase demo(TAccess::Server);
  TTestDatabase empty(TAccess::Server, false);
  fs::path dir = testnet::TempDir("tamblo-demo-node");
  // Starts a web node on the given database, on port 0 at the loopback address, and returns the
  // start's error message or "" if it started. DatabaseConfig is left pointing at the last
  // database used.
  auto start = [&](const TTestDatabase& ADatabase, bool ADemo) -> std::string {
    DatabaseConfig().Host = ADatabase.Host();
    DatabaseConfig().Path = ADatabase.Path();
    TWebOptions options;
    options.Port = 0;
    options.BindAddress = "127.0.0.1";
    options.WebRoot = (dir / "www").string() + "/";
    options.TempDirectory = (dir / "temp").string();
    options.IniFile = (dir / "Config.ini").string();
    options.Demo = ADemo;
    TWebNode node(options);
    try {
      node.Start();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  };
  // The refusal names each account, gives the command that changes each password, and mentions
  // --demo.
  const std::string refused = start(demo, false);
  EXPECT_NE(refused.find("as contas \"ketil\", \"bryn\" ainda têm a senha de demonstração"),
            std::string::npos)
      << refused;
  EXPECT_NE(refused.find("tamblo --passwd ketil; tamblo --passwd bryn"), std::string::npos);
  EXPECT_NE(refused.find("--demo"), std::string::npos);
  EXPECT_EQ(start(demo, true), "");
  EXPECT_EQ(start(empty, false), "");
  // Demo comes only from --demo; the function passed as the second argument returns null for every
  // name.
  EXPECT_TRUE(ParseWebArguments({"--demo"}, [](const char*) { return nullptr; }).Demo);
  EXPECT_FALSE(ParseWebArguments({}, [](const char*) { return nullptr; }).Demo);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

TEST(BancoDeContas, AnOlderDatabaseIsRefusedWithHowToUpgradeIt) {
  TTestDatabase old(TAccess::Server, false);
  // Deleting every version row above 1 makes the database one schema behind the program.
  old.Exec("DELETE FROM TAMBLO_VERSAO WHERE VERSAO > 1");
  DatabaseConfig().Host = old.Host();
  DatabaseConfig().Path = old.Path();
  try {
    // Building the module connects and checks the version, so it must throw here.
    TDM module(nullptr);
    ADD_FAILURE() << "conectou";
  } catch (const db::EDatabaseError& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("está na versão 1, mas este Tamblo precisa da versão " +
                     std::to_string(kVersaoBanco)),
              std::string::npos)
        << m;
    // The message says how to upgrade, giving the host and the database's path.
    EXPECT_NE(m.find("scripts/upgradedb --host 127.0.0.1 " + old.Path()), std::string::npos) << m;
  }
  try {
    // The login check connects as well and is refused with the same upgrade hint.
    Autenticar("ketil", "ketil", TOrigem{});
    ADD_FAILURE() << "conectou";
  } catch (const db::EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("scripts/upgradedb"), std::string::npos);
  }
}
