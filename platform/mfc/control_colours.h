// Control colours: before a static or an edit paints, its parent is asked for its colours
// (WM_CTLCOLORSTATIC; an edit asks WM_CTLCOLOREDIT, or WM_CTLCOLORSTATIC while it is read-only
// or disabled) with a DC whose text colour it may set; the brush it answers is the background.
// A parent answering 0 leaves the control its own colours.
#pragma once

#include "platform/window/message_ids.h"

class QWidget;

namespace orvia::mfc {

// The colours show on `widget` (for a scrolled widget, on its viewport too).
void installControlColours(HWND hwnd, QWidget* widget, bool edit);

} // namespace orvia::mfc
