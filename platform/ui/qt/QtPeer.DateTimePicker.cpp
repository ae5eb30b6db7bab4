// The peer of a date picker.
#include "platform/ui/qt/QtPeer.DateTimePicker.h"

#include <QDateTimeEdit>

namespace ui::qt {

QWidget* TQtDateTimePickerPeer::MakeWidget(QWidget* AParent) {
  auto* de = new QDateTimeEdit(AParent);
  de->setCalendarPopup(true);
  // Changes made while a sync is running are ignored. The value goes to the model to whole
  // seconds; milliseconds are not passed.
  QObject::connect(de, &QDateTimeEdit::dateTimeChanged, de, [de](const QDateTime& v) {
    auto* dtp = dynamic_cast<TDateTimePicker*>(ModelOf(de));
    if (!dtp || IsSyncing(de)) return;
    QDate d = v.date();
    QTime t = v.time();
    Guard([&] {
      dtp->SetDateTime(
          db::EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()));
    });
  });
  return de;
}

void TQtDateTimePickerPeer::Sync(TControlChange AWhat) {
  auto* de = static_cast<QDateTimeEdit*>(FWidget.data());
  switch (AWhat) {
    case TControlChange::Text: {
      int y, m, d, hh, nn, ss, ms;
      // The widget is built from the model's value to the second, and it is set only when it
      // differs. This keeps an unchanged value from emitting dateTimeChanged.
      db::DecodeDateTime(FPicker.DateTime(), y, m, d, hh, nn, ss, ms);
      QDateTime v(QDate(y, m, d), QTime(hh, nn, ss));
      if (de->dateTime() != v) de->setDateTime(v);
      break;
    }
    case TControlChange::Style:
      // dtkDate shows only the date; any other kind shows only the time.
      de->setDisplayFormat(FPicker.Kind() == dtkDate ? "dd/MM/yyyy" : "HH:mm:ss");
      break;
    default:
      TQtTextBoxPeer::Sync(AWhat);
      break;
  }
}

}  // namespace ui::qt
