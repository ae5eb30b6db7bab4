// The peer of a panel.
#include "platform/ui/qt/QtPeer.Panel.h"

#include <QPainter>

#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/QtPaint.h"

namespace ui::qt {

void TPanelWidget::paintEvent(QPaintEvent* e) {
  // The frame is drawn first, then the caption, then what the model paints, so the model's
  // painting lands on top.
  QFrame::paintEvent(e);
  auto* pnl = dynamic_cast<TCustomPanel*>(ModelOf(this));
  if (!pnl) return;
  // The caption is drawn only when it is shown and not empty, inset 2 pixels on both sides.
  if (pnl->ShowCaption() && !pnl->Caption().empty()) {
    QPainter p(this);
    p.setFont(ToQFont(pnl->Font()));
    p.setPen(ToQColor(pnl->Font().Color()));
    int flags = Qt::AlignVCenter | HorizontalAlignment(pnl->Alignment());
    p.drawText(rect().adjusted(2, 0, -2, 0), flags, Q(pnl->Caption()));
  }
  PaintModel(this, pnl);
}

QWidget* TQtPanelPeer::MakeWidget(QWidget* AParent) {
  return new TPanelWidget(AParent);
}

void TQtPanelPeer::Sync(TControlChange AWhat) {
  if (AWhat != TControlChange::Style) {
    TQtPeer::Sync(AWhat);
    return;
  }
  auto* fr = static_cast<QFrame*>(FWidget.data());
  // There is no frame only when both bevels are bvNone. Otherwise a single panel frame's shadow
  // follows the outer bevel alone: bvLowered is sunken and anything else raised, with the bevel
  // width as the line width.
  if (FPanel.BevelOuter() == bvNone && FPanel.BevelInner() == bvNone) {
    fr->setFrameStyle(QFrame::NoFrame);
  } else {
    fr->setFrameShape(QFrame::Panel);
    fr->setFrameShadow(FPanel.BevelOuter() == bvLowered ? QFrame::Sunken : QFrame::Raised);
    fr->setLineWidth(FPanel.BevelWidth());
  }
  fr->update();
}

void TQtPanelPeer::SyncBackground(QWidget* AWidget, QPalette& APalette) {
  // The panel fills its background unless it takes its parent's background and its colour is a
  // system colour.
  AWidget->setAutoFillBackground(!FPanel.ParentBackground() || !IsSystemColor(FPanel.Color()));
  APalette.setColor(QPalette::Window, ToQColor(FPanel.Color()));
}

}  // namespace ui::qt
