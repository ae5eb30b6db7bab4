// What the page is told about the values it sent that were not taken: the
// field marked with the reason under it, and, when the refusal kept an
// event's handler from running, the reason as the page's message dialog with
// the focus going back to the field. Failures of the handlers themselves are
// shown the same way.
#pragma once

#include <string>
#include <vector>

namespace db {
class ERequiredField;
}

namespace orvane {

class IOrvaneControl;
class IOrvaneForm;
class IOrvaneSession;

// A value of the page that its control refused.
struct TOrvaneRefusedValue {
  IOrvaneControl* Control = nullptr;
  // The reason, for the person (the data layer's or the control's words).
  std::string Message;
};

// The outcome of writing the page's component states into the controls.
struct TOrvaneStatesOutcome {
  std::vector<TOrvaneRefusedValue> Refused;
  // Controls whose value had been refused and was taken now.
  std::vector<IOrvaneControl*> Corrected;

  // The refusals among the controls of AForm (none for a null form).
  std::vector<const TOrvaneRefusedValue*> RefusedIn(const IOrvaneForm* AForm) const;
};

// The script that marks the refused fields (and unmarks the corrected ones);
// with ADialogFor, also the message dialog for the first refusal among that
// form's controls, which gives the focus back to its field when closed.
// Empty when there is nothing to tell.
std::string RefusalScript(const TOrvaneStatesOutcome& AOutcome, const IOrvaneForm* ADialogFor);

// The page's error dialog with AMessage (the web counterpart of the desktop's
// report of a failed handler); it releases the loading overlay first.
std::string ErrorDialogScript(const std::string& AMessage, const std::string& AFocusID = "");

// The element id of the field a post was refused for (a required field left
// empty): a data-aware control of one of the session's forms bound to that
// field, shown and taking typing; empty when there is none.
std::string RequiredFieldElementID(IOrvaneSession& ASession, const db::ERequiredField& AError);

}  // namespace orvane
