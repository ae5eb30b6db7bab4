// The page answer: the head with the page's cookies, then the page the
// engine's handler (OnGetHTML) makes, with a new session when the browser
// does not come back to a live one. Beyond the cap on sessions, or while
// the server drains, the short Portuguese "server busy" page instead.
#pragma once

#include <string>

#include "orvane/server/Orvane.Server.HTTP.Commom.h"
#include "platform/net/TCPServer.h"

namespace orvane {

class TOrvaneServerTCP;

// The page route.
void AnswerPage(TOrvaneServerTCP& AServer, TOrvaneHTTPRequest& ARequest, net::TContext& AContext);

// The 503 answer with the short Portuguese "server busy" page, or the one of
// a server being stopped.
std::string ServerBusyAnswer(bool AStopping = false);

}  // namespace orvane
