#include "app/uLisSolicitacoes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <variant>
#include <vector>

#include "app/uConta.h"
#include "app/uDM.h"
#include "app/uMenu.h"
#include "app/uSolicitacao.h"
#include "orvane/controls/Orvane.DBGrid.h"
#include "vexlo/Vexlo.Item.HTML.Row.h"
#include "vexlo/Vexlo.ItemCommon.Add.h"
#include "vexlo/Vexlo.h"

namespace app {

const core::TClassInfo& TfLisSolicitacoes::StaticClass() {
  static core::TClassInfo info("TfLisSolicitacoes", &vexlo::TVexloForm::StaticClass(),
                               core::FactoryOf<TfLisSolicitacoes>());
  return info;
}

int64_t ChaveSituacao(const std::string& AItem) {
  size_t dash = AItem.find(" - ");
  if (dash == std::string::npos || dash == 0) return -1;
  int64_t key = -1;
  auto [end, ec] = std::from_chars(AItem.data(), AItem.data() + dash, key);
  if (ec != std::errc() || end != AItem.data() + dash) return -1;
  return key;
}

TfLisSolicitacoes::TfLisSolicitacoes(core::TComponent* AOwner) : vexlo::TVexloForm(AOwner) {
  SetName("fLisSolicitacoes");
  SetCaption("Solicitacoes");
  SetClientWidth(901);
  SetClientHeight(441);
  SetColor(ui::clWhite);
  Font().SetName("Segoe UI");
  Font().SetSize(9);
  DisableAlign();

  pnlTituloTela = Make<ui::TPanel>(this, this, "pnlTituloTela", 0, 0, 901, 41);
  pnlTituloTela->SetAlign(ui::alTop);
  pnlTituloTela->SetBevelOuter(ui::bvNone);
  pnlTituloTela->SetBorderWidth(1);
  pnlTituloTela->SetShowCaption(false);
  lblTituloTela = MakeLabel(this, pnlTituloTela, "lblTituloTela", "Lista de Solicitações", 0, 0);
  lblTituloTela->SetAutoSize(false);
  lblTituloTela->SetAlign(ui::alClient);
  lblTituloTela->SetLayout(ui::tlCenter);
  lblTituloTela->Font().SetStyle(ui::fsBold);
  lblTituloTela->Font().SetSize(16);
  SpeedButton1 = Make<ui::TSpeedButton>(this, pnlTituloTela, "SpeedButton1", 795, 2, 105, 37);
  SpeedButton1->SetCaption("Sair");
  SpeedButton1->SetAlign(ui::alRight);

  gpbFiltragem = Make<ui::TGroupBox>(this, this, "gpbFiltragem", 0, 41, 901, 75);
  gpbFiltragem->SetCaption("Filtragem");
  gpbFiltragem->SetAlign(ui::alTop);
  Label1 = MakeLabel(this, gpbFiltragem, "Label1", "Situação", 12, 20);
  cbbSituacao = Make<ui::TComboBox>(this, gpbFiltragem, "cbbSituacao", 12, 38, 145, 23);
  Label2 = MakeLabel(this, gpbFiltragem, "Label2", "Nome da Tarefa", 168, 20);
  edtPesquisa = Make<ui::TEdit>(this, gpbFiltragem, "edtPesquisa", 168, 38, 331, 23);
  // The registration dates: once the person changes one, the list keeps
  // the requests registered from "Data Inicial" to "Data Final".
  Label3 = MakeLabel(this, gpbFiltragem, "Label3", "Data Inicial", 510, 20);
  dtpDtInicial = Make<ui::TDateTimePicker>(this, gpbFiltragem, "dtpDtInicial", 510, 38, 110, 23);
  Label4 = MakeLabel(this, gpbFiltragem, "Label4", "Data Final", 630, 20);
  dtpDtFinal = Make<ui::TDateTimePicker>(this, gpbFiltragem, "dtpDtFinal", 630, 38, 110, 23);
  btnBuscar = MakeButton(this, gpbFiltragem, "btnBuscar", "Buscar", 752, 33, 105, 30);
  btnBuscar->SetVisible(false);

  gpbTarefas = Make<ui::TGroupBox>(this, this, "gpbTarefas", 0, 116, 901, 325);
  gpbTarefas->SetCaption("Solicitações");
  gpbTarefas->SetAlign(ui::alClient);
  pnlBotoes = MakePanel(this, gpbTarefas, "pnlBotoes", ui::alTop, 2, 17, 897, 41);
  btnNovo = MakeButton(this, pnlBotoes, "btnNovo", "Novo", 2, 2, 105, 37);
  btnAlterar = MakeButton(this, pnlBotoes, "btnAlterar", "Alterar", 109, 2, 105, 37);
  dbgTarefas = Make<ui::TDBGrid>(this, gpbTarefas, "dbgTarefas", 2, 58, 897, 265);
  dbgTarefas->SetAlign(ui::alClient);
  dbgTarefas->SetReadOnly(true);
  dbgTarefas->SetOptions((dbgTarefas->Options() & ~ui::dgEditing) | ui::dgRowSelect |
                         ui::dgAlwaysShowSelection);
  // The due date and its mark come right after the registration date.
  const std::pair<const char*, int> columns[] = {{"ID_SOLICITACAO", 80}, {"DATA_SOLICITACAO", 115},
                                                 {"PRAZO_RESPOSTA", 80}, {"ALERTA_PRAZO", 110},
                                                 {"SOLICITACAO", 200},   {"NOME_USUARIO", 200},
                                                 {"NOME_SITUACAO", 200}, {"NOME_TIPO", 200},
                                                 {"NOME_UNIDADE", 200},  {"PROTOCOLO", 95}};
  for (auto [field, width] : columns) {
    ui::TColumn* c = dbgTarefas->Columns().Add();
    c->SetFieldName(field);
    c->SetWidth(width);
    c->Title().Caption = DM->qryLisSolicitacao->FieldByName(field).GetDisplayLabel();
  }
  dbgTarefas->SetDataSource(DM->dtsLisSolicitacao);
  // A row whose deadline has passed or is near stands out (its mark says why).
  dbgTarefas->OnRowColor = [this](int ARow) { return CorDoPrazo(ARow); };
  // The situations may change in another tab while the list is open.
  dtsFiltroSituacao = new db::TDataSource(this);
  dtsFiltroSituacao->SetName("dtsFiltroSituacao");
  dtsFiltroSituacao->SetDataSet(DM->qrySituacao);

  SpeedButton1->OnClick = [this](core::TComponent* Sender) { SpeedButton1Click(Sender); };
  cbbSituacao->OnChange = [this](core::TComponent* Sender) { cbbSituacaoChange(Sender); };
  edtPesquisa->OnChange = [this](core::TComponent* Sender) { edtPesquisaChange(Sender); };
  dtpDtInicial->OnChange = [this](core::TComponent* Sender) { dtpDataChange(Sender); };
  dtpDtFinal->OnChange = [this](core::TComponent* Sender) { dtpDataChange(Sender); };
  btnNovo->OnClick = [this](core::TComponent* Sender) { btnNovoClick(Sender); };
  btnAlterar->OnClick = [this](core::TComponent* Sender) { btnAlterarClick(Sender); };
  EnableAlign();
  // Typing into a situation changes no saved row: only whole-record
  // changes (post, cancel, delete, reopen) can change the list.
  dtsFiltroSituacao->OnDataChange = [this](core::TComponent*, db::TField* Field) {
    if (Field == nullptr) PreencherSituacoes();
  };
  OnCreate = [this](core::TComponent* Sender) { FormCreate(Sender); };
  OnShow = [this](core::TComponent* Sender) { FormShow(Sender); };
}

void TfLisSolicitacoes::FormCreate(core::TComponent*) {
  cbbSituacao->Items().Clear();
  PreencherSituacoes();
  cbbSituacao->SetItemIndex(0);
}

void TfLisSolicitacoes::PreencherSituacoes() {
  // The stored rows, read by record number: a situation being edited in
  // its form shows as saved, and that edit is neither posted nor moved
  // away from. A situation being added has no record number yet. A closed
  // dataset has no rows (closing tells no data change: the list stays as it
  // is until the situations are read again).
  db::TQuery* sit = DM->qrySituacao;
  const db::TField& id = sit->FieldByName("ID_SITUACAO");
  const db::TField& nome = sit->FieldByName("NOME_SITUACAO");
  std::vector<std::pair<int64_t, std::string>> salvas;
  for (int rec = 1; rec <= sit->RecordCount(); ++rec) {
    db::TValue chave = sit->StoredRowValue(rec, id);
    const int64_t* numero = std::get_if<int64_t>(&chave);
    salvas.emplace_back(numero ? *numero : -1,
                        sit->StoredRowText(rec, id) + " - " + sit->StoredRowText(rec, nome));
  }
  std::stable_sort(salvas.begin(), salvas.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  core::TStrings novas;
  novas.Add("Todos");
  for (const auto& s : salvas) novas.Add(s.second);
  novas.Add(kFiltroVencidas);
  core::TStrings& items = cbbSituacao->Items();
  if (novas.Lines() == items.Lines()) return;

  int atual = cbbSituacao->ItemIndex();
  int64_t escolhida = atual > 0 && atual < items.Count() ? ChaveSituacao(items[atual]) : -1;
  const bool vencidas = atual > 0 && atual < items.Count() && items[atual] == kFiltroVencidas;
  items.Assign(novas);
  int indice = atual < 0 ? -1 : 0;
  for (int i = 1; escolhida >= 0 && i < items.Count(); ++i)
    if (ChaveSituacao(items[i]) == escolhida) indice = i;
  if (vencidas) indice = items.Count() - 1;
  cbbSituacao->SetItemIndex(indice);
  // The chosen situation is gone: the list follows the filter's "Todos".
  if (escolhida >= 0 && indice == 0) BuscarDados();
}

void TfLisSolicitacoes::FormShow(core::TComponent*) {
  AtualizarLista();
}

void TfLisSolicitacoes::AbaReexibida() {
  AtualizarLista();
}

void TfLisSolicitacoes::AtualizarLista() {
  // Left as it is while the situations form edits one of them.
  RelerDados(DM->qrySituacao);
  PreencherDatas();
  db::TQuery* list = DM->qryLisSolicitacao;
  const db::TValue atual = list->Active() && !list->IsEmpty()
                               ? list->FieldByName("ID_SOLICITACAO").Value()
                               : db::TValue{};
  BuscarDados();
  if (!db::IsNullValue(atual)) list->Locate("ID_SOLICITACAO", atual);
}

void TfLisSolicitacoes::BuscarDados() {
  db::TQuery* q = DM->qryLisSolicitacao;
  q->Close();
  q->SQL().Clear();
  for (const std::string& line : SolicitacaoSelect("  ")) q->SQL().Add(line);
  q->SQL().Add("WHERE 1=1");
  int index = cbbSituacao->ItemIndex();
  if (index > 0 && index < cbbSituacao->Items().Count()) {
    // The key is the one written in the item's text: the situations' keys
    // need not run 1, 2, 3...
    int64_t key = ChaveSituacao(cbbSituacao->Items()[index]);
    if (key >= 0) q->SQL().Add("   AND SOL.ID_SITUACAO = " + std::to_string(key));
    // Overdue: the deadline has passed in a situation that is not concluded.
    if (cbbSituacao->Items()[index] == kFiltroVencidas) {
      q->SQL().Add("   AND SOL.PRAZO_RESPOSTA < CURRENT_DATE");
      q->SQL().Add("   AND COALESCE(SIT.CONCLUIDA, 0) = 0");
    }
  }
  if (FDatasEscolhidas) {
    // From the first moment of the initial day to the end of the final one.
    q->SQL().Add("   AND SOL.DATA_SOLICITACAO >= '" + DataSQL(dtpDtInicial->Date()) + "'");
    q->SQL().Add("   AND SOL.DATA_SOLICITACAO < '" + DataSQL(dtpDtFinal->Date() + 1) + "'");
  }
  q->SQL().Add("ORDER BY");
  q->SQL().Add("  SOL.DATA_SOLICITACAO");
  q->Open();
  FiltrarDados();
}

void TfLisSolicitacoes::FiltrarDados() {
  db::TQuery* q = DM->qryLisSolicitacao;
  const std::string& text = edtPesquisa->Text();
  if (!text.empty()) {
    std::string pattern = "%" + text + "%";
    std::string quoted = "'";
    for (char c : pattern) {
      quoted += c;
      if (c == '\'') quoted += '\'';
    }
    quoted += "'";
    // The summary, the full text and the answer are searched alike.
    q->SetFilter("SOLICITACAO LIKE " + quoted + " OR DETALHAMENTO LIKE " + quoted +
                 " OR RESPOSTA LIKE " + quoted);
    q->SetFiltered(true);
  } else {
    q->SetFilter("");
    q->SetFiltered(false);
  }
}

void TfLisSolicitacoes::PreencherDatas() {
  // Until the person picks dates they show the span of every request and
  // filter nothing.
  if (FDatasEscolhidas) return;
  db::TQuery q;
  q.SetConnection(DM->conBD);
  q.SQL().SetText("SELECT MIN(DATA_SOLICITACAO) FROM SOLICITACAO");
  q.Open();
  const db::TDateTime hoje = std::floor(db::Now());
  const db::TDateTime inicio = q.Fields(0).IsNull() ? hoje : std::floor(q.Fields(0).AsDateTime());
  FAjustandoDatas = true;
  struct TFim {
    bool& Flag;
    ~TFim() { Flag = false; }
  } fim{FAjustandoDatas};
  dtpDtInicial->SetDate(inicio);
  dtpDtFinal->SetDate(std::max(hoje, inicio));
}

void TfLisSolicitacoes::dtpDataChange(core::TComponent*) {
  if (FAjustandoDatas) return;
  FDatasEscolhidas = true;
  BuscarDados();
}

ui::TColor TfLisSolicitacoes::CorDoPrazo(int ARow) const {
  const std::vector<ui::TColumn*> colunas = dbgTarefas->VisibleColumns();
  for (size_t c = 0; c < colunas.size(); ++c) {
    if (colunas[c]->FieldName() != "ALERTA_PRAZO") continue;
    const std::string alerta = dbgTarefas->CellText(ARow, static_cast<int>(c));
    if (alerta.empty()) return ui::clNone;
    return alerta == kAlertaVencida ? kCorVencida : kCorAVencer;
  }
  return ui::clNone;
}

std::string DataSQL(db::TDateTime ADate) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
  db::DecodeDateTime(ADate, year, month, day, hour, minute, second, ms);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

void TfLisSolicitacoes::cbbSituacaoChange(core::TComponent*) {
  BuscarDados();
}
void TfLisSolicitacoes::edtPesquisaChange(core::TComponent*) {
  FiltrarDados();
}

void TfLisSolicitacoes::AbrirSolicitacao(int64_t AIdSolicitacao, bool AInserir) {
  if (fSolicitacao == nullptr) fSolicitacao = core::Create<TfSolicitacao>(this);
  fSolicitacao->OnSalvo = [this](int64_t id) { ListarDeNovo(id); };
  db::TQuery* q = DM->qrySolicitacao;
  // The form and the single-request dataset go away however the run ends.
  struct TCleanup {
    ~TCleanup() {
      TfSolicitacao* form = fSolicitacao;
      fSolicitacao = nullptr;
      if (form) form->Free();
      DM->qrySolicitacao->Close();
      DM->qryTramitacao->Close();
    }
  } cleanup;
  q->ParamByName("P_ID_SOLICITACAO").SetAsLargeInt(AIdSolicitacao);
  q->Open();
  if (AInserir)
    q->Insert();
  else
    q->Edit();
  // The types, units, situations and persons to choose from, as they are now.
  RelerListas(*fSolicitacao);
  fSolicitacao->PrepararAtendimento();
  fSolicitacao->CarregarFotos();
  fSolicitacao->MostrarAutoria();
  fSolicitacao->ShowModal();
  // Someone else changed the request meanwhile: the list shows it as it is now.
  if (fSolicitacao->AlteradoPorOutro()) ListarDeNovo(AIdSolicitacao);
}

void TfLisSolicitacoes::btnNovoClick(core::TComponent*) {
  ExigirPermissao(*this, TPermissao::Solicitacoes);
  AbrirSolicitacao(0, true);
}

void TfLisSolicitacoes::btnAlterarClick(core::TComponent*) {
  ExigirPermissao(*this, TPermissao::Solicitacoes);
  db::TQuery* list = DM->qryLisSolicitacao;
  int64_t id =
      list->Active() && !list->IsEmpty() ? list->FieldByName("ID_SOLICITACAO").AsLargeInt() : 0;
  AbrirSolicitacao(id, false);
}

void TfLisSolicitacoes::ListarDeNovo(int64_t AIdSolicitacao) {
  BuscarDados();
  DM->qryLisSolicitacao->Locate("ID_SOLICITACAO", db::TValue{AIdSolicitacao});
}

void TfLisSolicitacoes::SpeedButton1Click(core::TComponent*) {
  FTDI->Fechar(false);
}

void TfLisSolicitacoes::ExportVexlo() {
  vexlo::TVexloForm::ExportVexlo();
  Vexlo()->FrameworkExportType()->SetTemplateMasterHTMLFile("");
  Vexlo()->FrameworkExportType()->SetTemplatePageHTMLFile("");
  vexlo::TVexloItems& items = Vexlo()->Items();
  auto titulo = items.Add().Row("row align-items-center g-2 mb-2 tamblo-titulo", false, "", "", "");
  titulo->Items().Add().VCLObj(lblTituloTela, "col fs-4 fw-bold", kTituloWeb);
  titulo->Items().Add().VCLObj(SpeedButton1, "btn-outline-secondary col-auto tamblo-sair");

  // "Filtragem": the situation, the text searched for, the (disabled) dates.
  auto filtros = items.Add().Row("row g-2 mb-3 tamblo-filtros", false, "", "", "");
  const std::tuple<ui::TControl*, ui::TControl*, const char*> campos[] = {
      {Label1, cbbSituacao, "col-12 col-sm-6 col-lg-3"},
      {Label2, edtPesquisa, "col-12 col-sm-6 col-lg-5"},
      {Label3, dtpDtInicial, "col-6 col-lg-2"},
      {Label4, dtpDtFinal, "col-6 col-lg-2"}};
  for (const auto& [rotulo, campo, colunas] : campos) {
    auto par = filtros->Items().Add().HTMLDIV(colunas, "", "", "");
    Rotular(rotulo, campo);
    par->Items().Add().VCLObj(rotulo, "form-label mb-1 d-block");
    par->Items().Add().VCLObj(campo, "");
  }

  // "Solicitações": the toolbar and the list.
  auto barra = items.Add().HTMLDIV("d-flex flex-wrap gap-2 mb-2", "", "", "");
  barra->Items().Add().VCLObj(btnNovo, "btn-primary tamblo-botao");
  barra->Items().Add().VCLObj(btnAlterar, "btn-outline-primary tamblo-botao");
  auto lista = items.Add().Row("row", false, "", "", "");
  lista->Items().Add().VCLObj(dbgTarefas, "");
}

void TfLisSolicitacoes::InitControlsVexlo(orvane::TOrvaneControl* AOrvaneControl) {
  vexlo::TVexloForm::InitControlsVexlo(AOrvaneControl);
  if (!AOrvaneControl || AOrvaneControl->GetVCLComponent() != dbgTarefas) return;
  auto* grade = dynamic_cast<orvane::IOrvaneDBGrid*>(AOrvaneControl);
  if (!grade) return;
  // The deadline's mark as a coloured badge: red once passed, amber when near.
  for (const auto& coluna : grade->Columns().GetColumns()) {
    if (coluna->GetDataField() != "ALERTA_PRAZO") continue;
    coluna->SetDataFieldModel(orvane::TOrvaneFieldModel::OrvaneFieldModelHTML);
    coluna->SetHTML(std::string("${value ? `<span class=\"badge ${value == '") + kAlertaVencida +
                    "' ? 'bg-danger' : 'bg-warning text-dark'}\">${value}</span>` : ''}");
  }
}

}  // namespace app
