// The connection: attaching (or taking a pooled attachment), closing its
// queries and detaching (or pooling), and statements run on it directly.
#include "platform/db/FireBird.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/db/FireBird.Client.h"
#include "platform/db/FireBird.Pool.h"

namespace db {

using namespace Firebird;

namespace {

// RDB$SET_CONTEXT is a function: a block calls it for its side effect.
const char* const kSetContextSQL =
    "EXECUTE BLOCK (N VARCHAR(80) = ?, V VARCHAR(255) = ?) AS DECLARE R INTEGER; "
    "BEGIN R = RDB$SET_CONTEXT('USER_SESSION', :N, :V); END";

std::vector<std::pair<TFieldType, TValue>> ContextParams(const std::string& AName,
                                                         const TValue& AValue) {
  return {{TFieldType::ftString, AName}, {TFieldType::ftString, AValue}};
}

}  // namespace

const core::TClassInfo& TConnection::StaticClass() {
  static core::TClassInfo info("TConnection", &core::TComponent::StaticClass(),
                               core::FactoryOf<TConnection>());
  return info;
}

TConnection::TConnection(core::TComponent* AOwner)
    : core::TComponent(AOwner), FImpl(std::make_unique<TImpl>()) {}

TConnection::~TConnection() {
  BeginDestroy();
  try {
    Close();
  } catch (...) {
    // A destructor must not throw: the failure is reported and the
    // destruction goes on.
    core::LogWarning("db", "Erro ao fechar a conexão com " + ConnectionString() + ": " +
                               core::CurrentExceptionText());
  }
  for (TQuery* q : FQueries) q->FConnection = nullptr;
}

TConnection::TImpl& TConnection::Impl() const {
  return *FImpl;
}

bool TConnection::Connected() const {
  return FImpl->Attachment != nullptr;
}

std::string TConnection::ConnectionString() const {
  if (Params.Server.empty()) return Params.Database;
  return Params.Server + "/" + std::to_string(Params.Port) + ":" + Params.Database;
}

void TConnection::Open() {
  if (Connected()) return;
  if (Params.Database.empty())
    throw EDatabaseError(
        "Não foi possível conectar: o caminho do banco de dados não foi informado");
  std::string where = ConnectionString();
  if (Pooled) FImpl->Attachment = TAttachmentPool::Instance().Take(PoolKey());
  if (!FImpl->Attachment)
    FImpl->Attachment = Guard("Não foi possível conectar ao banco de dados " + where, [&] {
      TStatus st;
      IUtil* util = Master()->getUtilInterface();
      TRef<IXpbBuilder> dpb(util->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0));
      dpb->insertString(&st, isc_dpb_user_name, Params.User_Name.c_str());
      if (!Params.Password.empty())
        dpb->insertString(&st, isc_dpb_password, Params.Password.c_str());
      dpb->insertString(&st, isc_dpb_lc_ctype, Params.CharacterSet.c_str());
      TRef<IProvider> prov(Master()->getDispatcher());
      return prov->attachDatabase(&st, where.c_str(), dpb->getBufferLength(&st),
                                  dpb->getBuffer(&st));
    });
  try {
    ApplySessionContext(false);
  } catch (...) {
    Close();
    throw;
  }
  if (AfterConnect) AfterConnect(this);
}

void TConnection::Close() {
  if (!Connected()) return;
  std::vector<TQuery*> queries = FQueries;
  for (TQuery* q : queries) q->Close();
  bool reusable = Pooled;
  if (Pooled && !FSessionContext.empty()) {
    try {
      ApplySessionContext(true);
    } catch (...) {
      // An attachment that cannot be cleaned is not handed to another user.
      core::LogWarning("db", "conexão não devolvida ao pool: " + core::CurrentExceptionText());
      reusable = false;
    }
  }
  IAttachment* att = FImpl->Attachment;
  FImpl->Attachment = nullptr;
  if (reusable)
    TAttachmentPool::Instance().Give(PoolKey(), att);
  else
    Detach(att);
  if (AfterDisconnect && !Destroying()) AfterDisconnect(this);
}

std::string TConnection::PoolKey() const {
  // Everything the attachment was made with.
  return ConnectionString() + '\n' + Params.User_Name + '\n' + Params.Password + '\n' +
         Params.CharacterSet;
}

void TConnection::SetSessionContext(const std::string& AName, std::optional<std::string> AValue) {
  auto known = std::find_if(FSessionContext.begin(), FSessionContext.end(),
                            [&](const auto& AEntry) { return AEntry.first == AName; });
  if (known == FSessionContext.end())
    known = FSessionContext.insert(FSessionContext.end(), {AName, std::nullopt});
  known->second = std::move(AValue);
  if (!Connected()) return;
  const TValue value = known->second ? TValue(*known->second) : TValue();
  Guard("Erro ao definir o contexto da conexão",
        [&] { ExecuteCommitted(FImpl->Attachment, kSetContextSQL, ContextParams(AName, value)); });
}

void TConnection::ApplySessionContext(bool AClear) {
  for (const auto& [name, value] : FSessionContext) {
    const TValue v = !AClear && value ? TValue(*value) : TValue();
    Guard("Erro ao definir o contexto da conexão",
          [&] { ExecuteCommitted(FImpl->Attachment, kSetContextSQL, ContextParams(name, v)); });
  }
}

void TConnection::DetachPooled(std::chrono::seconds AIdleFor) {
  TAttachmentPool::Instance().DetachIdle(AIdleFor);
}

size_t TConnection::PooledCount() {
  return TAttachmentPool::Instance().IdleCount();
}

void TConnection::AttachQuery(TQuery* AQuery) {
  FQueries.push_back(AQuery);
}

void TConnection::DetachQuery(TQuery* AQuery) {
  FQueries.erase(std::remove(FQueries.begin(), FQueries.end(), AQuery), FQueries.end());
}

void TConnection::ExecSQL(const std::string& ASQL, const std::vector<TValue>& AParams) {
  if (!Connected()) Open();
  std::vector<std::pair<TFieldType, TValue>> typed;
  for (const TValue& v : AParams) typed.emplace_back(TFieldType::ftUnknown, v);
  Guard("Erro ao executar o comando", [&] { ExecuteCommitted(FImpl->Attachment, ASQL, typed); });
}

}  // namespace db
