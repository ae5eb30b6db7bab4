// The peer of a one-line edit.
#include "platform/ui/qt/QtPeer.Edit.h"

#include <QLineEdit>
#include <QProxyStyle>

#include "platform/ui/qt/QtConvert.h"

namespace ui::qt {

namespace {

// Draws '*' (or the edit's own character) for hidden passwords.
class TPasswordStyle : public QProxyStyle {
 public:
  explicit TPasswordStyle(char32_t AChar) : FChar(AChar) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    // For the password-character hint, the style returns the character's code point. It forwards
    // every other hint to the base style.
    if (hint == SH_LineEdit_PasswordCharacter) return static_cast<int>(FChar);
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }

 private:
  char32_t FChar;
};

}  // namespace

QWidget* TQtEditPeer::MakeWidget(QWidget* AParent) {
  auto* le = new QLineEdit(AParent);
  // textEdited fires only for the user's edits, not for setText, and changes made while a sync is
  // running are skipped as well.
  QObject::connect(le, &QLineEdit::textEdited, le, [le](const QString& text) {
    auto* edit = dynamic_cast<TCustomEdit*>(ModelOf(le));
    if (!edit || IsSyncing(le)) return;
    Guard([&] { edit->SetTextByUser(S(text)); });
  });
  return le;
}

void TQtEditPeer::Sync(TControlChange AWhat) {
  auto* le = static_cast<QLineEdit*>(FWidget.data());
  switch (AWhat) {
    case TControlChange::Text:
      // The text is replaced only when it differs. The cursor keeps its place, limited to the new
      // length; for example, a cursor at 8 with the new text "abc" lands at 3.
      if (S(le->text()) != FEdit.Text()) {
        int pos = le->cursorPosition();
        le->setText(Q(FEdit.Text()));
        le->setCursorPosition(std::min(pos, static_cast<int>(le->text().size())));
      }
      break;
    case TControlChange::Style:
      if (FEdit.PasswordChar()) {
        le->setEchoMode(QLineEdit::Password);
        // The style is parented to the line edit, so it is destroyed with the edit.
        auto* style = new TPasswordStyle(FEdit.PasswordChar());
        style->setParent(le);
        le->setStyle(style);
      } else {
        le->setEchoMode(QLineEdit::Normal);
      }
      le->setPlaceholderText(Q(FEdit.TextHint()));
      // A MaxLength of 0 or less means Qt's default limit of 32767 characters.
      le->setMaxLength(FEdit.MaxLength() > 0 ? FEdit.MaxLength() : 32767);
      break;
    case TControlChange::ReadOnly:
      le->setReadOnly(FEdit.ReadOnly());
      break;
    default:
      TQtTextBoxPeer::Sync(AWhat);
      break;
  }
}

}  // namespace ui::qt
