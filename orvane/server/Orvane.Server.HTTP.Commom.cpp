/*
 * Implements the ASCII string helpers, the request-head parser and the answer, origin and
 * WebSocket-message helpers that the header declares. ParseHeaders reads a head line by line.
 * Lines holding ": " fill the named fields (credentials, cookies, host, content type, boundary).
 * The first line with "GET /", "POST /" or "HEAD /" sets the method, path, protocol and query
 * items. Origin checks pass from ParseOriginList through OriginFromText to NormalizedOrigin, and
 * the empty string means rejected. Received WebSocket text goes through JSONDepthWithin before the
 * JSON parser, so deep nesting throws before any recursive work.
 */
#include "orvane/server/Orvane.Server.HTTP.Commom.h"

#include <cctype>
#include <charconv>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace orvane {

// Only A–Z are folded to lower case; every other byte, including bytes above 127, must match
// exactly, and different sizes fail at once.
bool SameText(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(A[i]), b = static_cast<unsigned char>(B[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a + 32);
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b + 32);
    if (a != b) return false;
  }
  return true;
}

std::string Trim(std::string_view AText) {
  // Every byte up to and including space counts as blank (tab, CR, LF and other control bytes);
  // bytes above 127 are kept.
  size_t b = 0, e = AText.size();
  while (b < e && static_cast<unsigned char>(AText[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(AText[e - 1]) <= ' ') --e;
  return std::string(AText.substr(b, e - b));
}

std::string UpperCase(std::string_view AText) {
  std::string s(AText);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// Each separator gives a cut, so with "," the text "a,,b," gives "a", "", "b", "" and empty text
// gives one empty piece.
TStringList SplitString(std::string_view AText, std::string_view ASeparator) {
  TStringList out;
  size_t start = 0;
  for (;;) {
    size_t p = AText.find(ASeparator, start);
    if (p == std::string_view::npos) {
      out.emplace_back(AText.substr(start));
      return out;
    }
    out.emplace_back(AText.substr(start, p - start));
    start = p + ASeparator.size();
  }
}

// The whole trimmed text must be the number, so " +42 " gives 42 while "12x", "" and values beyond
// int64 give ADefault; the '+' is skipped by hand because from_chars rejects it.
int64_t StrToInt64Def(std::string_view AText, int64_t ADefault) {
  std::string t = Trim(AText);
  if (t.empty()) return ADefault;
  const char* b = t.data();
  if (*b == '+') ++b;
  int64_t v = 0;
  auto [p, ec] = std::from_chars(b, t.data() + t.size(), v);
  if (ec != std::errc() || p != t.data() + t.size()) return ADefault;
  return v;
}

// Splits each item at its first '=' and returns the value of the first matching name, so
// "FormUUID=a=b" gives "a=b"; items without '=' are skipped, and no match gives "".
std::string ValueOf(const TStringList& AList, std::string_view AName) {
  for (const std::string& item : AList) {
    size_t eq = item.find('=');
    if (eq != std::string::npos && SameText(std::string_view(item).substr(0, eq), AName))
      return item.substr(eq + 1);
  }
  return "";
}

namespace {

// The query of a URI (text after the first "?", without a fragment) split at "&".
TStringList QueryItems(std::string_view AURI) {
  size_t q = AURI.find('?');
  if (q == std::string_view::npos) return {};
  std::string_view query = AURI.substr(q + 1);
  size_t hash = query.find('#');
  if (hash != std::string_view::npos) query = query.substr(0, hash);
  // Returning early keeps "/p?" from yielding one empty item, which SplitString would give.
  if (query.empty()) return {};
  return SplitString(query, "&");
}

}  // namespace

std::string TOrvaneHTTPHeader::PathWithoutParams() const {
  // With no '?', find gives npos and substr keeps the whole path.
  return Path.substr(0, Path.find('?'));
}

std::string TOrvaneHTTPHeader::URL() const {
  return Protocol + "://" + Host + ":" + std::to_string(ServerPort) + PathWithoutParams();
}

std::string TOrvaneHTTPHeader::FullURL() const {
  return Protocol + "://" + Host + ":" + std::to_string(ServerPort) + Path;
}

// Fields are overwritten, not merged, so when a header repeats, the later line's value is kept;
// RawHeaders keeps every non-empty line in order.
void TOrvaneHTTPHeader::ParseHeaders(std::string_view AHead) {
  for (const std::string& line : SplitString(AHead, "\r\n")) {
    if (line.empty()) continue;
    RawHeaders.push_back(line);
    // Only lines holding ": " are header lines; a request line such as "GET / HTTP/1.1" has none
    // and falls through to the request-line check below.
    TStringList parts = SplitString(line, ": ");
    if (parts.size() > 1) {
      std::string name = Trim(parts[0]);
      std::string value = Trim(parts[1]);
      if (SameText(name, "pragma")) {
        Pragma = value;
      } else if (SameText(name, "cache-control")) {
        CacheControl = value;
      } else if (SameText(name, "user-agent")) {
        UserAgent = value;
      } else if (SameText(name, "origin")) {
        Origin = value;
      } else if (SameText(name, "connection")) {
        Connection = value;
      } else if (SameText(name, "upgrade")) {
        Upgrade = value;
      } else if (SameText(name, "sec-websocket-key")) {
        SecWebSocketKey = value;
      } else if (SameText(name, "accept-encoding")) {
        AcceptEncoding = value;
      } else if (SameText(name, "accept-language")) {
        AcceptLanguage = value;
      } else if (SameText(name, "content-length")) {
        ContentLength = value;
      } else if (SameText(name, kCredentialSessionHeader)) {
        CredentialSession = value;
      } else if (SameText(name, kCredentialTokenHeader)) {
        CredentialToken = value;
      } else if (SameText(name, "sec-websocket-protocol")) {
        // Each item of the list is checked for the credential prefixes, so "orvane,
        // orvane.token.abc" sets CredentialToken to "abc"; whichever of this line and the X-Orvane
        // headers comes later wins.
        for (const std::string& item : SplitString(value, ",")) {
          std::string protocol = Trim(item);
          if (protocol.rfind(kCredentialSessionProtocol, 0) == 0)
            CredentialSession = protocol.substr(kCredentialSessionProtocol.size());
          else if (protocol.rfind(kCredentialTokenProtocol, 0) == 0)
            CredentialToken = protocol.substr(kCredentialTokenProtocol.size());
        }
      } else if (SameText(name, "referer")) {
        Referer = value;
        RefererQueryParams = QueryItems(value);
      } else if (SameText(name, "host")) {
        // "example:8080" gives Host "example" and port 8080; a non-numeric port or one out of
        // 0–65535 gives 0.
        size_t colon = value.find(':');
        if (colon != std::string::npos) {
          Host = value.substr(0, colon);
          int64_t port = StrToInt64Def(std::string_view(value).substr(colon + 1), 0);
          ServerPort = (port >= 0 && port <= 65535) ? static_cast<int32_t>(port) : 0;
        }
      } else if (SameText(name, "content-type")) {
        // Keeps the media type before any parameters, e.g. "multipart/form-data" from
        // "multipart/form-data; boundary=x".
        ContentType = Trim(value.substr(0, value.find(';')));
        // Traced: `multipart/form-data; boundary="xyz"; a=b` gives rest `boundary="xyz"; a=b`,
        // then `"xyz"; a=b` after the '=', then `"xyz"` before the ';', and then xyz once the
        // quotes are stripped.
        size_t b = value.find("boundary");
        if (b != std::string::npos) {
          std::string rest = Trim(value.substr(b));
          size_t eq = rest.find('=');
          rest = eq == std::string::npos ? "" : Trim(rest.substr(eq + 1));
          rest = Trim(rest.substr(0, rest.find(';')));
          // A quoted boundary is allowed by the multipart rules.
          if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
            rest = rest.substr(1, rest.size() - 2);
          Boundary = rest;
        }
      } else if (SameText(name, "cookie")) {
        // Cookie names match exactly, with case significant; items without '=' are skipped, and
        // the browser key is kept only when it has the form ValidBrowserKey demands.
        for (const std::string& item : SplitString(value, ";")) {
          size_t eq = item.find('=');
          if (eq == std::string::npos) continue;
          std::string cname = Trim(item.substr(0, eq));
          std::string cvalue = Trim(item.substr(eq + 1));
          if (cname == "Vexlo_Token")
            Token = cvalue;
          else if (cname == "Vexlo_OrvaneSession")
            OrvaneSession = cvalue;
          else if (cname == "Vexlo_ReloadPage")
            ReloadPage = SameText(cvalue, "true");
          else if (cname == kBrowserCookie && ValidBrowserKey(cvalue))
            BrowserKey = cvalue;
        }
      }
      // A header line never reaches the request-line check, even when its value holds "GET /".
      continue;
    }
    // Only the first request line counts: a later line cannot replace the
    // method or path of the request.
    if (RequestLineFound) continue;
    // The method is found as a substring anywhere in the line, tried in the order GET, POST, HEAD.
    if (line.find("GET /") != std::string::npos) {
      WebMethod = TWebMethod::wmtGET;
    } else if (line.find("POST /") != std::string::npos) {
      WebMethod = TWebMethod::wmtPOST;
    } else if (line.find("HEAD /") != std::string::npos) {
      WebMethod = TWebMethod::wmtHEAD;
    } else {
      continue;
    }
    RequestLineFound = true;
    // For "GET /a?b=1 HTTP/1.1", start is the space before '/', Path becomes "/a?b=1" and rest
    // becomes " HTTP/1.1".
    size_t start = line.find(" /");
    size_t end = start == std::string::npos ? std::string::npos : line.find(' ', start + 1);
    if (start != std::string::npos) {
      Path = line.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    }
    // Protocol keeps its earlier value when no version token follows the path.
    std::string rest = end == std::string::npos ? "" : UpperCase(line.substr(end));
    if (rest.find("HTTP/") != std::string::npos)
      Protocol = "http";
    else if (rest.find("HTTPS/") != std::string::npos)
      Protocol = "https";
    // The query items are taken from the path just stored, so they always match Path.
    QueryParams = QueryItems(Path);
  }
}

// Unlike ParseHeaders, this splits at the first ':' without needing a following space, so it also
// finds lines the parser skipped.
std::string TOrvaneHTTPHeader::HeaderValue(std::string_view AName) const {
  for (const std::string& line : RawHeaders) {
    size_t colon = line.find(':');
    if (colon != std::string::npos && SameText(Trim(line.substr(0, colon)), AName))
      return Trim(line.substr(colon + 1));
  }
  return "";
}

// Built once per cache policy; the head's closing blank line is left for the caller to add.
std::string FixedLines(std::string_view ACacheControl) {
  std::string lines = "Connection: Close\r\nServer: OrvaneServer with Vexlo Framework Server\r\n";
  // An empty ACacheControl leaves out the Cache-Control line entirely.
  if (!ACacheControl.empty()) lines += "Cache-Control: " + std::string(ACacheControl) + "\r\n";
  lines += "Content-Security-Policy: " + std::string(kContentSecurityPolicy) + "\r\n";
  lines +=
      "X-Frame-Options: SAMEORIGIN\r\nX-Content-Type-Options: nosniff\r\n"
      "Referrer-Policy: no-referrer\r\n";
  return lines;
}

std::string SetCookieLine(const TOrvaneCookie& ACookie, const TOrvaneHTTPHeader& ARequest) {
  std::string line = "Set-Cookie: " + ACookie.Name + "=";
  // Clearing sends an empty value with an expiry in the past; the path goes along because a
  // browser replaces only a cookie with the same name and path.
  if (ACookie.Clear)
    line += "; expires=Thu, 01 Jan 1970 00:00:00 UTC; path=" + ACookie.Path;
  else
    line += ACookie.Value + "; Path=" + ACookie.Path;
  if (!ACookie.ScriptReadable) line += "; HttpOnly";
  line += ACookie.SameSiteLax ? "; SameSite=Lax" : "; SameSite=Strict";
  // Secure is added only for requests that came over TLS, so on plain HTTP the cookie still
  // reaches the server.
  if (ARequest.ReachedOverTLS) line += "; Secure";
  return line + "\r\n";
}

namespace {

std::string LowerCase(std::string_view AText) {
  std::string s(AText);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

bool HostCharacter(char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '.' ||
         C == '-' || C == '_';
}

}  // namespace

std::string NormalizedOrigin(std::string_view AScheme, std::string_view AHostPort) {
  std::string scheme = LowerCase(AScheme);
  if (scheme != "http" && scheme != "https") return "";
  // Host and port: an IPv6 literal (hexadecimal digits, colons and dots
  // between brackets) or a name of letters, digits, ".", "-" and "_".
  std::string_view host = AHostPort, rest;
  if (!host.empty() && host.front() == '[') {
    size_t close = host.find(']');
    // close < 2 rejects "[]", which has nothing between its brackets.
    if (close == std::string_view::npos || close < 2) return "";
    for (char c : host.substr(1, close - 1))
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return "";
    // For "[::1]:8443", rest is ":8443" and host keeps its brackets.
    rest = host.substr(close + 1);
    host = host.substr(0, close + 1);
  } else {
    size_t colon = host.find(':');
    if (colon != std::string_view::npos) {
      rest = host.substr(colon);
      host = host.substr(0, colon);
    }
    if (host.empty()) return "";
    for (char c : host)
      if (!HostCharacter(c)) return "";
  }
  std::string origin = scheme + "://" + LowerCase(host);
  if (rest.empty()) return origin;
  std::string_view port = rest.substr(1);
  // The port must be one to five digits after a ':', so "host:" and "host:123456" are rejected
  // before the range check.
  if (rest[0] != ':' || port.empty() || port.size() > 5) return "";
  for (char c : port)
    if (c < '0' || c > '9') return "";
  int64_t number = StrToInt64Def(port, -1);
  if (number < 1 || number > 65535) return "";
  // The scheme's default port is dropped, as browsers write origins.
  if ((scheme == "http" && number == 80) || (scheme == "https" && number == 443)) return origin;
  return origin + ":" + std::to_string(number);
}

std::string OriginFromText(std::string_view AText) {
  std::string_view text = AText;
  size_t sep = text.find("://");
  if (sep == std::string_view::npos) return "";
  std::string_view rest = text.substr(sep + 3);
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  if (rest.find_first_of("/?#@ ") != std::string_view::npos) return "";
  return NormalizedOrigin(text.substr(0, sep), rest);
}

// Blank items are skipped, so "a, ,b" is accepted; the first item that is not an origin stops the
// whole list with an exception.
std::vector<std::string> ParseOriginList(const std::string& AList) {
  std::vector<std::string> origins;
  for (const std::string& item : SplitString(AList, ",")) {
    std::string text = Trim(item);
    if (text.empty()) continue;
    std::string origin = OriginFromText(text);
    if (origin.empty())
      throw std::invalid_argument("Origem inválida: \"" + text +
                                  "\" (use esquema, nome e porta, como "
                                  "https://ouvidoria.prefeitura.example:8443)");
    origins.push_back(origin);
  }
  return origins;
}

// Existing data of another type is replaced by a fresh context, as is missing data.
std::shared_ptr<TOrvaneWebSocketContext> ConnectionContext(net::TContext& AContext) {
  auto data = std::dynamic_pointer_cast<TOrvaneWebSocketContext>(AContext.Data());
  if (!data) {
    data = std::make_shared<TOrvaneWebSocketContext>();
    AContext.SetData(data);
  }
  return data;
}

// Credentials are set even when empty, which clears values from an earlier request on the same
// context.
void FillFromRequest(TOrvaneWebSocketContext& AContext, const TOrvaneHTTPHeader& AHeader,
                     bool AWithFormUUID) {
  AContext.SetToken(AHeader.CredentialToken);
  AContext.SetOrvaneSessionUUID(AHeader.CredentialSession);
  if (AWithFormUUID) AContext.SetFormUUID(ValueOf(AHeader.QueryParams, "FormUUID"));
}

std::string RefusalAnswer(const std::string& AStatus) {
  // The last CRLF ends the head; kFixedLines brings the no-store policy and the security headers.
  return "HTTP/1.1 " + AStatus + "\r\nContent-Length: 0\r\n" + kFixedLines + "\r\n";
}

// Exactly kBrowserKeyLength ASCII letters; digits and other bytes fail.
bool ValidBrowserKey(std::string_view AKey) {
  if (AKey.size() != kBrowserKeyLength) return false;
  for (char c : AKey)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

// Inside a string, a backslash skips the next byte so that \" does not end it; a closer at depth 0
// is ignored. Traced with AMaxDepth 1: "[[1]]" fails at its second '['.
bool JSONDepthWithin(std::string_view AText, int AMaxDepth) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < AText.size(); ++i) {
    char c = AText[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > AMaxDepth) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

// Blank text, or text the parser rejects, returns an unformatted message holding only RawMessage;
// the depth check comes first so deep text never reaches the recursive parser.
TOrvaneWebSocketMessage FormatReceivedMesssage(const std::string& AText) {
  using json = nlohmann::ordered_json;
  TOrvaneWebSocketMessage m;
  m.RawMessage = AText;
  if (Trim(AText).empty()) return m;
  if (!JSONDepthWithin(AText))
    throw EOrvaneProtocolError("Mensagem inválida: JSON aninhado além de " +
                               std::to_string(kMaxJSONDepth) + " níveis");
  json j = json::parse(AText, nullptr, false);
  if (j.is_discarded()) return m;
  m.IsFormatted = true;
  // Strings are taken without quotes and other values as compact JSON, so "wait": true and "wait":
  // "TRUE" both give Wait true.
  auto text = [](const json& v) -> std::string {
    if (v.is_string()) return v.get<std::string>();
    return v.dump(-1, ' ', false, json::error_handler_t::replace);
  };
  if (!j.is_object()) throw EOrvaneProtocolError("Mensagem inválida: não é um objeto JSON");
  for (const char* key : {"name", "type", "wait"})
    if (!j.contains(key))
      throw EOrvaneProtocolError(std::string("Mensagem inválida: falta \"") + key + "\"");
  m.Name = text(j["name"]);
  std::string type = text(j["type"]);
  // A type matching none of the four names leaves MessageType at wsNone rather than failing.
  if (SameText(type, "CallBack"))
    m.MessageType = TWebSocketMessageType::wsMsgCallBack;
  else if (SameText(type, "Procedure"))
    m.MessageType = TWebSocketMessageType::wsMsgProcedure;
  else if (SameText(type, "Function"))
    m.MessageType = TWebSocketMessageType::wsMsgFunction;
  else if (SameText(type, "Text"))
    m.MessageType = TWebSocketMessageType::wsMsgText;
  if (j.contains("parameters")) {
    const json& params = j["parameters"];
    if (!params.is_array())
      throw EOrvaneProtocolError("Mensagem inválida: \"parameters\" não é uma lista");
    // Each parameter must be a non-empty object, and only its first key as written counts;
    // {"a":1,"b":2} gives just a = "1".
    for (const json& p : params) {
      if (!p.is_object() || p.empty())
        throw EOrvaneProtocolError("Mensagem inválida: parâmetro sem nome e valor");
      auto first = p.begin();
      // emplace refuses an existing key, so a repeated name throws instead of replacing the first
      // value.
      if (!m.Parameters.emplace(first.key(), text(first.value())).second)
        throw EOrvaneProtocolError("Mensagem inválida: parâmetro repetido \"" + first.key() + "\"");
    }
  }
  m.Wait = SameText(text(j["wait"]), "true");
  return m;
}

}  // namespace orvane
