// The log side of linkhost's window: its menu bar, its edit control (id 100), the menu
// commands (Save and Save As through the file dialog, the Edit commands on the control), the
// flush of buffered text, and debug texts that arrive from other processes.
#pragma once

#include "platform/window/message.h"

#include <string>

namespace orvia::linkhost {

class Linkhost;

inline constexpr int kLogEditId = 100;
inline constexpr UINT kMenuResource = 4501;
inline constexpr WORD ID_FILE_SAVE = 37270;
inline constexpr WORD ID_FILE_SAVEAS = 37271;
inline constexpr WORD ID_FILE_EXIT = 37272;
inline constexpr WORD ID_EDIT_UNDO = 37273;
inline constexpr WORD ID_EDIT_CUT = 37274;
inline constexpr WORD ID_EDIT_COPY = 37275;
inline constexpr WORD ID_EDIT_PASTE = 37276;
inline constexpr WORD ID_EDIT_CLEAR = 37277;
inline constexpr WORD ID_EDIT_SELECTALL = 37278;

// The menu of resource 4501, as "&File" and "&Edit" with their items (text, id).
struct MenuItem {
    const char* text;
    WORD id;
};
struct MenuColumn {
    const char* title;
    std::initializer_list<MenuItem> items;
};
const std::initializer_list<MenuColumn>& logWindowMenu();

// The menu bar and the edit control, when the window is created.
void createLogWindow(Linkhost& host);
void flushLog(Linkhost& host);
void layoutLog(Linkhost& host);
// WM_COMMAND: a menu command, or a notification of the edit control.
LRESULT logCommand(Linkhost& host, WPARAM wParam, LPARAM lParam);
// WM_DEVMAN_DEBUGTEXT: the text travels inline with the message.
LRESULT receiveDebugText(Linkhost& host, WPARAM wParam, LPARAM lParam);

} // namespace orvia::linkhost
