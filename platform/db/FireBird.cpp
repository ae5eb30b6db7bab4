// The connection: attaching (or taking a pooled attachment), closing its
// queries and detaching (or pooling), and statements run on it directly.
#include "platform/db/FireBird.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "platform/core/Log.h"
#include "platform/db/FireBird.Client.h"
#include "platform/db/FireBird.Health.h"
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
  // The name and the value bind, in this order, to N and V of kSetContextSQL; a null AValue goes
  // as a null V.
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
  // Clears each query's back pointer, so a later SetConnection(nullptr) on the query finds nothing
  // to change and never calls DetachQuery on this destroyed object.
  for (TQuery* q : FQueries) q->FConnection = nullptr;
}

TConnection::TImpl& TConnection::Impl() const {
  return *FImpl;
}

bool TConnection::Connected() const {
  // A lost connection, whose attachment DropAttachment forgot, still counts as connected: Open
  // returns at once and RunAttached attaches anew instead of running Open.
  return FImpl->Attachment != nullptr || FImpl->Lost;
}

std::string TConnection::ConnectionString() const {
  if (Params.Server.empty()) return Params.Database;
  return Params.Server + "/" + std::to_string(Params.Port) + ":" + Params.Database;
}

namespace {

std::string PoolKeyOf(const TConnection& ACon) {
  // Everything the attachment was made with.
  const TConnectionParams& p = ACon.Params;
  // The fields are joined by newlines, so an attachment is reused only by a connection with the
  // same server, port, database, user, password and character set.
  return ACon.ConnectionString() + '\n' + p.User_Name + '\n' + p.Password + '\n' + p.CharacterSet;
}

// Who runs a statement, for the log.
std::string LogName(const TConnection& ACon) {
  return ACon.Name().empty() ? ACon.ConnectionString() : ACon.Name();
}

// An idle pooled attachment, or a new one. The server's refusal becomes
// the mapped error naming the database.
IAttachment* NewAttachment(TConnection& ACon) {
  // Take pings what it returns, so a pooled attachment skips authentication and still answers;
  // when none is left, a new attachment is made.
  if (ACon.Pooled)
    if (IAttachment* att = TAttachmentPool::Instance().Take(PoolKeyOf(ACon))) {
      ReportDatabaseState(TDatabaseState::dbsOk);
      return att;
    }
  const std::string where = ACon.ConnectionString();
  try {
    IAttachment* att = Attach(ACon.Params, where);
    ReportDatabaseState(TDatabaseState::dbsOk);
    return att;
  } catch (const FbException& e) {
    const TFault fault = MapFault(e.getStatus());
    // A lost connection throws EConnectionLost, which RunAttached replaces with its own message
    // when reattaching; any other refusal throws EDatabaseError.
    const bool down = fault.Kind == TFaultKind::ConnectionLost;
    // While the server is down every try fails the same way; the state's
    // change is logged once.
    core::Log(down ? core::TLogLevel::Debug : core::TLogLevel::Warning, "db",
              "não foi possível conectar a " + where + ": " + StatusForLog(e.getStatus()));
    ReportDatabaseState(down ? TDatabaseState::dbsUnreachable : TDatabaseState::dbsRefused);
    const std::string message = "Não foi possível conectar ao banco de dados" +
                                (ACon.NameDatabaseInMessages ? " " + where : std::string()) + ". " +
                                fault.Message;
    if (down) throw EConnectionLost(message);
    throw EDatabaseError(message);
  }
}

// Forgets a broken attachment; the connection stays open and attaches anew
// on its next statement.
void DropAttachment(TConnection::TImpl& AImpl) {
  IAttachment* att = AImpl.Attachment;
  AImpl.Attachment = nullptr;
  // Lost keeps Connected() true, so the next RunAttached takes the branch that makes and prepares
  // a new attachment.
  AImpl.Lost = true;
  if (att) Detach(att);
}

const char* WorkName(TWork AWork) {
  switch (AWork) {
    case TWork::Read:
      return "leitura";
    case TWork::Post:
      return "gravação";
    case TWork::Delete:
      return "exclusão";
    case TWork::Exec:
      break;
  }
  return "execução";
}

}  // namespace

void TConnection::Open() {
  if (Connected()) return;
  if (Params.Database.empty())
    throw EDatabaseError(
        "Não foi possível conectar: o caminho do banco de dados não foi informado");
  // The attachment is stored first because ApplySessionContext runs on FImpl->Attachment; when
  // preparing fails, Close releases it and resets Lost before the error is rethrown.
  FImpl->Attachment = NewAttachment(*this);
  try {
    PrepareAttachment(*this);
  } catch (...) {
    // Not connected: what the attachment lacks would be missed later.
    Close();
    throw;
  }
  if (AfterConnect) AfterConnect(this);
}

void TConnection::Close() {
  if (!Connected()) return;
  std::vector<TQuery*> queries = FQueries;
  for (TQuery* q : queries) q->Close();
  IAttachment* att = FImpl->Attachment;
  bool reusable = Pooled && att;
  // Every variable this connection set is set to null before pooling, so the next connection to
  // take the attachment does not inherit them.
  if (reusable && !FSessionContext.empty()) {
    try {
      ApplySessionContext(true);
    } catch (...) {
      // An attachment that cannot be cleaned is not handed to another user.
      core::LogWarning("db", "conexão não devolvida ao pool: " + core::CurrentExceptionText());
      reusable = false;
    }
  }
  // Attachment and Lost are both reset so that Connected() turns false; for a lost connection att
  // is null here and only the state is cleared.
  FImpl->Attachment = nullptr;
  FImpl->Lost = false;
  if (att) {
    if (reusable)
      TAttachmentPool::Instance().Give(PoolKeyOf(*this), att);
    else
      Detach(att);
  }
  if (AfterDisconnect && !Destroying()) AfterDisconnect(this);
}

void TConnection::Ping() {
  // Ping goes through RunAttached, so a dropped attachment is reattached and a lost connection is
  // retried once, as for any read.
  if (!Connected()) Open();
  RunAttached(*this, {TWork::Read, LogName(*this), {}}, [](IAttachment* att) {
    TStatus st;
    att->ping(&st);
  });
}

void TConnection::SetSessionContext(const std::string& AName, std::optional<std::string> AValue) {
  // Names keep their insertion order and are never removed: one set to nullopt stays, so each new
  // attachment sets it to null again.
  auto known = std::find_if(FSessionContext.begin(), FSessionContext.end(),
                            [&](const auto& AEntry) { return AEntry.first == AName; });
  if (known == FSessionContext.end())
    known = FSessionContext.insert(FSessionContext.end(), {AName, std::nullopt});
  known->second = std::move(AValue);
  // While unconnected the value is only kept; PrepareAttachment applies the whole list when Open
  // or a reattach makes an attachment.
  if (!Connected()) return;
  const TValue value = known->second ? TValue(*known->second) : TValue();
  try {
    // A new attachment made on the way gets every variable, this one too.
    RunAttached(*this, {TWork::Exec, LogName(*this), {}}, [&](IAttachment* att) {
      ExecuteCommitted(att, kSetContextSQL, ContextParams(AName, value));
    });
  } catch (const EConnectionLost&) {
    // The server is down: the connection attaches anew on its next
    // statement, and that attachment gets the value kept above.
  }
}

void TConnection::ApplySessionContext(bool AClear) {
  for (const auto& [name, value] : FSessionContext) {
    // When clearing, or for a nullopt value, a null is sent; the variables are set one by one, and
    // the first failure stops the rest.
    const TValue v = !AClear && value ? TValue(*value) : TValue();
    try {
      ExecuteCommitted(FImpl->Attachment, kSetContextSQL, ContextParams(name, v));
    } catch (const FbException& e) {
      const TFault fault = MapFault(e.getStatus());
      core::LogWarning("db", LogName(*this) + ": contexto da conexão não definido: " +
                                 StatusForLog(e.getStatus()));
      if (fault.Kind == TFaultKind::ConnectionLost) throw EConnectionLost(fault.Message);
      throw EDatabaseError(fault.Message);
    }
  }
}

void PrepareAttachment(TConnection& ACon) {
  // The session variables are set before the AfterAttach hook runs, so the hook already finds
  // them.
  ACon.ApplySessionContext(false);
  if (ACon.AfterAttach) ACon.AfterAttach(&ACon);
}

void TConnection::DetachPooled(std::chrono::seconds AIdleFor) {
  // Acts on the process-wide pool, so the idle attachments of every connection are affected, not
  // only this one's.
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
  // Each value is paired with ftUnknown, since no field type is known here.
  for (const TValue& v : AParams) typed.emplace_back(TFieldType::ftUnknown, v);
  RunAttached(*this, {TWork::Exec, LogName(*this), {}},
              [&](IAttachment* att) { ExecuteCommitted(att, ASQL, typed); });
}

void RunAttached(TConnection& ACon, const TOperation& AOp,
                 const std::function<void(IAttachment*)>& ACall) {
  TConnection::TImpl& impl = ACon.Impl();
  // ACall runs at most twice: a lost connection on the first attempt drops the attachment and
  // retries on a new one, and a loss on the second throws EConnectionLost.
  for (int attempt = 1;; ++attempt) {
    // Never attached, or closed: Open attaches and prepares. Lost: a new attachment is made and
    // prepared here, and Lost is cleared only once attaching succeeds, so a failed reattach leaves
    // the connection open and lost.
    if (!impl.Attachment) {
      if (!impl.Lost) {
        ACon.Open();
      } else {
        try {
          impl.Attachment = NewAttachment(ACon);
        } catch (const EConnectionLost&) {
          throw EConnectionLost(DownMessage(AOp.Work));
        }
        impl.Lost = false;
        core::LogInfo("db", AOp.Name + ": conectado de novo ao banco de dados");
        try {
          PrepareAttachment(ACon);
        } catch (...) {
          // Nothing runs on an attachment that lacks its context.
          DropAttachment(impl);
          throw;
        }
      }
    }
    try {
      ACall(impl.Attachment);
      ReportDatabaseState(TDatabaseState::dbsOk);
      return;
    } catch (const EConnectionLost&) {
      // A write's commit went unanswered (CommitWrite): not run again.
      DropAttachment(impl);
      throw;
    } catch (const FbException& e) {
      const TFault fault = MapFault(e.getStatus(), AOp.LabelOf);
      if (fault.Kind != TFaultKind::ConnectionLost) {
        // These kinds are logged as warnings and other refusals at info level; a concurrent change
        // becomes EConcurrentChange so that RunWrite can retry it.
        const bool serious = fault.Kind == TFaultKind::Other ||
                             fault.Kind == TFaultKind::UnknownName ||
                             fault.Kind == TFaultKind::NoPermission;
        core::Log(serious ? core::TLogLevel::Warning : core::TLogLevel::Info, "db",
                  AOp.Name + ": " + WorkName(AOp.Work) +
                      " recusada pelo servidor: " + StatusForLog(e.getStatus()));
        if (fault.Kind == TFaultKind::ConcurrentChange) throw EConcurrentChange(fault.Message);
        throw EDatabaseError(fault.Message);
      }
      core::LogInfo("db", AOp.Name + ": a conexão com o banco de dados caiu na " +
                              WorkName(AOp.Work) + " (" + StatusForLog(e.getStatus()) + ")");
      DropAttachment(impl);
      // For example, the server restarts between statements: the first run fails with a lost
      // connection, DropAttachment sets Lost, the second pass reattaches and runs ACall again, and
      // only a second failure reports the database unreachable.
      if (attempt == 1) continue;
      ReportDatabaseState(TDatabaseState::dbsUnreachable);
      throw EConnectionLost(DownMessage(AOp.Work));
    }
  }
}

void RunWrite(TConnection& ACon, const TOperation& AOp,
              const std::function<void(IAttachment*)>& AWrite) {
  // Only EConcurrentChange is retried, up to 5 runs in all; every other exception passes through,
  // and a fifth concurrent change is rethrown.
  constexpr int kAttempts = 5;
  // One generator per thread, seeded once, so drawing a pause needs no lock.
  thread_local std::minstd_rand random(std::random_device{}());
  for (int attempt = 1;; ++attempt) {
    try {
      RunAttached(ACon, AOp, AWrite);
      return;
    } catch (const EConcurrentChange&) {
      if (attempt == kAttempts) throw;
    }
    // Writers that met each other do not meet again at once.
    std::uniform_int_distribution<int> pause(5, 20 * attempt);
    // The pause after attempt n is uniform in 5 to 20·n ms: 5–20 ms after the first attempt, 5–80
    // ms after the fourth.
    std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
  }
}

void CommitWrite(TTransaction& ATra) {
  try {
    ATra.Commit();
  } catch (const FbException& e) {
    // Any other failure is rethrown as FbException for RunAttached to map. A lost connection
    // becomes EConnectionLost, which RunAttached does not retry, because whether the commit took
    // effect is unknown.
    if (MapFault(e.getStatus()).Kind != TFaultKind::ConnectionLost) throw;
    core::LogWarning("db", "a conexão caiu durante a confirmação de uma gravação: " +
                               StatusForLog(e.getStatus()));
    throw EConnectionLost(kCommitUnknownMessage);
  }
}

}  // namespace db
