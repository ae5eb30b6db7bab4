// The peers of check boxes and radio buttons.
#include "platform/ui/qt/QtPeer.CheckBox.h"

#include <QCheckBox>
#include <QRadioButton>

#include "platform/ui/qt/QtConvert.h"

namespace ui::qt {

QWidget* TQtCheckBoxPeer::MakeWidget(QWidget* AParent) {
  auto* b = new QCheckBox(AParent);
  ConnectClick(b);
  return b;
}

void TQtCheckBoxPeer::Sync(TControlChange AWhat) {
  auto* q = static_cast<QCheckBox*>(FWidget.data());
  switch (AWhat) {
    case TControlChange::Text:
      q->setText(Q(FCheckBox.Caption()));
      break;
    case TControlChange::Checked:
      // AllowGrayed decides whether the check box is tristate. The model's State maps cbChecked to
      // Checked, cbGrayed to PartiallyChecked, and any other value to Unchecked.
      q->setTristate(FCheckBox.AllowGrayed());
      q->setCheckState(FCheckBox.State() == cbChecked  ? Qt::Checked
                       : FCheckBox.State() == cbGrayed ? Qt::PartiallyChecked
                                                       : Qt::Unchecked);
      break;
    default:
      TQtPeer::Sync(AWhat);
      break;
  }
}

// Qt's own exclusive grouping is off, so one radio widget never changes its siblings. Each widget
// shows only its own model's Checked, through the Checked sync.
QWidget* TQtRadioButtonPeer::MakeWidget(QWidget* AParent) {
  auto* rb = new QRadioButton(AParent);
  rb->setAutoExclusive(false);  // the model unchecks the others
  ConnectClick(rb);
  return rb;
}

void TQtRadioButtonPeer::Sync(TControlChange AWhat) {
  auto* rb = static_cast<QRadioButton*>(FWidget.data());
  switch (AWhat) {
    case TControlChange::Text:
      rb->setText(Q(FButton.Caption()));
      break;
    case TControlChange::Checked:
      rb->setChecked(FButton.Checked());
      break;
    default:
      TQtPeer::Sync(AWhat);
      break;
  }
}

}  // namespace ui::qt
