/*
 * Builds the "Nova pessoa" form, which adds one record through the qryNovaPessoa query and hands
 * back its key. Registrar opens the query, starts an insert and runs the form modally. Salvar
 * posts the record and keeps ID_USUARIO in FIdSalvo, and Cancelar cancels it. Any other close goes
 * through ConfirmarAlteracoes, with the save as its action. ExportVexlo lays out the same title,
 * fields and buttons for the web page.
 */
#include "app/uNovaPessoa.h"

#include "app/uDM.h"
#include "vexlo/Vexlo.Item.HTML.Row.h"
#include "vexlo/Vexlo.ItemCommon.Add.h"
#include "vexlo/Vexlo.h"

namespace app {

const core::TClassInfo& TfNovaPessoa::StaticClass() {
  static core::TClassInfo info("TfNovaPessoa", &vexlo::TVexloForm::StaticClass(),
                               core::FactoryOf<TfNovaPessoa>());
  return info;
}

TfNovaPessoa::TfNovaPessoa(core::TComponent* AOwner) : vexlo::TVexloForm(AOwner) {
  SetName("fNovaPessoa");
  SetCaption("Nova pessoa");
  SetClientWidth(530);
  SetClientHeight(300);
  SetPosition(ui::poDesktopCenter);
  SetColor(ui::clWhite);
  Font().SetName("Segoe UI");
  Font().SetSize(9);
  DisableAlign();
  // The title panel takes the top 41 pixels. pnlDados starts at y 41 and is 259 high, so the two
  // fill the 300-pixel client height.
  pnlTituloTela = MakePanel(this, this, "pnlTituloTela", ui::alTop, 0, 0, 530, 41);
  lblTituloTela = MakeLabel(this, pnlTituloTela, "lblTituloTela", "Nova pessoa", 0, 0);
  lblTituloTela->SetAutoSize(false);
  lblTituloTela->SetAlign(ui::alClient);
  lblTituloTela->SetLayout(ui::tlCenter);
  lblTituloTela->Font().SetStyle(ui::fsBold);
  lblTituloTela->Font().SetSize(16);
  pnlDados = MakePanel(this, this, "pnlDados", ui::alClient, 0, 41, 530, 259);
  Campos = CriarCamposPessoa(this, pnlDados, DM->dtsNovaPessoa, 8);
  btnSalvar = MakeButton(this, pnlDados, "btnSalvar", "Salvar", 16, 200, 105, 41);
  btnCancelar = MakeButton(this, pnlDados, "btnCancelar", "Cancelar", 124, 200, 105, 41);
  btnSalvar->OnClick = [this](core::TComponent* Sender) { btnSalvarClick(Sender); };
  btnCancelar->OnClick = [this](core::TComponent* Sender) { btnCancelarClick(Sender); };
  OnCloseQuery = [this](core::TComponent* Sender, bool& CanClose) {
    FormCloseQuery(Sender, CanClose);
  };
  EnableAlign();
}

int64_t TfNovaPessoa::Registrar() {
  db::TQuery* q = DM->qryNovaPessoa;
  // The guard's destructor closes qryNovaPessoa however Registrar leaves, whether it returns
  // normally or ShowModal throws, so the insert never outlives the form.
  struct TFechar {
    ~TFechar() { DM->qryNovaPessoa->Close(); }
  } fechar;
  q->Close();
  q->ParamByName("P_ID_USUARIO").SetAsLargeInt(0);
  q->Open();
  q->Insert();
  // Reset before showing, so a run that ends in Cancelar or in a close without saving returns 0,
  // even after an earlier run saved a person.
  FIdSalvo = 0;
  ShowModal();
  return FIdSalvo;
}

void TfNovaPessoa::btnSalvarClick(core::TComponent*) {
  ExigirCadastroPessoas(*this);
  db::TQuery* q = DM->qryNovaPessoa;
  if (IsEditing(q)) q->Post();
  // The key is read after Post, from the current record; an empty query gives 0, the same answer
  // as no save.
  FIdSalvo = q->IsEmpty() ? 0 : q->FieldByName("ID_USUARIO").AsLargeInt();
  SetModalResult(ui::mrOk);
}

void TfNovaPessoa::btnCancelarClick(core::TComponent*) {
  if (IsEditing(DM->qryNovaPessoa)) DM->qryNovaPessoa->Cancel();
  SetModalResult(ui::mrCancel);
}

void TfNovaPessoa::FormCloseQuery(core::TComponent*, bool& CanClose) {
  CanClose = ConfirmarAlteracoes(*this, DM->qryNovaPessoa, [this] { btnSalvarClick(this); });
}

void TfNovaPessoa::ExportVexlo() {
  vexlo::TVexloForm::ExportVexlo();
  Vexlo()->FrameworkExportType()->SetTemplateMasterHTMLFile("");
  Vexlo()->FrameworkExportType()->SetTemplatePageHTMLFile("");
  SetShowModalAsPopup(true);
  ExportarCadastroWeb(*this, lblTituloTela, nullptr, {}, nullptr, Campos.Web());
  auto botoes = Vexlo()->Items().Add().HTMLDIV("d-flex flex-wrap gap-2 mt-3", "", "", "");
  botoes->Items().Add().VCLObj(btnSalvar, "btn-success tamblo-botao");
  botoes->Items().Add().VCLObj(btnCancelar, "btn-outline-secondary tamblo-botao");
}

void TfNovaPessoa::InitControlsVexlo(orvane::TOrvaneControl* AOrvaneControl) {
  vexlo::TVexloForm::InitControlsVexlo(AOrvaneControl);
  ReportarDigitacaoWeb(AOrvaneControl);
}

}  // namespace app
