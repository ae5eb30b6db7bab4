#include "orvane/server/Orvane.Server.Routes.h"

#include "orvane/server/Orvane.Server.Download.h"
#include "orvane/server/Orvane.Server.GridData.h"
#include "orvane/server/Orvane.Server.Health.h"
#include "orvane/server/Orvane.Server.Page.h"
#include "orvane/server/Orvane.Server.Static.h"
#include "orvane/server/Orvane.Server.TCP.h"
#include "orvane/server/Orvane.Server.Upload.h"

namespace orvane {

namespace {

bool Contains(const std::string& AText, const char* APart) {
  return AText.find(APart) != std::string::npos;
}

// "reconnect" relative to the page's folder (also under a proxy's
// sub-path); the page's credentials come in its headers.
bool IsReconnectProbe(const TOrvaneRouteRequest& ARequest) {
  static const std::string kEnd = "/reconnect";
  const std::string path = ARequest.Header.PathWithoutParams();
  return ARequest.Header.WebMethod == TWebMethod::wmtHEAD && path.size() >= kEnd.size() &&
         path.compare(path.size() - kEnd.size(), kEnd.size(), kEnd) == 0;
}

bool IsUpload(const TOrvaneRouteRequest& ARequest) {
  return Contains(ARequest.Header.Path, "/vexlo/upload");
}

bool IsDownload(const TOrvaneRouteRequest& ARequest) {
  return Contains(ARequest.Header.Path, "/vexlo/download?file=");
}

bool IsGridData(const TOrvaneRouteRequest& ARequest) {
  return Contains(ARequest.Header.Path, "/rest/json/jqgrid/");
}

bool IsHealth(const TOrvaneRouteRequest& ARequest) {
  const TOrvaneHTTPHeader& h = ARequest.Header;
  return (h.WebMethod == TWebMethod::wmtGET || h.WebMethod == TWebMethod::wmtHEAD) &&
         h.PathWithoutParams() == "/health";
}

bool IsUpgrade(const TOrvaneRouteRequest& ARequest) {
  const TOrvaneHTTPHeader& h = ARequest.Header;
  return SameText(h.Upgrade, "websocket") && !h.SecWebSocketKey.empty() &&
         (Contains(h.Path, "/websocket/connectionparams") ||
          Contains(h.Path, "/websocket/connectionresponseparams")) &&
         !ARequest.Established;
}

bool IsPage(const TOrvaneRouteRequest& ARequest) {
  const std::string& path = ARequest.Header.Path;
  return path == "/" || path.empty() || path.rfind("/?", 0) == 0 || path == ARequest.VirtualPath;
}

bool AnyPath(const TOrvaneRouteRequest&) {
  return true;
}

// Only what never waits is answered on the event loop: the health answer
// and files on disk. Sessions, bodies, the page and the engine's handlers
// need a connection thread. A page of another site may link to the page
// and its files, but never open its WebSocket, post to it or read its grid
// rows (a browser names the page's origin on all of these).
const TOrvaneRoute kRoutes[] = {
    {"reconnect", IsReconnectProbe, AnswerReconnectProbe, nullptr},
    {"upload", IsUpload, AnswerUpload, nullptr, true},
    {"download", IsDownload, AnswerDownload, nullptr},
    {"grid", IsGridData, AnswerGridData, nullptr, true},
    {"health", IsHealth, AnswerHealth, AnswerHealthOnLoop},
    {"websocket", IsUpgrade, AnswerUpgrade, nullptr, true},
    {"page", IsPage, AnswerPage, nullptr},
    {"static", AnyPath, AnswerStaticFile, AnswerStaticFileOnLoop},
};

}  // namespace

std::span<const TOrvaneRoute> OrvaneRoutes() {
  return kRoutes;
}

const TOrvaneRoute* FindOrvaneRoute(const TOrvaneRouteRequest& ARequest) {
  if (!ARequest.Header.RequestLineFound) return nullptr;
  for (const TOrvaneRoute& route : kRoutes)
    if (route.Matches(ARequest)) return &route;
  return nullptr;
}

}  // namespace orvane
