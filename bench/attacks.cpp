// The attack benchmark (not a test), against a running `tamblo --web` on
// 127.0.0.1:PORT (process PID) with the demo database and its real caps.
// Loopback addresses stand for machines: an attack comes from 127.0.0.2, or
// from ADDRESSES addresses at once (127.0.0.10 on); the member of staff from
// 127.0.0.1.
//   bench_attacks run PORT PID ATTACK ADDRESSES [LOGINS=10]
//     ATTACK, held while LOGINS members of staff log in one after the other:
//       paginas      1,000 GET / in under a second, again every second
//       paginas-ws   1,000 pages, each with its WebSocket open and its
//                    page-load event sent, held
//       ws           2,000 WebSockets without a session, kept alive by a
//                    ping every 40 s, held
//       cabecalhos   2,000 request heads sent half (the connections the
//                    server closes are opened again), held
//     Prints the time from the login page to the menu page (p50, p99, max;
//     target p99 <= 3 s), the staff logins that failed, what the attack got,
//     and the node's threads and resident memory during it (the most seen).
//   bench_attacks rest PORT PID [PAGES=1000]
//     PAGES anonymous login pages (page, WebSocket, page-load event) from 50
//     addresses, then left idle: the resident memory and threads each one
//     costs at rest (target <= 100 KB, no thread).
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/ProcessStatus.h"
#include "tests/support/Attacks.h"

using Clock = std::chrono::steady_clock;

namespace {

double Percentile(std::vector<double> AValues, double AP) {
  if (AValues.empty()) return 0;
  std::sort(AValues.begin(), AValues.end());
  size_t i = static_cast<size_t>(AP * static_cast<double>(AValues.size() - 1) + 0.5);
  return AValues[std::min(i, AValues.size() - 1)];
}

// The most threads and resident memory of the process while it lives.
class TWatch {
 public:
  explicit TWatch(int APid) : FPid(APid) {
    FThread = std::thread([this] {
      while (!FStop) {
        FThreads = std::max(FThreads.load(), benchproc::Threads(FPid));
        FResident = std::max(FResident.load(), benchproc::ResidentKB(FPid));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  }
  ~TWatch() { Stop(); }
  void Stop() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
  }
  int Threads() const { return FThreads; }
  long ResidentKB() const { return FResident; }

 private:
  int FPid;
  std::atomic<bool> FStop{false};
  std::atomic<int> FThreads{0};
  std::atomic<long> FResident{0};
  std::thread FThread;
};

int Run(int APort, int APid, const std::string& AAttack, int AAddresses, int ALogins) {
  const auto from = attack::Addresses(AAddresses);
  const int threadsBefore = benchproc::Threads(APid);
  const long residentBefore = benchproc::ResidentKB(APid);
  TWatch watch(APid);
  std::atomic<bool> stop{false};
  std::thread background;
  std::string got;
  attack::TPageFlood flood;
  attack::TPageSockets pages;
  attack::TSockets sockets;
  auto t0 = Clock::now();
  if (AAttack == "paginas") {
    attack::FloodPages(APort, from, 1000, 64, flood, false);
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    got = "1000 GET / em " + std::to_string(seconds).substr(0, 4) +
          " s: " + std::to_string(flood.Served.load()) + " páginas, " +
          std::to_string(flood.Busy.load()) + " \"Servidor ocupado\", " +
          std::to_string(flood.Refused.load()) + " sem resposta";
    background = std::thread([&] {
      while (!stop) {
        auto start = Clock::now();
        attack::TPageFlood again;
        attack::FloodPages(APort, from, 1000, 64, again, false);
        std::this_thread::sleep_until(start + std::chrono::seconds(1));
      }
    });
  } else if (AAttack == "paginas-ws") {
    attack::FloodPages(APort, from, 1000, 64, flood, true);
    pages.Open(APort, flood, 64);
    got = std::to_string(flood.Served.load()) + " páginas de 1000, " +
          std::to_string(pages.Size()) + " com o WebSocket aberto";
  } else if (AAttack == "ws") {
    int upgraded = attack::FloodSessionlessSockets(APort, from, 2000, 64, sockets);
    got = std::to_string(upgraded) + " de 2000 WebSockets sem sessão aceitos";
    background = std::thread([&] {
      for (int tick = 0; !stop; ++tick) {
        if (tick % 400 == 399) sockets.SendToAll(attack::KeepAliveFrame());  // every 40 s
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  } else if (AAttack == "cabecalhos") {
    attack::FloodHalfHeads(APort, from, 2000, 64, sockets);
    got = std::to_string(sockets.Open()) + " de 2000 cabeçalhos pela metade abertos";
    background = std::thread([&] {
      // The attacker keeps 2,000 going: the ones the server closed come back.
      while (!stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        sockets.Prune();
        if (sockets.Size() < 2000)
          attack::FloodHalfHeads(APort, from, static_cast<int>(2000 - sockets.Size()), 16, sockets);
      }
    });
  } else {
    std::fprintf(stderr, "ataque desconhecido: %s\n", AAttack.c_str());
    return 2;
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));  // the attack holds
  std::vector<double> ms;
  int failed = 0;
  for (int i = 0; i < ALogins; ++i) {
    auto start = Clock::now();
    try {
      attack::StaffLogin(APort);
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    } catch (const std::exception& e) {
      ++failed;
      std::fprintf(stderr, "login %d falhou: %s\n", i + 1, e.what());
    }
  }
  stop = true;
  if (background.joinable()) background.join();
  watch.Stop();
  std::printf("%-11s %-17s %s\n", AAttack.c_str(),
              AAddresses == 1 ? "de 1 endereço"
                              : ("de " + std::to_string(AAddresses) + " endereços").c_str(),
              got.c_str());
  std::printf(
      "  login até o menu: p50 %.0f ms, p99 %.0f ms, máx %.0f ms (meta p99 <= 3000 ms); "
      "%d de %d falharam\n",
      Percentile(ms, 0.5), Percentile(ms, 0.99),
      ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()), failed, ALogins);
  std::printf(
      "  nó durante o ataque: até %d threads (%d antes), até %ld KB residentes (%ld antes)\n",
      watch.Threads(), threadsBefore, watch.ResidentKB(), residentBefore);
  std::fflush(stdout);
  return failed == 0 ? 0 : 1;
}

int Rest(int APort, int APid, int APages) {
  const auto from = attack::Addresses(50);
  // A first page warms the process up (the login form's pictures, pools).
  {
    attack::TPageFlood warm;
    attack::FloodPages(APort, {attack::kStaffAddress}, 1, 1, warm, true);
    attack::TPageSockets s;
    s.Open(APort, warm, 1);
  }
  std::this_thread::sleep_for(std::chrono::seconds(8));
  const long before = benchproc::ResidentKB(APid);
  const int threadsBefore = benchproc::Threads(APid);
  attack::TPageFlood flood;
  attack::FloodPages(APort, from, APages, 16, flood, true);
  attack::TPageSockets pages;
  pages.Open(APort, flood, 16);
  // Idle worker threads end after a few seconds; the pages stay open.
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const long after = benchproc::ResidentKB(APid);
  const int threadsAfter = benchproc::Threads(APid);
  const double n = static_cast<double>(pages.Size());
  std::printf(
      "%zu páginas de login anônimas paradas (WebSocket aberto, evento de carga respondido)\n",
      pages.Size());
  std::printf(
      "  memória residente por página: %.1f KB (meta <= 100 KB); %ld KB antes, %ld KB depois\n",
      n > 0 ? static_cast<double>(after - before) / n : 0.0, before, after);
  std::printf("  threads por página: %.3f (meta 0); %d antes, %d depois\n",
              n > 0 ? static_cast<double>(threadsAfter - threadsBefore) / n : 0.0, threadsBefore,
              threadsAfter);
  return pages.Size() == static_cast<size_t>(APages) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  rlimit rl{};
  getrlimit(RLIMIT_NOFILE, &rl);
  rl.rlim_cur = rl.rlim_max;
  setrlimit(RLIMIT_NOFILE, &rl);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "run" && argc >= 6)
    return Run(std::atoi(argv[2]), std::atoi(argv[3]), argv[4], std::atoi(argv[5]),
               argc > 6 ? std::atoi(argv[6]) : 10);
  if (mode == "rest" && argc >= 4)
    return Rest(std::atoi(argv[2]), std::atoi(argv[3]), argc > 4 ? std::atoi(argv[4]) : 1000);
  std::fprintf(stderr,
               "uso: %s run PORTA PID paginas|paginas-ws|ws|cabecalhos ENDEREÇOS [LOGINS]\n"
               "     %s rest PORTA PID [PÁGINAS]\n",
               argv[0], argv[0]);
  return 2;
}
