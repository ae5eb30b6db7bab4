// The server's routes: which answer a request gets, and whether the event
// loop may give it without a connection thread. The event loop (on a new
// connection's first request) and the connection threads read this one
// table, so a route is answered the same way by both; a path no other route
// takes is a static file.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "orvane/server/Orvane.Server.HTTP.Commom.h"
#include "platform/net/TCPServer.h"

namespace orvane {

class TOrvaneServerTCP;

// What a route's test looks at.
struct TOrvaneRouteRequest {
  const TOrvaneHTTPHeader& Header;
  // The server's VirtualPath: one more address of the page.
  const std::string& VirtualPath;
  // The connection is an established WebSocket already (never on the event
  // loop, which sees only a connection's first request).
  bool Established = false;
};

// The answer on a connection thread, which may wait (for a session, a body,
// the engine's handlers).
using TOrvaneRouteAnswer = void (*)(TOrvaneServerTCP& AServer, TOrvaneHTTPRequest& ARequest,
                                    net::TContext& AContext);
// The answer on the event loop, which must never wait: Reply (AReply filled
// in), Thread (a connection thread answers after all) or Close. AMore: the
// client sent bytes after the head.
using TOrvaneLoopAnswer = net::TFirstBytesAction (*)(TOrvaneServerTCP& AServer,
                                                     const TOrvaneHTTPHeader& AHeader, bool AMore,
                                                     net::TReply& AReply);

struct TOrvaneRoute {
  std::string_view Name;
  bool (*Matches)(const TOrvaneRouteRequest& ARequest);
  TOrvaneRouteAnswer Answer;
  // Null: only a connection thread answers this route.
  TOrvaneLoopAnswer AnswerOnLoop;
  // A request from a page of another origin is refused before its answer
  // runs (TOrvaneServerTCP::OriginAllowed): the routes that change state or
  // hand out session data.
  bool SameOriginOnly = false;
};

// Every route, in the order they are tried; the last one takes any path.
std::span<const TOrvaneRoute> OrvaneRoutes();
// The first route whose test the request passes; null for a head without a
// request line, which gets no answer.
const TOrvaneRoute* FindOrvaneRoute(const TOrvaneRouteRequest& ARequest);

}  // namespace orvane
