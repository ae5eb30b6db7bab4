// Downloads: "/vexlo/download?file=KEY" gets the file the engine's handler
// (OnDownloadData) names for the page's key, as a file answer.
#pragma once

#include "orvane/server/Orvane.Server.HTTP.Commom.h"
#include "platform/net/TCPServer.h"

namespace orvane {

class TOrvaneServerTCP;

// The download route.
void AnswerDownload(TOrvaneServerTCP& AServer, TOrvaneHTTPRequest& ARequest,
                    net::TContext& AContext);

}  // namespace orvane
