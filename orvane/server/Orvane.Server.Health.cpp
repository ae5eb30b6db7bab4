/*
 * Builds the node's health answer, a JSON body with a status of "stopping", "ok" or "degraded"
 * plus the reason, node name, session, connection and WebSocket counts and the database state last
 * seen. DegradedReason gathers soft warnings from caps near their limit and from refusals in the
 * last minute, and HealthAnswer puts database trouble in front of them. AnswerHealth writes the
 * answer to the connection, while AnswerHealthOnLoop hands it back as a reply; both send the head
 * alone for HEAD.
 */
#include "orvane/server/Orvane.Server.Health.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "orvane/server/Orvane.BaseClass.h"
#include "orvane/server/Orvane.Server.TCP.h"
#include "platform/db/FireBird.Health.h"

namespace orvane {

namespace {

const char* const kCRLF = "\r\n";

}  // namespace

namespace {

// What keeps the node from being fully "ok" although it serves: a cap near
// (four fifths of it used) or an address at its share within the last
// minute. Empty when there is nothing.
std::string DegradedReason(const TOrvaneServerTCP& AServer) {
  std::vector<std::string> reasons;
  // A cap of zero or less counts as no cap. With cap 100, 80 used gives 400 >= 400 and is
  // reported, while 79 is not.
  auto near = [&](const char* AWhat, size_t AUsed, int ACap) {
    if (ACap > 0 && AUsed * 5 >= static_cast<size_t>(ACap) * 4)
      reasons.push_back(std::string(AWhat) + " perto do limite (" + std::to_string(AUsed) + " de " +
                        std::to_string(ACap) + ")");
  };
  IOrvaneBaseClass* root = AServer.OrvaneBaseClass;
  if (root) near("sessões", root->SessionCount(), root->GetOptions().MaxSessions());
  near("conexões", AServer.ConnectionCount(), AServer.MaxConnections);
  // A default time point means no refusal has happened yet.
  auto recent = [](std::chrono::steady_clock::time_point AMoment) {
    return AMoment != std::chrono::steady_clock::time_point{} &&
           std::chrono::steady_clock::now() - AMoment < std::chrono::minutes(1);
  };
  if (recent(AServer.LastAddressRefusal()))
    reasons.push_back("um endereço atingiu o limite de conexões por endereço");
  if (root && recent(root->LastSessionShareRefusal()))
    reasons.push_back("um endereço atingiu o limite de sessões sem login por endereço");
  std::string text;
  for (const std::string& r : reasons) text += (text.empty() ? "" : "; ") + r;
  return text;
}

}  // namespace

std::string HealthAnswer(const TOrvaneServerTCP& AServer, bool AHead) {
  const bool stopping = AServer.Draining;
  // The state the sessions and the probe last saw: reading it never waits
  // on the database server.
  const db::TDatabaseState database = db::DatabaseState();
  // While draining, no reasons are gathered; the status is "stopping" whatever the counters say.
  std::string reason = stopping ? std::string() : DegradedReason(AServer);
  // An unreachable or refusing database makes the node degraded, and its reason is placed before
  // the others.
  if (!stopping && (database == db::TDatabaseState::dbsUnreachable ||
                    database == db::TDatabaseState::dbsRefused))
    reason = std::string(database == db::TDatabaseState::dbsRefused
                             ? "o banco de dados recusa a conexão"
                             : "o banco de dados está fora do ar") +
             (reason.empty() ? "" : "; " + reason);
  nlohmann::ordered_json body = {
      {"status", stopping         ? "stopping"
                 : reason.empty() ? "ok"
                                  : "degraded"},
  };
  if (!reason.empty()) body["reason"] = reason;
  body["node"] = AServer.NodeName();
  body["sessions"] = AServer.OrvaneBaseClass ? AServer.OrvaneBaseClass->SessionCount() : 0;
  body["connections"] = AServer.ConnectionCount();
  body["websockets"] = AServer.WebSocketCount();
  body["database"] = db::DatabaseStateName(database);
  // Content-Length is the body's size even for HEAD, so a HEAD answer gives the length a GET would
  // receive.
  std::string text = body.dump() + "\n";
  // Only stopping gives 503; a degraded node still answers 200 and tells its state in the body.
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
