#include "orvane/server/Orvane.Server.Functions.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "orvane/server/Orvane.BaseClass.h"
#include "orvane/server/Orvane.CallBack.h"
#include "orvane/server/Orvane.Server.Refusals.h"
#include "orvane/server/Orvane.Util.h"
#include "platform/core/Classes.h"
#include "platform/core/Log.h"
#include "platform/db/DB.Value.h"

namespace orvane {

namespace {

const char* const kLogArea = "orvane";

// The value of a message parameter (the name matched exactly, else ignoring
// case); a missing one breaks the protocol.
const std::string& Param(const TOrvaneWebSocketMessage& AMessage, const std::string& AName) {
  auto it = AMessage.Parameters.find(AName);
  if (it != AMessage.Parameters.end()) return it->second;
  for (const auto& [name, value] : AMessage.Parameters)
    if (SameText(name, AName)) return value;
  throw EOrvaneProtocolError("Mensagem inválida: falta o parâmetro \"" + AName + "\"");
}

bool IsQuote(char C) {
  return C == '\'' || C == '"';
}

// The end (one past) of the JSON array or object that starts at AStart, when
// it is followed by "&" or the end of the text and parses as JSON; else npos.
size_t JSONExtent(const std::string& AText, size_t AStart) {
  int depth = 0;
  bool inString = false;
  for (size_t i = AStart; i < AText.size(); ++i) {
    char c = AText[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      if (--depth == 0) {
        size_t end = i + 1;
        if (end < AText.size() && AText[end] != '&') return std::string::npos;
        if (!nlohmann::json::accept(AText.substr(AStart, end - AStart))) return std::string::npos;
        return end;
      }
    }
  }
  return std::string::npos;
}

std::string UpperID(const std::string& AText) {
  return UpperCase(AText);
}

// The first control event of the form with that id, walking the controls in
// order and each control's events in order.
std::shared_ptr<IOrvaneControlEvent> FindEvent(IOrvaneForm& AForm, const std::string& AEventID,
                                               IOrvaneControl*& AOwner) {
  AOwner = nullptr;
  for (IOrvaneControl* control : AForm.GetControls()) {
    auto events = control ? control->GetEvents() : nullptr;
    if (!events) continue;
    if (auto event = events->FindByID(AEventID)) {
      AOwner = control;
      return event;
    }
  }
  return nullptr;
}

// " de " + the desktop form's name of a web form, for the log.
std::string OfForm(IOrvaneForm& AForm) {
  IOrvaneVexloClass* vexlo = AForm.GetVexloClass();
  std::string name = vexlo ? vexlo->GetNestedName() : "";
  return name.empty() ? "" : " de " + name;
}

// Whether the page lets a person fire AEvent of AControl: the control is
// enabled and visible, its parents included (the adapters' getters walk up
// to the form; a tab sheet of the shown tab set counts as shown). Reading a
// grid's rows is no action: a disabled grid shows them too. An event the
// page could not have sent is dropped and logged (names only: no
// identifiers, no values).
bool EventAllowed(IOrvaneForm& AForm, IOrvaneControl& AControl, IOrvaneControlEvent& AEvent) {
  if (AEvent.GetEventType() == TOrvaneEventType::EventOnLoadJSON) return true;
  const bool enabled = AControl.GetEnabled();
  const bool visible = enabled && AControl.GetVisible();
  if (enabled && visible) return true;
  core::LogWarning(kLogArea, "evento descartado: o controle \"" + AControl.GetName() + "\"" +
                                 OfForm(AForm) + " está " +
                                 (enabled ? "invisível" : "desabilitado") + " na página");
  return false;
}

// The page writes "%" and "&" inside a value as %25 and %26 (the runtime's
// OrvaneParameterValue); the value after the item's first "=" gets them
// back, in one pass. Other "%" stay as they are.
std::string DecodeParameterItem(const std::string& AItem) {
  size_t eq = AItem.find('=');
  if (eq == std::string::npos || AItem.find('%', eq) == std::string::npos) return AItem;
  std::string out = AItem.substr(0, eq + 1);
  for (size_t i = eq + 1; i < AItem.size(); ++i) {
    if (AItem[i] == '%' && i + 2 < AItem.size() && AItem[i + 1] == '2' &&
        (AItem[i + 2] == '5' || AItem[i + 2] == '6')) {
      out += AItem[i + 2] == '5' ? '%' : '&';
      i += 2;
    } else {
      out += AItem[i];
    }
  }
  return out;
}

}  // namespace

TStringList TOrvaneServerFunctions::ProcessParameters(const std::string& Parameters) {
  std::string text = Parameters;
  if (text.size() >= 2 && IsQuote(text[0]) && IsQuote(text[1]))
    text.erase(0, 2);
  else if (!text.empty() && IsQuote(text[0]))
    text.erase(0, 1);
  TStringList items;
  if (text.empty()) return items;
  std::string current;
  bool inName = true;
  size_t i = 0;
  // A bracket that never closes makes the scan for its end run to the end of
  // the text. After a few such values the rest splits plainly, so hostile
  // text ("a=[&a=[&...") costs linear time.
  constexpr int kMaxJSONAttemptsFailed = 4;
  int failed = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '&') {
      items.push_back(DecodeParameterItem(current));
      current.clear();
      inName = true;
      ++i;
      continue;
    }
    current += c;
    ++i;
    if (inName && c == '=') {
      inName = false;
      if (failed < kMaxJSONAttemptsFailed && i < text.size() &&
          (text[i] == '[' || text[i] == '{')) {
        size_t end = JSONExtent(text, i);
        if (end != std::string::npos) {
          current.append(text, i, end - i);
          i = end;
        } else {
          ++failed;
        }
      }
    }
  }
  items.push_back(DecodeParameterItem(current));
  return items;
}

void TOrvaneServerFunctions::UnLockClient(const std::shared_ptr<IOrvaneSession>& ASession) {
  if (ASession && !ASession->Destroying() && !ASession->Closing())
    ASession->ExecJS("UnLockThreadClient();");
}

namespace {

// The answer to a cell post: its outcome for the page's script, and a
// failure status the page restores the row on.
void CellPostAnswer(TOrvaneHTTPResponse& AResponse, bool AOk, const std::string& AMessage,
                    const std::string& ARowID) {
  nlohmann::json answer = {
      {"status", AOk ? "ok" : "error"}, {"errormessage", AMessage}, {"rowid", ARowID}};
  AResponse.Content = answer.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  AResponse.ContentType = "application/json";
  if (AOk) return;
  AResponse.Error = true;
  AResponse.ErrorMessage = AMessage;
  AResponse.StatusCode = "404 Not Found";
}

}  // namespace

void TOrvaneServerFunctions::RESTData(TOrvaneHTTPRequest& ARequest, TOrvaneHTTPResponse& AResponse,
                                      TOrvaneWebSocketContext& AContext) {
  const TStringList& query = ARequest.Header.QueryParams;
  const std::string eventID = ValueOf(query, "eventid");
  const std::string formUUID = AContext.FormUUID();
  if (eventID.empty() || formUUID.empty()) return;
  std::shared_ptr<IOrvaneSession> session =
      CheckedSession(FRoot, AContext.OrvaneSessionUUID(), AContext.Token());
  if (!session || session->Destroying()) return;
  TOrvaneSessionWork work(*session);
  IOrvaneForm* form = session->ActiveFormByFormUUID(formUUID);
  IOrvaneControl* owner = nullptr;
  std::shared_ptr<IOrvaneControlEvent> event =
      form ? FindEvent(*form, eventID, owner) : std::shared_ptr<IOrvaneControlEvent>();
  auto* grid =
      event && owner && owner->IsDBGrid() ? dynamic_cast<IOrvaneDBGridREST*>(owner) : nullptr;
  if (!grid) {
    // The page of a live session asked for a grid that has gone meanwhile
    // (its tab or popup closed while the request was on its way): it gets
    // no rows, and a post is refused, instead of a connection closed
    // without an answer.
    if (ARequest.Header.Path.find("/rest/json/jqgrid/post") != std::string::npos) {
      CellPostAnswer(AResponse, false, "O formulário foi fechado; a alteração não foi gravada.",
                     "");
    } else {
      AResponse.Content = R"({"page":1,"total":0,"records":0,"rows":[]})";
      AResponse.ContentType = "application/json";
    }
    return;
  }
  if (!EventAllowed(*form, *owner, *event)) {
    CellPostAnswer(AResponse, false, "A grade não aceita alterações agora.", "");
    return;
  }
  TStringList parameters = query;
  if (event->GetEventType() == TOrvaneEventType::EventOnLoadJSON) {
    AResponse.Content = event->CallEventResponse(parameters);
    AResponse.ContentType = "application/json";
  } else if (event->GetEventType() == TOrvaneEventType::EventOnCellPost) {
    std::string rowID, message;
    bool ok;
    if (IsJSONValid(ARequest.Header.Content)) {
      ok = grid->RESTCellPost(ARequest.Header.Content, rowID, message);
    } else {
      // Never answered as a success: the page restores the row.
      ok = false;
      message = "A alteração enviada não é válida.";
    }
    CellPostAnswer(AResponse, ok, message, rowID);
    // The page is brought up to date (the rows reload after a post).
    work.End();
    form = nullptr;
    session->ExecThread(false, [session, formUUID] {
      if (IOrvaneForm* current = session->ActiveFormByFormUUID(formUUID)) current->DoEventHandled();
    });
  }
}

void TOrvaneServerFunctions::ReceiveMessage(const TOrvaneWebSocketMessage& AMessage,
                                            TOrvaneWebSocketContext& /*AContext*/,
                                            std::string& AAnswer) {
  if (!AMessage.IsFormatted) return;
  auto is = [&](TWebSocketMessageType AType, const char* AName) {
    return AMessage.MessageType == AType && SameText(AMessage.Name, AName);
  };
  using T = TWebSocketMessageType;
  bool execEvent = is(T::wsMsgProcedure, "ExecEvent");
  bool getFromEvent = is(T::wsMsgFunction, "GetFromEvent");
  bool callBack = is(T::wsMsgFunction, "CallBack");
  if (!execEvent && !getFromEvent && !callBack) return;
  // The parameters are read in the order the browser sends them.
  const std::string& uuid = Param(AMessage, "UUID");
  const std::string& token = Param(AMessage, "Token");
  const std::string& formUUID = Param(AMessage, "FormUUID");
  if (callBack) {
    const std::string& callBackID = Param(AMessage, "CallBackID");
    const std::string& parameters = Param(AMessage, "Parameters");
    bool lockClient = SameText(Param(AMessage, "LockClient"), "true");
    CallBack(uuid, token, formUUID, callBackID, parameters, lockClient);
    return;
  }
  const std::string& id = Param(AMessage, "ID");
  const std::string& eventID = Param(AMessage, "EventID");
  const std::string& parameters = Param(AMessage, "Parameters");
  bool lockClient = SameText(Param(AMessage, "LockClient"), "true");
  if (execEvent)
    ExecEvent(uuid, token, formUUID, id, eventID, parameters, lockClient);
  else
    AAnswer = GetFromEvent(uuid, token, formUUID, id, eventID, parameters, lockClient);
}

void TOrvaneServerFunctions::ExecEvent(const std::string& UUID, const std::string& Token,
                                       const std::string& FormUUID, const std::string& ID,
                                       const std::string& EventID, const std::string& Parameters,
                                       bool LockClient) {
  ProcessEvent(TEventProcType::ExecEventProc, UUID, Token, FormUUID, ID, EventID, Parameters,
               LockClient);
}

std::string TOrvaneServerFunctions::GetFromEvent(const std::string& UUID, const std::string& Token,
                                                 const std::string& FormUUID, const std::string& ID,
                                                 const std::string& EventID,
                                                 const std::string& Parameters, bool LockClient) {
  return ProcessEvent(TEventProcType::GetFromEventProc, UUID, Token, FormUUID, ID, EventID,
                      Parameters, LockClient);
}

TOrvaneStatesOutcome TOrvaneServerFunctions::ApplyComponentStates(IOrvaneForm& AForm,
                                                                  const nlohmann::json& ARecords) {
  TOrvaneStatesOutcome outcome;
  AForm.onComponentsUpdating();
  std::vector<IOrvaneControl*> controls = AForm.GetControls();
  for (const nlohmann::json& record : ARecords) {
    if (!record.is_object()) continue;
    auto id = record.find("id");
    if (id == record.end() || !id->is_string()) continue;
    std::string wanted = UpperID(id->get<std::string>());
    for (IOrvaneControl* control : controls) {
      if (!control || UpperID(control->GetNamePrefix()) != wanted) continue;
      const bool refusedBefore = control->GetValueRefused();
      // The page shows a disabled, hidden or read-only control disabled:
      // what it holds there is the server's own value.
      bool writable = true;
      std::string reason;
      try {
        writable = control->GetEnabled() && control->GetVisible() && !control->GetReadOnly();
        if (writable) control->ProcessComponentState(record);
      } catch (const std::exception& e) {
        reason = e.what();
        if (reason.empty()) reason = "O valor informado não pôde ser aplicado.";
      } catch (...) {
        reason = "O valor informado não pôde ser aplicado.";
      }
      if (!writable) break;
      if (reason.empty()) {
        if (refusedBefore) {
          control->SetValueRefused(false);
          outcome.Corrected.push_back(control);
        }
      } else {
        // The reason may quote what was typed: the log names the control only.
        core::LogDebug(kLogArea, "valor recusado pelo controle " + control->GetName());
        control->SetValueRefused(true);
        outcome.Refused.push_back({control, reason});
      }
      break;
    }
  }
  AForm.onComponentsUpdated();
  return outcome;
}

void TOrvaneServerFunctions::FormEvent(const std::shared_ptr<IOrvaneSession>& ASession,
                                       IOrvaneForm& AForm, const std::string& EventID,
                                       const TStringList& AParameters, bool LockClient) {
  // Work items find the form again when they run: it may be gone by then.
  std::string formUUID = AForm.GetFormUUID();
  if (EventID == "AfterPageLoad") {
    ASession->ExecThread(true, [ASession, formUUID] {
      IOrvaneForm* form = ASession->ActiveFormByFormUUID(formUUID);
      if (!form) return;
      form->OnAfterPageLoad();
      if (IOrvaneVexloClass* vexlo = form->GetVexloClass())
        for (IOrvaneVexloClass* nested : vexlo->GetNestedVexlos()) {
          IOrvaneForm* nestedForm = nested ? nested->GetOrvaneForm() : nullptr;
          if (!nestedForm) continue;
          // A failing nested form must not keep the others from loading.
          try {
            nestedForm->OnAfterPageLoad();
          } catch (...) {
            core::LogError(kLogArea, "formulário aninhado: AfterPageLoad falhou: " +
                                         core::CurrentExceptionText());
          }
          try {
            nestedForm->UpdateControls();
          } catch (...) {
            core::LogError(kLogArea, "formulário aninhado: atualização dos controles falhou: " +
                                         core::CurrentExceptionText());
          }
        }
    });
    if (LockClient) UnLockClient(ASession);
  } else if (EventID == "OnShowPopup" || EventID == "OnClosePopup") {
    bool show = EventID == "OnShowPopup";
    std::string name = ValueOf(AParameters, "popupname");
    ASession->ExecThread(false, [formUUID, ASession, name, show, LockClient] {
      try {
        IOrvaneForm* form = ASession->ActiveFormByFormUUID(formUUID);
        TOnPopup handler;
        if (form) handler = show ? form->GetOnShowPopup() : form->GetOnClosePopup();
        if (handler) handler(name, "");
        if (IOrvaneVexloClass* active = ASession->GetVexloBaseClass()) {
          if (show)
            active->PopupOpened(name);
          else
            active->PopupClosed(name);
        }
      } catch (...) {
        if (LockClient) UnLockClient(ASession);
        throw;
      }
      if (LockClient) UnLockClient(ASession);
    });
  } else if (EventID == "ComponentFocused") {
    std::string focused = UpperID(ValueOf(AParameters, "FocusedID"));
    for (IOrvaneControl* control : AForm.GetControls()) {
      if (!control || UpperID(control->GetNamePrefix()) != focused) continue;
      // A disabled or hidden control takes no focus (nor runs its enter
      // and exit events).
      if (!control->GetEnabled() || !control->GetVisible()) break;
      ASession->ExecThread(false, [formUUID, ASession, control] {
        try {
          IOrvaneForm* form = ASession->ActiveFormByFormUUID(formUUID);
          if (!form) return;
          // Only a control the form still has.
          for (IOrvaneControl* c : form->GetControls())
            if (c == control) {
              form->SetFocusedControl(control);
              break;
            }
        } catch (...) {
          // Focus is a courtesy: the page goes on without it.
          core::LogWarning(kLogArea, "foco não aplicado: " + core::CurrentExceptionText());
        }
      });
    }
  }
}

namespace {

// The events the page sends while a person types or chooses in a field: a
// refusal they meet is shown at the field, not as a dialog, which would take
// the keys still being typed.
bool TypingEvent(TOrvaneEventType AType) {
  return AType == TOrvaneEventType::EventOnChange || AType == TOrvaneEventType::EventOnKeyDown ||
         AType == TOrvaneEventType::EventOnSelect;
}

// The form of the control the page reports focused, or null.
IOrvaneForm* FocusedControlForm(IOrvaneForm& AForm, const TStringList& AParameters) {
  const std::string focused = UpperID(ValueOf(AParameters, "FocusedID"));
  for (IOrvaneControl* control : AForm.GetControls())
    if (control && UpperID(control->GetNamePrefix()) == focused) return control->GetForm();
  return nullptr;
}

}  // namespace

std::string TOrvaneServerFunctions::ProcessEvent(TEventProcType /*AEventProc*/,
                                                 const std::string& UUID, const std::string& Token,
                                                 const std::string& FormUUID, const std::string& ID,
                                                 const std::string& EventID,
                                                 const std::string& Parameters, bool LockClient) {
  std::string answer;
  if (FormUUID.empty() || ID.empty() || EventID.empty()) return answer;
  std::shared_ptr<IOrvaneSession> session = CheckedSession(FRoot, UUID, Token);
  if (!session) return answer;
  TStringList parameters = ProcessParameters(Parameters);
  std::string states =
      parameters.empty() ? std::string() : ValueOf(parameters, "OrvaneComponentsStatus");
  if (!JSONDepthWithin(states))
    throw EOrvaneProtocolError("Mensagem inválida: estados aninhados além de " +
                               std::to_string(kMaxJSONDepth) + " níveis");
  // The page always sends an array: anything else would drop its values.
  nlohmann::json records = nlohmann::json::array();
  if (!states.empty()) {
    records = ParseNetworkJSON(states);
    if (!records.is_array())
      throw EOrvaneProtocolError("Mensagem inválida: os estados da página não são uma lista");
  }
  if (session->Destroying()) return answer;

  // The form is looked up, the browser states applied and the controls read
  // on this connection thread inside the forms guard, so no session thread
  // touches the forms meanwhile.
  TOrvaneSessionWork work(*session);
  IOrvaneForm* form = session->ActiveFormByFormUUID(FormUUID);
  if (!form) {
    core::LogWarning(kLogArea, "evento descartado: o formulário não está na página da sessão");
    return answer;
  }
  const TOrvaneStatesOutcome outcome =
      records.empty() ? TOrvaneStatesOutcome() : ApplyComponentStates(*form, records);
  // A refusal in the form the event belongs to keeps the event's handler
  // from running: nothing is saved with a value the page still shows
  // differently.
  auto report = [&](const IOrvaneForm* AScope, bool ADialog) {
    const std::string script = RefusalScript(outcome, ADialog ? AScope : nullptr);
    if (!script.empty()) session->ExecJS(script);
    return !outcome.RefusedIn(AScope).empty();
  };
  if (ID == form->GetFormUUID()) {
    // Only a focus change belongs to a form of the page; the page's own
    // mechanics (its load, its popups) always go on. No dialog: the field
    // is marked, and the dialog's closing would move the focus again.
    IOrvaneForm* scope =
        EventID == "ComponentFocused" ? FocusedControlForm(*form, parameters) : nullptr;
    if (report(scope, false)) {
      if (LockClient) UnLockClient(session);
      return answer;
    }
    FormEvent(session, *form, EventID, parameters, LockClient);
    return answer;
  }
  IOrvaneControl* owner = nullptr;
  std::shared_ptr<IOrvaneControlEvent> event = FindEvent(*form, EventID, owner);
  // A grid's rows are read, never written: they are always answered.
  const bool rows =
      event && owner->IsDBGrid() && event->GetEventType() == TOrvaneEventType::EventOnLoadJSON;
  IOrvaneForm* scope = event && !rows ? owner->GetForm() : nullptr;
  const bool refused = report(scope, event && !TypingEvent(event->GetEventType()));
  if (!event) return answer;
  if (!EventAllowed(*form, *owner, *event)) {
    // A page that showed the control a moment ago (before a push disabled
    // it) is not left waiting behind its overlay.
    work.End();
    if (LockClient) UnLockClient(session);
    return answer;
  }
  if (refused) {
    // The handler does not run; the page is still brought up to date (the
    // values that were taken may have started an edit).
    work.End();
    session->ExecThread(false, [session, FormUUID, LockClient] {
      try {
        if (IOrvaneForm* current = session->ActiveFormByFormUUID(FormUUID))
          current->DoEventHandled();
      } catch (...) {
        if (LockClient) UnLockClient(session);
        throw;
      }
      if (LockClient) UnLockClient(session);
    });
    return answer;
  }
  owner->ProcessEventParameters(event, parameters);
  if (rows) {
    answer = event->CallEventResponse(parameters);
    work.End();
    if (LockClient) UnLockClient(session);
    return answer;
  }
  work.End();
  session->ExecThread(false, [event, parameters, session, FormUUID, EventID, LockClient]() mutable {
    try {
      // The control (and its form) may have gone since the message arrived.
      IOrvaneForm* current = session->ActiveFormByFormUUID(FormUUID);
      IOrvaneControl* control = nullptr;
      if (current && FindEvent(*current, EventID, control) == event) {
        try {
          event->CallEvent(parameters);
        } catch (const core::EAbort&) {
          throw;
        } catch (const db::ERequiredField& e) {
          // As below; the field left empty takes the focus once it is read.
          core::LogWarning(kLogArea, "um registro sem um campo obrigatório não foi gravado");
          session->ExecJS(ErrorDialogScript(e.what(), RequiredFieldElementID(*session, e)));
        } catch (const std::exception& e) {
          // The page shows the failure, as the desktop's standard report
          // does; the message may quote typed values, so the log does not.
          core::LogWarning(kLogArea, "o tratador de um evento de " +
                                         (control ? control->GetName() : std::string("?")) +
                                         " falhou; o erro foi mostrado na página");
          session->ExecJS(ErrorDialogScript(e.what()));
        }
        // The handler may have freed its own form (a tab's "Sair"): the
        // page is brought up to date through whatever form shows now.
        if (IOrvaneForm* after = session->ActiveFormByFormUUID(FormUUID))
          after->DoEventHandled();
        else if (IOrvaneForm* page = session->GetActiveForm())
          page->DoEventHandled();
      }
    } catch (...) {
      if (LockClient) UnLockClient(session);
      throw;
    }
    if (LockClient) UnLockClient(session);
  });
  return answer;
}

std::string TOrvaneServerFunctions::CallBack(const std::string& UUID, const std::string& Token,
                                             const std::string& FormUUID,
                                             const std::string& CallBackID,
                                             const std::string& Parameters, bool LockClient) {
  std::string answer = "ERROR";
  if (FormUUID.empty() || CallBackID.empty()) return answer;
  std::shared_ptr<IOrvaneSession> session = CheckedSession(FRoot, UUID, Token);
  if (!session) return answer;
  TStringList parameters = ProcessParameters(Parameters);
  if (session->Destroying()) return answer;
  {
    TOrvaneSessionWork work(*session);
    IOrvaneForm* form = session->ActiveFormByFormUUID(FormUUID);
    if (!form || form->GetFormUUID() != FormUUID) {
      core::LogWarning(kLogArea, "chamada descartada: o formulário não está na página da sessão");
      return answer;
    }
  }
  auto callbacks = session->GetCallBacks();
  auto callback = callbacks ? callbacks->FindByID(CallBackID) : nullptr;
  if (!callback) return answer;
  // A callback answers the page of its own form only: a form that left the
  // page (a closed tab) leaves its callbacks unreachable.
  if (std::string own = callback->GetFormUUID(); !own.empty() && own != FormUUID) {
    core::LogWarning(kLogArea,
                     "chamada descartada: pertence a um formulário que não está na página");
    return answer;
  }
  session->ExecThread(false, [callback, parameters, session, FormUUID, LockClient] {
    std::string result;
    try {
      try {
        callback->Execute(parameters, result);
      } catch (const core::EAbort&) {
        throw;
      } catch (const std::exception& e) {
        // As for an event's handler: the page shows it, the log names no
        // value.
        core::LogWarning(kLogArea, "uma chamada de retorno da página falhou; o erro foi mostrado");
        session->ExecJS(ErrorDialogScript(e.what()));
      }
      if (IOrvaneForm* current = session->ActiveFormByFormUUID(FormUUID)) current->DoEventHandled();
    } catch (...) {
      if (LockClient) UnLockClient(session);
      throw;
    }
    if (LockClient) UnLockClient(session);
  });
  answer.clear();
  return answer;
}

void TOrvaneServerFunctions::DownloadData(TOrvaneHTTPRequest& ARequest,
                                          TOrvaneHTTPResponse& AResponse,
                                          TOrvaneWebSocketContext& /*AContext*/) {
  // The link's key names the file; the browser's own key (a cookie no
  // address or log carries) must be the one of the browser showing the
  // session's page.
  const std::string key = ValueOf(ARequest.Header.QueryParams, "file");
  const std::string& browser = ARequest.Header.BrowserKey;
  if (key.empty() || browser.empty() || !FRoot) return;
  std::shared_ptr<IOrvaneSession> session = FRoot->SessionByFileDownload(key);
  if (!session || !TokenEquals(session->BrowserKey(), browser)) return;
  const std::string file = session->FileDownload(key);
  std::error_code ec;
  if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return;
  AResponse.FileName = file;
}

void TOrvaneServerFunctions::Attach(TOrvaneBaseClass& ARoot) {
  ARoot.ReceiveMessage = [this](const TOrvaneWebSocketMessage& AMessage,
                                TOrvaneWebSocketContext& AContext, std::string& AAnswer) {
    ReceiveMessage(AMessage, AContext, AAnswer);
  };
  ARoot.DownloadData = [this](TOrvaneHTTPRequest& ARequest, TOrvaneHTTPResponse& AResponse,
                              TOrvaneWebSocketContext& AContext) {
    DownloadData(ARequest, AResponse, AContext);
  };
  ARoot.RESTData = [this](TOrvaneHTTPRequest& ARequest, TOrvaneHTTPResponse& AResponse,
                          TOrvaneWebSocketContext& AContext) {
    RESTData(ARequest, AResponse, AContext);
  };
}

}  // namespace orvane
