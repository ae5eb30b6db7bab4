#include "app/uConta.h"

#include "app/uContas.h"
#include "app/uDM.h"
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
    const TContaAtual agora = LerConta(conta.Id);
    if (agora.Ativa && agora.Pode(APermissao)) return;
  }
  AForm.ShowMessage("Seu perfil não permite esta operação.");
  core::Abort();
}

}  // namespace app
