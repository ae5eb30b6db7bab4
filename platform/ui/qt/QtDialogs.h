// The toolkit's dialogs as native Qt dialogs: message boxes and the
// open-file dialog.
#pragma once

#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

namespace ui::qt {

// Runs a message box (centred on the screen at -1, -1) and returns the
// modal result of the pressed button; closing it answers its escape button.
TModalResult ShowMessageBox(const TMessageBoxRequest& ARequest);

// Runs the open-file dialog; true when a file was chosen (in FileName).
bool ExecuteOpenFileDialog(TOpenDialog& ADialog);

}  // namespace ui::qt
