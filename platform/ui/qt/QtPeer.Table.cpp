// Which peer realizes which control, and the realizing of a control tree.
#include "platform/ui/qt/QtPeer.Table.h"

#include <functional>
#include <map>

#include "platform/ui/DBCtrls.h"
#include "platform/ui/qt/QtPeer.Button.h"
#include "platform/ui/qt/QtPeer.CheckBox.h"
#include "platform/ui/qt/QtPeer.ComboBox.h"
#include "platform/ui/qt/QtPeer.Control.h"
#include "platform/ui/qt/QtPeer.DateTimePicker.h"
#include "platform/ui/qt/QtPeer.Edit.h"
#include "platform/ui/qt/QtPeer.Form.h"
#include "platform/ui/qt/QtPeer.Grid.h"
#include "platform/ui/qt/QtPeer.GroupBox.h"
#include "platform/ui/qt/QtPeer.Image.h"
#include "platform/ui/qt/QtPeer.Label.h"
#include "platform/ui/qt/QtPeer.Memo.h"
#include "platform/ui/qt/QtPeer.PageControl.h"
#include "platform/ui/qt/QtPeer.Panel.h"

namespace ui::qt {

namespace {

using TPeerFactory = std::function<std::unique_ptr<TQtPeer>(TControl&)>;

// The peer TPeer for controls of class TModel. The class information names
// the C++ base classes, so a control whose class is TModel or derives from
// it is a TModel.
template <class TModel, class TPeer>
std::pair<const core::TClassInfo*, TPeerFactory> Entry() {
  // Each entry pairs a class's info with a factory that downcasts the control. The downcast holds
  // because NewPeer picks an entry only for the control's own class or one of its ancestors.
  return {&TModel::StaticClass(),
          [](TControl& c) { return std::make_unique<TPeer>(static_cast<TModel&>(c)); }};
}

const std::map<const core::TClassInfo*, TPeerFactory>& PeerTable() {
  // The table is built once, on the first call, as a function-local static. Keys are class-info
  // pointers, so lookup goes by identity.
  static const std::map<const core::TClassInfo*, TPeerFactory> table = {
      Entry<TControl, TQtControlPeer>(),
      Entry<TCustomForm, TQtFormPeer>(),
      Entry<TCustomEdit, TQtEditPeer>(),
      Entry<TCustomMemo, TQtMemoPeer>(),
      Entry<TButton, TQtButtonPeer>(),
      Entry<TSpeedButton, TQtSpeedButtonPeer>(),
      Entry<TCustomCheckBox, TQtCheckBoxPeer>(),
      Entry<TRadioButton, TQtRadioButtonPeer>(),
      Entry<TCustomComboBox, TQtComboBoxPeer>(),
      Entry<TCustomGroupBox, TQtGroupBoxPeer>(),
      Entry<TCustomPanel, TQtPanelPeer>(),
      Entry<TCustomLabel, TQtLabelPeer>(),
      Entry<TImage, TQtImagePeer>(),
      Entry<TDBImage, TQtImagePeer>(),
      Entry<TCustomTabControl, TQtTabControlPeer>(),
      Entry<TTabSheet, TQtTabSheetPeer>(),
      Entry<TDBGrid, TQtGridPeer>(),
      Entry<TDateTimePicker, TQtDateTimePickerPeer>(),
  };
  return table;
}

}  // namespace

std::unique_ptr<TQtPeer> NewPeer(TControl& AControl) {
  const auto& table = PeerTable();
  // The walk goes from the control's own class up through its parents, and the first entry found
  // wins. A class with no entry of its own, deriving from TCustomLabel, gets TQtLabelPeer rather
  // than the TControl fallback.
  for (const core::TClassInfo* c = &AControl.ClassType(); c; c = c->ClassParent())
    if (auto it = table.find(c); it != table.end()) return it->second(AControl);
  // Not reached: every control's class comes down from TControl.
  throw EToolkitError("Não há janela nativa para a classe " + AControl.ClassName());
}

QWidget* Realize(TControl& AControl, QWidget* AParentWidget) {
  // The widget is made first, then the peer is handed to the control, then SyncAll runs. The
  // handover comes before SyncAll, so that signals raised while syncing find the peer through the
  // control and see Syncing set.
  std::unique_ptr<TQtPeer> peer = NewPeer(AControl);
  // A raw pointer is kept because the control takes ownership of the peer two lines below.
  TQtPeer* p = peer.get();
  QWidget* w = p->CreateWidget(AParentWidget);
  AControl.SetPeer(std::move(peer));
  p->SyncAll();
  if (auto* wc = dynamic_cast<TWinControl*>(&AControl)) {
    QWidget* container = p->Container();
    // Children are realized depth-first, in the parent's control order, under Container(), which
    // for a form is its client area. This happens only after the parent has synced.
    for (int i = 0; i < wc->ControlCount(); ++i) Realize(*wc->Controls(i), container);
  }
  return w;
}

}  // namespace ui::qt
