/*
 * Renders a Bootstrap card with a row of tabs and one panel per tab, each panel holding that tab's
 * items. BeginReader opens five nested elements. Render then either closes them all when there are
 * no tabs, or writes the tab links, closes three elements, opens the body and the content, and
 * finally closes the four that remain. Tabs render in the order they were added, and the first is
 * the one shown as active.
 */
#include "vexlo/Vexlo.Item.HTML.Tabs.h"

#include "orvane/server/Orvane.Util.h"

namespace vexlo {

TVexloItemHTMLTabs::TVexloItemHTMLTabs(TVexloClass* ABaseClass) : TVexloItem(ABaseClass) {
  // The default header class, written into the card header by BeginReader unless it is changed.
  FCSS = "card-header-primary";
  FOnBeginReader = [this] { BeginReader(); };
}

IVexloItemHTMLTabItemPtr TVexloItemHTMLTabs::AddTab() {
  // A new tab item with this item as its parent.
  return AddTab(std::make_shared<TVexloItemHTMLTabItem>(FBaseClass, this));
}

IVexloItemHTMLTabItemPtr TVexloItemHTMLTabs::AddTab(const std::string& ATitle) {
  IVexloItemHTMLTabItemPtr tab = AddTab();
  tab->SetTitle(ATitle);
  return tab;
}

IVexloItemHTMLTabItemPtr TVexloItemHTMLTabs::AddTab(const IVexloItemHTMLTabItemPtr& AItem) {
  // A null item is not added but is still returned.
  if (AItem) FTabs.push_back(AItem);
  return AItem;
}

void TVexloItemHTMLTabs::ClearTabs() {
  for (const IVexloItemHTMLTabItemPtr& tab : FTabs) {
    TVexloItems& items = tab->Items();
    while (items.Count() > 0) items.Remove(items.Item(items.Count() - 1));
  }
  FTabs.clear();
}

void TVexloItemHTMLTabs::BeginReader() {
  // Opens five elements: column, card, header, navigation and wrapper.
  Write("<div id=\"" + FItemID + "\" class=\"" + FColSize + "\">");
  Write("<div class=\"card card-nav-tabs mb-1\">");
  Write("<div class=\"card-header " + FCSS + "\" style=\"" + FHTMLStyle + "\" " + FHTMLExtras +
        ">");
  Write("<div class=\"nav-tabs-navigation\">");
  Write("<div class=\"nav-tabs-wrapper\">");
}

void TVexloItemHTMLTabs::Render() {
  if (FTabs.empty()) {
    // With no tabs, five closing tags balance BeginReader and leave an empty card.
    for (int i = 0; i < 5; ++i) Write("</div>");
    return;
  }
  Write("<ul class=\"nav nav-tabs border-bottom-0\" data-tabs=\"tabs\" role=\"tablist\">");
  // A tab names its panel and the panel its tab, so assistive technology
  // knows which tab shows what; the list items only hold the tabs.
  for (size_t k = 0; k < FTabs.size(); ++k) {
    // Example: for FItemID "T1" the second tab's panel is "Tabs_T1_Item1" and its link is
    // "Tabs_T1_Item1_tab". The panel loop below builds the same ids.
    const std::string pane = "Tabs_" + FItemID + "_Item" + std::to_string(k);
    Write("<li class=\"nav-item\" role=\"presentation\">");
    Write(
        std::string(k == 0 ? "<a class=\"nav-link active\" id=\"" : "<a class=\"nav-link\" id=\"") +
        pane + "_tab\" href=\"#" + pane + "\" data-bs-toggle=\"tab\" data-bs-target=\"#" + pane +
        "\" role=\"tab\" aria-controls=\"" + pane + "\" aria-selected=\"" +
        (k == 0 ? "true" : "false") + "\">" + orvane::HTMLEscape(FTabs[k]->GetTitle()) + "</a>");
    Write("</li>");
  }
  Write("</ul>");
  // Closes the wrapper, the navigation and the header, which leaves the column and the card open.
  for (int i = 0; i < 3; ++i) Write("</div>");
  Write("<div class=\"card-body\">");
  Write("<div class=\"tab-content\">");
  for (size_t k = 0; k < FTabs.size(); ++k) {
    const std::string pane = "Tabs_" + FItemID + "_Item" + std::to_string(k);
    // The first panel is shown as active, matching the first link's active class and aria-selected
    // "true".
    Write(std::string(k == 0 ? "<div class=\"tab-pane fade show active\" id=\""
                             : "<div class=\"tab-pane fade\" id=\"") +
          pane + "\" role=\"tabpanel\" aria-labelledby=\"" + pane + "_tab\">");
    RenderChildren(FTabs[k]->Items().Items());
    Write("</div>");
  }
  // Closes tab-content, card-body, the card and the column.
  for (int i = 0; i < 4; ++i) Write("</div>");
}

}  // namespace vexlo
