// The peer of a data grid.
#include "platform/ui/qt/QtPeer.Grid.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <algorithm>

#include "platform/ui/qt/QtConvert.h"

namespace ui::qt {

namespace {

// The rows of a data grid, read from the model as the view needs them (a
// request list may hold a hundred thousand rows).
class TGridItemModel : public QAbstractTableModel {
 public:
  // The model is parented to the view and so is destroyed with it. FView is a QPointer, so it
  // reads as null once the view is gone, and every query below then finds no grid.
  explicit TGridItemModel(QTableView* AView) : QAbstractTableModel(AView), FView(AView) {}

  // The grid is looked up through the view's control link on each call rather than stored. A view
  // whose link reads null makes data, headerData and setData return empty or false.
  TDBGrid* Grid() const { return FView ? dynamic_cast<TDBGrid*>(ModelOf(FView)) : nullptr; }

  // Takes the grid's columns and rows again.
  void Reload() {
    // The whole rebuild sits between beginResetModel and endResetModel, so attached views drop
    // their indexes and read the counts again. Clearing outside that pair would let a view ask for
    // sizes that no longer hold.
    beginResetModel();
    FTitles.clear();
    FAlign.clear();
    FEditable.clear();
    FRows = 0;
    // With no grid, the model is left with zero rows and zero columns.
    if (TDBGrid* g = Grid()) {
      std::vector<TColumn*> cols = g->VisibleColumns();
      for (size_t i = 0; i < cols.size(); ++i) {
        db::TField* f = cols[i]->Field();
        std::string title = cols[i]->Title().Caption;
        // The header falls back from the column caption, to the field's display label, to the
        // column's field name when no field is bound. For example, an empty caption on a bound
        // field labelled "Name" gives the header "Name".
        if (title.empty()) title = f ? f->GetDisplayLabel() : cols[i]->FieldName();
        FTitles << Q(title);
        // Only right-justified and centred columns are mapped specially; any other alignment is
        // drawn left.
        FAlign.push_back(cols[i]->Alignment() == taRightJustify ? Qt::AlignRight
                         : cols[i]->Alignment() == taCenter     ? Qt::AlignHCenter
                                                                : Qt::AlignLeft);
        // Editability is cached per visible column here and read by flags(). It stays as it is
        // until the next Reload, which is why Sync reloads on a ReadOnly change.
        FEditable.push_back(g->CanEditCell(static_cast<int>(i)));
      }
      // The row count is read once; rowCount() answers from FRows, so any change in the number of
      // rows must go through Reload.
      FRows = g->RowCount();
    }
    endResetModel();
  }
  // A changed row count needs a full reset, because the view's own row count would otherwise be
  // wrong. Equal counts only refresh the cells and the vertical header. For example, 10 cached
  // rows with the grid now at 12 reloads; still 10 emits dataChanged over rows 0 to 9.
  void RowsChanged() {
    if (FRows != (Grid() ? Grid()->RowCount() : 0)) {
      Reload();
      return;
    }
    // dataChanged needs valid corner indexes, so it is skipped when there are no rows or no
    // columns.
    if (FRows > 0 && !FTitles.isEmpty())
      emit dataChanged(index(0, 0), index(FRows - 1, static_cast<int>(FTitles.size()) - 1));
    // The vertical header carries the current-record marker, so it is refreshed even when no cell
    // changed. With zero rows, std::max keeps the last section at 0.
    emit headerDataChanged(Qt::Vertical, 0, std::max(0, FRows - 1));
  }

  // The table is flat: any valid parent index has no rows and no columns.
  int rowCount(const QModelIndex& AParent) const override { return AParent.isValid() ? 0 : FRows; }
  int columnCount(const QModelIndex& AParent) const override {
    return AParent.isValid() ? 0 : static_cast<int>(FTitles.size());
  }
  // Cell text is asked of the grid per cell, only when the view paints or edits. The display and
  // edit roles share the same text.
  QVariant data(const QModelIndex& AIndex, int ARole) const override {
    TDBGrid* g = Grid();
    if (!g || !AIndex.isValid()) return {};
    if (ARole == Qt::DisplayRole || ARole == Qt::EditRole)
      return Q(g->CellText(AIndex.row(), AIndex.column()));
    if (ARole == Qt::BackgroundRole) {
      TColor color = g->RowColor(AIndex.row());
      // clNone means the row has no colour of its own; an empty QVariant leaves the view's default
      // background.
      return color == clNone ? QVariant() : QVariant(QBrush(ToQColor(color)));
    }
    // The bounds check covers a column past the cached alignments. Every aligned cell is also
    // centred vertically.
    if (ARole == Qt::TextAlignmentRole && AIndex.column() < static_cast<int>(FAlign.size()))
      return static_cast<int>(FAlign[AIndex.column()] | Qt::AlignVCenter);
    return {};
  }
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override {
    if (ARole != Qt::DisplayRole) return {};
    if (AOrientation == Qt::Horizontal)
      return ASection < FTitles.size() ? FTitles[ASection] : QVariant();
    // The indicator column marks the current record.
    TDBGrid* g = Grid();
    // Only the section equal to the grid's current row shows the marker; every other section gets
    // an empty string.
    return g && g->Row() == ASection ? QString::fromUtf8("\u25B6") : QString();
  }
  Qt::ItemFlags flags(const QModelIndex& AIndex) const override {
    // Every cell is enabled and selectable; only the cached per-column flag adds editing.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (AIndex.column() < static_cast<int>(FEditable.size()) && FEditable[AIndex.column()])
      f |= Qt::ItemIsEditable;
    return f;
  }
  // Only edit-role writes reach the grid. An unchanged text returns false without calling the
  // grid, so opening and closing an editor without typing is no user edit.
  bool setData(const QModelIndex& AIndex, const QVariant& AValue, int ARole) override {
    TDBGrid* g = Grid();
    if (!g || ARole != Qt::EditRole) return false;
    std::string text = S(AValue.toString());
    if (text == g->CellText(AIndex.row(), AIndex.column())) return false;
    Guard([&] { g->EditCellByUser(AIndex.row(), AIndex.column(), text); });
    return true;
  }

 private:
  QPointer<QTableView> FView;
  QStringList FTitles;
  std::vector<Qt::Alignment> FAlign;
  std::vector<bool> FEditable;
  int FRows = 0;
};

// The static_cast holds because MakeWidget gives every grid view a TGridItemModel as its model.
TGridItemModel* ItemModelOf(QTableView* ATable) {
  return static_cast<TGridItemModel*>(ATable->model());
}

// A column of dates or times is at least as wide as its text: the text has
// one length, and the designed width assumed a narrower font than the one
// drawn here. Other columns keep their width and clip their text.
int ColumnWidth(QTableView* ATable, const TColumn& AColumn) {
  // The result is the larger of the designed width and the text's need. For example, designed 60
  // against needed 72 gives 72.
  int width = AColumn.Width();
  db::TField* f = AColumn.Field();
  // A column with no bound field keeps its designed width.
  if (!f) return width;
  db::TFieldType t = f->DataType();
  if (t != db::TFieldType::ftDate && t != db::TFieldType::ftTime && t != db::TFieldType::ftDateTime)
    return width;
  // Every date and time has a text of this length.
  std::string sample =
      f->DisplayTextOf(db::TValue{db::EncodeDateTime(2028, 12, 28, 23, 58, 58, 0)});
  // The style's focus-frame margin plus one is added on both sides, and one more pixel when grid
  // lines are drawn. For example, a metric of 2 gives a margin of 3; a 100-pixel text with the
  // grid shown needs 107.
  int margin = ATable->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ATable) + 1;
  int needed = ATable->fontMetrics().horizontalAdvance(Q(sample)) + 2 * margin +
               (ATable->showGrid() ? 1 : 0);
  return std::max(width, needed);
}

}  // namespace

// FWidget holds the view that MakeWidget created.
QTableView* TQtGridPeer::Table() const {
  return static_cast<QTableView*>(FWidget.data());
}

QWidget* TQtGridPeer::MakeWidget(QWidget* AParent) {
  auto* tv = new QTableView(AParent);
  tv->setModel(new TGridItemModel(tv));
  tv->setSelectionBehavior(QAbstractItemView::SelectRows);
  tv->setSelectionMode(QAbstractItemView::SingleSelection);
  // Rows have a fixed height of 22 pixels that the user cannot resize.
  tv->verticalHeader()->setDefaultSectionSize(22);
  tv->verticalHeader()->setMinimumSectionSize(18);
  tv->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  tv->horizontalHeader()->setHighlightSections(false);
  // Cells clip their text as the toolkit's grid does.
  tv->setTextElideMode(Qt::ElideNone);
  tv->setWordWrap(false);
  // Moves made while the peer syncs are ignored, so setCurrentIndex in SyncCurrentRow does not
  // come back to the grid as a user move. IsSyncing also reads true when the view has no peer.
  QObject::connect(tv->selectionModel(), &QItemSelectionModel::currentChanged, tv,
                   [tv](const QModelIndex& at, const QModelIndex&) {
                     auto* grid = dynamic_cast<TDBGrid*>(ModelOf(tv));
                     if (!grid || IsSyncing(tv) || !at.isValid()) return;
                     Guard([&] { grid->MoveToCellByUser(at.row(), at.column()); });
                   });
  // A click is reported to the grid separately from a change of the current cell, with the same
  // filters.
  QObject::connect(tv, &QTableView::clicked, tv, [tv](const QModelIndex& at) {
    auto* grid = dynamic_cast<TDBGrid*>(ModelOf(tv));
    if (!grid || IsSyncing(tv) || !at.isValid()) return;
    Guard([&] { grid->SelectCellByUser(at.row(), at.column()); });
  });
  return tv;
}

void TQtGridPeer::Sync(TControlChange AWhat) {
  switch (AWhat) {
    case TControlChange::ReadOnly:
      // Reload runs first because the per-column editability is cached only when the model
      // reloads.
      ItemModelOf(Table())->Reload();
      SyncGrid();
      break;
    case TControlChange::Items:
      SyncGrid();
      break;
    case TControlChange::ItemIndex:
      SyncCurrentRow();
      break;
    // Column widths depend on font metrics, so they are measured again after the base sync applies
    // the new font.
    case TControlChange::Font:
      TQtTextBoxPeer::Sync(AWhat);
      SyncColumnWidths();
      break;
    default:
      TQtTextBoxPeer::Sync(AWhat);
      break;
  }
}

void TQtGridPeer::SyncGrid() {
  QTableView* tv = Table();
  TDBGrid& g = FGrid;
  TGridItemModel* model = ItemModelOf(tv);
  // A full reload is chosen only when the number of visible columns differs; otherwise RowsChanged
  // decides between a reset and an in-place refresh.
  bool reload = model->columnCount({}) != static_cast<int>(g.VisibleColumns().size());
  if (reload) {
    model->Reload();
  } else {
    model->RowsChanged();
  }
  SyncColumnWidths();
  tv->horizontalHeader()->setVisible(g.Options() & dgTitles);
  tv->verticalHeader()->setVisible(g.Options() & dgIndicator);
  // The view can start an edit only when the grid has dgEditing and is not ReadOnly; otherwise no
  // trigger opens an editor.
  tv->setEditTriggers((g.Options() & dgEditing) && !g.ReadOnly()
                          ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed
                          : QAbstractItemView::NoEditTriggers);
  // The current row is synced last, after the model is rebuilt, so its index refers to the new
  // rows.
  SyncCurrentRow();
}

void TQtGridPeer::SyncColumnWidths() {
  QTableView* tv = Table();
  std::vector<TColumn*> cols = FGrid.VisibleColumns();
  // View column i is visible column i, the same order Reload uses for the titles.
  for (size_t i = 0; i < cols.size(); ++i)
    tv->setColumnWidth(static_cast<int>(i), ColumnWidth(tv, *cols[i]));
}

void TQtGridPeer::SyncCurrentRow() {
  QTableView* tv = Table();
  QAbstractItemModel* m = tv->model();
  if (FGrid.Row() >= 0 && FGrid.Row() < m->rowCount()) {
    // The column is clamped into the model's range. For example, SelectedIndex 5 with 3 columns
    // gives 2; with no columns it gives 0.
    int col = std::clamp(FGrid.SelectedIndex(), 0, std::max(0, m->columnCount() - 1));
    QModelIndex at = m->index(FGrid.Row(), col);
    // The current index is set only when the row differs, so a move within the same row keeps the
    // user's column.
    if (tv->currentIndex().row() != FGrid.Row()) tv->setCurrentIndex(at);
    tv->selectRow(FGrid.Row());
    tv->scrollTo(at);
  } else {
    tv->clearSelection();
  }
  // The indicator marker follows the grid's current row, so the vertical header is refreshed after
  // every row sync.
  ItemModelOf(tv)->RowsChanged();
}

}  // namespace ui::qt
