// Firebird access: the connection component. The query dataset
// (FireBird.Query.h) and the SQL text scanning (FireBird.SQLText.h) come
// with this header.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/DB.h"
#include "platform/db/FireBird.Query.h"
#include "platform/db/FireBird.SQLText.h"

namespace db {

struct TConnectionParams {
  std::string DriverID = "FB";
  std::string Protocol = "TCPIP";
  std::string Server;  // empty: the embedded engine opens Database locally
  int Port = 3050;
  std::string Database;
  std::string User_Name = "SYSDBA";
  std::string Password;
  std::string CharacterSet = "WIN1252";
};

// The database could not be reached: the server does not answer, or the
// attachment broke and a new one could not be made. The message says what
// was not done.
class EConnectionLost : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};

class TConnection : public core::TComponent {
  CORE_DECLARE_CLASS()
 public:
  explicit TConnection(core::TComponent* AOwner = nullptr);
  ~TConnection() override;

  TConnectionParams Params;
  bool LoginPrompt = false;
  // Connections that come and go (one per web session) set this: Close
  // hands the attachment to a pool shared by the process and Open takes an
  // idle one made with the same parameters (checked alive) before attaching
  // anew.
  bool Pooled = false;
  // False where the people reading the messages must not learn where the
  // database is (web visitors): a failed attachment is then told without
  // the host, port and path, which the log keeps.
  bool NameDatabaseInMessages = true;
  // Detaches the pooled attachments idle for at least AIdleFor (zero: all).
  static void DetachPooled(std::chrono::seconds AIdleFor = std::chrono::seconds(0));
  // The idle attachments in the pool.
  static size_t PooledCount();

  // True from Open to Close. An attachment the server dropped (it
  // restarted, the network broke) does not end it: the next statement
  // attaches anew, and the datasets keep their rows and edits meanwhile.
  bool Connected() const;
  void SetConnected(bool AValue) { AValue ? Open() : Close(); }
  // Attaches to the database; throws EDatabaseError saying why not
  // (EConnectionLost when the server does not answer).
  void Open();
  // Closes the datasets that use this connection, then detaches.
  void Close();
  // Asks the server whether it still answers, attaching anew once when it
  // dropped the attachment; throws as a statement would.
  void Ping();
  // "host/port:path" over TCP, or the bare path for the embedded engine.
  std::string ConnectionString() const;

  // Runs a statement that returns no rows with positional parameters (?),
  // committed at once.
  void ExecSQL(const std::string& ASQL, const std::vector<TValue>& AParams = {});

  // A USER_SESSION context variable of the attachment, which triggers read
  // with RDB$GET_CONTEXT: set at once when connected (while the server is
  // down, on the attachment made once it is back), and again on every
  // attachment this connection takes: at Open (a pooled one carries its last
  // user's values) and when it attaches anew after the server dropped the
  // last one. No value clears it. A pooled attachment goes back to the pool
  // with the variables this connection set cleared.
  void SetSessionContext(const std::string& AName, std::optional<std::string> AValue);

  core::TNotifyEvent AfterConnect;
  core::TNotifyEvent AfterDisconnect;
  // Runs with each attachment the connection is given, before anything
  // else uses it: at Open (a new one or one from the pool) and when a
  // statement attaches anew after the server dropped the last one, after
  // the context variables are set. For what else an attachment keeps and a
  // new one lacks; the statements it runs (ExecSQL) use the new attachment.
  core::TNotifyEvent AfterAttach;

  struct TImpl;
  TImpl& Impl() const;

 private:
  friend class TQuery;
  // Readies an attachment the connection was just given, at Open or after
  // the server dropped the last one: its context variables, then
  // AfterAttach.
  friend void PrepareAttachment(TConnection& ACon);
  // Sets the context variables on the current attachment (AClear: to null).
  void ApplySessionContext(bool AClear);
  void AttachQuery(TQuery* AQuery);
  void DetachQuery(TQuery* AQuery);
  std::unique_ptr<TImpl> FImpl;
  std::vector<TQuery*> FQueries;
  std::vector<std::pair<std::string, std::optional<std::string>>> FSessionContext;
};

}  // namespace db
