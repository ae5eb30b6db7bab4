/*
 * Registers the button's class information, with its Caption property, and builds the button's
 * markup. StaticClass builds that information once, with TOrvaneControl as parent and a factory.
 * ProcessHTML rebuilds FHTMLControl from the caption, picture, caption class and the default and
 * cancel flags.
 */
#include "orvane/controls/Orvane.Button.h"

namespace orvane {

const core::TClassInfo& TOrvaneButton::StaticClass() {
  static core::TClassInfo info = [] {
    core::TClassInfo c("TOrvaneButton", &TOrvaneControl::StaticClass(),
                       core::FactoryOf<TOrvaneButton>());
    c.AddProperty(CORE_PROP(TOrvaneButton, std::string, "Caption", core::TPropKind::String,
                            "TCaption", GetCaption, SetCaption));
    return c;
  }();
  return info;
}

void TOrvaneButton::ProcessHTML() {
  std::string content = HTMLEscape(FCaption);
  if (!FPicture.empty()) {
    // For example, picture "a.png", caption "Ok" and no CaptionCSS give <img src="a.png"
    // alt=""><span>Ok</span> as the content.
    const std::string span =
        FCaptionCSS.empty() ? "<span>" : "<span class=\"" + HTMLEscape(FCaptionCSS) + "\">";
    content = "<img src=\"" + HTMLEscape(FPicture) + "\" alt=\"\">" +
              (FCaption.empty() ? "" : span + content + "</span>");
  }
  FHTMLControl = "<button " + FHTMLCore + (FDefault ? " data-orvane-default" : "") +
                 (FCancel ? " data-orvane-cancel" : "") + ">" + content + "</button>";
}

}  // namespace orvane
