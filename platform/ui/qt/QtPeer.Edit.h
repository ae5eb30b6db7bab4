// The peer of a one-line edit: a QLineEdit whose typing sets the model's
// text as the user's, with the edit's password character, hint and length.
#pragma once

#include "platform/ui/StdCtrls.h"
#include "platform/ui/qt/QtPeer.h"

namespace ui::qt {

class TQtEditPeer : public TQtTextBoxPeer {
 public:
  explicit TQtEditPeer(TCustomEdit& AEdit) : TQtTextBoxPeer(AEdit), FEdit(AEdit) {}

 protected:
  QWidget* MakeWidget(QWidget* AParent) override;
  void Sync(TControlChange AWhat) override;

 private:
  TCustomEdit& FEdit;
};

}  // namespace ui::qt
