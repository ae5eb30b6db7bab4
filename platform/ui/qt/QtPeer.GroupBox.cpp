// The peer of a group box.
#include "platform/ui/qt/QtPeer.GroupBox.h"

#include <QGroupBox>

#include "platform/ui/qt/QtConvert.h"

namespace ui::qt {

QWidget* TQtGroupBoxPeer::MakeWidget(QWidget* AParent) {
  return new QGroupBox(AParent);
}

void TQtGroupBoxPeer::Sync(TControlChange AWhat) {
  // Only a caption change is handled here, as the box title; every other change goes to the base
  // sync.
  if (AWhat == TControlChange::Text)
    static_cast<QGroupBox*>(FWidget.data())->setTitle(Q(FControl.Caption()));
  else
    TQtPeer::Sync(AWhat);
}

}  // namespace ui::qt
