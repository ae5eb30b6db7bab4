// The peer of a label (and a data-aware text): plain text with the label's
// alignment and word wrap; with an end ellipsis, a text wider than the label
// is cut with "…" and the whole text becomes the tooltip.
#pragma once

#include <QLabel>

#include "platform/ui/StdCtrls.h"
#include "platform/ui/qt/QtPeer.h"

namespace ui::qt {

class TLabelWidget : public QLabel {
 public:
  using QLabel::QLabel;
  // The text, whether it may be cut, and the label's own hint (which wins
  // over the tooltip of a cut text).
  void SetLabelText(const QString& AText, bool AElide, const QString& AHint);
  // The text as it shows now (elided or whole).
  bool Elided() const { return text() != FText; }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void Fit();
  QString FText;
  QString FHint;
  bool FElide = false;
};

class TQtLabelPeer : public TQtPeer {
 public:
  explicit TQtLabelPeer(TCustomLabel& ALabel) : TQtPeer(ALabel), FLabel(ALabel) {}

 protected:
  QWidget* MakeWidget(QWidget* AParent) override;
  void Sync(TControlChange AWhat) override;
  void SyncBackground(QWidget* AWidget, QPalette& APalette) override;

 private:
  void SyncText();
  TCustomLabel& FLabel;
};

}  // namespace ui::qt
