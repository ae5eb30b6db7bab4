// A threaded TCP server. A few event-loop threads accept connections and
// read what a new plain connection sends first; from those bytes the server
// decides (DoFirstBytes) to answer at once from the loop, to close, or to
// hand the connection to a connection thread, which runs the server's
// execute step in a loop while it returns true and the connection stays
// open. A connection slow to send its first bytes costs no thread. Between
// two steps a long-lived plain connection may park (DoPark): it goes back
// to an event loop, which hands it to a thread again once what it sends is
// ready to be served (DoParkedBytes), so an idle connection holds no
// thread either. TLS connections go to a thread at once (the handshake runs
// there) and keep it. The connection list lives under a lock; caps on
// connections, in all and per peer address, are kept at accept.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/core/Log.h"
#include "platform/net/IOHandler.h"

namespace net {

// The stack of a connection thread: small, so that thousands of open
// connections fit in memory; larger under the sanitizers, whose frames are.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr size_t kConnectionThreadStack = 1024 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr size_t kConnectionThreadStack = 1024 * 1024;
#else
inline constexpr size_t kConnectionThreadStack = 256 * 1024;
#endif
#else
inline constexpr size_t kConnectionThreadStack = 256 * 1024;
#endif

// The per-connection data slot's contents; subclasses carry the state.
class TContextData {
 public:
  virtual ~TContextData() = default;
};

// One accepted connection: its I/O and its data slot.
class TContext {
 public:
  explicit TContext(std::unique_ptr<TIOHandler> AConnection)
      : FConnection(std::move(AConnection)) {}

  TIOHandler& Connection() const { return *FConnection; }

  // Whether the connection gives way to a new one when the server is full
  // (see TCustomTCPServer::MaxConnections): the server marks those still
  // sending their first bytes; a subclass marks others nothing waits on.
  void SetExpendable(bool AValue) { FExpendable = AValue; }
  bool Expendable() const { return FExpendable; }

  std::shared_ptr<TContextData> Data() const {
    std::lock_guard<std::mutex> g(FLock);
    return FData;
  }
  void SetData(std::shared_ptr<TContextData> AData) {
    std::lock_guard<std::mutex> g(FLock);
    FData = std::move(AData);
  }

 private:
  friend class TCustomTCPServer;
  std::unique_ptr<TIOHandler> FConnection;
  mutable std::mutex FLock;
  std::shared_ptr<TContextData> FData;
  std::atomic<bool> FExpendable{false};
  // Under the list's lock: its place in the server's connection list, the
  // address it counts for (empty: not counted per address), whether it
  // counts among its address's first bytes in progress, whether it was
  // told to give way (it no longer counts against the cap), and when it
  // was accepted.
  std::list<std::shared_ptr<TContext>>::iterator FListPosition;
  bool FListed = false;
  std::string FAddress;
  bool FFirstBytesPending = false;
  bool FGivingWay = false;
  std::chrono::steady_clock::time_point FAdmitted;
  // Touched only by the thread serving it: DoConnect has run.
  bool FConnected = false;
};

using TContextPtr = std::shared_ptr<TContext>;

// What the event loop does with a new plain connection, decided from the
// bytes it has sent so far.
enum class TFirstBytesAction {
  Wait,    // read more (within FirstBytesTimeout and MaxFirstBytes)
  Thread,  // hand it to a connection thread; what was read stays buffered
  Reply,   // send the reply from the loop, then close
  Close    // close at once
};

// An answer the event loop sends on its own: the head, then the bytes of an
// open file (which the server closes afterwards).
struct TReply {
  std::string Head;
  int File = -1;
  uint64_t FileSize = 0;
  // The peer sent more than the request the reply answers (a body, another
  // request): after the reply the loop reads and drops it for a moment
  // before closing, so the close does not reset the connection.
  bool Linger = false;
};

class TEventLoop;

class TCustomTCPServer {
 public:
  TCustomTCPServer();
  // Subclasses that override the hooks must call SetActive(false) in their
  // own destructor, while their overrides still exist.
  virtual ~TCustomTCPServer();
  TCustomTCPServer(const TCustomTCPServer&) = delete;
  TCustomTCPServer& operator=(const TCustomTCPServer&) = delete;

  // Port and address to listen on; port 0 picks a free port (see BoundPort).
  int DefaultPort = 0;
  std::string DefaultBindAddress = "0.0.0.0";
  // 0: no limit. At the limit a new connection takes the place of the
  // oldest expendable one (still sending its first bytes, or marked by the
  // subclass) open for GiveWayAfter milliseconds at least, which is closed;
  // without such a one the new connection is closed as soon as it is
  // accepted. The other open ones are not disturbed.
  std::atomic<int> MaxConnections{0};
  std::atomic<int> GiveWayAfter{1000};
  // Per peer address (0: no limit): open connections, and plain connections
  // still sending their first bytes. A connection over one is closed as
  // soon as it is accepted. The addresses of SetUnlimitedAddresses (a proxy
  // in front, which carries many clients) are not limited.
  std::atomic<int> MaxConnectionsPerAddress{0};
  std::atomic<int> MaxFirstBytesPerAddress{0};
  // Pending connections the system may queue; 0 means the system maximum.
  int ListenQueue = 0;
  // Stack size of each connection thread.
  size_t ThreadStackSize = kConnectionThreadStack;
  // Event-loop threads; 0: one per processor, at most 4. Read on start.
  int EventLoops = 0;
  // The most bytes a connection may send before DoFirstBytes decides.
  std::atomic<size_t> MaxFirstBytes{128 * 1024};

  bool Active() const;
  // Starting listens and starts accepting (throws with a clear message when
  // the port cannot be bound). Stopping stops accepting, disconnects every
  // connection and waits for their threads to end.
  void SetActive(bool AValue);
  // Forgets the explicit bindings (the next start binds DefaultBindAddress
  // and DefaultPort).
  void ClearBindings();
  // The port actually bound while active.
  int BoundPort() const;

  // The TLS handler; connections accepted while one is installed use TLS.
  std::shared_ptr<TServerIOHandlerSSL> IOHandler() const;
  void SetIOHandler(std::shared_ptr<TServerIOHandlerSSL> AHandler);

  // The connection list, every open connection in it. Walk it under its
  // lock:
  //   auto lock = server.LockList(); for (auto& c : server.Contexts()) ...
  std::unique_lock<std::mutex> LockList() const { return std::unique_lock<std::mutex>(FListLock); }
  const std::list<TContextPtr>& Contexts() const { return FContexts; }
  size_t ConnectionCount() const;
  // Connections parked on the event loops (idle, without a thread).
  size_t ParkedCount() const { return FParked.load(); }

  void SetUnlimitedAddresses(std::vector<std::string> AAddresses);
  // When a per-address limit last refused a connection (the clock's epoch:
  // never).
  std::chrono::steady_clock::time_point LastAddressRefusal() const;

  // Called for each iteration of a connection's loop by the default
  // DoExecute.
  std::function<bool(TContext&)> OnExecute;
  // Called with the message of an exception that ended a connection (other
  // than the peer going away). Logged as a warning when empty.
  std::function<void(const std::string&)> OnException;

 protected:
  // Run on the connection thread, before and after its execute loop.
  virtual void DoConnect(TContext& AContext);
  virtual void DoDisconnect(TContext& AContext);
  virtual bool DoExecute(TContext& AContext);
  // Called on the event loop, which must never wait in it, with all the
  // bytes a new plain connection has sent so far (AScanned of them were
  // already shown to a previous call; the first call, right after accept,
  // may show none). The default hands every connection to a thread at once.
  virtual TFirstBytesAction DoFirstBytes(TContext& AContext, std::string_view AReceived,
                                         size_t AScanned, TReply& AReply);
  // Milliseconds a new plain connection has, in all, until DoFirstBytes
  // decides.
  virtual int FirstBytesTimeout() const { return 30000; }
  // Asked on the connection thread after each execute step that leaves a
  // plain connection open: true gives it back to an event loop until what it
  // sends next is ready (DoParkedBytes), so that it holds no thread while
  // idle. Writes to a parked connection go out as before (TIOHandler::Write
  // from any thread). The default never parks.
  virtual bool DoPark(TContext& AContext);
  // On the event loop, which must never wait, with all the bytes a parked
  // connection has sent since it parked (AScanned of them shown before):
  // Wait for more, Thread to serve them on a connection thread (the execute
  // step finds them buffered; DoConnect is not run again) or Close. Once
  // MaxFirstBytes are buffered a thread takes the connection. The default
  // hands every byte to a thread.
  virtual TFirstBytesAction DoParkedBytes(TContext& AContext, std::string_view AReceived,
                                          size_t AScanned);
  // Milliseconds a connection may stay parked before it ends (0: no limit).
  virtual int ParkedTimeout(TContext& /*AContext*/) { return 0; }

 private:
  friend class TEventLoop;
  static void* ConnectionThread(void* AArg);
  bool SpawnThread();
  void ServeConnections();
  void RunConnection(const TContextPtr& AContext);
  // Takes an accepted socket into the list; null when over the limit (the
  // socket is then closed).
  TContextPtr Admit(int AFd, const std::string& AIP, int APort);
  void Forget(const TContextPtr& AContext);
  // The connection's first bytes are decided: it no longer counts among
  // them, nor gives way for them.
  void FirstBytesDone(TContext& AContext);
  // Gives a connection to an idle connection thread, or to a new one.
  void HandOff(TContextPtr AContext);
  // Gives a connection to an event loop; false when none takes it (the
  // server is stopping).
  bool Park(const TContextPtr& AContext);
  // Ends a parked connection on the loop that held it: DoDisconnect, then
  // it is forgotten and closed.
  void EndParked(const TContextPtr& AContext);
  void Deactivate();

  mutable std::mutex FStateLock;  // guards the active state, bindings and handler
  bool FActive = false;
  int FBoundPort = 0;
  int FListenFd = -1;
  std::shared_ptr<TServerIOHandlerSSL> FIOHandler;
  std::mutex FLoopsLock;  // guards FLoops: connection threads park onto them
  std::vector<std::unique_ptr<TEventLoop>> FLoops;
  std::atomic<size_t> FNextLoop{0};
  std::atomic<size_t> FParked{0};

  // Guards the list, the counts per address and what TContext keeps under it.
  mutable std::mutex FListLock;
  std::list<TContextPtr> FContexts;
  size_t FGivingWay = 0;  // connections told to give way, still in the list
  struct TAddressCount {
    int Connections = 0;
    int FirstBytes = 0;
  };
  std::unordered_map<std::string, TAddressCount> FAddresses;
  std::vector<std::string> FUnlimited;
  std::atomic<int64_t> FLastRefusal{0};  // steady clock ticks; 0: never
  core::TLogThrottle FRefusalLog;

  // Connection threads wait for handed-off connections; a few stay idle.
  std::mutex FThreadsLock;
  std::condition_variable FWork;         // a connection queued, or stopping
  std::condition_variable FThreadsDone;  // a thread ended
  std::deque<TContextPtr> FQueue;
  size_t FIdleThreads = 0;
  size_t FThreadCount = 0;
  bool FStopping = false;
};

}  // namespace net
