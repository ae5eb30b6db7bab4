#include "orvane/server/Orvane.Server.TCP.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "orvane/server/Orvane.BaseClass.h"
#include "orvane/server/Orvane.Server.Routes.h"
#include "orvane/server/Orvane.Server.WebSocket.h"
#include "platform/core/Log.h"

namespace orvane {

namespace {

const char* const kCRLF = "\r\n";
const char* const kLogArea = "orvane";
constexpr int kWebSocketTag = 99;
// Empty lines tolerated before a request line.
constexpr int kMaxLeadingEmptyLines = 4;

// A text from the network fit for one line of the log: control characters
// replaced, at most 60 bytes.
std::string LogSafe(std::string_view AText) {
  std::string out;
  for (char c : AText.substr(0, 60))
    out.push_back(static_cast<unsigned char>(c) < 32 || c == 127 ? '?' : c);
  if (AText.size() > 60) out += "...";
  return out;
}

std::string LogSafe(TWebSocketMessageType AType) {
  switch (AType) {
    case TWebSocketMessageType::wsMsgCallBack:
      return "CallBack";
    case TWebSocketMessageType::wsMsgFunction:
      return "Function";
    case TWebSocketMessageType::wsMsgProcedure:
      return "Procedure";
    case TWebSocketMessageType::wsMsgText:
      return "Text";
    case TWebSocketMessageType::wsNone:
      break;
  }
  return "desconhecido";
}

}  // namespace

// ---------------------------------------------------------------------------
// TOrvaneServerTCP

TOrvaneServerTCP::TOrvaneServerTCP() {
  OnExecute = [this](net::TContext& c) { return InterceptExecute(c); };
}

TOrvaneServerTCP::~TOrvaneServerTCP() {
  SetActive(false);
}

std::shared_ptr<net::TServerIOHandlerSSL> TOrvaneServerTCP::OpenSSL() {
  if (!FOpenSSL) FOpenSSL = std::make_shared<net::TServerIOHandlerSSL>();
  return FOpenSSL;
}

void TOrvaneServerTCP::InitSSL(
    std::shared_ptr<net::TServerIOHandlerSSL> AIdServerIOHandlerSSLOpenSSL) {
  bool wasActive = Active();
  if (wasActive) SetActive(false);
  FOpenSSL = AIdServerIOHandlerSSLOpenSSL;
  SetIOHandler(FOpenSSL);
  if (wasActive) SetActive(true);
}

void TOrvaneServerTCP::NotifyController(TSessionChangeType AType,
                                        const std::shared_ptr<IOrvaneSession>& ASession) {
  if (!OrvaneBaseClass) return;
  if (auto c = OrvaneBaseClass->ServerController()) c->DoSessionChange(AType, ASession);
}

bool TOrvaneServerTCP::DoExecute(net::TContext& AContext) {
  net::TIOHandler& io = AContext.Connection();
  if (io.Tag.load() != kWebSocketTag) {
    // The whole head must arrive within the request timeout, however slowly
    // its bytes trickle in.
    io.SetReadTimeout(RequestTimeout);
    io.SetReadDeadline(net::TIOHandler::TClock::now() +
                       std::chrono::milliseconds(RequestTimeout.load()));
    std::string first;
    try {
      for (int i = 0; first.empty(); ++i) {
        if (i > kMaxLeadingEmptyLines) return false;
        first = io.ReadLn(MaxHeaderLineLength);
      }
    } catch (const net::ELimitExceeded&) {
      return false;  // closes the connection
    }
    std::string head = first + kCRLF;
    try {
      for (;;) {
        std::string line = io.ReadLn(MaxHeaderLineLength);
        if (line.empty()) break;
        if (head.size() + line.size() + 2 > MaxHeadSize) return false;
        head += line;
        head += kCRLF;
      }
    } catch (const net::ELimitExceeded&) {
      return false;
    } catch (const net::ESocketError&) {
      // The head ends with what was read.
    }
    io.SetReadDeadline(net::TIOHandler::kNoDeadline);
    TOrvaneHTTPRequest request;
    request.Header.RemoteIP = io.PeerIP;
    request.Header.RemotePort = io.PeerPort;
    request.Header.ParseHeaders(head);
    request.Header.RemoteIP = ClientAddress(io.PeerIP, request.Header);
    SetServedOrigin(io, request.Header);
    auto data = std::dynamic_pointer_cast<TOrvaneWebSocketContext>(AContext.Data());
    if (const TOrvaneRoute* route =
            FindOrvaneRoute({request.Header, VirtualPath, data && data->Established()})) {
      if (route->SameOriginOnly && !OriginAllowed(request.Header))
        RefuseOrigin(io, request.Header, route->Name);
      else
        route->Answer(*this, request, AContext);
    }
    // Only an upgraded connection stays; the upgrade made its state.
    data = std::dynamic_pointer_cast<TOrvaneWebSocketContext>(AContext.Data());
    if (!data || !data->Established() || !io.Connected()) return false;
    io.Tag = kWebSocketTag;
    std::shared_ptr<IOrvaneSession> session = data->OrvaneSession();
    // A page needs one connection and a few short answer channels.
    const unsigned perPage = MaxSocketsPerPage;
    if (session && perPage > 0 && session->OpenedConnections() > perPage) {
      io.Disconnect();
      return false;
    }
    // Nothing waits on a connection without a session: it gives way to a
    // new connection when the server is full.
    AContext.SetExpendable(!session);
    // Its messages are read as they arrive (parked meanwhile, where it can).
    return true;
  }
  return net::TCustomTCPServer::DoExecute(AContext);
}

bool TOrvaneServerTCP::DoPark(net::TContext& AContext) {
  auto data = std::dynamic_pointer_cast<TOrvaneWebSocketContext>(AContext.Data());
  return data && data->Established() && AContext.Connection().Tag.load() == kWebSocketTag;
}

namespace {

// Where the first WebSocket frame of AData ends: 0 while it has not all
// arrived. ALength receives the payload length its head declares (once the
// head is there).
size_t FrameEnd(std::string_view AData, uint64_t& ALength) {
  ALength = 0;
  if (AData.size() < 2) return 0;
  const auto byte = [&](size_t i) { return static_cast<uint64_t>(static_cast<uint8_t>(AData[i])); };
  size_t head = 2;
  uint64_t length = byte(1) & 0x7F;
  if (length == 126) {
    if (AData.size() < 4) return 0;
    length = (byte(2) << 8) | byte(3);
    head = 4;
  } else if (length == 127) {
    if (AData.size() < 10) return 0;
    length = 0;
    for (size_t i = 2; i < 10; ++i) length = (length << 8) | byte(i);
    head = 10;
  }
  if (byte(1) & 0x80) head += 4;  // the mask
  ALength = length;
  if (AData.size() < head || AData.size() - head < length) return 0;
  return head + static_cast<size_t>(length);
}

}  // namespace

net::TFirstBytesAction TOrvaneServerTCP::DoParkedBytes(net::TContext& AContext,
                                                       std::string_view AReceived, size_t) {
  using A = net::TFirstBytesAction;
  uint64_t length = 0;
  if (FrameEnd(AReceived, length) > 0) return A::Thread;
  auto data = std::dynamic_pointer_cast<TOrvaneWebSocketContext>(AContext.Data());
  uint64_t max = MaxFrameLength;
  if (!data || !data->OrvaneSession()) max = std::min<uint64_t>(max, SessionlessMaxFrameLength);
  // A frame longer than allowed is refused by the thread as soon as it reads
  // the head.
  return length > max ? A::Thread : A::Wait;
}

int TOrvaneServerTCP::ParkedTimeout(net::TContext& AContext) {
  auto data = std::dynamic_pointer_cast<TOrvaneWebSocketContext>(AContext.Data());
  return data && data->OrvaneSession() ? 0 : SessionlessIdleTimeout.load();
}

bool TOrvaneServerTCP::InterceptExecute(net::TContext& AContext) {
  net::TIOHandler& io = AContext.Connection();
  auto data = std::dynamic_pointer_cast<TOrvaneWebSocketContext>(AContext.Data());
  // Only an upgraded connection has messages to read; anything else ends.
  if (!io.Connected() || !data || !data->Established()) return false;
  uint64_t maxFrame = MaxFrameLength;
  if (data->OrvaneSession()) {
    // An open page may stay idle for as long as it is shown: a plain
    // connection waits parked, and comes here once a frame is there (the
    // rest of a long one must keep coming); a TLS one waits here.
    io.SetReadTimeout(io.IsTLS() ? -1 : RequestTimeout.load());
    io.SetReadDeadline(net::TIOHandler::kNoDeadline);
  } else {
    // Nothing waits on a connection without a session: it gets small frames
    // and must send one now and then.
    maxFrame = std::min<uint64_t>(maxFrame, SessionlessMaxFrameLength);
    int idle = SessionlessIdleTimeout;
    io.SetReadTimeout(idle);
    io.SetReadDeadline(net::TIOHandler::TClock::now() + std::chrono::milliseconds(idle));
  }
  TWebSocketIOHandlerHelper ws(io, maxFrame);
  std::string text = ws.ReadString();
  if (!text.empty()) {
    data->MarkHeard();
    std::string answer;
    DoReceiveMessage(text, *data, answer);
    if (!answer.empty()) ws.WriteString(answer);
  }
  io.Tag = kWebSocketTag;
  return io.Connected();
}

void TOrvaneServerTCP::DoReceiveMessage(const std::string& AText, TOrvaneWebSocketContext& AContext,
                                        std::string& AAnswer) {
  auto session = AContext.OrvaneSession();
  if (session && session->Destroying()) return;
  // A message that breaks the protocol throws and closes this connection.
  TOrvaneWebSocketMessage message;
  try {
    message = FormatReceivedMesssage(AText);
    // Activity keeps a live session alive; an expired or closed one stays so.
    if (session && OrvaneBaseClass &&
        OrvaneBaseClass->SessionValid(AContext.Token(), AContext.OrvaneSessionUUID()))
      session->RenewExpireDate();
    if (OnReceiveMessage) OnReceiveMessage(message, AContext, AAnswer);
  } catch (const EOrvaneProtocolError&) {
    LogMessage(AText, nullptr, AContext);
    throw;
  }
  LogMessage(AText, &message, AContext);
}

void TOrvaneServerTCP::LogMessage(const std::string& AText, const TOrvaneWebSocketMessage* AMessage,
                                  const TOrvaneWebSocketContext& AContext) const {
  // Messages carry tokens, session identifiers and what people type
  // (passwords among it): by default only their shape is logged. The
  // debugging switch shows what was typed, but never the page's credentials.
  if (LogMessageText) {
    std::string text = AText.size() > 2000 ? AText.substr(0, 2000) + "..." : AText;
    for (const std::string& secret : {AContext.Token(), AContext.OrvaneSessionUUID()}) {
      if (secret.empty()) continue;
      for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
        text.replace(at, secret.size(), "***");
    }
    core::LogInfo(kLogArea, text);
    return;
  }
  std::string line = "mensagem de " + std::to_string(AText.size()) + " bytes";
  if (!AMessage)
    line += " recusada";
  else if (!AMessage->IsFormatted)
    line += " ignorada (não é JSON)";
  else
    line += ", tipo " + LogSafe(AMessage->MessageType) + ", operação \"" + LogSafe(AMessage->Name) +
            "\"";
  core::LogInfo(kLogArea, line);
}

void TOrvaneServerTCP::DoGetHTML(TOrvaneHTTPRequest& ARequest, TOrvaneHTTPResponse& AResponse,
                                 TOrvaneWebSocketContext& AContext) {
  if (OnGetHTML) OnGetHTML(ARequest, AResponse, AContext);
}

void TOrvaneServerTCP::DoDownloadData(TOrvaneHTTPRequest& ARequest, TOrvaneHTTPResponse& AResponse,
                                      TOrvaneWebSocketContext& AContext) {
  if (OnDownloadData) OnDownloadData(ARequest, AResponse, AContext);
}

void TOrvaneServerTCP::DoRESTData(TOrvaneHTTPRequest& ARequest, TOrvaneHTTPResponse& AResponse,
                                  TOrvaneWebSocketContext& AContext) {
  if (OnRESTData) OnRESTData(ARequest, AResponse, AContext);
}

void TOrvaneServerTCP::DoConnect(net::TContext& AContext) {
  // Switching pass-through off starts the TLS handshake.
  if (AContext.Connection().IsTLS()) AContext.Connection().SetPassThrough(false);
}

void TOrvaneServerTCP::DoDisconnect(net::TContext& AContext) {
  try {
    auto data = std::dynamic_pointer_cast<TOrvaneWebSocketContext>(AContext.Data());
    if (data) {
      data->SetEstablished(false);
      if (data->TakeCountedWebSocket()) --FWebSockets;
      if (auto session = data->TakeCountedSession()) {
        session->DecOpenedConnections();
        NotifyController(TSessionChangeType::sctLostConnectioSession, session);
      }
    }
  } catch (...) {
    // The connection ends anyway; only its bookkeeping or notice failed.
    core::LogWarning(kLogArea, "fim de conexão: " + core::CurrentExceptionText());
  }
}

void TOrvaneServerTCP::SetNodeName(const std::string& AName) {
  std::lock_guard<std::mutex> g(FNodeLock);
  FNodeName = AName;
}

std::string TOrvaneServerTCP::NodeName() const {
  std::lock_guard<std::mutex> g(FNodeLock);
  return FNodeName;
}

void TOrvaneServerTCP::SetTrustedProxies(std::vector<std::string> AAddresses) {
  SetUnlimitedAddresses(AAddresses);
  std::lock_guard<std::mutex> g(FNodeLock);
  FTrustedProxies = std::move(AAddresses);
}

bool TOrvaneServerTCP::FromTrustedProxy(const std::string& APeer) const {
  std::lock_guard<std::mutex> g(FNodeLock);
  return std::find(FTrustedProxies.begin(), FTrustedProxies.end(), APeer) != FTrustedProxies.end();
}

std::string TOrvaneServerTCP::ClientAddress(const std::string& APeer,
                                            const TOrvaneHTTPHeader& AHeader) const {
  if (!FromTrustedProxy(APeer)) return APeer;
  std::string value = AHeader.HeaderValue("X-Real-IP");
  in_addr a4{};
  in6_addr a6{};
  if (inet_pton(AF_INET, value.c_str(), &a4) == 1 || inet_pton(AF_INET6, value.c_str(), &a6) == 1)
    return value;
  return APeer;
}

void TOrvaneServerTCP::SetAllowedOrigins(std::vector<std::string> AOrigins) {
  std::lock_guard<std::mutex> g(FNodeLock);
  FAllowedOrigins = std::move(AOrigins);
}

void TOrvaneServerTCP::SetServedOrigin(net::TIOHandler& AIO, TOrvaneHTTPHeader& AHeader) const {
  std::string scheme = AIO.IsTLS() ? "https" : "http";
  std::string host = AHeader.HeaderValue("Host");
  if (FromTrustedProxy(AIO.PeerIP)) {
    // The first proxy's word (a list grows as proxies pass the request on).
    auto first = [](const std::string& AList) { return Trim(AList.substr(0, AList.find(','))); };
    std::string proto = first(AHeader.HeaderValue("X-Forwarded-Proto"));
    if (SameText(proto, "http") || SameText(proto, "https")) scheme = proto;
    if (std::string forwarded = first(AHeader.HeaderValue("X-Forwarded-Host")); !forwarded.empty())
      host = forwarded;
  }
  AHeader.ServedOrigin = NormalizedOrigin(scheme, host);
  AHeader.ReachedOverTLS = SameText(scheme, "https");
}

bool TOrvaneServerTCP::OriginAllowed(const TOrvaneHTTPHeader& AHeader) const {
  if (AHeader.Origin.empty()) return true;
  std::string origin = OriginFromText(AHeader.Origin);
  if (origin.empty()) return false;
  if (origin == AHeader.ServedOrigin) return true;
  std::lock_guard<std::mutex> g(FNodeLock);
  return std::find(FAllowedOrigins.begin(), FAllowedOrigins.end(), origin) != FAllowedOrigins.end();
}

void TOrvaneServerTCP::RefuseOrigin(net::TIOHandler& AIO, const TOrvaneHTTPHeader& AHeader,
                                    std::string_view ARoute) const {
  core::LogWarning(kLogArea, "pedido recusado (" + std::string(ARoute) + "): a origem \"" +
                                 LogSafe(AHeader.Origin) + "\" não é a deste servidor (\"" +
                                 LogSafe(AHeader.ServedOrigin) + "\"), de " + AHeader.RemoteIP);
  const std::string text = "Origem não permitida.";
  try {
    AIO.Write(
        "HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Length: " +
        std::to_string(text.size()) + kCRLF + kFixedLines + kCRLF + text);
  } catch (const net::ESocketError&) {
    // The browser went away: nobody to tell.
  }
  // A body on its way is read and dropped for a moment, so that the answer
  // is not lost to a reset.
  uint64_t body =
      static_cast<uint64_t>(std::max<int64_t>(0, StrToInt64Def(AHeader.ContentLength, 0)));
  AIO.CloseGracefully(static_cast<size_t>(std::min<uint64_t>(body, MaxContentLength)), 5000);
}

namespace {

// Where the request head in AData ends (just past its empty line): 0 while
// it is incomplete, npos when it must be refused. AStart receives where its
// request line begins (a few empty lines may come before it). Only the bytes
// after AScanned are searched again.
size_t FindHeadEnd(std::string_view AData, size_t AScanned, size_t& AStart) {
  AStart = 0;
  for (int empty = 0;; ++empty) {
    size_t next = AStart;
    if (next < AData.size() && AData[next] == '\n')
      next += 1;
    else if (next + 1 < AData.size() && AData[next] == '\r' && AData[next + 1] == '\n')
      next += 2;
    else
      break;
    if (empty >= kMaxLeadingEmptyLines) return std::string_view::npos;
    AStart = next;
  }
  // An empty line: a line end followed by CRLF or LF.
  size_t from = std::max(AStart, AScanned >= 2 ? AScanned - 2 : 0);
  for (size_t i = AData.find('\n', from); i != std::string_view::npos;
       i = AData.find('\n', i + 1)) {
    if (i + 1 < AData.size() && AData[i + 1] == '\n') return i + 2;
    if (i + 2 < AData.size() && AData[i + 1] == '\r' && AData[i + 2] == '\n') return i + 3;
  }
  return 0;
}

}  // namespace

net::TFirstBytesAction TOrvaneServerTCP::DoFirstBytes(net::TContext& /*AContext*/,
                                                      std::string_view AReceived, size_t AScanned,
                                                      net::TReply& AReply) {
  using A = net::TFirstBytesAction;
  size_t start = 0;
  size_t end = FindHeadEnd(AReceived, AScanned, start);
  if (end == std::string_view::npos) return A::Close;
  if (end == 0) return AReceived.size() - start > MaxHeadSize + 2 ? A::Close : A::Wait;
  // The head as a connection thread reads it: its lines, CR dropped, each
  // ended by CRLF, within the same limits.
  std::string head;
  const size_t maxLine = MaxHeaderLineLength, maxHead = MaxHeadSize;
  size_t at = start;
  while (at < end) {
    size_t lf = AReceived.find('\n', at);
    size_t stop = lf > at && AReceived[lf - 1] == '\r' ? lf - 1 : lf;
    if (stop - at > maxLine) return A::Close;
    if (stop == at) break;  // the empty line
    if (!head.empty() && head.size() + (stop - at) + 2 > maxHead) return A::Close;
    head.append(AReceived.substr(at, stop - at));
    head += kCRLF;
    at = lf + 1;
  }
  TOrvaneHTTPHeader h;
  h.ParseHeaders(head);
  const TOrvaneRoute* route = FindOrvaneRoute({h, VirtualPath, false});
  if (!route) return A::Close;
  // Only routes that never wait are answered on the loop; the others may
  // (for a session, a body, the engine's handlers) and go to a thread.
  if (!route->AnswerOnLoop) return A::Thread;
  return route->AnswerOnLoop(*this, h, AReceived.size() > end, AReply);
}

void TOrvaneServerTCP::SendWebSocketMessage(const std::string& AMessage, const std::string& AToken,
                                            const std::string& AOrvaneSessionUUID) {
  if (AMessage.empty() || AToken.empty()) return;
  net::TContextPtr target;
  {
    // The connection the page spoke on last (or opened last): after a
    // reconnection the one it replaced may not have been seen closing yet,
    // and a push written there would be lost.
    auto lock = LockList();
    uint64_t latest = 0;
    for (const net::TContextPtr& c : Contexts()) {
      if (!c->Connection().Connected()) continue;
      auto d = std::dynamic_pointer_cast<TOrvaneWebSocketContext>(c->Data());
      if (d && d->Established() && d->Token() == AToken &&
          d->OrvaneSessionUUID() == AOrvaneSessionUUID &&
          d->ChannelName() == "OrvaneSocketConnection" && (!target || d->Heard() > latest)) {
        target = c;
        latest = d->Heard();
      }
    }
  }
  // The frame is written outside the list lock (the context stays alive
  // through its reference): a slow browser never holds up the others.
  if (target) TWebSocketIOHandlerHelper(target->Connection(), MaxFrameLength).WriteString(AMessage);
}

void TOrvaneServerTCP::DisconnectWebSocketMessage(const std::string& AToken,
                                                  const std::string& AOrvaneSessionUUID,
                                                  bool ANilOrvaneSession) {
  if (AToken.empty() || AOrvaneSessionUUID.empty()) return;
  auto lock = LockList();
  for (const net::TContextPtr& c : Contexts()) {
    try {
      if (!c->Connection().Connected()) continue;
      auto d = std::dynamic_pointer_cast<TOrvaneWebSocketContext>(c->Data());
      if (!d || d->Token() != AToken || d->OrvaneSessionUUID() != AOrvaneSessionUUID) continue;
      d->SetEstablished(false);
      if (ANilOrvaneSession) d->SetOrvaneSession(nullptr);
      c->Connection().Disconnect();
    } catch (...) {
      // One connection that fails to close must not keep the others open.
      core::LogWarning(kLogArea, "conexão não fechada: " + core::CurrentExceptionText());
    }
  }
}

void TOrvaneServerTCP::CloseAllConnection() {
  auto lock = LockList();
  for (const net::TContextPtr& c : Contexts()) {
    try {
      c->Connection().Disconnect();
    } catch (...) {
      // One connection that fails to close must not keep the others open.
      core::LogWarning(kLogArea, "conexão não fechada: " + core::CurrentExceptionText());
    }
  }
}

// ---------------------------------------------------------------------------
// The WebSocket routes

void AnswerReconnectProbe(TOrvaneServerTCP& AServer, TOrvaneHTTPRequest& ARequest,
                          net::TContext& AContext) {
  const TOrvaneHTTPHeader& h = ARequest.Header;
  IOrvaneBaseClass* root = AServer.OrvaneBaseClass;
  bool valid = root && !h.CredentialToken.empty() &&
               root->SessionValid(h.CredentialToken, h.CredentialSession);
  std::string answer = valid ? "HTTP/1.1 202 Accepted\r\n" : "HTTP/1.1 401 Unauthorized\r\n";
  AContext.Connection().Write(answer + kFixedLines + kCRLF);
}

void AnswerUpgrade(TOrvaneServerTCP& AServer, TOrvaneHTTPRequest& ARequest,
                   net::TContext& AContext) {
  const TOrvaneHTTPHeader& h = ARequest.Header;
  auto context = ConnectionContext(AContext);
  net::TIOHandler& io = AContext.Connection();
  FillFromRequest(*context, h, true);
  context->SetChannelName(h.Path.find("/websocket/connectionparams") != std::string::npos
                              ? "OrvaneSocketConnection"
                              : "OrvaneSocketResponse");
  // Only a page of a live session gets a WebSocket: anything else is
  // refused before the upgrade.
  std::shared_ptr<IOrvaneSession> session =
      CheckedSession(AServer.OrvaneBaseClass, context->OrvaneSessionUUID(), context->Token());
  if (!session) {
    try {
      io.Write(RefusalAnswer("403 Forbidden"));
    } catch (const net::ESocketError&) {
      // The browser went away: nobody to tell.
    }
    io.CloseGracefully();
    return;
  }
  context->SetOrvaneSession(session);
  // The page's browser, proven by the session's credentials: the session's
  // links serve its key from now on (another tab may have set a new one).
  if (!h.BrowserKey.empty()) session->SetBrowserKey(h.BrowserKey);
  {
    // Established under the list lock, so a push walking the list sees the
    // connection either before or after, never half set up; the answer is
    // written under it too, so a push can neither come before it on the
    // wire nor be lost to a page that already has it. A fresh connection's
    // send buffer takes these few bytes at once: nobody waits on the lock.
    auto lock = AServer.LockList();
    try {
      io.Write(
          std::string("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n") +
          "Connection: Upgrade\r\nSec-WebSocket-Accept: " + WebSocketAcceptKey(h.SecWebSocketKey) +
          "\r\nSec-WebSocket-Protocol: " + kOrvaneWebSocketProtocol + "\r\n\r\n");
    } catch (const net::ESocketError&) {
      // The browser went away; the connection's loop ends at its first read.
    }
    context->SetEstablished(true);
    context->MarkHeard();
  }
  ++AServer.FWebSockets;
  context->SetCountedWebSocket();
  session->IncOpenedConnections();
  context->SetCountedSession(session);
  AServer.NotifyController(TSessionChangeType::sctStabilizedConnectioSession, session);
}

}  // namespace orvane
