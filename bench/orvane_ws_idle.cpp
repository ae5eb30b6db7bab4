// Opens N WebSocket connections to 127.0.0.1:PORT for the page of session
// UUID (token TOKEN), upgrades them all, and reports the resident memory the
// server process PID gained per idle connection.
//   orvane_ws_idle PORT PID UUID TOKEN [N]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/ProcessStatus.h"

using benchproc::ResidentKB;
using benchproc::Threads;

namespace {

// Opens one loopback TCP connection to APort and performs the WebSocket handshake, offering the
// session UUID and token as subprotocols. It returns the connected socket when the reply starts
// with "HTTP/1.1 101"; on any failure it closes the socket and returns -1.
int Upgrade(int APort, const std::string& AUUID, const std::string& AToken) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(APort));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  std::string req =
      "GET /websocket/connectionparams HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
      "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
      "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Protocol: orvane, orvane.session." +
      AUUID + ", orvane.token." + AToken + "\r\n\r\n";
  // A short send counts as a failure and is not retried.
  if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size())) {
    ::close(fd);
    return -1;
  }
  // The 10 s receive timeout makes recv return -1 if the server stalls. The header loop then ends
  // and the status check fails instead of blocking forever.
  timeval tv{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  // The header is read one byte at a time and stops exactly at "\r\n\r\n", so no byte after the
  // handshake reply is consumed.
  std::string head;
  char c;
  while (head.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1) head += c;
  // rfind at position 0 is a prefix test on the status line.
  if (head.rfind("HTTP/1.1 101", 0) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "uso: %s PORTA PID UUID TOKEN [N]\n", argv[0]);
    return 2;
  }
  int port = std::atoi(argv[1]);
  int pid = std::atoi(argv[2]);
  const std::string uuid = argv[3], token = argv[4];
  int n = argc > 5 ? std::atoi(argv[5]) : 5000;
  // Raises the soft open-file limit to the hard limit, because every upgraded connection keeps its
  // descriptor until the end; the default N of 5000 can pass a low soft limit.
  rlimit rl{};
  getrlimit(RLIMIT_NOFILE, &rl);
  rl.rlim_cur = rl.rlim_max;
  setrlimit(RLIMIT_NOFILE, &rl);

  long before = ResidentKB(pid);
  auto start = std::chrono::steady_clock::now();
  std::vector<int> fds;
  fds.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    int fd = Upgrade(port, uuid, token);
    // The first failed upgrade stops the loop, and the figures below use only the connections
    // already open.
    if (fd < 0) {
      std::fprintf(stderr, "conexão %d falhou\n", i);
      break;
    }
    fds.push_back(fd);
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::this_thread::sleep_for(std::chrono::seconds(2));  // let the server settle
  long after = ResidentKB(pid);
  std::printf("conexões WebSocket abertas: %zu em %.1f s\n", fds.size(), secs);
  std::printf("threads do servidor: %d\n", Threads(pid));
  std::printf("RSS do servidor: antes %ld KB, depois %ld KB\n", before, after);
  // For example, server RSS going from 100,000 KB to 400,000 KB over 5,000 connections prints 60.0
  // KB.
  if (!fds.empty())
    std::printf("memória residente por conexão ociosa: %.1f KB (meta <= 100 KB)\n",
                static_cast<double>(after - before) / static_cast<double>(fds.size()));
  for (int fd : fds) ::close(fd);
  // Returns exit status 1 when fewer than n connections opened, even though the figures were still
  // printed.
  return fds.size() == static_cast<size_t>(n) ? 0 : 1;
}
