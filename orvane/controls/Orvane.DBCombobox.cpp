/*
 * Registers the data-aware combo box's class and runs its selection. Items come from a hook or
 * from the stored list. The selection is read from and written to the bound field. Options are
 * rendered with 1-based positions as their values, and the position the browser sends back is
 * mapped to an item again. ProcessComponentState feeds SetSelectedItem, which starts an edit only
 * while the form applies browser states and the value differs from FStoredSelectedItem.
 */
#include "orvane/controls/Orvane.DBCombobox.h"

namespace orvane {

const core::TClassInfo& TOrvaneDBCombobox::StaticClass() {
  static core::TClassInfo info("TOrvaneDBCombobox", &TOrvaneDBControl::StaticClass(),
                               core::FactoryOf<TOrvaneDBCombobox>());
  return info;
}

const core::TStrings& TOrvaneDBCombobox::GetItems() {
  // If the hook is unset or returns null, the stored items are used instead.
  if (FProcGetItems)
    if (core::TStrings* items = FProcGetItems()) return *items;
  return FStoredItems;
}

std::string TOrvaneDBCombobox::GetSelectedItem() {
  db::TField* field = BoundField();
  return field ? field->AsString() : "";
}

void TOrvaneDBCombobox::SetSelectedItem(const std::string& AValue) {
  if (!DataAvailable()) return;
  if (ApplyingState() && !Editing() && AValue != FStoredSelectedItem) StartEdit();
  db::TField* field = BoundField();
  if (Editing() && field && AValue != FStoredSelectedItem) field->SetAsString(AValue);
  // The stored value follows any bound field, even when the dataset did not enter editing, so the
  // next comparison is made against it.
  if (field) FStoredSelectedItem = AValue;
}

std::string TOrvaneDBCombobox::OptionsHTML() const {
  std::string options;
  if (FStoredSelectedItem.empty())
    options = "<option hidden disabled selected value>Selecione</option>";
  else if (FStoredItems.IndexOf(FStoredSelectedItem) < 0)
    // The field holds a value the list lacks: shown as it is, and chosen
    // again it changes nothing.
    options = "<option selected value=\"\">" + HTMLEscape(FStoredSelectedItem) + "</option>";
  // Each item's value is its position plus one; the third item gets value="3", which
  // ProcessComponentState maps back to FStoredItems[2]. The selected item is matched
  // case-insensitively with SameText.
  for (int i = 0; i < FStoredItems.Count(); ++i) {
    const std::string& item = FStoredItems[i];
    options += std::string(!FStoredSelectedItem.empty() && SameText(item, FStoredSelectedItem)
                               ? "<option selected value=\""
                               : "<option value=\"") +
               std::to_string(i + 1) + "\">" + HTMLEscape(item) + "</option>";
  }
  return options;
}

void TOrvaneDBCombobox::ProcessComponentState(const nlohmann::json& AState) {
  auto index = AState.find("selecteditemindex");
  if (index == AState.end()) return;
  // Positions are those of the options the page was given; none (the
  // placeholder, or the field's own value the list lacks) changes nothing.
  long long n = PositionOf(*index);
  if (n <= 0) return;
  // With three items, a position of 4 throws an EConvertError naming the field's label.
  if (n > FStoredItems.Count())
    throw EConvertError("A opção escolhida no campo '" + FieldLabel() +
                        "' não está mais na lista. Escolha novamente.");
  SetSelectedItem(FStoredItems[static_cast<int>(n - 1)]);
}

void TOrvaneDBCombobox::ClearHooks() {
  TOrvaneControl::ClearHooks();
  FProcGetItems = nullptr;
}

}  // namespace orvane
