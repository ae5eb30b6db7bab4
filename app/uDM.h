// The data module: the one database connection and every dataset the forms
// show, each paired with its data source.
//
// The desktop has one module. In web mode each session has its own, with
// its own connection: `DM`, used on a session's threads, is that session's
// module, made through the session's instance registry the first time it is
// used (a visitor who only sees the login page costs no database
// attachment) and freed with the session.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/uAcesso.h"
#include "app/uConta.h"
#include "platform/db/FireBird.h"
#include "platform/ui/Forms.h"

namespace app {

class TDM : public ui::TDataModule {
  CORE_DECLARE_CLASS()
 public:
  // Builds the components with their stored state: connects and opens the
  // five reference datasets. OnCreate (DataModuleCreate) runs afterwards,
  // from AfterConstruction.
  explicit TDM(core::TComponent* AOwner);
  ~TDM() override;

  db::TConnection* conBD;
  db::TQuery* qryPrefeitura;
  db::TDataSource* dtsPrefeitura;
  db::TQuery* qrySituacao;
  db::TDataSource* dtsSituacao;
  db::TQuery* qryTipoSolicitacao;
  db::TDataSource* dtsTipoSolicitacao;
  db::TQuery* qryUnidades;
  db::TDataSource* dtsUnidades;
  db::TQuery* qryTipoUnidade;
  db::TDataSource* dtsTipoUnidade;
  db::TQuery* qryLisSolicitacao;
  db::TDataSource* dtsLisSolicitacao;
  db::TQuery* qrySolicitacao;
  db::TDataSource* dtsSolicitacao;
  db::TQuery* qrySql;
  db::TDataSource* dtsSql;
  // The persons a request can be registered for (the request form's list).
  db::TQuery* qryUsuario;
  db::TDataSource* dtsUsuario;
  // The persons' registration (searched by name or document) and the one
  // person "Nova pessoa" registers from the request form.
  db::TQuery* qryPessoa;
  db::TDataSource* dtsPessoa;
  db::TQuery* qryNovaPessoa;
  db::TDataSource* dtsNovaPessoa;
  // The history of the request open in the request form, oldest first
  // (parameter P_ID_SOLICITACAO); only ever read.
  db::TQuery* qryTramitacao;
  db::TDataSource* dtsTramitacao;
  // Staff accounts (never their password hashes), profiles and the access
  // log: opened only by the forms of a profile that may manage accounts.
  db::TQuery* qryConta;
  db::TDataSource* dtsConta;
  db::TQuery* qryPerfil;
  db::TDataSource* dtsPerfil;
  // The access log between :P_INICIO and :P_FIM (exclusive), newest first,
  // at most kLinhasAcessoLog rows.
  db::TQuery* qryAcessoLog;
  db::TDataSource* dtsAcessoLog;

  void DataModuleCreate(core::TComponent* Sender);

  // True for a web session's module: its creation handler only opens the
  // datasets (no login or menu runs inside it).
  bool SessionModule() const { return FSessionModule; }

  // The account this module works for (empty until a login succeeds).
  const TContaAtual& Conta() const { return FConta; }
  // Called where the login happened (its origin is kept for the log's last
  // row). The connection's attachments carry the account from then on, so
  // the database's triggers record who registered or changed a request.
  void SetConta(TContaAtual AConta);
  // Ends the account's work: logs AEvento (kAcessoSaida when it leaves; a
  // module freed with an account still in logs it as its end) and forgets it.
  void EncerrarConta(const char* AEvento);

 private:
  bool FSessionModule = false;
  TContaAtual FConta;
  TOrigem FOrigem;
};

// The data module the calling code works with. On a thread working for a
// web session (inside its forms guard) it is the session's module, made on
// first use and never null; everywhere else it is the desktop's one module,
// nil while none exists.
class TDMReference {
 public:
  TDM* operator->() const { return Get(); }
  operator TDM*() const { return Get(); }
  // Publishes the desktop module (on a session's thread: registers the
  // module as the session's, when it has none yet).
  TDMReference& operator=(TDM* AValue);
  // Compares without making a session's module.
  bool operator==(std::nullptr_t) const;
  bool operator!=(std::nullptr_t ANull) const { return !(*this == ANull); }
  // The desktop's slot (the program start publishes the module there).
  TDM*& Desktop() { return FDesktop; }
  // Forgets a module that is being freed.
  void Forget(TDM* AModule);

 private:
  TDM* Get() const;
  TDM* FDesktop = nullptr;
};

extern TDMReference DM;

// How a request names who brought it (SOLICITACAO.IDENTIFICACAO).
inline constexpr const char* kIdentificada = "Identificada";
inline constexpr const char* kSigilosa = "Sigilosa";
inline constexpr const char* kAnonima = "Anônima";
// The person's name read for a confidential request by an account that may
// not see it, and for an anonymous one.
inline constexpr const char* kNomeSigiloso = "(sigiloso)";
inline constexpr const char* kNomeAnonima = "(anônima)";
// The history's event of a confidential requester shown to an account.
inline constexpr const char* kEventoAcessoSigiloso = "Acesso à identidade";
// The one extension of a deadline, in days.
inline constexpr int kDiasProrrogacao = 30;
// A running deadline is marked this many days ahead (and once passed).
inline constexpr int kDiasAlertaPrazo = 5;
// The longest full text and answer of a request.
inline constexpr int kTamanhoDetalhamento = 10000;
// The most rows the access log's form reads at once.
inline constexpr int kLinhasAcessoLog = 1000;

// The SQL lines that read the requests with the names of their user,
// situation, type and unit (through the joins, before any WHERE or ORDER BY),
// the full text, the answer, the identification, the deadline and its mark:
// the request list and the single request read the same columns. Each column
// line starts with AColumnIndent.
std::vector<std::string> SolicitacaoSelect(std::string_view AColumnIndent);

// The SQL lines that read the persons with all their columns (before any
// WHERE or ORDER BY).
std::vector<std::string> PessoaSelect();

}  // namespace app
