#include "app/uConta.h"

#include "app/uContas.h"
#include "app/uDM.h"
#include "platform/core/Log.h"
#include "platform/db/FireBird.h"
#include "vexlo/Vexlo.Forms.h"

namespace app {

bool TContaAtual::Pode(TPermissao APermissao) const {
  if (!Logada()) return false;
  switch (APermissao) {
    case TPermissao::Contas:
      return PodeContas;
    case TPermissao::Cadastros:
      return PodeCadastros;
    case TPermissao::Solicitacoes:
      return PodeSolicitacoes;
    case TPermissao::Relatorios:
      return PodeRelatorios;
    case TPermissao::VerSigilosas:
      return PodeVerSigilosas;
  }
  return false;
}

const TContaAtual& ContaAtual() {
  static const TContaAtual kNinguem;
  TDM* module = DM;
  return module ? module->Conta() : kNinguem;
}

void ExigirPermissao(vexlo::TVexloForm& AForm, TPermissao APermissao) {
  const TContaAtual& conta = ContaAtual();
  if (conta.Pode(APermissao)) {
    try {
      const TContaAtual agora = LerConta(conta.Id);
      if (agora.Ativa && agora.Pode(APermissao)) return;
    } catch (const db::EConnectionLost&) {
      // The database is out of reach: what the account could do at login
      // stands. Nothing it does reaches the database until it is back, and
      // then the account is asked again.
      core::LogWarning("contas",
                       "permissão conferida pelo login: o banco de dados está fora do ar");
      return;
    }
  }
  AForm.ShowMessage("Seu perfil não permite esta operação.");
  core::Abort();
}

}  // namespace app
