// The user's keyboard and mouse input carried to the model.
#include "platform/ui/qt/QtInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

#include "platform/ui/qt/QtBackend.h"
#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/QtPeer.Form.h"
#include "platform/ui/qt/QtPeer.PageControl.h"

namespace ui::qt {

bool TQtInputFilter::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (!AWatched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(AWatched);
  switch (AEvent->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      return KeyEvent(widget, AEvent);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      return MouseEvent(widget, AEvent);
    case QEvent::Enter:
      if (TControl* c = ModelOf(widget); c && !dynamic_cast<TFormWidget*>(widget))
        Guard([&] { c->MouseEnterFromUser(); });
      return false;
    case QEvent::Leave:
      if (TControl* c = ModelOf(widget); c && !dynamic_cast<TFormWidget*>(widget))
        Guard([&] { c->MouseLeaveFromUser(); });
      return false;
    case QEvent::FocusIn: {
      auto* win = dynamic_cast<TWinControl*>(ModelOf(widget));
      if (!win || dynamic_cast<TCustomForm*>(win)) return false;
      TCustomForm* form = win->GetParentForm();
      if (form && form->ActiveControl() != win) Guard([&] { form->SetActiveControl(win); });
      return false;
    }
    case QEvent::ContextMenu: {
      TControl* c = ModelOf(widget);
      for (TControl* x = c; x; x = x->Parent())
        if (x->PopupMenu()) return true;  // the model shows its own menu
      return false;
    }
    default:
      return false;
  }
}

bool TQtInputFilter::KeyEvent(QWidget* widget, QEvent* AEvent) {
  auto* ke = static_cast<QKeyEvent*>(AEvent);
  // Only the first receiver: the focus widget (or the window without one).
  QWidget* focus = QApplication::focusWidget();
  if (Replaying || (focus ? widget != focus : !widget->isWindow())) return false;
  // The model control of the focused widget or its nearest ancestor.
  TWinControl* win = nullptr;
  for (QWidget* w = widget; w && !win; w = w->isWindow() ? nullptr : w->parentWidget())
    win = dynamic_cast<TWinControl*>(ModelOf(w));
  if (!win) return false;
  if (auto* pb = dynamic_cast<QPushButton*>(WidgetOf(win));
      pb && (ke->key() == Qt::Key_Space) && AEvent->type() == QEvent::KeyPress)
    return false;  // a focused button clicks itself on space
  uint16_t vk = VKOf(ke->key());
  TShiftState shift = ShiftOf(ke->modifiers());
  if (AEvent->type() == QEvent::KeyRelease) {
    if (vk) Guard([&] { win->KeyUpFromUser(vk, shift); });
    return false;
  }
  bool consumed = false;
  if (vk) Guard([&] { consumed = win->KeyDownFromUser(vk, shift); });
  if (consumed) return true;
  QString text = ke->text();
  if (text.isEmpty() || (text.size() == 1 && text[0].unicode() < 32 && text[0] != '\b'))
    return false;
  std::u32string chars = text.toStdU32String();
  if (chars.size() != 1) return false;
  char32_t ch = chars[0];
  char32_t original = ch;
  bool keep = true;
  Guard([&] { keep = win->DoKeyPress(ch); });
  if (!keep) return true;
  if (ch != original) {
    // A handler changed the character: type the new one instead.
    QString nt = QString::fromStdU32String(std::u32string(1, ch));
    QKeyEvent replaced(QEvent::KeyPress, 0, ke->modifiers(), nt);
    Replaying = true;
    QCoreApplication::sendEvent(widget, &replaced);
    Replaying = false;
    return true;
  }
  return false;
}

bool TQtInputFilter::MouseEvent(QWidget* widget, QEvent* AEvent) {
  TControl* c = ModelOf(widget);
  if (!c || dynamic_cast<TFormWidget*>(widget)) return false;
  auto* me = static_cast<QMouseEvent*>(AEvent);
  QPoint p = me->position().toPoint();
  TMouseButton b = me->button() == Qt::RightButton    ? mbRight
                   : me->button() == Qt::MiddleButton ? mbMiddle
                                                      : mbLeft;
  TShiftState shift = ShiftOf(me->modifiers(), me->buttons());
  QPointer<QWidget> guard(widget);
  switch (AEvent->type()) {
    case QEvent::MouseButtonPress:
      Guard([&] { c->MouseDownFromUser(b, shift, p.x(), p.y()); });
      break;
    case QEvent::MouseButtonRelease:
      Guard([&] { c->MouseUpFromUser(b, shift, p.x(), p.y()); });
      break;
    case QEvent::MouseButtonDblClick:
      Guard([&] {
        c->Perform(WM_LBUTTONDBLCLK, static_cast<intptr_t>(shift), PointToLParam(p.x(), p.y()));
      });
      break;
    default:
      Guard([&] { c->MouseMoveFromUser(shift, p.x(), p.y()); });
      break;
  }
  // A handler may have freed the control (and its widget).
  if (!guard || ModelOf(widget) != c) return true;
  // The strip handles its own clicks; a control with a context menu of
  // the model does not show the native one.
  return dynamic_cast<TTabStripWidget*>(widget) != nullptr;
}

}  // namespace ui::qt
