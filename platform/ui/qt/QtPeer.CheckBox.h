// The peers of check boxes and radio buttons: a click on the widget is the
// user's click on the control, and the model's state shows in the widget.
#pragma once

#include "platform/ui/StdCtrls.h"
#include "platform/ui/qt/QtPeer.h"

namespace ui::qt {

class TQtCheckBoxPeer : public TQtPeer {
 public:
  explicit TQtCheckBoxPeer(TCustomCheckBox& ACheckBox) : TQtPeer(ACheckBox), FCheckBox(ACheckBox) {}

 protected:
  QWidget* MakeWidget(QWidget* AParent) override;
  void Sync(TControlChange AWhat) override;

 private:
  TCustomCheckBox& FCheckBox;
};

// The model unchecks the other radio buttons of a group, not Qt.
class TQtRadioButtonPeer : public TQtPeer {
 public:
  explicit TQtRadioButtonPeer(TRadioButton& AButton) : TQtPeer(AButton), FButton(AButton) {}

 protected:
  QWidget* MakeWidget(QWidget* AParent) override;
  void Sync(TControlChange AWhat) override;

 private:
  TRadioButton& FButton;
};

}  // namespace ui::qt
