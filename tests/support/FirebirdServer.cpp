#include "tests/support/FirebirdServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace testing_support {

namespace fs = std::filesystem;

namespace {

// The installed server's own folder (plugins, character sets, messages).
fs::path InstalledRoot() {
  for (const char* dir : {"/usr/lib/x86_64-linux-gnu/firebird/3.0",
                          "/usr/lib/aarch64-linux-gnu/firebird/3.0", "/usr/lib/firebird/3.0"})
    if (fs::exists(fs::path(dir) / "plugins")) return dir;
  throw std::runtime_error("the Firebird server's folder was not found");
}

int FreePort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    if (s >= 0) ::close(s);
    throw std::runtime_error("no free port for a Firebird server");
  }
  ::close(s);
  return ntohs(a.sin_port);
}

}  // namespace

TFirebirdServer::TFirebirdServer() {
  static std::atomic<int> counter{0};
  FRoot = "/tmp/tamblo-fbserver-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  fs::remove_all(FRoot);
  fs::create_directories(FRoot + "/data");
  fs::create_directories(FRoot + "/lock");
  fs::create_directories(FRoot + "/intl");
  const fs::path installed = InstalledRoot();
  fs::create_symlink(installed / "plugins", FRoot + "/plugins");
  fs::create_symlink(installed / "firebird.msg", FRoot + "/firebird.msg");
  // The character sets' module is found next to its configuration, in
  // this root.
  fs::copy_file(installed / "intl" / "libfbintl.so", FRoot + "/intl/libfbintl.so");
  fs::copy_file(installed / "intl" / "fbintl.conf", FRoot + "/intl/fbintl.conf");
  fs::copy_file(installed / "plugins.conf", FRoot + "/plugins.conf");
  // The users of the shared server, SYSDBA's password included.
  fs::copy_file("/var/lib/firebird/3.0/system/security3.fdb", FRoot + "/security3.fdb");
  FPort = FreePort();
  std::ofstream(FRoot + "/firebird.conf")
      << "RemoteServicePort = " << FPort << "\nRemoteBindAddress = 127.0.0.1\n"
      << "SecurityDatabase = " << FRoot << "/security3.fdb\n";
  Start();
}

TFirebirdServer::~TFirebirdServer() {
  Kill();
  std::error_code ec;
  fs::remove_all(FRoot, ec);
}

bool TFirebirdServer::Listening() const {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(FPort));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

void TFirebirdServer::Start() {
  if (Running()) return;
  std::vector<std::string> env = {"FIREBIRD=" + FRoot, "FIREBIRD_LOCK=" + FRoot + "/lock"};
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    if (v.rfind("FIREBIRD", 0) != 0 && v.rfind("ISC_", 0) != 0 && v.rfind("LD_PRELOAD", 0) != 0)
      env.push_back(v);
  }
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  char program[] = "/usr/sbin/firebird";
  char* argv[] = {program, nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  int rc = posix_spawn(&FPid, program, &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    FPid = -1;
    throw std::runtime_error("could not start /usr/sbin/firebird");
  }
  for (int i = 0; i < 400 && !Listening(); ++i) {
    int status = 0;
    if (waitpid(FPid, &status, WNOHANG) == FPid) {
      FPid = -1;
      throw std::runtime_error("the Firebird server ended at start");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!Listening()) {
    Kill();
    throw std::runtime_error("the Firebird server did not listen on port " + std::to_string(FPort));
  }
}

void TFirebirdServer::Kill() {
  if (!Running()) return;
  ::kill(FPid, SIGKILL);
  int status = 0;
  waitpid(FPid, &status, 0);
  FPid = -1;
}

}  // namespace testing_support
