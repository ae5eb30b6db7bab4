// The health answer, for load balancers and monitors: "GET /health" (or
// HEAD, without the body) gets 200, or 503 while the server drains, with a
// JSON body {"status", "node", "sessions", "connections", "websockets",
// "database"}: "database" is the state the process last saw ("ok",
// "unreachable", "refused" or "unknown"). The status is "ok", "stopping", or
// "degraded" with a "reason" while the database cannot serve, a cap is near
// (four fifths of the sessions or connections used) or an address reached
// its share within the last minute. It makes no session, reads no file and
// never waits on the database, so the event loop gives it.
#pragma once

#include <string>

#include "orvane/server/Orvane.Server.HTTP.Commom.h"
#include "platform/net/TCPServer.h"

namespace orvane {

class TOrvaneServerTCP;

std::string HealthAnswer(const TOrvaneServerTCP& AServer, bool AHead);

// The health route.
void AnswerHealth(TOrvaneServerTCP& AServer, TOrvaneHTTPRequest& ARequest, net::TContext& AContext);
net::TFirstBytesAction AnswerHealthOnLoop(TOrvaneServerTCP& AServer,
                                          const TOrvaneHTTPHeader& AHeader, bool AMore,
                                          net::TReply& AReply);

}  // namespace orvane
