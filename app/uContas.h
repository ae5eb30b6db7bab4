// Staff accounts (table CONTA, with their profile in PERFIL): the login
// check, passwords and the accounts' creation. The forms of both modes and
// the command line call these; each call works through an attachment of its
// own (pooled), so a visitor trying to log in costs no session data module.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/uAcesso.h"
#include "app/uConta.h"

namespace app {

// A request about accounts that cannot be done as asked; the message says
// why, for the user.
class EConta : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TResultadoLogin {
  Aceito,       // Conta is logged in
  TrocarSenha,  // right password, but a temporary one: a new one must be set first
  Recusado,     // "Usuário ou Senha não confere!" (unknown login, wrong password, inactive)
  Aguarde,      // too many failures: MinutosEspera to wait
};

struct TTentativaLogin {
  TResultadoLogin Resultado = TResultadoLogin::Recusado;
  TContaAtual Conta;
  int MinutosEspera = 0;
};

// "Muitas tentativas. Tente novamente em N minutos."
std::string MensagemEspera(int AMinutos);

// Checks a login and its password against the database, compared exactly
// (case and blanks count), writes the attempt to the access log and counts
// it for the limits (see uAcesso.h). An unknown login, an inactive account
// and a wrong password take the same time and give the same result.
// Attempts for one login on this node run one at a time.
TTentativaLogin Autenticar(const std::string& ALogin, const std::string& ASenha,
                           const TOrigem& AOrigem);

// What is wrong with ASenha as a new password for ALogin, or "" when it may
// be used: at least 8 characters, not equal to the login.
std::string ProblemaDaNovaSenha(const std::string& ALogin, const std::string& ASenha);

// Sets the password of account AIdConta (checked by ProblemaDaNovaSenha);
// with ATrocarNoLogin it is a temporary one that the next login must
// replace. Logs AEvento (kAcessoTrocaSenha, kAcessoSenhaRedefinida) for
// the account. Throws EConta with the reason.
void DefinirSenha(int64_t AIdConta, const std::string& ASenha, bool ATrocarNoLogin,
                  const char* AEvento, const TOrigem& AOrigem);

// The account's own change: ASenhaAtual must be its current password
// ("A senha atual não confere."; counted and waited for as a failed login
// of the account), ANova and AConfirmacao equal ("A nova senha e a
// confirmação não conferem.").
void TrocarPropriaSenha(const TContaAtual& AConta, const std::string& ASenhaAtual,
                        const std::string& ANova, const std::string& AConfirmacao,
                        const TOrigem& AOrigem);

// A temporary password for a reset: 12 letters and digits from a
// cryptographic source, without look-alikes.
std::string SenhaTemporaria();

struct TNovaConta {
  std::string Login;
  std::string NomeCompleto;  // the login when empty
  std::string Perfil;        // a profile's name ("Administrador", "Atendente")
  std::string Senha;
  bool TrocarSenha = false;  // a temporary password
};

// Creates an active account; returns its id. Throws EConta for a login in
// use, an unknown profile or a password ProblemaDaNovaSenha refuses.
int64_t CriarConta(const TNovaConta& AConta, const TOrigem& AOrigem);

// The id of the account whose login is exactly ALogin, or 0.
int64_t IdDaConta(const std::string& ALogin);

// The account AIdConta with its profile's permissions (empty when it does
// not exist).
TContaAtual LerConta(int64_t AIdConta);

// The active accounts that still have a published demo password.
std::vector<std::string> ContasComSenhaDeDemonstracao();

// Logs the end of AConta's work: kAcessoSaida (it left) or
// kAcessoFimSessao (its session ended without it).
void RegistrarFim(const TContaAtual& AConta, const char* AEvento, const TOrigem& AOrigem);

}  // namespace app
