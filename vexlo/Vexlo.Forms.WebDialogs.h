// The message dialogs of a bridge form in a web session: the page shows the
// dialog (SweetAlert2) and sends the pressed button back, while the calling
// session thread waits for it as a desktop handler waits for its dialog.
#pragma once

#include <string>

#include "platform/ui/Dialogs.h"

namespace orvane {
class IOrvaneSession;
}

namespace vexlo {

// Shows the dialog on the page and returns the pressed button's modal
// result (Escape answers as the cancel button of the set: Cancelar, else
// Não, else OK). The wait lends the session's forms guard to other work; a
// session that closes meanwhile ends it with the silent abort.
ui::TModalResult WebMessageDlg(orvane::IOrvaneSession& ASession, const std::string& ACaption,
                               const std::string& AMsg, ui::TMsgDlgType ADlgType,
                               ui::TMsgDlgButtons AButtons);
// An error report on the page (the web counterpart of the toolkit's standard
// exception report); returns at once.
// AFocusID: the element that takes the focus once the dialog is closed.
void WebErrorDlg(orvane::IOrvaneSession& ASession, const std::string& AMessage,
                 const std::string& AFocusID = "");

}  // namespace vexlo
