// The peer of any control without a kind of its own.
#include "platform/ui/qt/QtPeer.Control.h"

#include "platform/ui/qt/QtPaint.h"

namespace ui::qt {

void TPaintWidget::paintEvent(QPaintEvent*) {
  PaintModel(this, ModelOf(this));
}

QWidget* TQtControlPeer::MakeWidget(QWidget* AParent) {
  auto* pw = new TPaintWidget(AParent);
  pw->setMouseTracking(true);
  return pw;
}

}  // namespace ui::qt
