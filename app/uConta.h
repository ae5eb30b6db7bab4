// The staff account the program works for after login, and what its profile
// lets it do. The data module holds it: on the desktop the one module's, in
// web mode each session's own (so a session never acts as another's
// account). Every handler that needs a permission checks it where it runs,
// whatever the state of the button that led there.
#pragma once

#include <cstdint>
#include <string>

namespace vexlo {
class TVexloForm;
}

namespace app {

// What a profile may let its accounts do.
enum class TPermissao {
  Contas,        // manage accounts and profiles, read the access log
  Cadastros,     // the reference tables (the "Cadastros" group)
  Solicitacoes,  // register and edit requests
  Relatorios,    // reports and the dashboard
  VerSigilosas,  // see who brought a confidential request
};

struct TContaAtual {
  int64_t Id = 0;  // 0: nobody has logged in
  std::string Login;
  std::string NomeCompleto;
  std::string Perfil;
  bool Ativa = false;
  bool PodeContas = false;
  bool PodeCadastros = false;
  bool PodeSolicitacoes = false;
  bool PodeRelatorios = false;
  bool PodeVerSigilosas = false;

  bool Logada() const { return Id != 0; }
  bool Pode(TPermissao APermissao) const;
};

// The account the calling code works for (see TDM::Conta): empty before login.
const TContaAtual& ContaAtual();

// Refuses, with "Seu perfil não permite esta operação." shown by AForm (on
// the desktop or in its page) and the silent abort, when the current
// account may not do APermissao. The account and its profile are read
// again each time: one deactivated, or a profile that lost the permission,
// is refused at once, not only from its next login (while the database is
// out of reach, what it could do at login stands).
void ExigirPermissao(vexlo::TVexloForm& AForm, TPermissao APermissao);

}  // namespace app
