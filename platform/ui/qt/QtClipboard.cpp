// The system clipboard through Qt.
#include "platform/ui/qt/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <cstring>

#include "platform/ui/qt/QtConvert.h"

namespace ui::qt {

// Checks the clipboard's MIME data instead of reading the text, and answers false when the
// clipboard holds no data at all.
bool TQtClipboard::HasText() {
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  return m && m->hasText();
}

std::string TQtClipboard::Text() {
  return S(QGuiApplication::clipboard()->text());
}

void TQtClipboard::SetText(const std::string& AText) {
  QGuiApplication::clipboard()->setText(Q(AText));
}

bool TQtClipboard::HasBitmap() {
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  return m && m->hasImage();
}

TBitmap TQtClipboard::Bitmap() {
  // Converting to RGBA8888 gives four bytes per pixel. A clipboard with no image gives a null
  // image, and so an empty bitmap.
  QImage img = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGBA8888);
  TBitmap bmp;
  if (img.isNull()) return bmp;
  bmp.SetSize(img.width(), img.height());
  for (int y = 0; y < img.height(); ++y)
    std::memcpy(bmp.Pixels().data() + static_cast<size_t>(y) * img.width() * 4,
                img.constScanLine(y), static_cast<size_t>(img.width()) * 4);
  return bmp;
}

void TQtClipboard::SetBitmap(const TBitmap& ABitmap) {
  // The QImage only wraps the bitmap's bytes, with a row stride of Width*4. copy() gives the
  // clipboard pixels of its own that outlive ABitmap.
  QImage img(ABitmap.Pixels().data(), ABitmap.Width(), ABitmap.Height(), ABitmap.Width() * 4,
             QImage::Format_RGBA8888);
  QGuiApplication::clipboard()->setImage(img.copy());
}

}  // namespace ui::qt
