// Downloads: "/vexlo/download?file=KEY" gets the file the engine's handler
// (OnDownloadData) names for the key and the browser's cookie, as a file
// answer; 404 when it names none.
#pragma once

#include "orvane/server/Orvane.Server.HTTP.Commom.h"
#include "platform/net/TCPServer.h"

namespace orvane {

class TOrvaneServerTCP;

// The download route.
void AnswerDownload(TOrvaneServerTCP& AServer, TOrvaneHTTPRequest& ARequest,
                    net::TContext& AContext);

}  // namespace orvane
