// One request, shown modally from the request list on a new or the chosen
// request. "Salvar" stores it and brings the list up to date; "Cancelar"
// discards the changes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "app/uFormBuilder.h"
#include "app/uSessionGlobal.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "vexlo/Vexlo.Forms.h"

namespace app {

// The largest photo file a request takes, and how many photos it holds.
constexpr std::uintmax_t kTamanhoMaximoFoto = 1048576;
constexpr int kFotosPorSolicitacao = 5;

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
  // The protocol the database gave; a person registered on the spot; the
  // receipt.
  ui::TLabel* Label8;
  ui::TDBEdit* DBEdit4;
  ui::TButton* btnNovaPessoa;
  ui::TButton* btnComprovante;
  // Photos: added from a file (a page uploads them), shown in the "Fotos"
  // boxes from the first on, opened full size with a click.
  ui::TButton* btnAdicionarFoto;
  ui::TOpenDialog* odlFoto;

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
  ui::TLabel* lblAlertaPrazo;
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
  // Who registered the request and who changed it last (read only).
  ui::TLabel* lblRegistro;
  ui::TLabel* lblAlteracao;

  // Called with the key of a request once it is stored.
  std::function<void(int64_t AIdSolicitacao)> OnSalvo;
  // True once a save of this run was refused because someone else changed
  // or deleted the request since it was read.
  bool AlteradoPorOutro() const { return FAlteradoPorOutro; }

  void btnSairClick(core::TComponent* Sender);
  void btnSalvarClick(core::TComponent* Sender);
  void btnCancelarClick(core::TComponent* Sender);
  // Registers a person ("Nova pessoa") and names it on the request.
  void btnNovaPessoaClick(core::TComponent* Sender);
  // The receipt as a PDF: kept on the desktop (the message says where),
  // downloaded by a page. A request not yet saved is saved first.
  void btnComprovanteClick(core::TComponent* Sender);
  // Reads the request's photos into the boxes (none for a new request).
  void CarregarFotos();
  // Adds the picture of AFileName in the first free box: refused with "A
  // imagem selecionado é maior que 1mb" when larger than 1 MiB, and when it
  // is no JPEG or PNG or all boxes are full. Stored with the request.
  void AdicionarFoto(const std::string& AFileName);
  void btnAdicionarFotoClick(core::TComponent* Sender);
  // A click on box AIndice (0 to 4): its photo full size, which may be
  // removed there; an empty box adds one from a file on the desktop.
  void FotoClick(int AIndice);
  // The photos as the boxes show them (encoded bytes, first ones filled).
  const std::array<std::string, kFotosPorSolicitacao>& Fotos() const { return FFotos; }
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
  // Shows who registered the open request and who changed it last, as
  // the database recorded them.
  void MostrarAutoria();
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
  // Refuses a deactivated person for a new request or as a new choice.
  void ExigirPessoaAtiva();
  std::array<std::string, kFotosPorSolicitacao> FFotos;
  bool FFotosAlteradas = false;
  std::array<ui::TImage*, kFotosPorSolicitacao> Caixas() const;
  // The boxes show FFotos again and the request counts as changed.
  void FotosAlteradas();
  void MostrarFotos();
  // Replaces the stored photos of the request by FFotos, all at once.
  void GravarFotos(int64_t AIdSolicitacao);
  bool FPessoaRetida = false;
};

// The request form while it is shown; nil otherwise.
extern TSessionGlobal<TfSolicitacao> fSolicitacao;

}  // namespace app
