// The peer of a memo: a QPlainTextEdit whose typing sets the model's text as
// the user's, with the memo's word wrap and scroll bars.
#pragma once

#include "platform/ui/StdCtrls.h"
#include "platform/ui/qt/QtPeer.h"

namespace ui::qt {

class TQtMemoPeer : public TQtTextBoxPeer {
 public:
  explicit TQtMemoPeer(TCustomMemo& AMemo) : TQtTextBoxPeer(AMemo), FMemo(AMemo) {}

 protected:
  QWidget* MakeWidget(QWidget* AParent) override;
  void Sync(TControlChange AWhat) override;

 private:
  TCustomMemo& FMemo;
};

}  // namespace ui::qt
