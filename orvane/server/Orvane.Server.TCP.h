// The engine's HTTP and WebSocket server: the life of a connection (its
// request head read on the event loop or on a connection thread and handed
// to its route), the WebSocket upgrade and message loop, and pushes to open
// pages. One request per connection; which answer a request gets is the
// route table's (Orvane.Server.Routes.h), and each answer lives in the unit
// of its job. Pages, messages, files, grid data and downloads are handed to
// six events that the engine root wires up.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/server/Orvane.Server.HTTP.Commom.h"
#include "orvane/server/Orvane.Server.Static.h"
#include "platform/net/TCPServer.h"

namespace orvane {

class IOrvaneBaseClass;

using TOnGetHTML = std::function<void(TOrvaneHTTPRequest& ARequest, TOrvaneHTTPResponse& AResponse,
                                      TOrvaneWebSocketContext& AContext)>;
using TOnRESTData = TOnGetHTML;
using TOnDownloadData = TOnGetHTML;
using TOnReceiveMessage =
    std::function<void(const TOrvaneWebSocketMessage& AMessage, TOrvaneWebSocketContext& AContext,
                       std::string& AAnswer)>;
using TOnFinishedGetHTML = std::function<void(TOrvaneWebSocketContext& AContext)>;

class TOrvaneServerTCP : public net::TCustomTCPServer {
 public:
  TOrvaneServerTCP();
  ~TOrvaneServerTCP() override;

  // One more address of the page (besides "/").
  std::string VirtualPath = "/";

  // Limits on input. Going over one closes the connection (an oversized
  // upload or grid post is refused before its body is read).
  // They may be changed while the server runs.
  std::atomic<size_t> MaxHeaderLineLength{8 * 1024};
  std::atomic<size_t> MaxHeadSize{64 * 1024};
  std::atomic<uint64_t> MaxFrameLength{16 * 1024 * 1024};
  std::atomic<uint64_t> MaxContentLength{64 * 1024 * 1024};
  // What a session's folder keeps of its uploads once their form has them:
  // the files of the latest uploads, at most this many files and bytes
  // (the upload just taken always stays). Older ones are removed.
  std::atomic<size_t> MaxSessionUploadFiles{16};
  std::atomic<uint64_t> MaxSessionUploadBytes{64 * 1024 * 1024};
  // Milliseconds a connection has, in all, to send its request head, and
  // may wait between pieces of a request body.
  std::atomic<int> RequestTimeout{30000};
  // An upgraded connection without a session (one whose session was taken
  // from it while it closes) takes only small frames and is closed when no frame arrives within
  // SessionlessIdleTimeout milliseconds.
  std::atomic<uint64_t> SessionlessMaxFrameLength{64 * 1024};
  std::atomic<int> SessionlessIdleTimeout{60000};
  // The WebSocket connections one page may hold at once (0: no limit): its
  // main channel and a few short-lived answer channels. One more is closed.
  std::atomic<unsigned> MaxSocketsPerPage{8};
  // Logs the whole text of every received message, typed values included
  // (the page's token and session identifier blanked): for debugging only. Otherwise only its type,
  // operation name and length are logged.
  std::atomic<bool> LogMessageText{false};

  // The session registry consulted by the routes; set by the engine root.
  IOrvaneBaseClass* OrvaneBaseClass = nullptr;

  // The node name every page answer carries in the cookie "tamblo_node"
  // (empty: no cookie). Set before the server starts.
  void SetNodeName(const std::string& AName);
  std::string NodeName() const;
  // The proxies whose X-Real-IP header names the browser's address (see
  // TOrvaneOptions::TrustedProxies). They carry many browsers: the limits
  // per address do not apply to them. Set before the server starts.
  void SetTrustedProxies(std::vector<std::string> AAddresses);
  // Origins (as NormalizedOrigin writes them) whose pages may use the
  // same-origin routes besides the one each request reached (see
  // OriginAllowed). Set before the server starts.
  void SetAllowedOrigins(std::vector<std::string> AOrigins);
  // Whether a request may use a same-origin route (TOrvaneRoute::
  // SameOriginOnly): it names no Origin (no browser page sent it: browsers
  // name it on every WebSocket upgrade and on every script's POST), or the
  // origin it reached (AHeader.ServedOrigin), or an allowed one.
  bool OriginAllowed(const TOrvaneHTTPHeader& AHeader) const;
  // While set, the server is on its way down: the health answer says so
  // with 503 and a page request gets a short 503 page, so that a proxy
  // takes new browsers elsewhere. Everything else is still served.
  std::atomic<bool> Draining{false};
  // Established WebSocket connections.
  size_t WebSocketCount() const { return FWebSockets; }

  TOnGetHTML OnGetHTML;
  TOnReceiveMessage OnReceiveMessage;
  TOnGetFile OnGetFile;
  TOnFinishedGetHTML OnFinishedGetHTML;
  TOnRESTData OnRESTData;
  TOnDownloadData OnDownloadData;

  // The TLS handler, created on the first call.
  std::shared_ptr<net::TServerIOHandlerSSL> OpenSSL();
  // Installs a TLS handler (restarting the server when it is active).
  void InitSSL(std::shared_ptr<net::TServerIOHandlerSSL> AIdServerIOHandlerSSLOpenSSL);
  // The web root's files and their MIME types.
  TOrvaneStaticFiles& StaticFiles() { return FStaticFiles; }
  const TOrvaneStaticFiles& StaticFiles() const { return FStaticFiles; }

  // Pushes one text frame to the first established main-channel connection
  // of that page; at most one connection receives it.
  void SendWebSocketMessage(const std::string& AMessage, const std::string& AToken,
                            const std::string& AOrvaneSessionUUID);
  // Drops every connection of that page.
  void DisconnectWebSocketMessage(const std::string& AToken, const std::string& AOrvaneSessionUUID,
                                  bool ANilOrvaneSession);
  void CloseAllConnection();

 protected:
  virtual void DoGetHTML(TOrvaneHTTPRequest& ARequest, TOrvaneHTTPResponse& AResponse,
                         TOrvaneWebSocketContext& AContext);
  virtual void DoDownloadData(TOrvaneHTTPRequest& ARequest, TOrvaneHTTPResponse& AResponse,
                              TOrvaneWebSocketContext& AContext);
  virtual void DoRESTData(TOrvaneHTTPRequest& ARequest, TOrvaneHTTPResponse& AResponse,
                          TOrvaneWebSocketContext& AContext);
  virtual void DoReceiveMessage(const std::string& AText, TOrvaneWebSocketContext& AContext,
                                std::string& AAnswer);

  void DoConnect(net::TContext& AContext) override;
  void DoDisconnect(net::TContext& AContext) override;
  bool DoExecute(net::TContext& AContext) override;
  // On the event loop: waits for the whole request head, then answers from
  // the loop what its route allows there (a static file on disk, the health
  // answer), closes a bad head and hands anything else to a connection
  // thread.
  net::TFirstBytesAction DoFirstBytes(net::TContext& AContext, std::string_view AReceived,
                                      size_t AScanned, net::TReply& AReply) override;
  int FirstBytesTimeout() const override { return RequestTimeout; }
  // An established WebSocket waits for its next frame on the event loop:
  // an open page holds no thread while it is idle.
  bool DoPark(net::TContext& AContext) override;
  // A thread takes the connection once a whole frame has arrived (or one
  // too long to be taken, which it refuses).
  net::TFirstBytesAction DoParkedBytes(net::TContext& AContext, std::string_view AReceived,
                                       size_t AScanned) override;
  // A connection without a session must send a frame within
  // SessionlessIdleTimeout.
  int ParkedTimeout(net::TContext& AContext) override;
  // The message loop's step on an upgraded connection.
  bool InterceptExecute(net::TContext& AContext);

 private:
  // The route answers reach the engine's events, the WebSocket count and
  // the controller's notices.
  friend void AnswerUpgrade(TOrvaneServerTCP&, TOrvaneHTTPRequest&, net::TContext&);
  friend void AnswerPage(TOrvaneServerTCP&, TOrvaneHTTPRequest&, net::TContext&);
  friend void AnswerDownload(TOrvaneServerTCP&, TOrvaneHTTPRequest&, net::TContext&);
  friend void AnswerGridData(TOrvaneServerTCP&, TOrvaneHTTPRequest&, net::TContext&);

  void NotifyController(TSessionChangeType AType, const std::shared_ptr<IOrvaneSession>& ASession);
  // One log line per received message (AMessage null: the message was
  // refused) on the connection of AContext.
  void LogMessage(const std::string& AText, const TOrvaneWebSocketMessage* AMessage,
                  const TOrvaneWebSocketContext& AContext) const;

  // guards the node name, the trusted proxies and the allowed origins
  mutable std::mutex FNodeLock;
  std::string FNodeName;
  std::vector<std::string> FTrustedProxies;
  std::vector<std::string> FAllowedOrigins;
  bool FromTrustedProxy(const std::string& APeer) const;
  // The browser's address a trusted proxy gives, or the peer's.
  std::string ClientAddress(const std::string& APeer, const TOrvaneHTTPHeader& AHeader) const;
  // Fills in what the browser reached (TOrvaneHTTPHeader::ReachedOverTLS
  // and ServedOrigin): the connection's TLS and the Host header, or what a
  // trusted proxy says it served.
  void SetServedOrigin(net::TIOHandler& AIO, TOrvaneHTTPHeader& AHeader) const;
  // Answers a request refused by OriginAllowed and ends the connection.
  void RefuseOrigin(net::TIOHandler& AIO, const TOrvaneHTTPHeader& AHeader,
                    std::string_view ARoute) const;
  std::atomic<size_t> FWebSockets{0};
  TOrvaneStaticFiles FStaticFiles;
  std::shared_ptr<net::TServerIOHandlerSSL> FOpenSSL;
};

// The WebSocket routes: the upgrade of a page's connection (refused with 403
// unless it carries a live session's credentials), and the probe of a page
// that lost it ("HEAD reconnect" with the page's credential headers: 202
// while its session lives, 401 otherwise).
void AnswerUpgrade(TOrvaneServerTCP& AServer, TOrvaneHTTPRequest& ARequest,
                   net::TContext& AContext);
void AnswerReconnectProbe(TOrvaneServerTCP& AServer, TOrvaneHTTPRequest& ARequest,
                          net::TContext& AContext);

}  // namespace orvane
