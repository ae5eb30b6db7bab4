// The profiles ("Tipos de Usuário"): a list and the details of the current
// one with what its accounts may do. A profile change never leaves the
// program without an active account that may manage accounts.
#pragma once

#include "app/uCadLista.h"

namespace app {

class TfCadTipoUsuario : public TfCadLista {
  CORE_DECLARE_CLASS()
 public:
  explicit TfCadTipoUsuario(core::TComponent* AOwner);

  ui::TLabel* Label1;
  ui::TDBEdit* DBEdit1;
  ui::TLabel* Label2;
  ui::TDBEdit* DBEdit2;
  ui::TGroupBox* gpbPermissoes;
  ui::TDBCheckBox* chkPodeContas;
  ui::TDBCheckBox* chkPodeCadastros;
  ui::TDBCheckBox* chkPodeSolicitacoes;
  ui::TDBCheckBox* chkPodeRelatorios;
  ui::TDBCheckBox* chkPodeVerSigilosas;

 protected:
  TPermissao Permissao() const override { return TPermissao::Contas; }
  void Gravar() override;
};

}  // namespace app
