// Page assembly: the page of a session's active form from a page template,
// a master template or the generated skeleton, with the exact head block
// built from the engine's templates, the body block, and the built-in files.
#include <gtest/gtest.h>

#include <fstream>

#include "orvane/server/Orvane.Assets.h"
#include "orvane/server/Orvane.Server.HTML.h"
#include "tests/vexlo/VexloTestSupport.h"
#include "vexlo/Vexlo.Item.HTML.Popup.h"
#include "vexlo/Vexlo.Item.HTML.Row.h"
#include "vexlo/Vexlo.ItemCommon.Add.h"

using namespace vexlo;
using vexlotest::TFixtureForm;
using webtest::InGuard;

namespace {

// Separator between every part of the expected head and body. ExpectedHead adds one after each
// part, the last included, so the head it returns always ends in CRLF.
const char* const kCRLF = "\r\n";

// Looks the name up among the engine's built-in assets and returns its content. An unknown name
// gives an empty string, so that part of the expected head comes out empty instead of crashing the
// test.
std::string Template(const char* AName) {
  const orvane::TOrvaneAsset* asset = orvane::FindOrvaneAsset(AName);
  return asset ? std::string(asset->Content) : "";
}

// Replaces every occurrence (the tests' own, plain replacement).
std::string Fill(std::string AText, const std::vector<std::pair<std::string, std::string>>& ATags) {
  // Tags are applied in list order, and a placeholder with no matching tag is left as written. The
  // next search starts after the inserted value (at + value.size()), so a value that contains its
  // own pattern is not replaced again. For example, tag "UUID" with value "ab" turns
  // "x{{UUID}}y{{UUID}}" into "xabyab" in two replacements.
  for (const auto& [tag, value] : ATags) {
    std::string pattern = "{{" + tag + "}}";
    for (size_t at = AText.find(pattern); at != std::string::npos;
         at = AText.find(pattern, at + value.size()))
      AText.replace(at, pattern.size(), value);
  }
  return AText;
}

class TNamedController : public orvane::IVexloServerControllerBase {
 public:
  std::string ServerName() const override { return "Tamblo"; }
  std::string ServerDescription() const override { return "Ouvidoria \"municipal\" <teste>"; }
  void DoSessionChange(orvane::TSessionChangeType,
                       const std::shared_ptr<orvane::IOrvaneSession>&) override {}
  void InstancePrimaryForm(const std::shared_ptr<orvane::IOrvaneSession>&) override {}
};

class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The controller is set before the session is made, so the session and the head see the name
    // "Tamblo".
    Root.Engine->SetServerController(std::make_shared<TNamedController>());
    // With jQuery on, the head lists jquery-3.6.4.js; ExpectedHead hard-codes that script line.
    Root.Engine->GetOptions().SetIncludeJQuery(true);
    Session = Root.NewSession();
    Html = std::make_unique<orvane::TOrvaneServerHTML>(*Root.Engine);
    // From this request ExpectedHead takes host "localhost", port "8888" and path "/". The query
    // "?x=1" is not part of the expected path.
    Request.Header.ParseHeaders("GET /?x=1 HTTP/1.1\r\nHost: localhost:8888\r\n");
  }
  void TearDown() override {
    // The form is dropped while Html still exists; Html is released afterwards.
    DropForm();
    Html.reset();
  }
  // The null check makes this safe to call twice, as when a test drops its form and TearDown runs
  // afterwards. Resetting Form lets the next MakeForm start fresh.
  void DropForm() {
    if (!Form) return;
    Session->RemoveVexloClass(Form->Vexlo());
    vexlotest::FreeForm(*Session, Form);
    Form = nullptr;
  }
  void Write(const std::string& AName, const std::string& AText) {
    // Paths are relative to the test root, and missing folders such as "pages" are created first.
    std::filesystem::create_directories((Root.Dir / AName).parent_path());
    std::ofstream(Root.Dir / AName) << AText;
  }
  // A form with one edit whose click runs a handler, with the given page
  // template, made the session's active page.
  void MakeForm(const std::string& APageTemplate, const std::string& AMasterTemplate = "") {
    // The first lambda adds the controls and the second declares the items. The master template is
    // set before the page template.
    Form = vexlotest::NewForm(
        *Session,
        [&](TFixtureForm& F) {
          Nome = F.Add<ui::TEdit>("edtNome", "Ana");
          // The handler is empty on purpose: only its presence matters, because it gives the edit
          // the EventOnClick that ExpectedHead looks up for its event ID.
          Nome->OnClick = [](core::TComponent*) {};
        },
        [&](TFixtureForm& F) {
          F.SetTitle("Cadastro & <Teste>");
          F.Vexlo()->FrameworkExportType()->SetTemplateMasterHTMLFile(AMasterTemplate);
          F.Vexlo()->FrameworkExportType()->SetTemplatePageHTMLFile(APageTemplate);
          F.Vexlo()->Items().Add().Row()->Items().Add().VCLObj(Nome);
          // The popup is hidden, so it is left out of the rendered body. It is still captured
          // under "CONFIRMA", which the $orvanepopup(confirma) tag in a page template brings in.
          F.Vexlo()->Items().Add().Popup("confirma", "Confirma?")->SetIsHidden(true);
        });
    Session->SetVexloBaseClass(Form->Vexlo());
  }
  std::string Page() {
    orvane::TOrvaneHTTPResponse response;
    InGuard(*Session, [&] {
      // Clears and renders again inside the session guard on every call, so each page reflects the
      // form's current items.
      Form->Vexlo()->ClearForm();
      Form->Vexlo()->RenderForm();
      try {
        // Any exception becomes the text "<falhou>"; the missing-page-template case relies on
        // this.
        Html->LoadPageHTMLFromSession(Request, response, *Session);
      } catch (const std::exception&) {
        response.Content = "<falhou>";
      }
    });
    return response.Content;
  }
  // The head block as the templates and the Part's tags give it.
  std::string ExpectedHead() {
    // The session UUID and token, and the form UUID, recur in the event script, the connection and
    // the AfterPageLoad part.
    const std::string u = Session->GetUUID(), t = Session->GetToken();
    const std::string f = Form->OrvaneForm()->GetFormUUID();
    // The edit is the form's only web control; at(0) throws if rendering made none.
    auto* edit = Form->OrvaneForm()->Controls().at(0);
    auto click = edit->GetEvents()->Item(orvane::TOrvaneEventType::EventOnClick);
    // The click of EDTNOME calls ExecEvent with the click event's ID. Focus on any input calls
    // ExecEvent with "ComponentFocused", using the form UUID as the control ID. The components
    // list names the edit's adapter type TTestEdit.
    std::string events =
        "<script type=\"text/javascript\">\r\n"
        "  document.addEventListener(\"DOMContentLoaded\", function () {\r\n"
        "    if (document.getElementById(\"EDTNOME\") !== null) {\r\n"
        "      var _EVEDTNOME = document.getElementById(\"EDTNOME\");\r\n"
        "      _EVEDTNOME.addEventListener(\"click\", function (event) { "
        "OrvaneServer().ExecEvent('" +
        u + "', '" + t + "', '" + f + "', 'edtNome', '" + click->GetEventID() +
        "', \"OrvaneComponentsStatus=\" + GetComponentsStates(OrvaneComponents), true); });\r\n"
        "    }\r\n"
        "    document.querySelectorAll(\"input, select, textarea, button\").forEach(function "
        "(element) {\r\n"
        "      element.addEventListener(\"focus\", function (event) {\r\n"
        "        if (focusedElement !== event.target) {\r\n"
        "          focusedElement = event.target;\r\n"
        "          OrvaneServer().ExecEvent(\"" +
        u + "\", \"" + t + "\", \"" + f + "\", \"" + f +
        "\", \"ComponentFocused\", \"OrvaneComponentsStatus=\" + "
        "GetComponentsStates(OrvaneComponents) + \"&\" + \"FocusedID=\" + "
        "OrvaneParameterValue(event.target.id), "
        "false);\r\n"
        "        }\r\n"
        "      });\r\n"
        "    });\r\n"
        "  });\r\n"
        "  var OrvaneComponents = OrvaneComponents = "
        "[{\"OrvaneType\":\"TTestEdit\",\"id\":\"EDTNOME\"}];\r\n"
        "</script>";
    // The order of these parts is the order the head must show. The empty string leaves a blank
    // line between the AfterPageLoad part and the unload part. The whole reload template is
    // inserted as the value of the ReloadPage tag. orvanegrid.js carries its asset's Version, and
    // that asset must exist, because the result of the lookup is dereferenced directly.
    std::vector<std::string> parts = {
        Fill(Template("Variables.js"),
             {{"pathjs", "'js'"}, {"pathcss", "'css'"}, {"vexloloader", "true"}}),
        "<script type=\"text/javascript\" src=\"js/orvaneserver.js\"></script>\r\n"
        "<script type=\"text/javascript\" src=\"js/vexloloader.js\"></script>\r\n"
        "<script type=\"text/javascript\" src=\"js/jquery-3.6.4.js\"></script>\r\n"
        "<link rel=\"stylesheet\" type=\"text/css\" href=\"css/sweetalert2.css\"/>\r\n"
        "<script type=\"text/javascript\" src=\"js/sweetalert2.js\"></script>\r\n"
        "<link rel=\"stylesheet\" type=\"text/css\" href=\"css/all.min.css\"/>\r\n"
        "<link rel=\"stylesheet\" type=\"text/css\" href=\"css/ui.jqgrid-bootstrap5.css\"/>\r\n"
        "<script type=\"text/javascript\" src=\"js/jquery.jqgrid.min.js\"></script>\r\n"
        "<script type=\"text/javascript\" src=\"js/orvanegrid.js?v=" +
            orvane::FindOrvaneAsset("orvanegrid.js")->Version +
            "\"></script>\r\n"
            "<link rel=\"stylesheet\" type=\"text/css\" href=\"css/vexlo.css\"/>",
        Template("JSOrvaneWS.js"),
        Fill(Template("JSSetConnection.js"), {{"protocol", "ws"},
                                              {"host", "localhost"},
                                              {"Port", "8888"},
                                              {"urlpath", "/"},
                                              {"Token", t},
                                              {"UUID", u},
                                              {"ChannelName", "OrvaneCallBack"}}),
        Fill(Template("JSOrvaneMethods.js"),
             {{"version", "1.4.4"},
              {"servername", "Tamblo"},
              {"serverdescription", "Ouvidoria \\\"municipal\\\" \\u003cteste\\u003e"}}),
        events,
        Fill(Template("JSAfterPageLoad.js"), {{"UUID", u},
                                              {"Token", t},
                                              {"FormUUID", f},
                                              {"ControlID", f},
                                              {"EventID", "AfterPageLoad"}}),
        "",
        Fill(Template("JSPageUnload.js"),
             {{"EditPending", "false"}, {"ReloadPage", Template("JSReloadPage.js")}}),
    };
    std::string head;
    // Each part is followed by CRLF. A page therefore shows the head, then a further "\r\n", then
    // "</head>".
    for (const std::string& p : parts) head += p + kCRLF;
    return head;
  }
  static std::string BodyBlock() {
    // The error overlay placed at the end of the body: a hidden full-screen div holding an iframe
    // of error500.html. Its three lines are joined by CRLF with none after the last.
    return std::string(
               "<div id=\"overlayerror\" style=\"display: none; position: fixed; top: 0; left: 0; "
               "width: 100%; height: 100%; background: rgba(0, 0, 0, 0.7); z-index: "
               "999999999;\">") +
           kCRLF +
           "<iframe id=\"iframeoverlayerror\" src=\"error500.html\" style=\"width: 100%; height: "
           "100%; border: none; background: white;\"></iframe>" +
           kCRLF + "</div>";
  }

  webtest::TTestRoot Root;
  std::shared_ptr<webtest::TRecordingSession> Session;
  std::unique_ptr<orvane::TOrvaneServerHTML> Html;
  orvane::TOrvaneHTTPRequest Request;
  vexlotest::TTestAdapters Adapters;
  // Owned by the fixture, which frees it through DropForm.
  TFixtureForm* Form = nullptr;
  ui::TEdit* Nome = nullptr;
};

}  // namespace

TEST_F(PageTest, APageTemplateWithTheExactHeadAndBodyBlocks) {
  // The closing tags are upper case and the head and body blocks still go before them, so the
  // tests expect tag matching to ignore case. The unknown {{Nada}} stays in the page untouched.
  Write("pages/cadastro.html",
        "<html><head><title>{{Title}}</title></HEAD><body><main>$orvanebody</main>"
        "$orvanepopup(confirma)<p>{{Nada}}</p></BODY></html>");
  // The path is given with a backslash while the file was written with a forward slash; the
  // expected page shows it is still found.
  MakeForm("pages\\cadastro.html");
  std::string page = Page();
  const std::string control = "<input  class=\"form-control\" style id=\"EDTNOME\" value=\"Ana\"/>";
  // The popup was declared as "confirma" but is captured under its upper-case identifier.
  std::string popup = Form->Vexlo()->HTML().GetHTMLControls("CONFIRMA");
  // The title is HTML-escaped. $orvanebody becomes the rendered row, and $orvanepopup(confirma)
  // becomes the popup's captured text.
  EXPECT_EQ(page, "<html><head><title>Cadastro &amp; &lt;Teste&gt;</title>\r\n" + ExpectedHead() +
                      "\r\n</head><body><main><div class=\"row mt-2 mb-2\" style>\r\n" + control +
                      "\r\n</div></main>" + popup + "<p>{{Nada}}</p>\r\n" + BodyBlock() +
                      "\r\n</body></html>");
  orvane::TOrvaneForm* web = Form->OrvaneForm();
  // The assembled page is kept as the form's cached HTML, and the form is left in the loading
  // state until the page reports it has loaded.
  EXPECT_EQ(web->GetFormCacheHTMLText(), page);
  EXPECT_EQ(web->GetFormPageState(), orvane::TOrvanePageState::PageStateLoading);
}

TEST_F(PageTest, TheGeneratedPageAndAMasterTemplate) {
  MakeForm("");
  std::string page = Page();
  // rfind(..., 0) == 0 checks that the page starts with this text. Without a page template the
  // page is the generated skeleton, with a doctype and lang "pt-BR".
  ASSERT_EQ(page.rfind("<!DOCTYPE html>\r\n<html lang=\"pt-BR\">\r\n<head>\r\n"
                       "<title>Cadastro &amp; &lt;Teste&gt;</title>\r\n",
                       0),
            0u);
  EXPECT_NE(page.find("\r\n" + ExpectedHead() + "\r\n</head>\r\n<body>"), std::string::npos);
  // Without a page template the exact placeholder is replaced.
  EXPECT_NE(page.find("<div class=\"container-fluid\">\r\n<div class=\"row mt-2 mb-2\" style>\r\n"
                      "<input class=\"form-control\" style id=\"EDTNOME\"  value=\"Ana\"/>"),
            std::string::npos);
  EXPECT_NE(page.find("</div>\r\n\r\n" + BodyBlock() + "\r\n</body>\r\n</html>"),
            std::string::npos);

  DropForm();
  // The master holds the page where $OrvanePage stands, and the page template holds the body where
  // $orvanebody stands, so the nav comes directly before the section.
  Write("master.html", "<html><head></head><body><nav>menu</nav>$OrvanePage</body></html>");
  Write("pages/p.html", "<section>$orvanebody</section>");
  MakeForm("pages/p.html", "master.html");
  page = Page();
  EXPECT_NE(page.find("<nav>menu</nav><section><div class=\"row mt-2 mb-2\" style>"),
            std::string::npos);
  EXPECT_NE(page.find("\r\n" + ExpectedHead() + "\r\n</head>"), std::string::npos);

  // A master template that does not exist falls back to the page template;
  // a page template that does not exist fails the page.
  DropForm();
  MakeForm("pages/p.html", "nao-existe.html");
  // With the master missing, the page template alone is used, so the page starts with its
  // "<section>".
  EXPECT_EQ(Page().rfind("<section>", 0), 0u);
  DropForm();
  MakeForm("pages/nao-existe.html");
  EXPECT_EQ(Page(), "<falhou>");
}

TEST_F(PageTest, BuiltInFilesAndTheLocalIcon) {
  struct Case {
    const char* Path;
    const char* Mime;
    bool Content;
    const char* Redirect;
  };
  const Case cases[] = {
      {"wwwroot/js/orvaneserver.js", "text/javascript", true, ""},
      {"wwwroot/js/VexloLoader.JS", "application/javascript", true, ""},
      {"wwwroot/js/jquery-3.6.4.js", "application/javascript", true, ""},
      {"wwwroot/css/sweetalert2.css", "text/css", true, ""},
      {"wwwroot/js/sweetalert2.js", "application/javascript", true, ""},
      {"wwwroot/js/jquery.jqgrid.min.js", "application/javascript", true, ""},
      {"wwwroot/js/orvanegrid.js", "application/javascript", true, ""},
      {"wwwroot/css/ui.jqgrid-bootstrap5.css", "text/css", true, ""},
      {"wwwroot/css/vexlo.css", "text/css", true, ""},
      {"wwwroot/error500.html", "text/html", true, ""},
      {"wwwroot/favicon.ico", "image/x-icon", false, "/img/logo.png"},
      // No address of another host, and the head templates are not files.
      {"wwwroot/css/bootstrap.min.css", "", false, ""},
      {"wwwroot/js/bootstrap.bundle.min.js", "", false, ""},
      {"wwwroot/js/Variables.js", "", false, ""},
      {"wwwroot/nada.txt", "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path);
    // Every output starts as "x", so each check below proves the call wrote that value. The file
    // output is expected to come back empty every time.
    std::string file = "x", content = "x", redirect = "x", mime = "x";
    // "VexloLoader.JS" differs in case from the asset name, so the expected lookup ignores case.
    // The favicon gives no content, only a redirect to the local logo. Unknown paths and the head
    // templates come back with no MIME type, no content and no redirect.
    Html->GetFile(c.Path, file, content, redirect, mime);
    EXPECT_EQ(file, "");
    EXPECT_EQ(mime, c.Mime);
    EXPECT_EQ(!content.empty(), c.Content);
    EXPECT_EQ(redirect, c.Redirect);
  }
  std::string file, content, redirect, mime;
  Html->GetFile("wwwroot/error500.html", file, content, redirect, mime);
  EXPECT_NE(content.find("500 - Conexão perdida"), std::string::npos);
}

TEST_F(PageTest, TheWebSocketTagsFollowTheRequestAndTheOptions) {
  MakeForm("");
  // With SSL on, the protocol tag becomes "wss"; with JQGrid off, the grid files leave the head.
  Root.Engine->GetOptions().SetUseSSL(true);
  Root.Engine->GetOptions().SetIncludeJQGrid(false);
  // The request is reset before each parse so the headers from SetUp do not carry over.
  Request = {};
  // A Host header without a port (behind a proxy) and a hostile one.
  Request.Header.ParseHeaders("GET / HTTP/1.1\r\nHost: </script><b>x\r\n");
  // The head block is built directly from the request, without rendering a page.
  std::string head = Html->Headers().HeadBlock(Request, *Session, *Form->OrvaneForm());
  // A Host header with no port, or one that cannot be used, leaves an empty host and port "0".
  EXPECT_NE(head.find("setConnection(\"wss\", \"\", \"0\", \"/\""), std::string::npos);
  Request = {};
  Request.Header.ParseHeaders("GET / HTTP/1.1\r\nHost: </script>:81\r\n");
  head = Html->Headers().HeadBlock(Request, *Session, *Form->OrvaneForm());
  EXPECT_EQ(head.find("</script>\""), std::string::npos);
  EXPECT_NE(head.find("\"\\u003c/script\\u003e\", \"81\""), std::string::npos);
  EXPECT_EQ(head.find("jqgrid"), std::string::npos);
}
