// The peer of any control without a kind of its own (a bare control, the
// tab host, a control a test paints itself): a widget that paints through
// the control's canvas.
#pragma once

#include <QWidget>

#include "platform/ui/qt/QtPeer.h"

namespace ui::qt {

class TPaintWidget : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override;
};

class TQtControlPeer : public TQtPeer {
 public:
  using TQtPeer::TQtPeer;

 protected:
  QWidget* MakeWidget(QWidget* AParent) override;
};

}  // namespace ui::qt
