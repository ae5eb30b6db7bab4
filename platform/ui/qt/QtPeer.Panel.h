// The peer of a panel: a frame with the panel's bevels and caption, and
// what the panel paints on its canvas.
#pragma once

#include <QFrame>

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/qt/QtPeer.h"

namespace ui::qt {

class TPanelWidget : public QFrame {
 public:
  using QFrame::QFrame;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

class TQtPanelPeer : public TQtPeer {
 public:
  explicit TQtPanelPeer(TCustomPanel& APanel) : TQtPeer(APanel), FPanel(APanel) {}

 protected:
  QWidget* MakeWidget(QWidget* AParent) override;
  void Sync(TControlChange AWhat) override;
  void SyncBackground(QWidget* AWidget, QPalette& APalette) override;

 private:
  TCustomPanel& FPanel;
};

}  // namespace ui::qt
