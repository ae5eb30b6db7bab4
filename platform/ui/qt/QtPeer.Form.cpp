// The peer of a form: its window, window state, title and menu bar.
#include "platform/ui/qt/QtPeer.Form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "platform/ui/Menus.h"
#include "platform/ui/qt/QtBackend.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/QtMenus.h"

namespace ui::qt {

// The height is 0 when there is no menu bar or the menu bar is hidden.
int TFormWidget::MenuHeight() const {
  return MenuBar && MenuBar->isVisible() ? MenuBar->sizeHint().height() : 0;
}

// The menu bar sits at the top and the client fills the rest. The model's form height is the
// client area's height, so the window is that height plus the menu height.
void TFormWidget::LayoutClient() {
  int mh = MenuHeight();
  if (MenuBar) MenuBar->setGeometry(0, 0, width(), mh);
  Client->setGeometry(0, mh, width(), height() - mh);
}

// A user resize of a top-level window goes to the model as the client size. For example, a
// 600-pixel window with a 24-pixel menu gives a height of 576. Resizes made while Syncing, and
// resizes of an embedded form, are not reported.
void TFormWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  LayoutClient();
  auto* form = dynamic_cast<TCustomForm*>(ModelOf(this));
  if (!form || Syncing || !isWindow()) return;
  Guard([&] { form->SetBounds(form->Left(), form->Top(), width(), height() - MenuHeight()); });
}

// A move keeps the model's size and changes only its position.
void TFormWidget::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  auto* form = dynamic_cast<TCustomForm*>(ModelOf(this));
  if (!form || Syncing || !isWindow()) return;
  Guard([&] { form->SetBounds(x(), y(), form->Width(), form->Height()); });
}

void TFormWidget::closeEvent(QCloseEvent* e) {
  auto* form = dynamic_cast<TCustomForm*>(ModelOf(this));
  e->ignore();  // the model decides; it hides the window when it closes
  if (form) Guard([&] { form->Close(); });
}

// Syncing stays set while the model takes the new state, so move and resize events caused by the
// state change are not fed back as bounds, and a nested state change is not reported again.
void TFormWidget::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::WindowStateChange || Syncing) return;
  auto* form = dynamic_cast<TCustomForm*>(ModelOf(this));
  if (!form) return;
  TWindowState ws = isMaximized() ? wsMaximized : isMinimized() ? wsMinimized : wsNormal;
  Syncing = true;
  Guard([&] { form->SetWindowState(ws); });
  Syncing = false;
}

// The window is first given the available area of its screen, or of the primary screen when it has
// none, and is then maximized.
void MaximizeOnScreen(QWidget* AWindow) {
  if (QScreen* screen = AWindow->screen() ? AWindow->screen() : QGuiApplication::primaryScreen())
    AWindow->setGeometry(screen->availableGeometry());
  AWindow->showMaximized();
}

// ---------------------------------------------------------------------------

TQtFormPeer::~TQtFormPeer() {
  // The client's link to the form is cleared only while the widget still exists.
  if (FWidget) SetModel(Window()->Client, nullptr);
}

TFormWidget* TQtFormPeer::Window() const {
  return static_cast<TFormWidget*>(FWidget.data());
}

QWidget* TQtFormPeer::Container() const {
  return Window()->Client;
}

QWidget* TQtFormPeer::MakeWidget(QWidget* AParent) {
  auto* fw = new TFormWidget(AParent);
  // The client is linked to the form model as well, so lookups from the client widget find the
  // form.
  SetModel(fw->Client, &FForm);
  return fw;
}

void TQtFormPeer::Sync(TControlChange AWhat) {
  switch (AWhat) {
    case TControlChange::Bounds:
      SyncBounds();
      break;
    case TControlChange::Visible:
      // A window shows and hides through the backend.
      if (!FWidget->isWindow()) FWidget->setVisible(FForm.Visible());
      break;
    case TControlChange::Text:
      FWidget->setWindowTitle(Q(FForm.Caption()));
      break;
    case TControlChange::Style:
      SyncStyle();
      break;
    case TControlChange::Items:
      RebuildMenuBar(FForm);
      break;
    default:
      TQtPeer::Sync(AWhat);
      break;
  }
}

void TQtFormPeer::SyncBackground(QWidget* AWidget, QPalette& APalette) {
  AWidget->setAutoFillBackground(true);
  APalette.setColor(QPalette::Window, ToQColor(FForm.Color()));
}

// Syncing keeps the resulting move and resize events from being written back to the model. A
// maximized or minimized window keeps its geometry. A window adds the menu height; an embedded
// form, which never gets a menu bar, takes the bounds as they are.
void TQtFormPeer::SyncBounds() {
  TFormWidget* fw = Window();
  TCustomForm& c = FForm;
  fw->Syncing = true;
  if (fw->isWindow()) {
    if (!fw->isMaximized() && !fw->isMinimized()) {
      fw->move(c.Left(), c.Top());
      fw->resize(c.Width(), c.Height() + fw->MenuHeight());
    }
  } else {
    fw->setGeometry(c.Left(), c.Top(), c.Width(), c.Height());
  }
  fw->LayoutClient();
  fw->Syncing = false;
}

void TQtFormPeer::SyncStyle() {
  TFormWidget* fw = Window();
  if (!fw->isWindow()) return;
  // The default is a plain window. bsNone removes the frame. bsDialog and bsToolWindow give a
  // dialog with only a title and a close button.
  Qt::WindowFlags flags = Qt::Window;
  switch (FForm.BorderStyle()) {
    case bsNone:
      flags |= Qt::FramelessWindowHint;
      break;
    case bsDialog:
    case bsToolWindow:
      flags =
          Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
      break;
    default:
      break;
  }
  bool visible = fw->isVisible();
  // The flags are changed only when they differ. Setting window flags hides a window in Qt, so a
  // window that was visible is shown again.
  if (fw->windowFlags() != flags) {
    fw->setWindowFlags(flags);
    if (visible) fw->show();
  }
  // The window state is applied only to a visible window.
  if (!visible) return;
  fw->Syncing = true;
  switch (FForm.WindowState()) {
    case wsMaximized:
      if (!fw->isMaximized()) MaximizeOnScreen(fw);
      break;
    case wsMinimized:
      if (!fw->isMinimized()) fw->showMinimized();
      break;
    case wsNormal:
      if (fw->isMaximized() || fw->isMinimized()) fw->showNormal();
      break;
  }
  fw->Syncing = false;
}

// ---------------------------------------------------------------------------

void RebuildMenuBar(TCustomForm& AForm) {
  auto* fw = dynamic_cast<TFormWidget*>(WidgetOf(&AForm));
  if (!fw) return;
  // The old bar is hidden at once so it leaves the layout, but it is deleted later, because the
  // rebuild may run from inside one of its own actions.
  if (fw->MenuBar) {
    fw->MenuBar->hide();
    fw->MenuBar->deleteLater();
    fw->MenuBar = nullptr;
  }
  TMainMenu* menu = AForm.Menu();
  if (menu && fw->isWindow()) {
    // Each rebuild sets OnChange again. The handler keeps a reference to the form, so the form has
    // to outlive the menu's handler.
    menu->OnChange = [&AForm] { RebuildMenuBar(AForm); };
    fw->MenuBar = new QMenuBar(fw);
    TMenuItem* root = menu->Items();
    for (int i = 0; i < root->Count(); ++i) {
      TMenuItem* top = root->Items(i);
      if (!top->Visible()) continue;
      if (top->Count() == 0) {
        // A top-level item without sub-items acts when chosen.
        QAction* a = fw->MenuBar->addAction(Q(top->Caption()));
        a->setEnabled(top->Enabled());
        if (top->ShortCut()) a->setShortcut(KeySequenceOf(top->ShortCut()));
        QObject::connect(a, &QAction::triggered, a, [top] { Guard([&] { top->Click(); }); });
      } else {
        QMenu* m = fw->MenuBar->addMenu(Q(top->Caption()));
        m->setEnabled(top->Enabled());
        FillMenu(m, top, nullptr);
      }
    }
    fw->MenuBar->show();
  }
  fw->Syncing = true;
  // After the menu height changes, the window is resized to keep the model's client size. A
  // maximized window is left as it is.
  if (fw->isWindow() && !fw->isMaximized())
    fw->resize(AForm.Width(), AForm.Height() + fw->MenuHeight());
  fw->LayoutClient();
  fw->Syncing = false;
}

}  // namespace ui::qt
