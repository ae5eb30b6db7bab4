// The peer of an image and of a data-aware image.
#include "platform/ui/qt/QtPeer.Image.h"

#include <QPainter>

#include "platform/ui/DBCtrls.h"
#include "platform/ui/qt/QtConvert.h"

namespace ui::qt {

void TImageWidget::PictureChanged() {
  // Clearing the key makes the next paint convert the picture again even if its bytes are
  // unchanged. update() then schedules that paint.
  FKey.clear();
  update();
}

void TImageWidget::paintEvent(QPaintEvent*) {
  TControl* c = ModelOf(this);
  auto* view = dynamic_cast<TPictureView*>(c);
  if (!view) return;
  // Only a windowed control, the data-aware image, gets the filled and framed box; a plain image
  // draws just its picture.
  if (dynamic_cast<TWinControl*>(c)) {
    // A data-aware picture is a framed box in the window colour.
    QPainter frame(this);
    frame.fillRect(rect(), ToQColor(c->Color()));
    frame.setPen(QColor(130, 135, 144));
    frame.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  const TPicture& pic = view->ShownPicture();
  if (pic.Empty()) return;
  // The picture is converted only when its bytes differ from those the cached pixmap was made
  // from, so plain repaints reuse the pixmap.
  if (FKey != pic.Data()) {
    FKey = pic.Data();
    FPixmap = PixmapOf(pic);
  }
  if (FPixmap.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The pixmap is scaled into the rectangle the model computes, with smooth sampling.
  p.drawPixmap(ToQRect(view->PictureRect()), FPixmap);
}

TQtImagePeer::TQtImagePeer(TDBImage& AImage) : TQtPeer(AImage) {}

QWidget* TQtImagePeer::MakeWidget(QWidget* AParent) {
  return new TImageWidget(AParent);
}

void TQtImagePeer::Sync(TControlChange AWhat) {
  if (AWhat == TControlChange::Picture)
    static_cast<TImageWidget*>(FWidget.data())->PictureChanged();
  else
    TQtPeer::Sync(AWhat);
}

}  // namespace ui::qt
