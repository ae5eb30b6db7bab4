// Bridge forms in a web session behave as on the desktop: ShowMessage and
// MessageDlg wait on a session thread for the page's answer (a closing
// session ends the wait silently), ShowModal waits until the form closes,
// the non-waiting modal run hands its result on, a ModalResult set by a
// handler closes a modal form, popups open and close on the page, and a
// handler's failure is reported on the page.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <nlohmann/json.hpp>

#include "platform/ui/Headless.h"
#include "platform/ui/StdCtrls.h"
#include "tests/vexlo/adapters/AdapterTestSupport.h"
#include "vexlo/Vexlo.Orvane.Form.h"

using namespace vexlo;
using adaptertest::TAdapterFixture;
using adaptertest::TFixtureForm;
using webtest::Eventually;

namespace {

class WebDialogs : public ::testing::Test {
 protected:
  // Builds the page form "fPagina" and makes its Vexlo the session's base class, so each modal run
  // in these tests has a page to record as its prior one and to return to afterwards.
  void SetUp() override {
    Page = F.Form([](TFixtureForm&) {}, [](TFixtureForm&) {}, "fPagina");
    F.Session->SetVexloBaseClass(Page->Vexlo());
  }
  // The options of the dialog pushed last, once one is.
  nlohmann::json DialogOptions() {
    std::string push;
    // Polls until some push calls OrvaneMessageDlg; the loop keeps overwriting, so the last such
    // push wins when several are present.
    EXPECT_TRUE(Eventually([&] {
      for (const std::string& p : F.Session->Pushes())
        if (p.find("OrvaneMessageDlg(") != std::string::npos) push = p;
      return !push.empty();
    }));
    // With no dialog pushed, returns a null json without trying to parse anything, so the callers'
    // field checks fail instead of the parse.
    if (push.empty()) return nullptr;
    // rfind from position 0 is a starts-with check: the dialog push must unlock the client before
    // opening the dialog.
    EXPECT_EQ(push.rfind("UnLockThreadClient(); OrvaneMessageDlg(", 0), 0u) << push;
    // The options are the first argument: from after the opening parenthesis up to the answer
    // callback, or up to ", null);" when the dialog takes no callback, as in
    // "OrvaneMessageDlg({...}, null);" giving "{...}".
    size_t start = push.find('(', push.find("OrvaneMessageDlg")) + 1;
    size_t end = push.find(", function (result) {", start);
    if (end == std::string::npos) end = push.find(", null);", start);
    return nlohmann::json::parse(push.substr(start, end - start));
  }
  // Answers the open dialog as the page does: its callback, on a session
  // thread.
  void Answer(const std::string& AParameter) {
    // Takes a registered callback whose name starts with CallBackMessageResponse; with several,
    // the last one listed is used.
    std::shared_ptr<orvane::IOrvaneCallBack> callback;
    for (const auto& [name, cb] : F.Session->GetCallBacks()->GetCallBacks())
      if (name.rfind("CallBackMessageResponse", 0) == 0) callback = cb;
    ASSERT_NE(callback, nullptr);
    // Some push must post the callback's ID with "result=" + result, which is the parameter form
    // that Answer hands to the callback below.
    bool pushed = false;
    for (const std::string& p : F.Session->Pushes())
      pushed = pushed || p.find("'" + callback->GetCallBackID() + "', \"result=\" + result") !=
                             std::string::npos;
    EXPECT_TRUE(pushed) << "the page calls the dialog's callback";
    // The tests read the effects right after an ExecThread(true, ...) call, while
    // ExecThread(false, ...) bodies report through promises, so this run is the waiting kind, as
    // the page's callback thread would be.
    F.Session->ExecThread(true, [&] {
      std::string result;
      callback->Execute({AParameter}, result);
    });
  }
  // Counts the open dialog callbacks; an answered dialog should leave none registered.
  size_t OpenDialogCallbacks() {
    size_t n = 0;
    for (const auto& [name, cb] : F.Session->GetCallBacks()->GetCallBacks())
      n += name.rfind("CallBackMessageResponse", 0) == 0;
    return n;
  }

  TAdapterFixture F;
  TFixtureForm* Page = nullptr;
};

}  // namespace

TEST_F(WebDialogs, MessageDlgWaitsForTheAnswerTheDialogOffers) {
  std::promise<std::pair<ui::TModalResult, ui::TModalResult>> done;
  // MessageDlg blocks until the page answers, so it runs on a non-waiting session thread; the
  // promise carries both the returned result and the one handed to the callback.
  F.Session->ExecThread(false, [&] {
    ui::TModalResult web = -1;
    // Quotes, a line break, a backtick and ${x} must reach the options as plain JSON text,
    // unchanged.
    ui::TModalResult r =
        Page->MessageDlg("Deseja salvar as alterações?\n\"Sim\" grava `${x}`", ui::mtConfirmation,
                         ui::mbYesNoCancel(), 0, [&](ui::TModalResult R) { web = R; });
    done.set_value({r, web});
  });
  nlohmann::json options = DialogOptions();
  EXPECT_EQ(options["title"], "Confirmação");
  EXPECT_EQ(options["text"], "Deseja salvar as alterações?\n\"Sim\" grava `${x}`");
  EXPECT_EQ(options["icon"], "question");
  // Yes/No/Cancel become three buttons with results 6, 7 and 2, and dismissing the dialog yields
  // 2, the Cancelar button's result.
  EXPECT_EQ(options["buttons"], nlohmann::json::parse(R"([{"caption":"Sim","result":6},
      {"caption":"Não","result":7},{"caption":"Cancelar","result":2}])"));
  EXPECT_EQ(options["dismiss"], 2);
  auto future = done.get_future();
  // An answer the dialog does not offer is no answer.
  Answer("result=1");
  Answer("result=sete");
  EXPECT_EQ(future.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  // 7 is the Não button's result, so MessageDlg returns mrNo and the callback receives the same
  // value.
  Answer("result=7");
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(future.get(), std::make_pair(ui::mrNo, ui::mrNo));
  EXPECT_EQ(OpenDialogCallbacks(), 0u);
}

TEST_F(WebDialogs, ShowMessageWaitsAndAClosingSessionEndsTheWaitSilently) {
  std::promise<void> answered;
  F.Session->ExecThread(false, [&] {
    Page->ShowMessage("Informe o Login");
    answered.set_value();
  });
  nlohmann::json options = DialogOptions();
  // ShowMessage pushes an empty title, the info icon and a single OK button with result 1, which
  // the answer below matches.
  EXPECT_EQ(options["title"], "");
  EXPECT_EQ(options["text"], "Informe o Login");
  EXPECT_EQ(options["icon"], "info");
  EXPECT_EQ(options["buttons"], nlohmann::json::parse(R"([{"caption":"OK","result":1}])"));
  Answer("result=1");
  EXPECT_EQ(answered.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);

  std::promise<std::string> ended;
  // Clearing the pushes keeps DialogOptions from finding the first dialog's push before the second
  // one arrives.
  F.Session->TakePushes();
  F.Session->ExecThread(false, [&] {
    try {
      Page->MessageDlg("Usuário ou Senha não confere!", ui::mtWarning, {ui::mbOK}, 0);
      ended.set_value("answered");
    } catch (const core::EAbort&) {
      ended.set_value("aborted");
    }
  });
  EXPECT_EQ(DialogOptions()["icon"], "warning");
  // Closing the session while MessageDlg waits makes it throw EAbort rather than return, so
  // "answered" is never set.
  F.Session->Close();
  auto future = ended.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(future.get(), "aborted");
}

TEST_F(WebDialogs, ShowModalWaitsUntilTheFormClosesAndThePreviousPageReturns) {
  TFixtureForm* modal = F.Form([](TFixtureForm&) {}, [](TFixtureForm&) {}, "fModal");
  std::promise<ui::TModalResult> result;
  F.Session->TakePushes();
  // ShowModal blocks until the form closes, so it runs on a non-waiting thread and its result
  // comes back through the promise.
  F.Session->ExecThread(false, [&] { result.set_value(modal->ShowModal()); });
  // The modal form replaces the page as the session's base class, and a push reloads the page with
  // it.
  ASSERT_TRUE(Eventually([&] { return F.Session->GetVexloBaseClass() == modal->Vexlo(); }));
  ASSERT_TRUE(Eventually([&] { return !F.Session->Pushes().empty(); }));  // the page reloads
  EXPECT_TRUE(modal->ShowingModal());
  // The form keeps the page it replaced, to which the base class returns once it closes.
  EXPECT_EQ(modal->PriorVexlo(), Page);
  auto future = result.get_future();
  EXPECT_EQ(future.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  // A handler of the modal form sets its ModalResult: the form closes after
  // the event, as the desktop's modal loop does.
  F.Session->ExecThread(true, [&] {
    modal->SetModalResult(ui::mrOk);
    modal->OrvaneForm()->DoEventHandled();
  });
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(future.get(), ui::mrOk);
  EXPECT_FALSE(modal->ShowingModal());
  EXPECT_EQ(F.Session->GetVexloBaseClass(), Page->Vexlo());
}

TEST_F(WebDialogs, AModalRunAsPopupNestsTheFormInThePageAndLeavesItAgain) {
  ui::TButton* ok = nullptr;
  // The first lambda creates the button and the second places it among the form's Vexlo items and
  // marks ShowModal to run as a popup.
  TFixtureForm* modal = F.Form([&](TFixtureForm& M) { ok = M.Add<ui::TButton>("btnOk", "OK"); },
                               [&](TFixtureForm& M) {
                                 M.Vexlo()->Items().Add().VCLObj(ok);
                                 M.SetShowModalAsPopup(true);
                               },
                               "fModal");
  // The angle brackets check that the caption is HTML-escaped in the popup's heading.
  modal->SetCaption("Escolha <1>");
  // Recorded so the checks can see exactly one item added for the nested form and removed again on
  // close.
  const size_t pageItems = Page->Vexlo()->Items().Count();
  std::promise<ui::TModalResult> result;
  F.Session->TakePushes();
  F.Session->ExecThread(false, [&] { result.set_value(modal->ShowModal()); });
  // The page stays; it reloads with the popup holding the nested form.
  // (The forms are read inside the session's forms guard, as its threads do.)
  ASSERT_TRUE(Eventually([&] {
    bool showing = false;
    F.Session->ExecThread(true, [&] { showing = modal->ShowingModal(); });
    return showing;
  }));
  ASSERT_TRUE(Eventually([&] { return !F.Session->Pushes().empty(); }));
  // Unlike a plain ShowModal, the popup run leaves the page as the base class.
  EXPECT_EQ(F.Session->GetVexloBaseClass(), Page->Vexlo());
  std::string body;
  F.Session->ExecThread(true, [&] {
    EXPECT_EQ(Page->Vexlo()->Items().Count(), pageItems + 1);
    EXPECT_EQ(Page->Vexlo()->PopupCount(), 1);
    EXPECT_EQ(modal->Vexlo()->VexloOwner(), Page->Vexlo());
    EXPECT_EQ(Page->OrvaneForm()->Controls().size(), 1u);  // the nested button
    // Re-renders the page to read its body HTML, which must hold the popup element, the escaped
    // caption in an h2 and the nested-form marker.
    Page->Clear();
    Page->Render();
    body = Page->Vexlo()->GetBodyHTML();
  });
  EXPECT_NE(body.find("id=\"MODALFMODAL\""), std::string::npos) << body;
  EXPECT_NE(body.find("Escolha &lt;1&gt;</h2>"), std::string::npos) << body;
  EXPECT_NE(body.find("$orvanenested(FMODAL)"), std::string::npos) << body;
  // Once the page has loaded, the popup opens.
  F.Session->TakePushes();
  // The popup's show is pushed only once the page reports it has loaded.
  F.Session->ExecThread(true, [&] { Page->DoPageLoaded(); });
  ASSERT_TRUE(Eventually([&] {
    for (const std::string& p : F.Session->Pushes())
      if (p.find("\"MODALFMODAL\"") != std::string::npos && p.find(".show()") != std::string::npos)
        return true;
    return false;
  }));
  auto future = result.get_future();
  EXPECT_EQ(future.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  // A handler of the popup's form sets the result: the popup hides and the
  // form leaves the page.
  F.Session->TakePushes();
  // The same handler path that closes a plain modal form here hides the popup and undoes the
  // nesting: items, popup and nested counts, owner and controls all return to their earlier state.
  F.Session->ExecThread(true, [&] {
    modal->SetModalResult(ui::mrOk);
    modal->OrvaneForm()->DoEventHandled();
  });
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(future.get(), ui::mrOk);
  EXPECT_FALSE(modal->ShowingModal());
  bool hidden = false;
  for (const std::string& p : F.Session->Pushes())
    hidden = hidden || (p.find("\"MODALFMODAL\"") != std::string::npos &&
                        p.find(".hide()") != std::string::npos);
  EXPECT_TRUE(hidden);
  F.Session->ExecThread(true, [&] {
    EXPECT_EQ(Page->Vexlo()->Items().Count(), pageItems);
    EXPECT_EQ(Page->Vexlo()->PopupCount(), 0);
    EXPECT_EQ(Page->Vexlo()->NestedCount(), 0);
    EXPECT_EQ(modal->Vexlo()->VexloOwner(), nullptr);
    EXPECT_TRUE(Page->OrvaneForm()->Controls().empty());
  });
  EXPECT_EQ(F.Session->GetVexloBaseClass(), Page->Vexlo());
}

TEST_F(WebDialogs, EndApplicationEndsTheSessionAndThePageStartsAfresh) {
  F.Session->TakePushes();
  // EndApplication pushes a single reload of the bare path, so the page starts without its query
  // string.
  F.Session->ExecThread(true, [&] { Page->EndApplication(); });
  auto pushes = F.Session->Pushes();
  ASSERT_EQ(pushes.size(), 1u);
  EXPECT_NE(pushes[0].find("window.location.replace(window.location.pathname)"), std::string::npos);
  // The session closes on a thread of its own once the handler is done.
  const std::string uuid = F.Session->GetUUID();
  EXPECT_TRUE(Eventually([&] { return F.Session->Closing(); }));
  EXPECT_TRUE(Eventually([&] { return F.Root.Engine->SessionByUUID(uuid) == nullptr; }));
  // Only the session ends; the application itself is not terminated.
  EXPECT_FALSE(ui::Application->Terminated());
}

TEST_F(WebDialogs, TheModalRunThatDoesNotWaitHandsItsResultOn) {
  TFixtureForm* modal = F.Form([](TFixtureForm&) {}, [](TFixtureForm&) {}, "fModal");
  bool allow = false;
  modal->OnCloseQuery = [&](core::TComponent*, bool& CanClose) { CanClose = allow; };
  std::promise<ui::TModalResult> closed;
  F.Session->ExecThread(
      true, [&] { modal->ShowModal([&](ui::TModalResult R) { closed.set_value(R); }); });
  EXPECT_EQ(F.Session->GetVexloBaseClass(), modal->Vexlo());
  // Refused by its close check: it stays, with no result.
  F.Session->ExecThread(true, [&] {
    // The close check refuses, so CloseWhenModalResult returns false and resets ModalResult to
    // mrNone, leaving the form showing.
    modal->SetModalResult(ui::mrOk);
    EXPECT_FALSE(modal->CloseWhenModalResult());
  });
  EXPECT_EQ(modal->ModalResult(), ui::mrNone);
  EXPECT_TRUE(modal->ShowingModal());
  allow = true;
  // Close with no result set hands mrCancel to the callback and returns the page as base class.
  F.Session->ExecThread(true, [&] { modal->Close(); });
  auto future = closed.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(future.get(), ui::mrCancel);
  EXPECT_EQ(F.Session->GetVexloBaseClass(), Page->Vexlo());
}

TEST_F(WebDialogs, PopupsOpenAndCloseOnThePage) {
  F.Session->TakePushes();
  F.Session->ExecThread(true, [&] {
    // Showing the same popup twice pushes twice, but PopupsShowing lists it only once.
    Page->ShowPopup("popAjuda");
    Page->ShowPopup("popAjuda");
    Page->ClosePopup("popAjuda");
  });
  auto pushes = F.Session->Pushes();
  ASSERT_EQ(pushes.size(), 3u);
  EXPECT_NE(pushes[0].find("document.getElementById(\"POPAJUDA\")"), std::string::npos);
  EXPECT_NE(pushes[0].find("bootstrap.Modal.getOrCreateInstance(e).show();"), std::string::npos);
  EXPECT_NE(pushes[2].find("bootstrap.Modal.getOrCreateInstance(e).hide();"), std::string::npos);
  // ClosePopup only pushes the hide; the name stays listed until the page reports the popup closed
  // through PopupClosed.
  EXPECT_EQ(Page->PopupsShowing(), std::vector<std::string>{"popAjuda"});
  Page->PopupClosed("popAjuda");
  EXPECT_TRUE(Page->PopupsShowing().empty());
}

TEST_F(WebDialogs, AHandlersFailureIsReportedOnThePage) {
  ui::TButton* salvar = nullptr;
  ui::TButton* abortar = nullptr;
  TFixtureForm* form = F.Form(
      [&](TFixtureForm& f) {
        salvar = f.Add<ui::TButton>("btnSalvar", "Salvar");
        salvar->OnClick = [](core::TComponent*) {
          throw std::runtime_error("O campo \"Nome\" é obrigatório");
        };
        abortar = f.Add<ui::TButton>("btnAbortar", "Abortar");
        abortar->OnClick = [](core::TComponent*) { core::Abort(); };
      },
      [&](TFixtureForm& f) {
        f.Vexlo()->Items().Add().VCLObj(salvar);
        f.Vexlo()->Items().Add().VCLObj(abortar);
      });
  F.Render(*form);
  F.Session->TakePushes();
  F.Session->ExecThread(true, [&] {
    // An ordinary exception from a handler is caught and shown as an error dialog with its
    // message, so Fire does not throw.
    EXPECT_NO_THROW(TAdapterFixture::Fire(TAdapterFixture::Web(*form, salvar),
                                          orvane::TOrvaneEventType::EventOnClick));
    // The silent abort stays silent.
    EXPECT_THROW(TAdapterFixture::Fire(TAdapterFixture::Web(*form, abortar),
                                       orvane::TOrvaneEventType::EventOnClick),
                 core::EAbort);
  });
  nlohmann::json options = DialogOptions();
  EXPECT_EQ(options["title"], "Erro");
  EXPECT_EQ(options["icon"], "error");
  EXPECT_EQ(options["text"], "O campo \"Nome\" é obrigatório");
  EXPECT_EQ(F.Session->Pushes().size(), 1u);
}

TEST(WebDialogsDesktop, OnTheDesktopPopupsDoNothingAndModalRunsAreTheToolkits) {
  // A form with no owner runs outside any web session, so ShowPopup does nothing.
  TFixtureForm* form = new TFixtureForm(static_cast<core::TComponent*>(nullptr));
  form->AfterConstruction();
  EXPECT_FALSE(form->IsVexloContext());
  form->ShowPopup("popAjuda");
  EXPECT_TRUE(form->PopupsShowing().empty());
  // The headless application's modal hook stands in for the toolkit's modal loop; here it answers
  // mrYes, which reaches the callback before ShowModal returns.
  ui::Application->Headless()->OnModal = [](ui::TCustomForm& AForm) {
    AForm.SetModalResult(ui::mrYes);
  };
  ui::TModalResult got = ui::mrNone;
  form->ShowModal([&](ui::TModalResult R) { got = R; });
  EXPECT_EQ(got, ui::mrYes);
  // Cleared so that later tests run their modal forms without this hook.
  ui::Application->Headless()->OnModal = nullptr;
  form->Free();
}
