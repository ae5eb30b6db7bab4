// The peers of tab controls (page controls and the tab host's strips) and of
// their tab sheets. The tabs are drawn here from the model's geometry, and
// the strip takes its own clicks; owner-drawn strips draw through the model.
#pragma once

#include <QWidget>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/qt/QtPeer.Control.h"

namespace ui::qt {

class TTabStripWidget : public QWidget {
 public:
  explicit TTabStripWidget(QWidget* AParent) : QWidget(AParent) { setMouseTracking(true); }

 protected:
  void paintEvent(QPaintEvent*) override;
};

class TQtTabControlPeer : public TQtPeer {
 public:
  explicit TQtTabControlPeer(TCustomTabControl& ATabs) : TQtPeer(ATabs) {}

 protected:
  QWidget* MakeWidget(QWidget* AParent) override;
};

// A tab sheet has no widget of its own kind; it fills with its colour.
class TQtTabSheetPeer : public TQtControlPeer {
 public:
  explicit TQtTabSheetPeer(TTabSheet& ASheet) : TQtControlPeer(ASheet) {}

 protected:
  void SyncBackground(QWidget* AWidget, QPalette& APalette) override;
};

}  // namespace ui::qt
