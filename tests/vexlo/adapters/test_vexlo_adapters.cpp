// The desktop-control adapters on fixture forms in a web session: the
// adapter each desktop class gets (with the class-name normalisation), the
// placeholder lines, the web control created once, values and events both
// ways, the override directive, popup menus, and the configuration the
// framework control types hand to their web controls.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "orvane/controls/Orvane.Button.h"
#include "orvane/controls/Orvane.CheckBox.h"
#include "orvane/controls/Orvane.Combobox.h"
#include "orvane/controls/Orvane.DBCheckBox.h"
#include "orvane/controls/Orvane.DBCombobox.h"
#include "orvane/controls/Orvane.DBEdit.h"
#include "orvane/controls/Orvane.DBGrid.h"
#include "orvane/controls/Orvane.DBLookupCombobox.h"
#include "orvane/controls/Orvane.DBMemo.h"
#include "orvane/controls/Orvane.DBText.h"
#include "orvane/controls/Orvane.Edit.h"
#include "orvane/controls/Orvane.Image.h"
#include "orvane/controls/Orvane.Text.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "tests/vexlo/adapters/AdapterTestSupport.h"
#include "vexlo/Vexlo.HTML.CSS.h"
#include "vexlo/adapters/Vexlo.Orvane.Button.h"
#include "vexlo/adapters/Vexlo.Orvane.DBEdit.h"
#include "vexlo/adapters/Vexlo.Orvane.DBGrid.h"
#include "vexlo/adapters/Vexlo.Orvane.Edit.h"

using namespace vexlo;
using adaptertest::TAdapterFixture;
using adaptertest::TFixtureForm;
using orvane::TOrvaneEventType;

namespace {

// Desktop classes a form designer may use that count as a button and an edit.
class TBitBtn : public ui::TButton {
  CORE_DECLARE_CLASS()
 public:
  using ui::TButton::TButton;
};
// Registers under the name "TBitBtn" with TButton's class info as base; the adapters take this
// name as a button, as VexloVCLObjSupported("TBitBtn") confirms below.
const core::TClassInfo& TBitBtn::StaticClass() {
  static core::TClassInfo info("TBitBtn", &ui::TButton::StaticClass(), core::FactoryOf<TBitBtn>());
  return info;
}
class TLabeledEdit : public ui::TEdit {
  CORE_DECLARE_CLASS()
 public:
  using ui::TEdit::TEdit;
};
// Registered under its own name "TLabeledEdit", which the adapters map to a web edit (TOrvaneEdit
// in the first test's cases).
const core::TClassInfo& TLabeledEdit::StaticClass() {
  static core::TClassInfo info("TLabeledEdit", &ui::TEdit::StaticClass(),
                               core::FactoryOf<TLabeledEdit>());
  return info;
}
// An edit of its own class: not one of the names the adapters know.
class TMyEdit : public ui::TEdit {
  CORE_DECLARE_CLASS()
 public:
  using ui::TEdit::TEdit;
};
// Derives from TEdit like TLabeledEdit, yet the first test expects no adapter for it, so having an
// edit base class alone does not earn one.
const core::TClassInfo& TMyEdit::StaticClass() {
  static core::TClassInfo info("TMyEdit", &ui::TEdit::StaticClass(), core::FactoryOf<TMyEdit>());
  return info;
}

// Substring match against every line; an empty list gives false.
bool Contains(const std::vector<std::string>& ALines, const std::string& AText) {
  for (const auto& line : ALines)
    if (line.find(AText) != std::string::npos) return true;
  return false;
}

// Only for failure messages: each line followed by a newline, so a failed check prints the whole
// rendered body.
std::string Joined(const std::vector<std::string>& ALines) {
  std::string text;
  for (const auto& line : ALines) text += line + "\n";
  return text;
}

// Each test gets a fresh fixture; F.Form takes one callback that adds desktop controls and a
// second that registers Vexlo items, and F.Render returns the form's rendered lines.
class Adapters : public ::testing::Test {
 protected:
  TAdapterFixture F;
};

}  // namespace

// Table-driven: every supported desktop class must get an adapter with the right base CSS class, a
// web control of the expected class and name, a placeholder line, and HTML of its own.
TEST_F(Adapters, EachDesktopClassGetsItsAdapterAndWebControl) {
  // One row per desktop class; Make adds the control to the fixture form and returns it as a
  // TControl.
  struct TCase {
    std::string Name;
    std::function<ui::TControl*(TFixtureForm&)> Make;
    std::string CSS;  // the adapter's base class
    std::string WebClass;
  };
  // Names the control and upcasts it, so every case's lambda returns the same type for
  // std::function.
  auto make = [](auto* AControl, const std::string& AName) {
    AControl->SetName(AName);
    return static_cast<ui::TControl*>(AControl);
  };
  // TDateTimePicker and TRadioButton reuse the edit and check box web classes, and TSpeedButton
  // the button's.
  std::vector<TCase> cases = {
      {"lblA", [&](TFixtureForm& f) { return make(f.Add<ui::TLabel>("lblA", "Rótulo"), "lblA"); },
       "form-control-plaintext", "TOrvaneLabel"},
      {"edtA", [&](TFixtureForm& f) { return make(f.Add<ui::TEdit>("edtA"), "edtA"); },
       "form-control", "TOrvaneEdit"},
      {"btnA", [&](TFixtureForm& f) { return make(f.Add<ui::TButton>("btnA", "OK"), "btnA"); },
       "btn", "TOrvaneButton"},
      {"spbA", [&](TFixtureForm& f) { return make(f.Add<ui::TSpeedButton>("spbA"), "spbA"); },
       "btn", "TOrvaneButton"},
      {"dbtA", [&](TFixtureForm& f) { return make(f.Add<ui::TDBText>("dbtA"), "dbtA"); },
       "form-control-plaintext", "TOrvaneDBText"},
      {"dbmA", [&](TFixtureForm& f) { return make(f.Add<ui::TDBMemo>("dbmA"), "dbmA"); },
       "form-control", "TOrvaneDBMemo"},
      {"dblA", [&](TFixtureForm& f) { return make(f.Add<ui::TDBLookupComboBox>("dblA"), "dblA"); },
       "form-select", "TOrvaneDBLookupCombobox"},
      {"grdA", [&](TFixtureForm& f) { return make(f.Add<ui::TDBGrid>("grdA"), "grdA"); },
       "table table-hover table-sm table-bordered ui-jqgrid-htable cursor-pointer",
       "TOrvaneDBGrid"},
      {"dbeA", [&](TFixtureForm& f) { return make(f.Add<ui::TDBEdit>("dbeA"), "dbeA"); },
       "form-control", "TOrvaneDBEdit"},
      {"dbcA", [&](TFixtureForm& f) { return make(f.Add<ui::TDBComboBox>("dbcA"), "dbcA"); },
       "form-select", "TOrvaneDBCombobox"},
      {"dbkA", [&](TFixtureForm& f) { return make(f.Add<ui::TDBCheckBox>("dbkA"), "dbkA"); },
       "form-check-input", "TOrvaneDBCheckBox"},
      {"dtpA", [&](TFixtureForm& f) { return make(f.Add<ui::TDateTimePicker>("dtpA"), "dtpA"); },
       "form-control", "TOrvaneEdit"},
      {"cbbA", [&](TFixtureForm& f) { return make(f.Add<ui::TComboBox>("cbbA"), "cbbA"); },
       "form-select", "TOrvaneCombobox"},
      {"chkA", [&](TFixtureForm& f) { return make(f.Add<ui::TCheckBox>("chkA"), "chkA"); },
       "form-check-input", "TOrvaneCheckBox"},
      {"rdbA", [&](TFixtureForm& f) { return make(f.Add<ui::TRadioButton>("rdbA"), "rdbA"); },
       "form-check-input", "TOrvaneCheckBox"},
      // Counted as a button and an edit.
      {"bitA", [&](TFixtureForm& f) { return make(f.Add<TBitBtn>("bitA"), "bitA"); }, "btn",
       "TOrvaneButton"},
      {"ledA", [&](TFixtureForm& f) { return make(f.Add<TLabeledEdit>("ledA"), "ledA"); },
       "form-control", "TOrvaneEdit"},
  };
  // Both maps are keyed by case name; controls is filled by the first callback before the second
  // looks controls up in it, so the two callbacks must run in that order.
  std::map<std::string, ui::TControl*> controls;
  std::map<std::string, std::shared_ptr<IVexloItemVCLObj>> items;
  TFixtureForm* form = F.Form(
      [&](TFixtureForm& f) {
        for (auto& c : cases) controls[c.Name] = c.Make(f);
        // TMyEdit is kept out of the case table because it gets no adapter and no web control to
        // check.
        controls["myA"] = f.Add<TMyEdit>("myA");
      },
      [&](TFixtureForm& f) {
        for (auto& c : cases) items[c.Name] = f.Vexlo()->Items().Add().VCLObj(controls[c.Name]);
        items["myA"] = f.Vexlo()->Items().Add().VCLObj(controls["myA"]);
      });
  // Rendered once; the same lines are compared with a second render at the end.
  std::vector<std::string> body = F.Render(*form);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The item's shared pointer is downcast to reach BridgeVCLObj; a null adapter stops this case
    // before it is dereferenced.
    auto* item = dynamic_cast<TVexloItemVCLObj*>(items[c.Name].get());
    ASSERT_NE(item->BridgeVCLObj(), nullptr);
    EXPECT_EQ(item->BridgeVCLObj()->CSSClass(), c.CSS);
    orvane::TOrvaneControl* web = TAdapterFixture::Web(*form, controls[c.Name]);
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->ClassName(), c.WebClass);
    EXPECT_EQ(web->GetName(), c.Name);
    // The placeholder starts with the control name and its base class, e.g. "{%edtA
    // class=\"form-control".
    EXPECT_TRUE(Contains(body, "{%" + c.Name + " class=\"" + c.CSS)) << Joined(body);
    EXPECT_FALSE(web->GetHTMLControl().empty());
  }
  // A subclass with a name of its own has no adapter.
  EXPECT_EQ(dynamic_cast<TVexloItemVCLObj*>(items["myA"].get())->BridgeVCLObj(), nullptr);
  // An unsupported class still writes a line naming it instead of a placeholder.
  EXPECT_TRUE(Contains(body, "Class Type TMyEdit not supported"));
  EXPECT_TRUE(VexloVCLObjSupported("TBitBtn"));
  EXPECT_FALSE(VexloVCLObjSupported("TMyEdit"));
  // Rendering again writes the lines again but makes no second control.
  const size_t count = form->OrvaneForm()->Controls().size();
  // Comparing the control count before and after shows the web control is made once and reused on
  // later renders.
  EXPECT_EQ(F.Render(*form), body);
  EXPECT_EQ(form->OrvaneForm()->Controls().size(), count);
}

// Shows how captions, extra classes, attributes and styles reach the placeholder line, and how the
// icon-button override turns it into a full button tag.
TEST_F(Adapters, PlaceholderLinesStylesCaptionsAndTheOverrideDirective) {
  ui::TLabel* label = nullptr;
  ui::TButton* plain = nullptr;
  ui::TButton* amp = nullptr;
  ui::TButton* icon = nullptr;
  TFixtureForm* form = F.Form(
      [&](TFixtureForm& f) {
        // A caption with a line break adds "white-space: pre-line" so the break shows on the page.
        label = f.Add<ui::TLabel>("lblNome", "Nome\ncompleto");
        plain = f.Add<ui::TButton>("btnOk", "OK");
        // "&l" is an accelerator marker and is dropped; "&&" stands for one literal "&".
        amp = f.Add<ui::TButton>("btnSair", "Sa&lvar && Sair");
        icon = f.Add<ui::TButton>("btnNovo", "&Novo");
      },
      [&](TFixtureForm& f) {
        auto& add = f.Vexlo()->Items();
        add.Add().VCLObj(label);
        add.Add().VCLObj(plain);
        // Extra class, attributes and style in that argument order; the line writes class, then
        // style, then attributes.
        add.Add().VCLObj(amp, std::string("btn-danger"), std::string("title=\"Sair\""),
                         std::string("width: 10em;"));
        // The icon-button directive replaces the placeholder with a complete <button> tag whose id
        // is the upper-cased name (BTNNOVO) and whose caption loses its "&".
        add.Add().VCLObj(icon, TCSSClassButton::iconbutton("fa fa-plus"));
      });
  std::vector<std::string> body = F.Render(*form);
  EXPECT_TRUE(Contains(body,
                       "{%lblNome class=\"form-control-plaintext\" style=\" white-space: "
                       "pre-line;\"%}"))
      << Joined(body);
  // With no style given the line still carries a bare "style", and a plain button gets
  // btn-primary.
  EXPECT_TRUE(Contains(body, "{%btnOk class=\"btn btn-primary\" style%}")) << Joined(body);
  EXPECT_TRUE(Contains(body,
                       "{%btnSair class=\"btn btn-danger\" style=\"width: 10em;\" "
                       "title=\"Sair\"%}"))
      << Joined(body);
  EXPECT_TRUE(Contains(body,
                       "<button type=\"button\" class=\"btn btn-info\" id=\"BTNNOVO\" ><i "
                       "class=\"fa fa-plus\"></i>Novo</button>"))
      << Joined(body);
  // The accelerator markers go, in the desktop button too; "&&" is one "&"
  // and stays one on the next render.
  EXPECT_EQ(amp->Caption(), "Salvar & Sair");
  // A second render must not strip the now single "&" again.
  F.Render(*form);
  EXPECT_EQ(amp->Caption(), "Salvar & Sair");
  auto* web = TAdapterFixture::Web<orvane::TOrvaneButton>(*form, amp);
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(web->GetCaption(), "Salvar & Sair");
  // In the HTML the "&" is escaped as &amp; while GetCaption keeps the plain text.
  EXPECT_EQ(web->GetHTMLControl(),
            "<button class=\"btn btn-danger\" style=\"width: 10em;\" title=\"Sair\" id=\"BTNSAIR\" "
            ">Salvar &amp; Sair</button>");
  // The published properties of the same name and type travel too.
  EXPECT_EQ(std::get<std::string>(web->GetPropValue("Caption")), "Salvar & Sair");
  // The copy list is compared in full, order included.
  EXPECT_EQ(TVexloItemVCLObj::DefaultPropertyCopyList(),
            (std::vector<std::string>{"Left", "Top", "Width", "Heigth", "Parent", "Caption",
                                      "Color", "Enabled", "Visible"}));
}

TEST_F(Adapters, AButtonsPictureGoesFromItsItemToTheWebButton) {
  ui::TSpeedButton* speed = nullptr;
  TFixtureForm* form = F.Form(
      [&](TFixtureForm& f) { speed = f.Add<ui::TSpeedButton>("spbPrefeitura", "Prefeitura"); },
      [&](TFixtureForm& f) {
        // The extra class takes the place of btn-primary, giving "btn tamblo-item".
        auto item = f.Vexlo()->Items().Add().VCLObj(speed, std::string("tamblo-item"));
        item->SetPicture("img/menu/prefeitura.png");
        item->SetCaptionCSS("rotulo");
      });
  F.Render(*form);
  auto* web = TAdapterFixture::Web<orvane::TOrvaneButton>(*form, speed);
  ASSERT_NE(web, nullptr);
  const std::string html = web->GetHTMLControl();
  // The button's content is the picture followed by the caption in a span with the item's caption
  // class.
  const std::string content =
      "><img src=\"img/menu/prefeitura.png\" alt=\"\"><span class=\"rotulo\">Prefeitura</span>"
      "</button>";
  // Guards the substr below: with a shorter html the size_t subtraction would wrap around.
  ASSERT_GE(html.size(), content.size());
  EXPECT_EQ(html.substr(html.size() - content.size()), content) << html;
  EXPECT_EQ(html.rfind("<button class=\"btn tamblo-item\"", 0), 0u) << html;
}

TEST_F(Adapters, APopupMenuListsItsItemsAndClicksThemForItsOwnForm) {
  struct TMenu {
    ui::TPopupMenu* Menu;
    std::vector<std::string> Clicked;
  };
  // Builds the same menu on either form; the items are owned by that form and each OnClick records
  // into its own TMenu, so the two forms' clicks never mix.
  auto build = [](TFixtureForm& f, TMenu& m) {
    m.Menu = new ui::TPopupMenu(&f);
    m.Menu->SetName("pmAcoes");
    auto item = [&](ui::TMenuItem* AParent, const std::string& AName, const std::string& ACaption) {
      auto* i = new ui::TMenuItem(&f);
      i->SetName(AName);
      i->SetCaption(ACaption);
      i->OnClick = [&m, AName](core::TComponent*) { m.Clicked.push_back(AName); };
      AParent->Add(i);
      return i;
    };
    ui::TMenuItem* root = m.Menu->Items();
    // Angle brackets, "&" and quotes must all come out HTML-escaped in the entry.
    item(root, "mnuAbrir", "Abrir <aba> & \"já\"");
    // A "-" caption is a separator and gets no entry.
    item(root, "N1", "-");
    // Hidden items get no entry and cannot be clicked.
    item(root, "mnuOculto", "Oculto")->SetVisible(false);
    // A sub-menu gets no entry of its own; its children are listed as "Mais->Primeiro" and
    // "Mais->Segundo".
    ui::TMenuItem* more = item(root, "mnuMais", "Mais");
    item(more, "mnuA", "Primeiro");
    // Disabled but still listed (body[5]); a click on it is ignored.
    item(more, "mnuB", "Segundo")->SetEnabled(false);
  };
  TMenu first, second;
  ui::TButton* button = nullptr;
  TFixtureForm* a = F.Form(
      [&](TFixtureForm& f) {
        button = f.Add<ui::TButton>("btnAcoes", "Ações");
        build(f, first);
      },
      [&](TFixtureForm& f) { f.Vexlo()->Items().Add().VCLObj(button, first.Menu); }, "fA");
  ui::TButton* other = nullptr;
  TFixtureForm* b = F.Form(
      [&](TFixtureForm& f) {
        // Same control and menu names as on form fA; only the form UUID in the callback id tells
        // the two menus apart.
        other = f.Add<ui::TButton>("btnAcoes", "Ações");
        build(f, second);
      },
      [&](TFixtureForm& f) { f.Vexlo()->Items().Add().VCLObj(other, second.Menu); }, "fB");
  // Only form fA's lines are checked; form fB is rendered so its popup callback gets registered
  // too.
  std::vector<std::string> body = F.Render(*a);
  F.Render(*b);
  // Enough lines for the three indexed here; the exact count of 8 is checked once the head is
  // known good.
  ASSERT_GE(body.size(), 6u);
  EXPECT_EQ(body[0], "<div class=\"dropdown\">");
  EXPECT_EQ(
      body[1],
      "{%btnAcoes class=\"btn btn-primary dropdown-toggle\" style  data-bs-toggle=\"dropdown\" "
      "aria-expanded=\"false\"%}");
  // The list is labelled by "dropdownMenu" plus the button's name.
  EXPECT_EQ(body[2], "<ul class=\"dropdown-menu\" aria-labelledby=\"dropdownMenubtnAcoes\">");
  // Entries for the plain item and the sub-items only; texts escaped.
  ASSERT_EQ(body.size(), 8u) << Joined(body);
  EXPECT_NE(body[3].find(">Abrir &lt;aba&gt; &amp; &quot;já&quot;</a></li>"), std::string::npos);
  EXPECT_NE(body[4].find(">Mais-&gt;Primeiro</a></li>"), std::string::npos);
  EXPECT_NE(body[5].find(">Mais-&gt;Segundo</a></li>"), std::string::npos);
  EXPECT_NE(body[3].find("onclick=\"OrvaneServer().CallBack("), std::string::npos);
  EXPECT_NE(body[3].find("&quot;mnuAbrir&quot;, true)"), std::string::npos) << body[3];
  EXPECT_EQ(body[6], "</ul>");
  EXPECT_EQ(body[7], "</div>");
  // One callback per form and menu; each clicks its own form's items, only
  // enabled and visible ones.
  auto callbacks = F.Session->GetCallBacks();
  // The callback id is "CallBackEventPopup" + form UUID + "_pmAcoes"; the item name is the single
  // argument and the result text is ignored.
  auto run = [&](TFixtureForm* AForm, const std::string& AItem) {
    std::string result;
    callbacks->Execute("CallBackEventPopup" + AForm->OrvaneForm()->GetFormUUID() + "_pmAcoes",
                       {AItem}, result);
  };
  run(a, "mnuAbrir");
  run(a, "mnuA");
  // Disabled, hidden and unknown names must neither click anything nor throw.
  run(a, "mnuB");
  run(a, "mnuOculto");
  run(a, "nada");
  // Form fB's callback clicks form fB's item only, which is why first.Clicked stays at two
  // entries.
  run(b, "mnuA");
  EXPECT_EQ(first.Clicked, (std::vector<std::string>{"mnuAbrir", "mnuA"}));
  EXPECT_EQ(second.Clicked, std::vector<std::string>{"mnuA"});
}

// Text travels both ways without firing OnChange; events reach the desktop handlers only when the
// page sends them; password edits neither show nor push their text.
TEST_F(Adapters, EditTextBothWaysSilentlyAndItsEvents) {
  ui::TEdit* edit = nullptr;
  ui::TEdit* senha = nullptr;
  std::vector<std::string> calls;
  TFixtureForm* form = F.Form(
      [&](TFixtureForm& f) {
        edit = f.Add<ui::TEdit>("edtNome", "Ana");
        // Upper case makes the web edit add text-uppercase and write the value as "ANA", though
        // the desktop text stays "Ana".
        edit->SetCharCase(ui::ecUpperCase);
        edit->OnChange = [&](core::TComponent* S) {
          calls.push_back(std::string("change:") + (S == edit ? "edit" : "?"));
        };
        edit->OnKeyDown = [&](core::TComponent*, uint16_t& K, ui::TShiftState) {
          calls.push_back("down:" + std::to_string(K));
        };
        senha = f.Add<ui::TEdit>("edtSenha", "segredo");
        // A password char makes the web edit a password input written with an empty value.
        senha->SetPasswordChar(U'*');
        senha->OnKeyDown = [&](core::TComponent*, uint16_t& K, ui::TShiftState) {
          calls.push_back("senha-down:" + std::to_string(K));
        };
        senha->OnKeyPress = [&](core::TComponent*, char32_t& K) {
          calls.push_back("senha-press:" + std::to_string(K));
        };
      },
      [&](TFixtureForm& f) {
        f.Vexlo()->Items().Add().VCLObj(edit);
        f.Vexlo()->Items().Add().VCLObj(senha);
      });
  F.Render(*form);
  auto* web = TAdapterFixture::Web<orvane::TOrvaneEdit>(*form, edit);
  auto* webSenha = TAdapterFixture::Web<orvane::TOrvaneEdit>(*form, senha);
  ASSERT_TRUE(web && webSenha);
  EXPECT_EQ(web->GetEditDataType(), orvane::TOrvaneFieldType::OrvaneFieldTypeAuto);
  EXPECT_EQ(web->GetCharCase(), orvane::TEditCharCase::ecUpperCase);
  EXPECT_NE(TAdapterFixture::HTML(web).find("text-uppercase"), std::string::npos);
  EXPECT_NE(TAdapterFixture::HTML(web).find("value = \"ANA\""), std::string::npos)
      << TAdapterFixture::HTML(web);
  EXPECT_EQ(webSenha->GetEditDataType(), orvane::TOrvaneFieldType::OrvaneFieldTypePassword);
  EXPECT_NE(TAdapterFixture::HTML(webSenha).find("type=\"password\"  value = \"\""),
            std::string::npos);
  // Typed in the browser: the desktop edit gets it without its OnChange...
  web->ProcessComponentState({{"id", "EDTNOME"}, {"text", "ANA & \"MARIA\""}});
  // The browser's text reaches the desktop edit exactly, quotes and "&" included.
  EXPECT_EQ(edit->Text(), "ANA & \"MARIA\"");
  EXPECT_TRUE(calls.empty());
  // Text that came from the browser is not pushed back to it.
  EXPECT_TRUE(TAdapterFixture::Pass(web).empty());
  // ...which the change event the page sends runs, once, with the edit.
  EXPECT_TRUE(TAdapterFixture::Fire(web, TOrvaneEventType::EventOnChange));
  // Fired once, with the desktop edit as sender.
  EXPECT_EQ(calls, std::vector<std::string>{"change:edit"});
  // Changed on the desktop: pushed, JSON-quoted.
  edit->SetText("Zé `${x}`");
  EXPECT_EQ(TAdapterFixture::Pass(web),
            std::vector<std::string>{
                "document.getElementById(\"EDTNOME\").value = \"Z\\u00e9 `${x}`\";"});
  // Keys: the browser's name as a key code; with both handlers the key
  // press takes the event. "%" and "&" arrive as themselves.
  calls.clear();
  // "Enter" arrives as key code 13.
  TAdapterFixture::Fire(web, TOrvaneEventType::EventOnKeyDown, {"key=Enter"});
  // The password edit has both handlers, so OnKeyPress takes the key and OnKeyDown is not called;
  // "%" and "&" arrive as their character codes 37 and 38.
  TAdapterFixture::Fire(webSenha, TOrvaneEventType::EventOnKeyDown, {"key=Enter"});
  TAdapterFixture::Fire(webSenha, TOrvaneEventType::EventOnKeyDown, {"key=%"});
  TAdapterFixture::Fire(webSenha, TOrvaneEventType::EventOnKeyDown, {"key=&"});
  EXPECT_EQ(calls, (std::vector<std::string>{"down:13", "senha-press:13", "senha-press:37",
                                             "senha-press:38"}));
  // No handler, no event.
  EXPECT_FALSE(TAdapterFixture::Fire(web, TOrvaneEventType::EventOnClick));
  // The password edit has no OnChange, so no change event was forwarded.
  EXPECT_FALSE(TAdapterFixture::Fire(webSenha, TOrvaneEventType::EventOnChange));
  // A password the desktop changes is not pushed.
  senha->SetText("outro");
  // Changing a password on the desktop pushes nothing to the page.
  EXPECT_TRUE(TAdapterFixture::Pass(webSenha, true).empty());
}

// Buttons, speed buttons and labels forward their own click (and the button its enter); a
// handler-less button with a modal result still clicks; a label's enabled state follows its
// parents.
TEST_F(Adapters, ButtonsForwardTheirOwnClick) {
  ui::TButton* ok = nullptr;
  ui::TButton* cancel = nullptr;
  ui::TSpeedButton* speed = nullptr;
  ui::TPanel* panel = nullptr;
  ui::TLabel* label = nullptr;
  std::vector<std::string> calls;
  TFixtureForm* form = F.Form(
      [&](TFixtureForm& f) {
        ok = f.Add<ui::TButton>("btnOk", "OK");
        // The sender passed is the desktop button itself.
        ok->OnClick = [&](core::TComponent* S) { calls.push_back(S == ok ? "ok" : "?"); };
        ok->OnEnter = [&](core::TComponent*) { calls.push_back("enter"); };
        cancel = f.Add<ui::TButton>("btnCancelar", "Cancelar");
        cancel->SetModalResult(ui::mrCancel);
        speed = f.Add<ui::TSpeedButton>("spbA", "Rápido");
        speed->OnClick = [&](core::TComponent*) { calls.push_back("speed"); };
        panel = f.Add<ui::TPanel>("pnlA");
        label = new ui::TLabel(&f);
        label->SetName("lblA");
        // Parented to the panel so the label's enabled state can be shown to follow it.
        label->SetParent(panel);
        label->OnClick = [&](core::TComponent*) { calls.push_back("label"); };
      },
      [&](TFixtureForm& f) {
        for (ui::TControl* c : std::initializer_list<ui::TControl*>{ok, cancel, speed, label})
          f.Vexlo()->Items().Add().VCLObj(c);
      });
  F.Render(*form);
  auto* webOk = TAdapterFixture::Web(*form, ok);
  auto* webCancel = TAdapterFixture::Web(*form, cancel);
  auto* webSpeed = TAdapterFixture::Web(*form, speed);
  auto* webLabel = TAdapterFixture::Web<orvane::TOrvaneLabel>(*form, label);
  TAdapterFixture::Fire(webOk, TOrvaneEventType::EventOnClick);
  TAdapterFixture::Fire(webOk, TOrvaneEventType::EventOnEnter);
  TAdapterFixture::Fire(webSpeed, TOrvaneEventType::EventOnClick);
  TAdapterFixture::Fire(webLabel, TOrvaneEventType::EventOnClick);
  // Each handler runs once, in the order the events were fired.
  EXPECT_EQ(calls, (std::vector<std::string>{"ok", "enter", "speed", "label"}));
  // A button with a modal result but no handler still clicks: the form's
  // ModalResult is set.
  ASSERT_TRUE(TAdapterFixture::Fire(webCancel, TOrvaneEventType::EventOnClick));
  // The click sets the form's ModalResult to the button's.
  EXPECT_EQ(form->ModalResult(), ui::mrCancel);
  // A speed button forwards only clicks.
  EXPECT_EQ(webSpeed->GetEvents()->Count(), 1);
  // A label is enabled only as far as its parents are.
  EXPECT_TRUE(webLabel->GetEnabled());
  // Disabling the parent disables the label's web control and pushes disabled = true.
  panel->SetEnabled(false);
  EXPECT_FALSE(webLabel->GetEnabled());
  EXPECT_EQ(TAdapterFixture::Pass(webLabel),
            std::vector<std::string>{"document.getElementById(\"LBLA\").disabled = true;"});
  label->SetCaption("Linha 1\n\"2\"");
  // Line break and quotes are JSON-escaped into textContent.
  EXPECT_EQ(TAdapterFixture::Pass(webLabel),
            std::vector<std::string>{
                "document.getElementById(\"LBLA\").textContent = \"Linha 1\\n\\\"2\\\"\";"});
}

// Combo box, check box, radio buttons and date picker values both ways, silently; events fire only
// when the page sends them.
TEST_F(Adapters, ComboCheckRadioAndDateValuesBothWays) {
  ui::TComboBox* combo = nullptr;
  ui::TCheckBox* check = nullptr;
  ui::TRadioButton* r1 = nullptr;
  ui::TRadioButton* r2 = nullptr;
  ui::TDateTimePicker* date = nullptr;
  std::vector<std::string> calls;
  TFixtureForm* form = F.Form(
      [&](TFixtureForm& f) {
        combo = f.Add<ui::TComboBox>("cbbTipo");
        combo->Items().SetText("Reclamação\nSugestão\nElogio");
        // Desktop indexes start at 0 and the page's option values at 1: index 1 renders as value
        // "2", page index "3" sets ItemIndex 2, and ItemIndex 0 is pushed as "1".
        combo->SetItemIndex(1);
        combo->OnChange = [&](core::TComponent*) { calls.push_back("change"); };
        combo->OnSelect = [&](core::TComponent*) { calls.push_back("select"); };
        check = f.Add<ui::TCheckBox>("chkAtivo", "Ativo & <b>");
        check->OnClick = [&](core::TComponent*) { calls.push_back("click"); };
        r1 = f.Add<ui::TRadioButton>("rdbSim", "Sim");
        r2 = f.Add<ui::TRadioButton>("rdbNao", "Não");
        r2->SetChecked(true);
        date = f.Add<ui::TDateTimePicker>("dtpData");
        date->SetDate(db::EncodeDate(2024, 3, 5));
        date->OnChange = [&](core::TComponent*) { calls.push_back("date"); };
      },
      [&](TFixtureForm& f) {
        for (ui::TControl* c : std::initializer_list<ui::TControl*>{combo, check, r1, r2, date})
          f.Vexlo()->Items().Add().VCLObj(c);
      });
  F.Render(*form);
  auto* webCombo = TAdapterFixture::Web<orvane::TOrvaneCombobox>(*form, combo);
  auto* webCheck = TAdapterFixture::Web<orvane::TOrvaneCheckBox>(*form, check);
  auto* webR1 = TAdapterFixture::Web<orvane::TOrvaneCheckBox>(*form, r1);
  auto* webR2 = TAdapterFixture::Web<orvane::TOrvaneCheckBox>(*form, r2);
  auto* webDate = TAdapterFixture::Web<orvane::TOrvaneEdit>(*form, date);
  ASSERT_TRUE(webCombo && webCheck && webR1 && webR2 && webDate);

  // Combo box: the selection both ways, silently; a text not in the list
  // goes to the edit part and selects nothing.
  EXPECT_NE(TAdapterFixture::HTML(webCombo).find("<option selected value=\"2\">Sugestão</option>"),
            std::string::npos);
  webCombo->ProcessComponentState({{"id", "CBBTIPO"}, {"selecteditemindex", "3"}});
  EXPECT_EQ(combo->ItemIndex(), 2);
  // A text not in the list clears the selection (-1) and lands in the combo's text.
  webCombo->SetSelectedItem("Outro");
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->Text(), "Outro");
  EXPECT_TRUE(calls.empty());
  // Select and change are separate events; each runs its own handler once, in firing order.
  TAdapterFixture::Fire(webCombo, TOrvaneEventType::EventOnSelect);
  TAdapterFixture::Fire(webCombo, TOrvaneEventType::EventOnChange);
  EXPECT_EQ(calls, (std::vector<std::string>{"select", "change"}));
  combo->SetItemIndex(0);
  EXPECT_EQ(TAdapterFixture::Pass(webCombo),
            std::vector<std::string>{"document.getElementById(\"CBBTIPO\").value = \"1\";"});

  // Check box: the state both ways; the browser's state does not click,
  // the click event does, once.
  calls.clear();
  // The caption is HTML-escaped in the label.
  EXPECT_NE(TAdapterFixture::HTML(webCheck).find(">Ativo &amp; &lt;b&gt;</label>"),
            std::string::npos);
  // Taking the browser's checked state sets Checked without running OnClick.
  webCheck->ProcessComponentState({{"id", "CHKATIVO"}, {"checked", true}});
  EXPECT_TRUE(check->Checked());
  EXPECT_TRUE(calls.empty());
  TAdapterFixture::Fire(webCheck, TOrvaneEventType::EventOnClick);
  EXPECT_EQ(calls, std::vector<std::string>{"click"});
  check->SetChecked(false);
  EXPECT_EQ(TAdapterFixture::Pass(webCheck),
            std::vector<std::string>{"document.getElementById(\"CHKATIVO\").checked = false;"});

  // Radio buttons: checking one unchecks the other, whose switch follows.
  webR1->ProcessComponentState({{"id", "RDBSIM"}, {"checked", true}});
  // Checking rdbSim through the page unchecks rdbNao on the desktop, and rdbNao's web control is
  // told so.
  EXPECT_TRUE(r1->Checked());
  EXPECT_FALSE(r2->Checked());
  EXPECT_EQ(TAdapterFixture::Pass(webR2),
            std::vector<std::string>{"document.getElementById(\"RDBNAO\").checked = false;"});

  // Date picker: a date input; the browser's date reaches the picker
  // silently; no date (or none at all) leaves it and the page gets it back.
  calls.clear();
  // The picker renders as a date input with its date in ISO form, 2024-03-05.
  EXPECT_NE(TAdapterFixture::HTML(webDate).find("type=\"date\"  value = \"2024-03-05\""),
            std::string::npos);
  // The ISO date from the page is stored and read back in the picker's own day/month/year form,
  // 31/12/2024.
  webDate->ProcessComponentState({{"id", "DTPDATA"}, {"text", "2024-12-31"}});
  EXPECT_EQ(date->DateText(), "31/12/2024");
  EXPECT_TRUE(calls.empty());
  // Text that is not a date throws EConvertError.
  EXPECT_THROW(webDate->ProcessComponentState({{"id", "DTPDATA"}, {"text", "amanhã"}}),
               orvane::EConvertError);
  // An empty text leaves the date as it was and the page gets that date written back.
  webDate->ProcessComponentState({{"id", "DTPDATA"}, {"text", ""}});
  EXPECT_EQ(date->DateText(), "31/12/2024");
  EXPECT_EQ(
      TAdapterFixture::Pass(webDate),
      std::vector<std::string>{"document.getElementById(\"DTPDATA\").value = \"2024-12-31\";"});
  // Read-only is the picker's own enabled state.
  date->SetEnabled(false);
  // Disabling the desktop picker makes the web date read-only.
  EXPECT_TRUE(webDate->GetReadOnly());
}

// Once the desktop control is freed, the web control keeps working on its own but forwards
// nothing.
TEST_F(Adapters, AWebControlDropsItsHooksAndEventsWhenItsDesktopControlGoes) {
  ui::TEdit* edit = nullptr;
  int changes = 0;
  TFixtureForm* form = F.Form(
      [&](TFixtureForm& f) {
        edit = f.Add<ui::TEdit>("edtA", "a");
        edit->OnChange = [&](core::TComponent*) { ++changes; };
      },
      [&](TFixtureForm& f) { f.Vexlo()->Items().Add().VCLObj(edit); });
  F.Render(*form);
  auto* web = TAdapterFixture::Web<orvane::TOrvaneEdit>(*form, edit);
  ASSERT_NE(web, nullptr);
  // The desktop edit is freed through webtest::InGuard on the session, with the web control left
  // in place.
  webtest::InGuard(*F.Session, [&] { edit->Free(); });
  // The change event is gone along with its desktop control.
  EXPECT_FALSE(TAdapterFixture::Fire(web, TOrvaneEventType::EventOnChange));
  web->ProcessComponentState({{"id", "EDTA"}, {"text", "b"}});
  // The state is still taken by the web control itself.
  EXPECT_EQ(web->GetText(), "b");
  EXPECT_EQ(changes, 0);
}

// Edits are configured one after another through one shared kind object; settings of the first
// edit must not leak into the second.
TEST_F(Adapters, TheEditAndButtonKindsKeepNothingFromTheLastControl) {
  ui::TEdit* a = nullptr;
  ui::TEdit* b = nullptr;
  TFixtureForm* form = F.Form(
      [&](TFixtureForm& f) {
        a = f.Add<ui::TEdit>("edtA", "primeiro");
        a->SetPasswordChar(U'*');
        a->SetCharCase(ui::ecLowerCase);
        b = f.Add<ui::TEdit>("edtB", "segundo");
      },
      [&](TFixtureForm& f) {
        f.Vexlo()->Items().Add().VCLObj(a);
        f.Vexlo()->Items().Add().VCLObj(b);
      });
  F.Render(*form);
  auto* webA = TAdapterFixture::Web<orvane::TOrvaneEdit>(*form, a);
  auto* webB = TAdapterFixture::Web<orvane::TOrvaneEdit>(*form, b);
  // Configured through the same kind object, each keeps its own.
  EXPECT_EQ(webB->GetEditDataType(), orvane::TOrvaneFieldType::OrvaneFieldTypeAuto);
  // edtB gets normal case and no password type although edtA, configured before it through the
  // same kind, had both.
  EXPECT_EQ(webB->GetCharCase(), orvane::TEditCharCase::ecNormal);
  EXPECT_EQ(webA->GetText(), "primeiro");
  EXPECT_EQ(webB->GetText(), "segundo");
  // Writing through edtB's web control reaches only edtB's desktop edit.
  webB->SetText("novo");
  EXPECT_EQ(b->Text(), "novo");
  EXPECT_EQ(a->Text(), "primeiro");
  // A button kind with an empty caption still gives it.
  auto button =
      std::dynamic_pointer_cast<OrvaneButton>(form->Vexlo()->FrameworkExportType()->Button());
  // The export type's shared button kind.
  ASSERT_NE(button, nullptr);
  // After Clear the kind holds an empty caption.
  button->Clear();
  webtest::InGuard(*F.Session, [&] {
    orvane::TOrvaneButton target(nullptr);
    target.SetCaption("velho");
    // Without an item the kind still writes its empty caption, overwriting "velho".
    button->ProcessPropertyClass(nullptr, &target);
    EXPECT_EQ(target.GetCaption(), "");
  });
}

namespace {

// What the control item's first render does with its adapter and kind,
// into a given web control.
void Configure(const std::shared_ptr<IVexloItemVCLObj>& AItem, orvane::TOrvaneControl* AWeb) {
  // The adapter is dereferenced unchecked, so AItem must be a control item whose class has an
  // adapter.
  auto* item = dynamic_cast<TVexloItemVCLObj*>(AItem.get());
  IVexloVCLObj* adapter = item->BridgeVCLObj();
  IVexloFrameworkItemPtr kind = adapter->FrameworkItemClass();
  // The kind is shared per control type, so it is cleared first to drop what an earlier control
  // recorded; then the adapter's step runs before the kind's, for properties and again for events,
  // and the kind's step writes into AWeb.
  kind->Clear();
  adapter->ProcessPropertyClass(AWeb);
  kind->ProcessPropertyClass(item->GetItem(), AWeb);
  adapter->ProcessEventClass();
  kind->ProcessEventClass(item->GetItem(), AWeb);
}

}  // namespace

// Data-aware adapters and their kinds hand data source, field and type-specific settings to fresh
// web controls.
TEST_F(Adapters, DataAwareAdaptersAndKindsHandOnTheirBinding) {
  db::TDataSource* source = nullptr;
  db::TDataSource* list = nullptr;
  ui::TDBText* text = nullptr;
  ui::TDBMemo* memo = nullptr;
  ui::TDBEdit* edit = nullptr;
  ui::TDBComboBox* combo = nullptr;
  ui::TDBCheckBox* check = nullptr;
  ui::TDBLookupComboBox* lookup = nullptr;
  ui::TDBLookupComboBox* lookupNoKey = nullptr;
  std::map<std::string, std::shared_ptr<IVexloItemVCLObj>> items;
  TFixtureForm* form = F.Form(
      [&](TFixtureForm& f) {
        source = new db::TDataSource(&f);
        source->SetName("dtsSolicitacao");
        list = new db::TDataSource(&f);
        list->SetName("dtsUnidades");
        text = f.Add<ui::TDBText>("dbtNome");
        text->SetDataSource(source);
        text->SetDataField("NOME");
        memo = f.Add<ui::TDBMemo>("dbmTexto");
        memo->SetDataSource(source);
        memo->SetDataField("SOLICITACAO");
        memo->SetReadOnly(true);
        edit = f.Add<ui::TDBEdit>("dbeSenha");
        edit->SetDataSource(source);
        edit->SetDataField("SENHA");
        edit->SetPasswordChar(U'*');
        edit->SetCharCase(ui::ecUpperCase);
        combo = f.Add<ui::TDBComboBox>("dbcTipo");
        combo->SetDataSource(source);
        combo->SetDataField("TIPO");
        combo->Items().SetText("A\nB");
        check = f.Add<ui::TDBCheckBox>("dbkAtivo", "Ativo");
        check->SetDataSource(source);
        check->SetDataField("ATIVO");
        check->SetValueChecked("S");
        check->SetValueUnchecked("N");
        lookup = f.Add<ui::TDBLookupComboBox>("dblUnidade");
        lookup->SetListSource(list);
        lookup->SetKeyField("ID_UNIDADE");
        // Of the two list fields only the first, NOME, reaches the web control.
        lookup->SetListField("NOME;SIGLA");
        lookup->SetDataSource(source);
        lookup->SetDataField("ID_UNIDADE");
        // No key field, list source or data source: the web control's own key field must survive.
        lookupNoKey = f.Add<ui::TDBLookupComboBox>("dblSemChave");
        lookupNoKey->SetListField("NOME");
      },
      [&](TFixtureForm& f) {
        for (ui::TControl* c : std::initializer_list<ui::TControl*>{text, memo, edit, combo, check,
                                                                    lookup, lookupNoKey})
          items[c->Name()] = f.Vexlo()->Items().Add().VCLObj(c);
      });
  // The web controls below have no owner and are built on the stack, inside webtest::InGuard with
  // the session.
  webtest::InGuard(*F.Session, [&] {
    orvane::TOrvaneDBText webText(nullptr);
    Configure(items["dbtNome"], &webText);
    EXPECT_EQ(webText.GetDataSource(), source);
    EXPECT_EQ(webText.GetDataField(), "NOME");
    // No state procedures for a DB text.
    EXPECT_FALSE(webText.ProcGetEnabled());

    orvane::TOrvaneDBMemo webMemo(nullptr);
    Configure(items["dbmTexto"], &webMemo);
    EXPECT_EQ(webMemo.GetDataField(), "SOLICITACAO");
    EXPECT_TRUE(webMemo.GetReadOnly());

    // The password is recorded on the kind but not handed on; the letter
    // case is.
    orvane::TOrvaneDBEdit webEdit(nullptr);
    Configure(items["dbeSenha"], &webEdit);
    EXPECT_EQ(webEdit.GetDataField(), "SENHA");
    EXPECT_EQ(webEdit.GetCharCase(), orvane::TEditCharCase::ecUpperCase);
    auto kind =
        std::dynamic_pointer_cast<OrvaneDBEdit>(form->Vexlo()->FrameworkExportType()->DBEdit());
    // The kind records the password type even though the web DB edit is not given it.
    EXPECT_EQ(kind->GetEditDataType(), orvane::TOrvaneFieldType::OrvaneFieldTypePassword);

    orvane::TOrvaneDBCombobox webCombo(nullptr);
    Configure(items["dbcTipo"], &webCombo);
    EXPECT_EQ(webCombo.GetItems().Count(), 2);
    auto* comboItem = dynamic_cast<TVexloItemVCLObj*>(items["dbcTipo"].get());
    // For the DB combo box "Text" is left out of the copied properties and "Caption" kept.
    auto copy = comboItem->BridgeVCLObj()->PropertyCopyList();
    EXPECT_EQ(std::count(copy.begin(), copy.end(), "Text"), 0);
    EXPECT_EQ(std::count(copy.begin(), copy.end(), "Caption"), 1);

    orvane::TOrvaneDBCheckBox webCheck(nullptr);
    Configure(items["dbkAtivo"], &webCheck);
    // The checked and unchecked field values and the caption all arrive.
    EXPECT_EQ(webCheck.GetValueChecked(), "S");
    EXPECT_EQ(webCheck.GetValueUnChecked(), "N");
    EXPECT_EQ(webCheck.GetText(), "Ativo");

    // Of "NOME;SIGLA" the first field; a lookup without a key field leaves
    // the web control's untouched.
    orvane::TOrvaneDBLookupCombobox webLookup(nullptr);
    Configure(items["dblUnidade"], &webLookup);
    EXPECT_EQ(webLookup.GetDataSource(), source);
    EXPECT_EQ(webLookup.GetDataField(), "ID_UNIDADE");
    EXPECT_EQ(webLookup.GetListDataSource(), list);
    EXPECT_EQ(webLookup.GetListDataField(), "NOME");
    EXPECT_EQ(webLookup.GetKeyDataField(), "ID_UNIDADE");
    orvane::TOrvaneDBLookupCombobox webNoKey(nullptr);
    // A value set before configuring, to show it stays when the lookup has no key field.
    webNoKey.SetKeyDataField("ANTIGA");
    Configure(items["dblSemChave"], &webNoKey);
    EXPECT_EQ(webNoKey.GetKeyDataField(), "ANTIGA");
    // With no data source or field on the desktop, the web control is left without them.
    EXPECT_EQ(webNoKey.GetDataSource(), nullptr);
    EXPECT_EQ(webNoKey.GetDataField(), "");
  });
}

// The grid adapter copies columns and options into the web grid; the grid kind adds the select,
// cell-click and double-click events.
TEST_F(Adapters, TheGridAdapterReadsItsColumnsAndTheGridKindItsEvents) {
  ui::TDBGrid* grid = nullptr;
  std::vector<std::string> calls;
  std::shared_ptr<IVexloItemVCLObj> item;
  F.Form(
      [&](TFixtureForm& f) {
        grid = f.Add<ui::TDBGrid>("grdLista");
        ui::TColumn* nome = grid->Columns().Add();
        nome->SetFieldName("NOME");
        nome->Title().Caption = "Nome";
        // A width of 150 reaches the web column as WidthPPI(150).
        nome->SetWidth(150);
        nome->SetReadOnly(true);
        ui::TColumn* situacao = grid->Columns().Add();
        situacao->SetFieldName("SITUACAO");
        situacao->Title().Caption = "Situação";
        situacao->SetAlignment(ui::taRightJustify);
        // The pick list becomes select items keyed from "1", after a "0" entry "--Selecione--".
        situacao->PickList().SetText("Aberta\nFechada");
        situacao->SetVisible(false);
        // The handler receives the column clicked, named by its field.
        grid->OnCellClick = [&](ui::TColumn* C) { calls.push_back("cell:" + C->FieldName()); };
        grid->OnDblClick = [&](core::TComponent* S) { calls.push_back(S == grid ? "dbl" : "?"); };
      },
      [&](TFixtureForm& f) { item = f.Vexlo()->Items().Add().VCLObj(grid); });
  webtest::InGuard(*F.Session, [&] {
    orvane::TOrvaneDBGrid web(nullptr);
    // Preset multi-select and an extra column show that configuring resets multi-select and
    // replaces the columns (two, not three).
    web.SetMultiSelect(true);
    web.Columns().Add()->SetTitle("velha");
    Configure(item, &web);
    EXPECT_FALSE(web.GetMultiSelect());
    auto columns = web.Columns().GetColumns();
    ASSERT_EQ(columns.size(), 2u);
    const orvane::IOrvaneDBGridColumn& a = *columns[0];
    const orvane::IOrvaneDBGridColumn& b = *columns[1];
    EXPECT_EQ(a.GetDataField(), "NOME");
    EXPECT_EQ(a.GetTitle(), "Nome");
    EXPECT_EQ(a.GetWidth(), WidthPPI(150));
    EXPECT_FALSE(a.GetEditable());  // read-only column
    // A column with no alignment set comes out left-aligned.
    EXPECT_EQ(a.GetAlignment(), orvane::TOrvaneAlignment::OrvaneAlignLeft);
    // No dataset field: the type is automatic.
    EXPECT_EQ(a.GetDataFieldType(), orvane::TOrvaneFieldType::OrvaneFieldTypeAuto);
    EXPECT_EQ(b.GetAlignment(), orvane::TOrvaneAlignment::OrvaneAlignRigth);
    EXPECT_TRUE(b.GetEditable());
    EXPECT_FALSE(b.GetVisible());
    EXPECT_EQ(b.GetSelectItems(),
              nlohmann::json({{"0", "--Selecione--"}, {"1", "Aberta"}, {"2", "Fechada"}}));
    // The editing switch of the desktop grid, read when asked.
    EXPECT_TRUE(web.GetEditable());
    // The web grid reads the desktop grid's dgEditing option when asked, so later changes show at
    // once.
    grid->SetOptions(grid->Options() & ~ui::dgEditing);
    EXPECT_FALSE(web.GetEditable());
    // A read-only grid is not edited on the page either.
    grid->SetOptions(grid->Options() | ui::dgEditing);
    // dgEditing alone is not enough: a read-only grid is not editable on the page.
    grid->SetReadOnly(true);
    EXPECT_FALSE(web.GetEditable());
    // The grid forwards no desktop events of its own; besides the web
    // grid's own three (rows, cell posts, cell buttons) the kind adds
    // select, cell click and double click.
    EXPECT_EQ(web.GetEvents()->Count(), 6);
    // A select with col=1 runs OnCellClick for SITUACAO; "col=x" and a select without col run
    // nothing.
    EXPECT_TRUE(TAdapterFixture::Fire(&web, TOrvaneEventType::EventOnSelect, {"col=1"}));
    TAdapterFixture::Fire(&web, TOrvaneEventType::EventOnCellClick, {"col=0"});
    TAdapterFixture::Fire(&web, TOrvaneEventType::EventOnCellClick, {"col=x"});
    TAdapterFixture::Fire(&web, TOrvaneEventType::EventOnSelect, {"row=3"});
    TAdapterFixture::Fire(&web, TOrvaneEventType::EventOnDblClick);
    EXPECT_EQ(calls, (std::vector<std::string>{"cell:SITUACAO", "cell:NOME", "dbl"}));
    // A column index beyond the two columns throws std::out_of_range.
    EXPECT_THROW(TAdapterFixture::Fire(&web, TOrvaneEventType::EventOnCellClick, {"col=7"}),
                 std::out_of_range);
  });
  // The alignment conversion keeps the web column's for none and justified.
  EXPECT_EQ(WebAlignment(TVexloAlignColumns::VexloAlignColumnsJustified,
                         orvane::TOrvaneAlignment::OrvaneAlignCenter),
            orvane::TOrvaneAlignment::OrvaneAlignCenter);
  // Center maps straight to center whatever the web column's own value was.
  EXPECT_EQ(WebAlignment(TVexloAlignColumns::VexloAlignColumnsCenter,
                         orvane::TOrvaneAlignment::OrvaneAlignNone),
            orvane::TOrvaneAlignment::OrvaneAlignCenter);
}

// A DB image shows its blob through the session's download route: an empty picture while there is
// none, a stored file once there is one, and the file dropped when the record changes.
TEST_F(Adapters, ADataAwarePictureShowsThroughTheSessionsDownloadRoute) {
  // One record whose LOGO blob is empty.
  db::TMemDataSet prefeituras;
  prefeituras.AddField("LOGO", db::TFieldType::ftBlob);
  prefeituras.Open();
  prefeituras.Append();
  prefeituras.Post();
  // Unowned source on the stack; the control is detached from it at the end, before these locals
  // are destroyed while the form still exists.
  db::TDataSource source(nullptr);
  source.SetDataSet(&prefeituras);
  ui::TDBImage* logo = nullptr;
  TFixtureForm* form = F.Form(
      [&](TFixtureForm& f) {
        logo = f.Add<ui::TDBImage>("dbiLogo");
        logo->SetDataSource(&source);
        logo->SetDataField("LOGO");
      },
      [&](TFixtureForm& f) { f.Vexlo()->Items().Add().VCLObj(logo); });
  // The only rendered line is the placeholder with img-thumbnail.
  EXPECT_EQ(F.Render(*form), std::vector<std::string>{"{%dbiLogo class=\"img-thumbnail\" style%}"});
  auto* web = TAdapterFixture::Web<orvane::TOrvaneImage>(*form, logo);
  ASSERT_NE(web, nullptr);
  // No picture: an empty one, and nothing offered for download.
  EXPECT_EQ(TAdapterFixture::HTML(web).rfind("<img class=\"img-thumbnail\" style", 0), 0u);
  // With no picture the image holds an embedded data-URI GIF and no download is registered.
  EXPECT_NE(TAdapterFixture::HTML(web).find("src=\"data:image/gif;base64,"), std::string::npos);
  EXPECT_TRUE(F.Session->GetFileDownloads().empty());
  EXPECT_TRUE(TAdapterFixture::Pass(web).empty());

  // A picture loaded into the desktop control: the page gets an address of
  // the session's download route, never a public path.
  ui::TBitmap bitmap(2, 2);
  bitmap.SetPixel(0, 0, ui::clRed);
  // Assigning a picture to the desktop control makes the next pass push a new src.
  logo->Picture().Assign(bitmap);
  auto pass = TAdapterFixture::Pass(web);
  ASSERT_EQ(pass.size(), 1u);
  // The src must point at the session's download route with a file key.
  const std::string prefix = "document.getElementById(\"DBILOGO\").src = \"/vexlo/download?file=";
  ASSERT_EQ(pass[0].rfind(prefix, 0), 0u) << pass[0];
  // The address names the picture by its own key, nothing of the session.
  for (const std::string& secret : {F.Session->GetToken(), F.Session->GetUUID()})
    EXPECT_EQ(pass[0].find(secret), std::string::npos) << pass[0];
  // One download: key to file path.
  auto downloads = F.Session->GetFileDownloads();
  ASSERT_EQ(downloads.size(), 1u);
  const std::string file = downloads.begin()->second;
  // The file is kept under the session's own path, as a .png.
  EXPECT_EQ(file.rfind(F.Session->PathSession(), 0), 0u) << file;
  EXPECT_EQ(std::filesystem::path(file).extension(), ".png");
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The stored bytes are exactly the picture's data.
  EXPECT_EQ(bytes, logo->Picture().Data());
  EXPECT_EQ(web->GetPictureURL(), "/vexlo/download?file=" + downloads.begin()->first);
  // The pushed script sets src to the route with this download's key.
  EXPECT_EQ(pass[0], prefix + downloads.begin()->first + "\";");
  // Unchanged, also once the record is saved: nothing to push.
  prefeituras.Post();
  // Saving the record leaves the same picture, so nothing is pushed.
  EXPECT_TRUE(TAdapterFixture::Pass(web).empty());
  // Another record (without a picture): the empty picture again, the old
  // file and its key gone.
  prefeituras.Append();
  // A new record without a picture pushes the embedded empty picture again.
  pass = TAdapterFixture::Pass(web);
  ASSERT_EQ(pass.size(), 1u);
  EXPECT_NE(pass[0].find("data:image/gif;base64,"), std::string::npos);
  EXPECT_TRUE(F.Session->GetFileDownloads().empty());
  // The old download key and its file are both removed.
  EXPECT_FALSE(std::filesystem::exists(file));
  prefeituras.Cancel();
  // Leaves the control holding no pointer to the stack source that is destroyed when the test body
  // ends.
  logo->SetDataSource(nullptr);
}
