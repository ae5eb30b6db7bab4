/*
 * Implements the command-line account commands, --create-user and --passwd. ComandoDeConta
 * recognises them, and ExecutarComandoDeConta checks the argument count before creating the
 * account or setting the password through uContas. Passwords come from a TLerSenha:
 * LeitorDeSenhaPadrao reads a terminal with echo off, or plain lines from a script. Exit codes are
 * 0 on success, 1 for a refused request and 2 for bad usage.
 */
#include "app/uContasComando.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <optional>

#include "app/uContas.h"
#include "platform/core/Log.h"

namespace app {

namespace {

// Turns the terminal's echo off while it lives.
class TSemEco {
 public:
  // When stdin is not a terminal, tcgetattr fails and nothing changes. FAtivo then stays false, so
  // the destructor restores nothing.
  TSemEco() {
    if (tcgetattr(STDIN_FILENO, &FAntes) != 0) return;
    termios sem = FAntes;
    sem.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH also discards any input typed but not yet read.
    FAtivo = tcsetattr(STDIN_FILENO, TCSAFLUSH, &sem) == 0;
  }
  ~TSemEco() {
    if (FAtivo) tcsetattr(STDIN_FILENO, TCSAFLUSH, &FAntes);
  }
  TSemEco(const TSemEco&) = delete;
  TSemEco& operator=(const TSemEco&) = delete;

 private:
  termios FAntes{};
  bool FAtivo = false;
};

// The first occurrence wins. The last argument is never taken as a flag, since it would have no
// value.
std::optional<std::string> Valor(const std::vector<std::string>& AArgs, const std::string& AFlag) {
  for (size_t i = 0; i + 1 < AArgs.size(); ++i)
    if (AArgs[i] == AFlag) return AArgs[i + 1];
  return std::nullopt;
}

// The new password, asked twice; throws EConta when the two differ or the
// input ended.
std::string NovaSenha(const std::string& ALogin, const TLerSenha& ALerSenha) {
  // The rules are checked before asking for the repeat, so a weak password fails after one prompt.
  const std::string senha = ALerSenha("Nova senha de " + ALogin + ": ");
  if (std::string problema = ProblemaDaNovaSenha(ALogin, senha); !problema.empty())
    throw EConta(problema);
  const std::string repetida = ALerSenha("Repita a nova senha: ");
  if (repetida != senha) throw EConta("As duas senhas digitadas não conferem.");
  return senha;
}

}  // namespace

TLerSenha LeitorDeSenhaPadrao() {
  if (!isatty(STDIN_FILENO)) {
    // Scripts: one line, or two that repeat it.
    auto primeira = std::make_shared<std::optional<std::string>>();
    // The shared optional remembers the first line. At end of input, a second read returns it, so
    // a script that supplies one line answers both prompts.
    return [primeira](const std::string&) -> std::string {
      std::string linha;
      if (!std::getline(std::cin, linha)) {
        if (*primeira) return **primeira;
        throw EConta("Nenhuma senha na entrada padrão.");
      }
      if (!linha.empty() && linha.back() == '\r') linha.pop_back();
      if (!*primeira) *primeira = linha;
      return linha;
    };
  }
  return [](const std::string& APrompt) {
    // Prompts go to stderr, keeping stdout for the result message.
    std::cerr << APrompt << std::flush;
    std::string senha;
    {
      TSemEco semEco;
      if (!std::getline(std::cin, senha)) throw EConta("Entrada encerrada sem a senha.");
    }
    // The newline echo would have printed is written only after echo is restored.
    std::cerr << '\n';
    return senha;
  };
}

bool ComandoDeConta(const std::vector<std::string>& AArgs) {
  return !AArgs.empty() && (AArgs.front() == "--create-user" || AArgs.front() == "--passwd");
}

int ExecutarComandoDeConta(const std::vector<std::string>& AArgs, const TLerSenha& ALerSenha,
                           std::ostream& AOut, std::ostream& AErr) {
  const bool criar = AArgs.front() == "--create-user";
  const std::string uso =
      "uso: tamblo --create-user LOGIN --profile PERFIL [--name \"NOME COMPLETO\"] | "
      "tamblo --passwd LOGIN";
  // The second argument must be the login, not an option.
  if (AArgs.size() < 2 || AArgs[1].rfind("--", 0) == 0) {
    AErr << uso << '\n';
    return 2;
  }
  const std::string login = AArgs[1];
  // The expected counts are 2 for --passwd LOGIN, 4 for --create-user LOGIN --profile P, and 6
  // when --name N is added.
  const size_t esperados = criar ? (Valor(AArgs, "--name") ? 6 : 4) : 2;
  if (AArgs.size() != esperados || (criar && !Valor(AArgs, "--profile"))) {
    AErr << uso << '\n';
    return 2;
  }
  TOrigem origem = OrigemAtual();
  origem.Navegador = "tamblo (linha de comando)";
  try {
    if (criar) {
      TNovaConta conta;
      conta.Login = login;
      conta.Perfil = *Valor(AArgs, "--profile");
      conta.NomeCompleto = Valor(AArgs, "--name").value_or("");
      // The checks that need no password come first.
      if (IdDaConta(login) != 0) throw EConta("Já existe uma conta com o login \"" + login + "\".");
      conta.Senha = NovaSenha(login, ALerSenha);
      CriarConta(conta, origem);
      AOut << "Conta \"" << login << "\" criada com o perfil \"" << conta.Perfil << "\".\n";
      return 0;
    }
    const int64_t id = IdDaConta(login);
    if (id == 0) throw EConta("Não há conta com o login \"" + login + "\".");
    DefinirSenha(id, NovaSenha(login, ALerSenha), false, kAcessoTrocaSenha, origem);
    AOut << "Senha da conta \"" << login << "\" trocada.\n";
    return 0;
  } catch (const EConta& e) {
    AErr << e.what() << '\n';
    return 1;
  } catch (const std::exception& e) {
    AErr << e.what() << '\n';
    return 1;
  }
}

}  // namespace app
