// The peer of a combo box.
#include "platform/ui/qt/QtPeer.ComboBox.h"

#include <QComboBox>
#include <QLineEdit>

#include "platform/ui/qt/QtConvert.h"

namespace ui::qt {

QWidget* TQtComboBoxPeer::MakeWidget(QWidget* AParent) {
  auto* cb = new QComboBox(AParent);
  cb->setInsertPolicy(QComboBox::NoInsert);
  QObject::connect(cb, QOverload<int>::of(&QComboBox::activated), cb, [cb](int index) {
    auto* combo = dynamic_cast<TCustomComboBox*>(ModelOf(cb));
    if (!combo || IsSyncing(cb) || index < 0) return;
    Guard([&] { combo->SelectByUser(index); });
  });
  return cb;
}

QWidget* TQtComboBoxPeer::FocusWidget() const {
  auto* cb = static_cast<QComboBox*>(FWidget.data());
  return cb->lineEdit() ? static_cast<QWidget*>(cb->lineEdit()) : cb;
}

void TQtComboBoxPeer::Sync(TControlChange AWhat) {
  auto* cb = static_cast<QComboBox*>(FWidget.data());
  switch (AWhat) {
    case TControlChange::Text:
      SyncText();
      break;
    case TControlChange::Style:
      SyncStyle();
      break;
    case TControlChange::Items:
      SyncItems();
      break;
    case TControlChange::ItemIndex:
      if (cb->currentIndex() != FCombo.ItemIndex()) cb->setCurrentIndex(FCombo.ItemIndex());
      SyncText();
      break;
    default:
      TQtTextBoxPeer::Sync(AWhat);
      break;
  }
}

void TQtComboBoxPeer::SyncText() {
  auto* cb = static_cast<QComboBox*>(FWidget.data());
  if (cb->isEditable() && S(cb->currentText()) != FCombo.Text()) cb->setEditText(Q(FCombo.Text()));
}

void TQtComboBoxPeer::SyncStyle() {
  auto* cb = static_cast<QComboBox*>(FWidget.data());
  cb->setEditable(FCombo.Style() != csDropDownList);
  cb->setMaxVisibleItems(std::max(1, FCombo.DropDownCount()));
  // An editable combo box types into an inner line edit.
  if (QLineEdit* le = cb->lineEdit(); le && !le->property("tamblo_hooked").toBool()) {
    le->setProperty("tamblo_hooked", true);
    QObject::connect(le, &QLineEdit::textEdited, cb, [cb](const QString& text) {
      auto* model = dynamic_cast<TCustomComboBox*>(ModelOf(cb));
      if (!model || IsSyncing(cb)) return;
      Guard([&] { model->SetTextByUser(S(text)); });
    });
  }
}

void TQtComboBoxPeer::SyncItems() {
  auto* cb = static_cast<QComboBox*>(FWidget.data());
  QStringList items;
  for (const auto& l : FCombo.Items().Lines()) items << Q(l);
  QStringList current;
  for (int i = 0; i < cb->count(); ++i) current << cb->itemText(i);
  if (items != current) {
    cb->clear();
    cb->addItems(items);
  }
  Sync(TControlChange::ItemIndex);
}

}  // namespace ui::qt
