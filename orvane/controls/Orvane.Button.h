// The web button: a button element with a caption, and optionally a picture
// before it. The adapter attaches its click and key events; the button
// carries no browser state.
#pragma once

#include <string>

#include "orvane/controls/Orvane.Forms.Controls.h"

namespace orvane {

class IOrvaneButton {
 public:
  virtual ~IOrvaneButton() = default;
  virtual void SetCaption(const std::string& AValue) = 0;
  virtual std::string GetCaption() const = 0;
};

class TOrvaneButton : public TOrvaneControl, public IOrvaneButton {
  CORE_DECLARE_CLASS()
 public:
  explicit TOrvaneButton(core::TComponent* AOwner) : TOrvaneControl(AOwner) {}

  void SetCaption(const std::string& AValue) override { FCaption = AValue; }
  std::string GetCaption() const override { return FCaption; }
  // The form's default button: Enter in a field of the page presses it.
  bool GetDefault() const { return FDefault; }
  void SetDefault(bool AValue) { FDefault = AValue; }
  // The form's cancel button: Escape in the popup showing the form presses it.
  bool GetCancel() const { return FCancel; }
  void SetCancel(bool AValue) { FCancel = AValue; }
  // A picture (a URL under the web root) shown before the caption. The
  // caption then stands in a span of class CaptionCSS, so that a page's
  // style can hide it and keep the picture.
  std::string GetPicture() const { return FPicture; }
  void SetPicture(const std::string& AValue) { FPicture = AValue; }
  std::string GetCaptionCSS() const { return FCaptionCSS; }
  void SetCaptionCSS(const std::string& AValue) { FCaptionCSS = AValue; }

  bool IsButton() override { return true; }
  bool NeedCheckValidation() override { return true; }
  bool GetEnableComponentState() override { return false; }
  // "<button " + core + ">" + the caption (HTML-escaped) + "</button>"; a
  // default button carries data-orvane-default, a cancel button
  // data-orvane-cancel. With a picture: its image,
  // then the caption (when there is one) in its span.
  void ProcessHTML() override;
  void ProcessEventParameters(const std::shared_ptr<IOrvaneControlEvent>&, TStringList&) override {}
  void ProcessComponentState(const nlohmann::json&) override {}

 private:
  std::string FCaption;
  bool FDefault = false;
  bool FCancel = false;
  std::string FPicture;
  std::string FCaptionCSS;
};

}  // namespace orvane
