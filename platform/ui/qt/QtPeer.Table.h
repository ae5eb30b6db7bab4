// Which peer realizes which control: a table keyed by the model's class.
// A control gets the peer of its own class or, failing that, of its nearest
// base class that has one (every control at least that of TControl).
#pragma once

#include <memory>

#include "platform/ui/Controls.h"

class QWidget;

namespace ui::qt {

class TQtPeer;

// A new peer for the control, of the kind its class asks for (no widget yet).
std::unique_ptr<TQtPeer> NewPeer(TControl& AControl);

// Gives the control (and, for a windowed control, its children) a peer and a
// native widget under AParentWidget; returns the control's widget.
QWidget* Realize(TControl& AControl, QWidget* AParentWidget);

}  // namespace ui::qt
