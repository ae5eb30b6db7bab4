// The model's menus as native Qt menus.
#include "platform/ui/qt/QtMenus.h"

#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/QtPeer.h"

namespace ui::qt {

// Each visible item becomes one entry: a line becomes a separator, an item with sub-items becomes
// a submenu filled by the same call, and any other item becomes an action. A hidden item is
// skipped along with all of its sub-items.
void FillMenu(QMenu* AMenu, TMenuItem* AItem, std::map<QAction*, TMenuItem*>* AMap) {
  for (int i = 0; i < AItem->Count(); ++i) {
    TMenuItem* it = AItem->Items(i);
    if (!it->Visible()) continue;
    if (it->IsLine()) {
      AMenu->addSeparator();
      continue;
    }
    if (it->Count() > 0) {
      QMenu* sub = AMenu->addMenu(Q(it->Caption()));
      sub->setEnabled(it->Enabled());
      FillMenu(sub, it, AMap);
      continue;
    }
    QAction* a = AMenu->addAction(Q(it->Caption()));
    a->setEnabled(it->Enabled());
    // Only a checked item is made checkable, so an unchecked item shows no check box and Qt does
    // not toggle it when it is chosen.
    a->setCheckable(it->Checked());
    a->setChecked(it->Checked());
    if (it->ShortCut()) a->setShortcut(KeySequenceOf(it->ShortCut()));
    if (AMap) {
      (*AMap)[a] = it;
    } else {
      // The lambda keeps the raw item pointer, so the item has to live as long as the action.
      QObject::connect(a, &QAction::triggered, a, [it] { Guard([&] { it->Click(); }); });
    }
  }
}

void ShowPopupMenu(TPopupMenu& AMenu, int X, int Y) {
  QMenu menu;
  std::map<QAction*, TMenuItem*> items;
  FillMenu(&menu, AMenu.Items(), &items);
  if (menu.isEmpty()) return;
  // The item runs after the menu has closed (its handler may open dialogs).
  QAction* chosen = nullptr;
  QObject::connect(&menu, &QMenu::triggered, &menu, [&chosen](QAction* a) { chosen = a; });
  QAction* returned = menu.exec(QPoint(X, Y));
  // The return value covers a choice that did not emit triggered. A menu closed without a choice
  // gives null, which is not in the map, so nothing runs.
  if (!chosen) chosen = returned;
  auto it = items.find(chosen);
  if (it != items.end()) Guard([&] { it->second->Click(); });
}

}  // namespace ui::qt
