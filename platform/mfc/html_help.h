// HtmlHelpA and WinHelp: the help calls on this desktop. A help book (help_book.h) opens on the
// topic of the context asked for in the desktop's browser; any other help file goes whole to
// the desktop's viewer for it (ShellExecute). The help window is a window of ours that stands
// for the viewer's: it has the window type's place and caption and is what HH_GET_WIN_TYPE
// names and WM_CLOSE ends; for a popup (a window type the caller gave a place) it shows the
// topic's short text itself, and nothing opens in the browser.
// Window types and help windows belong to the calling thread, as HTML Help keeps them.
// The help window keeps the context it was asked to show as its property "HtmlHelpContext".
// Commands other than the ones below answer null.
#pragma once

#include "platform/base/types.h"
#include "platform/window/message_ids.h"

inline constexpr UINT HH_SET_WIN_TYPE = 0x0004;
inline constexpr UINT HH_HELP_CONTEXT = 0x000F;
inline constexpr UINT HH_GET_WIN_TYPE = 0x0011;

// Which members of a window type are set.
inline constexpr DWORD HHWIN_PARAM_PROPERTIES = 0x00000002;
inline constexpr DWORD HHWIN_PARAM_STYLES = 0x00000004;
inline constexpr DWORD HHWIN_PARAM_EXSTYLES = 0x00000008;
inline constexpr DWORD HHWIN_PARAM_RECT = 0x00000010;
inline constexpr DWORD HHWIN_PARAM_SHOWSTATE = 0x00000040;
inline constexpr DWORD HHWIN_PARAM_TB_FLAGS = 0x00000100;
inline constexpr DWORD HHWIN_PARAM_TABPOS = 0x00000400;
inline constexpr DWORD HHWIN_PARAM_TABORDER = 0x00000800;
inline constexpr DWORD HHWIN_PROP_CHANGE_TITLE = 0x00002000;

struct HH_WINTYPE {
    int cbStruct;
    BOOL fUniCodeStrings;
    LPCSTR pszType;
    DWORD fsValidMembers;
    DWORD fsWinProperties;
    LPCSTR pszCaption;
    DWORD dwStyles;
    DWORD dwExStyles;
    RECT rcWindowPos;
    int nShowState;
    HWND hwndHelp;
    HWND hwndCaller;
    void* paInfoTypes;
    HWND hwndToolBar;
    HWND hwndNavigation;
    HWND hwndHTML;
    int iNavWidth;
    RECT rcHTML;
    LPCSTR pszToc;
    LPCSTR pszIndex;
    LPCSTR pszFile;
    LPCSTR pszHome;
    DWORD fsToolBarFlags;
    BOOL fNotExpanded;
    int curNavType;
    int tabpos;
    int idNotify;
    BYTE tabOrder[20];
    int cHistory;
    LPCSTR pszJump1;
    LPCSTR pszJump2;
    LPCSTR pszUrlJump1;
    LPCSTR pszUrlJump2;
    RECT rcMinSize;
    int cbInfoTypes;
    LPCSTR pszCustomTabs;
};

// `file` is a help file, optionally followed by ">" and a window type's name.
//   HH_GET_WIN_TYPE: data is an HH_WINTYPE** that receives the thread's type of that name (valid
//     until the type is set again); the answer is the type's help window, null when it has none,
//     and (HWND)-1 when there is no such type.
//   HH_SET_WIN_TYPE: data is an HH_WINTYPE*, kept (strings copied) under its pszType; a help
//     window of the type takes the new place and caption. Answers null.
//   HH_HELP_CONTEXT (data: the context id) and HH_DISPLAY_TOPIC (0, the contents): a book's
//     topic in the browser, or its text in the popup type's window; a file of another kind whole
//     in its viewer (a topic inside it is not reached). Answers the help window, null when the
//     file is missing, is a program or nothing opened it.
HWND HtmlHelpA(HWND caller, LPCSTR file, UINT command, DWORD_PTR data);

// WinHelp requests beyond those of message_ids.h.
inline constexpr UINT HELP_CONTENTS = 0x0003;
inline constexpr UINT HELP_CONTEXTPOPUP = 0x0008;
inline constexpr UINT HELP_CONTEXTMENU = 0x000A;
inline constexpr UINT HELP_WM_HELP = 0x000C;
// WinHelp on a help book: HELP_CONTEXT (data: the context), HELP_CONTENTS and HELP_FINDER open
// the topic or the contents in the browser; HELP_WM_HELP and HELP_CONTEXTMENU (the window: the
// control; data: its control-help array, pairs of control id and context ended by a zero pair)
// and HELP_CONTEXTPOPUP (data: the context) show the topic's short text in a help window below
// the control or the pointer. A file of another kind opens whole in its viewer. FALSE when
// nothing was shown.
BOOL WinHelp(HWND window, LPCSTR file, UINT command, ULONG_PTR data);
