// The base of every Qt peer: the link between a control and its widget, and
// what every kind of control syncs alike.
#include "platform/ui/qt/QtPeer.h"

#include <QAbstractButton>
#include <QVariant>

#include "platform/ui/qt/QtBackend.h"
#include "platform/ui/qt/QtConvert.h"

namespace ui::qt {

namespace {
const char* const kModelProp = "tamblo_control";
}  // namespace

TControl* ModelOf(const QObject* AObject) {
  if (!AObject) return nullptr;
  QVariant v = AObject->property(kModelProp);
  if (!v.isValid()) return nullptr;
  // The control pointer is kept as an integer in a dynamic property. A widget without the
  // property, or whose value was cleared to null, yields null.
  return reinterpret_cast<TControl*>(v.value<quintptr>());
}

void SetModel(QObject* AObject, TControl* AControl) {
  AObject->setProperty(kModelProp,
                       QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(AControl)));
}

TQtPeer* PeerOf(const QObject* AObject) {
  TControl* c = ModelOf(AObject);
  // The result is null when the widget has no control or the control's peer is not a Qt peer.
  return c ? dynamic_cast<TQtPeer*>(c->Peer()) : nullptr;
}

bool IsSyncing(const QObject* AObject) {
  TQtPeer* p = PeerOf(AObject);
  // No peer counts as syncing, so signal handlers on widgets that are being torn down do nothing.
  return !p || p->Syncing;
}

TQtPeer::TQtPeer(TControl& AControl) : FControl(AControl) {}

TQtPeer::~TQtPeer() {
  if (!FWidget) return;
  // The link is cleared first, so any late signal from the widget finds no control.
  SetModel(FWidget, nullptr);
  FWidget->hide();
  // Later: the widget may be the one whose signal is running now.
  FWidget->deleteLater();
}

QWidget* TQtPeer::CreateWidget(QWidget* AParent) {
  QWidget* w = MakeWidget(AParent);
  // A non-windowed control never takes focus. A windowed one gets its policy from the TabOrder
  // sync.
  if (!dynamic_cast<TWinControl*>(&FControl)) w->setFocusPolicy(Qt::NoFocus);
  SetModel(w, &FControl);
  FWidget = w;
  return w;
}

// Changed does nothing before CreateWidget. Syncing is set for the whole Sync, so signals the
// widget raises from the peer's own updates are not reported as user actions. The saved value is
// restored, so a nested Changed leaves an outer one still marked as syncing.
void TQtPeer::Changed(TControlChange AWhat) {
  if (!FWidget) return;
  // Restores the flag also when a sync throws.
  struct TRestore {
    bool& Flag;
    bool Old;
    ~TRestore() { Flag = Old; }
  } restore{Syncing, Syncing};
  Syncing = true;
  Sync(AWhat);
}

void TQtPeer::SetFocus() {
  if (!FWidget) return;
  QWidget* w = FocusWidget();
  if (w->window()->isVisible()) {
    w->window()->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
  }
}

void TQtPeer::SyncAll() {
  // Font and Color come first, since later syncs such as the label's elision measure with the
  // font, and Items comes before ItemIndex. Bounds and Visible come last, so the widget is shown
  // only once it is set up.
  for (TControlChange c :
       {TControlChange::Font, TControlChange::Color, TControlChange::Style, TControlChange::Text,
        TControlChange::Items, TControlChange::ItemIndex, TControlChange::Checked,
        TControlChange::ReadOnly, TControlChange::Enabled, TControlChange::Hint,
        TControlChange::Picture, TControlChange::TabOrder, TControlChange::Bounds,
        TControlChange::Visible})
    Changed(c);
}

void TQtPeer::Sync(TControlChange AWhat) {
  TControl& c = FControl;
  QWidget* w = FWidget;
  switch (AWhat) {
    case TControlChange::Bounds:
      // The control's position is taken as it is, in the parent widget's coordinates.
      w->setGeometry(c.Left(), c.Top(), c.Width(), c.Height());
      break;
    case TControlChange::Visible:
      w->setVisible(c.Visible());
      break;
    case TControlChange::Enabled:
      w->setEnabled(c.Enabled());
      break;
    case TControlChange::Font:
      w->setFont(ToQFont(c.Font()));
      // A font change also syncs the colours again, because the text colour comes from the font.
      SyncColor();
      break;
    case TControlChange::Color:
      SyncColor();
      break;
    case TControlChange::Hint:
      w->setToolTip(Q(c.Hint()));
      break;
    case TControlChange::TabOrder:
      if (auto* wc = dynamic_cast<TWinControl*>(&c))
        w->setFocusPolicy(wc->TabStop() ? Qt::StrongFocus : Qt::ClickFocus);
      break;
    case TControlChange::Text:
    case TControlChange::Items:
    case TControlChange::Style:
    case TControlChange::ActivePage:
    case TControlChange::Repaint:
    case TControlChange::Focus:
      w->update();
      break;
    case TControlChange::ZOrder:
      // Raising each sibling in turn leaves them stacked in the parent's control order, the last
      // on top.
      if (auto* parent = c.Parent())
        for (int i = 0; i < parent->ControlCount(); ++i)
          if (QWidget* cw = WidgetOf(parent->Controls(i))) cw->raise();
      break;
    case TControlChange::ReadOnly:
    case TControlChange::ItemIndex:
    case TControlChange::Checked:
    case TControlChange::Picture:
      // These changes need a specific peer; the base does nothing for them.
      break;
  }
}

void TQtPeer::SyncBackground(QWidget* AWidget, QPalette& APalette) {
  // The base fills only windowed controls with a non-system colour, setting both the Window and
  // Button roles.
  if (!dynamic_cast<TWinControl*>(&FControl) || IsSystemColor(FControl.Color())) return;
  QColor color = ToQColor(FControl.Color());
  AWidget->setAutoFillBackground(true);
  APalette.setColor(QPalette::Window, color);
  APalette.setColor(QPalette::Button, color);
}

void TQtTextBoxPeer::SyncBackground(QWidget*, QPalette& APalette) {
  // A text box colours only its editable area (the Base role), and only when its colour is not
  // clWindow.
  if (FControl.Color() != clWindow) APalette.setColor(QPalette::Base, ToQColor(FControl.Color()));
}

void TQtPeer::SyncColor() {
  // The palette is applied to Container(), for a form its client area: the background first, then
  // the font colour, then the disabled text.
  QWidget* w = Container();
  QPalette pal = w->palette();
  SyncBackground(w, pal);
  // The font colour goes only to the Active and Inactive groups; the Disabled group is always set
  // to grey below.
  if (FControl.Font().Color() != clWindowText) {
    QColor fc = ToQColor(FControl.Font().Color());
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
      pal.setColor(g, QPalette::WindowText, fc);
      pal.setColor(g, QPalette::Text, fc);
      pal.setColor(g, QPalette::ButtonText, fc);
    }
  }
  // Disabled text stays readable on coloured backgrounds, as the toolkit's grey text is.
  QColor gray = ToQColor(clGrayText);
  pal.setColor(QPalette::Disabled, QPalette::WindowText, gray);
  pal.setColor(QPalette::Disabled, QPalette::Text, gray);
  pal.setColor(QPalette::Disabled, QPalette::ButtonText, gray);
  w->setPalette(pal);
}

void TQtPeer::ConnectClick(QAbstractButton* AButton) {
  // The model is found through the widget at click time, not captured, so a widget whose link was
  // cleared does nothing.
  QObject::connect(AButton, &QAbstractButton::clicked, AButton, [AButton] {
    TControl* m = ModelOf(AButton);
    if (!m) return;
    Guard([&] { m->ClickByUser(); });
    // After the model's click, Checked is synced again, since the click may have changed the
    // model's checked state.
    if (TQtPeer* p = PeerOf(AButton)) p->Changed(TControlChange::Checked);
  });
}

}  // namespace ui::qt
