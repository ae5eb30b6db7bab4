// The message dialogs of a bridge form on its page and the wait for the answer.
#include "vexlo/Vexlo.Forms.WebDialogs.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "orvane/controls/Orvane.Forms.h"
#include "orvane/server/Orvane.Session.h"
#include "orvane/server/Orvane.Util.h"
#include "vexlo/Vexlo.Util.h"

namespace vexlo {

namespace {

const char* DialogIcon(ui::TMsgDlgType AType) {
  switch (AType) {
    case ui::mtWarning:
      return "warning";
    case ui::mtError:
      return "error";
    case ui::mtConfirmation:
      return "question";
    case ui::mtInformation:
      return "info";
    default:
      return "";
  }
}

// The button Escape answers as: Cancelar, else Não, else OK, else the last.
ui::TMsgDlgBtn DismissButton(const ui::TMsgDlgButtons& AButtons) {
  for (ui::TMsgDlgBtn b : {ui::mbCancel, ui::mbNo, ui::mbOK})
    if (AButtons.Contains(b)) return b;
  return AButtons.List().back();
}

// The page's answer: "result=" and a modal result the dialog offers.
bool AnswerOf(const orvane::TStringList& AParameters, const std::vector<int>& AOffered,
              int& AResult) {
  const std::string text = orvane::ValueOf(AParameters, "result");
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || !end || *end != '\0') return false;
  if (std::find(AOffered.begin(), AOffered.end(), value) == AOffered.end()) return false;
  AResult = static_cast<int>(value);
  return true;
}

// What the page shows behind a dialog is up to date: the changes the
// handler made so far are pushed first.
void PushPageChanges(orvane::IOrvaneSession& ASession) {
  if (auto* form = dynamic_cast<orvane::TOrvaneForm*>(ASession.GetActiveForm()))
    form->orvane::TOrvaneForm::DoEventHandled();
}

std::string DialogScript(const nlohmann::json& AOptions, const std::string& AOnAnswer) {
  return "UnLockThreadClient(); OrvaneMessageDlg(" +
         AOptions.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + ", " + AOnAnswer +
         ");";
}

}  // namespace

ui::TModalResult WebMessageDlg(orvane::IOrvaneSession& ASession, const std::string& ACaption,
                               const std::string& AMsg, ui::TMsgDlgType ADlgType,
                               ui::TMsgDlgButtons AButtons) {
  orvane::IOrvaneSession* session = &ASession;
  auto callbacks = session->GetCallBacks();
  if (!callbacks || session->Closing() || session->Destroying()) core::Abort();
  if (AButtons.Empty()) AButtons = ui::TMsgDlgButtons{ui::mbOK};
  nlohmann::json buttons = nlohmann::json::array();
  std::vector<int> offered;
  for (ui::TMsgDlgBtn b : AButtons.List()) {
    buttons.push_back(
        {{"caption", StripAccelerators(ui::ButtonCaption(b))}, {"result", ui::ModalResultOf(b)}});
    offered.push_back(ui::ModalResultOf(b));
  }
  const nlohmann::json options = {{"title", ACaption},
                                  {"text", AMsg},
                                  {"icon", DialogIcon(ADlgType)},
                                  {"buttons", buttons},
                                  {"dismiss", ui::ModalResultOf(DismissButton(AButtons))}};
  PushPageChanges(*session);
  // The answer comes back as a callback of its own; the wait is a named
  // lock, which lends the forms guard to the work that answers it.
  const std::string id = orvane::GenerateRandomString(16);
  const std::string lockName = "messagedlg_" + id;
  const std::string callbackName = "CallBackMessageResponse" + id;
  auto answer = std::make_shared<std::atomic<int>>(-1);
  callbacks->Register(callbackName,
                      [session, answer, offered, lockName](const orvane::TStringList& AParameters) {
                        int result = 0;
                        // An answer the dialog does not offer is no answer.
                        if (AnswerOf(AParameters, offered, result)) {
                          answer->store(result);
                          session->UnLock(lockName);
                        }
                        return std::string();
                      });
  const std::string reply = callbacks->CallBackJS(callbackName, "", false, "\"result=\" + result");
  session->ExecJS(DialogScript(options, "function (result) { " + reply + "; }"));
  session->Lock(lockName);
  callbacks->Unregister(callbackName);
  if (session->Closing() || session->Destroying() || answer->load() < 0) core::Abort();
  return answer->load();
}

void WebErrorDlg(orvane::IOrvaneSession& ASession, const std::string& AMessage,
                 const std::string& AFocusID) {
  nlohmann::json options = {
      {"title", ui::MessageDlgCaption(ui::mtError)},
      {"text", AMessage},
      {"icon", "error"},
      {"buttons",
       nlohmann::json::array({{{"caption", StripAccelerators(ui::ButtonCaption(ui::mbOK))},
                               {"result", ui::ModalResultOf(ui::mbOK)}}})},
      {"dismiss", ui::ModalResultOf(ui::mbOK)}};
  if (!AFocusID.empty()) options["focus"] = AFocusID;
  ASession.ExecJS(DialogScript(options, "null"));
}

}  // namespace vexlo
