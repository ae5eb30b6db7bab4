#include "orvane/server/Orvane.Server.GridData.h"

#include <algorithm>

#include "orvane/server/Orvane.BaseClass.h"
#include "orvane/server/Orvane.Server.TCP.h"

namespace orvane {

namespace {

const char* const kCRLF = "\r\n";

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
  if (IsCellPost(h)) {
    int64_t length = StrToInt64Def(h.ContentLength, 0);
    if (length > 0) {
      // Only a page of a live session may send a body, and only up to the
      // limit; anything else is closed before a byte of it is read.
      if (static_cast<uint64_t>(length) > AServer.MaxContentLength) return;
      if (!CheckedSession(AServer.OrvaneBaseClass, ValueOf(h.QueryParams, "orvanesession"),
                          ValueOf(h.QueryParams, "token")))
        return;
      h.Content = ReadBody(AContext.Connection(), static_cast<uint64_t>(length));
      if (!JSONDepthWithin(h.Content)) return;
    }
  }
  auto context = ConnectionContext(AContext);
  FillFromQuery(*context, h, true);
  TOrvaneHTTPResponse response;
  AServer.DoRESTData(ARequest, response, *context);
  if (!response.Content.empty() || (IsCellPost(h) && !response.Error)) {
    AContext.Connection().Write(
        "HTTP/1.1 " + response.StatusCode + kCRLF + "Content-Type: " + response.ContentType +
        "; charset=" + response.charset + kCRLF + kFixedLines + kCRLF + response.Content);
  }
}

}  // namespace orvane
