// The request, response and per-connection types shared by the server and its
// handlers, and the parsing of a request head.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvane/server/Orvane.Interfaces.h"
#include "platform/net/TCPServer.h"

namespace orvane {

enum class TWebMethod { wmtGET, wmtPOST, wmtHEAD };

// A list of "name=value" items; Value looks a name up ignoring case (first
// match), as the page handlers read query parameters.
using TStringList = std::vector<std::string>;
std::string ValueOf(const TStringList& AList, std::string_view AName);

// The parsed head of one request.
struct TOrvaneHTTPHeader {
  TWebMethod WebMethod = TWebMethod::wmtGET;
  std::string Protocol;
  std::string Path;  // the request target as sent, query included
  std::string Host;
  int32_t ServerPort = 0;
  std::string RemoteIP;
  int32_t RemotePort = 0;
  TStringList RawHeaders;
  TStringList QueryParams;
  TStringList RefererQueryParams;
  std::string Pragma, CacheControl, UserAgent, Origin, AcceptEncoding, AcceptLanguage, Referer;
  std::string ContentType;
  std::string ContentLength;
  std::string Content;
  bool ReloadPage = false;
  std::string Token, OrvaneSession;
  // The page's credentials, never taken from the address (see
  // kOrvaneWebSocketProtocol): from the headers X-Orvane-Session and
  // X-Orvane-Token, or from the WebSocket protocol list.
  std::string CredentialSession, CredentialToken;
  // The browser's key, from the cookie kBrowserCookie (empty when absent or
  // malformed).
  std::string BrowserKey;
  std::string Connection, Upgrade, SecWebSocketKey;
  std::string Boundary;
  // Whether a request line ("GET /", "POST /" or "HEAD /") was found.
  bool RequestLineFound = false;
  // What the browser reached, set by the server from the connection and
  // the Host header (or a trusted proxy's X-Forwarded-Proto and
  // X-Forwarded-Host): whether it came over TLS, and the origin
  // (NormalizedOrigin) it asked, empty when the Host header names none.
  bool ReachedOverTLS = false;
  std::string ServedOrigin;

  std::string PathWithoutParams() const;
  std::string URL() const;
  std::string FullURL() const;

  // Parses a head: lines separated by CRLF, the request line among them.
  void ParseHeaders(std::string_view AHead);
  // The trimmed value of the first header line named AName (ASCII case
  // ignored), whatever follows its colon; empty when there is none.
  std::string HeaderValue(std::string_view AName) const;
};

struct TOrvaneHTTPRequest {
  TOrvaneHTTPHeader Header;
};

// What a handler fills in.
struct TOrvaneHTTPResponse {
  TStringList Headers;
  // What a browser or proxy may keep of the answer: nothing, unless the
  // answer is a public file (FixedLines).
  std::string CacheControl = "no-store";
  std::string ContentType = "text/html";
  std::string StatusCode = "200 OK";
  std::string charset = "UTF-8";
  std::string Content;
  std::string FileName;
  bool Error = false;
  std::string ErrorMessage;
};

// What every answer tells the browser about itself. Pages load nothing
// from other hosts, so the policy allows this origin only, plus what the
// engine truly needs: its pages carry inline scripts and event attributes
// and it evaluates the scripts it pushes ('unsafe-inline', 'unsafe-eval');
// the markup carries style attributes ('unsafe-inline' styles); the
// Bootstrap style sheet draws its icons from data: images. connect-src
// 'self' covers the page's own ws:/wss: address. Only this origin may frame
// a page (the connection-lost overlay is a frame of it); no plugins, no
// <base> and no form posts elsewhere.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'unsafe-inline' 'unsafe-eval'; "
    "style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self' data:; "
    "connect-src 'self'; frame-src 'self'; frame-ancestors 'self'; object-src 'none'; "
    "base-uri 'self'; form-action 'self'";

// The lines every answer's head ends with, written here only: one request
// per connection, the server's name, the security headers (the policy
// above, the same-origin framing rule for older browsers, no guessing of
// types, no Referer to anyone) and, unless ACacheControl is empty,
// "Cache-Control: " + ACacheControl.
std::string FixedLines(std::string_view ACacheControl);
// FixedLines of pages, session data and refusals: kept by no browser or
// proxy.
inline const std::string kFixedLines = FixedLines("no-store");

// A cookie the server sets. Its attributes are decided in one place
// (SetCookieLine): SameSite=Strict (no other site's page or link carries
// it) unless SameSiteLax asks for Lax (a link from another site carries it,
// no other site's request does), HttpOnly unless the page's scripts read it, Secure when the
// browser reached the site over TLS.
struct TOrvaneCookie {
  std::string Name{};
  std::string Value{};
  std::string Path = "/";
  // The page's scripts read or write it.
  bool ScriptReadable = false;
  // Clears it in the browser (the value is ignored).
  bool Clear = false;
  bool SameSiteLax = false;
};
// The Set-Cookie header line (CRLF included) of ACookie in the answer to
// ARequest.
std::string SetCookieLine(const TOrvaneCookie& ACookie, const TOrvaneHTTPHeader& ARequest);

// Origins as browsers write them in the Origin header: scheme "://" host,
// then ":" port unless it is the scheme's default; scheme and host in lower
// case. NormalizedOrigin builds one from a scheme ("http" or "https") and a
// Host header value ("host", "host:port", "[v6]:port"); OriginFromText
// reads one written whole ("https://host:8443", a trailing "/" allowed).
// Both give the empty string for anything else (the "null" origin of
// sandboxed and privacy-bound pages among it).
std::string NormalizedOrigin(std::string_view AScheme, std::string_view AHostPort);
std::string OriginFromText(std::string_view AText);
// The origins of a comma-separated list (blanks around them dropped).
// Throws std::invalid_argument naming the first one that is no origin.
std::vector<std::string> ParseOriginList(const std::string& AList);

// A page proves its session without putting anything in an address (proxies
// and logs keep addresses). Its WebSocket upgrade offers the protocols
// "orvane", "orvane.session." + UUID and "orvane.token." + token, and the
// server takes "orvane"; every other request of the page carries the
// headers X-Orvane-Session (UUID) and X-Orvane-Token.
inline const std::string kOrvaneWebSocketProtocol = "orvane";
inline const std::string kCredentialSessionProtocol = "orvane.session.";
inline const std::string kCredentialTokenProtocol = "orvane.token.";
inline const std::string kCredentialSessionHeader = "X-Orvane-Session";
inline const std::string kCredentialTokenHeader = "X-Orvane-Token";

// The cookie that names the browser (HttpOnly, set by the page answer when
// the browser has none): a session's download and picture links serve only
// a request that carries the key of the browser showing the page, so a
// link copied from a log or a proxy opens nothing elsewhere.
inline const std::string kBrowserCookie = "Vexlo_Browser";
constexpr size_t kBrowserKeyLength = 32;
// Whether a text has the form of a browser key (kBrowserKeyLength letters).
bool ValidBrowserKey(std::string_view AKey);


// A whole answer that refuses a request: the status line ("403 Forbidden",
// "404 Not Found"), no body. A refusal says no more than its status.
std::string RefusalAnswer(const std::string& AStatus);

// The per-connection state. A push or a per-page disconnect may read and
// change it from another thread, so every field is reached under its lock.
class TOrvaneWebSocketContext : public net::TContextData {
 public:
  bool Established() const { return Get(FEstablished); }
  void SetEstablished(bool AValue) { Set(FEstablished, AValue); }
  std::string Token() const { return Get(FToken); }
  void SetToken(const std::string& AValue) { Set(FToken, AValue); }
  std::string ChannelName() const { return Get(FChannelName); }
  void SetChannelName(const std::string& AValue) { Set(FChannelName, AValue); }
  std::string OrvaneSessionUUID() const { return Get(FOrvaneSessionUUID); }
  void SetOrvaneSessionUUID(const std::string& AValue) { Set(FOrvaneSessionUUID, AValue); }
  std::shared_ptr<IOrvaneSession> OrvaneSession() const { return Get(FOrvaneSession); }
  void SetOrvaneSession(std::shared_ptr<IOrvaneSession> AValue) { Set(FOrvaneSession, AValue); }
  std::string FormUUID() const { return Get(FFormUUID); }
  void SetFormUUID(const std::string& AValue) { Set(FFormUUID, AValue); }

  // The session whose open-connection counter this connection raised; taken
  // back exactly once when the connection ends.
  void SetCountedSession(std::shared_ptr<IOrvaneSession> AValue) { Set(FCountedSession, AValue); }
  std::shared_ptr<IOrvaneSession> TakeCountedSession() {
    std::lock_guard<std::mutex> g(FLock);
    return std::exchange(FCountedSession, nullptr);
  }
  // Marks the connection as the one its page spoke on last (or opened
  // last): pushes for the page go to the marked one with the latest mark.
  void MarkHeard() { FHeard = FHeardCounter.fetch_add(1) + 1; }
  uint64_t Heard() const { return FHeard.load(); }
  // Whether the server's count of WebSocket connections includes this
  // one; taken back exactly once when the connection ends.
  void SetCountedWebSocket() { Set(FCountedWebSocket, true); }
  bool TakeCountedWebSocket() {
    std::lock_guard<std::mutex> g(FLock);
    return std::exchange(FCountedWebSocket, false);
  }

 private:
  template <class T>
  T Get(const T& AField) const {
    std::lock_guard<std::mutex> g(FLock);
    return AField;
  }
  template <class T>
  void Set(T& AField, const T& AValue) {
    std::lock_guard<std::mutex> g(FLock);
    AField = AValue;
  }

  mutable std::mutex FLock;
  bool FEstablished = false;
  std::string FToken, FChannelName, FOrvaneSessionUUID;
  std::shared_ptr<IOrvaneSession> FOrvaneSession;
  std::string FFormUUID;
  std::shared_ptr<IOrvaneSession> FCountedSession;
  bool FCountedWebSocket = false;
  std::atomic<uint64_t> FHeard{0};
  static inline std::atomic<uint64_t> FHeardCounter{0};
};

// The state of a connection, made on first use.
std::shared_ptr<TOrvaneWebSocketContext> ConnectionContext(net::TContext& AContext);
// Takes the page's identifiers from the request: its credentials (never the
// query's "token" or "orvanesession") and, with AWithFormUUID, the query's
// "FormUUID", which names a form of the page and proves nothing.
void FillFromRequest(TOrvaneWebSocketContext& AContext, const TOrvaneHTTPHeader& AHeader,
                     bool AWithFormUUID);

enum class TWebSocketMessageType {
  wsNone,
  wsMsgCallBack,
  wsMsgFunction,
  wsMsgProcedure,
  wsMsgText
};

// One received WebSocket text message after parsing.
struct TOrvaneWebSocketMessage {
  bool IsFormatted = false;
  std::string RawMessage;
  TWebSocketMessageType MessageType = TWebSocketMessageType::wsNone;
  std::string Name;
  std::map<std::string, std::string> Parameters;
  bool Wait = false;
};

// A message that breaks the envelope's rules (missing keys, parameters that
// are not one-pair objects, a repeated parameter name).
class EOrvaneProtocolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses a received text. Text that is not JSON gives an unformatted message;
// JSON that breaks the envelope, or nests deeper than kMaxJSONDepth, throws
// EOrvaneProtocolError.
TOrvaneWebSocketMessage FormatReceivedMesssage(const std::string& AText);

// How deep arrays and objects of JSON received from the network may nest.
// Parsed values are later copied, compared and serialised recursively; the
// bound keeps that well inside a connection thread's small stack.
constexpr int kMaxJSONDepth = 64;

// True when the arrays and objects of AText nest at most AMaxDepth deep. A
// linear scan that skips string literals; it does not check the syntax.
bool JSONDepthWithin(std::string_view AText, int AMaxDepth = kMaxJSONDepth);

// Parses JSON received from the network: a discarded value when the text is
// not JSON or nests deeper than kMaxJSONDepth.
template <class TJSON = nlohmann::json>
TJSON ParseNetworkJSON(std::string_view AText) {
  if (!JSONDepthWithin(AText)) return TJSON(TJSON::value_t::discarded);
  return TJSON::parse(AText, nullptr, false);
}

// ASCII helpers shared by the server units.
bool SameText(std::string_view A, std::string_view B);
std::string Trim(std::string_view AText);
std::string UpperCase(std::string_view AText);
// Splits at every occurrence of ASeparator (empty pieces kept).
TStringList SplitString(std::string_view AText, std::string_view ASeparator);
// The integer AText holds entirely, or ADefault.
int64_t StrToInt64Def(std::string_view AText, int64_t ADefault);

}  // namespace orvane
