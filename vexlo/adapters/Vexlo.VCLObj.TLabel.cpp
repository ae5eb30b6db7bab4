/*
 * Connects a desktop label to its web label kind. Property setup installs getters that read the
 * label's caption, its focus target and its enabled and visible state each time they are asked
 * for, and event setup forwards only clicks.
 */
#include "vexlo/adapters/Vexlo.VCLObj.TLabel.h"

#include "platform/ui/StdCtrls.h"
#include "vexlo/adapters/Vexlo.Orvane.Label.h"

namespace vexlo {

core::TComponentClass TVCLObjTLabel::VCLClass() const {
  return &ui::TLabel::StaticClass();
}

void TVCLObjTLabel::ProcessPropertyClass(orvane::TOrvaneControl*) {
  auto kind = KindAs<OrvaneLabel>();
  auto* label = ControlAs<ui::TLabel>();
  if (!kind || !label) return;
  SetEnabledVisibleProcs(*kind, label);
  kind->SetOnGetText([label] { return orvane::TOrvaneVariant(label->Caption()); });
  kind->SetOnGetFocusControl([label] {
    ui::TWinControl* target = label->FocusControl();
    // A label with no focus control yields an empty name rather than failing.
    return orvane::TOrvaneVariant(target ? target->Name() : std::string());
  });
}

void TVCLObjTLabel::ProcessEventClass() {
  if (auto kind = FrameworkItemClass()) ForwardEvents(*kind, ControlAs<ui::TLabel>(), feClick);
}

}  // namespace vexlo
