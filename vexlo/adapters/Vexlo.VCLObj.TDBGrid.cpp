/*
 * Adapts a desktop DB grid to the web grid kind. It links the kind to the grid's data source, ties
 * enabled, visible and editability to the live grid, and rebuilds the kind's columns from the
 * desktop columns with field type, title, width, alignment and pick list. No events are forwarded.
 */
#include "vexlo/adapters/Vexlo.VCLObj.TDBGrid.h"

#include "platform/ui/DBGrids.h"
#include "vexlo/Vexlo.Util.h"
#include "vexlo/adapters/Vexlo.Orvane.DBGrid.h"

namespace vexlo {

core::TComponentClass TVCLObjTDBGrid::VCLClass() const {
  return &ui::TDBGrid::StaticClass();
}

namespace {

// Any alignment other than right or centre maps to left.
TVexloAlignColumns AlignColumn(ui::TAlignment AAlignment) {
  switch (AAlignment) {
    case ui::taRightJustify:
      return TVexloAlignColumns::VexloAlignColumnsRigth;
    case ui::taCenter:
      return TVexloAlignColumns::VexloAlignColumnsCenter;
    default:
      return TVexloAlignColumns::VexloAlignColumnsLeft;
  }
}

}  // namespace

void TVCLObjTDBGrid::ProcessPropertyClass(orvane::TOrvaneControl*) {
  auto kind = KindAs<OrvaneDBGrid>();
  auto* grid = ControlAs<ui::TDBGrid>();
  if (!kind || !grid) return;
  if (grid->DataSource()) kind->Dataware().SetDataSource(grid->DataSource());
  SetEnabledVisibleProcs(*kind, grid);
  // A read-only grid is not edited on the page either.
  kind->SetProcEditable([grid] {
    // Evaluated each time it is called, so this follows the grid's current state: editable only
    // with dgEditing set and ReadOnly false.
    return orvane::TOrvaneVariant((grid->Options() & ui::dgEditing) != 0 && !grid->ReadOnly());
  });
  // Cleared first so that columns from an earlier call do not stay.
  kind->Columns().Clear();
  for (ui::TColumn* from : DesktopGridColumns(*grid)) {
    IVexloFrameworkItemDBGridColumnPtr to = kind->Columns().Add();
    to->SetDataField(from->FieldName());
    if (!from->FieldName().empty()) {
      db::TField* field = from->Field();
      to->SetDataFieldType(field ? orvane::OrvaneFieldType(field->DataType())
                                 : orvane::TOrvaneFieldType::OrvaneFieldTypeAuto);
    }
    // A column without its own title shows its field's display label, as
    // the desktop grid does.
    std::string title = from->Title().Caption;
    if (title.empty() && from->Field()) title = from->Field()->GetDisplayLabel();
    to->SetTitle(title);
    to->SetVisible(from->Visible());
    to->SetWidth(WidthPPI(from->Width()));
    // Only ever set to true; a read-only column keeps the new column's default.
    if (!from->ReadOnly()) to->SetEditable(true);
    to->SetAlignment(AlignColumn(from->Alignment()));
    if (from->PickList().Count() > 0) {
      nlohmann::json& items = to->SelectItems();
      // Example: pick list "A", "B" gives keys "0" → "--Selecione--", "1" → "A", "2" → "B".
      items["0"] = "--Selecione--";
      for (int i = 0; i < from->PickList().Count(); ++i)
        items[std::to_string(i + 1)] = from->PickList()[i];
    }
  }
}

void TVCLObjTDBGrid::ProcessEventClass() {}

}  // namespace vexlo
