// The web modal run of a bridge form, from ShowModal to the close: the close
// hands the result on exactly once, a form that frees itself on close goes
// only after its caller has the result, popups over one page end in any
// order with each caller getting its own result, a form freed while its
// caller waits ends that wait silently, and a form made outside a session
// never reaches one.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>

#include "orvane/server/Orvane.Util.h"
#include "platform/ui/Headless.h"
#include "tests/vexlo/VexloTestSupport.h"

using namespace vexlo;
using vexlotest::TFixtureForm;
using webtest::Eventually;
using webtest::InGuard;

namespace {

constexpr auto kReady = std::chrono::seconds(10);

// What happened, in order, across the session's threads.
class TEvents {
 public:
  void Add(const std::string& AEvent) {
    std::lock_guard<std::mutex> g(FLock);
    FEvents.push_back(AEvent);
  }
  std::vector<std::string> List() const {
    std::lock_guard<std::mutex> g(FLock);
    return FEvents;
  }

 private:
  mutable std::mutex FLock;
  std::vector<std::string> FEvents;
};

class WebModalRun : public ::testing::Test {
 protected:
  void SetUp() override {
    Session = Root.NewSession();
    Owner = new core::TComponent();
    Page = NewForm("fPagina");
    Session->SetVexloBaseClass(Page->Vexlo());
  }
  void TearDown() override {
    InGuard(*Session, [&] { Owner->Free(); });
    Session->Close();
  }
  // A form of the session (owned by the fixture unless it frees itself),
  // which records its destruction.
  TFixtureForm* NewForm(const std::string& AName, bool AAsPopup = false) {
    TFixtureForm* form = nullptr;
    InGuard(*Session, [&] {
      TFixtureForm::Declare = [AAsPopup](TFixtureForm& F) { F.SetShowModalAsPopup(AAsPopup); };
      form = new TFixtureForm(Owner);
      form->SetName(AName);
      form->AfterConstruction();
      TFixtureForm::Declare = nullptr;
    });
    form->OnDestroy = [this, AName](core::TComponent*) { Events.Add("freed " + AName); };
    return form;
  }
  // Runs AProc on a session thread; the future has its outcome ("aborted"
  // for the silent abort).
  std::future<std::string> Run(std::function<std::string()> AProc) {
    auto done = std::make_shared<std::promise<std::string>>();
    Session->ExecThread(false, [done, AProc] {
      try {
        done->set_value(AProc());
      } catch (const core::EAbort&) {
        done->set_value("aborted");
      }
    });
    return done->get_future();
  }
  bool Showing(TVexloForm* AForm) {
    bool showing = false;
    Session->ExecThread(true, [&] { showing = AForm->ShowingModal(); });
    return showing;
  }
  // A handler of the form sets its result; the form closes after the event.
  void CloseWith(TVexloForm* AForm, ui::TModalResult AResult) {
    Session->ExecThread(true, [&] {
      AForm->SetModalResult(AResult);
      AForm->OrvaneForm()->DoEventHandled();
    });
  }
  int PagePopups() {
    int n = 0;
    Session->ExecThread(true, [&] { n = Page->Vexlo()->PopupCount(); });
    return n;
  }

  webtest::TTestRoot Root;
  std::shared_ptr<webtest::TRecordingSession> Session;
  core::TComponent* Owner = nullptr;
  TFixtureForm* Page = nullptr;
  TEvents Events;
};

}  // namespace

TEST_F(WebModalRun, TheCloseHandsTheResultToTheContinuationOnce) {
  TFixtureForm* modal = NewForm("fModal");
  std::atomic<int> calls{0};
  std::promise<ui::TModalResult> closed;
  Session->ExecThread(true, [&] {
    modal->ShowModal([&](ui::TModalResult R) {
      if (calls.fetch_add(1) == 0) closed.set_value(R);
    });
  });
  ASSERT_TRUE(modal->ShowingModal());
  // Everything that could end the run again, after the close: another
  // close, a result set by a later handler, the page of the previous form
  // loading, the explicit end of the wait.
  Session->ExecThread(true, [&] {
    modal->SetModalResult(ui::mrYes);
    EXPECT_TRUE(modal->CloseWhenModalResult());
    modal->Close();
    modal->SetModalResult(ui::mrNo);
    EXPECT_TRUE(modal->CloseWhenModalResult());
    modal->DoCloseShowmodal();
    Page->DoPageLoaded();
  });
  auto future = closed.get_future();
  ASSERT_EQ(future.wait_for(kReady), std::future_status::ready);
  EXPECT_EQ(future.get(), ui::mrYes);
  // Work items run in order: one queued now runs after any second call.
  Session->ExecThread(true, [] {});
  Session->ExecThread(true, [] {});
  EXPECT_EQ(calls.load(), 1);
  EXPECT_FALSE(modal->ShowingModal());
}

TEST_F(WebModalRun, AFormThatFreesItselfGoesAfterItsCallerHasTheResult) {
  struct Case {
    const char* name;
    bool waits;  // ShowModal() or ShowModal(continuation)
    bool popup;
    bool continuation;
  } cases[] = {{"fEspera", true, false, false},
               {"fPopup", true, true, false},
               {"fSegue", false, false, true},
               // Nobody is told the result, and the form still goes.
               {"fSemAviso", false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEvents events;
    TFixtureForm* modal = NewForm(c.name, c.popup);
    modal->OnClose = [](core::TComponent*, ui::TCloseAction& Action) { Action = ui::caFree; };
    std::atomic<bool> destroyed{false};
    modal->OnDestroy = [&](core::TComponent*) {
      events.Add("freed");
      destroyed = true;
    };
    std::future<std::string> outcome;
    if (c.waits) {
      outcome = Run([&] {
        ui::TModalResult r = modal->ShowModal();
        events.Add("result " + std::to_string(r) + (destroyed ? " (form gone)" : ""));
        return std::string("returned");
      });
      ASSERT_TRUE(Eventually([&] { return Showing(modal); }));
    } else {
      Session->ExecThread(true, [&] {
        if (c.continuation)
          modal->ShowModal([&](ui::TModalResult R) {
            events.Add("result " + std::to_string(R) + (destroyed ? " (form gone)" : ""));
          });
        else
          modal->ShowModal(nullptr);
      });
    }
    CloseWith(modal, ui::mrOk);
    if (c.waits) {
      ASSERT_EQ(outcome.wait_for(kReady), std::future_status::ready);
      EXPECT_EQ(outcome.get(), "returned");
    }
    ASSERT_TRUE(Eventually([&] { return destroyed.load(); }));
    if (c.waits || c.continuation)
      EXPECT_EQ(events.List(), (std::vector<std::string>{"result 1", "freed"}));
    else
      EXPECT_EQ(events.List(), std::vector<std::string>{"freed"});
    EXPECT_EQ(Session->GetVexloBaseClass(), Page->Vexlo());
  }
  EXPECT_EQ(PagePopups(), 0);
}

TEST_F(WebModalRun, PopupsOverOnePageEndInAnyOrderEachWithItsOwnResult) {
  for (bool innerFirst : {true, false}) {
    SCOPED_TRACE(innerFirst ? "inner first" : "outer first");
    TFixtureForm* outer = NewForm(innerFirst ? "fExterno" : "fExterno2", true);
    TFixtureForm* inner = NewForm(innerFirst ? "fInterno" : "fInterno2", true);
    size_t pageItems = 0;
    Session->ExecThread(true, [&] { pageItems = Page->Vexlo()->Items().Count(); });
    auto outerResult = Run([&] { return std::to_string(outer->ShowModal()); });
    ASSERT_TRUE(Eventually([&] { return Showing(outer); }));
    // A handler of the outer popup shows the inner one over the same page.
    auto innerResult = Run([&] { return std::to_string(inner->ShowModal()); });
    ASSERT_TRUE(Eventually([&] { return Showing(inner); }));
    EXPECT_EQ(PagePopups(), 2);
    EXPECT_EQ(Session->GetVexloBaseClass(), Page->Vexlo());
    // The page loads again: both popups open, in the order they opened.
    Session->TakePushes();
    Session->ExecThread(true, [&] { Page->DoPageLoaded(); });
    std::vector<std::string> shown;
    for (const std::string& p : Session->Pushes())
      for (TVexloForm* f : {outer, inner})
        if (p.find("\"MODAL" + orvane::UpperCase(f->Name()) + "\"") != std::string::npos &&
            p.find(".show()") != std::string::npos)
          shown.push_back(f->Name());
    EXPECT_EQ(shown, (std::vector<std::string>{outer->Name(), inner->Name()}));

    TVexloForm* first = innerFirst ? inner : outer;
    TVexloForm* second = innerFirst ? outer : inner;
    auto& firstResult = innerFirst ? innerResult : outerResult;
    auto& secondResult = innerFirst ? outerResult : innerResult;
    CloseWith(first, ui::mrYes);
    ASSERT_EQ(firstResult.wait_for(kReady), std::future_status::ready);
    EXPECT_EQ(firstResult.get(), std::to_string(ui::mrYes));
    EXPECT_EQ(secondResult.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_TRUE(Showing(second));
    EXPECT_EQ(PagePopups(), 1);
    CloseWith(second, ui::mrNo);
    ASSERT_EQ(secondResult.wait_for(kReady), std::future_status::ready);
    EXPECT_EQ(secondResult.get(), std::to_string(ui::mrNo));
    Session->ExecThread(true, [&] {
      EXPECT_EQ(Page->Vexlo()->Items().Count(), pageItems);
      EXPECT_EQ(Page->Vexlo()->PopupCount(), 0);
      EXPECT_EQ(Page->Vexlo()->NestedCount(), 0);
    });
  }
}

TEST_F(WebModalRun, AFormFreedWhileItsCallerWaitsEndsTheWaitSilently) {
  for (bool popup : {false, true}) {
    SCOPED_TRACE(popup ? "popup" : "page");
    Session->SetVexloBaseClass(Page->Vexlo());
    TFixtureForm* modal = NewForm(popup ? "fPopup" : "fModal", popup);
    auto outcome = Run([&] {
      modal->ShowModal();
      return std::string("returned");
    });
    ASSERT_TRUE(Eventually([&] { return Showing(modal); }));
    EXPECT_EQ(PagePopups(), popup ? 1 : 0);
    Session->ExecThread(true, [&] { modal->Free(); });
    ASSERT_EQ(outcome.wait_for(kReady), std::future_status::ready);
    EXPECT_EQ(outcome.get(), "aborted");
    // Nothing of the form is left on the page it showed over.
    Session->ExecThread(true, [&] {
      EXPECT_EQ(Page->Vexlo()->PopupCount(), 0);
      EXPECT_EQ(Page->Vexlo()->NestedCount(), 0);
    });
    EXPECT_TRUE(Session->LockNames().empty());
  }
}

TEST_F(WebModalRun, AFormMadeOutsideASessionNeverReachesOne) {
  ui::THeadlessBackend& headless = *ui::Application->Headless();
  headless.Reset();
  headless.OnModal = [](ui::TCustomForm& AForm) { AForm.SetModalResult(ui::mrYes); };
  headless.OnMessageBox = [](const ui::TMessageBoxRequest&) { return ui::mrNo; };
  Session->TakePushes();
  const size_t forms = Session->GetVexloForms().size();
  // Made on a thread that works for no session, while a session lives.
  auto* form = core::Create<TFixtureForm>(nullptr);
  EXPECT_FALSE(form->IsVexloContext());
  EXPECT_EQ(form->OrvaneForm(), nullptr);
  EXPECT_EQ(form->ShowModal(), ui::mrYes);
  ui::TModalResult continued = ui::mrNone;
  form->ShowModal([&](ui::TModalResult R) { continued = R; });
  EXPECT_EQ(continued, ui::mrYes);
  bool webResult = false;
  EXPECT_EQ(form->MessageDlg("Salvar?", ui::mtConfirmation, ui::mbYesNo(), 0,
                             [&](ui::TModalResult) { webResult = true; }),
            ui::mrNo);
  EXPECT_FALSE(webResult);
  form->ShowMessage("Olá");
  form->ShowWebError("falhou");
  form->ShowPopup("popAjuda");
  form->ClosePopup("popAjuda");
  EXPECT_FALSE(form->ShowingModal());
  form->SetModalResult(ui::mrOk);
  EXPECT_TRUE(form->CloseWhenModalResult());
  EXPECT_FALSE(form->WebSessionEnding());
  form->Show();
  EXPECT_TRUE(form->Visible());
  form->Close();
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(headless.MessageBoxes().size(), 2u);
  EXPECT_TRUE(form->PopupsShowing().empty());
  form->Free();
  EXPECT_TRUE(Session->Pushes().empty());
  EXPECT_EQ(Session->GetVexloForms().size(), forms);
  EXPECT_EQ(Session->GetVexloBaseClass(), Page->Vexlo());
  headless.Reset();
}
