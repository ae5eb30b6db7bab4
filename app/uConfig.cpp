/*
 * Fills one shared database configuration from the environment and then from the command line, and
 * turns it into connection parameters. LoadDatabaseConfig writes into the instance DatabaseConfig
 * returns, so it must run before ConnectionParams is built from that instance. Arguments it does
 * not know are handed back in order for the rest of the program. Bad values throw
 * std::invalid_argument naming the variable or flag at fault.
 */
#include "app/uConfig.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace app {

// A function-local static: every caller shares one instance, created on first call.
TDatabaseConfig& DatabaseConfig() {
  static TDatabaseConfig config;
  return config;
}

namespace {

int ReadPort(const std::string& AWhere, const std::string& AText) {
  int port = 0;
  auto [end, ec] = std::from_chars(AText.data(), AText.data() + AText.size(), port);
  // The whole text must be digits within 1..65535. "3050" passes, while "", "0", "70000", "30x",
  // "+3050" and " 3050" throw.
  if (AText.empty() || ec != std::errc() || end != AText.data() + AText.size() || port < 1 ||
      port > 65535)
    throw std::invalid_argument(AWhere + ": porta inválida \"" + AText +
                                "\" (use um número de 1 a 65535)");
  return port;
}

// The password is the file's first line. The file's text never goes into a
// message.
std::string ReadPasswordFile(const std::string& AWhere, const std::string& AFile) {
  std::ifstream in(AFile);
  if (!in)
    throw std::invalid_argument(AWhere + ": não foi possível ler o arquivo de senha " + AFile +
                                " (" + std::strerror(errno) + ")");
  std::string line;
  std::getline(in, line);
  // Drops a trailing carriage return, so a file with CRLF line ends still gives the right
  // password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty())
    throw std::invalid_argument(AWhere + ": o arquivo de senha " + AFile +
                                " está vazio (a senha é a primeira linha)");
  return line;
}

}  // namespace

std::vector<std::string> LoadDatabaseConfig(const std::vector<std::string>& AArgs) {
  TDatabaseConfig& c = DatabaseConfig();
  // The host is taken even when empty; the other variables are skipped when empty.
  if (const char* host = std::getenv("TAMBLO_DB_HOST")) c.Host = host;
  if (const char* path = std::getenv("TAMBLO_DB_PATH"); path && *path) c.Path = path;
  if (const char* port = std::getenv("TAMBLO_DB_PORT"); port && *port)
    c.Port = ReadPort("TAMBLO_DB_PORT", port);
  if (const char* user = std::getenv("TAMBLO_DB_USER"); user && *user) c.User = user;
  if (const char* password = std::getenv("TAMBLO_DB_PASSWORD"); password && *password)
    c.Password = password;
  // Read after TAMBLO_DB_PASSWORD, so the file wins when both are set.
  if (const char* file = std::getenv("TAMBLO_DB_PASSWORD_FILE"); file && *file)
    c.Password = ReadPasswordFile("TAMBLO_DB_PASSWORD_FILE", file);
  // No flag takes the password itself; a "--db-password" argument is passed through in rest.
  static const char* const kFlags[] = {"--db-host", "--db-path", "--db-port", "--db-user",
                                       "--db-password-file"};
  std::vector<std::string> rest;
  for (size_t i = 0; i < AArgs.size(); ++i) {
    const std::string& a = AArgs[i];
    std::string flag = a, value;
    bool inline_ = false;
    // "--db-port=3050" splits at the first '=' into flag and value, while "--db-port 3050" takes
    // the value from the next argument.
    if (size_t eq = a.find('='); a.rfind("--db-", 0) == 0 && eq != std::string::npos) {
      flag = a.substr(0, eq);
      value = a.substr(eq + 1);
      inline_ = true;
    }
    if (std::find(std::begin(kFlags), std::end(kFlags), flag) == std::end(kFlags)) {
      rest.push_back(a);
      continue;
    }
    if (!inline_) {
      if (i + 1 >= AArgs.size()) throw std::invalid_argument("A opção " + flag + " exige um valor");
      value = AArgs[++i];
    }
    // Only the host may be given as empty.
    if (value.empty() && flag != "--db-host")
      throw std::invalid_argument("A opção " + flag + " exige um valor");
    // Flags are applied after the environment, so a flag overrides its variable.
    if (flag == "--db-host")
      c.Host = value;
    else if (flag == "--db-path")
      c.Path = value;
    else if (flag == "--db-port")
      c.Port = ReadPort(flag, value);
    else if (flag == "--db-user")
      c.User = value;
    else
      c.Password = ReadPasswordFile(flag, value);
  }
  return rest;
}

db::TConnectionParams ConnectionParams(const TDatabaseConfig& ADatabase) {
  db::TConnectionParams p;
  // Firebird over TCP/IP, with the WIN1252 character set for text.
  p.DriverID = "FB";
  p.Protocol = "TCPIP";
  p.Server = ADatabase.Host;
  p.Port = ADatabase.Port;
  p.Database = ADatabase.Path;
  p.User_Name = ADatabase.User;
  p.Password = ADatabase.Password;
  p.CharacterSet = "WIN1252";
  return p;
}

}  // namespace app
