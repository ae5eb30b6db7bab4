// The label kind: configures a web label with the hook reading the desktop
// label's caption.
#pragma once

#include "vexlo/Vexlo.Orvane.Item.h"

namespace vexlo {

// Hooks a label adapter sets on the label kind. They reach the web label only through
// ProcessPropertyClass.
class IVexloFrameworkItemLabel {
 public:
  virtual ~IVexloFrameworkItemLabel() = default;
  virtual void SetOnGetText(orvane::TOnGetValue AValue) = 0;
  virtual orvane::TOnGetValue GetOnGetText() const = 0;
  virtual void SetOnGetFocusControl(orvane::TOnGetValue AValue) = 0;
};

// The hooks last until Clear, which Render calls before the adapter configures the kind again.
class OrvaneLabel : public TVexloOrvaneItem, public IVexloFrameworkItemLabel {
 public:
  using TVexloOrvaneItem::TVexloOrvaneItem;
  void Clear() override;
  core::TComponentClass FrameworkClass() override;
  void ProcessPropertyClass(core::TComponent* VCLObj, orvane::TOrvaneControl* NewObj) override;
  void SetOnGetText(orvane::TOnGetValue AValue) override { FProcGetText = std::move(AValue); }
  orvane::TOnGetValue GetOnGetText() const override { return FProcGetText; }
  void SetOnGetFocusControl(orvane::TOnGetValue AValue) override {
    FProcGetFocusControl = std::move(AValue);
  }

 private:
  // Copied onto each web label created while it is set; null means the label keeps its own.
  orvane::TOnGetValue FProcGetText;
  orvane::TOnGetValue FProcGetFocusControl;
};

}  // namespace vexlo
