// Uploads: "/vexlo/upload" takes a multipart body for a form of a live page
// that shows an upload, within that upload's limits (number of files,
// types, size of each and of all), writes each file into the session's
// folder as it arrives and hands the files to the form. A refused upload is
// answered with its reason in Portuguese and leaves nothing on disk.
#pragma once

#include "orvane/server/Orvane.Server.HTTP.Commom.h"
#include "platform/net/TCPServer.h"

namespace orvane {

class TOrvaneServerTCP;

// The upload route.
void AnswerUpload(TOrvaneServerTCP& AServer, TOrvaneHTTPRequest& ARequest, net::TContext& AContext);

}  // namespace orvane
