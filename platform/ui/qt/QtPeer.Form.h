// The peer of a form: a window (or, when the form sits inside another
// control, a child widget) with an optional menu bar above its client area.
#pragma once

#include <QMenuBar>
#include <QWidget>

#include "platform/ui/Forms.h"
#include "platform/ui/qt/QtPeer.h"

namespace ui::qt {

class TFormWidget : public QWidget {
 public:
  explicit TFormWidget(QWidget* AParent) : QWidget(AParent), Client(new QWidget(this)) {}
  QWidget* Client;
  QMenuBar* MenuBar = nullptr;
  bool Syncing = false;

  int MenuHeight() const;
  void LayoutClient();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void paintEvent(QPaintEvent*) override {}
};

class TQtFormPeer : public TQtPeer {
 public:
  explicit TQtFormPeer(TCustomForm& AForm) : TQtPeer(AForm), FForm(AForm) {}
  ~TQtFormPeer() override;
  QWidget* Container() const override;

 protected:
  QWidget* MakeWidget(QWidget* AParent) override;
  void Sync(TControlChange AWhat) override;
  void SyncBackground(QWidget* AWidget, QPalette& APalette) override;

 private:
  void SyncBounds();
  void SyncStyle();
  TFormWidget* Window() const;

  TCustomForm& FForm;
};

// Shows a window maximised. It takes the screen's free area first: without
// a window manager nobody else would size it.
void MaximizeOnScreen(QWidget* AWindow);

// Builds the form's menu bar again from its main menu (and again whenever
// the menu changes).
void RebuildMenuBar(TCustomForm& AForm);

}  // namespace ui::qt
