// A benchmark server: the engine root serving a folder on 127.0.0.1:PORT,
// as the web starter does, until SIGINT or SIGTERM. The connection cap is
// raised, the limits per address are off (the load comes from one), and one session is made whose
// page may open thousands of idle WebSockets to be measured: its line "sessão UUID TOKEN" on
// standard output gives its credentials (this is a benchmark, not a node).
//   orvane_web_server PORT ROOT [EVENT_LOOPS]
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "orvane/server/Orvane.BaseClass.h"
#include "orvane/server/Orvane.Session.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "uso: %s PORTA PASTA [LAÇOS]\n", argv[0]);
    return 2;
  }
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  // A shell starting us in the background ignores SIGINT for us; an ignored
  // signal never reaches sigwait.
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  auto engine = std::make_unique<orvane::TOrvaneBaseClass>();
  engine->OrvaneServerTCP().DefaultBindAddress = "127.0.0.1";
  engine->SetServerPort(std::atoi(argv[1]));
  engine->GetOptions().SetRootDirectory(argv[2]);
  engine->GetOptions().SetUseINIConfig(false);
  engine->GetOptions().SetMaxConnections(100000);
  engine->GetOptions().SetConnectionsPerAddress(0);
  engine->GetOptions().SetPendingRequestsPerAddress(0);
  engine->OrvaneServerTCP().MaxSocketsPerPage = 0;
  engine->GetOptions().SetAbandonedSessionTimeout(0);
  if (argc == 4) engine->OrvaneServerTCP().EventLoops = std::atoi(argv[3]);
  engine->StartServer();
  auto session = orvane::TOrvaneSession::Create(engine.get());
  engine->AddSession(session);
  std::printf("sessão %s %s\n", session->GetUUID().c_str(), session->GetToken().c_str());
  std::printf("pronto\n");
  std::fflush(stdout);
  int sig = 0;
  sigwait(&stop, &sig);
  session->Close();
  engine->StopServer();
  return 0;
}
