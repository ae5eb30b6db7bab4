// The upload item on small forms of a web session: its lines for the
// defaults and for the adder's choices, texts escaped, the address that
// names the page's web form, and the limits and delivery the server relies
// on (hidden items, forms without one, nested forms).
#include <gtest/gtest.h>

#include "tests/vexlo/VexloTestSupport.h"
#include "vexlo/Vexlo.Item.HTML.Row.h"
#include "vexlo/Vexlo.Item.HTML.Upload.h"
#include "vexlo/Vexlo.ItemCommon.Add.h"
#include "vexlo/Vexlo.Orvane.Form.h"

using namespace vexlo;
using vexlotest::TFixtureForm;
using webtest::InGuard;
using Lines = std::vector<std::string>;

namespace {

// Each test gets a fresh recording session from Root, and every form made through Form is kept in
// Forms so TearDown frees it against that same session.
class UploadTest : public ::testing::Test {
 protected:
  void SetUp() override { Session = Root.NewSession(); }
  void TearDown() override {
    for (TVexloForm* f : Forms) vexlotest::FreeForm(*Session, f);
  }
  // ADeclare adds the form's items while it is being declared; passing nullptr, as the limits test
  // does, gives a form with no items at all.
  TFixtureForm* Form(std::function<void(TFixtureForm&)> ADeclare,
                     const std::string& AName = "fFixture") {
    TFixtureForm* f = vexlotest::NewForm(*Session, nullptr, std::move(ADeclare), AName);
    Forms.push_back(f);
    return f;
  }
  // This is a substring match, not an equality: a check passes when ALine appears anywhere inside
  // a longer rendered line, and it is false for an empty ALines.
  static bool Has(const Lines& ALines, const std::string& ALine) {
    for (const std::string& l : ALines)
      if (l.find(ALine) != std::string::npos) return true;
    return false;
  }

  webtest::TTestRoot Root;
  std::shared_ptr<webtest::TRecordingSession> Session;
  std::vector<TVexloForm*> Forms;
};

}  // namespace

TEST_F(UploadTest, TheDefaultsRenderOneFileOfFourTypesUpTo20MB) {
  std::shared_ptr<IVexloItemHTMLInput> item;
  // Upload() with no arguments takes every default; as the first upload item on the form, it is
  // given the ID "Upload1".
  TFixtureForm* f = Form([&](TFixtureForm& F) { item = F.Vexlo()->Items().Add().Upload(); });
  EXPECT_EQ(item->GetItemID(), "Upload1");
  Lines body = vexlotest::Render(*Session, *f);
  // This guards the direct indexing of body[0] and body[2] below.
  ASSERT_GE(body.size(), 8u);
  EXPECT_EQ(body[0], "<form id=\"uploadForm\" enctype=\"multipart/form-data\">");
  // No "multiple": two blanks before the accept attribute.
  EXPECT_EQ(body[2],
            "    <input type=\"file\" class=\"form-control\" id=\"fileInput\" name=\"fileInput\"  "
            "accept=\".jpg, .jpeg, .png, .pdf\" aria-label=\"Escolher arquivo\">");
  EXPECT_TRUE(Has(body, "id=\"clearButton\""));
  EXPECT_TRUE(Has(body, "var allowedFileTypes = ['jpg', 'jpeg', 'png', 'pdf'];"));
  EXPECT_TRUE(Has(body, "var maxFileCount = 1;"));
  EXPECT_TRUE(Has(body, "var maxFileSizePerFile = 20 * 1024 * 1024;"));
  EXPECT_TRUE(Has(body, "var maxTotalFileSize = 20 * 1024 * 1024;"));
  // The files go to this page's web form of this session, which the
  // request proves in its headers (never in the address).
  const std::string address =
      "url: \"/vexlo/upload?FormUUID=" + f->OrvaneForm()->GetFormUUID() + "\",";
  EXPECT_TRUE(Has(body, address));
  EXPECT_TRUE(Has(body, "headers: OrvaneCredentialHeaders(),"));
  // Neither the session's token nor its UUID may appear on any rendered line.
  for (const std::string& line : body)
    for (const std::string& secret : {Session->GetToken(), Session->GetUUID()})
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
  // The first case of the next test sets Finish and expects this text, so with the defaults it
  // stays out.
  EXPECT_FALSE(Has(body, "Arquivos enviados com sucesso!"));
  // No change handler without a hidden upload button.
  EXPECT_FALSE(Has(body, "$('#fileInput').on('change'"));
}

TEST_F(UploadTest, TheAddersChoicesShapeTheLines) {
  // Each case holds the arguments given to the adder, plus the substrings that must appear and
  // must not appear in the rendered lines.
  struct TCase {
    const char* Types;
    int MaxFiles;
    bool InputVisible, Clean, UploadButton, Finish;
    std::vector<std::string> Present, Absent;
  };
  // With "*" and 0 files there is no accept attribute, the type list is empty and the input allows
  // several files. "PDF, .Txt" comes out lowercased without dots, so accept is ".pdf, .txt" and
  // the list is ['pdf', 'txt']. A hidden input is paired with a fileInputButton, Clean false drops
  // the clear button, and a hidden upload button brings the change handler.
  const TCase cases[] = {
      {"*",
       0,
       true,
       true,
       true,
       true,
       {"name=\"fileInput\" multiple  aria-label=\"Escolher arquivo\">", "var allowedFileTypes = [];", "var maxFileCount = 0;",
        "Arquivos enviados com sucesso!"},
       {"accept="}},
      {"PDF, .Txt",
       3,
       false,
       false,
       false,
       false,
       {"name=\"fileInput\" multiple accept=\".pdf, .txt\" style=\"display: none;\">",
        "id=\"fileInputButton\"", "var allowedFileTypes = ['pdf', 'txt'];",
        "id=\"uploadButton\" style=\"display: none;\"", "$('#fileInput').on('change'"},
       {"clearButton"}},
  };
  for (const TCase& c : cases) {
    TFixtureForm* f = Form([&](TFixtureForm& F) {
      // The arguments are the caption, types, file count, per-file size, input visible, clean,
      // upload button, finish and total size; the limits test shows that 3 and 5 become MiB
      // values.
      F.Vexlo()->Items().Add().Upload("<b>Enviar</b>", c.Types, c.MaxFiles, 5, c.InputVisible,
                                      c.Clean, c.UploadButton, c.Finish, 8);
    });
    Lines body = vexlotest::Render(*Session, *f);
    for (const std::string& p : c.Present) EXPECT_TRUE(Has(body, p)) << c.Types << ": " << p;
    for (const std::string& a : c.Absent) EXPECT_FALSE(Has(body, a)) << c.Types << ": " << a;
    // The caption is text, never markup.
    EXPECT_TRUE(Has(body, "&lt;b&gt;Enviar&lt;/b&gt;</button>")) << c.Types;
    EXPECT_FALSE(Has(body, "<b>Enviar")) << c.Types;
  }
}

TEST_F(UploadTest, TheServerLearnsTheLimitsOfTheItemThePageShows) {
  TFixtureForm* plain = Form(nullptr, "fSemEnvio");
  TFixtureForm* hidden = Form(
      [](TFixtureForm& F) { F.Vexlo()->Items().Add().Upload()->SetIsHidden(true); }, "fOculto");
  TFixtureForm* shown = Form(
      [](TFixtureForm& F) {
        // The upload sits inside a Row, so the limits are found through nested item lists and not
        // only among the form's top-level items.
        F.Vexlo()->Items().Add().Row()->Items().Add().Upload("Enviar", "PDF,odt", 2, 3, true, true,
                                                             true, false, 5);
      },
      "fEnvio");
  // Every form is rendered before any limits are asked for.
  for (TVexloForm* f : Forms) vexlotest::Render(*Session, *f);
  orvane::TOrvaneUploadLimits limits;
  InGuard(*Session, [&] {
    // A form with no upload item reports nothing, and so does a form whose only upload item is
    // hidden.
    EXPECT_FALSE(plain->OrvaneForm()->GetUploadLimits(limits));
    EXPECT_FALSE(hidden->OrvaneForm()->GetUploadLimits(limits));
    ASSERT_TRUE(shown->OrvaneForm()->GetUploadLimits(limits));
  });
  EXPECT_EQ(limits.MaxFiles, 2);
  // 3u << 20 is 3 × 1048576 = 3145728 bytes, and the total comes from the last argument, 5.
  EXPECT_EQ(limits.MaxFileSize, 3u << 20);
  EXPECT_EQ(limits.MaxUploadSize, 5u << 20);
  EXPECT_EQ(limits.AllowedFileTypes, (std::vector<std::string>{"pdf", "odt"}));
}

TEST_F(UploadTest, ANestedFormsUploadGoesToTheNestedForm) {
  std::vector<std::string> hostFiles, nestedFiles;
  TFixtureForm* nested = Form(
      [&](TFixtureForm& F) {
        // "*" with 0 files and 0 sizes leaves the type list empty and MaxFiles at 0, which the end
        // of this test checks.
        F.Vexlo()->Items().Add().Upload("Anexos", "*", 0, 0, true, true, true, false, 0);
        F.OnUpload() = [&](const std::vector<std::string>& AFiles, core::TComponent*) {
          nestedFiles = AFiles;
        };
      },
      "fAnexos");
  TFixtureForm* host = Form(
      [&](TFixtureForm& F) {
        F.Vexlo()->Items().Add().Nested("fAnexos");
        F.OnUpload() = [&](const std::vector<std::string>& AFiles, core::TComponent*) {
          hostFiles = AFiles;
        };
      },
      "fHospede");
  // Linking the nested form into the host's web form is what lets its page send uploads to the
  // host's FormUUID.
  InGuard(*Session,
          [&] { dynamic_cast<TVexloOrvaneForm*>(host->OrvaneForm())->AddNested(nested); });
  Lines body = vexlotest::Render(*Session, *nested);
  // The page is the host's: the files are sent for its web form.
  EXPECT_TRUE(Has(body, "?FormUUID=" + host->OrvaneForm()->GetFormUUID() + "\","));
  orvane::TOrvaneUploadLimits limits;
  InGuard(*Session, [&] {
    // The limits asked of the host come from the nested form's upload item, and DoUpload on the
    // host reaches the nested form's OnUpload, not the host's.
    ASSERT_TRUE(host->OrvaneForm()->GetUploadLimits(limits));
    host->OrvaneForm()->DoUpload({"/tmp/a.pdf"});
  });
  EXPECT_EQ(limits.MaxFiles, 0);
  EXPECT_TRUE(limits.AllowedFileTypes.empty());
  EXPECT_EQ(nestedFiles, std::vector<std::string>{"/tmp/a.pdf"});
  EXPECT_TRUE(hostFiles.empty());
}
