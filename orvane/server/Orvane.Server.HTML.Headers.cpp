#include "orvane/server/Orvane.Server.HTML.Headers.h"

#include <nlohmann/json.hpp>

#include "orvane/server/Orvane.Assets.h"
#include "orvane/server/Orvane.BaseClass.h"
#include "orvane/server/Orvane.Events.h"
#include "orvane/server/Orvane.Util.h"

namespace orvane {

namespace {

const char* const kCRLF = "\r\n";

// A name missing from the built-in assets yields an empty string, so each later replacement finds
// no tag. In HeadBlock such a part then adds nothing but its CRLF.
std::string Template(std::string_view AName) {
  const TOrvaneAsset* asset = FindOrvaneAsset(AName);
  return asset ? std::string(asset->Content) : std::string();
}

// A value in single quotes for a script ('js', 'css').
std::string SingleQuoted(const std::string& AText) {
  std::string out = "'";
  for (char c : AText) {
    if (c == '\'' || c == '\\') out += '\\';
    if (c == '<')
      out += "\\u003c";
    else
      out += c;
  }
  return out + "'";
}

// The address is HTML-escaped because it sits inside a double-quoted attribute; the same holds for
// StyleSheet.
std::string Script(const std::string& ASrc) {
  return "<script type=\"text/javascript\" src=\"" + HTMLEscape(ASrc) + "\"></script>";
}

std::string StyleSheet(const std::string& AHref) {
  return "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + HTMLEscape(AHref) + "\"/>";
}

// The tags every template of the session's page may carry.
void ReplaceSessionTags(std::string& AText, IOrvaneSession& ASession, IOrvaneForm& AForm) {
  using H = TOrvaneServerHTMLHeaders;
  // Every occurrence of each tag is replaced, ignoring case, and the values are escaped without
  // their surrounding quotes because the templates supply the quotes.
  ReplaceAllIgnoringCase(AText, "{{Token}}", H::ScriptStringContent(ASession.GetToken()));
  ReplaceAllIgnoringCase(AText, "{{UUID}}", H::ScriptStringContent(ASession.GetUUID()));
  ReplaceAllIgnoringCase(AText, "{{FormUUID}}", H::ScriptStringContent(AForm.GetFormUUID()));
}

}  // namespace

std::string TOrvaneServerHTMLHeaders::ScriptStringContent(const std::string& AText) {
  std::string quoted = FormatValueHTML(AText);
  std::string out;
  out.reserve(quoted.size());
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    char c = quoted[i];
    if (c == '<')
      out += "\\u003c";
    else if (c == '>')
      out += "\\u003e";
    else if (c == '&')
      out += "\\u0026";
    else
      out += c;
  }
  return out;
}

std::string TOrvaneServerHTMLHeaders::ScriptString(const std::string& AText) {
  return "\"" + ScriptStringContent(AText) + "\"";
}

std::string TOrvaneServerHTMLHeaders::AddVariables(IOrvaneForm& AForm) const {
  std::string text = Template("Variables.js");
  // Without a root the paths fall back to 'js' and 'css'. The loader flag is false unless the form
  // has a vexlo class that enables it.
  const TOrvaneOptions* o = FRoot ? &FRoot->GetOptions() : nullptr;
  bool loader = false;
  if (IOrvaneVexloClass* vexlo = AForm.GetVexloClass()) loader = vexlo->GetEnableLoader();
  ReplaceFirstIgnoringCase(text, "{{pathjs}}", SingleQuoted(o ? o->PathJS() : "js"));
  ReplaceFirstIgnoringCase(text, "{{pathcss}}", SingleQuoted(o ? o->PathCSS() : "css"));
  ReplaceFirstIgnoringCase(text, "{{vexloloader}}", loader ? "true" : "false");
  return text;
}

std::string TOrvaneServerHTMLHeaders::AddHeadsIncludes() const {
  // The defaults object lives in this frame so the reference o stays valid when there is no root.
  TOrvaneOptions defaults;
  const TOrvaneOptions& o = FRoot ? FRoot->GetOptions() : defaults;
  const std::string j = o.PathJS(), s = o.PathCSS();
  // orvaneserver.js and vexloloader.js are always included and come first. The optional parts
  // follow in a fixed order: jQuery, SweetAlert2, the grid, then the style.
  std::string text = Script(j + "/orvaneserver.js") + kCRLF + Script(j + "/vexloloader.js");
  if (o.IncludeJQuery()) text += kCRLF + Script(j + "/jquery-3.6.4.js");
  if (o.IncludeSweetAlert2())
    text += kCRLF + StyleSheet(s + "/sweetalert2.css") + kCRLF + Script(j + "/sweetalert2.js");
  // The grid's icons come from the icon styles served here, never from a
  // script of another host.
  // The engine's grid script goes with the grid, by an address that changes
  // with it: the browser keeps it (see OrvaneAssetCacheControl).
  if (o.IncludeJQGrid())
    text += kCRLF + StyleSheet(s + "/all.min.css") + kCRLF +
            StyleSheet(s + "/ui.jqgrid-bootstrap5.css") + kCRLF +
            Script(j + "/jquery.jqgrid.min.js") + kCRLF +
            Script(j + "/orvanegrid.js?v=" + FindOrvaneAsset("orvanegrid.js")->Version);
  if (o.IncludeStyle()) text += kCRLF + StyleSheet(s + "/vexlo.css");
  return text;
}

std::string TOrvaneServerHTMLHeaders::AddJSOrvaneWS() const {
  return Template("JSOrvaneWS.js");
}

std::string TOrvaneServerHTMLHeaders::AddOnLoad(const TOrvaneHTTPRequest& ARequest,
                                                IOrvaneSession& ASession) const {
  std::string text = Template("JSSetConnection.js");
  const TOrvaneHTTPHeader& h = ARequest.Header;
  // The socket uses wss only when the options say SSL. Host, port and path are taken from the
  // request that loaded the page, so the script connects back to the same address.
  bool ssl = FRoot && FRoot->GetOptions().UseSSL();
  ReplaceFirstIgnoringCase(text, "{{protocol}}", ssl ? "wss" : "ws");
  ReplaceFirstIgnoringCase(text, "{{host}}", ScriptStringContent(h.Host));
  ReplaceFirstIgnoringCase(text, "{{Port}}", ScriptStringContent(std::to_string(h.ServerPort)));
  ReplaceFirstIgnoringCase(text, "{{urlpath}}", ScriptStringContent(h.PathWithoutParams()));
  ReplaceAllIgnoringCase(text, "{{Token}}", ScriptStringContent(ASession.GetToken()));
  ReplaceAllIgnoringCase(text, "{{UUID}}", ScriptStringContent(ASession.GetUUID()));
  ReplaceFirstIgnoringCase(text, "{{ChannelName}}", "OrvaneCallBack");
  return text;
}

std::string TOrvaneServerHTMLHeaders::AddOrvaneMethods(IOrvaneForm& AForm) const {
  std::string text = Template("JSOrvaneMethods.js");
  std::string version, name, description;
  if (IOrvaneVexloClass* vexlo = AForm.GetVexloClass()) version = vexlo->GetVersion();
  // The server name and description stay empty when there is no root or no server controller.
  if (auto controller = FRoot ? FRoot->ServerController() : nullptr) {
    name = controller->ServerName();
    description = controller->ServerDescription();
  }
  ReplaceAllIgnoringCase(text, "{{version}}", ScriptStringContent(version));
  ReplaceAllIgnoringCase(text, "{{servername}}", ScriptStringContent(name));
  ReplaceAllIgnoringCase(text, "{{serverdescription}}", ScriptStringContent(description));
  return text;
}

std::string TOrvaneServerHTMLHeaders::AddControlEvents(IOrvaneSession& ASession,
                                                       IOrvaneForm& AForm) const {
  // These are complete quoted script strings, pasted as they are into the generated focus call.
  const std::string uuid = ScriptString(ASession.GetUUID());
  const std::string token = ScriptString(ASession.GetToken());
  const std::string form = ScriptString(AForm.GetFormUUID());
  nlohmann::json components = nlohmann::json::array();
  std::string body;
  std::string grids;
  // For each control the script gets a block that runs after DOMContentLoaded. The block finds the
  // element by its upper-cased name prefix and adds one listener per auto-published event; the
  // script's own null check skips controls that are not on the page. Each control is also pushed
  // to OrvaneComponents with its id and type, and that array is what GetComponentsStates is given.
  for (IOrvaneControl* control : AForm.GetControls()) {
    if (!control) continue;
    const std::string id = UpperCase(control->GetNamePrefix());
    components.push_back({{"id", id}, {"OrvaneType", control->GetOrvaneType()}});
    const std::string var = "_EV" + id;
    body += "    if (document.getElementById(" + ScriptString(id) + ") !== null) {\r\n";
    body += "      var " + var + " = document.getElementById(" + ScriptString(id) + ");\r\n";
    auto events = control->GetEvents();
    for (int i = 0; events && i < events->Count(); ++i) {
      auto event = events->Item(i);
      if (!event || !event->GetAutoPublishedEvent()) continue;
      std::string name;
      // Select and change both map to the "input" event. Event types outside these four cases get
      // no listener.
      switch (event->GetEventType()) {
        case TOrvaneEventType::EventOnClick:
          name = "click";
          break;
        case TOrvaneEventType::EventOnSelect:
        case TOrvaneEventType::EventOnChange:
          name = "input";
          break;
        case TOrvaneEventType::EventOnKeyDown:
          name = "keydown";
          break;
        default:
          break;
      }
      if (name.empty()) continue;
      // A keydown call also sends the pressed key as key=..., and passes false as EventJS's last
      // argument where other events pass true.
      bool key = event->GetEventType() == TOrvaneEventType::EventOnKeyDown;
      std::string parameters =
          key ? "\"OrvaneComponentsStatus=\" + GetComponentsStates(OrvaneComponents) + \"&\" + "
                "\"key=\" + OrvaneParameterValue(event.key)"
              : "\"OrvaneComponentsStatus=\" + GetComponentsStates(OrvaneComponents)";
      std::string call = event->EventJS(TEventProcType::ExecEventProc, parameters, !key) + ";";
      // With validation, the call runs only when the element has no validationgroup attribute or
      // checkRequired of its group returns false.
      if (control->NeedCheckValidation())
        call = "if (!" + var + ".hasAttribute(\"validationgroup\") || !checkRequired(" + var +
               ".getAttribute(\"validationgroup\"))) { " + call + " }";
      body += "      " + var + ".addEventListener(\"" + name + "\", function (event) { " + call +
              " });\r\n";
    }
    body += "    }\r\n";
    // Each data grid adds a line to the focus handler that saves its selected row. A pending row
    // edit is therefore saved whenever focus moves to another element.
    if (control->IsDBGrid())
      grids += "          $(\"#" + id + "\").jqGrid(\"saveRow\", $(\"#" + id +
               "\").jqGrid(\"getGridParam\", \"selrow\"));\r\n";
  }
  std::string text = "<script type=\"text/javascript\">\r\n";
  text += "  document.addEventListener(\"DOMContentLoaded\", function () {\r\n";
  text += body;
  text +=
      "    document.querySelectorAll(\"input, select, textarea, button\").forEach("
      "function (element) {\r\n";
  // The form reports a focus change only when the focused element actually changes. It sends the
  // ComponentFocused event with the form UUID in both the form and the control position, together
  // with the states and the focused element's id.
  text += "      element.addEventListener(\"focus\", function (event) {\r\n";
  text += "        if (focusedElement !== event.target) {\r\n";
  text += "          focusedElement = event.target;\r\n";
  text += "          OrvaneServer().ExecEvent(" + uuid + ", " + token + ", " + form + ", " + form +
          ", \"ComponentFocused\", \"OrvaneComponentsStatus=\" + "
          "GetComponentsStates(OrvaneComponents) + \"&\" + \"FocusedID=\" + "
          "OrvaneParameterValue(event.target.id), "
          "false);\r\n";
  text += grids;
  text += "        }\r\n";
  text += "      });\r\n";
  text += "    });\r\n";
  text += "  });\r\n";
  // ensure_ascii keeps the array in ASCII, and the replace handler turns invalid UTF-8 in an id or
  // type into U+FFFD instead of throwing.
  std::string json = components.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  text += "  var OrvaneComponents = OrvaneComponents = " + json + ";\r\n";
  text += "</script>";
  return text;
}

std::string TOrvaneServerHTMLHeaders::AddAfterPageLoad(IOrvaneSession& ASession,
                                                       IOrvaneForm& AForm) const {
  std::string text = Template("JSAfterPageLoad.js");
  ReplaceSessionTags(text, ASession, AForm);
  // The after-load event is sent as the form's own event, with the form UUID as its control id.
  ReplaceAllIgnoringCase(text, "{{ControlID}}", ScriptStringContent(AForm.GetFormUUID()));
  ReplaceAllIgnoringCase(text, "{{EventID}}", "AfterPageLoad");
  return text;
}

std::string TOrvaneServerHTMLHeaders::AddPageUnload(IOrvaneSession& ASession,
                                                    IOrvaneForm& AForm) const {
  std::string text = Template("JSPageUnload.js");
  ReplaceSessionTags(text, ASession, AForm);
  ReplaceAllIgnoringCase(text, "{{EditPending}}", AForm.GetEditPending() ? "true" : "false");
  // Last: the reload script is inserted as it is, braces and all.
  ReplaceAllIgnoringCase(text, "{{ReloadPage}}", Template("JSReloadPage.js"));
  return text;
}

std::string TOrvaneServerHTMLHeaders::HeadBlock(const TOrvaneHTTPRequest& ARequest,
                                                IOrvaneSession& ASession, IOrvaneForm& AForm) {
  std::string text;
  // A braced list is evaluated left to right, so the parts are built and joined in this order. The
  // form's own head HTML sits between the after-load script and the unload script.
  for (const std::string& part :
       {AddVariables(AForm), AddHeadsIncludes(), AddJSOrvaneWS(), AddOnLoad(ARequest, ASession),
        AddOrvaneMethods(AForm), AddControlEvents(ASession, AForm),
        AddAfterPageLoad(ASession, AForm), AForm.GetHeadHTMLOrvane(),
        AddPageUnload(ASession, AForm)}) {
    text += part;
    text += kCRLF;
  }
  return text;
}

// The overlay starts hidden and frames error500.html, one of the built-in files served by the
// static route.
std::string TOrvaneServerHTMLHeaders::AddError500() const {
  return std::string(
             "<div id=\"overlayerror\" style=\"display: none; position: fixed; top: 0; left: 0; "
             "width: 100%; height: 100%; background: rgba(0, 0, 0, 0.7); z-index: 999999999;\">") +
         kCRLF +
         "<iframe id=\"iframeoverlayerror\" src=\"error500.html\" style=\"width: 100%; height: "
         "100%; border: none; background: white;\"></iframe>" +
         kCRLF + "</div>";
}

}  // namespace orvane
