// Stop requests for a desktop program: SIGTERM (a desktop logout,
// systemctl stop) and SIGINT (Ctrl+C) arrive as a readable descriptor in
// the event loop, also in the loops of modal windows and message boxes, so
// the program ends on its main thread, the way it chooses.
#pragma once

#include <signal.h>

#include <functional>

#include <QPointer>

class QSocketNotifier;

namespace ui::qt {

class TQtStopRequests {
 public:
  // Blocks the two signals for this thread and every thread started after
  // it: make it before any thread starts (before the QApplication).
  TQtStopRequests();
  ~TQtStopRequests();
  TQtStopRequests(const TQtStopRequests&) = delete;
  TQtStopRequests& operator=(const TQtStopRequests&) = delete;

  // Once the QApplication exists: the first request runs AOnStop (with the
  // signal's number) on the main thread, then closes the native dialogs and
  // popup menus that run loops of their own, so that the program's loops
  // see the end (a question closed this way answers "Cancelar"). A second
  // request ends the process at once, with exit code 128 + the signal.
  void Listen(std::function<void(int ASignal)> AOnStop);

 private:
  void Take();

  sigset_t FSignals;
  int FFd = -1;
  int FCount = 0;
  std::function<void(int)> FOnStop;
  QPointer<QSocketNotifier> FNotifier;  // the application's child
};

}  // namespace ui::qt
