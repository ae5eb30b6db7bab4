// The picture adapter: a desktop picture as a web picture showing what the
// desktop control shows, its clicks reaching the desktop control.
#pragma once

#include "vexlo/Vexlo.Orvane.h"
#include "vexlo/adapters/Vexlo.VCLObj.h"

namespace vexlo {

class TVCLObjTImage : public TVexloVCLObj {
 public:
  using TVexloVCLObj::TVexloVCLObj;
  std::string CSSClass() const override { return "img-thumbnail"; }
  core::TComponentClass VCLClass() const override;
  void ProcessPropertyClass(orvane::TOrvaneControl* NewObj) override;
  void ProcessEventClass() override;

 protected:
  IVexloFrameworkItemPtr KindOf(IVexloFrameworkType& AFramework) override {
    auto* framework = dynamic_cast<TVexloOrvaneFramework*>(&AFramework);
    return framework ? framework->Kind(TVexloFrameworkKind::Image) : nullptr;
  }
};

}  // namespace vexlo
