// The peer of a data grid: a QTableView over the grid's rows, read from the
// model as the view needs them; moving and clicking go to the model as the
// user's, and a typed cell is the user's cell edit.
#pragma once

#include "platform/ui/DBGrids.h"
#include "platform/ui/qt/QtPeer.h"

class QTableView;

namespace ui::qt {

class TQtGridPeer : public TQtTextBoxPeer {
 public:
  explicit TQtGridPeer(TDBGrid& AGrid) : TQtTextBoxPeer(AGrid), FGrid(AGrid) {}

 protected:
  QWidget* MakeWidget(QWidget* AParent) override;
  void Sync(TControlChange AWhat) override;

 private:
  QTableView* Table() const;
  // Columns, widths, headers and editing, then the current row.
  void SyncGrid();
  // The columns' widths: the designed ones, dates and times widened to
  // their text.
  void SyncColumnWidths();
  void SyncCurrentRow();

  TDBGrid& FGrid;
};

}  // namespace ui::qt
