/*
 * Adapts a desktop image to the web image kind. Enabled and visible follow the image, and a
 * picture hook reads the image's current data and file extension each time it is called. Only
 * clicks are forwarded.
 */
#include "vexlo/adapters/Vexlo.VCLObj.TImage.h"

#include "platform/ui/ExtCtrls.h"
#include "vexlo/adapters/Vexlo.Orvane.Image.h"

namespace vexlo {

core::TComponentClass TVCLObjTImage::VCLClass() const {
  return &ui::TImage::StaticClass();
}

void TVCLObjTImage::ProcessPropertyClass(orvane::TOrvaneControl*) {
  auto kind = KindAs<OrvaneImage>();
  auto* image = ControlAs<ui::TImage>();
  if (!kind || !image) return;
  SetEnabledVisibleProcs(*kind, image);
  kind->SetProcGetPicture([image](std::string& AData, std::string& AExtension) {
    AData = image->Picture().Data();
    AExtension = image->Picture().Extension();
  });
}

void TVCLObjTImage::ProcessEventClass() {
  if (auto kind = FrameworkItemClass()) ForwardEvents(*kind, ControlAs<ui::TImage>(), feClick);
}

}  // namespace vexlo
