// The base of every Qt peer: one model control and the native widget that
// mirrors it. A property set in code reaches the widget through Changed; a
// user's input on the widget goes back through the model's user paths. Each
// kind of control has its own peer (QtPeer.Edit, QtPeer.Grid, ...), chosen
// by the control's class in QtPeer.Table.
#pragma once

#include <QPalette>
#include <QPointer>
#include <QWidget>
#include <exception>

#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"

class QAbstractButton;

namespace ui::qt {

// The model control a widget mirrors; nullptr for a widget of no control or
// one whose control is gone.
TControl* ModelOf(const QObject* AObject);
void SetModel(QObject* AObject, TControl* AControl);

// A model call made for a user's input: an exception no handler caught goes
// to the standard exception report, as the toolkit's message loop does.
template <class F>
void Guard(F&& AFunc) {
  try {
    AFunc();
  } catch (...) {
    // Reported to the user by the toolkit's standard exception report.
    Application->HandleException(std::current_exception());
  }
}

class TQtPeer : public TControlPeer {
 public:
  explicit TQtPeer(TControl& AControl);
  ~TQtPeer() override;
  TQtPeer(const TQtPeer&) = delete;
  TQtPeer& operator=(const TQtPeer&) = delete;

  // Makes the native widget under AParent and links it to the control;
  // called once, before the peer is given to the control.
  QWidget* CreateWidget(QWidget* AParent);

  void Changed(TControlChange AWhat) final;
  void SetFocus() override;
  // Brings every aspect of the widget in step with the model.
  void SyncAll();

  QWidget* Widget() const { return FWidget; }
  // Where the widgets of the control's children go (and whose palette
  // shows the control's colour).
  virtual QWidget* Container() const { return FWidget; }

  // Set while the peer writes the model into the widget: the widget's
  // signals then are no user's input.
  bool Syncing = false;

 protected:
  virtual QWidget* MakeWidget(QWidget* AParent) = 0;
  // Brings one aspect of the widget in step with the model. A kind handles
  // what is its own and passes the rest here.
  virtual void Sync(TControlChange AWhat);
  // The widget that takes the keyboard focus.
  virtual QWidget* FocusWidget() const { return FWidget; }
  // The palette's background for the control's colour; the text colours are
  // set for every kind after it.
  virtual void SyncBackground(QWidget* AWidget, QPalette& APalette);
  void SyncColor();

  // A click on the button is the user's click on its control.
  static void ConnectClick(QAbstractButton* AButton);

  TControl& FControl;
  QPointer<QWidget> FWidget;
};

// The peer of a control that shows as a text box (edits, memos, combo boxes,
// date pickers, grids): its colour is the box's, and only when it is not the
// usual window colour (a grey read-only field shows grey).
class TQtTextBoxPeer : public TQtPeer {
 public:
  using TQtPeer::TQtPeer;

 protected:
  void SyncBackground(QWidget* AWidget, QPalette& APalette) override;
};

// The peer of the control a widget mirrors, or nullptr.
TQtPeer* PeerOf(const QObject* AObject);
// True while the widget's peer writes into it, or when it has none: its
// signals are then not the user's.
bool IsSyncing(const QObject* AObject);

}  // namespace ui::qt
