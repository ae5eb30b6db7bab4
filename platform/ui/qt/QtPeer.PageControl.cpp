// The peers of tab controls and tab sheets.
#include "platform/ui/qt/QtPeer.PageControl.h"

#include <QPainter>

#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/QtPaint.h"

namespace ui::qt {

void TTabStripWidget::paintEvent(QPaintEvent*) {
  auto* tc = dynamic_cast<TCustomTabControl*>(ModelOf(this));
  if (!tc) return;
  QPainter p(this);
  TRect d = tc->DisplayRect();
  p.setPen(QColor(180, 180, 180));
  p.setBrush(QColor(255, 255, 255));
  // The page frame is drawn only when there is at least one tab, 2 pixels outside the display
  // rectangle on each side.
  if (tc->TabCount() > 0) p.drawRect(QRect(d.Left - 2, d.Top - 2, d.Width() + 3, d.Height() + 3));
  if (tc->OwnerDraw()) {
    // For owner drawing, the model's canvas draws through this painter for the scope, with the
    // control's font. The built-in tab drawing is then skipped.
    TPaintScope scope(*tc->Canvas(), p);
    tc->Canvas()->Font.Assign(tc->Font());
    Guard([&] { tc->PaintTabs(); });
    return;
  }
  std::vector<std::string> caps = tc->TabCaptions();
  int active = tc->TabIndex();
  p.setFont(ToQFont(tc->Font()));
  for (int i = 0; i < static_cast<int>(caps.size()); ++i) {
    QRect r = ToQRect(tc->TabRect(i));
    // The active tab grows by 2 pixels left, top and right and by 1 at the bottom, so it stands
    // above the others and covers the page frame's edge.
    if (i == active) r.adjust(-2, -2, 2, 1);
    p.setPen(QColor(180, 180, 180));
    p.setBrush(i == active ? QColor(255, 255, 255) : QColor(235, 235, 235));
    p.drawRect(r.adjusted(0, 0, -1, 0));
    p.setPen(ToQColor(tc->Font().Color()));
    // The caption is inset 6 pixels from the tab's left edge and centred vertically.
    p.drawText(r.adjusted(6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, Q(caps[i]));
  }
}

QWidget* TQtTabControlPeer::MakeWidget(QWidget* AParent) {
  return new TTabStripWidget(AParent);
}

void TQtTabSheetPeer::SyncBackground(QWidget* AWidget, QPalette& APalette) {
  // A tab sheet always fills its background, even with a system colour, unlike the base peer.
  AWidget->setAutoFillBackground(true);
  APalette.setColor(QPalette::Window, ToQColor(FControl.Color()));
}

}  // namespace ui::qt
