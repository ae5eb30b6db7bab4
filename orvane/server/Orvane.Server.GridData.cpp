#include "orvane/server/Orvane.Server.GridData.h"

#include <algorithm>

#include "orvane/server/Orvane.BaseClass.h"
#include "orvane/server/Orvane.Server.TCP.h"

namespace orvane {

namespace {

const char* const kCRLF = "\r\n";
// The most of a refused request's body read and dropped before closing.
constexpr size_t kMaxDrain = 64 * 1024;

bool IsCellPost(const TOrvaneHTTPHeader& AHeader) {
  return AHeader.Path.find("/rest/json/jqgrid/post") != std::string::npos;
}

// Reads a body of ALength bytes in steps: memory follows what arrives, not
// what was announced.
std::string ReadBody(net::TIOHandler& AIO, uint64_t ALength) {
  constexpr size_t kStep = 64 * 1024;
  std::string body;
  while (body.size() < ALength) {
    size_t at = body.size();
    size_t n = static_cast<size_t>(std::min<uint64_t>(kStep, ALength - at));
    body.resize(at + n);
    AIO.ReadBytes(body.data() + at, n);
  }
  return body;
}

}  // namespace

void AnswerGridData(TOrvaneServerTCP& AServer, TOrvaneHTTPRequest& ARequest,
                    net::TContext& AContext) {
  TOrvaneHTTPHeader& h = ARequest.Header;
  net::TIOHandler& io = AContext.Connection();
  // Rows and posts are only for a page of a live session, proven by its
  // credential headers: anything else is refused before a byte of a body
  // is read.
  if (!CheckedSession(AServer.OrvaneBaseClass, h.CredentialSession, h.CredentialToken)) {
    io.Write(RefusalAnswer("403 Forbidden"));
    // What the client is still sending is dropped for a moment, so that it
    // reads the refusal instead of a reset connection.
    io.CloseGracefully(kMaxDrain, 1000);
    return;
  }
  if (IsCellPost(h)) {
    int64_t length = StrToInt64Def(h.ContentLength, 0);
    if (length > 0) {
      // Only up to the limit; beyond it the connection is closed unread.
      if (static_cast<uint64_t>(length) > AServer.MaxContentLength) return;
      h.Content = ReadBody(io, static_cast<uint64_t>(length));
      if (!JSONDepthWithin(h.Content)) return;
    }
  }
  auto context = ConnectionContext(AContext);
  FillFromRequest(*context, h, true);
  TOrvaneHTTPResponse response;
  AServer.DoRESTData(ARequest, response, *context);
  if (!response.Content.empty() || (IsCellPost(h) && !response.Error)) {
    io.Write("HTTP/1.1 " + response.StatusCode + kCRLF + "Content-Type: " + response.ContentType +
             "; charset=" + response.charset + kCRLF + kFixedLines + kCRLF + response.Content);
  }
}

}  // namespace orvane
