// The request list: filtered by situation on the server (the list's SQL is
// rebuilt) and by the text of the search field on the fetched rows; "Novo"
// and "Alterar" open the request form. The list is read again whenever it is
// shown, and the request form's lookups whenever that form opens.
#pragma once

#include <cstdint>

#include "app/uFormBuilder.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "tabhost/TDI.h"
#include "vexlo/Vexlo.Forms.h"

namespace app {

class TfLisSolicitacoes : public vexlo::TVexloForm, public tabhost::IAbaReexibida {
  CORE_DECLARE_CLASS()
 public:
  explicit TfLisSolicitacoes(core::TComponent* AOwner);

  ui::TPanel* pnlTituloTela;
  ui::TLabel* lblTituloTela;
  ui::TSpeedButton* SpeedButton1;
  ui::TGroupBox* gpbFiltragem;
  ui::TLabel* Label1;
  ui::TComboBox* cbbSituacao;
  ui::TLabel* Label2;
  ui::TEdit* edtPesquisa;
  ui::TLabel* Label3;
  ui::TDateTimePicker* dtpDtInicial;
  ui::TLabel* Label4;
  ui::TDateTimePicker* dtpDtFinal;
  ui::TButton* btnBuscar;
  ui::TGroupBox* gpbTarefas;
  ui::TPanel* pnlBotoes;
  ui::TButton* btnNovo;
  ui::TButton* btnAlterar;
  ui::TDBGrid* dbgTarefas;
  // The form's own data source on the situations, heard for their changes.
  db::TDataSource* dtsFiltroSituacao;

  void FormCreate(core::TComponent* Sender);
  void FormShow(core::TComponent* Sender);
  // Fills the situation filter with the saved situations ("Todos" first),
  // keeping the chosen one when it is still there; when it is gone the
  // filter goes back to "Todos" and the list is read again.
  void PreencherSituacoes();
  // The tab in front again: the list is read again, as when shown.
  void AbaReexibida() override;
  // Rebuilds the list's SQL for the chosen situation (or the overdue ones)
  // and the chosen dates, reopens it and applies the text filter.
  void BuscarDados();
  // Filters the fetched rows by the search text (a LIKE on the description,
  // the full text and the answer).
  void FiltrarDados();
  void cbbSituacaoChange(core::TComponent* Sender);
  void edtPesquisaChange(core::TComponent* Sender);
  void btnNovoClick(core::TComponent* Sender);
  void btnAlterarClick(core::TComponent* Sender);
  void SpeedButton1Click(core::TComponent* Sender);

  // Sets the date filter's pickers to the span of the requests while the
  // person has not chosen dates.
  void PreencherDatas();
  // A date chosen: from now on the list keeps the requests registered
  // between the two dates.
  void dtpDataChange(core::TComponent* Sender);
  // The background of a row of the list by its deadline's mark.
  ui::TColor CorDoPrazo(int ARow) const;

  // The web page: the filters, the toolbar and the list.
  void ExportVexlo() override;
  // The deadline's mark shown as a coloured badge.
  void InitControlsVexlo(orvane::TOrvaneControl* AOrvaneControl) override;

 private:
  // Opens the request form on the request with this key (0: a new one).
  void AbrirSolicitacao(int64_t AIdSolicitacao, bool AInserir);
  // The list read again, on this request (after it was saved, or found
  // changed by someone else).
  void ListarDeNovo(int64_t AIdSolicitacao);
  // The situations (the filter's source) and the list read again, the list
  // staying on its current request while that is still listed.
  void AtualizarLista();
  bool FDatasEscolhidas = false;
  bool FAjustandoDatas = false;
};

// The situation filter's last choice: the requests whose deadline has
// passed in a situation that is not concluded.
inline constexpr const char* kFiltroVencidas = "Vencidas";
// The mark of a passed deadline (the database writes it).
inline constexpr const char* kAlertaVencida = "Vencida";
// Row backgrounds: a passed deadline (light red), a near one (light amber).
inline constexpr ui::TColor kCorVencida = 0xDAD7F8;
inline constexpr ui::TColor kCorAVencer = 0xCDF3FF;

// A date as an SQL literal ('yyyy-mm-dd' without the quotes).
std::string DataSQL(db::TDateTime ADate);

// The situation key written at the start of a list item ("3 - Concluída"),
// or -1 when the text does not start with one.
int64_t ChaveSituacao(const std::string& AItem);

}  // namespace app
