// The peer of a label.
#include "platform/ui/qt/QtPeer.Label.h"

#include <QEvent>

#include "platform/ui/qt/QtConvert.h"

namespace ui::qt {

// The whole text, the elide choice and the hint are stored; Fit decides what is actually shown.
void TLabelWidget::SetLabelText(const QString& AText, bool AElide, const QString& AHint) {
  FText = AText;
  FElide = AElide;
  FHint = AHint;
  Fit();
}

void TLabelWidget::resizeEvent(QResizeEvent* e) {
  QLabel::resizeEvent(e);
  // Elision depends on the width and on the font metrics, so Fit runs again after a resize and
  // after a font change.
  Fit();
}

void TLabelWidget::changeEvent(QEvent* e) {
  QLabel::changeEvent(e);
  if (e->type() == QEvent::FontChange) Fit();
}

void TLabelWidget::Fit() {
  QString shown = FText;
  // A text is cut only when the label asks for it and does not wrap. The room is the contents
  // width less margin and indent on both sides, never below zero.
  if (FElide && !wordWrap()) {
    int room = contentsRect().width() - 2 * margin() - 2 * indent();
    shown = fontMetrics().elidedText(FText, Qt::ElideRight, std::max(0, room));
  }
  // setText is called only when the shown text changes, which avoids a relayout on every resize.
  if (text() != shown) setText(shown);
  // The tooltip shows the label's own hint first, then the whole text when it was cut, and
  // otherwise nothing.
  setToolTip(!FHint.isEmpty() ? FHint : shown != FText ? FText : QString());
}

// ---------------------------------------------------------------------------

QWidget* TQtLabelPeer::MakeWidget(QWidget* AParent) {
  auto* l = new TLabelWidget(AParent);
  // With plain text, a caption is never read as rich text.
  l->setTextFormat(Qt::PlainText);
  return l;
}

void TQtLabelPeer::Sync(TControlChange AWhat) {
  auto* ql = static_cast<TLabelWidget*>(FWidget.data());
  switch (AWhat) {
    case TControlChange::Text:
    case TControlChange::Hint:  // the tooltip may also show an elided text
      SyncText();
      break;
    case TControlChange::Style: {
      ql->setWordWrap(FLabel.WordWrap());
      // The horizontal part comes from the label's alignment and the vertical part from its
      // layout: tlTop is top, tlBottom is bottom, and anything else is centred.
      Qt::Alignment a = HorizontalAlignment(FLabel.Alignment());
      a |= FLabel.Layout() == tlTop      ? Qt::AlignTop
           : FLabel.Layout() == tlBottom ? Qt::AlignBottom
                                         : Qt::AlignVCenter;
      ql->setAlignment(a);
      SyncText();  // the ellipsis setting
      break;
    }
    default:
      TQtPeer::Sync(AWhat);
      break;
  }
}

void TQtLabelPeer::SyncBackground(QWidget* AWidget, QPalette& APalette) {
  // A system colour leaves the background unfilled. A custom colour fills it unless the label is
  // Transparent.
  bool custom = !IsSystemColor(FLabel.Color());
  AWidget->setAutoFillBackground(!FLabel.Transparent() && custom);
  if (custom) APalette.setColor(QPalette::Window, ToQColor(FLabel.Color()));
}

void TQtLabelPeer::SyncText() {
  static_cast<TLabelWidget*>(FWidget.data())
      ->SetLabelText(Q(FLabel.Caption()), FLabel.EllipsisPosition() == epEndEllipsis,
                     Q(FLabel.Hint()));
}

}  // namespace ui::qt
