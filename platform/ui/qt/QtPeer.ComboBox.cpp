// The peer of a combo box.
#include "platform/ui/qt/QtPeer.ComboBox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <algorithm>

#include "platform/ui/qt/QtConvert.h"

namespace ui::qt {

QWidget* TQtComboBoxPeer::MakeWidget(QWidget* AParent) {
  auto* cb = new QComboBox(AParent);
  // With NoInsert, pressing Enter in an editable box does not add the typed text as a new item.
  // The list holds only the model's items.
  cb->setInsertPolicy(QComboBox::NoInsert);
  // Updates made while a sync is running are skipped, and so is a negative index, so only the
  // user's choice reaches SelectByUser.
  QObject::connect(cb, QOverload<int>::of(&QComboBox::activated), cb, [cb](int index) {
    auto* combo = dynamic_cast<TCustomComboBox*>(ModelOf(cb));
    if (!combo || IsSyncing(cb) || index < 0) return;
    Guard([&] { combo->SelectByUser(index); });
  });
  return cb;
}

QWidget* TQtComboBoxPeer::FocusWidget() const {
  auto* cb = static_cast<QComboBox*>(FWidget.data());
  // An editable box takes the focus in its inner line edit; a drop-down list takes it in the combo
  // box itself.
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
    case TControlChange::Font:
      // The popup width is measured in the list's font, so it is worked out again after the font
      // changes.
      TQtTextBoxPeer::Sync(AWhat);
      SyncPopupWidth();
      break;
    case TControlChange::ItemIndex:
      // The index is set only when it differs from the model's index. The text is synced
      // afterwards, because in an editable box it can differ from the chosen item.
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
  // The text is set only when it differs, so a box that already shows the model's text keeps its
  // cursor and selection.
  if (cb->isEditable() && S(cb->currentText()) != FCombo.Text()) cb->setEditText(Q(FCombo.Text()));
}

void TQtComboBoxPeer::SyncStyle() {
  auto* cb = static_cast<QComboBox*>(FWidget.data());
  // csDropDownList gives a box that cannot be edited; every other style gives an editable one. The
  // visible item count is at least 1, so a DropDownCount of 0 shows 1 item.
  cb->setEditable(FCombo.Style() != csDropDownList);
  cb->setMaxVisibleItems(std::max(1, FCombo.DropDownCount()));
  SyncPopupWidth();
  // An editable combo box types into an inner line edit.
  if (QLineEdit* le = cb->lineEdit(); le && !le->property("tamblo_hooked").toBool()) {
    le->setProperty("tamblo_hooked", true);
    // textEdited fires for the user's typing but not for setEditText, so the model's own text is
    // not sent back to it.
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
  // The list is rebuilt only when the items differ. The ItemIndex sync then runs in every case, so
  // the box shows the model's index even after clear() has reset it.
  if (items != current) {
    cb->clear();
    cb->addItems(items);
    SyncPopupWidth();
  }
  Sync(TControlChange::ItemIndex);
}

void TQtComboBoxPeer::SyncPopupWidth() {
  auto* cb = static_cast<QComboBox*>(FWidget.data());
  QAbstractItemView* view = cb->view();
  // The closed box keeps its designed width; the open list is as wide as
  // its longest item (the items as the list draws them, with its frame and,
  // when the list scrolls, its scroll bar).
  int width = 0;
  if (cb->count() > 0) {
    // For example, a column hint of 120 with a frame width of 1 gives 122. With 12 items and
    // maxVisibleItems 8, the scroll bar's extent is added as well.
    width = view->sizeHintForColumn(0) + 2 * view->frameWidth();
    if (cb->count() > cb->maxVisibleItems())
      width += view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
  }
  // With no items the minimum is 0, so the list's width is not raised.
  view->setMinimumWidth(width);
}

}  // namespace ui::qt
