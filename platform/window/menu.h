// Menus: menu bars and pop-up menus as the window manager keeps them (items, ids, states,
// sub-menus), a window's menu bar, and pop-up menus tracked by the toolkit. The toolkit (the
// MFC layer's Qt menus) shows them; a choice comes back as WM_COMMAND (HIWORD 0, lParam 0).
#pragma once

#include "platform/window/message_ids.h"

#include <string>

inline constexpr UINT WM_INITMENU = 0x0116;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
// The item under the pointer or keyboard of an open menu: LOWORD(wParam) the item's id (its
// position for a sub-menu), HIWORD its MF_ flags with MF_HILITE (MF_POPUP for a sub-menu),
// lParam the menu holding it. Flags 0xFFFF with a null menu: the menu closed.
inline constexpr UINT WM_MENUSELECT = 0x011F;
// A modal menu (wParam MSGF_MENU) or dialog box (MSGF_DIALOGBOX) waits for input; sent to the
// owner after each change of the highlighted item. lParam is 0: menus have no window here.
inline constexpr UINT WM_ENTERIDLE = 0x0121;
inline constexpr WPARAM MSGF_DIALOGBOX = 0;
inline constexpr WPARAM MSGF_MENU = 2;

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_MENUBARBREAK = 0x0020;
inline constexpr UINT MF_MENUBREAK = 0x0040;
inline constexpr UINT MF_HILITE = 0x0080;
// The owner window draws the item (WM_MEASUREITEM, WM_DRAWITEM with ODT_MENU); AppendMenu's
// last argument is then the item's data, not a text.
inline constexpr UINT MF_OWNERDRAW = 0x0100;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;

inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its sub-menus.
BOOL DestroyMenu(HMENU menu);
// MF_POPUP: `idOrPopup` is the sub-menu, which the menu then owns. MF_SEPARATOR: no text.
// MF_OWNERDRAW: `text` is the item's data.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
// The item's id; -1 (as UINT) for a sub-menu or a position out of range.
UINT GetMenuItemID(HMENU menu, int position);
// MF_BYCOMMAND searches sub-menus too. The item's MF_ flags (for a sub-menu, its item count
// in the high byte), or -1 (as UINT) when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);
// Both give the item's previous state (MF_ENABLED/MF_GRAYED/MF_DISABLED, MF_CHECKED/
// MF_UNCHECKED) or -1 (as DWORD) when there is no such item.
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);

// A top-level window's menu bar. The previous menu is not destroyed; the window's own menu is
// destroyed with it. The client area shrinks by the bar's height.
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
// Shows the bar again after its items changed.
BOOL DrawMenuBar(HWND hwnd);
// Shows a pop-up menu at a screen point and waits for the choice: with TPM_RETURNCMD the chosen
// id (0: none), otherwise TRUE and WM_COMMAND posted to `owner`. FALSE without a toolkit.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                    const RECT* rect);

namespace orvia::window {

// What shows menus: installed by the toolkit layer. Calls come on the window's thread.
class MenuToolkit {
public:
    virtual ~MenuToolkit() = default;
    // The window's menu bar was set, removed or changed (GetMenu tells which).
    virtual void menuBarChanged(HWND hwnd) = 0;
    // Shows the pop-up and waits; the chosen id or 0.
    virtual UINT trackPopup(HMENU menu, UINT flags, int x, int y, HWND owner) = 0;
};
void setMenuToolkit(MenuToolkit* toolkit);

// One item as the toolkit reads it.
struct MenuItemInfo {
    UINT flags{};
    UINT id{};
    HMENU popup{};
    std::string text;
    ULONG_PTR data{}; // MF_OWNERDRAW
};
// False when the menu or position does not exist.
bool menuItem(HMENU menu, int position, MenuItemInfo& info);

} // namespace orvia::window
