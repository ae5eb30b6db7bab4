/*
 * Serves the engine's pages. The constructor hooks this object's handlers into the root's events,
 * and the destructor sets them back to null. A page request reuses the session named by the
 * connection's token and UUID, or creates one. It then renders the active form on the session's
 * thread and builds the page from a master template, a page template or the form's generated HTML.
 * The $_orvaneheader and $_orvanebody markers are filled with the head block and the error
 * overlay. Static requests are answered from built-in assets, while socket messages, grid data and
 * downloads go to TOrvaneServerFunctions.
 */
#include "orvane/server/Orvane.Server.HTML.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "orvane/server/Orvane.Assets.h"
#include "orvane/server/Orvane.BaseClass.h"
#include "orvane/server/Orvane.Session.h"
#include "orvane/server/Orvane.Util.h"
#include "platform/core/Log.h"

namespace orvane {

namespace fs = std::filesystem;

namespace {

const char* const kCRLF = "\r\n";

// The built-in files the static route falls back to, with the types they
// are served with.
struct TBuiltInFile {
  const char* Name;
  const char* MimeType;
};
// Only these names are served. A listed name whose asset is missing is still answered with empty
// content and no type.
const TBuiltInFile kBuiltInFiles[] = {
    {"orvaneserver.js", "text/javascript"},
    {"vexloloader.js", "application/javascript"},
    {"sweetalert2.js", "application/javascript"},
    {"sweetalert2.css", "text/css"},
    {"jquery-3.6.4.js", "application/javascript"},
    {"error500.html", "text/html"},
    {"jquery.jqgrid.min.js", "application/javascript"},
    {"orvanegrid.js", "application/javascript"},
    {"ui.jqgrid-bootstrap5.css", "text/css"},
    {"vexlo.css", "text/css"},
};

// The favicon is the program's own logo when the web root has no icon.
const char* const kLocalIcon = "/img/logo.png";

// Puts the two include markers around the end of the head and of the body.
void InsertIncludeMarkers(std::string& AHTML) {
  // Only the first </head> and </body> receive a marker. A page lacking one of them gets no head
  // block or no error overlay.
  ReplaceFirstIgnoringCase(AHTML, "</head>",
                           std::string(kCRLF) + "$_orvaneheader" + kCRLF + "</head>");
  ReplaceFirstIgnoringCase(AHTML, "</body>",
                           std::string(kCRLF) + "$_orvanebody" + kCRLF + "</body>");
}

}  // namespace

TOrvaneServerHTML::TOrvaneServerHTML(TOrvaneBaseClass& ARoot)
    : FRoot(ARoot),
      FOrvaneServerFunctions(std::make_unique<TOrvaneServerFunctions>(&ARoot)),
      FHeaders(std::make_unique<TOrvaneServerHTMLHeaders>(&ARoot)) {
  // Each lambda captures this, which is why the destructor resets every hook.
  FRoot.GetHTML = [this](TOrvaneHTTPRequest& q, TOrvaneHTTPResponse& r,
                         TOrvaneWebSocketContext& c) { GetHTML(q, r, c); };
  FRoot.ReceiveMessage = [this](const TOrvaneWebSocketMessage& m, TOrvaneWebSocketContext& c,
                                std::string& a) { ReceiveMessage(m, c, a); };
  FRoot.GetFile = [this](const std::string& f, std::string& rf, std::string& rc, std::string& rr,
                         std::string& mt) { GetFile(f, rf, rc, rr, mt); };
  FRoot.FinishedGetHTML = [this](TOrvaneWebSocketContext& c) { FinishedGetHTML(c); };
  FRoot.RESTData = [this](TOrvaneHTTPRequest& q, TOrvaneHTTPResponse& r,
                          TOrvaneWebSocketContext& c) { RESTData(q, r, c); };
  FRoot.DownloadData = [this](TOrvaneHTTPRequest& q, TOrvaneHTTPResponse& r,
                              TOrvaneWebSocketContext& c) { DownloadData(q, r, c); };
}

TOrvaneServerHTML::~TOrvaneServerHTML() {
  FRoot.GetHTML = nullptr;
  FRoot.ReceiveMessage = nullptr;
  FRoot.GetFile = nullptr;
  FRoot.FinishedGetHTML = nullptr;
  FRoot.RESTData = nullptr;
  FRoot.DownloadData = nullptr;
}

void TOrvaneServerHTML::ReceiveMessage(const TOrvaneWebSocketMessage& AMessage,
                                       TOrvaneWebSocketContext& AContext, std::string& AAnswer) {
  FOrvaneServerFunctions->ReceiveMessage(AMessage, AContext, AAnswer);
}

void TOrvaneServerHTML::RESTData(TOrvaneHTTPRequest& ARequest, TOrvaneHTTPResponse& AResponse,
                                 TOrvaneWebSocketContext& AContext) {
  FOrvaneServerFunctions->RESTData(ARequest, AResponse, AContext);
}

void TOrvaneServerHTML::DownloadData(TOrvaneHTTPRequest& ARequest, TOrvaneHTTPResponse& AResponse,
                                     TOrvaneWebSocketContext& AContext) {
  FOrvaneServerFunctions->DownloadData(ARequest, AResponse, AContext);
}

void TOrvaneServerHTML::GetFile(const std::string& AGetFileName, std::string& AResponseFileName,
                                std::string& AResponseFileContent, std::string& AResponseRedirect,
                                std::string& AMimeType) {
  // All outputs start empty, so a name that matches nothing leaves the caller with an empty
  // answer.
  AResponseFileName.clear();
  AResponseFileContent.clear();
  AResponseRedirect.clear();
  AMimeType.clear();
  // Only the part after the last slash or backslash is compared, ignoring case. Both
  // "/js/vexlo.css" and "x\\VEXLO.CSS" therefore match vexlo.css, and the directory is never
  // checked.
  size_t slash = AGetFileName.find_last_of("/\\");
  std::string name = slash == std::string::npos ? AGetFileName : AGetFileName.substr(slash + 1);
  if (SameText(name, "favicon.ico")) {
    AResponseRedirect = kLocalIcon;
    AMimeType = "image/x-icon";
    return;
  }
  for (const TBuiltInFile& file : kBuiltInFiles) {
    if (!SameText(name, file.Name)) continue;
    if (const TOrvaneAsset* asset = FindOrvaneAsset(file.Name)) {
      AResponseFileContent.assign(asset->Content);
      AMimeType = file.MimeType;
    }
    return;
  }
}

// An empty root directory becomes "./", and a missing trailing separator is added. Backslashes are
// changed only in the name: root "web" with "pages\\main.html" gives "web/pages/main.html".
std::string TOrvaneServerHTML::TemplatePath(const std::string& AName) const {
  std::string root = FRoot.GetOptions().RootDirectory();
  if (root.empty()) root = "./";
  if (root.back() != '/' && root.back() != '\\') root += '/';
  std::string name = AName;
  for (char& c : name)
    if (c == '\\') c = '/';
  return root + name;
}

std::string TOrvaneServerHTML::ReadTemplate(const std::string& AName) const {
  std::string path = TemplatePath(AName);
  // Reading in binary keeps the template's bytes unchanged. A file that cannot be opened throws,
  // with the full path in the message.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EOrvaneError("Modelo de página não encontrado: \"" + path + "\"");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::shared_ptr<IOrvaneSession> TOrvaneServerHTML::NewSession(TOrvaneHTTPRequest& ARequest,
                                                              TOrvaneHTTPResponse& AResponse,
                                                              TOrvaneWebSocketContext& AContext) {
  const TOrvaneHTTPHeader& h = ARequest.Header;
  std::shared_ptr<TOrvaneSession> session = TOrvaneSession::Create(&FRoot);
  TOrvaneURI& uri = *session->URI();
  uri.SetProtocol(FRoot.GetOptions().UseSSL() ? "https" : "http");
  uri.SetHost(h.Host);
  uri.SetServerPort(h.ServerPort);
  // With no Protocol in the header, only the path is recorded.
  uri.SetRaw(h.Protocol.empty() ? h.Path : h.FullURL());
  uri.SetURL(h.Protocol.empty() ? h.PathWithoutParams() : h.URL());
  // Each query pair is split at its first '='. For example, "a=b=c" gives key a and value "b=c",
  // and "a" alone gives key a with an empty value.
  for (const std::string& pair : h.QueryParams) {
    TOrvaneURLQueryParam& p = uri.QueryParams().Add();
    size_t eq = pair.find('=');
    p.Key = pair.substr(0, eq);
    p.Value = eq == std::string::npos ? "" : pair.substr(eq + 1);
  }
  session->InfoConnection()->SetIP(h.RemoteIP);
  session->InfoConnection()->SetUserAgent(h.UserAgent);
  // The session is registered, and its UUID, token and pointer are written into the connection
  // context. Only after that is the primary form created on its thread and DoNewSession run.
  FRoot.AddSession(session);
  AContext.SetOrvaneSessionUUID(session->GetUUID());
  AContext.SetToken(session->GetToken());
  AContext.SetOrvaneSession(session);
  std::shared_ptr<IOrvaneSession> shared = session;
  // The lambda holds its own shared pointer, which keeps the session alive for as long as the work
  // item exists.
  session->ExecThread(true, [this, shared] { FRoot.InstancePrimaryForm(shared); });
  FRoot.DoNewSession(ARequest, AResponse, shared);
  return shared;
}

void TOrvaneServerHTML::GetHTML(TOrvaneHTTPRequest& ARequest, TOrvaneHTTPResponse& AResponse,
                                TOrvaneWebSocketContext& AContext) {
  std::shared_ptr<IOrvaneSession> session;
  const std::string token = AContext.Token();
  // An empty token, or one that does not match the context's UUID, leads to a new session.
  if (!token.empty() && FRoot.SessionValid(token, AContext.OrvaneSessionUUID()))
    session = FRoot.SessionByUUID(AContext.OrvaneSessionUUID());
  if (!session) session = NewSession(ARequest, AResponse, AContext);
  // The browser that shows the page: the only one the session's download
  // and picture links serve.
  if (!ARequest.Header.BrowserKey.empty()) session->SetBrowserKey(ARequest.Header.BrowserKey);
  // Rendering and assembly touch the session's forms: they run as one of
  // its work items, inside its forms guard.
  session->ExecThread(true, [&] {
    // Without an active vexlo class the response is left untouched.
    IOrvaneVexloClass* active = session->GetVexloBaseClass();
    if (!active) return;
    // Any std::exception during clearing, rendering or assembly is logged and empties the content,
    // so no half-built page is left in it.
    try {
      active->ClearForm();
      active->RenderForm();
      LoadPageHTMLFromSession(ARequest, AResponse, *session);
    } catch (const std::exception& e) {
      AResponse.Content.clear();
      core::LogError("orvane", std::string("a página não pôde ser montada: ") + e.what());
    }
  });
}

void TOrvaneServerHTML::LoadPageHTMLFromSession(TOrvaneHTTPRequest& ARequest,
                                                TOrvaneHTTPResponse& AResponse,
                                                IOrvaneSession& ASession) {
  IOrvaneVexloClass* vexlo = ASession.GetVexloBaseClass();
  IOrvaneForm* form = vexlo ? vexlo->GetOrvaneForm() : nullptr;
  if (!form) return;
  form->OnBeforePageLoad();
  const std::string master = form->GetTemplateMasterHTMLFile();
  const std::string pageTemplate = form->GetTemplatePageHTMLFile();
  std::string page;
  std::error_code ec;
  // The master is used only if it names an existing regular file under the root; an error from the
  // check counts as no file. Its head marker is inserted before the page template replaces
  // $orvanepage, so it always lands at the master's own first </head>. The body marker is placed
  // afterwards and goes before the first </body> of the combined text.
  if (!master.empty() && fs::is_regular_file(TemplatePath(master), ec)) {
    page = ReadTemplate(master);
    ReplaceFirstIgnoringCase(page, "</head>",
                             std::string(kCRLF) + "$_orvaneheader" + kCRLF + "</head>");
    if (!pageTemplate.empty())
      ReplaceFirstIgnoringCase(page, "$orvanepage", ReadTemplate(pageTemplate));
    ReplaceFirstIgnoringCase(page, "</body>",
                             std::string(kCRLF) + "$_orvanebody" + kCRLF + "</body>");
  } else if (!pageTemplate.empty()) {
    page = ReadTemplate(pageTemplate);
    InsertIncludeMarkers(page);
  } else {
    page = vexlo->MakeHTMLPage();
    InsertIncludeMarkers(page);
  }
  // The raw page is stored on the form before the form's passes run. The include markers are
  // filled only after those passes, which therefore see the markers but not the generated head
  // scripts. The finished text is cached on the form and then moved into the response.
  form->SetFormHTMLText(page);
  form->Initialize();
  form->DoProcessHTML(page);
  // $orvanebody differs from the $_orvanebody marker by the underscore, so this replacement cannot
  // consume the marker.
  ReplaceFirstIgnoringCase(page, "$orvanebody", vexlo->GetBodyHTML());
  form->ProcessPopup(page);
  form->ProcessNested(page);
  form->ProcessTagHTML(page);
  form->ProcessCallBackTagHTML(page);
  form->ProcessControlsToHTML(page);
  ProcessHTMLHeaderIncludes(ARequest, page, ASession);
  ProcessHTMLBodyIncludes(ARequest, page, ASession);
  form->SetFormCacheHTMLText(page);
  AResponse.Content = std::move(page);
}

void TOrvaneServerHTML::ProcessHTMLHeaderIncludes(const TOrvaneHTTPRequest& ARequest,
                                                  std::string& AHTMLText,
                                                  IOrvaneSession& ASession) {
  // The head block is built for the session's active form. Without one, the $_orvaneheader marker
  // stays in the page as plain text.
  IOrvaneForm* form = ASession.GetActiveForm();
  if (!form) return;
  ReplaceFirstIgnoringCase(AHTMLText, "$_orvaneheader",
                           FHeaders->HeadBlock(ARequest, ASession, *form));
}

void TOrvaneServerHTML::ProcessHTMLBodyIncludes(const TOrvaneHTTPRequest& /*ARequest*/,
                                                std::string& AHTMLText,
                                                IOrvaneSession& /*ASession*/) {
  // The body marker receives only the hidden error overlay.
  ReplaceFirstIgnoringCase(AHTMLText, "$_orvanebody", FHeaders->AddError500());
}

void TOrvaneServerHTML::ReloadPage(IOrvaneSession& ASession) {
  // The built-in JSReloadPage.js is preferred. Only when it is absent is a script built here that
  // removes any '#' fragment from the address, sets the Vexlo_Token, Vexlo_OrvaneSession and
  // Vexlo_ReloadPage cookies for the current path, and reloads the page.
  if (const TOrvaneAsset* script = FindOrvaneAsset("JSReloadPage.js")) {
    ASession.ExecJS(std::string(script->Content));
    return;
  }
  const std::string path = "window.location.pathname";
  ASession.ExecJS(
      "if (window.location.href.indexOf(\"#\") >= 0) { window.history.replaceState(null, \"\", " +
      path + "); } document.cookie = \"Vexlo_Token=\" + " + FormatValueHTML(ASession.GetToken()) +
      " + \"; path=\" + " + path + "; document.cookie = \"Vexlo_OrvaneSession=\" + " +
      FormatValueHTML(ASession.GetUUID()) + " + \"; path=\" + " + path +
      "; document.cookie = \"Vexlo_ReloadPage=true; path=\" + " + path +
      "; isReloadPage = true; window.location.reload();");
}

}  // namespace orvane
