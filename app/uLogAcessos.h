// The access log for administrators ("Registro de Acessos"): logins and
// their failures, waits, password changes, logouts and session ends between
// two dates, newest first. Read only; passwords never reach the log.
#pragma once

#include "app/uFormBuilder.h"
#include "platform/ui/ComCtrls.h"
#include "tabhost/TDI.h"
#include "vexlo/Vexlo.Forms.h"

namespace app {

class TfLogAcessos : public vexlo::TVexloForm, public tabhost::IAbaReexibida {
  CORE_DECLARE_CLASS()
 public:
  explicit TfLogAcessos(core::TComponent* AOwner);

  ui::TPanel* pnButtons;
  ui::TLabel* lblTituloTela;
  ui::TButton* btnSair;
  ui::TPanel* pnlDados;
  ui::TGroupBox* gpbFiltragem;
  ui::TLabel* Label1;
  ui::TDateTimePicker* dtpDtInicial;
  ui::TLabel* Label2;
  ui::TDateTimePicker* dtpDtFinal;
  ui::TButton* btnBuscar;
  ui::TLabel* lblTotal;
  ui::TDBGrid* dbgAcessos;

  // Reads the rows from the first day through the last (whole days).
  void BuscarDados();
  void btnBuscarClick(core::TComponent* Sender);
  void btnSairClick(core::TComponent* Sender);
  void FormShow(core::TComponent* Sender);
  void AbaReexibida() override;

  // The web page (read only in a web session).
  void ExportVexlo() override;
};

}  // namespace app
