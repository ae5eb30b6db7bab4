#include "orvane/server/Orvane.Server.Health.h"

#include <nlohmann/json.hpp>

#include "orvane/server/Orvane.BaseClass.h"
#include "orvane/server/Orvane.Server.TCP.h"
#include "platform/db/FireBird.Health.h"

namespace orvane {

namespace {

const char* const kCRLF = "\r\n";

}  // namespace

std::string HealthAnswer(const TOrvaneServerTCP& AServer, bool AHead) {
  const bool stopping = AServer.Draining;
  // The state the sessions and the probe last saw: reading it never waits
  // on the database server.
  const db::TDatabaseState database = db::DatabaseState();
  const bool degraded =
      database == db::TDatabaseState::dbsUnreachable || database == db::TDatabaseState::dbsRefused;
  nlohmann::ordered_json body = {
      {"status", stopping   ? "stopping"
                 : degraded ? "degraded"
                            : "ok"},
      {"node", AServer.NodeName()},
      {"sessions", AServer.OrvaneBaseClass ? AServer.OrvaneBaseClass->SessionCount() : 0},
      {"connections", AServer.ConnectionCount()},
      {"websockets", AServer.WebSocketCount()},
      {"database", db::DatabaseStateName(database)},
  };
  std::string text = body.dump() + "\n";
  return std::string("HTTP/1.1 ") + (stopping ? "503 Service Unavailable" : "200 OK") + kCRLF +
         "Content-Type: application/json; charset=UTF-8" + kCRLF +
         "Content-Length: " + std::to_string(text.size()) + kCRLF + kFixedLines + kCRLF +
         (AHead ? std::string() : text);
}

void AnswerHealth(TOrvaneServerTCP& AServer, TOrvaneHTTPRequest& ARequest,
                  net::TContext& AContext) {
  AContext.Connection().Write(
      HealthAnswer(AServer, ARequest.Header.WebMethod == TWebMethod::wmtHEAD));
}

net::TFirstBytesAction AnswerHealthOnLoop(TOrvaneServerTCP& AServer,
                                          const TOrvaneHTTPHeader& AHeader, bool AMore,
                                          net::TReply& AReply) {
  AReply.Head = HealthAnswer(AServer, AHeader.WebMethod == TWebMethod::wmtHEAD);
  AReply.Linger = AMore;
  return net::TFirstBytesAction::Reply;
}

}  // namespace orvane
