#include "orvane/server/Orvane.Server.Download.h"

#include <fcntl.h>

#include "orvane/server/Orvane.Server.Static.h"
#include "orvane/server/Orvane.Server.TCP.h"

namespace orvane {

void AnswerDownload(TOrvaneServerTCP& AServer, TOrvaneHTTPRequest& ARequest,
                    net::TContext& AContext) {
  auto context = ConnectionContext(AContext);
  FillFromQuery(*context, ARequest.Header, true);
  TOrvaneHTTPResponse response;
  AServer.DoDownloadData(ARequest, response, *context);
  if (response.FileName.empty()) return;
  net::TReply reply;
  int fd = ::open(response.FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 ||
      !TOrvaneStaticFiles::FileReply(
          fd, response, AServer.StaticFiles().MimesType().GetMimeType(response.FileName), reply))
    return;
  TOrvaneStaticFiles::WriteReply(AContext.Connection(), reply);
}

}  // namespace orvane
