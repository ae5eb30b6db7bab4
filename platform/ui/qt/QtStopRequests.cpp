// Stop requests read in the event loop.
#include "platform/ui/qt/QtStopRequests.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>
#include <cstdlib>

namespace ui::qt {

// Blocks SIGINT and SIGTERM and opens a signalfd for them, so that requests are read from a
// descriptor instead of taking their default action.
TQtStopRequests::TQtStopRequests() {
  sigemptyset(&FSignals);
  sigaddset(&FSignals, SIGINT);
  sigaddset(&FSignals, SIGTERM);
  // A shell starting us in the background ignores SIGINT for us.
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  pthread_sigmask(SIG_BLOCK, &FSignals, nullptr);
  // When signalfd fails, FFd stays negative and Listen sets up no notifier.
  FFd = signalfd(-1, &FSignals, SFD_CLOEXEC | SFD_NONBLOCK);
}

TQtStopRequests::~TQtStopRequests() {
  delete FNotifier.data();
  if (FFd >= 0) ::close(FFd);
}

void TQtStopRequests::Listen(std::function<void(int ASignal)> AOnStop) {
  FOnStop = std::move(AOnStop);
  if (FFd < 0 || FNotifier) return;
  FNotifier = new QSocketNotifier(FFd, QSocketNotifier::Read, qApp);
  QObject::connect(FNotifier.data(), &QSocketNotifier::activated, [this] { Take(); });
}

void TQtStopRequests::Take() {
  signalfd_siginfo info{};
  int signo = 0;
  // Reads every request waiting on the nonblocking descriptor in one activation; the loop ends
  // when a read returns less than a full record.
  while (::read(FFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    ++FCount;
    signo = static_cast<int>(info.ssi_signo);
  }
  if (signo == 0) return;
  // FCount adds up over all activations. A second SIGTERM (15) ends the process with code 143.
  // When two requests are read in one pass, AOnStop never runs.
  if (FCount > 1) std::_Exit(128 + signo);
  if (FOnStop) FOnStop(signo);
  // Rejecting visible dialogs and closing the popup ends their own loops, so control returns to
  // the caller's loop.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) dialog->reject();
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

}  // namespace ui::qt
