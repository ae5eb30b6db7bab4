// The access log (table ACESSO_LOG): one row per login success or failure,
// refused attempt, password change, logout and session end, with the time
// (the database's clock), the login as typed, the account, the browser's
// address, the node and the browser. Passwords never go into it.
//
// Failed logins are counted from it, per login and per address, so the
// limits hold across every node and restart: after kFalhasLivres failures
// within kJanelaFalhas, each further attempt waits 1 s, then 2 s, 4 s, ...
// (doubling with each failure, at most kEsperaMaxima) after the last
// failure. A successful login restarts the count of its login (not of its
// address: a guesser's own account must not clear the address's count).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace db {
class TConnection;
}

namespace app {

// The events, as the log stores them.
inline constexpr const char* kAcessoEntrada = "Entrada";
inline constexpr const char* kAcessoFalha = "Falha";
inline constexpr const char* kAcessoBloqueio = "Bloqueio";
inline constexpr const char* kAcessoTrocaSenha = "Troca de senha";
inline constexpr const char* kAcessoSenhaRedefinida = "Senha redefinida";
inline constexpr const char* kAcessoContaCriada = "Conta criada";
inline constexpr const char* kAcessoSaida = "Saída";
inline constexpr const char* kAcessoFimSessao = "Fim da sessão";

inline constexpr int kFalhasLivres = 5;
inline constexpr std::chrono::minutes kJanelaFalhas{15};
inline constexpr std::chrono::minutes kEsperaMaxima{15};

// Where an attempt comes from: in a web session the browser's address (as
// the trusted proxy gives it), the node and the browser's User-Agent; on
// the desktop no address, the machine's name and "Tamblo (desktop)".
struct TOrigem {
  std::string Endereco;
  std::string NoServidor;
  std::string Navegador;
};
TOrigem OrigemAtual();

// Writes one row (committed at once). ALogin is cut to the column's size and
// characters the database cannot hold become "?".
void RegistrarAcesso(db::TConnection& ACon, const std::string& AEvento, const std::string& ALogin,
                     int64_t AIdConta, const TOrigem& AOrigem, const std::string& ADetalhe = "");

// How long an attempt for ALogin from AEndereco ("" on the desktop) must
// still wait; zero when it may go on.
std::chrono::milliseconds EsperaParaTentar(db::TConnection& ACon, const std::string& ALogin,
                                           const std::string& AEndereco);

// The wait after AFalhas failures, counted from the last one.
std::chrono::milliseconds EsperaAposFalhas(int AFalhas);

// The login as the log keeps it: at most 60 characters, each one WIN1252 can
// hold ("?" for the others).
std::string LoginDoRegistro(const std::string& ALogin);

}  // namespace app
