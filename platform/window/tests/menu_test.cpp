// Menus as the window manager keeps them: items and their states, lookups by command through
// sub-menus, a window's menu bar and its client area, and what goes with the window.
#include "platform/base/errors.h"
#include "platform/testing/recording_window.h"
#include "platform/window/menu.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

namespace {

using orvia::testing::RecordingWindow;

constexpr UINT ID_OPEN = 100, ID_SAVE = 101, ID_CUT = 200, ID_WRAP = 201;

// "&File" (Open, separator, Save) and "&Edit" (Cut, and "More" holding Wrap).
HMENU makeBar() {
    // Built from the inside out, because a sub-menu must exist before its handle can be appended.
    // The bar then owns the others, and destroying it destroys them.
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, ID_OPEN, "&Open");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING | MF_GRAYED, ID_SAVE, "&Save\tCtrl+S");
    HMENU more = CreatePopupMenu();
    AppendMenu(more, MF_STRING, ID_WRAP, "&Wrap");
    HMENU edit = CreatePopupMenu();
    AppendMenu(edit, MF_STRING, ID_CUT, "Cu&t");
    AppendMenu(edit, MF_POPUP, reinterpret_cast<UINT_PTR>(more), "&More");
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
    return bar;
}

TEST(MenuTest, ItemsSubMenusAndStates) {
    HMENU bar = makeBar();
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    HMENU file = GetSubMenu(bar, 0);
    HMENU more = GetSubMenu(GetSubMenu(bar, 1), 1);
    ASSERT_TRUE(file && more);
    // The bar has positions 0 and 1, so 2 is just past the end.
    EXPECT_EQ(GetSubMenu(bar, 2), nullptr);
    EXPECT_EQ(GetMenuItemID(file, 0), ID_OPEN);
    EXPECT_EQ(GetMenuItemID(bar, 0), UINT(-1)) << "a sub-menu has no id";
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION), MF_SEPARATOR);
    // For a sub-menu the high byte holds its item count: File has three items, so 3 << 8 joins the
    // flag.
    EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), MF_POPUP | (3u << 8));
    char text[32];
    // The length counts the ampersand and the tab but not the terminator: 5 for "&Save", 1 for the
    // tab, 6 for "Ctrl+S".
    EXPECT_EQ(GetMenuString(file, ID_SAVE, text, sizeof text, MF_BYCOMMAND), 12);
    EXPECT_STREQ(text, "&Save\tCtrl+S");

    // before is the state EnableMenuItem returns, after the one read back. The cases share one
    // bar, so each starts from what the earlier ones left.
    struct Case {
        const char* name;
        UINT item, by;
        bool enable;
        UINT before, after;
    };
    const Case cases[] = {
        {"grayed item enabled by command", ID_SAVE, MF_BYCOMMAND, true, MF_GRAYED, MF_ENABLED},
        {"found two levels down", ID_WRAP, MF_BYCOMMAND, false, MF_ENABLED, MF_GRAYED},
        {"by position", 0, MF_BYPOSITION, false, MF_ENABLED, MF_GRAYED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A position counts within one menu, so that case uses File itself. Commands are looked up
        // from the bar, which proves the search goes down into sub-menus.
        HMENU in = c.by == MF_BYPOSITION ? file : bar;
        EXPECT_EQ(EnableMenuItem(in, c.item, c.by | (c.enable ? MF_ENABLED : MF_GRAYED)), c.before);
        EXPECT_EQ(GetMenuState(in, c.item, c.by) & (MF_GRAYED | MF_DISABLED), c.after);
    }
    // The call returns the previous state, so the second call confirms what the first one set.
    EXPECT_EQ(CheckMenuItem(bar, ID_WRAP, MF_BYCOMMAND | MF_CHECKED), DWORD(MF_UNCHECKED));
    EXPECT_EQ(CheckMenuItem(bar, ID_WRAP, MF_BYCOMMAND | MF_UNCHECKED), DWORD(MF_CHECKED));
    // An unknown command and a position past the end both give all bits set.
    EXPECT_EQ(EnableMenuItem(bar, 999, MF_BYCOMMAND), UINT(-1));
    EXPECT_EQ(CheckMenuItem(file, 7, MF_BYPOSITION), DWORD(-1));

    ASSERT_TRUE(DestroyMenu(bar));
    // More hangs two levels below the bar, so this shows that destruction goes all the way down.
    // The next line reads the error this failed call left, so nothing may come between them.
    EXPECT_EQ(GetMenuItemCount(more), -1) << "sub-menus go with their menu";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_MENU_HANDLE));
    EXPECT_FALSE(DestroyMenu(bar));
}

TEST(MenuTest, AppendRefusesUnknownOrSelfSubMenus) {
    HMENU menu = CreateMenu();
    EXPECT_FALSE(AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), "self"));
    // Neither 0x1234 nor 0x99 came from a create call. The count at the end shows that refused
    // items leave nothing behind.
    EXPECT_FALSE(AppendMenu(menu, MF_POPUP, 0x1234, "unknown"));
    EXPECT_FALSE(AppendMenu(reinterpret_cast<HMENU>(0x99), MF_STRING, 1, "x"));
    EXPECT_EQ(GetMenuItemCount(menu), 0);
    DestroyMenu(menu);
}

TEST(MenuTest, MenuBarTakesItsHeightFromTheClientAreaAndGoesWithTheWindow) {
    RecordingWindow window("menus", {.style = WS_OVERLAPPEDWINDOW});
    RECT before{}, after{};
    GetClientRect(window, &before);
    HMENU bar = makeBar();
    // Drops the messages from creation, so the single WM_SIZE counted below can only come from
    // SetMenu.
    window.clear();
    ASSERT_TRUE(SetMenu(window, bar));
    EXPECT_EQ(GetMenu(window), bar);
    GetClientRect(window, &after);
    EXPECT_EQ(after.bottom, before.bottom - GetSystemMetrics(SM_CYMENU));
    EXPECT_EQ(after.right, before.right);
    auto sizes = window.messages(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    // The high word of lParam in WM_SIZE is the new client height.
    EXPECT_EQ(HIWORD(sizes[0].lParam), after.bottom);

    RECT adjusted = after;
    // The reverse check: growing the client area by frame and menu must give the window's real
    // outer height.
    AdjustWindowRectEx(&adjusted, WS_OVERLAPPEDWINDOW, TRUE, 0);
    RECT outer{};
    GetWindowRect(window, &outer);
    EXPECT_EQ(adjusted.bottom - adjusted.top, outer.bottom - outer.top);

    RecordingWindow child("child", {.style = WS_CHILD, .parent = window, .id = 5});
    EXPECT_FALSE(SetMenu(child, CreateMenu())) << "a child window has no menu bar";
    EXPECT_FALSE(TrackPopupMenu(GetSubMenu(bar, 0), 0, 0, 0, 0, window, nullptr))
        << "no toolkit shows pop-ups in this process";

    // The test does not destroy the bar itself, since the window owns it by now.
    DestroyWindow(window);
    EXPECT_EQ(GetMenuItemCount(bar), -1) << "the window's menu is destroyed with it";
}

TEST(MenuTest, SettingAnotherMenuKeepsThePreviousOne) {
    RecordingWindow window("menus", {.style = WS_OVERLAPPEDWINDOW});
    HMENU first = makeBar(), second = CreateMenu();
    SetMenu(window, first);
    SetMenu(window, second);
    // Replacing a menu only detaches it, so the first one still has its two items and needs its
    // own DestroyMenu.
    EXPECT_EQ(GetMenuItemCount(first), 2);
    // A refused handle must leave the current menu in place.
    EXPECT_FALSE(SetMenu(window, reinterpret_cast<HMENU>(0x77)));
    EXPECT_EQ(GetMenu(window), second);
    // Detached first, so that the window no longer owns second when the test destroys it.
    SetMenu(window, nullptr);
    EXPECT_EQ(GetMenu(window), nullptr);
    DestroyMenu(first);
    DestroyMenu(second);
}

} // namespace
