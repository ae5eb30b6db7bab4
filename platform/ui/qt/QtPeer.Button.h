// The peers of push buttons: a QPushButton for a button and for a speed
// button; a click on it is the user's click on the control.
#pragma once

#include "platform/ui/Buttons.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/qt/QtPeer.h"

namespace ui::qt {

// What a button and a speed button share: the widget, its click, its caption.
class TQtPushButtonPeer : public TQtPeer {
 public:
  using TQtPeer::TQtPeer;

 protected:
  QWidget* MakeWidget(QWidget* AParent) override;
  void Sync(TControlChange AWhat) override;
};

class TQtButtonPeer : public TQtPushButtonPeer {
 public:
  explicit TQtButtonPeer(TButton& AButton) : TQtPushButtonPeer(AButton), FButton(AButton) {}

 protected:
  void Sync(TControlChange AWhat) override;

 private:
  TButton& FButton;
};

// A speed button takes no focus; it may stay down and show a glyph.
class TQtSpeedButtonPeer : public TQtPushButtonPeer {
 public:
  explicit TQtSpeedButtonPeer(TSpeedButton& AButton)
      : TQtPushButtonPeer(AButton), FButton(AButton) {}

 protected:
  QWidget* MakeWidget(QWidget* AParent) override;
  void Sync(TControlChange AWhat) override;

 private:
  TSpeedButton& FButton;
};

}  // namespace ui::qt
