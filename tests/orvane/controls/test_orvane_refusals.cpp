// The values a page sends with an event, through the message dispatch into
// data-aware controls over a dataset in memory: each is applied or refused
// with its reason. A refusal keeps the event's handler from running when the
// value belongs to the event's form, marks the field with the reason, shows
// the reason as the page's dialog for a click (not while typing), and the
// observer leaves the typed text in the page until it is corrected.
#include <gtest/gtest.h>

#include <atomic>

#include "orvane/controls/Orvane.DBEdit.h"
#include "orvane/controls/Orvane.DBMemo.h"
#include "orvane/server/Orvane.Server.Functions.h"
#include "platform/db/DateTime.h"
#include "tests/orvane/controls/WebTestSupport.h"

using namespace orvane;
using webtest::Eventually;
using webtest::InGuard;
using webtest::TRecordingSession;
using webtest::TTestEdit;
using webtest::TTestRoot;

namespace {

// The page's bridge object: the host form, the page the session shows.
class TPageVexlo : public IOrvaneVexloClass {
 public:
  IOrvaneForm* GetOrvaneForm() override { return Form; }
  IOrvaneVexloClass* GetParentVexlo() override { return nullptr; }
  std::vector<IOrvaneVexloClass*> GetNestedVexlos() override { return {}; }
  core::TComponent* GetVexloForm() override { return nullptr; }
  void SetPriorVexlo(core::TComponent*) override {}
  void PopupOpened(const std::string&) override {}
  void PopupClosed(const std::string&) override {}
  IOrvaneForm* Form = nullptr;
};

struct TFixture {
  TFixture() {
    Data.AddField("NOME", db::TFieldType::ftString, 60).DisplayLabel = "Nome";
    Data.AddField("DIA", db::TFieldType::ftDate).DisplayLabel = "Dia";
    Data.AddField("QTD", db::TFieldType::ftInteger).DisplayLabel = "Quantidade";
    Data.AddField("VALOR", db::TFieldType::ftFloat).DisplayLabel = "Valor";
    Data.Open();
    Data.Append();
    Data.FieldByName("NOME").SetAsString("Ana");
    Data.FieldByName("DIA").SetAsDateTime(db::EncodeDate(2026, 2, 27));
    Data.FieldByName("QTD").SetAsInteger(4);
    Data.FieldByName("VALOR").SetAsFloat(2.5);
    Data.Post();
    Source.SetDataSet(&Data);

    Session = Root.NewSession();
    Form = new TOrvaneForm(nullptr);
    Form->SetSession(Session.get());
    Form->SetVexloClass(&Vexlo);
    Vexlo.Form = Form;
    Session->SetVexloBaseClass(&Vexlo);
    // A second form shown in the same page (a tab, a popup): its controls
    // are listed in the page's form too.
    Other = new TOrvaneForm(nullptr);
    Other->SetSession(Session.get());

    for (const char* field : {"NOME", "DIA", "QTD", "VALOR"}) {
      auto* edit = new TOrvaneDBEdit(Form);
      edit->SetName(std::string("ed") + field);
      edit->SetDataSource(&Source);
      edit->SetDataField(field);
      Render(edit);
    }
    Salvar = Button(Form, "btSalvar", Clicks);
    Outro = Button(Other, "btOutro", OtherClicks);
    Form->AddControl(Outro);
    // Typing in the name reports it, as the application's forms do.
    Typing = Edit("EDNOME")->GetEvents()->Add(TOrvaneEventType::EventOnChange, [](TStringList&) {});
    Form->OnAfterPageLoad();
    Pass();
  }
  ~TFixture() {
    Session->RemoveVexloClass(&Vexlo);
    Form->Free();
    Other->Free();
  }

  TOrvaneDBEdit* Edit(const std::string& AID) {
    return dynamic_cast<TOrvaneDBEdit*>(Form->ControlByID(AID));
  }
  void Render(TOrvaneControl* AControl) {
    InGuard(*Session, [&] {
      AControl->FormatHTMLControl("{%" + AControl->GetName() + " class=\"form-control\"%}");
    });
  }
  TTestEdit* Button(TOrvaneForm* AForm, const std::string& AName, std::atomic<int>& ACount) {
    auto* button = new TTestEdit(AForm);
    button->SetName(AName);
    Render(button);
    button->GetEvents()->Add(TOrvaneEventType::EventOnClick, [&ACount](TStringList&) { ++ACount; });
    return button;
  }
  // The page's event of AControl with the states of its fields; returns the
  // scripts pushed until the page was released.
  std::string Send(IOrvaneControl* AControl, const std::shared_ptr<IOrvaneControlEvent>& AEvent,
                   const nlohmann::json& AStates) {
    Session->TakePushes();
    Functions.ExecEvent(Session->GetUUID(), Session->GetToken(), Form->GetFormUUID(),
                        AControl->GetName(), AEvent->GetEventID(),
                        "OrvaneComponentsStatus=" + AStates.dump(), true);
    std::string all;
    EXPECT_TRUE(Eventually([&] {
      for (const std::string& push : Session->TakePushes()) {
        all += push;
        if (push == "UnLockThreadClient();") return true;
      }
      return false;
    }));
    return all;
  }
  std::string Click(TTestEdit* AButton, const nlohmann::json& AStates) {
    return Send(AButton, AButton->GetEvents()->Item(TOrvaneEventType::EventOnClick), AStates);
  }
  std::string Pass(bool AForce = false) {
    InGuard(*Session, [&] {
      if (AForce) Form->UpdateControls();
      Form->ObserverPass();
    });
    std::string all;
    for (const std::string& p : Session->TakePushes()) all += p;
    return all;
  }
  std::string Text(const char* AField) {
    std::string text;
    InGuard(*Session, [&] { text = Data.FieldByName(AField).AsString(); });
    return text;
  }

  db::TMemDataSet Data;
  db::TDataSource Source;
  TTestRoot Root;
  std::shared_ptr<TRecordingSession> Session;
  TPageVexlo Vexlo;
  TOrvaneForm* Form;
  TOrvaneForm* Other;
  TTestEdit* Salvar;
  TTestEdit* Outro;
  std::shared_ptr<IOrvaneControlEvent> Typing;
  std::atomic<int> Clicks{0};
  std::atomic<int> OtherClicks{0};
  TOrvaneServerFunctions Functions{Root.Engine.get()};
};

bool Has(const std::string& AText, const std::string& APart) {
  return AText.find(APart) != std::string::npos;
}

}  // namespace

TEST(OrvaneRefusals, AValueAControlCannotTakeIsRefusedWithItsReasonAndNothingRuns) {
  struct TCase {
    const char* Name;
    const char* ID;
    const char* Field;
    nlohmann::json State;
    const char* Message;
  };
  const TCase cases[] = {
      {"a date that does not exist",
       "EDDIA",
       "DIA",
       {{"text", "31/02/2026"}},
       "'31/02/2026' não é um valor válido para o campo 'Dia'"},
      {"the same in the date input's form",
       "EDDIA",
       "DIA",
       {{"text", "2026-02-31"}},
       "'2026-02-31' não é um valor válido para o campo 'Dia'"},
      {"a whole number with letters",
       "EDQTD",
       "QTD",
       {{"text", "12abc"}},
       "'12abc' não é um valor válido para o campo 'Quantidade'"},
      {"a number with letters",
       "EDVALOR",
       "VALOR",
       {{"text", "2,5x"}},
       "'2,5x' não é um valor válido para o campo 'Valor'"},
      {"what the browser could not read as a number",
       "EDQTD",
       "QTD",
       {{"text", ""}, {"badinput", true}},
       "O valor digitado no campo 'Quantidade' não é válido."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFixture f;
    const std::string held = f.Text(c.Field);
    nlohmann::json refused = c.State;
    refused["id"] = c.ID;
    const nlohmann::json states =
        nlohmann::json::array({{{"id", "EDNOME"}, {"text", "Bia"}}, refused});
    const std::string id = FormatValueHTML(c.ID);
    const std::string mark =
        "insertValidationFeedback(" + id + ", false, " + FormatValueHTML(c.Message) + ");";

    // Salvar: the other values are taken, the refused one changes nothing,
    // the handler does not run; the page marks the field and shows the
    // reason in its dialog, which gives the focus back to the field.
    std::string pushed = f.Click(f.Salvar, states);
    EXPECT_EQ(f.Clicks.load(), 0);
    EXPECT_EQ(f.Text("NOME"), "Bia");
    EXPECT_EQ(f.Text(c.Field), held);
    EXPECT_EQ(f.Data.State(), db::TDataSetState::dsEdit);
    EXPECT_TRUE(Has(pushed, mark)) << pushed;
    EXPECT_TRUE(Has(pushed, "OrvaneMessageDlg(")) << pushed;
    EXPECT_TRUE(Has(pushed, "\"text\":" + FormatValueHTML(c.Message))) << pushed;
    EXPECT_TRUE(Has(pushed, "\"focus\":" + id)) << pushed;

    // The observer leaves the typed text in the page, even in a full update.
    std::string forced = f.Pass(true);
    EXPECT_FALSE(Has(forced, "getElementById(\"" + std::string(c.ID) + "\").value")) << forced;
    EXPECT_TRUE(Has(forced, "getElementById(\"EDNOME\").value")) << forced;

    // Typing meets the refusal: the mark, no dialog. An event of another
    // form of the page runs, with the mark.
    pushed = f.Send(f.Edit("EDNOME"), f.Typing, states);
    EXPECT_TRUE(Has(pushed, mark)) << pushed;
    EXPECT_FALSE(Has(pushed, "OrvaneMessageDlg(")) << pushed;
    pushed = f.Click(f.Outro, states);
    EXPECT_EQ(f.OtherClicks.load(), 1);
    EXPECT_TRUE(Has(pushed, mark)) << pushed;
    EXPECT_FALSE(Has(pushed, "OrvaneMessageDlg(")) << pushed;
    EXPECT_EQ(f.Clicks.load(), 0);

    // Corrected (back to what the field holds): taken, the mark goes, Salvar
    // runs.
    refused = {{"id", c.ID}, {"text", f.Edit(c.ID)->GetText()}};
    pushed = f.Click(f.Salvar, nlohmann::json::array({refused}));
    EXPECT_TRUE(Has(pushed, "removeValidationFeedback(" + id + ");")) << pushed;
    EXPECT_FALSE(Has(pushed, "insertValidationFeedback(")) << pushed;
    EXPECT_EQ(f.Clicks.load(), 1);
    EXPECT_FALSE(f.Edit(c.ID)->GetValueRefused());
  }
}

TEST(OrvaneRefusals, ARefusedTextGivesWayWhenTheServersValueChanges) {
  TFixture f;
  f.Click(f.Salvar, nlohmann::json::array({{{"id", "EDDIA"}, {"text", "30/02/2026"}}}));
  ASSERT_TRUE(f.Edit("EDDIA")->GetValueRefused());
  // The handler of another button cancels the edit and the record moves
  // on: the server's value replaces the refused text and the mark goes.
  InGuard(*f.Session, [&] {
    f.Data.Cancel();
    f.Data.Edit();
    f.Data.FieldByName("DIA").SetAsDateTime(db::EncodeDate(2026, 3, 1));
  });
  std::string pushed = f.Pass();
  EXPECT_TRUE(Has(pushed, "removeValidationFeedback(\"EDDIA\");")) << pushed;
  EXPECT_TRUE(Has(pushed, "getElementById(\"EDDIA\").value = \"2026-03-01\";")) << pushed;
  EXPECT_FALSE(f.Edit("EDDIA")->GetValueRefused());
}

TEST(OrvaneRefusals, StatesThatAreNoListBreakTheProtocol) {
  TFixture f;
  for (const char* states : {"{\"id\":\"EDNOME\",\"text\":\"x\"}", "[{\"id\":", "\"texto\""}) {
    SCOPED_TRACE(states);
    EXPECT_THROW(f.Functions.ExecEvent(
                     f.Session->GetUUID(), f.Session->GetToken(), f.Form->GetFormUUID(), "btSalvar",
                     f.Salvar->GetEvents()->Item(TOrvaneEventType::EventOnClick)->GetEventID(),
                     std::string("OrvaneComponentsStatus=") + states, false),
                 EOrvaneProtocolError);
  }
  EXPECT_EQ(f.Text("NOME"), "Ana");
  EXPECT_EQ(f.Clicks.load(), 0);
}

TEST(OrvaneRefusals, TextInputsCarryTheirFieldsSize) {
  TFixture f;
  auto* memo = new TOrvaneDBMemo(f.Form);
  memo->SetName("mmNome");
  memo->SetDataSource(&f.Source);
  memo->SetDataField("NOME");
  f.Render(memo);
  EXPECT_TRUE(Has(f.Edit("EDNOME")->GetHTMLControl(), " maxlength=\"60\" "))
      << f.Edit("EDNOME")->GetHTMLControl();
  EXPECT_TRUE(Has(memo->GetHTMLControl(), " maxlength=\"60\" ")) << memo->GetHTMLControl();
  // Dates and numbers have no length of their own.
  for (const char* id : {"EDDIA", "EDQTD", "EDVALOR"})
    EXPECT_FALSE(Has(f.Edit(id)->GetHTMLControl(), "maxlength")) << id;
}

TEST(OrvaneRefusals, AFailingHandlerIsReportedOnThePageAndTheSilentAbortIsNot) {
  TFixture f;
  std::atomic<int> failures{0};
  auto* falha = f.Button(f.Form, "btFalha", failures);
  falha->GetEvents()->Item(TOrvaneEventType::EventOnClick)->SetOnEvent([](TStringList&) {
    throw std::runtime_error("O registro não pôde ser gravado.");
  });
  std::string pushed = f.Click(falha, nlohmann::json::array());
  EXPECT_TRUE(Has(pushed, "OrvaneMessageDlg(")) << pushed;
  EXPECT_TRUE(Has(pushed, "\"text\":" + FormatValueHTML("O registro não pôde ser gravado.")))
      << pushed;
  falha->GetEvents()->Item(TOrvaneEventType::EventOnClick)->SetOnEvent([](TStringList&) {
    throw core::EAbort();
  });
  pushed = f.Click(falha, nlohmann::json::array());
  EXPECT_FALSE(Has(pushed, "OrvaneMessageDlg(")) << pushed;
}
