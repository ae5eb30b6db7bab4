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
  // Detaches the pooled attachments idle for at least AIdleFor (zero: all).
  static void DetachPooled(std::chrono::seconds AIdleFor = std::chrono::seconds(0));
  // The idle attachments in the pool.
  static size_t PooledCount();

  bool Connected() const;
  void SetConnected(bool AValue) { AValue ? Open() : Close(); }
  // Attaches to the database; throws EDatabaseError with the server's reason.
  void Open();
  // Closes the datasets that use this connection, then detaches.
  void Close();
  // "host/port:path" over TCP, or the bare path for the embedded engine.
  std::string ConnectionString() const;

  // Runs a statement that returns no rows with positional parameters (?),
  // committed at once.
  void ExecSQL(const std::string& ASQL, const std::vector<TValue>& AParams = {});

  // A USER_SESSION context variable of the attachment, which triggers read
  // with RDB$GET_CONTEXT: set at once when connected, and again on every
  // attachment this connection takes (a pooled one carries its last user's
  // values). No value clears it. A pooled attachment goes back to the pool
  // with the variables this connection set cleared.
  void SetSessionContext(const std::string& AName, std::optional<std::string> AValue);

  core::TNotifyEvent AfterConnect;
  core::TNotifyEvent AfterDisconnect;

  struct TImpl;
  TImpl& Impl() const;

 private:
  friend class TQuery;
  std::string PoolKey() const;
  // Sets the context variables on the current attachment (AClear: to null).
  void ApplySessionContext(bool AClear);
  void AttachQuery(TQuery* AQuery);
  void DetachQuery(TQuery* AQuery);
  std::unique_ptr<TImpl> FImpl;
  std::vector<TQuery*> FQueries;
  std::vector<std::pair<std::string, std::optional<std::string>>> FSessionContext;
};

}  // namespace db
