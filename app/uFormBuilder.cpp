/*
 * Builds and drives the registration forms. IniciarFormCadastro sets a form's size and look.
 * BuildCadFrame then lays out the shared frame from that client size, so it must run afterwards
 * for the numbers to fit. CriarDtsStatus, ApplyEditButtons, RelerDados, RelerListas and
 * ConfirmarAlteracoes keep the buttons and the current record in step with the dataset's state.
 * ExportarCadastroWeb and ReportarDigitacaoWeb place the same controls on a Bootstrap page and
 * make typing there reach the record.
 */
#include "app/uFormBuilder.h"

#include <algorithm>

#include "orvane/controls/Orvane.Forms.Controls.h"
#include "platform/ui/ComCtrls.h"
#include "vexlo/Vexlo.Item.HTML.Row.h"
#include "vexlo/Vexlo.ItemCommon.Add.h"
#include "vexlo/Vexlo.h"

namespace app {

void IniciarFormCadastro(ui::TCustomForm& AForm, const std::string& AName,
                         const std::string& ACaption) {
  AForm.SetName(AName);
  AForm.SetCaption(ACaption);
  AForm.SetClientWidth(900);
  AForm.SetClientHeight(480);
  AForm.SetColor(ui::clWhite);
  AForm.Font().SetName("Segoe UI");
  AForm.Font().SetSize(9);
}

// The title bar is 41 high and the toolbar 47, so the list and details groups get h - 88. At the
// 480 client height that is 392, and the grid gets h - 107 = 373. The buttons sit 3 pixels apart
// at 3, 117 and 231, each 111 wide. ASource is used only by the grid.
TCadFrame BuildCadFrame(ui::TCustomForm& AForm, const std::string& ACaption,
                        db::TDataSource* ASource, bool AWithList,
                        std::initializer_list<TGridColumn> AColumns) {
  TCadFrame f;
  int w = AForm.ClientWidth(), h = AForm.ClientHeight();
  f.pnButtons = MakePanel(&AForm, &AForm, "pnButtons", ui::alTop, 0, 0, w, 41);
  f.lblTituloTela = MakeLabel(&AForm, f.pnButtons, "lblTituloTela", ACaption, 0, 0);
  f.lblTituloTela->SetAutoSize(false);
  f.lblTituloTela->SetAlign(ui::alClient);
  f.lblTituloTela->SetLayout(ui::tlCenter);
  f.lblTituloTela->Font().SetStyle(ui::fsBold);
  f.lblTituloTela->Font().SetSize(16);
  // The left of w - 107 is only a starting point; alRight places the button against the bar's
  // right edge.
  f.btnSair = MakeButton(&AForm, f.pnButtons, "btnSair", "Sair", w - 107, 2, 105, 37);
  f.btnSair->SetAlign(ui::alRight);

  f.pnlDados = MakePanel(&AForm, &AForm, "pnlDados", ui::alClient, 0, 41, w, h - 41);
  // Without a list, only the title bar and the data panel exist, and the other TCadFrame pointers
  // stay null.
  if (!AWithList) return f;

  f.Panel1 = MakePanel(&AForm, f.pnlDados, "Panel1", ui::alTop, 0, 0, w, 47);
  f.btnNovo = MakeButton(&AForm, f.Panel1, "btnNovo", "Novo", 3, 3, 111, 41);
  f.btnSalvar = MakeButton(&AForm, f.Panel1, "btnSalvar", "Salvar", 117, 3, 111, 41);
  f.btnCancelar = MakeButton(&AForm, f.Panel1, "btnCancelar", "Cancelar", 231, 3, 111, 41);

  f.GroupBox2 = Make<ui::TGroupBox>(&AForm, f.pnlDados, "GroupBox2", 0, 47, 338, h - 88);
  f.GroupBox2->SetCaption("Listagem");
  f.GroupBox2->SetAlign(ui::alLeft);
  f.DBGrid1 = Make<ui::TDBGrid>(&AForm, f.GroupBox2, "DBGrid1", 2, 17, 334, h - 107);
  f.DBGrid1->SetAlign(ui::alClient);
  f.DBGrid1->SetReadOnly(true);
  // Editing is removed and whole-row selection added, so the grid only picks records while the
  // details group edits them.
  f.DBGrid1->SetOptions((f.DBGrid1->Options() & ~ui::dgEditing) | ui::dgRowSelect |
                        ui::dgAlwaysShowSelection);
  for (const TGridColumn& c : AColumns) {
    ui::TColumn* col = f.DBGrid1->Columns().Add();
    col->SetFieldName(c.FieldName);
    if (c.Width >= 0) col->SetWidth(c.Width);
  }
  f.DBGrid1->SetDataSource(ASource);

  f.GroupBox1 = Make<ui::TGroupBox>(&AForm, f.pnlDados, "GroupBox1", 338, 47, w - 338, h - 88);
  f.GroupBox1->SetCaption("Detalhes");
  f.GroupBox1->SetAlign(ui::alClient);
  return f;
}

// The form owns the new source. The direct call at the end gives the handler the dataset's
// starting state; status is passed as the sender.
db::TDataSource* CriarDtsStatus(core::TComponent& AOwner, db::TDataSet* ADataSet,
                                std::function<void(core::TComponent*)> AOnStateChange) {
  auto* status = new db::TDataSource(&AOwner);
  status->SetName("dtsStatus");
  status->OnStateChange = std::move(AOnStateChange);
  status->SetDataSet(ADataSet);
  status->OnStateChange(status);
  return status;
}

bool IsEditing(const db::TDataSet* ADataSet) {
  return ADataSet && (ADataSet->State() == db::TDataSetState::dsEdit ||
                      ADataSet->State() == db::TDataSetState::dsInsert);
}

// Only ANovo is checked for null; ASalvar and ACancelar must be given.
void ApplyEditButtons(db::TDataSet* ADataSet, ui::TControl* ANovo, ui::TControl* ASalvar,
                      ui::TControl* ACancelar) {
  bool editing = IsEditing(ADataSet);
  if (ANovo) ANovo->SetEnabled(!editing);
  ASalvar->SetEnabled(editing);
  ACancelar->SetEnabled(editing);
}

bool RelerDados(db::TDataSet* ADataSet) {
  if (!ADataSet || !ADataSet->Active()) return true;
  if (IsEditing(ADataSet)) return false;
  const db::TField* key = nullptr;
  // The key is the first field flagged pfInKey. Without one, the rows are refreshed but the record
  // is not found again.
  for (int i = 0; i < ADataSet->FieldCount() && !key; ++i)
    if (ADataSet->Fields(i).ProviderFlags & db::pfInKey) key = &ADataSet->Fields(i);
  // An empty dataset yields a null value, so Locate is skipped.
  const db::TValue current = key && !ADataSet->IsEmpty() ? key->Value() : db::TValue{};
  ADataSet->Refresh();
  // Refresh keeps the record number; rows added or removed before the
  // current one move it, its key does not.
  if (key && !db::IsNullValue(current)) ADataSet->Locate(key->FieldName(), current);
  return true;
}

bool RelerListas(core::TComponent& AForm) {
  std::vector<db::TDataSet*> listas;
  auto add = [&](db::TDataSource* ASource) {
    db::TDataSet* ds = ASource ? ASource->DataSet() : nullptr;
    // A dataset shown by both a grid and a lookup is listed once, so it is refreshed only once.
    if (ds && std::find(listas.begin(), listas.end(), ds) == listas.end()) listas.push_back(ds);
  };
  for (int i = 0; i < AForm.ComponentCount(); ++i) {
    core::TComponent* c = AForm.Components(i);
    if (auto* grid = dynamic_cast<ui::TDBGrid*>(c)) add(grid->DataSource());
    if (auto* lookup = dynamic_cast<ui::TDBLookupComboBox*>(c)) add(lookup->ListSource());
  }
  bool todas = true;
  // RelerDados is called before reading todas, so every dataset is refreshed even after one has
  // returned false; swapping the operands would skip the rest.
  for (db::TDataSet* ds : listas) todas = RelerDados(ds) && todas;
  return todas;
}

bool ConfirmarAlteracoes(vexlo::TVexloForm& AForm, db::TDataSet* ADataSet,
                         const std::function<void()>& ASalvar) {
  // A null dataset counts as not editing, so the form may close.
  if (!IsEditing(ADataSet) || ui::Application->Terminated() || AForm.WebSessionEnding())
    return true;
  // What the controls hold goes into the record first; a value they cannot
  // write (a malformed date) counts as a change too.
  bool changed;
  try {
    ADataSet->UpdateRecord();
    changed = ADataSet->Modified();
  } catch (const db::EDatabaseError&) {
    changed = true;
  }
  if (!changed) {
    // Cancelling an unchanged record keeps an untouched inserted row from being left behind.
    ADataSet->Cancel();
    return true;
  }
  // The user sees the form whose record is pending: a tab comes to the front.
  if (auto* sheet = dynamic_cast<ui::TTabSheet*>(AForm.Parent()))
    if (ui::TPageControl* pages = sheet->PageControl()) pages->SetActivePage(sheet);
  switch (AForm.MessageDlg("Deseja salvar as alterações?", ui::mtConfirmation, ui::mbYesNoCancel(),
                           0)) {
    case ui::mrYes:
      if (ASalvar)
        ASalvar();
      else
        ADataSet->Post();
      // The form may close only if saving took the dataset out of edit or insert; an exception
      // from ASalvar or Post passes to the caller.
      return !IsEditing(ADataSet);
    case ui::mrNo:
      ADataSet->Cancel();
      return true;
    // Covers "Cancelar" and any other dialog result.
    default:
      return false;
  }
}

void ExportarCadastroWeb(vexlo::TVexloForm& AForm, ui::TControl* ATitulo, ui::TControl* ASair,
                         std::initializer_list<ui::TControl*> ABotoes, ui::TControl* AGrade,
                         const std::vector<TCampoWeb>& ACampos) {
  vexlo::TVexloItems& items = AForm.Vexlo()->Items();
  auto titulo = items.Add().Row("row align-items-center g-2 mb-2 tamblo-titulo", false, "", "", "");
  titulo->Items().Add().VCLObj(ATitulo, "col fs-4 fw-bold", kTituloWeb);
  if (ASair) titulo->Items().Add().VCLObj(ASair, "btn-outline-secondary col-auto tamblo-sair");
  if (ABotoes.size() > 0) {
    auto barra = items.Add().HTMLDIV("d-flex flex-wrap gap-2 mb-3", "", "", "");
    const char* estilos[] = {"btn-primary", "btn-success", "btn-outline-secondary"};
    // The styles follow the button count. Three get primary, success and outline-secondary. Two
    // start at index 1 and get success and outline-secondary. One gets primary. Every button after
    // the third gets outline-secondary through the min.
    size_t i = ABotoes.size() == 2 ? 1 : 0;
    for (ui::TControl* botao : ABotoes)
      barra->Items().Add().VCLObj(botao,
                                  std::string(estilos[std::min<size_t>(i++, 2)]) + " tamblo-botao");
  }
  auto linha = items.Add().Row("row g-3", false, "", "", "");
  if (AGrade) {
    auto lista = linha->Items().Add().HTMLDIV("col-12 col-lg-5 tamblo-lista", "", "", "");
    lista->Items().Add().VCLObj(AGrade, "");
  }
  // Five list columns plus seven detail columns make the twelve of a large-screen row; without a
  // grid the details take all twelve.
  auto detalhes = linha->Items().Add().HTMLDIV(AGrade ? "col-12 col-lg-7" : "col-12", "", "", "");
  auto campos = detalhes->Items().Add().Row("row g-2", false, "", "", "");
  for (const TCampoWeb& c : ACampos) {
    auto par = campos->Items().Add().HTMLDIV(c.Colunas, "", "", "");
    // The label is tied to its field before export, so either may be null.
    Rotular(c.Rotulo, c.Campo);
    if (c.Rotulo) par->Items().Add().VCLObj(c.Rotulo, "form-label mb-1 d-block");
    if (c.Campo) par->Items().Add().VCLObj(c.Campo, "");
  }
}

void ReportarDigitacaoWeb(orvane::TOrvaneControl* AOrvaneControl) {
  // A null control gives a null component, which fails every cast below, so nothing is registered.
  core::TComponent* vcl = AOrvaneControl ? AOrvaneControl->GetVCLComponent() : nullptr;
  if (!dynamic_cast<ui::TDBEdit*>(vcl) && !dynamic_cast<ui::TDBLookupComboBox*>(vcl) &&
      !dynamic_cast<ui::TDBMemo*>(vcl) && !dynamic_cast<ui::TDBCheckBox*>(vcl))
    return;
  // The event carries the page's values; applying them is what edits the
  // record, so the handler itself has nothing to do.
  if (auto events = AOrvaneControl->GetEvents())
    events->Add(orvane::TOrvaneEventType::EventOnChange, [](orvane::TStringList&) {});
}

}  // namespace app
