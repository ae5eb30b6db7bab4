// The peer of a memo.
#include "platform/ui/qt/QtPeer.Memo.h"

#include <QPlainTextEdit>

#include "platform/ui/qt/QtConvert.h"

namespace ui::qt {

QWidget* TQtMemoPeer::MakeWidget(QWidget* AParent) {
  auto* pe = new QPlainTextEdit(AParent);
  // Each edit sends the whole plain text to the memo as the user's, except while the peer is
  // syncing.
  QObject::connect(pe, &QPlainTextEdit::textChanged, pe, [pe] {
    auto* memo = dynamic_cast<TCustomMemo*>(ModelOf(pe));
    if (!memo || IsSyncing(pe)) return;
    std::string t = S(pe->toPlainText());
    // The comparison avoids reporting a user change when the memo already holds the same text.
    if (t != memo->Text()) Guard([&] { memo->SetTextByUser(t); });
  });
  return pe;
}

void TQtMemoPeer::Sync(TControlChange AWhat) {
  auto* pe = static_cast<QPlainTextEdit*>(FWidget.data());
  switch (AWhat) {
    case TControlChange::Text:
      // setPlainText runs only when the texts differ, because it resets the cursor and fires
      // textChanged. That textChanged is then ignored, since Changed has set Syncing.
      if (S(pe->toPlainText()) != FMemo.Text()) pe->setPlainText(Q(FMemo.Text()));
      break;
    case TControlChange::Style: {
      pe->setLineWrapMode(FMemo.WordWrap() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
      bool v = FMemo.ScrollBars() == ssVertical || FMemo.ScrollBars() == ssBoth;
      bool h = FMemo.ScrollBars() == ssHorizontal || FMemo.ScrollBars() == ssBoth;
      // A scroll bar the memo lists is always shown; any other is shown only as needed and never
      // hidden outright.
      pe->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
      pe->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
      break;
    }
    case TControlChange::ReadOnly:
      pe->setReadOnly(FMemo.ReadOnly());
      break;
    default:
      TQtTextBoxPeer::Sync(AWhat);
      break;
  }
}

}  // namespace ui::qt
