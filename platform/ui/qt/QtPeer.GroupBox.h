// The peer of a group box: a QGroupBox titled with the caption.
#pragma once

#include "platform/ui/StdCtrls.h"
#include "platform/ui/qt/QtPeer.h"

namespace ui::qt {

class TQtGroupBoxPeer : public TQtPeer {
 public:
  explicit TQtGroupBoxPeer(TCustomGroupBox& AGroupBox) : TQtPeer(AGroupBox) {}

 protected:
  QWidget* MakeWidget(QWidget* AParent) override;
  void Sync(TControlChange AWhat) override;
};

}  // namespace ui::qt
