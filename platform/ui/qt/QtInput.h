// The user's keyboard and mouse input on any widget, carried to the model
// the way the toolkit's message loop delivers it: keys to the focused
// control (with the form's key preview and the handlers' key changes), mouse
// presses, moves, enters and leaves to the control under the mouse, the
// focus to the form's active control.
#pragma once

#include <QObject>

namespace ui::qt {

// Installed on the application as an event filter.
class TQtInputFilter : public QObject {
 public:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

 private:
  bool KeyEvent(QWidget* AWidget, QEvent* AEvent);
  bool MouseEvent(QWidget* AWidget, QEvent* AEvent);

  // Set while a key changed by a handler is typed again.
  bool Replaying = false;
};

}  // namespace ui::qt
