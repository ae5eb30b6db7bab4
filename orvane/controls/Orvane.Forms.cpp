/*
 * Builds the server side of a web form: it keeps the list of web controls, follows the page's load
 * state, and expands markers, tags and "{%...%}" control placeholders in page text. A timer ticks
 * every kObserverInterval ms on its own thread and calls TimerTick, which may run ObserverPass;
 * DoEventHandled runs the same UpdatePass right after a browser event. UpdatePass asks each
 * control for its pending script lines and sends them to the page in one ExecJS call. The controls
 * list is shared by these passes, the page-text routines and the focus code, so callers are
 * expected to hold the session's forms guard, while the flags the timer reads without it are
 * atomics.
 */
#include "orvane/controls/Orvane.Forms.h"

#include <algorithm>

#include "orvane/server/Orvane.BaseClass.h"
#include "orvane/server/Orvane.CallBack.h"
#include "orvane/server/Orvane.Server.HTML.h"
#include "orvane/server/Orvane.Server.HTTP.Commom.h"
#include "orvane/server/Orvane.Session.h"
#include "platform/core/Log.h"

namespace orvane {

namespace {

// One "{%...%}" placeholder found in a page text.
struct TPlaceholder {
  size_t Start = 0;    // at "{%"
  size_t End = 0;      // one past "%}"
  std::string Prefix;  // upper-cased, up to the first blank
  bool Bare = true;    // no attributes after the prefix
};

// Scans left to right and returns the placeholders in text order without overlaps, since each
// search restarts after the previous "%}". Example: in "a {%EDIT1 class=x%}" open is 2, close is
// 17 and the blank is at 9, so End is 19, Bare is false and Prefix is "EDIT1". An unclosed "{%"
// ends the scan.
std::vector<TPlaceholder> FindPlaceholders(const std::string& AText) {
  std::vector<TPlaceholder> found;
  size_t pos = 0;
  for (;;) {
    size_t open = AText.find("{%", pos);
    if (open == std::string::npos) break;
    size_t close = AText.find("%}", open + 2);
    if (close == std::string::npos) break;
    // The placeholder starts at the last "{%" before its "%}".
    open = AText.rfind("{%", close - 1);
    TPlaceholder p;
    p.Start = open;
    p.End = close + 2;
    size_t blank = AText.find(' ', open + 2);
    // A blank that lies beyond the closing "%}" belongs to later text, so the placeholder still
    // counts as bare.
    p.Bare = blank == std::string::npos || blank > close;
    p.Prefix = UpperCase(AText.substr(open + 2, (p.Bare ? close : blank) - open - 2));
    found.push_back(std::move(p));
    pos = close + 2;
  }
  return found;
}

// The control's HTML with its core replaced by ANewCore.
std::string WithCore(const TOrvaneControl& AControl, const std::string& ANewCore) {
  std::string html = AControl.GetHTMLControl();
  const std::string& core = AControl.GetHTMLCore();
  // An empty core, or one not found in the control's HTML, leaves the HTML as it is; only the
  // first occurrence is replaced.
  size_t at = core.empty() ? std::string::npos : html.find(core);
  if (at != std::string::npos) html.replace(at, core.size(), ANewCore);
  return html;
}

}  // namespace

const core::TClassInfo& TOrvaneForm::StaticClass() {
  static core::TClassInfo info("TOrvaneForm", &core::TComponent::StaticClass(),
                               core::FactoryOf<TOrvaneForm>());
  return info;
}

// The UUID keys the form's callback scripts and its modal lock, and the random controls prefix is
// handed out only when FEnableControlsPrefix is set.
TOrvaneForm::TOrvaneForm(core::TComponent* AOwner)
    : core::TComponent(AOwner),
      FFormUUID(GenerateRandomString(14)),
      FControlsPrefix(GenerateRandomJustString(7)) {
  // The derived form is not built yet: the timer asks nothing of it until
  // the page has loaded and resumes it.
  FTimerObserver = std::make_unique<TCustomTimer>(
      this, kObserverInterval, [this] { TimerTick(); }, /*AFormWhole=*/false);
}

void TOrvaneForm::StopObserver() {
  // A running pass stops at its next check.
  FDestroyingForm = true;
  // Setting the updating flag as well makes UpdatePass return at once, or break out of its loop,
  // for any pass that comes after this point.
  FFormComponentsUpdating = true;
  // The timer is freed while FTimerObserver still points at it: freeing
  // waits for a tick that is running, and that tick still uses it.
  delete FTimerObserver.get();
  (void)FTimerObserver.release();
}

void TOrvaneForm::BeforeDestruction() {
  StopObserver();
  core::TComponent::BeforeDestruction();
}

TOrvaneForm::~TOrvaneForm() {
  BeginDestroy();
  // The timer is gone before the controls are (BeforeDestruction stopped
  // it already when the form was freed).
  StopObserver();
  for (TOrvaneControl* c : FControls)
    if (c->Owner() != this) RemoveFreeNotification(c);
  FControls.clear();
  FFocusedControl = nullptr;
  DestroyComponents();
}

std::string TOrvaneForm::GetLanguage() const {
  TOrvaneBaseClass* root = OrvaneBaseClass();
  return root ? root->GetOptions().Language() : "";
}

TOrvaneOptions* TOrvaneForm::OrvaneOptions() const {
  TOrvaneBaseClass* root = OrvaneBaseClass();
  return root ? &root->GetOptions() : nullptr;
}

// Controls the form owns are bound to it with SetForm, even when they are already listed, but they
// are appended only once. A control owned by another form gets a free notification instead, so
// Notification takes it off the list when it is freed.
void TOrvaneForm::AddControl(TOrvaneControl* AControl) {
  if (!AControl) return;
  if (AControl->Owner() == this) AControl->SetForm(this);
  if (std::find(FControls.begin(), FControls.end(), AControl) != FControls.end()) return;
  FControls.push_back(AControl);
  FControlCount = FControls.size();
  if (AControl->Owner() != this) FreeNotification(AControl);
  // OnAfterPageLoad does not resume the timer while the list is empty, so the first control added
  // to a loaded page starts it here.
  if (FControlCount.load() == 1 && FFormPageState.load() == TOrvanePageState::PageStateLoaded)
    if (FTimerObserver) FTimerObserver->Resume();
}

void TOrvaneForm::RemoveControl(TOrvaneControl* AControl) {
  // The form's own controls cannot be removed this way; they leave the list only when freed or
  // through Clear.
  if (!AControl || AControl->Owner() == this) return;
  if (std::find(FControls.begin(), FControls.end(), AControl) == FControls.end()) return;
  RemoveFreeNotification(AControl);
  RemoveFromList(AControl);
}

std::vector<IOrvaneControl*> TOrvaneForm::GetControls() {
  return std::vector<IOrvaneControl*>(FControls.begin(), FControls.end());
}

TOrvaneControl* TOrvaneForm::ControlByID(const std::string& AID) const {
  // The comparison against the upper-cased AID is exact, so a control matches only when its ID()
  // is upper case too.
  const std::string wanted = UpperCase(AID);
  for (TOrvaneControl* c : FControls)
    if (c->ID() == wanted) return c;
  return nullptr;
}

// Every entry equal to the component is erased, and the focus is dropped if it was that component,
// so FFocusedControl never points at a freed control.
void TOrvaneForm::RemoveFromList(core::TComponent* AComponent) {
  FControls.erase(std::remove_if(FControls.begin(), FControls.end(),
                                 [&](TOrvaneControl* c) {
                                   return static_cast<core::TComponent*>(c) == AComponent;
                                 }),
                  FControls.end());
  FControlCount = FControls.size();
  if (static_cast<core::TComponent*>(FFocusedControl) == AComponent) FFocusedControl = nullptr;
}

void TOrvaneForm::Notification(core::TComponent* AComponent, core::TOperation AOperation) {
  core::TComponent::Notification(AComponent, AOperation);
  if (AOperation == core::TOperation::opRemove) RemoveFromList(AComponent);
}

void TOrvaneForm::Clear() {
  // The loop runs over a copy: freeing a control can send the form a remove notification, and
  // RemoveFromList would then change FControls while it is being iterated.
  std::vector<TOrvaneControl*> controls = FControls;
  FControls.clear();
  FControlCount = 0;
  FFocusedControl = nullptr;
  for (TOrvaneControl* c : controls)
    if (c->Owner() == this)
      c->Free();
    else
      RemoveFreeNotification(c);
  FFormCacheHTMLText.clear();
}

std::string TOrvaneForm::GetControlsPrefix() const {
  return FEnableControlsPrefix ? FControlsPrefix : "";
}

void TOrvaneForm::RunOnSessionThread(const std::function<void()>& AProc) {
  IOrvaneSession* session = FOrvaneSession.load();
  // With no session, or when called on a thread already working for this session, AProc runs
  // inline; otherwise ExecThread is called with true and the call waits for AProc to finish.
  if (!session || CurrentOrvaneSession() == session)
    AProc();
  else
    session->ExecThread(true, AProc);
}

// ---------------------------------------------------------------------------
// Page state and the observer

TOrvanePageState TOrvaneForm::GetFormPageState() const {
  // The state is read from the page form at the top of the nesting, one host at a time, so every
  // nested form reports the state of the page that shows it.
  if (IOrvaneVexloClass* host = FVexloClass ? FVexloClass->GetParentVexlo() : nullptr)
    if (auto* page = dynamic_cast<TOrvaneForm*>(host->GetOrvaneForm()); page && page != this)
      return page->GetFormPageState();
  return FFormPageState.load();
}

void TOrvaneForm::OnBeforePageLoad() {
  // Pausing before the state changes keeps the observer from pushing script into a page that is
  // being rebuilt.
  if (FTimerObserver) FTimerObserver->Pause();
  FFormPageState = TOrvanePageState::PageStateLoading;
}

void TOrvaneForm::OnAfterPageLoad() {
  FFormPageState = TOrvanePageState::PageStateLoaded;
  // A form without controls has nothing to observe.
  if (FTimerObserver && FControlCount.load() > 0) FTimerObserver->Resume();
  if (OnPageLoaded) OnPageLoaded(this);
  if (FVexloClass) FVexloClass->DoPageLoaded();
}

void TOrvaneForm::onFormUnload() {
  if (FTimerObserver) FTimerObserver->Pause();
  FFormPageState = TOrvanePageState::PageStateUnloaded;
}

void TOrvaneForm::Close() {
  FFormPageState = TOrvanePageState::PageStateUnloaded;
}

bool TOrvaneForm::ObserverRunning() const {
  return FTimerObserver && !FTimerObserver->Paused() && !FTimerObserver->Terminated();
}

void TOrvaneForm::Initialize() {
  for (TOrvaneControl* c : FControls)
    if (c->Initilized()) c->Initialize();
  FEditPending = EditPendingNow();
}

bool TOrvaneForm::PageForm() const {
  return !(FVexloClass && FVexloClass->GetParentVexlo());
}

bool TOrvaneForm::EditPendingNow() const {
  // The page's list holds the controls of the forms nested in it too.
  return std::any_of(FControls.begin(), FControls.end(),
                     [](const TOrvaneControl* c) { return c->EditPending(); });
}

void TOrvaneForm::TimerTick() {
  IOrvaneSession* session = FOrvaneSession.load();
  // A closing session pauses the timer before any pass starts.
  if (session && session->Closing()) {
    FTimerObserver->Pause();
    return;
  }
  // A page without its WebSocket would lose the push (what changed is
  // pushed once it is back); and while no thread took the session's forms
  // guard since the last pass, no form code ran, so nothing changed.
  if (!session || session->OpenedConnections() > 0) {
    uint64_t entries = session ? session->FormsGuardEntries() : 0;
    // A zero count means no session count is available, so the pass always runs. A forced update
    // runs it even when the count is unchanged.
    if (entries == 0 || entries != FLastPassEntries.load() || FForceUpdateControls.load())
      ObserverPass();
  }
  // The timer pauses itself once the page is no longer loaded, the form is being destroyed, no
  // controls remain or the session is ending; OnAfterPageLoad or AddControl resumes it.
  if (FFormPageState.load() != TOrvanePageState::PageStateLoaded || FDestroyingForm.load() ||
      FControlCount.load() == 0 || (session && (session->Closing() || session->Destroying())))
    FTimerObserver->Pause();
}

bool TOrvaneForm::ObserverPass() {
  IOrvaneSession* session = FOrvaneSession.load();
  // The guard is only tried: if a handler holds it, the pass returns false and the next tick tries
  // again.
  TOrvaneSessionWork work(session, TOrvaneSessionWork::TGuard::Try);
  if (!work.Taken()) return false;
  // Taken inside the guard: the count includes this pass's own entry.
  if (session) FLastPassEntries = session->FormsGuardEntries();
  try {
    UpdatePass();
  } catch (...) {
    // Any exception from the pass is logged as a warning and not rethrown, so the timer thread
    // keeps ticking.
    core::LogWarning("orvane", "passagem do observador do formulário " + Name() +
                                   " interrompida: " + core::CurrentExceptionText());
  }
  return true;
}

void TOrvaneForm::DoEventHandled() {
  if (FFormPageState.load() != TOrvanePageState::PageStateLoaded) return;
  // Unlike ObserverPass this waits for the guard, so the update after an event is never skipped.
  // It does nothing unless the page is loaded.
  TOrvaneSessionWork work(FOrvaneSession.load());
  try {
    UpdatePass();
  } catch (...) {
    core::LogWarning("orvane", "atualização do formulário " + Name() +
                                   " após o evento interrompida: " + core::CurrentExceptionText());
  }
}

void TOrvaneForm::UpdatePass() {
  if (FFormComponentsUpdating.load()) return;
  IOrvaneSession* session = FOrvaneSession.load();
  // The force request is consumed when the pass starts, even if the pass then stops early.
  const bool force = FForceUpdateControls.exchange(false);
  std::string script;
  for (TOrvaneControl* control : FControls) {
    if (FFormComponentsUpdating.load() ||
        (session && (session->Destroying() || session->Closing())))
      break;
    FPassList.clear();
    try {
      // A control flagged by RefreshControl is fully updated on every pass; the others only when
      // the pass is forced.
      control->UpdateServerControls(FPassList, control->RefreshControl() ? true : force);
    } catch (...) {
      // A control whose desktop side fails to answer is skipped this time.
      continue;
    }
    // Controls with nothing to send add no text, so a pass with no changes sends no script at all.
    if (FPassList.empty()) continue;
    // Three lines, each followed by a blank: the test, the statements and
    // the closing brace, so a control missing from the page is skipped.
    script += "if (document.getElementById(\"" + control->ID() + "\") !== null) { ";
    for (const std::string& line : FPassList) script += line + " ";
    script += " } ";
  }
  // The page asks before it is left while one of its records is being
  // edited: only the page's own form tells it, for the nested ones too.
  const bool pending = PageForm() ? EditPendingNow() : FEditPending.load();
  if (pending != FEditPending.load())
    script += std::string("if (window.orvaneSetEditPending) orvaneSetEditPending(") +
              (pending ? "true" : "false") + "); ";
  // Without a session nothing is sent and FEditPending keeps its old value, so the edit-pending
  // change is sent again by a later pass. A pass cut short by the updating flag also sends
  // nothing.
  if (!script.empty() && !FFormComponentsUpdating.load() && session) {
    session->ExecJS(script);
    FEditPending = pending;
  }
}

// ---------------------------------------------------------------------------
// Focus, popups, upload and tags

void TOrvaneForm::SetFocusedControl(IOrvaneControl* AControl) {
  // A pointer that is not in the list leaves control null, and the focus is then cleared after the
  // exit event.
  TOrvaneControl* control = nullptr;
  for (TOrvaneControl* c : FControls)
    if (static_cast<IOrvaneControl*>(c) == AControl) control = c;
  // The previous control's OnExit runs first, even when the same control is focused again.
  if (FFocusedControl) {
    auto events = FFocusedControl->GetEvents();
    if (auto exit = events ? events->Item(TOrvaneEventType::EventOnExit) : nullptr) {
      TStringList none;
      exit->CallEvent(none);
    }
  }
  if (!control) {
    FFocusedControl = nullptr;
    return;
  }
  auto events = control->GetEvents();
  if (auto enter = events ? events->Item(TOrvaneEventType::EventOnEnter) : nullptr) {
    TStringList none;
    enter->CallEvent(none);
  }
  FFocusedControl = control;
}

void TOrvaneForm::ShowPopup(const std::string& AName) {
  // vexlo and AName are captured by value, so the closure does not depend on this form's fields
  // while it runs on the session thread.
  if (IOrvaneVexloClass* vexlo = FVexloClass)
    RunOnSessionThread([vexlo, AName] { vexlo->ShowPopup(AName); });
}

void TOrvaneForm::ClosePopup(const std::string& AName) {
  if (FVexloClass) FVexloClass->ClosePopup(AName);
}

void TOrvaneForm::DoUpload(const std::vector<std::string>& AFiles) {
  if (FOnUpload) FOnUpload(AFiles, this);
  if (FVexloClass) FVexloClass->DoUpload(AFiles);
}

void TOrvaneForm::DoCellButtonClick(
    IOrvaneDBGrid* AOrvaneDBGrid,
    const std::shared_ptr<IOrvaneDBGridColumnButton>& AOrvaneCellButton, int ARow, int AColIndex) {
  IOrvaneVexloClass* vexlo = FVexloClass;
  if (!vexlo || !AOrvaneCellButton) return;
  // The button is held for the time of the call, whatever the handler does
  // to the columns.
  std::shared_ptr<IOrvaneDBGridColumnButton> button = AOrvaneCellButton;
  // The copied shared pointer keeps the button alive while the call runs on the session thread;
  // only a raw pointer is passed on.
  RunOnSessionThread([vexlo, AOrvaneDBGrid, button, ARow, AColIndex] {
    vexlo->DoCellButtonClick(AOrvaneDBGrid, button.get(), ARow, AColIndex);
  });
}

void TOrvaneForm::Show() {
  IOrvaneSession* session = FOrvaneSession.load();
  if (!session) return;
  TOrvaneServerHTML::ReloadPage(*session);
  if (FVexloClass && FVexloClass->ShowingModal()) {
    // The lock is keyed by the form's UUID. If the session is being destroyed or closing when the
    // lock returns, Abort ends the caller's flow.
    session->Lock(FFormUUID + "_showmodal");
    if (session->Destroying() || session->Closing()) core::Abort();
  }
}

void TOrvaneForm::DoTagHTML(const std::string& ATag, std::string& ReplaceTag) {
  if (OnTagHTML) OnTagHTML(ATag, ReplaceTag);
  // The bridge form is asked only when OnTagHTML left the value unchanged, either as the bare tag
  // or as the full "{{tag}}" text it starts as.
  if (ReplaceTag == ATag || ReplaceTag == "{{" + ATag + "}}")
    if (FVexloClass) FVexloClass->DoTagHTML(ATag, ReplaceTag);
}

void TOrvaneForm::DoProcessHTML(std::string& AHTML) {
  if (OnProcessHTML) OnProcessHTML(this, AHTML);
}

// ---------------------------------------------------------------------------
// Page-text replacements

void TOrvaneForm::ProcessPopup(std::string& AHTML) {
  if (!FVexloClass) return;
  for (const auto& [id, text] : FVexloClass->GetPopupTexts())
    ReplaceAllIgnoringCase(AHTML, "$orvanepopup(" + UpperCase(id) + ")", text);
}

void TOrvaneForm::ProcessNested(std::string& AHTML) {
  if (!FVexloClass) return;
  for (IOrvaneVexloClass* nested : FVexloClass->GetNestedVexlos())
    if (nested)
      ReplaceAllIgnoringCase(AHTML, "$orvanenested(" + UpperCase(nested->GetNestedName()) + ")",
                             nested->GetBodyHTML());
}

void TOrvaneForm::ProcessTagHTML(std::string& AHTML) {
  // Text without "{{" is returned untouched and not copied.
  size_t pos = AHTML.find("{{");
  if (pos == std::string::npos) return;
  std::string out;
  pos = 0;
  for (;;) {
    size_t open = AHTML.find("{{", pos);
    if (open == std::string::npos) break;
    size_t close = AHTML.find("}}", open + 2);
    // From an unclosed "{{" onward the text is copied as it is.
    if (close == std::string::npos) break;
    const std::string match = AHTML.substr(open, close + 2 - open);
    const std::string tag = AHTML.substr(open + 2, close - open - 2);
    std::string replace = match;
    DoTagHTML(tag, replace);
    // When neither hook changed "{{Title}}" (the match ignores case), it becomes the bridge form's
    // escaped title, or an empty string with no bridge form.
    if ((replace == tag || replace == match) && SameText(match, "{{Title}}"))
      replace = HTMLEscape(FVexloClass ? FVexloClass->GetTitle() : "");
    out.append(AHTML, pos, open - pos);
    out += replace;
    pos = close + 2;
  }
  out.append(AHTML, pos, std::string::npos);
  AHTML = std::move(out);
}

void TOrvaneForm::ProcessCallBackTagHTML(std::string& AHTML) {
  IOrvaneSession* session = FOrvaneSession.load();
  auto callbacks = session ? session->GetCallBacks() : nullptr;
  // Each registered callback name, written as "{{name}}" in any case, becomes the callback's
  // script bound to this form's UUID.
  if (!callbacks || AHTML.find("{{") == std::string::npos) return;
  for (const auto& [name, callback] : callbacks->GetCallBacks())
    ReplaceAllIgnoringCase(AHTML, "{{" + name + "}}",
                           callbacks->CallBackJS(name, FFormUUID, true, ""));
}

void TOrvaneForm::ProcessControlsToHTML(std::string& AHTML) {
  std::vector<TPlaceholder> found = FindPlaceholders(AHTML);
  if (found.empty()) return;
  const bool withTemplate = !FTemplatePageHTMLFile.empty();
  // What replaces each placeholder, decided before anything is replaced.
  std::vector<const std::string*> replacement(found.size(), nullptr);
  for (TOrvaneControl* control : FControls) {
    // Controls missing either form of their HTML cannot fill a placeholder.
    if (control->GetHTMLControl().empty() || control->GetUnformatedHTMLControl().empty()) continue;
    const std::string id = control->ID();
    if (!withTemplate) {
      // Without a page template a placeholder is filled only when its whole text equals the
      // control's unformatted HTML, and each one is filled at most once.
      for (size_t i = 0; i < found.size(); ++i)
        if (!replacement[i] && found[i].Prefix == id &&
            AHTML.compare(found[i].Start, found[i].End - found[i].Start,
                          control->GetUnformatedHTMLControl()) == 0)
          replacement[i] = &control->GetHTMLControl();
      continue;
    }
    // With a page template the first bare placeholder wins, else the first
    // one with attributes; the template's attributes and the id become the
    // control's core, with the attributes of its state.
    int target = -1;
    for (int pass = 0; pass < 2 && target < 0; ++pass)
      for (size_t i = 0; i < found.size(); ++i)
        if (!replacement[i] && found[i].Prefix == id && found[i].Bare == (pass == 0)) {
          target = static_cast<int>(i);
          break;
        }
    if (target < 0) continue;
    const TPlaceholder& p = found[static_cast<size_t>(target)];
    std::string attributes;
    if (!p.Bare) {
      size_t blank = AHTML.find(' ', p.Start + 2);
      // The attributes keep their leading blank. For "{%EDIT1 class=x%}" they are " class=x", so
      // base becomes ` class=x id="EDIT1"`.
      attributes = AHTML.substr(blank, p.End - 2 - blank);
    }
    std::string base = attributes + " id=\"" + id + "\"";
    std::string withState = control->StateAttributes(base + " ");
    // If StateAttributes added nothing, the trailing blank given to it is dropped again.
    std::string newCore = withState == base + " " ? base : withState;
    control->SetHTMLControl(WithCore(*control, newCore));
    control->SetHTMLCore(newCore);
    // The pointer refers to the control's HTML, which is not changed again before the rebuild
    // below reads it.
    replacement[static_cast<size_t>(target)] = &control->GetHTMLControl();
  }
  std::string out;
  size_t pos = 0;
  bool replaced = false;
  // Because the placeholders are in text order and do not overlap, copying the gaps and
  // replacements in that order rebuilds the text in one pass. Placeholders without a control stay
  // as they were.
  for (size_t i = 0; i < found.size(); ++i) {
    if (!replacement[i]) continue;
    out.append(AHTML, pos, found[i].Start - pos);
    out += *replacement[i];
    pos = found[i].End;
    replaced = true;
  }
  if (!replaced) return;
  out.append(AHTML, pos, std::string::npos);
  AHTML = std::move(out);
}

}  // namespace orvane
