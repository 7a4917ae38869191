// Help of the pages and dialogs: the topic of a page or dialog (its Help button, the sheet's
// Help), and the topic of one control (F1, or "What's this?" from a right-click). The help file
// is the driver's, kept in the session: an HTML help file (".chm") through HTML Help, any other
// through WinHelp.
#pragma once

#include "platform/mfc/mfc.h"

#include <cstdint>
#include <string>

namespace orvia::panel {

inline constexpr UINT kHelpContextMenu = 10; // HELP_CONTEXTMENU: a right-click
inline constexpr UINT kHelpWmHelp = 12;      // HELP_WM_HELP: F1 on a control
// The topic of a control the table does not name.
inline constexpr std::uint32_t kDefaultControlHelp = 645;

// True for a path of 5 characters or more ending in ".CHM" in any case.
bool IsChmFile(const std::string& path);
// The help context of a template or control id; 0 when the table has none.
std::uint32_t HelpIdOf(UINT id);
// The context a control's help opens: 0 (no help) for id 0 and the standard buttons 1 to 11 and
// 23; the table's context, else kDefaultControlHelp.
std::uint32_t ControlHelpContext(int controlId);
// Opens the help file on a page's or dialog's topic; false when it could not be opened.
bool ShowHelpTopic(HWND window, const std::string& helpFile, UINT command, std::uint32_t context);
// The help of one control: `window` is the control, or the dialog itself (id 0) with `point`
// (screen coordinates) over the control; for a right-click the "What's this?" menu is shown
// first. False when nothing was shown.
bool ShowControlHelp(HWND window, const std::string& helpFile, UINT command, POINT point,
                     HINSTANCE resources);
// A dialog's WM_HELP: the help of the control the request (a HELPINFO) names, for a window's
// request only. Always answered (TRUE).
LRESULT ShowRequestedHelp(LPARAM helpInfo, const std::string& helpFile, HINSTANCE resources);

} // namespace orvia::panel
