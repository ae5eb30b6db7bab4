/*
 * Configures the web label kind. Clear drops the text and focus-control hooks along with the base
 * state, and ProcessPropertyClass hands each hook set on the kind to the new web label.
 */
#include "vexlo/adapters/Vexlo.Orvane.Label.h"

#include "orvane/controls/Orvane.Text.h"

namespace vexlo {

void OrvaneLabel::Clear() {
  TVexloOrvaneItem::Clear();
  FProcGetText = nullptr;
  FProcGetFocusControl = nullptr;
}

core::TComponentClass OrvaneLabel::FrameworkClass() {
  return &orvane::TOrvaneLabel::StaticClass();
}

void OrvaneLabel::ProcessPropertyClass(core::TComponent* VCLObj, orvane::TOrvaneControl* NewObj) {
  TVexloOrvaneItem::ProcessPropertyClass(VCLObj, NewObj);
  auto* label = dynamic_cast<orvane::TOrvaneLabel*>(NewObj);
  // A hook left null does not overwrite the web label's own.
  if (label && FProcGetText) label->ProcGetText = FProcGetText;
  if (label && FProcGetFocusControl) label->ProcGetFocusControl = FProcGetFocusControl;
}

}  // namespace vexlo
