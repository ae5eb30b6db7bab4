// The staff accounts ("Cad Usuários"): a list and the details of the current
// one, its profile and whether it is active. A new account gets a temporary
// password, shown once to whoever made it, which its first login must
// replace; "Redefinir senha" gives an account a new temporary one. No
// password or hash is ever read into the form.
#pragma once

#include "app/uCadLista.h"

namespace app {

class TfCadUsuarios : public TfCadLista {
  CORE_DECLARE_CLASS()
 public:
  explicit TfCadUsuarios(core::TComponent* AOwner);

  ui::TLabel* Label1;
  ui::TDBEdit* DBEdit1;
  ui::TLabel* Label2;
  ui::TDBEdit* DBEdit2;
  ui::TLabel* Label3;
  ui::TDBEdit* DBEdit3;
  ui::TLabel* Label4;
  ui::TDBLookupComboBox* DBLookupComboBox1;
  ui::TDBCheckBox* DBCheckBox1;
  ui::TDBCheckBox* DBCheckBox2;
  ui::TLabel* Label5;
  ui::TDBEdit* DBEdit4;
  ui::TLabel* Label6;
  ui::TDBEdit* DBEdit5;
  ui::TButton* btnRedefinirSenha;

  void btnRedefinirSenhaClick(core::TComponent* Sender);

 protected:
  TPermissao Permissao() const override { return TPermissao::Contas; }
  // A new account is made with a temporary password (shown once); an
  // edited one is posted. Both keep at least one active account that may
  // manage accounts.
  void Gravar() override;

 private:
  void CriarNovaConta();
};

// Refuses (with its message, then the silent abort) a change that would
// leave no active account allowed to manage accounts: AIdConta becoming
// active or not, with profile AIdPerfil.
void ExigirGerenteComConta(vexlo::TVexloForm& AForm, int64_t AIdConta, bool AAtiva,
                           int64_t AIdPerfil);
// The same for profile AIdPerfil allowed to manage accounts or not.
void ExigirGerenteComPerfil(vexlo::TVexloForm& AForm, int64_t AIdPerfil, bool APodeContas);

}  // namespace app
