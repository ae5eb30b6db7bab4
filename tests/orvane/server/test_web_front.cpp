// The web front as a hostile page sees it, over real sockets: every kind of
// answer carries the security headers (and is kept by no browser unless it is
// a public file); the WebSocket, grid data and uploads refuse pages of other
// origins, behind a trusted proxy by the origin it serves; cookies are Secure
// exactly when the browser came over TLS. Also how origins are read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>

#include "orvane/server/Orvane.Assets.h"
#include "orvane/server/Orvane.BaseClass.h"
#include "tests/orvane/server/OrvaneTestSupport.h"

using namespace orvane;
using orvanetest::TTestSession;
using testnet::TClient;
namespace fs = std::filesystem;

namespace {

// The head of an answer as name (lower case) to its values, in order; the
// status line under "".
std::multimap<std::string, std::string> HeadOf(const std::string& AAnswer) {
  std::multimap<std::string, std::string> head;
  std::string text = AAnswer.substr(0, AAnswer.find("\r\n\r\n"));
  size_t at = 0;
  for (bool first = true; at <= text.size(); first = false) {
    size_t end = text.find("\r\n", at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (first) {
      head.emplace("", line);
    } else {
      size_t colon = line.find(": ");
      std::string name = line.substr(0, colon);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      head.emplace(name, colon == std::string::npos ? "" : line.substr(colon + 2));
    }
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return head;
}

std::vector<std::string> Values(const std::multimap<std::string, std::string>& AHead,
                                const std::string& AName) {
  std::vector<std::string> values;
  auto [b, e] = AHead.equal_range(AName);
  for (auto it = b; it != e; ++it) values.push_back(it->second);
  return values;
}

std::string Multipart(const std::string& AFileName, const std::string& AContent) {
  return "--b\r\nContent-Disposition: form-data; name=\"fileInput\"; filename=\"" + AFileName +
         "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + AContent + "\r\n--b--\r\n";
}

class WebFront : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = testnet::TempDir("tamblo-webfront");
    Root = Dir / "wwwroot";
    fs::create_directories(Root);
    std::ofstream(Root / "ola.txt") << "Olá";
    Engine = std::make_unique<TOrvaneBaseClass>();
    Engine->SetServerController(std::make_shared<orvanetest::TTestController>());
    Engine->GetOptions().SetRootDirectory(Root.string() + "/");
    Engine->INIConfig().SetFileName((Dir / "Config.ini").string());
    Engine->OrvaneServerTCP().DefaultBindAddress = "127.0.0.1";
    Engine->SetServerPort(0);
    Session = std::make_shared<TTestSession>("U1", "T1", (Root / "temp/Sessions/U1/").string());
    Engine->AddSession(Session);
    std::ofstream(Dir / "relatorio.pdf") << "%PDF";
    Session->Downloads["KEY"] = (Dir / "relatorio.pdf").string();
    // The engine's handlers, as the page producer wires them.
    Engine->GetHTML = [](TOrvaneHTTPRequest&, TOrvaneHTTPResponse& r, TOrvaneWebSocketContext&) {
      r.Content = "<html></html>";
    };
    Engine->RESTData = [this](TOrvaneHTTPRequest& q, TOrvaneHTTPResponse& r,
                              TOrvaneWebSocketContext&) {
      ++GridCalls;
      r.ContentType = "application/json";
      r.Content = q.Header.Content.empty() ? R"({"rows":[]})" : R"({"status":"ok"})";
    };
    Engine->DownloadData = [this](TOrvaneHTTPRequest& q, TOrvaneHTTPResponse& r,
                                  TOrvaneWebSocketContext&) {
      r.FileName = Session->Downloads[ValueOf(q.Header.QueryParams, "file")];
    };
    Engine->GetFile = [](const std::string& f, std::string&, std::string& content,
                         std::string& redirect, std::string& mime) {
      if (f.find("orvanegrid.js") != std::string::npos) {
        content = "grade();";
        mime = "application/javascript";
      } else if (f.find("favicon.ico") != std::string::npos) {
        redirect = "/img/favicon.png";
      }
    };
  }
  void Start() {
    Engine->StartServer();
    Port = Engine->OrvaneServerTCP().BoundPort();
    Self = "http://127.0.0.1:" + std::to_string(Port);
  }
  void TearDown() override {
    Engine->StopServer();
    Engine.reset();
    fs::remove_all(Dir);
  }
  std::string Ask(const std::string& ARaw, SSL_CTX* ATLS = nullptr) {
    TClient c(Port, ATLS);
    c.TrySend(ARaw);
    return c.ReadAll();
  }
  // A request of AMethod for APath with the extra header lines AHeaders
  // ("Name: value\r\n" each) and a body.
  std::string Request(const std::string& AMethod, const std::string& APath,
                      const std::string& AHeaders = "", const std::string& ABody = "") {
    return AMethod + " " + APath + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(Port) + "\r\n" +
           AHeaders +
           (ABody.empty() ? "" : "Content-Length: " + std::to_string(ABody.size()) + "\r\n") +
           "\r\n" + ABody;
  }
  std::string Upload(const std::string& AHeaders, const std::string& AFileName = "a.pdf") {
    return Request("POST", "/vexlo/upload?FormUUID=F1",
                   "Content-Type: multipart/form-data; boundary=b\r\n" +
                       orvanetest::CredentialHeaders("T1", "U1") + AHeaders,
                   Multipart(AFileName, "conteudo"));
  }
  std::string Upgrade(const std::string& AHeaders) {
    return "GET /websocket/connectionparams HTTP/1.1\r\nHost: "
           "127.0.0.1:" +
           std::to_string(Port) +
           "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
           orvanetest::CredentialProtocols("T1", "U1") + AHeaders + "\r\n";
  }
  // The head of an upgrade's answer (the connection stays open when it is
  // accepted).
  std::string UpgradeHead(const std::string& AHeaders, SSL_CTX* ATLS = nullptr) {
    TClient c(Port, ATLS);
    c.TrySend(Upgrade(AHeaders));
    return c.ReadHead();
  }

  fs::path Dir, Root;
  std::unique_ptr<TOrvaneBaseClass> Engine;
  std::shared_ptr<TTestSession> Session;
  std::atomic<int> GridCalls{0};
  int Port = 0;
  std::string Self;
};

}  // namespace

TEST(OrvaneOrigins, OriginsAreReadAsBrowsersWriteThem) {
  struct {
    std::string Scheme, Host, Origin;
  } served[] = {
      {"http", "127.0.0.1:8888", "http://127.0.0.1:8888"},
      {"HTTPS", "Ouvidoria.Example:443", "https://ouvidoria.example"},
      {"http", "ouvidoria.example:80", "http://ouvidoria.example"},
      {"https", "ouvidoria.example:80", "https://ouvidoria.example:80"},
      {"http", "[::1]:8888", "http://[::1]:8888"},
      {"http", "[::1]", "http://[::1]"},
      {"http", "h", "http://h"},
      {"http", "", ""},
      {"http", "h:", ""},
      {"http", "h:0", ""},
      {"http", "h:65536", ""},
      {"http", "h:80a", ""},
      {"http", "evil.example/x", ""},
      {"http", "a b", ""},
      {"http", "[::1", ""},
      {"http", "[zz]:1", ""},
      {"ftp", "h", ""},
  };
  for (const auto& c : served)
    EXPECT_EQ(NormalizedOrigin(c.Scheme, c.Host), c.Origin) << c.Scheme << " " << c.Host;
  struct {
    std::string Text, Origin;
  } written[] = {
      {"https://ouvidoria.example", "https://ouvidoria.example"},
      {"https://ouvidoria.example/", "https://ouvidoria.example"},
      {"HTTP://LOCALHOST:8888", "http://localhost:8888"},
      {"null", ""},
      {"", ""},
      {"https://ouvidoria.example/pagina", ""},
      {"https://user@ouvidoria.example", ""},
      {"file://", ""},
      {"ws://ouvidoria.example", ""},
  };
  for (const auto& c : written) EXPECT_EQ(OriginFromText(c.Text), c.Origin) << c.Text;
  EXPECT_EQ(ParseOriginList(" https://a.example , http://b.example:8080,"),
            (std::vector<std::string>{"https://a.example", "http://b.example:8080"}));
  EXPECT_THROW(ParseOriginList("https://a.example, a.example"), std::invalid_argument);
  // The option takes the same list and says what is wrong.
  TOrvaneOptions options;
  EXPECT_THROW(options.SetAllowedOrigins("null"), EOrvaneError);
  options.SetAllowedOrigins("https://a.example");
  EXPECT_EQ(options.AllowedOrigins(), "https://a.example");
}

// Each kind of answer, read as a browser reads it: the policy exactly once,
// framing by this origin only, no type guessing, no Referer, and what a
// browser may keep of it.
TEST_F(WebFront, EveryKindOfAnswerCarriesTheSecurityHeaders) {
  Session->Form.Limits = TOrvaneUploadLimits{1, 16, 0, {"pdf"}};
  Start();
  const std::string version = FindOrvaneAsset("orvanegrid.js")->Version;
  const std::string foreign = "Origin: http://outro.example\r\n";
  const std::string keptAYear = "public, max-age=31536000, immutable";
  struct {
    std::string Kind;
    std::string Raw;
    std::string Status;  // the start of the status line
    std::string Cache;   // the Cache-Control value; empty: none
  } cases[] = {
      {"page", Request("GET", "/"), "HTTP/1.1 200", "no-store"},
      {"file under the web root", Request("GET", "/ola.txt"), "HTTP/1.1 200", ""},
      {"built-in file", Request("GET", "/js/orvanegrid.js"), "HTTP/1.1 200", ""},
      {"built-in file by its version", Request("GET", "/js/orvanegrid.js?v=" + version),
       "HTTP/1.1 200", keptAYear},
      {"redirect", Request("GET", "/favicon.ico"), "HTTP/1.1 302", "no-store"},
      {"grid rows",
       Request("GET", "/rest/json/jqgrid/get?FormUUID=F1&eventid=E", orvanetest::CredentialHeaders("T1", "U1")),
       "HTTP/1.1 200", "no-store"},
      {"grid post",
       Request("POST", "/rest/json/jqgrid/post?FormUUID=F1&eventid=E", orvanetest::CredentialHeaders("T1", "U1"),
               "{\"NOME\":\"x\"}"),
       "HTTP/1.1 200", "no-store"},
      {"download", Request("GET", "/vexlo/download?file=KEY"),
       "HTTP/1.1 200", "no-store"},
      {"health", Request("GET", "/health"), "HTTP/1.1 200", "no-store"},
      {"health head", Request("HEAD", "/health"), "HTTP/1.1 200", "no-store"},
      {"reconnect probe", Request("HEAD", "/reconnect", orvanetest::CredentialHeaders("T1", "U1")), "HTTP/1.1 202",
       "no-store"},
      {"reconnect probe refused", Request("HEAD", "/reconnect", orvanetest::CredentialHeaders("T9", "U1")),
       "HTTP/1.1 401", "no-store"},
      {"upload", Upload(""), "HTTP/1.1 200", "no-store"},
      {"upload refused", Upload("", "a.exe"), "HTTP/1.1 415", "no-store"},
      {"upload too large",
       Request("POST", "/vexlo/upload?FormUUID=F1",
               "Content-Type: multipart/form-data; boundary=b\r\n" + orvanetest::CredentialHeaders("T1", "U1"),
               Multipart("a.pdf", std::string(40, 'x'))),
       "HTTP/1.1 413", "no-store"},
      {"other origin refused", Upgrade(foreign), "HTTP/1.1 403", "no-store"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    std::string answer = Ask(c.Raw);
    auto head = HeadOf(answer);
    ASSERT_EQ(Values(head, "").size(), 1u) << answer;
    EXPECT_EQ(Values(head, "").front().rfind(c.Status, 0), 0u) << answer.substr(0, 300);
    EXPECT_EQ(Values(head, "content-security-policy"),
              std::vector<std::string>{std::string(kContentSecurityPolicy)});
    EXPECT_EQ(Values(head, "x-frame-options"), std::vector<std::string>{"SAMEORIGIN"});
    EXPECT_EQ(Values(head, "x-content-type-options"), std::vector<std::string>{"nosniff"});
    EXPECT_EQ(Values(head, "referrer-policy"), std::vector<std::string>{"no-referrer"});
    EXPECT_EQ(Values(head, "cache-control"),
              c.Cache.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Cache});
  }
  // The policy: nothing from other hosts, no framing by them.
  for (const char* directive :
       {"default-src 'self'", "script-src 'self' ", "connect-src 'self'", "frame-ancestors 'self'",
        "object-src 'none'", "base-uri 'self'", "form-action 'self'"})
    EXPECT_NE(std::string(kContentSecurityPolicy).find(directive), std::string::npos) << directive;
  for (const char* anyHost : {"*", "http:", "https:", "ws:", "wss:"})
    EXPECT_EQ(std::string(kContentSecurityPolicy).find(std::string(" ") + anyHost),
              std::string::npos)
        << anyHost;
  // So is a node on its way down.
  Engine->OrvaneServerTCP().Draining = true;
  auto busy = HeadOf(Ask(Request("GET", "/")));
  EXPECT_EQ(Values(busy, "").front().rfind("HTTP/1.1 503", 0), 0u);
  EXPECT_EQ(Values(busy, "cache-control"), std::vector<std::string>{"no-store"});
  EXPECT_EQ(Values(busy, "content-security-policy").size(), 1u);
  Engine->OrvaneServerTCP().Draining = false;
}

// A page of another site may not open a page's WebSocket, post to its grid,
// upload to it or read its grid rows; a request without Origin comes from no
// browser page (browsers name the origin on all of these) and is served.
TEST_F(WebFront, SameOriginRoutesRefuseOtherOrigins) {
  Start();
  const std::string port = std::to_string(Port);
  struct TCase {
    std::string Kind;
    std::string Headers;
    bool Accepted;
  };
  const std::vector<TCase> cases = {
      {"no Origin", "", true},
      {"same origin", "Origin: " + Self + "\r\n", true},
      {"same origin, other case", "Origin: HTTP://127.0.0.1:" + port + "\r\n", true},
      {"other host", "Origin: http://outro.example\r\n", false},
      {"other host with this port", "Origin: http://outro.example:" + port + "\r\n", false},
      {"other port", "Origin: http://127.0.0.1:1\r\n", false},
      {"other scheme", "Origin: https://127.0.0.1:" + port + "\r\n", false},
      {"opaque origin", "Origin: null\r\n", false},
      {"not an origin", "Origin: http://127.0.0.1:" + port + "/x\r\n", false},
      // An untrusted client cannot choose the origin it is measured by.
      {"forwarded by no trusted proxy",
       "Origin: https://outro.example\r\nX-Forwarded-Proto: https\r\n"
       "X-Forwarded-Host: outro.example\r\n",
       false},
  };
  struct TRoute {
    std::string Name;
    std::function<bool(const std::string& AHeaders)> Accepted;
  };
  const std::vector<TRoute> routes = {
      {"websocket",
       [&](const std::string& AHeaders) {
         return UpgradeHead(AHeaders).rfind("HTTP/1.1 101", 0) == 0;
       }},
      {"grid post",
       [&](const std::string& AHeaders) {
         int before = GridCalls;
         std::string answer =
             Ask(Request("POST", "/rest/json/jqgrid/post?FormUUID=F1&eventid=E",
                         orvanetest::CredentialHeaders("T1", "U1") + AHeaders, "{\"NOME\":\"x\"}"));
         EXPECT_EQ(GridCalls - before, answer.rfind("HTTP/1.1 200", 0) == 0 ? 1 : 0);
         return answer.rfind("HTTP/1.1 200", 0) == 0;
       }},
      {"grid rows",
       [&](const std::string& AHeaders) {
         return Ask(Request("GET", "/rest/json/jqgrid/get?FormUUID=F1&eventid=E",
                            orvanetest::CredentialHeaders("T1", "U1") + AHeaders))
                    .rfind("HTTP/1.1 200", 0) == 0;
       }},
      {"upload",
       [&](const std::string& AHeaders) {
         size_t before = Session->Form.Uploads.size();
         std::string answer = Ask(Upload(AHeaders, "origem.pdf"));
         bool ok = answer.rfind("HTTP/1.1 200", 0) == 0;
         if (!ok) {
           EXPECT_EQ(answer.rfind("HTTP/1.1 403 Forbidden\r\n", 0), 0u) << answer;
           EXPECT_NE(answer.find("\r\n\r\nOrigem não permitida."), std::string::npos);
         }
         EXPECT_EQ(Session->Form.Uploads.size() - before, ok ? 1u : 0u);
         return ok;
       }},
  };
  for (const TRoute& route : routes)
    for (const TCase& c : cases) {
      SCOPED_TRACE(route.Name + ": " + c.Kind);
      EXPECT_EQ(route.Accepted(c.Headers), c.Accepted);
    }
  // The refused uploads left nothing in the session's folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(Session->PathSession()), {}), 3);
  EXPECT_EQ(Session->Form.Uploads.size(), 3u);

  // More origins may be allowed; each by its whole origin.
  Engine->OrvaneServerTCP().SetAllowedOrigins({"https://ouvidoria.example"});
  EXPECT_TRUE(routes[0].Accepted("Origin: https://ouvidoria.example\r\n"));
  EXPECT_TRUE(routes[0].Accepted("Origin: https://OUVIDORIA.example:443\r\n"));
  EXPECT_FALSE(routes[0].Accepted("Origin: http://ouvidoria.example\r\n"));
  EXPECT_FALSE(routes[0].Accepted("Origin: https://ouvidoria.example.evil\r\n"));

  // Behind a trusted proxy, the origin is the one it serves (its scheme and
  // the browser's Host, or the host it forwards), not the node's own.
  Engine->OrvaneServerTCP().SetTrustedProxies({"127.0.0.1"});
  const std::string proxied = "X-Forwarded-Proto: https\r\n";
  auto upgradeAs = [&](const std::string& AHost, const std::string& AHeaders) {
    std::string raw = Upgrade(AHeaders);
    raw.replace(raw.find("Host: 127.0.0.1:" + port), 16 + port.size(), "Host: " + AHost);
    TClient c(Port);
    c.TrySend(raw);
    return c.ReadHead().rfind("HTTP/1.1 101", 0) == 0;
  };
  EXPECT_TRUE(upgradeAs("tamblo.example", proxied + "Origin: https://tamblo.example\r\n"));
  EXPECT_TRUE(
      upgradeAs("tamblo.example:8443", proxied + "Origin: https://tamblo.example:8443\r\n"));
  EXPECT_FALSE(upgradeAs("tamblo.example", proxied + "Origin: http://tamblo.example\r\n"));
  EXPECT_FALSE(upgradeAs("tamblo.example", proxied + "Origin: " + Self + "\r\n"));
  EXPECT_TRUE(upgradeAs("10.0.0.5:8881", proxied + "X-Forwarded-Host: tamblo.example\r\n" +
                                             "Origin: https://tamblo.example\r\n"));
  EXPECT_FALSE(upgradeAs("tamblo.example",
                         "X-Forwarded-Proto: gopher\r\n"
                         "Origin: gopher://tamblo.example\r\n"));
}

// The node cookie is for no script and no other site; it is Secure exactly
// when the browser came over TLS (to this server, or to the trusted proxy in
// front of it). The reload cookies the page's script wrote are cleared with
// the same attributes.
TEST_F(WebFront, CookiesAreSecureOnlyBehindTLS) {
  std::string cert, key;
  testnet::MakeCertificate(Dir / "tls", cert, key);
  Engine->GetOptions().SetNodeName("no1");
  Start();
  // The browser's key (a cookie of its own, Lax) follows the same rule for
  // Secure; the others are compared whole.
  auto cookies = [&](const std::string& AHeaders, SSL_CTX* ATLS = nullptr) {
    std::vector<std::string> all =
        Values(HeadOf(Ask(Request("GET", "/", AHeaders), ATLS)), "set-cookie");
    std::vector<std::string> others;
    bool secure = false;
    for (const std::string& c : all) {
      if (c.rfind("Vexlo_Browser=", 0) == 0) {
        EXPECT_NE(c.find("; HttpOnly; SameSite=Lax"), std::string::npos) << c;
        secure = c.ends_with("; Secure");
      } else {
        others.push_back(c);
      }
    }
    if (!others.empty()) {
      EXPECT_EQ(secure, others.front().ends_with("; Secure"));
    }
    return others;
  };
  const std::string plain = "tamblo_node=no1; Path=/; HttpOnly; SameSite=Strict";
  EXPECT_EQ(cookies(""), std::vector<std::string>{plain});
  // An untrusted client's word about TLS is ignored.
  EXPECT_EQ(cookies("X-Forwarded-Proto: https\r\n"), std::vector<std::string>{plain});
  Engine->OrvaneServerTCP().SetTrustedProxies({"127.0.0.1"});
  EXPECT_EQ(cookies("X-Forwarded-Proto: https\r\n"), std::vector<std::string>{plain + "; Secure"});
  EXPECT_EQ(cookies("X-Forwarded-Proto: http\r\n"), std::vector<std::string>{plain});
  EXPECT_EQ(
      cookies("X-Forwarded-Proto: https\r\nCookie: Vexlo_Token=T1; Vexlo_OrvaneSession=U1; "
              "Vexlo_ReloadPage=true\r\n"),
      (std::vector<std::string>{
          plain + "; Secure",
          "Vexlo_Token=; expires=Thu, 01 Jan 1970 00:00:00 UTC; path=/; SameSite=Strict; Secure",
          "Vexlo_OrvaneSession=; expires=Thu, 01 Jan 1970 00:00:00 UTC; path=/; SameSite=Strict; "
          "Secure",
          "Vexlo_ReloadPage=; expires=Thu, 01 Jan 1970 00:00:00 UTC; path=/; SameSite=Strict; "
          "Secure"}));
  Engine->OrvaneServerTCP().SetTrustedProxies({});

  // The node's own TLS.
  Engine->StopServer();
  Engine->GetOptions().SetUseSSL(true);
  Engine->SSLOptions().CertFile = cert;
  Engine->SSLOptions().KeyFile = key;
  Start();
  SSL_CTX* tls = testnet::ClientContext(TLS1_2_VERSION, TLS1_3_VERSION);
  EXPECT_EQ(cookies("", tls), std::vector<std::string>{plain + "; Secure"});
  // Its origin is https.
  const std::string port = std::to_string(Port);
  EXPECT_EQ(UpgradeHead("Origin: https://127.0.0.1:" + port + "\r\n", tls).rfind("HTTP/1.1 101", 0),
            0u);
  EXPECT_EQ(UpgradeHead("Origin: http://127.0.0.1:" + port + "\r\n", tls).rfind("HTTP/1.1 403", 0),
            0u);
  SSL_CTX_free(tls);
}
