// A Firebird server of a test's own: the installed server program with a
// root folder of its own (its configuration, a copy of the security
// database with the same SYSDBA password, its lock files), listening on a
// free loopback port. A test can kill it (as a crash or a restart's stop
// ends it) and start it again without touching the server the other tests
// share on port 3050.
#pragma once

#include <sys/types.h>

#include <string>

namespace testing_support {

class TFirebirdServer {
 public:
  // Makes the folder and starts the server; throws when it does not come up.
  TFirebirdServer();
  // Kills the server and removes its folder.
  ~TFirebirdServer();
  TFirebirdServer(const TFirebirdServer&) = delete;
  TFirebirdServer& operator=(const TFirebirdServer&) = delete;

  int Port() const { return FPort; }
  // A folder the server can write its databases into.
  std::string DataDir() const { return FRoot + "/data"; }

  // Starts the server and returns once it accepts connections.
  void Start();
  // Ends the server at once (SIGKILL) and waits for it: every attachment
  // to it breaks.
  void Kill();
  bool Running() const { return FPid > 0; }

 private:
  bool Listening() const;
  std::string FRoot;
  int FPort = 0;
  pid_t FPid = -1;
};

}  // namespace testing_support
