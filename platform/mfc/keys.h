// Key presses on the layer's widgets, offered to the program's PreTranslateMessage chain as
// WM_KEYDOWN messages first (accelerators), the way MFC's message loop offers them.
#pragma once

#include "platform/window/message_ids.h"

class QObject;

namespace orvia::mfc {
// The virtual-key code of a Qt key, 0 if none.
WORD virtualKeyOf(int qtKey);
// Installs the application-wide key filter (once).
void installKeyFilter();
// Offers a message to the program's PreTranslateMessage chain (the program object, else the
// window and its parents); true when one took it. A handler may change the message.
bool preTranslate(MSG& msg);
// Offers a message to its window and the windows above it, up to and including the top-level
// dialog that holds it: a dialog's keys are its own, so its owner never sees them. True when
// one took it; `inDialog` tells whether the walk ended at such a dialog.
bool walkPreTranslateTree(MSG& msg, bool* inDialog = nullptr);
// F1 on `focus`: WM_HELP with a HELPINFO naming the window, which passes it on to its parent or
// owner unless it answers it itself (so a dialog hears of F1 on any of its controls).
void sendHelpRequest(HWND focus);
// A property of a top-level widget without a window of its own (a message box): the window
// that F1 in it asks for help.
inline constexpr const char* kHelpOwnerProperty = "orviaHelpOwner";
} // namespace orvia::mfc
