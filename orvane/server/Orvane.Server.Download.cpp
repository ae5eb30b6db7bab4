#include "orvane/server/Orvane.Server.Download.h"

#include <fcntl.h>

#include "orvane/server/Orvane.Server.Static.h"
#include "orvane/server/Orvane.Server.TCP.h"

namespace orvane {

void AnswerDownload(TOrvaneServerTCP& AServer, TOrvaneHTTPRequest& ARequest,
                    net::TContext& AContext) {
  auto context = ConnectionContext(AContext);
  FillFromRequest(*context, ARequest.Header, true);
  TOrvaneHTTPResponse response;
  AServer.DoDownloadData(ARequest, response, *context);
  net::TReply reply;
  int fd = response.FileName.empty() ? -1 : ::open(response.FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 ||
      !TOrvaneStaticFiles::FileReply(
          fd, response, AServer.StaticFiles().MimesType().GetMimeType(response.FileName), reply)) {
    // An unknown key, another browser's or a file gone: nothing to say
    // beyond that there is nothing here.
    AContext.Connection().Write(RefusalAnswer("404 Not Found"));
    return;
  }
  TOrvaneStaticFiles::WriteReply(AContext.Connection(), reply);
}

}  // namespace orvane
