/*
 * Implements the account operations on CONTA and PERFIL: login, password changes, account creation
 * and lookups. Each public call opens its own pooled connection through Conexao. Login attempts
 * and own-password changes first take the per-login turn (TVezDoLogin), then ask EsperaParaTentar
 * how long to wait. They write each outcome with RegistrarAcesso, so the failure limits see every
 * attempt. Account rows are always read through LerContaCom with a condition, then decoded by
 * ContaDaLinha.
 */
#include "app/uContas.h"

#include <sodium.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "app/uConfig.h"
#include "app/uSenha.h"
#include "app/uVersaoBanco.h"
#include "orvane/server/Orvane.Session.h"
#include "platform/core/Log.h"
#include "platform/db/FireBird.h"

namespace app {

namespace {

const char* const kLogArea = "contas";

// A wait this short is waited before the check; a longer one refuses the
// attempt with the time left.
constexpr std::chrono::milliseconds kEsperaCurta{2000};
// A refused attempt is answered after this long, so that one client gets at
// most one answer a second however fast it asks.
constexpr std::chrono::milliseconds kRespostaRecusada{1000};

// Each call returns a freshly opened connection owned by the caller. It has already passed
// ExigirVersaoBanco, so an older or newer schema throws before any query runs.
std::unique_ptr<db::TConnection> Conexao() {
  auto con = std::make_unique<db::TConnection>();
  con->SetName("conContas");
  con->Params = ConnectionParams(DatabaseConfig());
  // Web visitors are not told where the database is.
  con->NameDatabaseInMessages = orvane::CurrentOrvaneSession() == nullptr;
  con->Pooled = true;
  con->Open();
  ExigirVersaoBanco(*con);
  return con;
}

// Attempts for one login on this node go one at a time, so that from any
// number of pages each one sees the failures of the one before.
class TVezDoLogin {
 public:
  // Vezes maps each trimmed login to its turn. Interessados counts the holder plus all waiters,
  // and the entry is erased when the last of them leaves.
  explicit TVezDoLogin(std::string ALogin) : FLogin(std::move(ALogin)) {
    // Firebird finds "ana " as "ana": they share the count and the turn.
    while (!FLogin.empty() && FLogin.back() == ' ') FLogin.pop_back();
    std::unique_lock<std::mutex> l(Lock());
    TVez& vez = Vezes()[FLogin];
    ++vez.Interessados;
    // A std::map node stays at the same address while other logins are added, so vez remains valid
    // while the mutex is released during the wait. The predicate also guards against spurious
    // wake-ups.
    vez.Livre.wait(l, [&] { return !vez.Ocupada; });
    vez.Ocupada = true;
  }
  ~TVezDoLogin() { Libera(); }
  // Libera may be called early, so the next attempt does not wait out this one's delay. FLiberada
  // makes the destructor's call a no-op after that.
  void Libera() {
    if (FLiberada) return;
    FLiberada = true;
    std::lock_guard<std::mutex> g(Lock());
    auto it = Vezes().find(FLogin);
    it->second.Ocupada = false;
    if (--it->second.Interessados == 0)
      Vezes().erase(it);
    else
      it->second.Livre.notify_one();
  }
  TVezDoLogin(const TVezDoLogin&) = delete;
  TVezDoLogin& operator=(const TVezDoLogin&) = delete;

 private:
  struct TVez {
    std::condition_variable Livre;
    int Interessados = 0;
    bool Ocupada = false;
  };
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static std::map<std::string, TVez>& Vezes() {
    static std::map<std::string, TVez> vezes;
    return vezes;
  }
  std::string FLogin;
  bool FLiberada = false;
};

// A NULL column counts as false.
bool Flag(const db::TField& AField) {
  return !AField.IsNull() && AField.AsInteger() != 0;
}

// The account row of ALogin (or of AIdConta) with its profile.
void LerContaCom(db::TQuery& AQuery, db::TConnection& ACon, const std::string& ACondicao) {
  // ACondicao is appended as SQL text. Callers pass fixed conditions with a named parameter and
  // set its value afterwards.
  AQuery.SetConnection(&ACon);
  AQuery.SQL().SetText(
      "SELECT C.ID_CONTA, C.LOGIN, C.NOME_COMPLETO, C.SENHA_HASH, C.ATIVA, C.TROCAR_SENHA, "
      "P.NOME_PERFIL, P.PODE_CONTAS, P.PODE_CADASTROS, P.PODE_SOLICITACOES, P.PODE_RELATORIOS, "
      "P.PODE_VER_SIGILOSAS FROM CONTA C JOIN PERFIL P ON P.ID_PERFIL = C.ID_PERFIL WHERE " +
      ACondicao);
}

// Reads the current row only; SENHA_HASH and TROCAR_SENHA are left to the caller.
TContaAtual ContaDaLinha(const db::TQuery& AQuery) {
  TContaAtual c;
  c.Id = AQuery.FieldByName("ID_CONTA").AsLargeInt();
  c.Login = AQuery.FieldByName("LOGIN").AsString();
  c.NomeCompleto = AQuery.FieldByName("NOME_COMPLETO").AsString();
  c.Perfil = AQuery.FieldByName("NOME_PERFIL").AsString();
  c.Ativa = Flag(AQuery.FieldByName("ATIVA"));
  c.PodeContas = Flag(AQuery.FieldByName("PODE_CONTAS"));
  c.PodeCadastros = Flag(AQuery.FieldByName("PODE_CADASTROS"));
  c.PodeSolicitacoes = Flag(AQuery.FieldByName("PODE_SOLICITACOES"));
  c.PodeRelatorios = Flag(AQuery.FieldByName("PODE_RELATORIOS"));
  c.PodeVerSigilosas = Flag(AQuery.FieldByName("PODE_VER_SIGILOSAS"));
  return c;
}

// Text the login column cannot hold (too long, or with characters WIN1252
// lacks) never names an account.
bool CabeNoBanco(const std::string& AText) {
  // A login changed by the conversion to the stored form would match some other text, so it is
  // treated as no account.
  return LoginDoRegistro(AText) == AText;
}

}  // namespace

std::string MensagemEspera(int AMinutos) {
  return "Muitas tentativas. Tente novamente em " + std::to_string(AMinutos) + " minutos.";
}

// The order is: the turn for the login, the wait check, the account row, the password check, and
// then either the failure entry or the updates and the entry record.
TTentativaLogin Autenticar(const std::string& ALogin, const std::string& ASenha,
                           const TOrigem& AOrigem) {
  TTentativaLogin r;
  TVezDoLogin vez(ALogin);
  auto con = Conexao();
  std::chrono::milliseconds espera = EsperaParaTentar(*con, ALogin, AOrigem.Endereco);
  // Short waits are slept and checked again until the wait is zero or over 2000 ms. For example,
  // 1500 ms is slept through, while 90 000 ms refuses the attempt; ceil turns that into 2 minutes.
  while (espera > std::chrono::milliseconds(0) && espera <= kEsperaCurta) {
    std::this_thread::sleep_for(espera);
    espera = EsperaParaTentar(*con, ALogin, AOrigem.Endereco);
  }
  if (espera > std::chrono::milliseconds(0)) {
    const auto minutos = std::chrono::ceil<std::chrono::minutes>(espera);
    RegistrarAcesso(*con, kAcessoBloqueio, ALogin, 0, AOrigem,
                    "espera de " + std::to_string(minutos.count()) + " min");
    // The turn and the connection are given back before the one-second delay, so others trying the
    // same login and the pool are not held up.
    vez.Libera();
    con.reset();
    std::this_thread::sleep_for(kRespostaRecusada);
    r.Resultado = TResultadoLogin::Aguarde;
    r.MinutosEspera = static_cast<int>(minutos.count());
    return r;
  }

  db::TQuery q;
  LerContaCom(q, *con, "C.LOGIN = :P_LOGIN");
  // A login the column cannot hold is searched as the empty string. CriarConta never creates that
  // login, so the lookup finds nothing.
  q.ParamByName("P_LOGIN").Value =
      CabeNoBanco(ALogin) ? db::TValue(ALogin) : db::TValue(std::string());
  q.Open();
  // The database ignores trailing blanks; a login is compared exactly.
  const bool existe = !q.IsEmpty() && q.FieldByName("LOGIN").AsString() == ALogin;
  const bool ativa = existe && Flag(q.FieldByName("ATIVA"));
  const std::string hash = existe ? q.FieldByName("SENHA_HASH").AsString() : std::string();
  // SenhaConfere runs even without an account, against an empty hash, so every path does the
  // check.
  const bool confere = SenhaConfere(hash, ASenha);
  if (!existe || !ativa || !confere) {
    // Nothing in r is changed here, so the result stays Recusado with an empty Conta.
    RegistrarAcesso(*con, kAcessoFalha, ALogin, existe ? q.FieldByName("ID_CONTA").AsLargeInt() : 0,
                    AOrigem,
                    !existe  ? "login desconhecido"
                    : !ativa ? "conta inativa"
                             : "senha errada");
    return r;
  }
  // The row is decoded before Close, while its fields are still readable.
  r.Conta = ContaDaLinha(q);
  const bool trocar = Flag(q.FieldByName("TROCAR_SENHA"));
  q.Close();
  // A hash made with weaker parameters is made again while the password is
  // at hand.
  if (HashDesatualizado(hash))
    con->ExecSQL("UPDATE CONTA SET SENHA_HASH = ? WHERE ID_CONTA = ?",
                 {db::TValue(HashSenha(ASenha)), db::TValue(r.Conta.Id)});
  con->ExecSQL("UPDATE CONTA SET ULTIMO_ACESSO = CURRENT_TIMESTAMP WHERE ID_CONTA = ?",
               {db::TValue(r.Conta.Id)});
  RegistrarAcesso(*con, kAcessoEntrada, ALogin, r.Conta.Id, AOrigem,
                  trocar ? "senha temporária: troca pedida" : "");
  // A temporary password still returns the account in r.Conta; the caller decides what TrocarSenha
  // allows.
  r.Resultado = trocar ? TResultadoLogin::TrocarSenha : TResultadoLogin::Aceito;
  return r;
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx). For example, "ação1234" is 10
// bytes but 8 characters, so it passes.
std::string ProblemaDaNovaSenha(const std::string& ALogin, const std::string& ASenha) {
  size_t caracteres = 0;
  for (unsigned char c : ASenha)
    if ((c & 0xC0) != 0x80) ++caracteres;
  if (caracteres < 8) return "A nova senha precisa ter pelo menos 8 caracteres.";
  if (ASenha == ALogin) return "A nova senha não pode ser igual ao login.";
  return "";
}

// The row is read first to get the login, which is needed by the login-equality rule and by the
// log entry.
void DefinirSenha(int64_t AIdConta, const std::string& ASenha, bool ATrocarNoLogin,
                  const char* AEvento, const TOrigem& AOrigem) {
  auto con = Conexao();
  const TContaAtual conta = [&] {
    db::TQuery q;
    LerContaCom(q, *con, "C.ID_CONTA = :P_ID");
    q.ParamByName("P_ID").Value = AIdConta;
    q.Open();
    if (q.IsEmpty()) throw EConta("A conta não existe mais.");
    return ContaDaLinha(q);
  }();
  if (std::string problema = ProblemaDaNovaSenha(conta.Login, ASenha); !problema.empty())
    throw EConta(problema);
  con->ExecSQL("UPDATE CONTA SET SENHA_HASH = ?, TROCAR_SENHA = ? WHERE ID_CONTA = ?",
               {db::TValue(HashSenha(ASenha)), db::TValue(int64_t{ATrocarNoLogin ? 1 : 0}),
                db::TValue(AIdConta)});
  RegistrarAcesso(*con, AEvento, conta.Login, AIdConta, AOrigem);
  core::LogInfo(kLogArea, std::string(AEvento) + ": conta " + conta.Login);
}

// The block releases the turn and the connection before DefinirSenha opens its own. The current
// password is checked against the stored row for AConta.Id, not the copy held in AConta.
void TrocarPropriaSenha(const TContaAtual& AConta, const std::string& ASenhaAtual,
                        const std::string& ANova, const std::string& AConfirmacao,
                        const TOrigem& AOrigem) {
  std::string hash;
  {
    // A wrong current password is a guess at the account's password: it
    // counts, and waits, as a failed login of the account does.
    TVezDoLogin vez(AConta.Login);
    auto con = Conexao();
    std::chrono::milliseconds espera = EsperaParaTentar(*con, AConta.Login, AOrigem.Endereco);
    while (espera > std::chrono::milliseconds(0) && espera <= kEsperaCurta) {
      std::this_thread::sleep_for(espera);
      espera = EsperaParaTentar(*con, AConta.Login, AOrigem.Endereco);
    }
    // Unlike Autenticar, a long wait here throws at once, without an access-log entry or the
    // one-second delay.
    if (espera > std::chrono::milliseconds(0))
      throw EConta(MensagemEspera(
          static_cast<int>(std::chrono::ceil<std::chrono::minutes>(espera).count())));
    db::TQuery q;
    LerContaCom(q, *con, "C.ID_CONTA = :P_ID");
    q.ParamByName("P_ID").Value = AConta.Id;
    q.Open();
    // A vanished account leaves hash empty, which then fails as a wrong current password.
    if (!q.IsEmpty()) hash = q.FieldByName("SENHA_HASH").AsString();
    q.Close();
    if (!SenhaConfere(hash, ASenhaAtual)) {
      RegistrarAcesso(*con, kAcessoFalha, AConta.Login, AConta.Id, AOrigem,
                      "senha atual errada na troca de senha");
      vez.Libera();
      con.reset();
      std::this_thread::sleep_for(kRespostaRecusada);
      throw EConta("A senha atual não confere.");
    }
  }
  // The confirmation is compared only after the current password has been accepted.
  if (ANova != AConfirmacao) throw EConta("A nova senha e a confirmação não conferem.");
  DefinirSenha(AConta.Id, ANova, false, kAcessoTrocaSenha, AOrigem);
}

std::string SenhaTemporaria() {
  // The 56 symbols leave out I, O, l, o, 0 and 1.
  static const char kLetras[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
  if (sodium_init() < 0) throw std::runtime_error("a biblioteca libsodium não pôde ser iniciada");
  std::string senha;
  // sizeof kLetras - 1 leaves out the terminating null. randombytes_uniform picks each index
  // uniformly below that count.
  for (int i = 0; i < 12; ++i) senha += kLetras[randombytes_uniform(sizeof kLetras - 1)];
  return senha;
}

// Every check that needs no database runs before the connection is opened. An empty NomeCompleto
// is stored as the login.
int64_t CriarConta(const TNovaConta& AConta, const TOrigem& AOrigem) {
  const std::string& login = AConta.Login;
  if (login.empty()) throw EConta("Informe o Login");
  if (login.front() == ' ' || login.back() == ' ')
    throw EConta("O login não pode começar nem terminar com espaço.");
  if (!CabeNoBanco(login))
    throw EConta("O login pode ter até 60 caracteres, sem símbolos fora do português.");
  if (std::string problema = ProblemaDaNovaSenha(login, AConta.Senha); !problema.empty())
    throw EConta(problema);
  auto con = Conexao();
  db::TQuery perfil;
  perfil.SetConnection(con.get());
  perfil.SQL().SetText("SELECT ID_PERFIL FROM PERFIL WHERE NOME_PERFIL = :P_NOME");
  perfil.ParamByName("P_NOME").Value = AConta.Perfil;
  perfil.Open();
  if (perfil.IsEmpty()) throw EConta("O perfil \"" + AConta.Perfil + "\" não existe.");
  const int64_t idPerfil = perfil.Fields(0).AsLargeInt();
  perfil.Close();
  db::TQuery existe;
  existe.SetConnection(con.get());
  existe.SQL().SetText("SELECT COUNT(*) FROM CONTA WHERE LOGIN = :P_LOGIN");
  existe.ParamByName("P_LOGIN").Value = login;
  existe.Open();
  // The count is only for the error message; trailing blanks cannot reach here because they were
  // refused above.
  if (existe.Fields(0).AsInteger() > 0)
    throw EConta("Já existe uma conta com o login \"" + login + "\".");
  existe.Close();
  con->ExecSQL(
      "INSERT INTO CONTA (LOGIN, NOME_COMPLETO, SENHA_HASH, ATIVA, ID_PERFIL, TROCAR_SENHA) "
      "VALUES (?, ?, ?, 1, ?, ?)",
      {db::TValue(login), db::TValue(AConta.NomeCompleto.empty() ? login : AConta.NomeCompleto),
       db::TValue(HashSenha(AConta.Senha)), db::TValue(idPerfil),
       db::TValue(int64_t{AConta.TrocarSenha ? 1 : 0})});
  // The new id is found by login over a second connection from IdDaConta.
  const int64_t id = IdDaConta(login);
  RegistrarAcesso(*con, kAcessoContaCriada, login, id, AOrigem, "perfil " + AConta.Perfil);
  core::LogInfo(kLogArea, "conta criada: " + login + " (" + AConta.Perfil + ")");
  return id;
}

int64_t IdDaConta(const std::string& ALogin) {
  // Empty or unstorable logins return 0 without touching the database.
  if (ALogin.empty() || !CabeNoBanco(ALogin)) return 0;
  auto con = Conexao();
  db::TQuery q;
  LerContaCom(q, *con, "C.LOGIN = :P_LOGIN");
  q.ParamByName("P_LOGIN").Value = ALogin;
  q.Open();
  // Rows matched only because trailing blanks are ignored are rejected by the exact comparison.
  if (q.IsEmpty() || q.FieldByName("LOGIN").AsString() != ALogin) return 0;
  return q.FieldByName("ID_CONTA").AsLargeInt();
}

TContaAtual LerConta(int64_t AIdConta) {
  auto con = Conexao();
  db::TQuery q;
  LerContaCom(q, *con, "C.ID_CONTA = :P_ID");
  q.ParamByName("P_ID").Value = AIdConta;
  q.Open();
  // A missing row gives Id 0, so Logada and every Pode are false.
  return q.IsEmpty() ? TContaAtual{} : ContaDaLinha(q);
}

std::vector<std::string> ContasComSenhaDeDemonstracao() {
  // The demo database's accounts, whose passwords the README publishes.
  static const std::pair<const char*, const char*> kDemonstracao[] = {{"ketil", "ketil"},
                                                                      {"bryn", "bryn"}};
  std::vector<std::string> contas;
  auto con = Conexao();
  // A demo account is reported only while it is active and its stored hash still accepts the
  // published password.
  for (const auto& [login, senha] : kDemonstracao) {
    db::TQuery q;
    LerContaCom(q, *con, "C.LOGIN = :P_LOGIN AND C.ATIVA = 1");
    q.ParamByName("P_LOGIN").Value = std::string(login);
    q.Open();
    if (!q.IsEmpty() && SenhaConfere(q.FieldByName("SENHA_HASH").AsString(), senha))
      contas.push_back(login);
  }
  return contas;
}

void RegistrarFim(const TContaAtual& AConta, const char* AEvento, const TOrigem& AOrigem) {
  // Without a login there is nothing to record.
  if (!AConta.Logada()) return;
  auto con = Conexao();
  RegistrarAcesso(*con, AEvento, AConta.Login, AConta.Id, AOrigem);
}

}  // namespace app
