// HtmlHelpA: the HTML Help calls on this desktop. A help file goes to the desktop's viewer for
// it (ShellExecute); the help window is a window of ours that stands for the viewer's: it has
// the window type's place and caption and is what HH_GET_WIN_TYPE names and WM_CLOSE ends.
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
//   HH_HELP_CONTEXT (data: the context id) and HH_DISPLAY_TOPIC (0): opens the help file with the
//     desktop's viewer and answers the help window, null when the file is missing, is a program
//     or nothing opened it. The viewer shows the file; the context's topic inside a compiled file
//     is not reached.
HWND HtmlHelpA(HWND caller, LPCSTR file, UINT command, DWORD_PTR data);
