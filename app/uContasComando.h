// The account commands of the program, for an installation without the demo
// data (scripts/createdb --no-seed):
//   tamblo --create-user LOGIN --profile PERFIL [--name "NOME COMPLETO"]
//   tamblo --passwd LOGIN
// The password is asked twice without echo on a terminal; otherwise it is
// the first line of the standard input (a second line, when given, must
// repeat it), for scripts.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace app {

// Reads one password after showing APrompt (a terminal hides what is typed).
using TLerSenha = std::function<std::string(const std::string& APrompt)>;

// The password reader of the program: the terminal without echo when the
// standard input is one, else its lines.
TLerSenha LeitorDeSenhaPadrao();

// True when AArgs (the database options already taken) asks for an
// account command.
bool ComandoDeConta(const std::vector<std::string>& AArgs);

// Runs the account command of AArgs; messages go to AOut and AErr (in
// Portuguese). Returns the exit code: 0 done, 1 refused, 2 a usage error.
int ExecutarComandoDeConta(const std::vector<std::string>& AArgs, const TLerSenha& ALerSenha,
                           std::ostream& AOut, std::ostream& AErr);

}  // namespace app
