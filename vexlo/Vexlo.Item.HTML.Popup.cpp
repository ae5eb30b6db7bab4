/*
 * Renders a named popup as a Bootstrap modal dialog whose body holds the item's child items. The
 * constructor hooks BeginReader and EndReader as the item's reader callbacks. BeginReader writes
 * the dialog's opening and its header, and Render writes the children. EndReader closes the markup
 * and adds a script that reports each opening and closing of the dialog to the server, with the
 * popup's name, as the events OnShowPopup and OnClosePopup.
 */
#include "vexlo/Vexlo.Item.HTML.Popup.h"

#include "orvane/controls/Orvane.Forms.h"
#include "orvane/server/Orvane.Util.h"
#include "vexlo/Vexlo.BaseClass.h"

namespace vexlo {

TVexloItemHTMLPopup::TVexloItemHTMLPopup(TVexloClass* ABaseClass)
    : TVexloItem(ABaseClass), FVexloItems(std::make_unique<TVexloItems>(ABaseClass)) {
  FOnBeginReader = [this] { BeginReader(); };
  FOnEndReader = [this] { EndReader(); };
}

void TVexloItemHTMLPopup::BeginReader() {
  const std::string& p = FItemID;
  // A static backdrop and data-bs-keyboard false make Bootstrap ignore a click outside the dialog
  // and the Escape key.
  Write("<div class=\"modal fade\" id=\"" + p +
        "\" data-bs-backdrop=\"static\" data-bs-keyboard=\"false\" tabindex=\"-1\" "
        "aria-labelledby=\"" +
        p + "_title\" aria-hidden=\"true\">");
  Write("  <div class=\"modal-dialog modal-xl modal-dialog-centered\">");
  Write("    <div class=\"modal-content\">");
  Write("      <div class=\"modal-header\">");
  // The title is HTML-escaped; its id, p + "_title", is the one that aria-labelledby above refers
  // to.
  Write("        <h2 class=\"modal-title h5\" id=\"" + p + "_title\">" +
        orvane::HTMLEscape(FTitle) + "</h2>");
  // When hidden, the close button is still written with the same id, and its class and style hide
  // it.
  if (FShowButtonClose)
    Write(
        "        <button type=\"button\" class=\"btn-close\" data-bs-dismiss=\"modal\" "
        "aria-label=\"Fechar\" id=\"BUTTONCLOSE_" +
        p + "\"></button>");
  else
    Write(
        "        <button type=\"button\" class=\"btn-close invisible\" data-bs-dismiss=\"modal\" "
        "aria-label=\"Fechar\" id=\"BUTTONCLOSE_" +
        p + "\" style=\"display: none;\"></button>");
  Write("      </div>");
  // Leaves four elements open (modal, dialog, content, body); EndReader writes exactly four
  // closing tags.
  Write("      <div class=\"modal-body\">");
}

void TVexloItemHTMLPopup::EndReader() {
  const std::string& p = FItemID;
  std::string u, t, f;
  // Without a session the UUID and the token stay empty in the script.
  if (orvane::IOrvaneSession* session = FBaseClass ? FBaseClass->OrvaneSession() : nullptr) {
    u = session->GetUUID();
    t = session->GetToken();
    if (orvane::IOrvaneForm* active = session->GetActiveForm()) f = active->GetFormUUID();
  }
  // Falls back to the base class's own web form when there is no session or the session has no
  // active form.
  if (f.empty() && FBaseClass)
    if (orvane::TOrvaneForm* own = FBaseClass->GetFormObject()) f = own->GetFormUUID();
  Write("      </div>");
  Write("    </div>");
  Write("  </div>");
  Write("</div>");
  Write("<script>");
  auto call = [&](const std::string& AEvent) {
    // The form UUID is passed twice. The parameters carry the popup name and the state of the
    // page's components, which is read when the event fires.
    return "       OrvaneServer().ExecEvent(\"" + u + "\", \"" + t + "\", \"" + f + "\", \"" + f +
           "\", \"" + AEvent + "\", \"popupname=" + p +
           "&OrvaneComponentsStatus=\" + GetComponentsStates(OrvaneComponents), true);";
  };
  // Bootstrap fires show.bs.modal as the dialog starts to open and hidden.bs.modal once it is
  // fully hidden.
  Write("    $('#" + p + "').on('show.bs.modal', function (e) {");
  Write(call("OnShowPopup"));
  Write("    });");
  Write("    $('#" + p + "').on('hidden.bs.modal', function (e) {");
  Write(call("OnClosePopup"));
  Write("    });");
  Write("</script>");
}

void TVexloItemHTMLPopup::Render() {
  RenderChildren(FVexloItems->Items());
}

}  // namespace vexlo
