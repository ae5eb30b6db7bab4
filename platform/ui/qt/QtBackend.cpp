// The Qt backend: the application's start and end, the windows' show, hide
// and modal runs, and the realizing of controls. Each kind of control has
// its own peer (QtPeer.*); dialogs, menus, the clipboard and the user's
// input have their own units.
#include "platform/ui/qt/QtBackend.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTimer>
#include <QTranslator>

#include "platform/core/Log.h"
#include "platform/ui/qt/QtClipboard.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/QtDialogs.h"
#include "platform/ui/qt/QtInput.h"
#include "platform/ui/qt/QtMenus.h"
#include "platform/ui/qt/QtPaint.h"
#include "platform/ui/qt/QtPeer.Form.h"
#include "platform/ui/qt/QtPeer.Table.h"
#include "platform/ui/qt/QtStopRequests.h"

namespace ui::qt {

class TQtBackendPrivate {
 public:
  TQtInputFilter Input;
  QTimer Ticker;
  // Qt's own texts (file dialog, standard buttons, text fields' menus).
  QTranslator Translator;
};

namespace {

// Every screen is in Portuguese (Brazil), also what Qt itself writes: the
// open-file dialog, the standard buttons, the text fields' context menus,
// the calendar's month names.
void TranslateQt(QTranslator& ATranslator) {
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (ATranslator.load(QStringLiteral("qtbase_pt_BR"), dir)) {
    QCoreApplication::installTranslator(&ATranslator);
    return;
  }
  core::LogWarning("qt",
                   "tradução do Qt não encontrada (" + S(dir) +
                       "/qtbase_pt_BR.qm): os textos do próprio Qt ficam em inglês. Instale o "
                       "pacote qt6-translations-l10n");
}

}  // namespace

TQtBackend::TQtBackend() : d(std::make_unique<TQtBackendPrivate>()) {
  qApp->installEventFilter(&d->Input);
  // Runs the calls the model queued (Release, PostMessage) even when no
  // native event arrives.
  d->Ticker.setInterval(20);
  QObject::connect(&d->Ticker, &QTimer::timeout, [] { Application->RunQueuedCalls(); });
  d->Ticker.start();
  QApplication::setFont(QFont(FontFamily("Segoe UI"), 9));
  SetTextMeasure(QtTextSize);
  TranslateQt(d->Translator);
}

TQtBackend::~TQtBackend() {
  SetTextMeasure(nullptr);
  d->Ticker.stop();
  QCoreApplication::removeTranslator(&d->Translator);
  if (qApp) qApp->removeEventFilter(&d->Input);
  d.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

const char* TQtBackend::FallbackFontFamily() {
  return "DejaVu Sans";
}

void TQtBackend::ShowForm(TCustomForm& AForm) {
  auto* fw = dynamic_cast<TFormWidget*>(WidgetOf(&AForm));
  if (!fw) fw = static_cast<TFormWidget*>(Realize(AForm, nullptr));
  if (!fw->isWindow()) {
    fw->setVisible(true);
    return;
  }
  fw->setWindowModality(AForm.Modal() ? Qt::ApplicationModal : Qt::NonModal);
  if (auto* p = dynamic_cast<TQtPeer*>(AForm.Peer())) {
    p->Changed(TControlChange::Style);
    p->Changed(TControlChange::Bounds);
  }
  fw->Syncing = true;
  switch (AForm.WindowState()) {
    case wsMaximized:
      MaximizeOnScreen(fw);
      break;
    case wsMinimized:
      fw->showMinimized();
      break;
    default:
      fw->show();
      break;
  }
  fw->Syncing = false;
  fw->raise();
  fw->activateWindow();
  QApplication::setActiveWindow(fw);
  if (fw->isMaximized()) {
    // The window's real size flows back into the model (aligned children follow).
    QSize s = fw->size();
    Guard([&] {
      AForm.SetBounds(AForm.Left(), AForm.Top(), s.width(), s.height() - fw->MenuHeight());
    });
  }
  if (TWinControl* ac = AForm.ActiveControl())
    if (ac->Peer()) ac->Peer()->SetFocus();
}

void TQtBackend::HideForm(TCustomForm& AForm) {
  QWidget* w = WidgetOf(&AForm);
  if (w) w->hide();
}

void TQtBackend::RunModal(TCustomForm&, const std::function<bool()>& ADone) {
  while (!ADone()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    Application->RunQueuedCalls();
  }
}

void TQtBackend::RealizeControl(TControl& AControl) {
  TWinControl* parent = AControl.Parent();
  auto* pp = parent ? dynamic_cast<TQtPeer*>(parent->Peer()) : nullptr;
  if (!pp || !pp->Widget()) return;
  QWidget* w = Realize(AControl, pp->Container());
  if (AControl.Visible()) w->show();
}

void TQtBackend::ProcessMessages() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Application->RunQueuedCalls();
}

TModalResult TQtBackend::MessageBox(const TMessageBoxRequest& ARequest) {
  return ShowMessageBox(ARequest);
}

bool TQtBackend::ExecuteOpenDialog(TOpenDialog& ADialog) {
  return ExecuteOpenFileDialog(ADialog);
}

void TQtBackend::Popup(TPopupMenu& AMenu, int X, int Y) {
  ShowPopupMenu(AMenu, X, Y);
}

TRect TQtBackend::ScreenRect() {
  QScreen* s = QGuiApplication::primaryScreen();
  if (!s) return Rect(0, 0, 1024, 768);
  QRect r = s->availableGeometry();
  return Rect(r.x(), r.y(), r.x() + r.width(), r.y() + r.height());
}

bool TQtBackend::ClipboardHasText() {
  return TQtClipboard::HasText();
}

std::string TQtBackend::ClipboardText() {
  return TQtClipboard::Text();
}

void TQtBackend::SetClipboardText(const std::string& AText) {
  TQtClipboard::SetText(AText);
}

bool TQtBackend::ClipboardHasBitmap() {
  return TQtClipboard::HasBitmap();
}

TBitmap TQtBackend::ClipboardBitmap() {
  return TQtClipboard::Bitmap();
}

void TQtBackend::SetClipboardBitmap(const TBitmap& ABitmap) {
  TQtClipboard::SetBitmap(ABitmap);
}

void InstallQtBackend() {
  Application->SetBackend(std::make_shared<TQtBackend>());
}

int RunQtProgram(int& argc, char** argv, const std::function<int()>& AProgram,
                 std::function<void(int ASignal)> AOnStop) {
  TQtStopRequests stop;
  QApplication qtApp(argc, argv);
  InstallQtBackend();
  stop.Listen(std::move(AOnStop));
  int code = AProgram();
  // The forms and the data modules go before the native toolkit does.
  Application->Shutdown();
  return code;
}

QWidget* WidgetOf(const TControl* AControl) {
  if (!AControl) return nullptr;
  auto* p = dynamic_cast<TQtPeer*>(AControl->Peer());
  return p ? p->Widget() : nullptr;
}

}  // namespace ui::qt
