// The model's canvas drawn with Qt.
#include "platform/ui/qt/QtPaint.h"

#include <QFontMetrics>
#include <QWidget>

#include "platform/ui/qt/QtConvert.h"
#include "platform/ui/qt/QtPeer.h"

namespace ui::qt {

// The width is the text's horizontal advance and the height is the font's line height. Empty text
// gives width 0 but the full height.
TSize QtTextSize(const std::string& AText, const TFont& AFont) {
  QFontMetrics fm(ToQFont(AFont));
  return TSize{fm.horizontalAdvance(Q(AText)), fm.height()};
}

namespace {

// Canvas drawing on a QPainter.
class TQtPainter : public TCanvasPainter {
 public:
  explicit TQtPainter(QPainter& APainter) : P(APainter) {}
  void FillRect(const TRect& R, const TBrush& B) override {
    // A clear brush draws nothing at all.
    if (B.Style == bsClear) return;
    P.fillRect(ToQRect(R), ToQColor(B.Color));
  }
  void FrameRect(const TRect& R, const TPen& Pen) override {
    P.setPen(QPen(ToQColor(Pen.Color), Pen.Width));
    P.setBrush(Qt::NoBrush);
    // With a one-pixel pen, Qt's drawRect covers one pixel more than the rectangle in each
    // direction, so it is shrunk by one. For example, R 10 wide gives a QRect of width 9 whose
    // outline spans exactly 10 pixels.
    P.drawRect(QRect(R.Left, R.Top, R.Width() - 1, R.Height() - 1));
  }
  void TextOut(int X, int Y, const std::string& AText, const TFont& AFont,
               const TBrush& ABrush) override {
    QFont f = ToQFont(AFont);
    P.setFont(f);
    QFontMetrics fm(f);
    // The box runs from X,Y and is the text's measured size plus one pixel of width. It is filled
    // with the brush unless the brush is clear, and then the text is drawn into its top-left
    // corner.
    QRect r(X, Y, fm.horizontalAdvance(Q(AText)) + 1, fm.height());
    if (ABrush.Style != bsClear) P.fillRect(r, ToQColor(ABrush.Color));
    P.setPen(ToQColor(AFont.Color()));
    P.drawText(r, Qt::AlignLeft | Qt::AlignTop, Q(AText));
  }
  void DrawPicture(const TRect& R, const TPicture& APicture) override {
    QPixmap pm = PixmapOf(APicture);
    if (!pm.isNull()) P.drawPixmap(ToQRect(R), pm);
  }
  void DrawFocusRect(const TRect& R) override {
    P.setPen(QPen(Qt::black, 1, Qt::DotLine));
    P.setBrush(Qt::NoBrush);
    P.drawRect(QRect(R.Left, R.Top, R.Width() - 1, R.Height() - 1));
  }
  void DrawCloseButton(const TRect& R, bool APushed) override {
    QRect r(R.Left, R.Top, R.Width() - 1, R.Height() - 1);
    // A pushed button gets a darker border and fill than a released one.
    P.setPen(QColor(APushed ? 90 : 140, APushed ? 90 : 140, APushed ? 90 : 140));
    P.setBrush(APushed ? QColor(200, 200, 200) : QColor(235, 235, 235));
    P.drawRect(r);
    P.setPen(QPen(QColor(60, 60, 60), 1.5));
    // The two diagonals of the cross stop 3 pixels inside the frame's corners.
    int m = 3;
    P.drawLine(r.left() + m, r.top() + m, r.right() - m, r.bottom() - m);
    P.drawLine(r.right() - m, r.top() + m, r.left() + m, r.bottom() - m);
  }
  TSize TextExtent(const std::string& AText, const TFont& AFont) override {
    return QtTextSize(AText, AFont);
  }

 private:
  QPainter& P;
};

// Only graphic controls and custom controls own a canvas. Any other control gives null, and
// PaintModel then draws nothing for it.
TCanvas* CanvasOf(TControl* c) {
  if (auto* g = dynamic_cast<TGraphicControl*>(c)) return g->Canvas();
  if (auto* w = dynamic_cast<TCustomControl*>(c)) return w->Canvas();
  return nullptr;
}

}  // namespace

// The scope owns the Qt painter. The canvas points at it only between construction and
// destruction, so canvas drawing outside a paint finds no painter.
TPaintScope::TPaintScope(TCanvas& ACanvas, QPainter& APainter)
    : C(ACanvas), Painter(std::make_unique<TQtPainter>(APainter)) {
  C.SetPainter(Painter.get());
}

TPaintScope::~TPaintScope() {
  C.SetPainter(nullptr);
}

void PaintModel(QWidget* w, TControl* c) {
  if (!c) return;
  TCanvas* canvas = CanvasOf(c);
  if (!canvas) return;
  QPainter p(w);
  // The scope is declared after the QPainter and is destroyed before it, so the canvas lets go of
  // the painter while the QPainter is still alive.
  TPaintScope scope(*canvas, p);
  Guard([&] {
    if (auto* g = dynamic_cast<TGraphicControl*>(c)) g->Paint();
    if (auto* cc = dynamic_cast<TCustomControl*>(c)) cc->Paint();
  });
}

}  // namespace ui::qt
