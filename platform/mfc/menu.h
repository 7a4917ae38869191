// CMenu: a C++ object around a menu handle of the window layer. A frame's menu bar is set with
// CWnd::SetMenu; the toolkit shows it as a Qt menu bar.
#pragma once

#include "platform/mfc/owner_draw.h"
#include "platform/window/menu.h"

class CWnd;

class CMenu {
public:
    CMenu() = default;
    virtual ~CMenu(); // destroys the menu it still holds
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu{};
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }
    // A lasting wrapper for a menu handle (owned by the layer; never destroys the menu).
    static CMenu* FromHandle(HMENU menu);
    // The CMenu the menu is attached to, or null.
    static CMenu* FromHandlePermanent(HMENU menu);

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL DestroyMenu();
    BOOL Attach(HMENU menu);
    HMENU Detach();

    BOOL AppendMenu(UINT flags, UINT_PTR idOrPopup = 0, LPCSTR text = nullptr);
    CMenu* GetSubMenu(int position) const;
    int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
    UINT GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
    UINT GetMenuState(UINT item, UINT flags) const { return ::GetMenuState(m_hMenu, item, flags); }
    UINT EnableMenuItem(UINT item, UINT flags) { return ::EnableMenuItem(m_hMenu, item, flags); }
    UINT CheckMenuItem(UINT item, UINT flags) { return ::CheckMenuItem(m_hMenu, item, flags); }
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect = nullptr);

    // Owner-drawn items (MF_OWNERDRAW) of this menu; the owner window's CWnd hands them here.
    virtual void DrawItem(LPDRAWITEMSTRUCT drawItem) {}
    virtual void MeasureItem(LPMEASUREITEMSTRUCT measureItem) {}
};

namespace orvia::mfc {
// The menu whose item the owner window is asked to measure now (MEASUREITEMSTRUCT does not
// name it), or null.
HMENU menuBeingMeasured();
} // namespace orvia::mfc
