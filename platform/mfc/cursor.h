// Cursors: the system's shapes (LoadCursor without a module), the cursor a window sets while it
// answers WM_SETCURSOR, which the pointer's moves over a window that follows them ask first. A
// window that answers FALSE, and whose parents do too, shows the arrow.
#pragma once

#include "platform/window/message_ids.h"

class QWidget;

inline const LPCSTR IDC_ARROW = reinterpret_cast<LPCSTR>(32512);
inline const LPCSTR IDC_IBEAM = reinterpret_cast<LPCSTR>(32513);
inline const LPCSTR IDC_WAIT = reinterpret_cast<LPCSTR>(32514);
inline const LPCSTR IDC_CROSS = reinterpret_cast<LPCSTR>(32515);
inline const LPCSTR IDC_SIZEALL = reinterpret_cast<LPCSTR>(32646);
inline const LPCSTR IDC_NO = reinterpret_cast<LPCSTR>(32648);
inline const LPCSTR IDC_HAND = reinterpret_cast<LPCSTR>(32649);
inline const LPCSTR IDC_HELP = reinterpret_cast<LPCSTR>(32651);

// A system cursor for `module` null; else the module's cursor resource (its bundle's CUR file),
// one handle per resource for the life of the process; null when it has none of that id.
HCURSOR LoadCursor(HINSTANCE module, LPCSTR name);
// Shows the cursor over the window asking (or, outside a question, the widget under the
// pointer); the cursor set before. Null shows none of its own (the arrow).
HCURSOR SetCursor(HCURSOR cursor);

namespace orvia::mfc {
// Asks the window under the pointer for its cursor (WM_SETCURSOR, HTCLIENT, `mouseMessage`).
void askCursor(HWND hwnd, QWidget* widget, UINT mouseMessage);
// Shows `cursor` over every window until the hold ends (null: ends it); holds do not nest.
void holdCursor(HCURSOR cursor);
} // namespace orvia::mfc
