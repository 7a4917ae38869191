// The launcher's popup menus: every entry owner-drawn with an icon, built anew for each popup;
// the operating-instruction documents named in HKLM "Software\Arventa\OrviaOI".
#include "common/OrvInfo.h"
#include "launcher/hubstart/ui/launcher_view.h"
#include "launcher/hubstart/ui/skin_art.h"
#include "platform/base/errors.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/base/registry.h"
#include "platform/mfc/msgbox.h"

#include <cctype>
#include <filesystem>

namespace orvia::launcher {
namespace {

// Each value under this key is one document: the value's name is the menu text, its data the path
// of the file.
constexpr const char* kOperatingKey = "Software\\Arventa\\OrviaOI";

// Measuring and drawing both pass an entry's text through here, so the width reserved is for the
// same characters that are drawn.
std::string menuText(std::string text) {
    // A line break shows as a blank on one line.
    for (char& c : text) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return text;
}

} // namespace

HMENU CLauncherView::newMenu() {
    return CreatePopupMenu();
}

// ShowPopupMenu calls this before it builds a menu, not after the menu closes, so the entries are
// still there while the menu is measured and drawn. Menu and entries go together, because the
// items hold indexes into the list.
void CLauncherView::destroyMenus() {
    if (m_topMenu) {
        DestroyMenu(m_topMenu); // with its submenus
        m_topMenu = nullptr;
    }
    m_menuEntries.clear();
}

// The entry is pushed first, so its index is the new size and counts from 1: the first entry gets
// 1. Zero never names an entry, and the measure and draw methods ignore it.
void CLauncherView::appendEntry(HMENU menu, UINT flags, UINT_PTR idOrPopup, MenuEntry entry) {
    m_menuEntries.push_back(std::move(entry));
    // The item data is the entry's index (entries are kept until the next popup).
    AppendMenu(menu, flags | MF_OWNERDRAW, idOrPopup,
               reinterpret_cast<LPCSTR>(std::uintptr_t(m_menuEntries.size())));
}

// Image -1 makes drawMenuEntry take the item's bitmap instead of the image list; an item without
// an icon gets IDI_PROGRAM.
CLauncherView::MenuEntry CLauncherView::itemEntry(const LAUNCH_ITEM& item) {
    return MenuEntry{UINT(item.commandId), text(UINT(item.textId)), -1,
                     item.menuIcon ? UINT(item.menuIcon) : UINT(IDI_PROGRAM), false};
}

// Returns the value names in the order the registry lists them; a missing key gives an empty list.
// A document's position here is also its offset from ID_OPERATING_DOCUMENT and the index
// OpenOperatingInstruction takes.
std::vector<std::string> CLauncherView::OperatingInstructions() {
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kOperatingKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return names;
    }
    for (DWORD i = 0;; ++i) {
        char name[256];
        // RegEnumValue overwrites size with the length of the name it returned, so it must be set
        // again on each pass.
        DWORD size = sizeof name;
        if (RegEnumValue(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        // The key's default value has an empty name and would give a blank menu line.
        if (name[0] != 0) {
            names.emplace_back(name);
        }
    }
    RegCloseKey(key);
    return names;
}

// Without documents the entry is grey, with one it is a plain command, and with two or more it
// opens a submenu. Three documents get the ids 60000, 60001 and 60002.
void CLauncherView::appendOperatingInstructions(HMENU menu) {
    std::vector<std::string> docs = OperatingInstructions();
    MenuEntry entry{ID_OPERATING_INSTRUCTION, text(2507), 6, 0, docs.empty()};
    if (docs.size() <= 1) {
        appendEntry(menu, docs.empty() ? MF_GRAYED : 0, ID_OPERATING_INSTRUCTION, entry);
        return;
    }
    HMENU sub = newMenu();
    for (std::size_t n = 0; n < docs.size(); ++n) {
        AppendMenu(sub, MF_STRING, ID_OPERATING_DOCUMENT + n, docs[n].c_str());
    }
    // With MF_POPUP the id argument carries the submenu's handle; the submenu then belongs to the
    // menu and is destroyed with it.
    appendEntry(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), entry);
}

void CLauncherView::OpenOperatingInstruction(int index) {
    std::vector<std::string> docs = OperatingInstructions();
    if (index < 0 || std::size_t(index) >= docs.size()) {
        return;
    }
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kOperatingKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return;
    }
    // The buffer has one byte more than size allows, as a registry string may be stored without
    // its terminator; the last byte is set to zero after the read.
    char path[MAX_PATH + 1] = "";
    DWORD size = MAX_PATH;
    DWORD type = 0;
    LONG rc = RegQueryValueEx(key, docs[std::size_t(index)].c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(path), &size);
    RegCloseKey(key);
    path[MAX_PATH] = 0;
    std::string file = rc == ERROR_SUCCESS && type == REG_SZ ? path : "";
    std::error_code ec;
    if (file.empty() || !std::filesystem::is_regular_file(base::toNativePath(file), ec)) {
        ::MessageBox(m_frame->m_hWnd, text(5002).c_str(), text(2004).c_str(),
                     MB_OK | MB_ICONINFORMATION);
        return;
    }
    ShellExecute(m_frame->m_hWnd, "open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// Finds the command whose text has the typed letter after its first '&', ignoring case, because
// Windows cannot search owner-drawn items for their mnemonics. With the text "&Move", both 'm' and
// 'M' give ID_MOVE. If two texts share a letter the earlier row wins; 0 means no match.
UINT CLauncherView::MenuCharCommand(char typed) const {
    struct Mnemonic {
        UINT text;
        UINT command;
    };
    constexpr Mnemonic kMnemonics[] = {{2500, ID_MOVE},  {2506, ID_TASKTRAY}, {2503, ID_MINIMIZE},
                                       {2504, ID_ABOUT}, {2502, ID_CLOSE},    {2505, ID_RESTORE}};
    for (const Mnemonic& m : kMnemonics) {
        std::string t = text(m.text);
        std::size_t amp = t.find('&');
        // A '&' at the end of the text has no letter. The casts matter for characters above 127,
        // since tolower must not get a negative value.
        if (amp != std::string::npos && amp + 1 < t.size() &&
            std::tolower(static_cast<unsigned char>(t[amp + 1])) ==
                std::tolower(static_cast<unsigned char>(typed))) {
            return m.command;
        }
    }
    return 0;
}

// Kind 2 builds the full menu with device, functions and help, kind 3 the window commands and kind
// 4 the help entries; another kind shows nothing.
void CLauncherView::ShowPopupMenu(int kind, POINT at) {
    destroyMenus();
    m_topMenu = newMenu();
    HMENU top = m_topMenu;
    if (kind == 2) {
        MenuEntry device{ID_DEVICE_NAME, m_device, 4, 0, false};
        if (m_context.installedCount > 1) {
            HMENU sub = newMenu();
            appendEntry(sub, 0, ID_DEVICE_SELECT,
                        MenuEntry{ID_DEVICE_SELECT, text(2117), 4, 0, false});
            appendEntry(top, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), device);
        } else {
            appendEntry(top, 0, ID_DEVICE_NAME, device);
        }
        AppendMenu(top, MF_SEPARATOR, 0, nullptr);
        for (const LAUNCH_ITEM& item : m_items.mainItems()) {
            // Item 3 sends no command of its own here: it opens a submenu built from the utility
            // items.
            if (item.item == 3) {
                HMENU utilities = newMenu();
                for (const LAUNCH_ITEM& u : m_items.utilityItems()) {
                    // An entry that opens a submenu sends no command, so the utility is listed
                    // again inside it, ahead of its child.
                    if (u.child) {
                        HMENU monitor = newMenu();
                        appendEntry(monitor, 0, UINT(u.commandId), itemEntry(u));
                        appendEntry(monitor, 0, UINT(u.child->commandId), itemEntry(*u.child));
                        appendEntry(utilities, MF_POPUP, reinterpret_cast<UINT_PTR>(monitor),
                                    itemEntry(u));
                    } else {
                        appendEntry(utilities, 0, UINT(u.commandId), itemEntry(u));
                    }
                }
                appendEntry(top, MF_POPUP, reinterpret_cast<UINT_PTR>(utilities), itemEntry(item));
            } else if (item.child) {
                HMENU sub = newMenu();
                appendEntry(sub, 0, UINT(item.commandId), itemEntry(item));
                MenuEntry child = itemEntry(*item.child);
                child.bitmap = IDI_OPEN_FOLDER;
                appendEntry(sub, 0, UINT(item.child->commandId), child);
                appendEntry(top, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), itemEntry(item));
            } else {
                appendEntry(top, 0, UINT(item.commandId), itemEntry(item));
            }
        }
        AppendMenu(top, MF_SEPARATOR, 0, nullptr);
        HMENU help = newMenu();
        appendEntry(help, 0, ID_HELP, MenuEntry{ID_HELP, text(2002), 6, 0, false});
        appendOperatingInstructions(help);
        appendEntry(help, 0, ID_USAGE_TIPS, MenuEntry{ID_USAGE_TIPS, text(2108), 7, 0, false});
        AppendMenu(help, MF_SEPARATOR, 0, nullptr);
        appendEntry(help, 0, ID_ABOUT, MenuEntry{ID_ABOUT, text(2504), 2, 0, false});
        appendEntry(top, MF_POPUP, reinterpret_cast<UINT_PTR>(help),
                    MenuEntry{ID_HELP, text(2002), 6, 0, false});
        AppendMenu(top, MF_SEPARATOR, 0, nullptr);
        appendEntry(top, 0, ID_RESTORE, MenuEntry{ID_RESTORE, text(2505), 5, 0, false});
        appendEntry(top, 0, ID_CLOSE, MenuEntry{ID_CLOSE, text(2502), -1, IDI_CLOSE, false});
    } else if (kind == 3) {
        appendEntry(top, 0, ID_MOVE, MenuEntry{ID_MOVE, text(2500), -1, 0, false});
        appendEntry(top, 0, ID_TASKTRAY, MenuEntry{ID_TASKTRAY, text(2506), 0, 0, false});
        appendEntry(top, 0, ID_MINIMIZE, MenuEntry{ID_MINIMIZE, text(2503), 1, 0, false});
        AppendMenu(top, MF_SEPARATOR, 0, nullptr);
        appendEntry(top, 0, ID_ABOUT, MenuEntry{ID_ABOUT, text(2504), 2, 0, false});
        AppendMenu(top, MF_SEPARATOR, 0, nullptr);
        appendEntry(top, 0, ID_CLOSE, MenuEntry{ID_CLOSE, text(2502), -1, IDI_CLOSE, false});
    } else if (kind == 4) {
        appendEntry(top, 0, ID_HELP, MenuEntry{ID_HELP, text(2002), 6, 0, false});
        appendOperatingInstructions(top);
    } else {
        return;
    }
    // Without the foreground the menu could stay open when the user clicks outside it; the WM_NULL
    // posted after it closes lets a following popup work as well.
    SetForegroundWindow(m_hWnd);
    // The choice comes back to the view as WM_COMMAND.
    TrackPopupMenu(top, TPM_LEFTALIGN, at.x, at.y, 0, m_hWnd, nullptr);
    PostMessage(WM_NULL, 0, 0);
}

void CLauncherView::measureMenuEntry(MEASUREITEMSTRUCT* measure) {
    std::size_t index = std::size_t(measure->itemData);
    if (index == 0 || index > m_menuEntries.size()) {
        return;
    }
    const MenuEntry& e = m_menuEntries[index - 1];
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    std::string t = menuText(e.text);
    SIZE size{0, 0};
    GetTextExtentPoint32(dc, t.c_str(), int(t.size()), &size);
    SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    // 23 is where drawMenuEntry starts the text, right of the 16-pixel icon. The height leaves 2
    // pixels above and below the icon: text 13 high gives 20, text 18 high gives 22.
    measure->itemWidth = UINT(size.cx + 23);
    measure->itemHeight = UINT(std::max<LONG>(size.cy, 16) + 4);
}

void CLauncherView::drawMenuEntry(DRAWITEMSTRUCT* draw) {
    std::size_t index = std::size_t(draw->itemData);
    if (index == 0 || index > m_menuEntries.size()) {
        return;
    }
    const MenuEntry& e = m_menuEntries[index - 1];
    HDC dc = draw->hDC;
    RECT r = draw->rcItem;
    bool selected = draw->itemState & ODS_SELECTED;
    FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // An image index wins over a bitmap; an entry with -1 and 0, such as the one for ID_MOVE, has
    // no icon.
    if (e.image >= 0) {
        ImageList_Draw(m_menuImages, e.image, dc, r.left + 2, r.top + 2, ILD_TRANSPARENT);
    } else if (e.bitmap) {
        drawMasked(dc, r.left + 2, r.top + 2, e.bitmap, kMenuMask, SIZE{16, 16});
    }
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, e.grey     ? GetSysColor(COLOR_GRAYTEXT)
                       : selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                  : GetSysColor(COLOR_WINDOWTEXT));
    std::string t = menuText(e.text);
    RECT textRect{r.left + 23, r.top + 4, r.right, r.bottom};
    DrawText(dc, t.c_str(), -1, &textRect, DT_BOTTOM | DT_SINGLELINE);
    SelectObject(dc, old);
}

} // namespace orvia::launcher
