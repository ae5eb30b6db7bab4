// The peer of a date picker: a QDateTimeEdit with a calendar, whose changes
// set the model's date and time.
#pragma once

#include "platform/ui/ComCtrls.h"
#include "platform/ui/qt/QtPeer.h"

namespace ui::qt {

class TQtDateTimePickerPeer : public TQtTextBoxPeer {
 public:
  explicit TQtDateTimePickerPeer(TDateTimePicker& APicker)
      : TQtTextBoxPeer(APicker), FPicker(APicker) {}

 protected:
  QWidget* MakeWidget(QWidget* AParent) override;
  void Sync(TControlChange AWhat) override;

 private:
  TDateTimePicker& FPicker;
};

}  // namespace ui::qt
