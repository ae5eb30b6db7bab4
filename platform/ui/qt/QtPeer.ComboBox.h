// The peer of a combo box (plain, data-aware and lookup): a QComboBox whose
// choice and typing go to the model as the user's, with the model's items,
// index and text.
#pragma once

#include "platform/ui/StdCtrls.h"
#include "platform/ui/qt/QtPeer.h"

namespace ui::qt {

class TQtComboBoxPeer : public TQtTextBoxPeer {
 public:
  explicit TQtComboBoxPeer(TCustomComboBox& ACombo) : TQtTextBoxPeer(ACombo), FCombo(ACombo) {}

 protected:
  QWidget* MakeWidget(QWidget* AParent) override;
  void Sync(TControlChange AWhat) override;
  // An editable combo box takes the focus in its line edit.
  QWidget* FocusWidget() const override;

 private:
  void SyncText();
  void SyncStyle();
  void SyncItems();
  void SyncPopupWidth();

  TCustomComboBox& FCombo;
};

}  // namespace ui::qt
