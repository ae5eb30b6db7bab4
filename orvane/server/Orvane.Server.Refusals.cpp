#include "orvane/server/Orvane.Server.Refusals.h"

#include <nlohmann/json.hpp>

#include "orvane/server/Orvane.Events.h"
#include "orvane/server/Orvane.Util.h"

namespace orvane {

namespace {

std::string ElementID(const IOrvaneControl& AControl) {
  return FormatValueHTML(UpperCase(AControl.GetNamePrefix()));
}

}  // namespace

std::vector<const TOrvaneRefusedValue*> TOrvaneStatesOutcome::RefusedIn(
    const IOrvaneForm* AForm) const {
  std::vector<const TOrvaneRefusedValue*> in;
  if (!AForm) return in;
  for (const TOrvaneRefusedValue& refused : Refused)
    if (refused.Control && refused.Control->GetForm() == AForm) in.push_back(&refused);
  return in;
}

std::string RefusalScript(const TOrvaneStatesOutcome& AOutcome, const IOrvaneForm* ADialogFor) {
  std::string script;
  for (IOrvaneControl* control : AOutcome.Corrected)
    script += "removeValidationFeedback(" + ElementID(*control) + "); ";
  for (const TOrvaneRefusedValue& refused : AOutcome.Refused)
    script += "insertValidationFeedback(" + ElementID(*refused.Control) + ", false, " +
              FormatValueHTML(refused.Message) + "); ";
  std::vector<const TOrvaneRefusedValue*> dialog = AOutcome.RefusedIn(ADialogFor);
  if (!dialog.empty())
    script += ErrorDialogScript(dialog.front()->Message,
                                UpperCase(dialog.front()->Control->GetNamePrefix()));
  return script;
}

std::string ErrorDialogScript(const std::string& AMessage, const std::string& AFocusID) {
  nlohmann::json options = {
      {"title", "Erro"},
      {"text", AMessage},
      {"icon", "error"},
      {"buttons", nlohmann::json::array({{{"caption", "OK"}, {"result", 1}}})},
      {"dismiss", 1}};
  if (!AFocusID.empty()) options["focus"] = AFocusID;
  return "UnLockThreadClient(); OrvaneMessageDlg(" +
         options.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + ", null);";
}

}  // namespace orvane
