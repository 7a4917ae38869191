/*
 * Runs the main window: its toolbar, menu, dialog bar, status bar and accelerators, with the
 * device list's view filling the space between. Creation goes from createFrame through WM_CREATE
 * into onCreate, which makes the bars, restores the stored layout and makes the view last. After
 * that WindowProc is the hub: commands go to onCommand, which mostly passes them to the view, and
 * size changes go to RecalcLayout. The toolbar mode is kept in m_mode but checked against the real
 * bar, since the user can hide it without a command. Closing writes back the values that onCreate
 * reads.
 */
#include "monitor/statlist/ui/main_frame.h"

#include "monitor/statlist/ui/list_app.h"
#include "monitor/statlist/ui/pictures.h"
#include "monitor/statlist/ui/resources.h"

#include "common/HtmlHelpCtrl.h"
#include "common/MenuTexts.h"
#include "platform/mfc/control.h"
#include "platform/mfc/menu.h"
#include "platform/window/menu.h"
#include "platform/window/message.h"
#include "platform/window/remote_messages.h"
#include "platform/window/window.h"

#include <cstdio>
#include <fstream>

namespace orvia::monitor::statlist {

namespace {

constexpr UINT kFirstSearchTimer = 1001;
constexpr const char* kSection = "MonitorSetting";
constexpr const char* kBarState = "MonitorSetting\\ToolBarState";

// A zero is a separator; the other entries are command ids that reach onCommand.
const UINT kButtons[] = {IDM_OPENAPP, 0, IDM_SEARCHSETTING, IDM_SEARCH, 0, IDM_REFRESH};

bool readable(const std::string& path) {
    return std::ifstream(path).good();
}

class CSetupAboutDlg : public CDialog {
public:
    explicit CSetupAboutDlg(CSetupForDeviceMonitorApp& app, CWnd* parent)
        : CDialog(IDD_ABOUT, parent), m_app(app) {}

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        orvia::common::ApplyDialogTexts(m_app.ini(), "IDD_ABOUT", aboutControls(), m_font, this);
        const std::string version = m_app.GetVersionText();
        // With no version format in the language file the text is empty, and the label keeps what
        // it already shows.
        if (!version.empty()) {
            SetDlgItemText(IDC_LABEL_VERSION, version.c_str());
        }
        return TRUE;
    }

private:
    CSetupForDeviceMonitorApp& m_app;
    CFont m_font;
};

} // namespace

// The button belongs to the dialog bar, so its command arrives here first. It goes up with both
// parameters unchanged, and the frame's WM_COMMAND case lets it through by its id although lParam
// is not zero.
BOOL CListDialogBar::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDC_BUTTN_STATWATCHSETTING && GetParent()) {
        GetParent()->SendMessage(WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

CMainFrame::CMainFrame(CSetupForDeviceMonitorApp& app) : m_app(app) {}

CMainFrame::~CMainFrame() {
    // Covers a frame that ends without WM_CLOSE, as after the remote quit command; onClose sets
    // the handle to null, so the table is not destroyed twice.
    if (m_iniAccelerators) {
        DestroyAcceleratorTable(m_iniAccelerators);
    }
}

// Registers a copy of MFC's frame class under the mutex name, which is how a second start finds
// this window with FindWindow. Create sends WM_CREATE before it returns, so m_view is already set
// if onCreate got to its end.
bool CMainFrame::createFrame() {
    orvia::mfc::ensureMfc();
    const std::string& className = m_app.setup().mutexName;
    WNDCLASS wc{};
    if (!GetClassInfo(nullptr, className.c_str(), &wc)) {
        if (!GetClassInfo(nullptr, "AfxFrameOrView", &wc)) {
            return false;
        }
        wc.lpszClassName = className.c_str();
        RegisterClass(&wc);
    }
    const std::string title = m_app.text(IDR_MAINFRAME);
    return Create(className.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW, rectDefault) &&
           m_view != nullptr;
}

// Runs inside WM_CREATE; a false result becomes -1 there, which makes Windows give up creating the
// window. The order matters: bars before the stored bar state, toolbar images before the mode, and
// the view after everything it is laid out between.
bool CMainFrame::onCreate() {
    const DWORD barStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS |
                           CBRS_FLYBY | CBRS_SIZE_DYNAMIC;
    if (!m_toolbar.CreateEx(this, TBSTYLE_FLAT, barStyle) ||
        !m_toolbar.SetButtons(kButtons, int(std::size(kButtons))) || !m_statusBar.Create(this)) {
        return false;
    }
    // The toolbar docks at any side of the frame or floats; it starts at the top.
    EnableDocking(CBRS_ALIGN_ANY);
    m_toolbar.EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_toolbar, AFX_IDW_DOCKBAR_TOP);
    const UINT pane = ID_SEPARATOR;
    m_statusBar.SetIndicators(&pane, 1);
    if (!m_dialogBar.Create(IDD_DIALOGBAR, this)) {
        return false;
    }
    m_dialogBar.ShowWindow(SW_SHOW);
    if (!makeToolbarImages(m_small, 16) || !makeToolbarImages(m_large, 32)) {
        return false;
    }

    // Where the toolbar was docked or floated, and whether it showed; then its icons.
    LoadBarState(kBarState);
    // Has to be read between LoadBarState, which may hide the bar, and setToolbarMode, which shows
    // it again for either icon size.
    const bool shown = toolbarVisible();
    const int stored = m_app.profile().readInt(kSection, "ToolBar", 1);
    // An icon size is set first even if the bar ends up hidden, because kNone loads no images. Any
    // stored value other than kSmall gives the large icons here.
    setToolbarMode(stored == kSmall ? kSmall : kLarge);
    if (stored == kNone || !shown) {
        setToolbarMode(kNone);
    }

    buildMenu();
    const std::string title = m_app.text(IDR_MAINFRAME);
    if (!title.empty()) {
        SetWindowText(title.c_str());
    }
    // The font counts only if a real handle came out of it; otherwise the button is given no font
    // and a count of zero, and the frame keeps its own.
    m_haveFont = m_app.ini().GetDlgFont({0, "IDR_MAINFRAME", "ID_FONT"}, &m_font) &&
                 m_font.GetSafeHandle() != nullptr;
    m_app.ini().SetDlgCtrl(
        {IDC_BUTTN_STATWATCHSETTING, "IDR_MAINFRAME", "IDC_BUTTN_STATWATCHSETTING"},
        m_haveFont ? &m_font : nullptr, m_haveFont ? 1 : 0, &m_dialogBar);
    if (m_haveFont) {
        SetFont(&m_font);
    }

    const int x = m_app.profile().readInt(kSection, "FrameX", -1);
    const int y = m_app.profile().readInt(kSection, "FrameY", -1);
    const int w = m_app.profile().readInt(kSection, "FrameWidth", -1);
    const int h = m_app.profile().readInt(kSection, "FrameHeight", -1);
    // A missing value reads as -1, so one missing or non-positive number leaves the window where
    // Windows put it.
    if (x > 0 && y > 0 && w > 0 && h > 0) {
        MoveWindow(x, y, w, h);
    }
    // Gives onClose a normal rectangle to store even if the window is maximised or minimised from
    // then on.
    GetWindowRect(&m_normal);
    buildAccelerators();

    // Windows gives the same message number to every program that registers this string, so
    // another process can send the command.
    m_commandMessage = RegisterWindowMessage("Tvk command message");
    orvia::window::acceptRemoteMessage(m_hWnd, m_commandMessage);

    m_view = std::make_unique<CSetupForDeviceMonitorView>(m_app, *this);
    if (!m_view->Create(this)) {
        m_view.reset();
        return false;
    }
    m_view->OnInitialUpdate();
    // The layouts run by setToolbarMode came before the view existed, so this is the one that
    // first places the list.
    RecalcLayout();
    updateOpenState();
    return true;
}

// A timer instead of a direct call lets start() return, and the search begins from the message
// loop with the window already shown.
void CMainFrame::startFirstSearch() {
    SetTimer(kFirstSearchTimer, 1);
}

void CMainFrame::setStatusText(const std::string& text) {
    m_statusBar.SetPaneText(0, text.c_str());
}

std::string CMainFrame::statusText() const {
    return std::string(LPCSTR(m_statusBar.GetPaneText(0)));
}

// Tests the bar's own style bit, not whether it can be seen, so the answer also holds while the
// frame itself is still hidden during onCreate.
bool CMainFrame::toolbarVisible() const {
    return m_toolbar.m_hWnd && (m_toolbar.GetStyle() & WS_VISIBLE);
}

void CMainFrame::setToolbarMode(int mode) {
    if (mode != kNone) {
        const bool large = mode == kLarge;
        useToolbarImages(m_toolbar, large ? m_large : m_small, large);
        if (m_toolbar.IsFloating()) {
            // Its window takes the size of the other icons, where it is.
            RECT at{};
            ::GetWindowRect(::GetParent(m_toolbar.m_hWnd), &at);
            FloatControlBar(&m_toolbar, CPoint(int(at.left), int(at.top)));
        }
    }
    // The bar must be shown before the check marks are set: isChecked looks at the real bar and
    // would turn m_mode back to kNone if it were still hidden.
    ShowControlBar(&m_toolbar, mode != kNone);
    m_mode = mode;
    RecalcLayout();
    if (HMENU menu = ::GetMenu(m_hWnd)) {
        for (UINT id : {IDM_BIG_ICON, IDM_SMALL_ICON, IDM_NO_ICON}) {
            CheckMenuItem(menu, id, MF_BYCOMMAND | (isChecked(id) ? MF_CHECKED : MF_UNCHECKED));
        }
    }
}

// Not a pure query: a hidden toolbar sets m_mode to kNone first, so the marks and the value stored
// at closing follow what the user did.
bool CMainFrame::isChecked(UINT command) {
    if (!toolbarVisible()) {
        m_mode = kNone; // closed by the user
    }
    switch (command) {
    case IDM_NO_ICON:
        return m_mode == kNone;
    case IDM_BIG_ICON:
        return m_mode == kLarge;
    case IDM_SMALL_ICON:
        return m_mode == kSmall;
    default:
        return false;
    }
}

// Keeps the toolbar button and the menu item in step with the list's selection; without a view
// both are disabled.
void CMainFrame::updateOpenState() {
    const bool enabled = m_view && m_view->HasSelection();
    m_toolbar.EnableButton(IDM_OPENAPP, enabled);
    if (HMENU menu = ::GetMenu(m_hWnd)) {
        EnableMenuItem(menu, IDM_OPENAPP, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    }
}

bool CMainFrame::openEnabled() const {
    return m_toolbar.IsButtonEnabled(IDM_OPENAPP);
}

bool CMainFrame::helpAvailable() const {
    return readable(m_app.helpPath("chm")) || readable(m_app.helpPath("hlp"));
}

// Builds the popups first and joins them to the bar at the end, then puts the bar on the window.
// The item texts are looked up by their key in the language file's frame section.
void CMainFrame::buildMenu() {
    const orvia::common::MenuTexts texts(m_app.ini(), "IDR_MAINFRAME");
    HMENU device = CreatePopupMenu();
    texts.Item(device, IDM_OPENAPP, "IDM_OPENAPP", "&Open Device Monitor");
    AppendMenu(device, MF_SEPARATOR, 0, nullptr);
    texts.Item(device, IDM_SEARCHSETTING, "IDM_SEARCHSETTING", "Search &Settings...");
    texts.Item(device, IDM_SEARCH, "IDM_SEARCH", "&Search");
    AppendMenu(device, MF_SEPARATOR, 0, nullptr);
    texts.Item(device, ID_APP_EXIT, "ID_APP_EXIT", "E&xit");
    HMENU toolbar = CreatePopupMenu();
    texts.Item(toolbar, IDM_BIG_ICON, "IDM_BIG_ICON", "&Large");
    texts.Item(toolbar, IDM_SMALL_ICON, "IDM_SMALL_ICON", "&Small");
    texts.Item(toolbar, IDM_NO_ICON, "IDM_NO_ICON", "&None");
    HMENU view = CreatePopupMenu();
    texts.Popup(view, toolbar, "IDM_MENU_POPUPTOOLVAR", "&ToolBar");
    AppendMenu(view, MF_SEPARATOR, 0, nullptr);
    texts.Item(view, IDM_REFRESH, "IDM_REFRESH", "&Refresh\tF5");
    HMENU option = CreatePopupMenu();
    texts.Item(option, IDM_STATWATCHSETTING, "IDM_STATWATCHSETTING", "Setting &Device Monitor...");
    HMENU help = CreatePopupMenu();
    texts.Item(help, IDM_HELP, "IDM_HELP", "&Help\tF1");
    AppendMenu(help, MF_SEPARATOR, 0, nullptr);
    texts.Item(help, ID_APP_ABOUT, "ID_APP_ABOUT", "&About...");
    HMENU bar = CreateMenu();
    texts.Popup(bar, device, "IDM_MENU_POPUPDEVICE", "&Device");
    texts.Popup(bar, view, "IDM_MENU_POPUPVIEW", "&View");
    texts.Popup(bar, option, "IDM_MENU_POPUPOPTION", "&Option");
    texts.Popup(bar, help, "IDM_MENU_POPUPHELP", "&Help");
    orvia::common::ReplaceMenuBar(m_hWnd, bar);
    // MF_BYCOMMAND also searches the submenus, so the bar's handle is enough to reach items inside
    // the popups.
    EnableMenuItem(bar, IDM_HELP, MF_BYCOMMAND | (helpAvailable() ? MF_ENABLED : MF_GRAYED));
    // setToolbarMode ran before this menu existed, so the marks are set here for the first time.
    for (UINT id : {IDM_BIG_ICON, IDM_SMALL_ICON, IDM_NO_ICON}) {
        CheckMenuItem(bar, id, MF_BYCOMMAND | (isChecked(id) ? MF_CHECKED : MF_UNCHECKED));
    }
}

void CMainFrame::buildAccelerators() {
    // VK_F1 + 4 is 0x70 + 4 = 0x74, which is VK_F5, the key named in the Refresh item.
    const ACCEL fixed[] = {{FVIRTKEY, VK_F1, IDM_HELP}, {FVIRTKEY, VK_F1 + 4, IDM_REFRESH}};
    LoadAccelTable(fixed, int(std::size(fixed)));
    _res_def def{IDM_STATWATCHSETTING, "IDR_MAINFRAME", "ACCEL_IDC_BUTTN_STATWATCHSETTING"};
    if (ACCEL* entries = m_app.ini().InitAcceleratorTable(&def, 1)) {
        // A zero command means there is no key to use, and no table is made.
        // CreateAcceleratorTable copies the entries, so the array can be deleted right after.
        if (entries[0].cmd != 0) {
            m_iniAccelerators = CreateAcceleratorTable(entries, 1);
        }
        delete[] entries;
    }
}

// Works upwards from the bottom edge. With a client height of 400, a status bar of 20 and a dialog
// bar of 30, the status bar starts at 380, the dialog bar at 350, and the toolbar and list share 0
// to 350. It returns early while the bars are not yet created, and the height is held at zero for
// a very small window.
void CMainFrame::RecalcLayout() {
    if (!m_statusBar.m_hWnd || !m_dialogBar.m_hWnd) {
        return;
    }
    RECT client{};
    GetClientRect(&client);
    const int status = m_statusBar.Height();
    m_statusBar.MoveWindow(0, int(client.bottom) - status, int(client.right), status);
    // In dialog units; MapDialogRect turns them into pixels for the dialog's font. Only the height
    // of 22 is used, as the width comes from the client area.
    RECT bar{0, 0, 300, 22};
    m_dialogBar.MapDialogRect(&bar);
    const int barHeight = int(bar.bottom);
    m_dialogBar.MoveWindow(0, int(client.bottom) - status - barHeight, int(client.right),
                           barHeight);
    // The docked toolbar along its edge; the list takes the rest above the dialog bar.
    const CRect rest = RepositionBars(
        CRect(0, 0, client.right, std::max(0, int(client.bottom) - status - barHeight)));
    if (m_view) {
        m_view->list().MoveWindow(int(rest.left), int(rest.top), int(rest.Width()),
                                  int(rest.Height()));
    }
}

// The chm file wins when both exist; with neither, nothing opens.
void CMainFrame::openHelp() {
    CHtmlHelpCtrl help;
    if (readable(m_app.helpPath("chm"))) {
        help.ShowHelpFile(nullptr, HH_DISPLAY_TOPIC, 0, m_app.helpPath("chm").c_str());
    } else if (readable(m_app.helpPath("hlp"))) {
        help.ShowHelpFile(m_hWnd, HELP_FINDER, 0, m_app.helpPath("hlp").c_str());
    }
}

void CMainFrame::showAbout() {
    CSetupAboutDlg about(m_app, this);
    about.DoModal();
}

void CMainFrame::onCommand(UINT id) {
    switch (id) {
    case IDM_BIG_ICON:
        setToolbarMode(kLarge);
        break;
    case IDM_SMALL_ICON:
        setToolbarMode(kSmall);
        break;
    case IDM_NO_ICON:
        setToolbarMode(kNone);
        break;
    case IDM_HELP:
        openHelp();
        break;
    case ID_APP_ABOUT:
        showAbout();
        break;
    case ID_APP_EXIT:
        // Takes the same path as the window's close button, so onClose still stores the settings.
        PostMessage(WM_CLOSE);
        break;
    case IDM_SEARCH:
        m_view->OnSearch();
        break;
    case IDM_REFRESH:
        m_view->OnRefresh();
        break;
    case IDM_SEARCHSETTING:
        m_view->OnSearchSetting();
        break;
    case IDM_OPENAPP:
        if (m_view->HasSelection()) {
            m_view->OpenSelectedMonitors();
        }
        break;
    case IDM_STATWATCHSETTING:
    case IDC_BUTTN_STATWATCHSETTING:
        m_view->OnStatwatchSetting();
        break;
    default:
        break;
    }
}

// Keeps the last rectangle of the normal state. A minimised or maximised window is skipped, or the
// next start would open at that size or off the screen.
void CMainFrame::rememberPlacement() {
    if (!IsIconic(m_hWnd) && !(GetStyle() & WS_MAXIMIZE)) {
        GetWindowRect(&m_normal);
    }
}

// Runs while the window and its bars still exist, as the bar state and toolbar style are read from
// them; the base class destroys the frame afterwards.
void CMainFrame::onClose() {
    if (!toolbarVisible()) {
        m_mode = kNone;
    }
    rememberPlacement();
    const StatlistProfile& p = m_app.profile();
    p.writeInt(kSection, "FrameX", int(m_normal.left));
    p.writeInt(kSection, "FrameY", int(m_normal.top));
    p.writeInt(kSection, "FrameHeight", int(m_normal.bottom - m_normal.top));
    p.writeInt(kSection, "FrameWidth", int(m_normal.right - m_normal.left));
    p.writeInt(kSection, "BarStyle", int(m_toolbar.GetBarStyle()));
    SaveBarState(kBarState);
    p.writeInt(kSection, "ToolBar", m_mode);
    if (m_iniAccelerators) {
        DestroyAcceleratorTable(m_iniAccelerators);
        // Null tells both PreTranslateMessage and the destructor that the table is gone.
        m_iniAccelerators = nullptr;
    }
    if (m_view) {
        m_view->OnDestroy();
    }
}

// The language file's accelerator is tried first, then Tab, then the base class, which handles the
// fixed keys. Tab goes from the list to the dialog bar's button and from anywhere else back to the
// list.
BOOL CMainFrame::PreTranslateMessage(MSG* msg) {
    if (m_iniAccelerators && TranslateAccelerator(m_hWnd, m_iniAccelerators, msg)) {
        return TRUE;
    }
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && m_view) {
        HWND focus = ::GetFocus();
        if (focus == m_view->list().m_hWnd) {
            if (CWnd* button = m_dialogBar.GetDlgItem(IDC_BUTTN_STATWATCHSETTING)) {
                button->SetFocus();
            }
        } else {
            m_view->list().SetFocus();
        }
        return TRUE;
    }
    return CFrameWnd::PreTranslateMessage(msg);
}

LRESULT CMainFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // RegisterWindowMessage returns zero on failure, and zero is also WM_NULL, so without the
    // first test an empty message would be taken for the command.
    if (m_commandMessage != 0 && msg == m_commandMessage) {
        // Only the low word of lParam counts; the frame's close handling does not run.
        if (wParam == 1 && short(LOWORD(lParam)) == 1) {
            PostQuitMessage(0);
        }
        return 0;
    }
    switch (msg) {
    case WM_CREATE: {
        // The base class goes first, so that the frame is set up before onCreate adds bars to it.
        const LRESULT r = CFrameWnd::WindowProc(msg, wParam, lParam);
        if (r == -1 || !onCreate()) {
            return -1;
        }
        return r;
    }
    case WM_SIZE:
        RecalcLayout();
        if (wParam == 0) { // restored, neither maximised nor minimised
            rememberPlacement();
        }
        break;
    case WM_MOVE:
        rememberPlacement();
        break;
    case WM_TIMER:
        if (wParam == kFirstSearchTimer) {
            // A Windows timer repeats until it is killed; this one is meant for a single search.
            KillTimer(kFirstSearchTimer);
            if (m_view) {
                m_view->OnSearch();
            }
            return 0;
        }
        break;
    case WM_SETMESSAGESTRING: {
        // A text, a text of the string table, or neither (an empty pane).
        const UINT before = m_nIDTracking;
        std::string prompt;
        if (lParam)
            prompt = reinterpret_cast<LPCSTR>(lParam);
        else if (wParam)
            prompt = m_app.text(UINT(wParam));
        // Keeps the part before the line break, where MFC puts the prompt ahead of the tooltip:
        // "Find devices\nSearch" shows "Find devices". Without a break the whole text stays.
        setStatusText(prompt.substr(0, prompt.find('\n')));
        m_nIDTracking = UINT(wParam);
        return before;
    }
    case WM_NOTIFY:
        if (lParam && reinterpret_cast<const NMHDR*>(lParam)->code == TTN_NEEDTEXT) {
            // The tooltip table's text of the command, or none.
            auto* info = reinterpret_cast<NMTTDISPINFO*>(lParam);
            info->lpszText = nullptr;
            info->szText[0] = 0;
            char tip[sizeof info->szText] = "";
            if (m_app.ini().GetToolTipString(UINT(info->hdr.idFrom), tip, sizeof tip))
                std::snprintf(info->szText, sizeof info->szText, "%s", tip);
            return 0;
        }
        if (m_view && lParam) {
            const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
            // Done before the view sees the notification, because the view may handle it and end
            // the case.
            if (header.idFrom == IDC_DEVICE_LIST && header.code == LVN_ITEMCHANGED) {
                updateOpenState();
            }
            if (m_view->OnNotify(header)) {
                return 0;
            }
        }
        break;
    // lParam is zero for menus and accelerators and holds the control's handle otherwise, so
    // notifications from other controls fall through to the base class.
    case WM_COMMAND:
        // Menu, toolbar and accelerator commands, and the bar's button.
        if (lParam == 0 || HWND(lParam) == m_toolbar.m_hWnd ||
            LOWORD(wParam) == IDC_BUTTN_STATWATCHSETTING) {
            onCommand(LOWORD(wParam));
            return 0;
        }
        break;
    case WM_CLOSE:
        onClose();
        break;
    default:
        break;
    }
    return CFrameWnd::WindowProc(msg, wParam, lParam);
}

} // namespace orvia::monitor::statlist
