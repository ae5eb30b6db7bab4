// Where the database is and the account the program works as: from the
// command line (--db-host, --db-path, --db-port, --db-user,
// --db-password-file) or the environment (TAMBLO_DB_HOST, TAMBLO_DB_PATH,
// TAMBLO_DB_PORT, TAMBLO_DB_USER, TAMBLO_DB_PASSWORD_FILE,
// TAMBLO_DB_PASSWORD). Without a host the embedded engine opens the local
// file, data/tamblo.fdb by default. Who sets nothing else gets the data
// module's fixed parameters: port 3050, user SYSDBA and its password.
#pragma once

#include <string>
#include <vector>

#include "platform/db/FireBird.h"

namespace app {

struct TDatabaseConfig {
  std::string Host;
  std::string Path = "data/tamblo.fdb";
  int Port = 3050;
  std::string User = "SYSDBA";
  // Never written to a log.
  std::string Password = "plumtree7";
};

// The configuration the data module connects with.
TDatabaseConfig& DatabaseConfig();

// Reads the environment, then the command line (which wins; a password file
// wins over TAMBLO_DB_PASSWORD). Takes "--name value" and "--name=value".
// Returns the arguments it did not consume. Throws std::invalid_argument
// with a message for the user for an option without its value, a bad port
// or a password file that cannot be read.
std::vector<std::string> LoadDatabaseConfig(const std::vector<std::string>& AArgs);

// The data module's connection parameters for ADatabase: a Firebird
// connection over TCP/IP (the embedded engine without a host) in WIN1252.
db::TConnectionParams ConnectionParams(const TDatabaseConfig& ADatabase = DatabaseConfig());

}  // namespace app
