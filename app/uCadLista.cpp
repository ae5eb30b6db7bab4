/*
 * Shared base of the list registration forms. The constructor builds the frame on a dataset named
 * by its place in the data module. A descendant then adds its detail fields and calls
 * ConcluirCadastro, which wires the buttons, the close question and the state tracking, and turns
 * alignment back on. Saving, cancelling and showing all lead to ReleituraListas, which remembers a
 * reread it could not do while a record was being edited.
 */
#include "app/uCadLista.h"

#include "app/uMenu.h"
#include "vexlo/Vexlo.ItemCommon.Add.h"
#include "vexlo/Vexlo.h"

namespace app {

const core::TClassInfo& TfCadLista::StaticClass() {
  // Never created by itself: only its descendants are forms of their own.
  static core::TClassInfo info("TfCadLista", &vexlo::TVexloForm::StaticClass(), nullptr);
  return info;
}

TfCadLista::TfCadLista(core::TComponent* AOwner, const std::string& AName,
                       const std::string& ACaption, db::TQuery* TDM::*ADataSet,
                       db::TDataSource* TDM::*ASource, std::initializer_list<TGridColumn> AColumns)
    : vexlo::TVexloForm(AOwner), FDataSet(ADataSet) {
  IniciarFormCadastro(*this, AName, ACaption);
  // Alignment stays off until ConcluirCadastro runs; a descendant that never calls it leaves the
  // form unaligned.
  DisableAlign();

  TDM* dm = DM;
  // The data source is taken once, from the module current at construction, while the dataset is
  // looked up again on each Dados call.
  FSource = dm->*ASource;
  TCadFrame frame = BuildCadFrame(*this, Caption(), FSource, true, AColumns);
  pnButtons = frame.pnButtons;
  lblTituloTela = frame.lblTituloTela;
  btnSair = frame.btnSair;
  pnlDados = frame.pnlDados;
  Panel1 = frame.Panel1;
  btnNovo = frame.btnNovo;
  btnSalvar = frame.btnSalvar;
  btnCancelar = frame.btnCancelar;
  GroupBox2 = frame.GroupBox2;
  DBGrid1 = frame.DBGrid1;
  GroupBox1 = frame.GroupBox1;
}

void TfCadLista::ConcluirCadastro(std::vector<TCampoWeb> ACampos) {
  FCamposWeb = std::move(ACampos);
  btnNovo->OnClick = [this](core::TComponent* Sender) { btnNovoClick(Sender); };
  btnSalvar->OnClick = [this](core::TComponent* Sender) { btnSalvarClick(Sender); };
  btnCancelar->OnClick = [this](core::TComponent* Sender) { btnCancelarClick(Sender); };
  btnSair->OnClick = [this](core::TComponent* Sender) { btnSairClick(Sender); };
  OnCloseQuery = [this](core::TComponent* Sender, bool& CanClose) {
    FormCloseQuery(Sender, CanClose);
  };
  dtsStatus = CriarDtsStatus(*this, Dados(),
                             [this](core::TComponent* Sender) { dtsStatusStateChange(Sender); });
  OnShow = [this](core::TComponent* Sender) { FormShow(Sender); };
  EnableAlign();
}

TfCadLista::~TfCadLista() {
  // The data source reports its last state change while it is freed, when
  // this form is already gone.
  if (dtsStatus) dtsStatus->OnStateChange = nullptr;
}

db::TQuery* TfCadLista::Dados() const {
  TDM* dm = DM;
  return dm->*FDataSet;
}

void TfCadLista::btnNovoClick(core::TComponent*) {
  ExigirPermissao(*this, Permissao());
  Dados()->Append();
}

void TfCadLista::btnSalvarClick(core::TComponent*) {
  // There is nothing to store outside an edit or insert. A pending reread only runs after Gravar
  // returns, so a refused post leaves it pending.
  if (!IsEditing(Dados())) return;
  Gravar();
  if (FReleituraPendente) ReleituraListas();
}

void TfCadLista::Gravar() {
  ExigirPermissao(*this, Permissao());
  Dados()->Post();
}

void TfCadLista::btnCancelarClick(core::TComponent*) {
  if (!IsEditing(Dados())) return;
  Dados()->Cancel();
  if (FReleituraPendente) ReleituraListas();
}

void TfCadLista::btnSairClick(core::TComponent*) {
  FTDI->Fechar(false);
}

void TfCadLista::FormCloseQuery(core::TComponent*, bool& CanClose) {
  // Passing Gravar makes a "Sim" take the same path as "Salvar", including a descendant's override
  // and its permission check.
  CanClose = ConfirmarAlteracoes(*this, Dados(), [this] { Gravar(); });
}

void TfCadLista::dtsStatusStateChange(core::TComponent*) {
  ApplyEditButtons(Dados(), btnNovo, btnSalvar, btnCancelar);
}

void TfCadLista::FormShow(core::TComponent*) {
  ReleituraListas();
}

void TfCadLista::AbaReexibida() {
  ReleituraListas();
}

void TfCadLista::ReleituraListas() {
  // When RelerListas returns false, the reread is marked as pending for the next "Salvar" or
  // "Cancelar".
  FReleituraPendente = !RelerListas(*this);
}

void TfCadLista::ExportVexlo() {
  vexlo::TVexloForm::ExportVexlo();
  SetTitle("My Vexlo Form");
  Vexlo()->FrameworkExportType()->SetTemplateMasterHTMLFile("");
  Vexlo()->FrameworkExportType()->SetTemplatePageHTMLFile("");
  ExportarCadastroWeb(*this, lblTituloTela, btnSair, {btnNovo, btnSalvar, btnCancelar}, DBGrid1,
                      FCamposWeb);
}

void TfCadLista::InitControlsVexlo(orvane::TOrvaneControl* AOrvaneControl) {
  vexlo::TVexloForm::InitControlsVexlo(AOrvaneControl);
  ReportarDigitacaoWeb(AOrvaneControl);
}

void TfCadLista::RenderVexlo(orvane::TOrvaneControl* AOrvaneControl, std::string& HTMLControl) {
  vexlo::TVexloForm::RenderVexlo(AOrvaneControl, HTMLControl);
}

}  // namespace app
