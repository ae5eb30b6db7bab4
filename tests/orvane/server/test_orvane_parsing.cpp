// Request heads, messages, MIME types, frames and multipart bodies, parsed
// without a network.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "orvane/server/Orvane.Server.HTTP.Commom.h"
#include "orvane/server/Orvane.Server.Multipart.h"
#include "orvane/server/Orvane.Server.TCP.h"
#include "orvane/server/Orvane.Server.WebSocket.h"
#include "tests/orvane/server/OrvaneTestSupport.h"

using namespace orvane;

namespace {
// Parses one header block into a fresh header object, so no state from an earlier case carries
// over.
TOrvaneHTTPHeader Parse(const std::string& AHead) {
  TOrvaneHTTPHeader h;
  h.ParseHeaders(AHead);
  return h;
}
}  // namespace

// The path keeps its query string. The protocol word is matched without regard to case, and
// "HTTPS" gives "https".
TEST(HTTPHeader, RequestLineMethodPathProtocolAndQuery) {
  struct Case {
    std::string Line;
    TWebMethod Method;
    std::string Path, Protocol;
  } cases[] = {
      {"GET /a/b.css?x=1&y=2 HTTP/1.1", TWebMethod::wmtGET, "/a/b.css?x=1&y=2", "http"},
      {"POST /vexlo/upload?token=T HTTP/1.0", TWebMethod::wmtPOST, "/vexlo/upload?token=T", "http"},
      {"HEAD /reconnect?token=T&&orvanesession=U http/1.1", TWebMethod::wmtHEAD,
       "/reconnect?token=T&&orvanesession=U", "http"},
      {"GET / HTTPS/1.1", TWebMethod::wmtGET, "/", "https"},
  };
  for (const Case& c : cases) {
    TOrvaneHTTPHeader h = Parse(c.Line + "\r\nHost: x:1\r\n");
    EXPECT_TRUE(h.RequestLineFound) << c.Line;
    EXPECT_EQ(h.WebMethod, c.Method) << c.Line;
    EXPECT_EQ(h.Path, c.Path) << c.Line;
    EXPECT_EQ(h.Protocol, c.Protocol) << c.Line;
  }
  // The query is split on '&', the empty piece from "&&" is skipped, and key lookup ignores case.
  TOrvaneHTTPHeader h = Parse("GET /p?token=abc&orvanesession=U1&&FormUUID=F HTTP/1.1\r\n");
  EXPECT_EQ(ValueOf(h.QueryParams, "token"), "abc");
  EXPECT_EQ(ValueOf(h.QueryParams, "ORVANESESSION"), "U1");
  EXPECT_EQ(ValueOf(h.QueryParams, "formuuid"), "F");
  EXPECT_EQ(h.PathWithoutParams(), "/p");
  // Only the request line was given, so exactly one raw header is kept.
  EXPECT_EQ(h.RawHeaders.size(), 1u);
}

// PUT is not a recognised method, so no request line is found. Only the first line may be the
// request line, so a later header that looks like one is ignored.
TEST(HTTPHeader, NoRequestLineAndOnlyTheFirstCounts) {
  EXPECT_FALSE(Parse("PUT /x HTTP/1.1\r\nHost: a:1\r\n").RequestLineFound);
  TOrvaneHTTPHeader h = Parse("GET /first HTTP/1.1\r\nX:POST /vexlo/upload HTTP/1.1\r\n");
  EXPECT_EQ(h.Path, "/first");
  EXPECT_EQ(h.WebMethod, TWebMethod::wmtGET);
}

// Header names are matched in any case, while values keep their own case.
TEST(HTTPHeader, HeaderNamesInAnyCase) {
  TOrvaneHTTPHeader h = Parse(
      "GET /websocket/connectionparams HTTP/1.1\r\nSEC-WEBSOCKET-KEY: k==\r\nupgrade: WebSocket\r\n"
      "CONNECTION: Upgrade\r\nuser-agent: Navegador/1.0\r\nORIGIN: http://o\r\n"
      "Accept-encoding: gzip\r\naccept-LANGUAGE: pt-BR\r\nPragma: no-cache\r\n"
      "cache-control: no-store\r\ncontent-length: 12\r\n");
  EXPECT_EQ(h.SecWebSocketKey, "k==");
  EXPECT_EQ(h.Upgrade, "WebSocket");
  EXPECT_EQ(h.Connection, "Upgrade");
  EXPECT_EQ(h.UserAgent, "Navegador/1.0");
  EXPECT_EQ(h.Origin, "http://o");
  EXPECT_EQ(h.AcceptEncoding, "gzip");
  EXPECT_EQ(h.AcceptLanguage, "pt-BR");
  EXPECT_EQ(h.Pragma, "no-cache");
  EXPECT_EQ(h.CacheControl, "no-store");
  EXPECT_EQ(h.ContentLength, "12");
  // A value is cut at a further ": ".
  EXPECT_EQ(Parse("GET / HTTP/1.1\r\nOrigin: a: b\r\n").Origin, "a");
}

// A port that is not a number, or above 65535, gives 0 while the host part is still kept.
TEST(HTTPHeader, HostRules) {
  struct Case {
    std::string Value, Host;
    int Port;
  } cases[] = {
      {"localhost:8888", "localhost", 8888},
      {"localhost", "", 0},  // no ":" leaves both empty
      {"exemplo.gov.br:abc", "exemplo.gov.br", 0},
      {"127.0.0.1:99999", "127.0.0.1", 0},
  };
  for (const Case& c : cases) {
    TOrvaneHTTPHeader h = Parse("GET / HTTP/1.1\r\nHost: " + c.Value + "\r\n");
    EXPECT_EQ(h.Host, c.Host) << c.Value;
    EXPECT_EQ(h.ServerPort, c.Port) << c.Value;
  }
  // URL() leaves out the query and FullURL() keeps it. Both take the scheme, host and port from
  // the parsed header.
  TOrvaneHTTPHeader h = Parse("GET /p?q=1 HTTP/1.1\r\nHost: srv:8080\r\n");
  EXPECT_EQ(h.URL(), "http://srv:8080/p");
  EXPECT_EQ(h.FullURL(), "http://srv:8080/p?q=1");
}

// Cookie names must match exactly, including case. Spaces around names and values are trimmed, as
// " = U1 " shows. ReloadPage is true for "TRUE" and false for "sim".
TEST(HTTPHeader, CookiesMatchNamesExactly) {
  TOrvaneHTTPHeader h = Parse(
      "GET / HTTP/1.1\r\nCookie: vexlo_token=minusculo; Vexlo_OrvaneSession = U1 ;"
      " Vexlo_ReloadPage=TRUE; outro=1\r\n");
  EXPECT_EQ(h.Token, "");  // lower-case name ignored
  EXPECT_EQ(h.OrvaneSession, "U1");
  EXPECT_TRUE(h.ReloadPage);
  TOrvaneHTTPHeader h2 =
      Parse("GET / HTTP/1.1\r\nCookie: Vexlo_Token=T9; Vexlo_ReloadPage=sim\r\n");
  EXPECT_EQ(h2.Token, "T9");
  EXPECT_FALSE(h2.ReloadPage);
}

TEST(HTTPHeader, CredentialsComeFromHeadersNeverFromTheAddress) {
  // Token and session parameters in the query string never fill the credential fields.
  TOrvaneHTTPHeader q = Parse("GET /p?token=T1&orvanesession=U1 HTTP/1.1\r\n");
  EXPECT_EQ(q.CredentialToken, "");
  EXPECT_EQ(q.CredentialSession, "");
  TOrvaneHTTPHeader h =
      Parse("HEAD /reconnect HTTP/1.1\r\nx-orvane-session: U1\r\nX-ORVANE-TOKEN: T1\r\n");
  EXPECT_EQ(h.CredentialSession, "U1");
  EXPECT_EQ(h.CredentialToken, "T1");
  // A WebSocket offers them in its protocol list; other protocols are
  // ignored.
  TOrvaneHTTPHeader w = Parse(
      "GET /websocket/connectionparams HTTP/1.1\r\nSec-WebSocket-Protocol: chat, orvane,"
      "orvane.session.U2 ,  orvane.token.T2\r\n");
  // The list entries are trimmed. The "orvane.session." and "orvane.token." prefixes carry the
  // values, and the plain "orvane" entry adds nothing.
  EXPECT_EQ(w.CredentialSession, "U2");
  EXPECT_EQ(w.CredentialToken, "T2");
  // The browser's key: its cookie, exactly, of the right form.
  const std::string key(kBrowserKeyLength, 'k');
  // The browser key is taken only from a cookie with that exact name and exactly kBrowserKeyLength
  // characters. One character fewer or one more is refused. So is a key of the right length ending
  // in '-', which shows the allowed characters are also restricted.
  struct TCase {
    std::string Cookie, Key;
  } cases[] = {{"Vexlo_Browser=" + key, key},      {"a=1; Vexlo_Browser = " + key + " ; b=2", key},
               {"vexlo_browser=" + key, ""},       {"Vexlo_Browser=" + key.substr(1), ""},
               {"Vexlo_Browser=" + key + "1", ""}, {"Vexlo_Browser=" + key.substr(1) + "-", ""}};
  for (const TCase& c : cases)
    EXPECT_EQ(Parse("GET / HTTP/1.1\r\nCookie: " + c.Cookie + "\r\n").BrowserKey, c.Key)
        << c.Cookie;
}

// The content type is cut at ';', the boundary follows "boundary=", and surrounding quotes are
// stripped ("q r").
TEST(HTTPHeader, ContentTypeBoundaryAndReferer) {
  TOrvaneHTTPHeader h = Parse(
      "POST /vexlo/upload HTTP/1.1\r\nContent-Type: multipart/form-data; "
      "boundary=----WebKitFormBoundaryAbc\r\nReferer: http://h:1/pagina?a=1&b=2\r\n");
  EXPECT_EQ(h.ContentType, "multipart/form-data");
  EXPECT_EQ(h.Boundary, "----WebKitFormBoundaryAbc");
  EXPECT_EQ(h.Referer, "http://h:1/pagina?a=1&b=2");
  // The Referer's query is kept as "key=value" pieces, not split into keys and values.
  ASSERT_EQ(h.RefererQueryParams.size(), 2u);
  EXPECT_EQ(h.RefererQueryParams[1], "b=2");
  EXPECT_EQ(
      Parse("GET / HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=\"q r\"\r\n").Boundary,
      "q r");
}

// The type is matched without regard to case. "wait" accepts the string "True" as well as a JSON
// boolean. Parameter values are stored as text, so true becomes "true" and 12.5 becomes "12.5".
TEST(WebSocketMessage, EnvelopeParsing) {
  TOrvaneWebSocketMessage m =
      FormatReceivedMesssage(R"({"type":"PROCEDURE","name":"execevent","wait":"True","parameters":)"
                             R"([{"UUID":"U"},{"Token":"T"},{"LockClient":true},{"N":12.5}]})");
  EXPECT_TRUE(m.IsFormatted);
  EXPECT_EQ(m.MessageType, TWebSocketMessageType::wsMsgProcedure);
  EXPECT_EQ(m.Name, "execevent");
  EXPECT_TRUE(m.Wait);
  EXPECT_EQ(m.Parameters.at("UUID"), "U");
  EXPECT_EQ(m.Parameters.at("LockClient"), "true");
  EXPECT_EQ(m.Parameters.at("N"), "12.5");
  // The first pair of each parameter object, in document order.
  m = FormatReceivedMesssage(
      R"({"type":"function","name":"x","wait":false,"parameters":[{"z":"1","a":"2"}]})");
  EXPECT_EQ(m.MessageType, TWebSocketMessageType::wsMsgFunction);
  EXPECT_EQ(m.Parameters.size(), 1u);
  EXPECT_EQ(m.Parameters.at("z"), "1");
  EXPECT_FALSE(m.Wait);

  // Text that is not JSON gives an unformatted message instead of an exception.
  EXPECT_FALSE(FormatReceivedMesssage("isto não é JSON").IsFormatted);
  EXPECT_FALSE(FormatReceivedMesssage("   ").IsFormatted);
  // JSON with the wrong shape throws: a missing name or type, parameters given as an object, an
  // empty or non-object entry, a key repeated across entries, or a top-level array.
  for (const char* bad :
       {R"({"type":"text","wait":true})", R"({"name":"a","wait":true})",
        R"({"type":"text","name":"a","wait":true,"parameters":{}})",
        R"({"type":"text","name":"a","wait":true,"parameters":[{}]})",
        R"({"type":"text","name":"a","wait":true,"parameters":[1]})",
        R"({"type":"text","name":"a","wait":true,"parameters":[{"a":1},{"a":2}]})", R"([1,2])"})
    EXPECT_THROW(FormatReceivedMesssage(bad), EOrvaneProtocolError) << bad;
}

// nest(n, ...) builds n openers around the value 1 followed by n closers. Both arrays and objects
// are allowed up to 64 levels and refused at 65.
TEST(WebSocketMessage, NestingIsBoundedWhereverItHides) {
  auto nest = [](int ADepth, char AOpen, char AClose) {
    std::string s;
    for (int i = 0; i < ADepth; ++i) s += AOpen == '{' ? std::string("{\"a\":") : "[";
    return s + "1" + std::string(static_cast<size_t>(ADepth), AClose);
  };
  EXPECT_TRUE(JSONDepthWithin(nest(64, '[', ']')));
  EXPECT_FALSE(JSONDepthWithin(nest(65, '[', ']')));
  EXPECT_FALSE(JSONDepthWithin(nest(65, '{', '}')));
  EXPECT_TRUE(JSONDepthWithin(nest(64, '{', '}')));
  // A long run of unclosed braces fails too, without the closers ever being reached.
  EXPECT_FALSE(JSONDepthWithin(std::string(100000, '{')));
  // Brackets inside strings, escaped quotes included, do not count.
  EXPECT_TRUE(JSONDepthWithin("[\"" + std::string(500, '[') + "\\\"" + "\"]"));
  // Closers with no matching opener do not fail the depth check.
  EXPECT_TRUE(JSONDepthWithin("a=[&b=]]]]&c=[1]"));
  const std::string deep = nest(3000, '[', ']');
  // Each member in turn is replaced by a 3000-level array, and each case must end in the protocol
  // error rather than in a deep parse.
  for (const std::string member : {"type", "name", "wait", "parameters"}) {
    nlohmann::json base = {{"type", "procedure"},
                           {"name", "ExecEvent"},
                           {"wait", false},
                           {"parameters", nlohmann::json::array()}};
    // dump() writes keys in sorted order, so "wait" comes last and its value ends at '}', which is
    // why both ',' and '}' are searched for.
    std::string text = base.dump();
    std::string key = "\"" + member + "\":";
    size_t at = text.find(key) + key.size();
    size_t end = text.find_first_of(",}", at);
    // The parameters value is "[]", so the span runs to just past its ']'. For example, in
    // ..."parameters":[],"type"... the replaced text is exactly "[]".
    if (member == "parameters") end = text.find(']', at) + 1;
    text.replace(at, end - at, deep);
    EXPECT_THROW(FormatReceivedMesssage(text), EOrvaneProtocolError) << member;
  }
  EXPECT_THROW(FormatReceivedMesssage(R"({"type":"x","name":"n","wait":1,"parameters":[{"P":)" +
                                      deep + "}]}"),
               EOrvaneProtocolError);
  EXPECT_FALSE(IsJSONValid(nest(65, '[', ']')));
  EXPECT_TRUE(IsJSONValid(nest(64, '[', ']')));
  // ParseNetworkJSON returns a discarded value beyond the limit instead of throwing.
  EXPECT_TRUE(ParseNetworkJSON(nest(100, '[', ']')).is_discarded());
  EXPECT_TRUE(ParseNetworkJSON(nest(64, '[', ']')).is_array());
}

// The table holds 26 entries. Extensions are matched with case, so "PNG" falls back to
// octet-stream. A dot in a folder name is not read as an extension.
TEST(MimeTypes, TableAndCaseSensitiveExtensions) {
  TOrvaneServerFileExtensions m;
  EXPECT_EQ(m.Count(), 26u);
  EXPECT_EQ(m.GetMimeType("a/b/foto.png"), "image/png");
  EXPECT_EQ(m.GetMimeType("FOTO.PNG"), "application/octet-stream");
  EXPECT_EQ(m.GetMimeType("leia.txt"), "text/html");
  EXPECT_EQ(m.GetMimeType("x.woff2"), "application/font-woff2");
  EXPECT_EQ(m.GetMimeType("sem-extensao"), "application/octet-stream");
  EXPECT_EQ(m.GetMimeType("pasta.d/arquivo"), "application/octet-stream");
  // Add does not replace an existing extension ("png" keeps image/png) but does add new ones.
  m.Add("png", "image/x-outro");
  EXPECT_EQ(m.GetMimeType("a.png"), "image/png");
  m.Add("json", "application/json");
  EXPECT_EQ(m.GetMimeType("a.json"), "application/json");
}

// Checks the accept key against the handshake's fixed sample key and its expected answer.
TEST(WebSocketFrames, AcceptKeyFromTheProtocolExample) {
  EXPECT_EQ(WebSocketAcceptKey("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

// First byte 0x81 is FIN plus the text opcode. Lengths up to 125 fit in the second byte. 126 adds
// a 2-byte length (head of 4 bytes) and 127 an 8-byte length (head of 10 bytes). 65535 is the
// largest that still fits in 2 bytes.
TEST(WebSocketFrames, FourLengthForms) {
  struct Case {
    size_t Length;
    uint8_t LengthByte;
    size_t HeadSize;
  } cases[] = {{0, 0, 2}, {125, 125, 2}, {126, 126, 4}, {65535, 126, 4}, {65536, 127, 10}};
  for (const Case& c : cases) {
    std::string f = EncodeWebSocketFrame(std::string(c.Length, 'x'));
    EXPECT_EQ(static_cast<uint8_t>(f[0]), 0x81);
    EXPECT_EQ(static_cast<uint8_t>(f[1]), c.LengthByte) << c.Length;
    EXPECT_EQ(f.size(), c.HeadSize + c.Length);
  }
  std::string f = EncodeWebSocketFrame(std::string(65536, 'x'));
  // 65536 is 0x10000, written big-endian in 8 bytes as 00 00 00 00 00 01 00 00.
  EXPECT_EQ(f.substr(2, 8), std::string("\0\0\0\0\0\1\0\0", 8));
}

namespace {
// Feeds the frame reader from a string, copying n bytes per call and throwing once a read would
// pass the end. The default limit is 1 << 20, which is 1048576 bytes.
TWebSocketFrame Decode(const std::string& ABytes, uint64_t AMax = 1 << 20) {
  size_t pos = 0;
  return ReadWebSocketFrame(
      [&](char* b, size_t n) {
        if (pos + n > ABytes.size()) throw std::runtime_error("fim");
        std::copy(ABytes.begin() + static_cast<long>(pos),
                  ABytes.begin() + static_cast<long>(pos + n), b);
        pos += n;
      },
      AMax);
}
}  // namespace

TEST(WebSocketFrames, ReadsMaskedFramesAndRefusesBadOnes) {
  // The lengths cover each boundary of the three length forms on the reading side.
  for (size_t len : {0u, 1u, 125u, 126u, 65535u, 65536u}) {
    std::string payload(len, 'a');
    for (size_t i = 0; i < len; ++i) payload[i] = static_cast<char>('a' + i % 26);
    TWebSocketFrame f = Decode(orvanetest::ClientFrame(payload));
    EXPECT_EQ(f.FirstByte, 0x81);
    EXPECT_EQ(f.Payload, payload) << len;
  }
  // Unmasked.
  EXPECT_THROW(Decode(std::string("\x81\x01x", 3)), EWebSocketFrameError);
  // Over the limit: refused from the header alone.
  std::string big = std::string("\x81\xFF", 2) + std::string("\x00\x00\x00\x01\x00\x00\x00\x00", 8);
  // 0xFF sets the mask bit with length code 127, and the 8-byte length is 4294967296. Only the 10
  // head bytes exist, so the 1009 close code must come from the length check before any mask or
  // payload read.
  try {
    Decode(big, 1024);
    FAIL();
  } catch (const EWebSocketFrameError& e) {
    EXPECT_EQ(e.CloseCode, 1009);
  }
  // A control frame longer than 125 bytes breaks the protocol.
  EXPECT_THROW(Decode(orvanetest::ClientFrame(std::string(200, 'p'), 0x89)), EWebSocketFrameError);
}

// "\xC3" starts a two-byte sequence and ends before its second byte.
TEST(WebSocketFrames, UTF8Validation) {
  EXPECT_TRUE(IsValidUTF8("ação é ü €"));
  EXPECT_FALSE(IsValidUTF8("\xC3"));
  EXPECT_FALSE(IsValidUTF8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(IsValidUTF8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(IsValidUTF8("\xF4\x90\x80\x80"));  // above U+10FFFF
}

// Only parts with a filename are returned, in body order. The non-file field "campo" is skipped.
// Lines starting "--quase" inside content1 are not taken for the boundary, and NUL and 0xFF bytes
// survive.
TEST(Multipart, FilesInOrderWithBinaryContent) {
  std::string b = "----B0undary";
  std::string content1 = "linha 1\r\nlinha 2\r\n--quase\r\n";
  std::string content2("\0\x01\xFF--", 5);
  std::string body =
      "--" + b + "\r\n" + "Content-Disposition: form-data; name=\"campo\"\r\n\r\nvalor\r\n" + "--" +
      b +
      "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.pdf\"\r\n"
      "Content-Type: application/pdf\r\n\r\n" +
      content1 + "\r\n--" + b +
      "\r\nContent-Disposition: form-data; name=\"g\"; filename=\"b.bin\"\r\n\r\n" + content2 +
      "\r\n--" + b +
      "\r\nContent-Disposition: form-data; name=\"h\"; filename=\"vazio.txt\"\r\n\r\n"
      "\r\n--" +
      b + "--\r\n";
  auto files = ReadMultipartFormData(body, b);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].FileName, "a.pdf");
  EXPECT_EQ(files[0].Content, content1);
  EXPECT_EQ(files[1].FileName, "b.bin");
  EXPECT_EQ(files[1].Content, content2);
  EXPECT_EQ(files[2].FileName, "vazio.txt");
  EXPECT_EQ(files[2].Content, "");
  // A part cut short before its delimiter is dropped.
  std::string cut = body.substr(0, body.find(content2) + 2);
  // Two bytes into content2 the b.bin part has no closing delimiter, so only a.pdf remains.
  EXPECT_EQ(ReadMultipartFormData(cut, b).size(), 1u);
  // An empty boundary yields no files.
  EXPECT_TRUE(ReadMultipartFormData(body, "").empty());
}

// Names are reduced to their last component after '/' or '\'. Names that end up empty, ".", "..",
// or contain control characters, NUL or invalid UTF-8, or run to 256 bytes, give "". Non-ASCII
// letters are kept.
TEST(Multipart, UploadedNamesAreReducedOrRefused) {
  struct Case {
    std::string In, Out;
  } cases[] = {
      {"a.pdf", "a.pdf"},
      {"../../etc/passwd", "passwd"},
      {"C:\\Users\\ana\\relatorio.docx", "relatorio.docx"},
      {"/abs/olá.txt", "olá.txt"},
      {"", ""},
      {".", ""},
      {"..", ""},
      {"pasta/", ""},
      {"a/..", ""},
      {"nome\ncom-quebra", ""},
      {std::string("nul\0x", 5), ""},
      {"\xC3(", ""},
      {std::string(256, 'a'), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SafeUploadFileName(c.In), c.Out) << c.In;
}

// A taken name gets a counter before its extension (a.pdf, a1.pdf, a2.pdf), or at the end when
// there is no extension. A trailing slash on the folder makes no difference. The folder does not
// exist before the first save.
TEST(Multipart, SavedNamesGetASuffixAndNeverOverwrite) {
  auto dir = testnet::TempDir("tamblo-upload");
  std::string folder = (dir / "sessao").string();
  EXPECT_EQ(SaveUploadedFile(folder, "a.pdf", "1"), folder + "/a.pdf");
  EXPECT_EQ(SaveUploadedFile(folder, "a.pdf", "2"), folder + "/a1.pdf");
  EXPECT_EQ(SaveUploadedFile(folder + "/", "a.pdf", "3"), folder + "/a2.pdf");
  EXPECT_EQ(SaveUploadedFile(folder, "LEIAME", "x"), folder + "/LEIAME");
  EXPECT_EQ(SaveUploadedFile(folder, "LEIAME", "y"), folder + "/LEIAME1");
  // The second save must not have overwritten or merged with the first: a1.pdf holds "2".
  std::ifstream in(folder + "/a1.pdf");
  std::string s;
  in >> s;
  EXPECT_EQ(s, "2");
  // A link planted under the wanted name is not followed.
  std::filesystem::create_symlink(dir / "fora.txt", folder + "/b.txt");
  // b.txt is a dangling link, so the name counts as taken and the data goes to b1.txt.
  EXPECT_EQ(SaveUploadedFile(folder, "b.txt", "z"), folder + "/b1.txt");
  // The link's target is never created, so the write did not go through the link.
  EXPECT_FALSE(std::filesystem::exists(dir / "fora.txt"));
  std::filesystem::remove_all(dir);
}
