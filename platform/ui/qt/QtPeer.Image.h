// The peer of an image and of a data-aware image: draws the shown picture
// where the model places it; a data-aware image is a framed box.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <string>

#include "platform/ui/ExtCtrls.h"
#include "platform/ui/qt/QtPeer.h"

namespace ui {
class TDBImage;
}

namespace ui::qt {

class TImageWidget : public QWidget {
 public:
  using QWidget::QWidget;
  void PictureChanged();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  // The bytes of the picture the pixmap was made from.
  std::string FKey;
  QPixmap FPixmap;
};

class TQtImagePeer : public TQtPeer {
 public:
  explicit TQtImagePeer(TImage& AImage) : TQtPeer(AImage) {}
  explicit TQtImagePeer(TDBImage& AImage);

 protected:
  QWidget* MakeWidget(QWidget* AParent) override;
  void Sync(TControlChange AWhat) override;
};

}  // namespace ui::qt
