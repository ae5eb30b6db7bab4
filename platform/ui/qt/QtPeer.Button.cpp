// The peers of push buttons (buttons and speed buttons).
#include "platform/ui/qt/QtPeer.Button.h"

#include <QPushButton>

#include "platform/ui/qt/QtConvert.h"

namespace ui::qt {

QWidget* TQtPushButtonPeer::MakeWidget(QWidget* AParent) {
  auto* pb = new QPushButton(AParent);
  // Auto-default is off, so focusing the button does not make it the default button. Only the
  // button model's Default sets that, in TQtButtonPeer::Sync.
  pb->setAutoDefault(false);
  ConnectClick(pb);
  return pb;
}

// Only the caption is handled here; every other change goes to the base peer.
void TQtPushButtonPeer::Sync(TControlChange AWhat) {
  if (AWhat == TControlChange::Text)
    static_cast<QPushButton*>(FWidget.data())->setText(Q(FControl.Caption()));
  else
    TQtPeer::Sync(AWhat);
}

void TQtButtonPeer::Sync(TControlChange AWhat) {
  if (AWhat == TControlChange::Style)
    static_cast<QPushButton*>(FWidget.data())->setDefault(FButton.Default());
  else
    TQtPushButtonPeer::Sync(AWhat);
}

QWidget* TQtSpeedButtonPeer::MakeWidget(QWidget* AParent) {
  QWidget* w = TQtPushButtonPeer::MakeWidget(AParent);
  // A speed button never takes the focus, so clicking it leaves the focus on the current control.
  w->setFocusPolicy(Qt::NoFocus);
  return w;
}

void TQtSpeedButtonPeer::Sync(TControlChange AWhat) {
  auto* pb = static_cast<QPushButton*>(FWidget.data());
  switch (AWhat) {
    case TControlChange::Style: {
      pb->setFlat(FButton.Flat());
      // The button is checkable only in a group, that is, when GroupIndex is not 0. Qt ignores
      // setChecked on a button that is not checkable, so Down shows only for a grouped button.
      pb->setCheckable(FButton.GroupIndex() != 0);
      pb->setChecked(FButton.Down());
      QString css;
      // A negative Margin keeps Qt's default caption layout. A margin of 0 or more left-aligns the
      // caption; for example, Margin 4 gives "QPushButton { text-align: left; padding-left: 4px;
      // }". An empty css clears the style sheet.
      if (FButton.Margin() >= 0)
        css = QString("text-align: left; padding-left: %1px;").arg(FButton.Margin());
      pb->setStyleSheet(css.isEmpty() ? QString() : "QPushButton { " + css + " }");
      break;
    }
    case TControlChange::Checked:
      pb->setChecked(FButton.Down());
      break;
    case TControlChange::Picture: {
      QPixmap pm = PixmapOf(FButton.Glyph());
      pb->setIcon(pm.isNull() ? QIcon() : QIcon(pm));
      // The icon takes the pixmap's own size, so the glyph is not scaled.
      if (!pm.isNull()) pb->setIconSize(pm.size());
      break;
    }
    default:
      TQtPushButtonPeer::Sync(AWhat);
      break;
  }
}

}  // namespace ui::qt
