/*
 * Builds the access-log tab: two date pickers filter a read-only grid bound to the data module's
 * access-log query. The constructor takes the title, exit button and data panel from the shared
 * cadastro frame, then places the filter box and the grid inside that panel. Every read goes
 * through BuscarDados, whether on show, when the tab comes back in front or on "Buscar". It checks
 * the account permission, rejects a start after the end, reopens the query on whole-day bounds and
 * writes the row count into lblTotal. ExportVexlo lays the same controls out for the web page.
 */
#include "app/uLogAcessos.h"

#include <cmath>
#include <tuple>

#include "app/uConta.h"
#include "app/uDM.h"
#include "app/uMenu.h"
#include "vexlo/Vexlo.Item.HTML.Row.h"
#include "vexlo/Vexlo.ItemCommon.Add.h"
#include "vexlo/Vexlo.h"

namespace app {

const core::TClassInfo& TfLogAcessos::StaticClass() {
  static core::TClassInfo info("TfLogAcessos", &vexlo::TVexloForm::StaticClass(),
                               core::FactoryOf<TfLogAcessos>());
  return info;
}

namespace {

// The days shown when the form opens: the last week, today included.
constexpr int kDiasIniciais = 7;

}  // namespace

TfLogAcessos::TfLogAcessos(core::TComponent* AOwner) : vexlo::TVexloForm(AOwner) {
  IniciarFormCadastro(*this, "fLogAcessos", "Registro de Acessos");
  DisableAlign();
  TCadFrame frame = BuildCadFrame(*this, Caption(), nullptr, false, {});
  pnButtons = frame.pnButtons;
  lblTituloTela = frame.lblTituloTela;
  btnSair = frame.btnSair;
  pnlDados = frame.pnlDados;

  gpbFiltragem = Make<ui::TGroupBox>(this, pnlDados, "gpbFiltragem", 0, 0, 900, 75);
  gpbFiltragem->SetCaption("Filtragem");
  gpbFiltragem->SetAlign(ui::alTop);
  // Floored to midnight so the pickers hold whole days.
  const db::TDateTime hoje = std::floor(db::Now());
  Label1 = MakeLabel(this, gpbFiltragem, "Label1", "Data Inicial", 12, 20);
  dtpDtInicial = Make<ui::TDateTimePicker>(this, gpbFiltragem, "dtpDtInicial", 12, 38, 110, 23);
  // With kDiasIniciais at 7 the start is today minus 6: today the 10th gives the 4th through the
  // 10th, seven days counting both ends.
  dtpDtInicial->SetDate(hoje - (kDiasIniciais - 1));
  Label2 = MakeLabel(this, gpbFiltragem, "Label2", "Data Final", 134, 20);
  dtpDtFinal = Make<ui::TDateTimePicker>(this, gpbFiltragem, "dtpDtFinal", 134, 38, 110, 23);
  dtpDtFinal->SetDate(hoje);
  btnBuscar = MakeButton(this, gpbFiltragem, "btnBuscar", "Buscar", 256, 33, 105, 30);
  lblTotal = MakeLabel(this, gpbFiltragem, "lblTotal", "", 376, 40);

  dbgAcessos = Make<ui::TDBGrid>(this, pnlDados, "dbgAcessos", 0, 75, 900, 364);
  dbgAcessos->SetAlign(ui::alClient);
  dbgAcessos->SetReadOnly(true);
  dbgAcessos->SetOptions((dbgAcessos->Options() & ~ui::dgEditing) | ui::dgRowSelect |
                         ui::dgAlwaysShowSelection);
  const std::pair<const char*, int> columns[] = {
      {"DATA_HORA", 130},   {"EVENTO", 110},    {"LOGIN", 110},  {"ENDERECO", 120},
      {"NO_SERVIDOR", 100}, {"NAVEGADOR", 220}, {"DETALHE", 200}};
  for (auto [field, width] : columns) {
    ui::TColumn* c = dbgAcessos->Columns().Add();
    c->SetFieldName(field);
    c->SetWidth(width);
    // Column titles come from the data module's field labels, so DM must exist before this form is
    // built.
    c->Title().Caption = DM->qryAcessoLog->FieldByName(field).GetDisplayLabel();
  }
  dbgAcessos->SetDataSource(DM->dtsAcessoLog);

  btnBuscar->OnClick = [this](core::TComponent* Sender) { btnBuscarClick(Sender); };
  btnSair->OnClick = [this](core::TComponent* Sender) { btnSairClick(Sender); };
  OnShow = [this](core::TComponent* Sender) { FormShow(Sender); };
  EnableAlign();
}

void TfLogAcessos::BuscarDados() {
  // Checked before any read, and every path into the read passes through here.
  ExigirPermissao(*this, TPermissao::Contas);
  // Both dates are floored so the comparison and the query bounds ignore any time part the pickers
  // carry.
  const db::TDateTime inicio = std::floor(dtpDtInicial->Date());
  const db::TDateTime fim = std::floor(dtpDtFinal->Date());
  if (inicio > fim) {
    ShowMessage("A data inicial não pode ser posterior à data final.");
    // Abort comes before Close, so the grid keeps the rows it already showed.
    core::Abort();
  }
  db::TQuery* q = DM->qryAcessoLog;
  q->Close();
  q->ParamByName("P_INICIO").SetAsDateTime(inicio);
  // The end parameter is midnight of the day after the final date. A final date of the 10th sends
  // the 11th at 00:00, so entries from late on the 10th stay in range.
  q->ParamByName("P_FIM").SetAsDateTime(fim + 1);
  q->Open();
  const int linhas = q->RecordCount();
  // A count that reaches kLinhasAcessoLog is reported as the most recent rows of the period. A
  // smaller count uses the singular for 1 and the number otherwise, e.g. "0 registros".
  lblTotal->SetCaption(linhas >= kLinhasAcessoLog ? "Os " + std::to_string(kLinhasAcessoLog) +
                                                        " registros mais recentes do período"
                       : linhas == 1 ? "1 registro"
                                     : std::to_string(linhas) + " registros");
}

void TfLogAcessos::btnBuscarClick(core::TComponent*) {
  BuscarDados();
}

void TfLogAcessos::btnSairClick(core::TComponent*) {
  FTDI->Fechar(false);
}

void TfLogAcessos::FormShow(core::TComponent*) {
  BuscarDados();
}

// Coming back to the tab reads again, so entries logged while it was behind appear.
void TfLogAcessos::AbaReexibida() {
  BuscarDados();
}

void TfLogAcessos::ExportVexlo() {
  vexlo::TVexloForm::ExportVexlo();
  Vexlo()->FrameworkExportType()->SetTemplateMasterHTMLFile("");
  Vexlo()->FrameworkExportType()->SetTemplatePageHTMLFile("");
  vexlo::TVexloItems& items = Vexlo()->Items();
  // Title row first, then the filter row, then the grid in its own row.
  auto titulo = items.Add().Row("row align-items-center g-2 mb-2 tamblo-titulo", false, "", "", "");
  titulo->Items().Add().VCLObj(lblTituloTela, "col fs-4 fw-bold");
  titulo->Items().Add().VCLObj(btnSair, "btn-outline-secondary col-auto tamblo-sair");
  // align-items-end keeps the button and total block level with the bottom of the pickers, below
  // their labels.
  auto filtros = items.Add().Row("row g-2 mb-3 align-items-end tamblo-filtros", false, "", "", "");
  const std::tuple<ui::TControl*, ui::TControl*, const char*> campos[] = {
      {Label1, dtpDtInicial, "col-6 col-lg-2"}, {Label2, dtpDtFinal, "col-6 col-lg-2"}};
  for (const auto& [rotulo, campo, colunas] : campos) {
    auto par = filtros->Items().Add().HTMLDIV(colunas, "", "", "");
    par->Items().Add().VCLObj(rotulo, "form-label mb-1 d-block");
    par->Items().Add().VCLObj(campo, "");
  }
  // The button and the row total share one block, so the count sits beside the button that
  // produced it.
  auto busca = filtros->Items().Add().HTMLDIV("col-12 col-lg-auto d-flex align-items-center gap-3",
                                              "", "", "");
  busca->Items().Add().VCLObj(btnBuscar, "btn-primary tamblo-botao");
  busca->Items().Add().VCLObj(lblTotal, "text-muted");
  auto lista = items.Add().Row("row", false, "", "", "");
  lista->Items().Add().VCLObj(dbgAcessos, "");
}

}  // namespace app
