// CHtmlHelpCtrl: opens a program's help file. A compiled HTML help file (".chm") is preferred;
// when it is missing, the older help file of the same name (".hlp") is opened instead, through
// the platform's HTML Help and WinHelp.
#pragma once

#include "platform/base/types.h"
#include "platform/window/message_ids.h"

// HTML Help commands that the wrapper itself uses.
inline constexpr UINT HH_DISPLAY_TOPIC = 0x0000;
inline constexpr UINT HH_GET_WIN_HANDLE = 0x0006;
inline constexpr UINT HH_INITIALIZE = 0x001C;
inline constexpr UINT HH_UNINITIALIZE = 0x001D;

class ORVIA_EXPORT CHtmlHelpCtrl {
public:
    CHtmlHelpCtrl();
    virtual ~CHtmlHelpCtrl();

    // 0 for a NULL path; otherwise the default help file (at most 259 characters) and 1.
    int SetHelpFile(const char* path);
    // 1 when a help file was opened. A NULL path opens the default help file.
    int ShowHelpFile(HWND owner, UINT command, DWORD_PTR data, const char* path);
    // The window showing the HTML help, or NULL.
    HWND GetHelpWindow();

private:
    HWND m_hHelpWnd{nullptr};
    HWND m_hOwnerWnd{nullptr};
    char m_szHelpFile[MAX_PATH]{};
    DWORD m_dwCookie{0};
    bool m_bHtmlHelpOpened{false};
};

namespace orvia::common {

// The help system behind the wrapper: HTML Help for ".chm" files and WinHelp for the older
// ones. The default is the platform's; tests put their own in place.
struct HelpSystem {
    HWND (*htmlHelp)(HWND owner, const char* file, UINT command, DWORD_PTR data);
    BOOL (*winHelp)(HWND owner, const char* file, UINT command, DWORD_PTR data);
};
void SetHelpSystem(const HelpSystem* system); // nullptr: the default again

} // namespace orvia::common
