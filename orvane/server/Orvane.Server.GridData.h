// Grid data: "/rest/json/jqgrid/..." gets the rows the engine's handler
// (OnRESTData) reads for a grid of the page, and "/rest/json/jqgrid/post"
// carries a cell edit, whose JSON body is read only from a live page and
// only up to the server's limits. A request without a live session's
// credentials is refused with 403.
#pragma once

#include "orvane/server/Orvane.Server.HTTP.Commom.h"
#include "platform/net/TCPServer.h"

namespace orvane {

class TOrvaneServerTCP;

// The grid data route.
void AnswerGridData(TOrvaneServerTCP& AServer, TOrvaneHTTPRequest& ARequest,
                    net::TContext& AContext);

}  // namespace orvane
