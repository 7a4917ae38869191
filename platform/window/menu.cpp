// Menus kept by the window manager, one table per process; the toolkit only shows them.
#include "platform/window/menu.h"

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/window/message.h"
#include "platform/window/window_table.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace orvia::window {

namespace {

// Keeps each menu as a list of items in a process-wide table, keyed by handle. Items name their
// submenus by handle, so a lookup by id or a destroy walks down through the table. One lock guards
// the table and the toolkit pointer, while a window's own menu handle is guarded by the window
// table's lock. The toolkit is called with neither lock held, so it can call back into these
// functions.
struct Menu {
    std::vector<MenuItemInfo> items;
};

struct MenuTable {
    std::mutex lock;
    std::map<HMENU, std::unique_ptr<Menu>> menus;
    // Handles are counted up and not given out again, so the handle of a destroyed menu does not
    // come to name a newer one.
    std::uintptr_t next{0x4D000};
    MenuToolkit* toolkit{nullptr};
};

MenuTable& menus() {
    static auto* t = new MenuTable; // windows may be destroyed during static clean-up
    return *t;
}

// The caller holds the table's lock, which is not recursive: a function that takes it must not be
// called from here or from the other Locked functions.
Menu* findLocked(HMENU menu) {
    auto it = menus().menus.find(menu);
    return it == menus().menus.end() ? nullptr : it->second.get();
}

// The item `item` names: by position, or by id anywhere below `menu`.
MenuItemInfo* itemLocked(HMENU menu, UINT item, UINT flags) {
    Menu* m = findLocked(menu);
    if (!m) {
        return nullptr;
    }
    // A position counts in this menu alone; submenus are not entered.
    if (flags & MF_BYPOSITION) {
        return item < m->items.size() ? &m->items[item] : nullptr;
    }
    // Depth first, and the first match wins: with a submenu holding id 5 ahead of a plain item 5,
    // the one in the submenu is returned. An item that opens a submenu is not matched by id
    // itself.
    for (MenuItemInfo& i : m->items) {
        if (i.popup) {
            if (MenuItemInfo* inner = itemLocked(i.popup, item, flags)) {
                return inner;
            }
        } else if (!(i.flags & MF_SEPARATOR) && i.id == item) {
            return &i;
        }
    }
    return nullptr;
}

HMENU createMenu() {
    std::lock_guard g(menus().lock);
    auto handle = reinterpret_cast<HMENU>(menus().next++);
    menus().menus[handle] = std::make_unique<Menu>();
    return handle;
}

void destroyLocked(HMENU menu) {
    auto it = menus().menus.find(menu);
    if (it == menus().menus.end()) {
        return;
    }
    std::unique_ptr<Menu> gone = std::move(it->second);
    // Taken out of the table before its items are walked, so a submenu that hangs in two places is
    // destroyed at the first and simply not found at the second.
    menus().menus.erase(it);
    for (const MenuItemInfo& i : gone->items) {
        if (i.popup) {
            destroyLocked(i.popup);
        }
    }
}

MenuToolkit* toolkit() {
    std::lock_guard g(menus().lock);
    return menus().toolkit;
}

bool isMenu(HMENU menu) {
    std::lock_guard g(menus().lock);
    return findLocked(menu) != nullptr;
}

} // namespace

void setMenuToolkit(MenuToolkit* t) {
    std::lock_guard g(menus().lock);
    menus().toolkit = t;
}

// Copies the item out, so the caller needs no lock afterwards. On false, info is left as it was.
bool menuItem(HMENU menu, int position, MenuItemInfo& info) {
    std::lock_guard g(menus().lock);
    Menu* m = findLocked(menu);
    if (!m || position < 0 || std::size_t(position) >= m->items.size()) {
        return false;
    }
    info = m->items[std::size_t(position)];
    return true;
}

} // namespace orvia::window

using namespace orvia::window;

HMENU CreateMenu() {
    return createMenu();
}

HMENU CreatePopupMenu() {
    return createMenu();
}

BOOL DestroyMenu(HMENU menu) {
    std::lock_guard g(menus().lock);
    if (!findLocked(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    destroyLocked(menu);
    return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
    std::lock_guard g(menus().lock);
    Menu* m = findLocked(menu);
    HMENU popup = (flags & MF_POPUP) ? reinterpret_cast<HMENU>(idOrPopup) : nullptr;
    // A submenu must already exist when it is appended, and a menu cannot be appended to itself.
    if (!m || (popup && (popup == menu || !findLocked(popup)))) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    MenuItemInfo item;
    item.flags = flags & ~MF_BYPOSITION;
    item.popup = popup;
    // A submenu's item has no command id; GetMenuItemID reports the same -1 for it.
    item.id = popup ? UINT(-1) : UINT(idOrPopup);
    if (flags & MF_OWNERDRAW) {
        // For an owner-drawn item the text argument is the program's own value. It is kept as a
        // number and not read as a string.
        item.data = reinterpret_cast<ULONG_PTR>(text);
    } else if (!(flags & MF_SEPARATOR) && text) {
        item.text = text;
    }
    m->items.push_back(std::move(item));
    return TRUE;
}

HMENU GetSubMenu(HMENU menu, int position) {
    MenuItemInfo info;
    return menuItem(menu, position, info) ? info.popup : nullptr;
}

int GetMenuItemCount(HMENU menu) {
    std::lock_guard g(menus().lock);
    Menu* m = findLocked(menu);
    if (!m) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return -1;
    }
    return int(m->items.size());
}

UINT GetMenuItemID(HMENU menu, int position) {
    MenuItemInfo info;
    if (!menuItem(menu, position, info) || info.popup) {
        return UINT(-1);
    }
    return info.id;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    std::lock_guard g(menus().lock);
    MenuItemInfo* i = itemLocked(menu, item, flags);
    if (!i) {
        return UINT(-1);
    }
    UINT state = i->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR);
    // On Windows MF_OWNERDRAW is bit 8, the lowest bit of the item count that a submenu reports
    // below, so it is given only for plain items.
    if (!i->popup) {
        state |= i->flags & MF_OWNERDRAW;
    }
    if (i->popup) {
        if (Menu* sub = findLocked(i->popup)) {
            // The submenu's item count goes into bits 8 to 15: 3 items give 0x300. Only the low
            // byte is kept, so 300 items read as 44.
            state |= UINT(sub->items.size() & 0xFF) << 8;
        }
    }
    return state;
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
    std::lock_guard g(menus().lock);
    MenuItemInfo* i = itemLocked(menu, item, flags);
    if (!i) {
        return 0;
    }
    // Without a buffer the answer is the text's length, not counting a terminator, so a caller can
    // size its buffer first.
    if (!buffer || size <= 0) {
        return int(i->text.size());
    }
    return int(orvia::base::copyTruncatedUtf8(buffer, std::size_t(size), i->text));
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    std::lock_guard g(menus().lock);
    MenuItemInfo* i = itemLocked(menu, item, flags);
    if (!i) {
        return UINT(-1);
    }
    UINT previous = i->flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are replaced together, so flags with neither of them enable the item whichever was
    // set.
    i->flags = (i->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return previous;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    std::lock_guard g(menus().lock);
    MenuItemInfo* i = itemLocked(menu, item, flags);
    if (!i) {
        return DWORD(-1);
    }
    DWORD previous = i->flags & MF_CHECKED;
    // Only the check mark changes; flags without MF_CHECKED clear it.
    i->flags = (i->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
    if (menu && !isMenu(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard g(WindowTable::instance().lock());
        Window* w = WindowTable::instance().find(hwnd);
        if (!w || (w->style & WS_CHILD)) {
            SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // The menu replaced here is not destroyed and stays with the caller. A null menu takes the
        // bar away.
        w->menu = menu;
    }
    if (MenuToolkit* t = toolkit()) {
        t->menuBarChanged(hwnd);
    }
    // The client area changed with the bar.
    RECT client{};
    GetClientRect(hwnd, &client);
    // Width goes in the low word and height in the high word: 640 by 480 is sent as 0x01E00280.
    // Both locks are free by now, so the window's procedure may call GetMenu.
    SendMessage(hwnd, WM_SIZE, 0, MAKELONG(WORD(client.right), WORD(client.bottom)));
    return TRUE;
}

HMENU GetMenu(HWND hwnd) {
    std::lock_guard g(WindowTable::instance().lock());
    Window* w = WindowTable::instance().find(hwnd);
    return w && !(w->style & WS_CHILD) ? w->menu : nullptr;
}

BOOL DrawMenuBar(HWND hwnd) {
    if (!GetMenu(hwnd)) {
        return FALSE;
    }
    if (MenuToolkit* t = toolkit()) {
        t->menuBarChanged(hwnd);
    }
    return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    MenuToolkit* t = toolkit();
    if (!isMenu(menu) || !IsWindow(owner) || !t) {
        SetLastError(t ? ERROR_INVALID_MENU_HANDLE : ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    UINT id = t->trackPopup(menu, flags, x, y, owner);
    // With TPM_RETURNCMD the result is the chosen id itself and no WM_COMMAND is posted.
    if (flags & TPM_RETURNCMD) {
        return BOOL(id);
    }
    // An id of 0 posts nothing. Otherwise the command is posted, not sent, so the owner handles it
    // from its message loop.
    if (id && !(flags & TPM_NONOTIFY)) {
        PostMessage(owner, WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
    }
    return TRUE;
}

namespace orvia::window {
// DestroyWindow: a window's menu bar goes with it.
void destroyWindowMenu(HMENU menu) {
    // A window without a menu has null here, which DestroyMenu would report as an error.
    // DestroyMenu takes the submenus along.
    if (menu) {
        DestroyMenu(menu);
    }
}
} // namespace orvia::window
