/*
 * Makes scratch Firebird databases for tests by running the source tree's scripts/createdb, and
 * deletes them again. Each constructor picks a host, a port and a file path that no other database
 * of the process shares, then calls Create. The destructor detaches pooled attachments before it
 * deletes the file. Configure points a connection at the database, and Exec and Scalar each build
 * a fresh connection through it, so they need no open connection from the caller.
 */
#include "tests/support/TestDatabase.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "tests/support/FirebirdServer.h"

namespace testing_support {

namespace {

std::string SourceDir() {
  // When TAMBLO_SOURCE_DIR is unset, scripts are looked up relative to the working directory.
  const char* dir = std::getenv("TAMBLO_SOURCE_DIR");
  return dir ? dir : ".";
}

}  // namespace

std::string AccessName(TAccess AAccess) {
  return AAccess == TAccess::Embedded ? "Embedded" : "Server";
}

TTestDatabase::TTestDatabase(TAccess AAccess, bool ASeed) {
  // Shared by all databases this constructor makes in the process; together with the pid it keeps
  // names apart across parallel test processes, e.g. pid 4242 and the third database give
  // /tmp/tamblo-tests/t4242_2.fdb.
  static std::atomic<int> counter{0};
  // The server opens its files as the firebird user: scripts/test makes
  // /tmp/tamblo-firebird writable for it.
  std::string dir = AAccess == TAccess::Server ? "/tmp/tamblo-firebird" : "/tmp/tamblo-tests";
  std::filesystem::create_directories(dir);
  std::error_code ec;
  // A failure to widen the permissions is swallowed through ec rather than thrown.
  std::filesystem::permissions(dir, std::filesystem::perms::all, ec);
  FPath = dir + "/t" + std::to_string(getpid()) + "_" + std::to_string(counter++) + ".fdb";
  // Embedded access leaves FHost empty, which Create reads as "no --host/--port arguments".
  if (AAccess == TAccess::Server) FHost = "127.0.0.1";
  Create(ASeed);
}

TTestDatabase::TTestDatabase(const TFirebirdServer& AServer, bool ASeed) {
  static std::atomic<int> counter{0};
  FHost = "127.0.0.1";
  FPort = AServer.Port();
  // The file sits in the test server's own data directory, so this constructor's separate counter
  // alone tells its files apart: t0.fdb, t1.fdb, ...
  FPath = AServer.DataDir() + "/t" + std::to_string(counter++) + ".fdb";
  Create(ASeed);
}

void TTestDatabase::Create(bool ASeed) {
  // A leftover file of the same name is removed so the script starts from nothing; a missing file
  // is no error.
  std::filesystem::remove(FPath);
  std::string cmd =
      SourceDir() + "/scripts/createdb " +
      (FHost.empty() ? "" : "--host " + FHost + " --port " + std::to_string(FPort) + " ") +
      (ASeed ? "" : "--no-seed ") + FPath + " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0)
    throw std::runtime_error("could not create the test database " + FPath);
}

TTestDatabase::~TTestDatabase() {
  // Sessions' connections may have left attachments to this file in the pool.
  db::TConnection::DetachPooled();
  // The error_code form keeps the destructor from throwing when the file is already gone.
  std::error_code ec;
  std::filesystem::remove(FPath, ec);
}

void TTestDatabase::Configure(db::TConnection& AConnection) const {
  AConnection.Params.Server = FHost;
  AConnection.Params.Port = FPort;
  AConnection.Params.Database = FPath;
  AConnection.Params.User_Name = "SYSDBA";
  AConnection.Params.Password = "plumtree7";
  AConnection.Params.CharacterSet = "WIN1252";
}

void TTestDatabase::Exec(const std::string& ASQL) const {
  db::TConnection con;
  Configure(con);
  con.ExecSQL(ASQL);
}

std::string TTestDatabase::Scalar(const std::string& ASQL) const {
  db::TConnection con;
  Configure(con);
  db::TQuery q;
  q.SetConnection(&con);
  q.SQL().SetText(ASQL);
  q.Open();
  // A query that returns no row yields "" just as a null would.
  return q.IsEmpty() ? "" : q.Fields(0).AsString();
}

}  // namespace testing_support
