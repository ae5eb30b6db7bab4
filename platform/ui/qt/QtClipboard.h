// The system clipboard through Qt: text and bitmaps.
#pragma once

#include <string>

#include "platform/ui/Graphics.h"

namespace ui::qt {

class TQtClipboard {
 public:
  static bool HasText();
  static std::string Text();
  static void SetText(const std::string& AText);
  static bool HasBitmap();
  static TBitmap Bitmap();
  static void SetBitmap(const TBitmap& ABitmap);
};

}  // namespace ui::qt
