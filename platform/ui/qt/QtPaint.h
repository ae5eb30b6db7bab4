// The model's canvas drawn with Qt: while a widget paints, its control's
// canvas draws on the widget's QPainter, so a control's own Paint (and an
// owner-drawn tab strip) looks the same as in the toolkit.
#pragma once

#include <QPainter>
#include <memory>
#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"

class QWidget;

namespace ui::qt {

// The size of a text in a font, as Qt draws it.
TSize QtTextSize(const std::string& AText, const TFont& AFont);

// Sets a canvas's painter for the length of a paint.
class TPaintScope {
 public:
  TPaintScope(TCanvas& ACanvas, QPainter& APainter);
  ~TPaintScope();
  TPaintScope(const TPaintScope&) = delete;
  TPaintScope& operator=(const TPaintScope&) = delete;

 private:
  TCanvas& C;
  std::unique_ptr<TCanvasPainter> Painter;
};

// Runs the control's Paint on the widget, when the control has a canvas.
void PaintModel(QWidget* w, TControl* c);

}  // namespace ui::qt
