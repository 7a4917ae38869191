/*
 * Runs the device list window: toolbar, menu, list and status line, with their layout kept in the
 * registry. WindowProc turns messages into calls of the other methods. A search hands its records
 * to m_devices through ShowDevices, m_order holds the order of the rows, and refill writes them. A
 * row carries the index of its record as item data, so sorting, opening and status updates find
 * the record wherever the row stands. The status column is filled separately, by setStatusColumns.
 * onCreate has to load the toolbar pictures before it sets the toolbar mode, and the methods that
 * can run earlier check for missing windows.
 */
#include "launcher/sitecfg/ui/main_frame.h"

#include "launcher/sitecfg/snmp_client.h"
#include "launcher/sitecfg/ui/resources.h"
#include "launcher/sitecfg/ui/search_setting_dlg.h"
#include "launcher/sitecfg/ui/searching_dlg.h"
#include "launcher/sitecfg/ui/web_launcher_app.h"
#include "monitor/statlist/ui/pictures.h"

#include "common/MenuTexts.h"

#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/mfc/html_help.h"
#include "platform/mfc/menu.h"
#include "platform/window/menu.h"
#include "platform/window/message.h"
#include "platform/window/remote_messages.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace orvia::launcher::sitecfg {

namespace {

constexpr UINT kHelpCommand = 57670; // ID_HELP, which F1 gives

constexpr UINT kFirstSearchTimer = 1;
constexpr UINT kStatusTimer = 2;
// These numbers are stored in the registry as the ToolBar value, so changing them would change the
// meaning of settings already written.
enum { kHidden = 0, kLarge = 1, kSmall = 2 };

// A 0 puts a separator between the buttons.
const UINT kButtons[] = {ID_MAIN_OPEN, 0, ID_MAIN_SETTING, ID_MAIN_SEARCH, 0, ID_MAIN_REFRESH};

// The key finds the caption in the ini file. The text and the width are used when the ini file or
// the registry has none.
struct Column {
    const char* key;
    const char* text;
    int width;
};
// The position in this table is the column number used in the rest of the code: 2 is the address,
// 3 the status. It also names the stored widths, ColumnWidth0 to ColumnWidth3.
const Column kColumns[] = {{"IDC_LIST_PRN_NAME_DE", "Model Name", 200},
                           {"IDC_LIST_PRN_NAME_LO", "Location", 120},
                           {"IDC_LIST_PRN_NAME_AD", "Address", 120},
                           {"IDC_LIST_PRN_NAME_ST", "Status", 140}};

// The status pictures are the suite's shared ones (device, ready, warning, error, power save,
// unknown, no answer); the list's image numbers map onto them.
constexpr int kPicture[7] = {0, 1, 3, 4, 2, 6, 5};

class CAboutDlg : public CDialog {
public:
    CAboutDlg(CResIni& ini, CWnd* parent) : CDialog(IDD_ABOUTBOX, parent), m_ini(ini) {}

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // The base call comes first because it makes the controls that get their texts here.
        orvia::common::ApplyDialogTexts(m_ini, "IDD_ABOUTBOX", aboutControls(), m_font, this);
        char line[300];
        // The loaded text is the format itself and has to take exactly one string.
        std::snprintf(line, sizeof line, LPCSTR(m_ini.LoadStringEX(IDS_VERSION, nullptr)), "1.0.0");
        SetDlgItemText(IDC_STC_VERSION, line);
        std::snprintf(line, sizeof line, "Copyright (C) %s Arventa",
                      LPCSTR(m_ini.LoadStringEX(IDS_COPYRIGHT_YEAR, nullptr)));
        SetDlgItemText(IDC_STC_COMPANY, line);
        return TRUE;
    }

private:
    CResIni& m_ini;
    CFont m_font;
};

} // namespace

CMainFrame::CMainFrame(CWebLauncherApp& app) : m_app(app) {
    // The system gives the same number to every program that registers this text, which lets
    // another program address the window. The result is 0 if registering fails; WindowProc checks
    // for that.
    m_commandMessage = RegisterWindowMessage("Tvk command message");
}

// Returns the fallback when the key or the value is missing, or when the value is not a DWORD.
// Data longer than four bytes makes the query fail and gives the fallback too.
DWORD CMainFrame::readSetting(const char* name, DWORD fallback) const {
    HKEY key{};
    DWORD value = fallback, size = sizeof value, type = 0;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, m_app.settingsKey().c_str(), 0, KEY_QUERY_VALUE, &key) ==
        ERROR_SUCCESS) {
        if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
                ERROR_SUCCESS ||
            type != REG_DWORD) {
            // A short value of another type may already have overwritten the variable, so the
            // fallback is set again.
            value = fallback;
        }
        RegCloseKey(key);
    }
    return value;
}

// Makes the key if it is not there. A failure is passed over without a message; the next start
// then uses the defaults.
void CMainFrame::writeSetting(const char* name, DWORD value) const {
    HKEY key{};
    if (RegCreateKeyEx(HKEY_CURRENT_USER, m_app.settingsKey().c_str(), 0, nullptr, 0,
                       KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS) {
        RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }
}

bool CMainFrame::createFrame() {
    const std::string title = m_app.text(IDS_APP_TITLE);
    // Placement: a stored size outside the screen, or a position off it, gives the default.
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    RECT r = rectDefault;
    // The casts to LONG bring back negative positions: a left edge of -20 is stored as 4294967276
    // and read as -20 again.
    const LONG w = LONG(readSetting("MainWidth", 640)), h = LONG(readSetting("MainHeight", 400));
    const LONG x = LONG(readSetting("MainLeft", 40)), y = LONG(readSetting("MainTop", 40));
    // Width and height are judged separately. On a screen 1024 wide a stored width of 2000 becomes
    // 640, while a fitting height is kept.
    const LONG useW = (w >= 1 && w <= screenW) ? w : 640;
    const LONG useH = (h >= 1 && h <= screenH) ? h : 400;
    // The window may hang over the left edge as long as part of it shows: -100 with a width of 640
    // ends at 540 and is kept. The top may not be negative, which would put the title bar out of
    // reach. One bad coordinate sends both to 40.
    const bool keepPlace = x + useW > 0 && y >= 0 && x < screenW && y < screenH;
    r.left = keepPlace ? x : 40;
    r.top = keepPlace ? y : 40;
    r.right = r.left + useW;
    r.bottom = r.top + useH;
    // Create runs onCreate by way of WM_CREATE. The list is made late in it, so its handle is
    // asked for as well.
    return Create(nullptr, title.c_str(), WS_OVERLAPPEDWINDOW, r) != FALSE && m_list.m_hWnd;
}

// Runs while the window is being created. False makes WindowProc answer -1, which makes the
// creation fail.
bool CMainFrame::onCreate() {
    const DWORD barStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_FLYBY;
    if (!m_toolbar.CreateEx(this, TBSTYLE_FLAT, barStyle) ||
        !m_toolbar.SetButtons(kButtons, int(std::size(kButtons))) || !m_statusBar.Create(this)) {
        return false;
    }
    const UINT pane = ID_SEPARATOR;
    m_statusBar.SetIndicators(&pane, 1);
    // Both sizes have to be there before setToolbarMode, which hands one of them to the toolbar.
    if (!orvia::monitor::statlist::makeToolbarImages(m_small, 16) ||
        !orvia::monitor::statlist::makeToolbarImages(m_large, 32)) {
        return false;
    }
    // Keeps the number as it was read, even an unknown one. A stored 7 shows large icons, mode 1,
    // and as 1 differs from 7, onClose writes the 1 back.
    m_storedMode = int(readSetting("ToolBar", kLarge));
    setToolbarMode(m_storedMode == kSmall ? kSmall : m_storedMode == kHidden ? kHidden : kLarge);
    buildMenu();
    if (m_app.ini().GetDlgFont({0, "IDR_MAINFRAME", "ID_FONT"}, &m_font) &&
        m_font.GetSafeHandle()) {
        SetFont(&m_font);
    }
    char title[256] = {};
    if (m_app.ini().GetIniString("IDR_MAINFRAME", "ID_TITLE", "", title, sizeof title) > 0) {
        // The text part of a text-and-rect value.
        std::string t(title);
        // A value such as "Devices,10,20" gives "Devices"; without a comma the whole value is the
        // title.
        SetWindowText(t.substr(0, t.find(',')).c_str());
    }
    // The function keys are numbered in sequence, so VK_F1 + 4 is F5, the key the Refresh menu
    // item shows.
    const ACCEL keys[] = {{FVIRTKEY, VK_F1, kHelpCommand},
                          {FVIRTKEY, VK_F1 + 4, ID_MAIN_REFRESH},
                          {FVIRTKEY, VK_RETURN, ID_MAIN_OPEN}};
    LoadAccelTable(keys, int(std::size(keys)));
    // Needs the handle of the window, so it cannot be done in the constructor, where the message
    // is registered.
    orvia::window::acceptRemoteMessage(m_hWnd, m_commandMessage);

    // The size is a placeholder until RecalcLayout below fits the list between the bars.
    if (!m_list.Create(WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS,
                       RECT{0, 0, 100, 100}, this, IDC_LIST_PRN)) {
        return false;
    }
    m_list.SetExtendedStyle(LVS_EX_SUBITEMIMAGES | LVS_EX_FULLROWSELECT);
    // An empty caption from the ini file counts as none, so the built-in text stays. The widths
    // are read under the names onClose writes.
    for (int c = 0; c < 4; ++c) {
        _column_info info{};
        std::string text = kColumns[c].text;
        if (m_app.ini().SetListColumn({0, "IDR_MAINFRAME", kColumns[c].key}, &info) &&
            info.text[0]) {
            text = info.text;
        }
        const std::string name = "ColumnWidth" + std::to_string(c);
        m_list.InsertColumn(c, text.c_str(), LVCFMT_LEFT,
                            int(readSetting(name.c_str(), DWORD(kColumns[c].width))));
    }
    if (orvia::monitor::statlist::makeStatusImages(m_status)) {
        m_list.SetImageList(m_status, LVSIL_SMALL);
    }
    // Gives onClose a valid rectangle even if no WM_SIZE in the normal state follows.
    GetWindowRect(&m_normal);
    RecalcLayout();
    updateOpenState();
    return true;
}

// Works from the inside out: a popup has to exist before it can be hung into its parent, and the
// bar comes last.
void CMainFrame::buildMenu() {
    const orvia::common::MenuTexts texts(m_app.ini(), "IDR_MAINFRAME");
    HMENU device = CreatePopupMenu();
    texts.Item(device, ID_MAIN_OPEN, "ID_MAIN_OPEN", "&Open\tEnter");
    AppendMenu(device, MF_SEPARATOR, 0, nullptr);
    texts.Item(device, ID_MAIN_SETTING, "ID_MAIN_SETTING", "Se&tting...");
    texts.Item(device, ID_MAIN_SEARCH, "ID_MAIN_SEARCH", "&Search");
    AppendMenu(device, MF_SEPARATOR, 0, nullptr);
    texts.Item(device, ID_APP_EXIT, "ID_APP_EXIT", "E&xit");
    HMENU toolbar = CreatePopupMenu();
    texts.Item(toolbar, ID_MAIN_ID_BIG_ICON, "ID_MAIN_ID_BIG_ICON", "&Large Icons");
    texts.Item(toolbar, ID_MAIN_ID_SMALL_ICON, "ID_MAIN_ID_SMALL_ICON", "&Small Icons");
    texts.Item(toolbar, ID_MAIN_ID_NO_ICON, "ID_MAIN_ID_NO_ICON", "&Hide");
    HMENU view = CreatePopupMenu();
    texts.Popup(view, toolbar, "ID_POPUPMENU_TOOLBAR", "&Toolbar");
    texts.Item(view, ID_MAIN_REFRESH, "ID_MAIN_REFRESH", "&Refresh\tF5");
    HMENU help = CreatePopupMenu();
    texts.Item(help, ID_APP_ABOUT, "ID_APP_ABOUT", "&About...");
    HMENU bar = CreateMenu();
    texts.Popup(bar, device, "ID_POPUPMENU_DEVICE", "&Device");
    texts.Popup(bar, view, "ID_POPUPMENU_VIEW", "&View");
    texts.Popup(bar, help, "ID_POPUPMENU_HELP", "&Help");
    orvia::common::ReplaceMenuBar(m_hWnd, bar);
    // The new menu has no check marks yet. Setting the current mode once more puts them there
    // without changing the toolbar.
    setToolbarMode(m_mode);
}

void CMainFrame::setToolbarMode(int mode) {
    if (mode == kHidden) {
        m_toolbar.ShowWindow(SW_HIDE);
    } else {
        const bool large = mode == kLarge;
        orvia::monitor::statlist::useToolbarImages(m_toolbar, large ? m_large : m_small, large);
        m_toolbar.ShowWindow(SW_SHOW);
    }
    // Set before the layout, which reads it to decide whether the toolbar takes up room.
    m_mode = mode;
    RecalcLayout();
    // The first call from onCreate comes before there is a menu and skips this; buildMenu calls
    // again once it has made one.
    if (HMENU menu = ::GetMenu(m_hWnd)) {
        const std::pair<UINT, int> checks[] = {{ID_MAIN_ID_BIG_ICON, kLarge},
                                               {ID_MAIN_ID_SMALL_ICON, kSmall},
                                               {ID_MAIN_ID_NO_ICON, kHidden}};
        for (auto [id, m] : checks) {
            CheckMenuItem(menu, id, MF_BYCOMMAND | (m_mode == m ? MF_CHECKED : MF_UNCHECKED));
        }
    }
}

void CMainFrame::RecalcLayout() {
    // WM_SIZE can arrive before onCreate has made the status bar; there is nothing to lay out
    // then.
    if (!m_statusBar.m_hWnd) {
        return;
    }
    RECT client{};
    GetClientRect(&client);
    const int status = m_statusBar.Height();
    m_statusBar.MoveWindow(0, int(client.bottom) - status, int(client.right), status);
    int top = 0;
    if (m_mode != kHidden && m_toolbar.m_hWnd) {
        const CSize size = m_toolbar.CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK);
        m_toolbar.MoveWindow(0, 0, int(client.right), int(size.cy));
        top = int(size.cy);
    }
    if (m_list.m_hWnd) {
        // The list gets what the bars leave: of 400 pixels with a status bar of 20 and a toolbar
        // of 40, it starts at 40 and is 340 high. A window lower than its bars would give a
        // negative height, so that becomes 0.
        m_list.MoveWindow(0, top, int(client.right),
                          std::max(0, int(client.bottom) - status - top));
    }
}

void CMainFrame::startFirstSearch() {
    // Posted instead of called, so that the caller returns before the search dialog opens and
    // waits. WindowProc answers the message with OnSearch.
    PostMessage(WM_USER + 1);
}

// Writes the rows anew in the order of m_order. That order is rebuilt only when its length does
// not match the devices, so a sort survives the call; new devices need it cleared first, as
// ShowDevices does.
void CMainFrame::refill() {
    m_list.DeleteAllItems();
    if (m_order.size() != m_devices.Count()) {
        m_order.clear();
        for (std::size_t i = 0; i < m_devices.Count(); ++i) {
            m_order.push_back(i);
        }
    }
    for (std::size_t at = 0; at < m_order.size(); ++at) {
        const DEVICE_RECORD* r = m_devices.Record(LONG_PTR(m_order[at]));
        LVITEM item{};
        // The item wants a pointer to writable text, so the name is copied into a string that
        // lives until the row is inserted.
        std::string name = r->description;
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = int(at);
        item.pszText = name.data();
        item.iImage = kPicture[0];
        // The index of the record and not the row, since the two part as soon as the list is
        // sorted.
        item.lParam = LPARAM(m_order[at]);
        const int row = m_list.InsertItem(&item);
        m_list.SetItemText(row, 1, r->location);
        m_list.SetItemText(row, 2, r->addressText);
    }
    // The rows show first and get their status right after.
    SetTimer(kStatusTimer, 1);
    // Deleting the rows has also removed the selection, so Open has to go grey.
    updateOpenState();
}

// Writes status, picture and location into the rows that are there. It moves nothing, so order and
// selection stay.
void CMainFrame::setStatusColumns() {
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        const DEVICE_RECORD* r = m_devices.Record(LONG_PTR(m_list.GetItemData(row)));
        if (!r) {
            continue;
        }
        auto [text, image] = m_devices.GetStatusText(r->status);
        LVITEM item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = row;
        item.iSubItem = 3;
        item.pszText = text.data();
        // The table turns the list's image number into the shared one: 2 becomes 3, and 4 becomes
        // 2.
        item.iImage = kPicture[image];
        // One message sets text and picture of the column together. The picture shows because
        // onCreate gave the list LVS_EX_SUBITEMIMAGES.
        m_list.SendMessage(LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));
        m_list.SetItemText(row, 1, r->location);
    }
}

void CMainFrame::ShowDevices(DEVICE_RECORD* records, LPARAM count) {
    m_devices.SetDevices(records, count);
    // Without this, a new search with as many devices as the last one would inherit its sort
    // order, because refill compares lengths only.
    m_order.clear();
    refill();
    char line[300];
    // The loaded text is the format and has to take one int. It gets the number handed over, which
    // also counts records that get no row.
    std::snprintf(line, sizeof line, m_app.text(IDS_STR_SEARCHRESULT).c_str(), int(count));
    m_statusBar.SetPaneText(0, line);
}

void CMainFrame::OnSearch() {
    SEARCH_SETTINGS copy = m_app.settings().settings;
    CSearchingDlg dialog(&copy, m_app.ini(), this);
    if (dialog.DoModal() == IDOK) {
        // Read before TakeResult, so that it does not depend on what the dialog holds after giving
        // the records away.
        const LPARAM count = dialog.Count();
        ShowDevices(dialog.TakeResult(), count);
    } else {
        // The rows of the last search stay; only their count disappears from the status line.
        m_statusBar.SetPaneText(0, "");
    }
}

void CMainFrame::OnRefresh() {
    m_devices.RefreshStatus(CSnmpClient());
    setStatusColumns();
}

void CMainFrame::OnSetting() {
    SEARCH_SETTINGS copy = m_app.settings().settings;
    CSearchSettingDlg dialog(&copy, m_app.ini(), this);
    // Cancel, or OK without a change, drops the copy. A change is stored at once, but no new
    // search starts by itself.
    if (dialog.DoModal() == IDOK && copy.changed == 1) {
        m_app.settings().TakeSettings(copy);
        m_app.settings().WriteSearchSettings();
    }
}

// Opens one page per selected row, from the top down.
void CMainFrame::OnOpen() {
    for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = m_list.GetNextItem(row, LVNI_SELECTED)) {
        if (const DEVICE_RECORD* r = m_devices.Record(LONG_PTR(m_list.GetItemData(row)))) {
            OpenPage(m_app.settings().folder, DevicePageAddress(r->addressText));
        }
    }
}

void CMainFrame::SortBy(int column) {
    // Another column starts ascending with 1; the same one again changes between 1 and -1.
    m_direction = column == m_sortColumn ? -m_direction : 1;
    m_sortColumn = column;
    // The selection is remembered by record, because refill deletes the rows and the records come
    // back in other places.
    std::vector<std::size_t> selected;
    for (int row = m_list.GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = m_list.GetNextItem(row, LVNI_SELECTED)) {
        selected.push_back(std::size_t(m_list.GetItemData(row)));
    }
    // A stable sort keeps equal devices in their former order: after sorting by address and then
    // by status, those with the same status are still in address order.
    std::stable_sort(m_order.begin(), m_order.end(), [&](std::size_t a, std::size_t b) {
        return a != b && m_devices.CompareDevices(a, b, column, m_direction) < 0;
    });
    refill();
    int first = -1;
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        if (std::find(selected.begin(), selected.end(), std::size_t(m_list.GetItemData(row))) !=
            selected.end()) {
            m_list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
            // The first match from the top is the one scrolled into view below.
            first = first < 0 ? row : first;
        }
    }
    if (first >= 0) {
        m_list.EnsureVisible(first, FALSE);
    }
    // refill leaves the status empty until its timer runs. Writing it here avoids the gap; the
    // timer then writes the same again.
    setStatusColumns();
}

std::string CMainFrame::statusText() const {
    return std::string(LPCSTR(m_statusBar.GetPaneText(0)));
}

// The toolbar button stands for the menu item as well, since updateOpenState sets both from one
// value.
bool CMainFrame::openEnabled() const {
    return m_toolbar.IsButtonEnabled(ID_MAIN_OPEN);
}

void CMainFrame::updateOpenState() {
    const bool enabled = m_list.m_hWnd && m_list.GetSelectedCount() > 0;
    m_toolbar.EnableButton(ID_MAIN_OPEN, enabled);
    if (HMENU menu = ::GetMenu(m_hWnd)) {
        EnableMenuItem(menu, ID_MAIN_OPEN, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    }
}

void CMainFrame::showContextMenu(LPARAM at) {
    if (m_list.GetSelectedCount() == 0) {
        return;
    }
    // The casts to short keep the sign: on a screen left of the main one, a low word of 0xFFF6
    // means -10 and not 65526.
    POINT p{short(LOWORD(at)), short(HIWORD(at))};
    // Windows sends -1 as the position when the menu is asked for by keyboard.
    if (at == LPARAM(-1)) {
        // From the keyboard: the first selected item's corner, 0 on an axis it leaves.
        const int first = m_list.GetNextItem(-1, LVNI_SELECTED);
        RECT item{}, client{};
        item.left = LVIR_BOUNDS; // what LVM_GETITEMRECT reads: the part of the item
        m_list.SendMessage(LVM_GETITEMRECT, WPARAM(first), reinterpret_cast<LPARAM>(&item));
        m_list.GetClientRect(&client);
        // With a list 500 wide, an item from 20 to 480 gives 20, and one from 20 to 640 gives 0.
        p.x = (item.left < 0 || item.right > client.right) ? 0 : item.left;
        p.y = (item.top < 0 || item.bottom > client.bottom) ? 0 : item.top;
        // The rectangle counts from the corner of the list, while the menu wants a place on the
        // screen.
        m_list.ClientToScreen(&p);
    }
    HMENU menu = CreatePopupMenu();
    // The choice comes back as WM_COMMAND with lParam 0, the same way as from the menu bar.
    AppendMenu(menu, MF_STRING, ID_MAIN_OPEN, "&Open");
    ::TrackPopupMenu(menu, TPM_RIGHTBUTTON, int(p.x), int(p.y), 0, m_hWnd, nullptr);
    DestroyMenu(menu);
}

void CMainFrame::onCommand(UINT id) {
    switch (id) {
    case ID_MAIN_ID_BIG_ICON:
        setToolbarMode(kLarge);
        break;
    case ID_MAIN_ID_SMALL_ICON:
        setToolbarMode(kSmall);
        break;
    case ID_MAIN_ID_NO_ICON:
        setToolbarMode(kHidden);
        break;
    case ID_APP_ABOUT: {
        CAboutDlg about(m_app.ini(), this);
        about.DoModal();
        break;
    }
    case ID_APP_EXIT:
        // Takes the same way as closing the window, so that onClose stores the settings here too.
        PostMessage(WM_CLOSE);
        break;
    case kHelpCommand: // F1: the help file's contents
        ::WinHelp(m_hWnd,
                  (std::filesystem::path(m_app.settings().folder) / "sitecfg.HLP").string().c_str(),
                  HELP_CONTENTS, 0);
        break;
    case ID_MAIN_SEARCH:
        OnSearch();
        break;
    case ID_MAIN_REFRESH:
        OnRefresh();
        break;
    case ID_MAIN_SETTING:
        OnSetting();
        break;
    case ID_MAIN_OPEN:
        if (m_list.GetSelectedCount() > 0) {
            OnOpen();
        }
        break;
    default:
        break;
    }
}

// Stores what createFrame and onCreate read at the next start.
void CMainFrame::onClose() {
    // The rectangle of a minimized or maximized window is not the one to come back to. In those
    // states m_normal keeps the last normal one from WM_SIZE. Otherwise it is taken afresh, which
    // also catches a move that changed no size.
    if (!IsIconic(m_hWnd) && !(GetStyle() & WS_MAXIMIZE)) {
        GetWindowRect(&m_normal);
    }
    writeSetting("MainWidth", DWORD(m_normal.right - m_normal.left));
    writeSetting("MainHeight", DWORD(m_normal.bottom - m_normal.top));
    writeSetting("MainTop", DWORD(m_normal.top));
    writeSetting("MainLeft", DWORD(m_normal.left));
    writeSetting("MainZoom", (GetStyle() & WS_MAXIMIZE) ? 1 : 0);
    writeSetting("BarStyle", DWORD(m_toolbar.GetBarStyle()));
    writeSetting("ToolBarVer", 4);
    if (m_mode != m_storedMode) {
        writeSetting("ToolBar", DWORD(m_mode));
    }
    // Does nothing when the list was not made.
    for (int c = 0; c < 4 && m_list.m_hWnd; ++c) {
        const std::string name = "ColumnWidth" + std::to_string(c);
        writeSetting(name.c_str(), DWORD(m_list.GetColumnWidth(c)));
    }
}

LRESULT CMainFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // After a failed registration the number is 0, which is also WM_NULL; without the first test
    // ordinary null messages would land here.
    if (m_commandMessage != 0 && msg == m_commandMessage) {
        // The installer's stop form; the status programs' form (low word 1) is not ours.
        if (wParam == 1 && LOWORD(lParam) == 3) {
            // Ends the message loop directly. No WM_CLOSE is sent, so this way does not run
            // onClose.
            PostQuitMessage(0);
        }
        return 0;
    }
    switch (msg) {
    case WM_CREATE: {
        // The base class handles the creation first; then onCreate adds the bars and the list to
        // the window.
        const LRESULT r = CFrameWnd::WindowProc(msg, wParam, lParam);
        if (r == -1 || !onCreate()) {
            return -1;
        }
        return r;
    }
    case WM_USER + 1:
        OnSearch();
        return 0;
    case WM_SIZE:
        RecalcLayout();
        // 0 is SIZE_RESTORED, so minimizing and maximizing leave m_normal alone.
        if (wParam == 0) {
            GetWindowRect(&m_normal);
        }
        break;
    case WM_TIMER:
        if (wParam == kStatusTimer) {
            // A timer repeats until it is stopped, and refill needs it once.
            KillTimer(kStatusTimer);
            setStatusColumns();
            return 0;
        }
        break;
    case WM_CONTEXTMENU:
        showContextMenu(lParam);
        return 0;
    case WM_NOTIFY:
        if (lParam) {
            const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
            if (header.idFrom == UINT_PTR(IDC_LIST_PRN)) {
                if (header.code == LVN_ITEMCHANGED) {
                    updateOpenState();
                } else if (header.code == LVN_COLUMNCLICK) {
                    // The cast holds for this code because the header is the first member of the
                    // larger structure.
                    SortBy(reinterpret_cast<const NMLISTVIEW&>(header).iSubItem);
                    return 0;
                } else if (header.code == NM_DBLCLK) {
                    onCommand(ID_MAIN_OPEN);
                    return 0;
                }
            }
        }
        break;
    case WM_COMMAND:
        // Menu items and accelerators come with lParam 0, toolbar buttons with the handle of the
        // toolbar. Commands from other controls go to the base class.
        if (lParam == 0 || HWND(lParam) == m_toolbar.m_hWnd) {
            onCommand(LOWORD(wParam));
            return 0;
        }
        break;
    case WM_CLOSE:
        // Has to run before the base class closes the window, while its size and the column widths
        // can still be read.
        onClose();
        break;
    default:
        break;
    }
    return CFrameWnd::WindowProc(msg, wParam, lParam);
}

} // namespace orvia::launcher::sitecfg
