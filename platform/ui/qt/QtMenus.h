// The model's menus as native Qt menus: the items of a menu (for menu bars
// and popup menus) and the popup menu run.
#pragma once

#include <QAction>
#include <QMenu>
#include <map>

#include "platform/ui/Menus.h"

namespace ui::qt {

// Adds AItem's visible sub-items to AMenu. With AMap, the chosen action's
// item is looked up there afterwards; without it, each action clicks its
// item when triggered.
void FillMenu(QMenu* AMenu, TMenuItem* AItem, std::map<QAction*, TMenuItem*>* AMap);

// Shows the popup menu at a screen position; the chosen item runs after
// the menu has closed.
void ShowPopupMenu(TPopupMenu& AMenu, int X, int Y);

}  // namespace ui::qt
