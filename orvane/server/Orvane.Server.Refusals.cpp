/*
 * Builds the page scripts that report refused values and failed handlers, and finds the element
 * that a required-field error points to. RefusalScript unmarks corrected controls and marks
 * refused ones. It may then add one dialog through ErrorDialogScript for the first refusal in a
 * given form. Elements are named by their control's upper-cased name prefix.
 */
#include "orvane/server/Orvane.Server.Refusals.h"

#include <nlohmann/json.hpp>

#include "orvane/server/Orvane.Events.h"
#include "orvane/server/Orvane.Interfaces.h"
#include "orvane/server/Orvane.Util.h"
#include "platform/db/DB.DataSource.h"

namespace orvane {

namespace {

// The element id as FormatValueHTML formats it for use inside the script.
std::string ElementID(const IOrvaneControl& AControl) {
  return FormatValueHTML(UpperCase(AControl.GetNamePrefix()));
}

}  // namespace

// Pointers into Refused, in its order, valid while this outcome lives and Refused is unchanged;
// entries without a control are left out.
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
  // Only the first refusal in the form gets a dialog. Its focus id is the raw upper-cased prefix,
  // since ErrorDialogScript places it inside JSON.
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
  // ensure_ascii escapes every non-ASCII character. The replace handler turns invalid UTF-8 in the
  // message into U+FFFD instead of throwing.
  return "UnLockThreadClient(); OrvaneMessageDlg(" +
         options.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + ", null);";
}

std::string RequiredFieldElementID(IOrvaneSession& ASession, const db::ERequiredField& AError) {
  // The control showing the field: a data-aware control of one of the
  // session's forms, bound to the field's dataset and name, that the page
  // shows and lets one type in.
  for (IOrvaneVexloClass* vexlo : ASession.GetVexloForms()) {
    IOrvaneForm* form = vexlo ? vexlo->GetOrvaneForm() : nullptr;
    if (!form) continue;
    for (IOrvaneControl* control : form->GetControls()) {
      core::TComponent* vcl = control ? control->GetVCLComponent() : nullptr;
      // Only controls with both properties that are shown, enabled and not read-only qualify; the
      // first match, walking the forms in order, wins.
      if (!vcl || !vcl->HasProperty("DataField") || !vcl->HasProperty("DataSource")) continue;
      if (!control->GetVisible() || !control->GetEnabled() || control->GetReadOnly()) continue;
      const core::TPropValue fieldValue = vcl->GetPropValue("DataField");
      const core::TPropValue sourceValue = vcl->GetPropValue("DataSource");
      auto* field = std::get_if<std::string>(&fieldValue);
      auto* source = std::get_if<core::TComponent*>(&sourceValue);
      auto* ds = source ? dynamic_cast<db::TDataSource*>(*source) : nullptr;
      // The DataSource must be a TDataSource over the error's very dataset, and DataField must
      // name the field, ignoring case.
      if (field && ds && ds->DataSet() == AError.DataSet &&
          core::SameText(*field, AError.FieldName))
        return UpperCase(control->GetNamePrefix());
    }
  }
  return "";
}

}  // namespace orvane
