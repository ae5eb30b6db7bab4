/*
 * Implements top-level forms, data modules and the application object that drives them. A form
 * adds itself to the application's form list when built and removes itself when destroyed.
 * Showing, hiding and modal runs go through the application's widget backend, which is a headless
 * one unless another is set. ShowModal and Run hand the backend a predicate that decides when the
 * loop ends; ShowModal's predicate checks a shared alive flag, so freeing a form during its own
 * run ends it. Deferred work (QueueCall, QueueFree, PostMessage) sits in a mutex-guarded queue
 * that RunQueuedCalls drains, and exceptions from handlers go to HandleException.
 */
#include "platform/ui/Forms.h"

#include <algorithm>
#include <functional>

#include "platform/core/Log.h"
#include "platform/ui/Headless.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

namespace ui {

namespace {

// Follows one component and forgets it when it is freed.
class TComponentRef : public TComponent {
 public:
  // The reference has no owner and lives only in a shared_ptr; FreeNotification makes Notification
  // receive opRemove when the target is freed.
  explicit TComponentRef(TComponent* ATarget) : TComponent(nullptr), Target(ATarget) {
    FreeNotification(ATarget);
  }
  TComponent* Target;

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override {
    TComponent::Notification(AComponent, AOperation);
    // Clearing Target here lets a queued call see that its component was freed before the call
    // ran.
    if (AOperation == TOperation::opRemove && AComponent == Target) Target = nullptr;
  }
};

// Runs a form's or data module's OnDestroy once. The destruction goes on
// whatever the handler does: its exception goes to the standard exception
// report, as a handler's exception from the message loop does.
void FireDestroyOnce(bool& AFired, const std::function<void()>& ADoDestroy) {
  if (AFired) return;
  // The flag is set before the handler runs, so a handler that re-enters destruction does not fire
  // OnDestroy a second time.
  AFired = true;
  try {
    ADoDestroy();
  } catch (...) {
    // HandleException stays silent for EAbort and otherwise passes the error to OnException or to
    // a message box.
    Application->HandleException(std::current_exception());
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TCustomForm

const TClassInfo& TCustomForm::StaticClass() {
  // The class table is built once, on first use, as a function-local static.
  static TClassInfo info = [] {
    TClassInfo c("TCustomForm", &TWinControl::StaticClass(), nullptr);
    c.AddProperty(CORE_PROP(TCustomForm, std::string, "Caption", TPropKind::String, "TCaption",
                            Caption, SetCaption));
    c.AddProperty(CORE_PROP(TCustomForm, int, "ClientWidth", TPropKind::Integer, "Integer",
                            ClientWidth, SetClientWidth));
    c.AddProperty(CORE_PROP(TCustomForm, int, "ClientHeight", TPropKind::Integer, "Integer",
                            ClientHeight, SetClientHeight));
    c.AddProperty(CORE_PROP(TCustomForm, TFormBorderStyle, "BorderStyle", TPropKind::Enum,
                            "TFormBorderStyle", BorderStyle, SetBorderStyle));
    c.AddProperty(CORE_PROP(TCustomForm, TPosition, "Position", TPropKind::Enum, "TPosition",
                            Position, SetPosition));
    c.AddProperty(CORE_PROP(TCustomForm, TWindowState, "WindowState", TPropKind::Enum,
                            "TWindowState", WindowState, SetWindowState));
    c.AddProperty(CORE_PROP(TCustomForm, bool, "KeyPreview", TPropKind::Bool, "Boolean", KeyPreview,
                            SetKeyPreview));
    c.AddProperty(CORE_PROP(TCustomForm, int, "ModalResult", TPropKind::Integer, "TModalResult",
                            ModalResult, SetModalResult));
    return c;
  }();
  return info;
}

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
  // Forms start hidden with a default size of 640 by 480; SetVisible places and shows them.
  FVisible = false;
  FWidth = 640;
  FHeight = 480;
  Application->AddForm(this);
}

TCustomForm::~TCustomForm() {
  BeginDestroy();
  *FAlive = false;
  // Only a visible top-level form with a peer is hidden through the backend.
  if (FVisible && !FParent && Peer()) Application->Backend()->HideForm(*this);
  DestroyComponents();
  FActiveControl = nullptr;
  Application->RemoveForm(this);
}

// OnCreate fires only after the whole construction chain has run, so the handler sees a fully
// built form.
void TCustomForm::AfterConstruction() {
  TWinControl::AfterConstruction();
  FCreated = true;
  DoCreate();
}

void TCustomForm::BeforeDestruction() {
  // OnDestroy runs before the base class's BeforeDestruction, while children still exist.
  FireDestroyOnce(FDestroyFired, [this] { DoDestroy(); });
  TWinControl::BeforeDestruction();
}

void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}
void TCustomForm::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}
void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}
void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}
void TCustomForm::DoClose(TCloseAction& AAction) {
  if (OnClose) OnClose(this, AAction);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle AValue) {
  if (AValue == FBorderStyle) return;
  FBorderStyle = AValue;
  Changed(TControlChange::Style);
}

void TCustomForm::SetWindowState(TWindowState AValue) {
  if (AValue == FWindowState) return;
  FWindowState = AValue;
  Changed(TControlChange::Style);
}

void TCustomForm::SetMenu(TMainMenu* AValue) {
  if (AValue == FMenu) return;
  // Moving the free notification to the new menu lets Notification clear FMenu if that menu is
  // freed.
  if (FMenu) RemoveFreeNotification(FMenu);
  FMenu = AValue;
  if (AValue) FreeNotification(AValue);
  Changed(TControlChange::Items);
}

void TCustomForm::Notification(TComponent* AComponent, TOperation AOperation) {
  TWinControl::Notification(AComponent, AOperation);
  if (AOperation != TOperation::opRemove) return;
  if (AComponent == FMenu) FMenu = nullptr;
  if (AComponent == FActiveControl) FActiveControl = nullptr;
}

void TCustomForm::SetActiveControl(TWinControl* AControl) {
  if (AControl == FActiveControl) return;
  if (AControl && !ContainsControl(AControl))
    throw EToolkitError("O controle não pertence a este formulário");
  TWinControl* old = FActiveControl;
  FActiveControl = AControl;
  // The old control's DoExit runs after FActiveControl is reassigned and is skipped while either
  // control is being destroyed.
  if (old && !old->Destroying() && !Destroying()) old->DoExit();
  // DoExit may move the focus elsewhere, for example back to itself over an invalid value; the new
  // control then gets neither DoEnter nor the peer focus.
  if (FActiveControl && FActiveControl == AControl) {
    AControl->DoEnter();
    if (AControl->Peer()) AControl->Peer()->SetFocus();
  }
}

void TCustomForm::SelectFirst() {
  TWinControl* c = FindNextControl(nullptr, true, true, false);
  if (c) SetActiveControl(c);
}

void TCustomForm::SetModalResult(TModalResult AValue) {
  FModalResult = AValue;
}

void TCustomForm::SetText(const std::string& AValue) {
  StoreText(AValue);
}

// Centring example: a 1920 by 1080 screen and a 640 by 480 form give Left = (1920 - 640) / 2 = 640
// and Top = (1080 - 480) / 2 = 300. Other positions keep FLeft and FTop unchanged.
void TCustomForm::PlaceOnScreen() {
  TRect screen = Application->Backend()->ScreenRect();
  auto centreIn = [&](const TRect& r) {
    FLeft = r.Left + (r.Width() - FWidth) / 2;
    FTop = r.Top + (r.Height() - FHeight) / 2;
  };
  switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter:
      centreIn(screen);
      break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
      TCustomForm* ref = FPosition == poMainFormCenter ? Application->MainForm()
                                                       : dynamic_cast<TCustomForm*>(Owner());
      // Centring on the main form or the owner needs it to be a visible form other than this one;
      // otherwise the form is centred on the screen.
      if (ref && ref != this && ref->Visible())
        centreIn(ref->BoundsRect());
      else
        centreIn(screen);
      break;
    }
    default:
      break;
  }
}

void TCustomForm::SetVisible(bool AValue) {
  if (AValue == FVisible) return;
  if (AValue) {
    if (!FParent) PlaceOnScreen();
    // FVisible is set before DoShow so OnShow sees the form as shown and may hide it again, which
    // stops the rest of the show.
    FVisible = true;
    DoShow();
    if (!FVisible) return;  // OnShow hid it again
    if (!FParent)
      Application->Backend()->ShowForm(*this);
    else {
      Changed(TControlChange::Visible);
      FParent->Realign();
    }
    Realign();
    // With no active control yet, the first control in tab order gets the focus.
    if (!FActiveControl) SelectFirst();
    Activate();
  } else {
    FVisible = false;
    DoHide();
    if (!FParent)
      Application->Backend()->HideForm(*this);
    else {
      Changed(TControlChange::Visible);
      FParent->Realign();
    }
    Deactivate();
  }
}

void TCustomForm::Activate() {
  // Activate and Deactivate do nothing when the state is already set, so OnActivate and
  // OnDeactivate fire only on a change.
  if (FActive) return;
  FActive = true;
  if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
  if (!FActive) return;
  FActive = false;
  if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::BringToFront() {
  if (!FParent && FVisible) Application->Backend()->ShowForm(*this);
  TControl::BringToFront();
}

bool TCustomForm::CloseQuery() {
  bool can = true;
  if (OnCloseQuery) OnCloseQuery(this, can);
  return can;
}

// A refused CloseQuery or an OnClose that sets caNone resets the result to mrNone, so the modal
// loop keeps running. Example: OnClose sets caFree, so Release is queued and true is returned
// because the result still holds.
bool TCustomForm::CloseModal() {
  TCloseAction action = caNone;
  if (CloseQuery()) {
    action = caHide;
    DoClose(action);
  }
  if (action == caNone) FModalResult = mrNone;
  if (action == caFree) Release();
  return FModalResult != mrNone;
}

TModalResult TCustomForm::ShowModal() {
  // A form that is already modal or visible cannot start a modal run.
  if (FModal || FVisible)
    throw EToolkitError("Não é possível exibir de forma modal uma janela já visível");
  FModalResult = mrNone;
  FModal = true;
  // A handler may free the form during its own modal run: the loop then ends.
  std::shared_ptr<bool> alive = FAlive;
  auto done = [this, alive]() -> bool {
    if (!*alive) return true;
    if (Application->Terminated()) {
      // When the application terminates, a run with no result yet ends with mrCancel.
      if (FModalResult == mrNone) FModalResult = mrCancel;
      return true;
    }
    if (FModalResult != mrNone) {
      // A close check that fails (a save refused) is reported like any
      // handler's error, and the form stays open with what it holds.
      try {
        return CloseModal();
      } catch (...) {
        FModalResult = mrNone;
        Application->HandleException(std::current_exception());
        return false;
      }
    }
    if (!FVisible) {
      // Hidden by code: the run cannot take input any more.
      FModalResult = mrCancel;
      return true;
    }
    return false;
  };
  try {
    Show();
    // The predicate is checked once before the loop, so a form already closed or hidden during
    // Show never enters RunModal.
    if (!done()) Application->Backend()->RunModal(*this, done);
  } catch (...) {
    // On an exception, modal state is undone only while the form still exists; then the exception
    // is rethrown.
    if (*alive) {
      FModal = false;
      if (FVisible) Hide();
    }
    throw;
  }
  // A form freed during its run reports mrCancel without touching its own members.
  if (!*alive) return mrCancel;
  FModal = false;
  if (FVisible) Hide();
  return FModalResult;
}

void TCustomForm::Close() {
  // A modal form only sets a result here; the modal predicate then runs CloseModal with its close
  // checks.
  if (FModal) {
    FModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  // Closing the main form terminates the application and hides it, whatever action OnClose chose
  // other than caNone.
  if (Application->MainForm() == this) {
    Application->Terminate();
    Hide();
    return;
  }
  switch (action) {
    case caHide:
      Hide();
      break;
    case caMinimize:
      SetWindowState(wsMinimized);
      break;
    case caFree:
      Release();
      break;
    default:
      break;
  }
}

void TCustomForm::Release() {
  // Freeing is deferred to the queue, so a form can release itself from inside its own handler.
  Application->QueueFree(this);
}

bool TCustomForm::DialogKey(uint16_t AKey, TShiftState AShift) {
  // Key combinations with Ctrl or Alt are never treated as dialog keys.
  if (AShift & (ssCtrl | ssAlt)) return false;
  if (AKey != VK_RETURN && AKey != VK_ESCAPE) return false;
  if (AKey == VK_RETURN) {
    // Enter is left to a focused memo for its own text, and a focused button is clicked directly.
    if (dynamic_cast<TCustomMemo*>(FActiveControl)) return false;
    if (auto* b = dynamic_cast<TButton*>(FActiveControl)) {
      b->Click();
      return true;
    }
  }
  // The default (Enter) or cancel (Escape) button, searched over the form.
  std::vector<TWinControl*> all = GetTabOrderList();
  // Otherwise the first button in tab order that can take focus and is marked Default (Enter) or
  // Cancel (Escape) is clicked.
  for (TWinControl* w : all) {
    auto* b = dynamic_cast<TButton*>(w);
    if (!b || !b->CanFocus()) continue;
    if ((AKey == VK_RETURN && b->Default()) || (AKey == VK_ESCAPE && b->Cancel())) {
      b->Click();
      return true;
    }
  }
  return false;
}

void TCustomForm::WndProc(TMessage& m) {
  switch (m.Msg) {
    case CM_RELEASE:
      Release();
      return;
    case WM_CLOSE:
      Close();
      return;
    case WM_NEXTDLGCTL:
      // With a nonzero LParam, WParam carries the control to activate; otherwise the focus moves
      // on from the active control through SelectNext.
      if (m.LParam)
        SetActiveControl(reinterpret_cast<TWinControl*>(m.WParam));
      else
        SelectNext(FActiveControl, m.WParam == 0, true);
      return;
    default:
      TWinControl::WndProc(m);
  }
}

// ---------------------------------------------------------------------------

const TClassInfo& TForm::StaticClass() {
  static TClassInfo info("TForm", &TCustomForm::StaticClass(), FactoryOf<TForm>());
  return info;
}

TForm::TForm(TComponent* AOwner) : TCustomForm(AOwner) {}

// ---------------------------------------------------------------------------

const TClassInfo& TDataModule::StaticClass() {
  static TClassInfo info("TDataModule", &TComponent::StaticClass(), FactoryOf<TDataModule>());
  return info;
}

TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) {}

TDataModule::~TDataModule() {
  BeginDestroy();
  DestroyComponents();
}

void TDataModule::AfterConstruction() {
  TComponent::AfterConstruction();
  DoCreate();
}

// Data modules fire OnDestroy at most once, in the same way as forms.
void TDataModule::BeforeDestruction() {
  FireDestroyOnce(FDestroyFired, [this] { DoDestroy(); });
  TComponent::BeforeDestruction();
}

void TDataModule::DoCreate() {
  if (OnCreate) OnCreate(this);
}
void TDataModule::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}

// ---------------------------------------------------------------------------
// TApplication

const TClassInfo& TApplication::StaticClass() {
  static TClassInfo info = [] {
    TClassInfo c("TApplication", &TComponent::StaticClass(), nullptr);
    c.AddProperty(CORE_PROP(TApplication, std::string, "Title", TPropKind::String, "string", Title,
                            SetTitle));
    return c;
  }();
  return info;
}

// The headless backend always exists and serves whenever no other backend is set.
TApplication::TApplication(TComponent* AOwner)
    : TComponent(AOwner), FHeadless(std::make_shared<THeadlessBackend>()) {}

TApplication::~TApplication() {
  BeginDestroy();
  DestroyComponents();
  {
    std::lock_guard<std::mutex> lock(FQueueLock);
    // The queue is cleared after the components are destroyed, dropping pending calls and the
    // references they hold before the backend goes.
    FQueue.clear();
  }
  FBackend.reset();
}

// Shutdown releases everything the destructor does and also forgets the main form, without
// destroying the application object itself.
void TApplication::Shutdown() {
  DestroyComponents();
  {
    std::lock_guard<std::mutex> lock(FQueueLock);
    FQueue.clear();
  }
  FMainForm = nullptr;
  FBackend.reset();
}

TWidgetBackend* TApplication::Backend() const {
  if (FBackend) return FBackend.get();
  return FHeadless.get();
}

void TApplication::SetBackend(std::shared_ptr<TWidgetBackend> ABackend) {
  FBackend = std::move(ABackend);
}

void TApplication::SetMainForm(TCustomForm* AForm) {
  // The free notification follows the current main form, so Notification clears FMainForm when
  // that form is freed.
  if (FMainForm) RemoveFreeNotification(FMainForm);
  FMainForm = AForm;
  if (AForm) FreeNotification(AForm);
}

void TApplication::Notification(TComponent* AComponent, TOperation AOperation) {
  TComponent::Notification(AComponent, AOperation);
  if (AOperation == TOperation::opRemove && AComponent == FMainForm) FMainForm = nullptr;
}

void TApplication::AddForm(TCustomForm* AForm) {
  std::lock_guard<std::mutex> lock(FFormsLock);
  FForms.push_back(AForm);
}

void TApplication::RemoveForm(TCustomForm* AForm) {
  std::lock_guard<std::mutex> lock(FFormsLock);
  auto it = std::find(FForms.begin(), FForms.end(), AForm);
  if (it != FForms.end()) FForms.erase(it);
}

std::vector<TCustomForm*> TApplication::Forms() const {
  std::lock_guard<std::mutex> lock(FFormsLock);
  // A copy is returned under the lock, so callers can iterate while forms are added or removed.
  return FForms;
}

TCustomForm* TApplication::ActiveForm() const {
  // The most recently created visible top-level form that is active (only
  // meaningful on the thread that shows the forms).
  std::vector<TCustomForm*> forms = Forms();
  for (auto it = forms.rbegin(); it != forms.rend(); ++it)
    if ((*it)->Visible() && !(*it)->Parent() && (*it)->Active()) return *it;
  return nullptr;
}

void TApplication::Run() {
  // Run does nothing without a main form or after termination; its loop ends on termination, on a
  // change of main form, or when the form is hidden.
  if (!FMainForm || FTerminated) return;
  TCustomForm* main = FMainForm;
  main->Show();
  auto done = [this, main]() { return FTerminated || FMainForm != main || !main->Visible(); };
  if (!done()) Backend()->RunModal(*main, done);
}

void TApplication::ProcessMessages() {
  Backend()->ProcessMessages();
}

void TApplication::HandleException(std::exception_ptr E) {
  // A null pointer is ignored, EAbort is silent, OnException takes precedence, and errors not
  // derived from std::exception are reported with a generic text.
  if (!E) return;
  try {
    std::rethrow_exception(E);
  } catch (const EAbort&) {
    return;
  } catch (const std::exception& e) {
    if (OnException) {
      OnException(this, E);
      return;
    }
    ShowException(e);
  } catch (...) {
    if (OnException) {
      OnException(this, E);
      return;
    }
    ShowException(std::runtime_error("Erro desconhecido"));
  }
}

void TApplication::ShowException(const std::exception& E) {
  TMessageBoxRequest r;
  r.Caption = FTitle;
  r.Text = E.what();
  r.DlgType = mtError;
  r.Buttons = {mbOK};
  try {
    // If the message box itself throws, only the inner error is logged.
    Backend()->MessageBox(r);
  } catch (const std::exception& inner) {
    // The report itself failed. Its text is not logged: it may quote what
    // the user typed.
    core::LogError(
        "ui", FTitle + ": não foi possível mostrar uma mensagem de erro (" + inner.what() + ")");
  }
}

void TApplication::QueueCall(std::function<void()> AProc) {
  std::lock_guard<std::mutex> lock(FQueueLock);
  FQueue.push_back(std::move(AProc));
}

void TApplication::QueueFree(TComponent* AComponent) {
  if (!AComponent) return;
  // The component is followed by reference, so one freed before the call runs is skipped; a second
  // QueueFree of the same component finds its target already cleared by the first free.
  auto ref = std::make_shared<TComponentRef>(AComponent);
  QueueCall([ref] {
    if (ref->Target) {
      TComponent* t = ref->Target;
      ref->Target = nullptr;
      t->Free();
    }
  });
}

void TApplication::RunQueuedCalls() {
  for (;;) {
    std::vector<std::function<void()>> calls;
    {
      std::lock_guard<std::mutex> lock(FQueueLock);
      // The calls are swapped out under the lock and run without it, so a call may queue more; the
      // loop repeats until the queue is empty.
      calls.swap(FQueue);
    }
    if (calls.empty()) return;
    for (auto& c : calls) {
      try {
        // Each call's exception is reported on its own, and the remaining calls still run.
        c();
      } catch (...) {
        // As in the message loop: the standard exception report shows it.
        HandleException(std::current_exception());
      }
    }
  }
}

namespace {
// The global instances behind the Application and Screen pointers.
TApplication GApplication(nullptr);
TScreen GScreen;
}  // namespace

TApplication* const Application = &GApplication;
TScreen* const Screen = &GScreen;

int TScreen::Width() const {
  return Application->Backend()->ScreenRect().Width();
}
int TScreen::Height() const {
  return Application->Backend()->ScreenRect().Height();
}

void PostMessage(TControl* AControl, uint32_t AMsg, intptr_t AWParam, intptr_t ALParam) {
  if (!AControl) return;
  // The message is delivered later through Perform, and it is dropped when the control is freed
  // before the queued call runs.
  auto ref = std::make_shared<TComponentRef>(AControl);
  Application->QueueCall([ref, AMsg, AWParam, ALParam] {
    if (auto* c = dynamic_cast<TControl*>(ref->Target)) c->Perform(AMsg, AWParam, ALParam);
  });
}

}  // namespace ui
