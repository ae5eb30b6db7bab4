#include "orvane/server/Orvane.Server.Page.h"

#include "orvane/server/Orvane.BaseClass.h"
#include "orvane/server/Orvane.Server.TCP.h"
#include "orvane/server/Orvane.Util.h"

namespace orvane {

namespace {

const char* const kCRLF = "\r\n";

// A place for one more session, held while a page request may make one.
class TSessionSlot {
 public:
  TSessionSlot(IOrvaneBaseClass* ARoot, std::string AAddress)
      : FRoot(ARoot), FAddress(std::move(AAddress)) {}
  ~TSessionSlot() { Release(); }
  TSessionSlot(const TSessionSlot&) = delete;
  TSessionSlot& operator=(const TSessionSlot&) = delete;
  // False when the browser's address holds its share of anonymous sessions,
  // or the sessions (and those being made) have reached the cap and none
  // can make room.
  bool Take() {
    FTaken = !FRoot || FRoot->ReserveNewSession(FAddress);
    return FTaken;
  }
  void Release() {
    if (FTaken && FRoot) FRoot->ReleaseNewSession();
    FTaken = false;
  }

 private:
  IOrvaneBaseClass* FRoot;
  std::string FAddress;
  bool FTaken = false;
};

}  // namespace

void AnswerPage(TOrvaneServerTCP& AServer, TOrvaneHTTPRequest& ARequest, net::TContext& AContext) {
  TOrvaneHTTPHeader& h = ARequest.Header;
  net::TIOHandler& io = AContext.Connection();
  TOrvaneHTTPResponse response;
  TOrvaneWebSocketContext context;
  // Only a reload the server asked for comes back to its session, with the
  // cookies the page set for it; an address never does (a page's address,
  // query included, may be read in a log and opened in another browser).
  if (h.ReloadPage) {
    context.SetToken(h.Token);
    context.SetOrvaneSessionUUID(h.OrvaneSession);
  }
  // A page that does not come back to a live session makes a new one:
  // beyond the cap it gets the short "server busy" page instead.
  IOrvaneBaseClass* root = AServer.OrvaneBaseClass;
  const bool reuses = root && !context.Token().empty() &&
                      root->SessionValid(context.Token(), context.OrvaneSessionUUID());
  TSessionSlot slot(root, h.RemoteIP);
  if (AServer.Draining || (!reuses && !slot.Take())) {
    io.Write(ServerBusyAnswer(AServer.Draining));
    io.CloseGracefully();
    return;
  }
  std::string head = "HTTP/1.1 " + response.StatusCode + kCRLF +
                     "Content-Type: " + response.ContentType + "; charset=" + response.charset +
                     kCRLF + kFixedLines;
  // The proxy in front of several nodes routes by this cookie: the page's
  // later requests carry it and reach the node that holds its session. It
  // names the node only; it is no credential.
  if (std::string node = AServer.NodeName(); !node.empty())
    head += SetCookieLine({.Name = "tamblo_node", .Value = node}, h);
  // A browser without a key gets one; one that has it keeps it, for its
  // other tabs' links. Lax: a page opened from a link on another site
  // must not take a new key from under the tabs already open.
  if (h.BrowserKey.empty()) {
    h.BrowserKey = GenerateRandomJustString(static_cast<int>(kBrowserKeyLength));
    head += SetCookieLine({.Name = kBrowserCookie, .Value = h.BrowserKey, .SameSiteLax = true}, h);
  }
  if (h.ReloadPage) {
    // The page's reload script wrote them.
    for (const char* name : {"Vexlo_Token", "Vexlo_OrvaneSession", "Vexlo_ReloadPage"})
      head += SetCookieLine(
          {.Name = name, .Path = h.PathWithoutParams(), .ScriptReadable = true, .Clear = true}, h);
    AServer.DisconnectWebSocketMessage(h.Token, h.OrvaneSession, false);
  }
  head += kCRLF;
  io.Write(head);
  AServer.DoGetHTML(ARequest, response, context);
  slot.Release();  // the new session, if any, is in the table now
  if (!response.Content.empty()) io.Write(response.Content);
  io.CloseGracefully();
  if (AServer.OnFinishedGetHTML) AServer.OnFinishedGetHTML(context);
}

std::string ServerBusyAnswer(bool AStopping) {
  const std::string title = AStopping ? "Servidor reiniciando" : "Servidor ocupado";
  const std::string text =
      AStopping ? "Este servidor está sendo desligado. Tente novamente em instantes."
                : "Há muitos acessos abertos neste momento. Tente novamente em alguns minutos.";
  const std::string page =
      std::string(
          "<!DOCTYPE html>\r\n<html lang=\"pt-BR\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n") +
      // A browser that lands here while the node stops asks again shortly,
      // reaching a node that serves.
      (AStopping ? "<meta http-equiv=\"refresh\" content=\"5\">\r\n" : "") + "<title>" + title +
      "</title>\r\n</head>\r\n"
      "<body style=\"font-family: sans-serif; text-align: center; margin-top: 15vh; color: "
      "#333;\">\r\n<h1>" +
      title + "</h1>\r\n<p>" + text + "</p>\r\n</body>\r\n</html>\r\n";
  return std::string("HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/html; charset=UTF-8") +
         kCRLF + "Content-Length: " + std::to_string(page.size()) + kCRLF +
         "Retry-After: " + (AStopping ? "5" : "120") + kCRLF + kFixedLines + kCRLF + page;
}

}  // namespace orvane
