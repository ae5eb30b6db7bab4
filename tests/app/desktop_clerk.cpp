// The desktop program with a clerk at it, for the stop test
// (test_desktop_stop): the program's own start in native windows
// (offscreen), where the clerk logs in, starts renaming a situation and
// adding a unit type without saving either, writes "editando" on the
// standard output and waits. The test then stops the program with SIGTERM.
//   desktop_clerk DB_HOST DB_PATH
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/uCadSituacao.h"
#include "app/uCadTipoUnidade.h"
#include "app/uConfig.h"
#include "app/uLogin.h"
#include "app/uMenu.h"
#include "app/uProgram.h"
#include "platform/ui/Headless.h"
#include "platform/ui/qt/QtBackend.h"

namespace {

bool Shown(ui::TControl* AControl) {
  QWidget* w = ui::qt::WidgetOf(AControl);
  return w && w->isVisible();
}

template <class T>
T* OpenTab() {
  app::FTDI->MostrarFormulario<T>(false);
  return dynamic_cast<T*>(app::FTDI->Formulario(app::FTDI->PageControl()->ActivePageIndex()));
}

// One step per tick, each when its window is up.
void Tick(QTimer& ATimer) {
  static int step = 0;
  if (step == 0 && app::fLogin && Shown(app::fLogin)) {
    ui::TypeInto(*app::fLogin->edtLogin, "ketil");
    ui::TypeInto(*app::fLogin->edtSenha, "ketil");
    step = 1;
    ui::ClickOn(*app::fLogin, "btnEntrar");
  } else if (step == 1 && app::fMenu && Shown(app::fMenu)) {
    step = 2;
    ATimer.stop();
    auto* sit = OpenTab<app::TfCadSituacao>();
    sit->DBGrid1->SelectCellByUser(1, 1);  // "Em andamento", key 2
    ui::TypeInto(*sit->DBEdit2, "Em andamento (meio escrito)");
    auto* tpu = OpenTab<app::TfCadTipoUnidade>();
    ui::ClickOn(*tpu, "btnNovo");
    ui::TypeInto(*tpu->DBEdit2, "Posto volante");
    std::fputs("editando\n", stdout);
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("uso: desktop_clerk DB_HOST DB_PATH\n", stderr);
    return 2;
  }
  app::DatabaseConfig().Host = argv[1];
  app::DatabaseConfig().Path = argv[2];
  return ui::qt::RunQtProgram(
      argc, argv,
      [] {
        auto* clerk = new QTimer(qApp);
        QObject::connect(clerk, &QTimer::timeout, clerk, [clerk] {
          try {
            Tick(*clerk);
          } catch (const std::exception& e) {
            // The test sees the clerk fail, not a program that hangs.
            std::fprintf(stderr, "desktop_clerk: %s\n", e.what());
            std::_Exit(3);
          }
        });
        clerk->start(20);
        return app::ProgramStart();
      },
      app::EndProgramOnSignal);
}
