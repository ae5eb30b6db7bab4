// The program start: reads where the database is and runs the desktop
// application in native windows, the web mode (--web) or an account
// command (--create-user, --passwd); --help lists the options.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/uConfig.h"
#include "app/uContasComando.h"
#include "app/uProgram.h"
#include "app/uServerController.h"
#include "platform/core/Log.h"
#include "platform/ui/Forms.h"

#ifdef TAMBLO_QT
#include "platform/ui/qt/QtBackend.h"
#endif

namespace {

#ifdef TAMBLO_QT
bool HasDisplay() {
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    if (const char* v = std::getenv(var); v && *v) return true;
  return false;
}
#endif

int RunDesktop(int argc, char** argv) {
#ifdef TAMBLO_QT
  if (HasDisplay()) {
    // SIGTERM and SIGINT end the program as "Sair" does, without asking:
    // what a pending edit drops is logged (app::EndProgramOnSignal).
    return ui::qt::RunQtProgram(argc, argv, app::ProgramStart, app::EndProgramOnSignal);
  }
#else
  (void)argc;
  (void)argv;
#endif
  core::LogError("tamblo",
                 "não há tela disponível para as janelas. Rode com uma tela (por exemplo "
                 "xvfb-run scripts/run) ou use o modo web: scripts/run --web");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") {
      std::fputs(app::UsageText().c_str(), stdout);
      return 0;
    }
  try {
    args = app::LoadDatabaseConfig(args);
  } catch (const std::exception& e) {
    core::LogError("tamblo", e.what());
    return 2;
  }
  if (app::ComandoDeConta(args)) {
    std::vector<std::string> rest;
    try {
      core::SetLogLevel(app::ParseLogLevelArguments(args, rest));
    } catch (const std::exception& e) {
      core::LogError("tamblo", e.what());
      return 2;
    }
    return app::ExecutarComandoDeConta(rest, app::LeitorDeSenhaPadrao(), std::cout, std::cerr);
  }
  if (!args.empty() && args.front() == "--web")
    return app::RunWebServer(std::vector<std::string>(args.begin() + 1, args.end()));
  std::vector<std::string> rest;
  try {
    core::SetLogLevel(app::ParseLogLevelArguments(args, rest));
  } catch (const std::exception& e) {
    core::LogError("tamblo", e.what());
    return 2;
  }
  if (!rest.empty()) {
    core::LogError("tamblo", "opção desconhecida: " + rest.front());
    return 2;
  }
  return RunDesktop(argc, argv);
}
