// One request, shown modally from the request list on a new or the chosen
// request. "Salvar" stores it and brings the list up to date; "Cancelar"
// discards the changes.
#pragma once

#include <cstdint>
#include <functional>

#include "app/uFormBuilder.h"
#include "app/uSessionGlobal.h"
#include "platform/ui/DBGrids.h"
#include "vexlo/Vexlo.Forms.h"

namespace app {

class TfSolicitacao : public vexlo::TVexloForm {
  CORE_DECLARE_CLASS()
 public:
  explicit TfSolicitacao(core::TComponent* AOwner);

  ui::TPanel* pnlTituloTela;
  ui::TLabel* lblTituloTela;
  ui::TButton* btnSair;
  ui::TPanel* pnlDados;
  ui::TLabel* Label1;
  ui::TDBEdit* DBEdit1;
  ui::TLabel* Label2;
  ui::TDBLookupComboBox* DBLookupComboBox2;
  ui::TLabel* Label3;
  ui::TDBEdit* DBEdit2;
  ui::TLabel* Label4;
  ui::TDBEdit* DBEdit3;
  ui::TLabel* Label5;
  ui::TDBLookupComboBox* DBLookupComboBox3;
  ui::TLabel* Label6;
  ui::TDBLookupComboBox* DBLookupComboBox1;
  ui::TLabel* Label7;
  ui::TDBLookupComboBox* DBLookupComboBox4;
  ui::TGroupBox* GroupBox1;
  ui::TImage* Image1;
  ui::TImage* Image2;
  ui::TImage* Image3;
  ui::TImage* Image4;
  ui::TImage* Image5;
  ui::TButton* btnSalvar;
  ui::TButton* btnCancelar;

  // The ombudsman's work on the request: who brought it, the deadline and
  // its one extension, the full text, the answer, the note a change takes
  // into the history, and the history ("Tramitação").
  ui::TGroupBox* gpbAtendimento;
  ui::TLabel* lblIdentificacao;
  ui::TDBComboBox* cbbIdentificacao;
  // Stands where the person is when the account may not see it.
  ui::TEdit* edtUsuarioSigiloso;
  ui::TLabel* lblPrazo;
  ui::TDBEdit* edtPrazo;
  ui::TDBEdit* edtAlertaPrazo;
  ui::TLabel* lblJustificativa;
  ui::TDBMemo* memJustificativa;
  ui::TButton* btnProrrogar;
  ui::TLabel* lblDetalhamento;
  ui::TDBMemo* memDetalhamento;
  ui::TLabel* lblResposta;
  ui::TDBMemo* memResposta;
  ui::TLabel* lblNota;
  ui::TDBEdit* edtNota;
  ui::TLabel* lblTramitacao;
  ui::TDBGrid* dbgTramitacao;

  // Called with the key of a request once it is stored.
  std::function<void(int64_t AIdSolicitacao)> OnSalvo;
  // True once a save of this run was refused because someone else changed
  // or deleted the request since it was read.
  bool AlteradoPorOutro() const { return FAlteradoPorOutro; }

  void btnSairClick(core::TComponent* Sender);
  void btnSalvarClick(core::TComponent* Sender);
  void btnCancelarClick(core::TComponent* Sender);
  // Extends the deadline once by 30 days; needs the justification.
  void btnProrrogarClick(core::TComponent* Sender);
  // Anônima names nobody: the person goes.
  void cbbIdentificacaoChange(core::TComponent* Sender);
  // Before the run, on the request the single-request dataset holds: reads
  // its history, hides a person the account may not see, records that a
  // confidential requester was shown, and sets what may still change.
  void PrepararAtendimento();
  // True when the database withheld the person of this confidential request
  // from the current account (set by PrepararAtendimento).
  bool PessoaOculta() const { return FPessoaRetida; }
  // "Sair" or the window's close: a request left with changes is saved,
  // dropped or keeps the form open.
  void FormCloseQuery(core::TComponent* Sender, bool& CanClose);

  // The web page: shown as a popup over the list.
  void ExportVexlo() override;
  void InitControlsVexlo(orvane::TOrvaneControl* AOrvaneControl) override;

 private:
  // Completes, checks and posts the request, then tells OnSalvo.
  void Salvar();
  // The person is required unless the request is anonymous or its person
  // was withheld (and so stays as stored).
  bool PessoaExigida() const;
  bool FAlteradoPorOutro = false;
  bool FPessoaRetida = false;
};

// The request form while it is shown; nil otherwise.
extern TSessionGlobal<TfSolicitacao> fSolicitacao;

}  // namespace app
