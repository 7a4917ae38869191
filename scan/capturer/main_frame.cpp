/*
 * Builds the application's frame and routes its commands to scans, the settings program, device
 * choice and help. CreateFrame must succeed before the frame is used, since it makes the window,
 * the menu and the panel that the handlers work with. A menu choice goes through OnCommand to
 * ScanCommand, which runs a CScanJob; a push scan enters through WM_PUSHSCAN_START, runs the same
 * kind of job under a tray icon and then closes the window. The device name is read from the
 * registry for each job, while the panel holds its own copy that is refreshed by messages.
 */
#include "scan/capturer/main_frame.h"

#include "common/HtmlHelpCtrl.h"
#include "common/OrvCfgInfo.h"
#include "common/OrvInfo.h"
#include "common/ResIni.h"
#include "platform/base/handles.h"
#include "platform/base/module.h"
#include "platform/base/process.h"
#include "platform/base/profile.h"
#include "platform/base/system.h"
#include "platform/mfc/control.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/tray.h"
#include "platform/window/menu.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "scan/capturer/devices.h"
#include "scan/capturer/texts.h"
#include "scan/pagesend/launchers.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// OnCommand takes the whole range from kScanViewer to kScanCustom as scan commands, so no other
// command may be numbered inside it.
constexpr UINT kScanViewer = 20000, kScanCustom = 20004;
constexpr UINT kExit = 57665, kHelp = 57670, kAbout = 57664;

// Pairs a settings menu command with the tab number handed to the settings program. A table is
// needed because 32783 lies outside the run that starts at 40000.
struct SettingsCommand {
    UINT command;
    int tab;
};
constexpr SettingsCommand kSettings[] = {
    {40000, 0}, {40001, 1}, {40002, 2}, {40003, 3}, {32783, 4}};

// Any command other than the first four gives the custom destination, so callers check the range
// beforehand, as OnCommand does.
int destinationOf(UINT command) {
    switch (command) {
    case 20000:
        return SCANTO_VIEWER;
    case 20001:
        return SCANTO_FILE;
    case 20002:
        return SCANTO_EMAIL;
    case 20003:
        return SCANTO_OCR;
    default:
        return SCANTO_CUSTOM;
    }
}

// Taken from the executable's own path, so the helper programs are found beside it whatever the
// current directory is.
std::string programFolder() {
    char own[MAX_PATH] = {};
    GetModuleFileName(nullptr, own, sizeof own);
    return std::filesystem::path(own).parent_path().string();
}

// A menu text from the language INI's IDR_MAINFRAME section, else the built-in one.
std::string menuText(const char* key, const char* builtIn) {
    // A missing key and an empty text both leave the buffer empty and lead to the built-in text.
    char text[518] = {};
    GetPrivateProfileString("IDR_MAINFRAME", key, "", text, sizeof text, CapturerIniPath().c_str());
    return text[0] ? std::string(text) : std::string(builtIn);
}

} // namespace

// Clamps the centred place as well as a stored one. With a work area of 0,0 to 1920,1080 and a
// window of 400 by 300, the centre gives 760,390; a stored x of 3000 becomes 1888 and one of -900
// becomes -368, which leaves 32 pixels in view on either side.
void LoadWindowPosition(const RECT& work, int width, int height, bool stored, int storedX,
                        int storedY, int& x, int& y) {
    x = (work.right - work.left) / 2 - width / 2;
    y = (work.bottom - work.top) / 2 - height / 2;
    if (stored) {
        x = storedX;
        y = storedY;
    }
    if (x <= work.left - width + 32) {
        x = work.left - width + 32;
    }
    if (x >= (work.right - work.left) - 32) {
        x = (work.right - work.left) - 32;
    }
    if (y <= work.top - height + 32) {
        y = work.top - height + 32;
    }
    if (y >= (work.bottom - work.top) - 32) {
        y = (work.bottom - work.top) - 32;
    }
}

// Both helper paths can be replaced through their setters before a command uses them.
CMainFrame::CMainFrame(CapturerStart start)
    : m_start(std::move(start)), m_pagesend(programFolder() + "/pagesend"),
      m_prefsapp(programFolder() + "/prefsapp") {}

CMainFrame::~CMainFrame() = default;

// On false the window may already exist without a panel; the caller destroys the frame then.
bool CMainFrame::CreateFrame() {
    orvia::mfc::ensureMfc();
    WNDCLASS wc{};
    // The frame's class is a copy of the framework's own under another name, so it keeps that
    // window procedure and its styles. ensureMfc comes first so that the framework's setup is done
    // before the lookup.
    if (GetClassInfo(nullptr, "AfxFrameOrView", &wc)) {
        wc.lpszClassName = kScanFrameClass;
        RegisterClass(&wc);
    }
    if (!Create(kScanFrameClass, CapturerString(IDR_MAINFRAME),
                WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX)) {
        return false;
    }
    BuildMenu();
    m_panel = std::make_unique<CScanPanel>(*this);
    if (!m_panel->CreatePanel(this)) {
        return false;
    }
    // Set last, so a second start that finds the property meets a window whose panel is ready. The
    // value only has to be non-null, as the search tests for that. A push scan sets none and is
    // therefore not taken for the interactive instance.
    if (!m_start.pushScan) {
        SetProp(m_hWnd, m_start.programName.c_str(), HANDLE(1));
    }
    return true;
}

// The command numbers must agree with destinationOf, kSettings and the switch in OnCommand. Each
// popup belongs to the menu it is appended to, and SetMenu gives the bar to the window, so nothing
// is destroyed here.
void CMainFrame::BuildMenu() {
    HMENU bar = CreateMenu();
    HMENU scan = CreatePopupMenu();
    AppendMenu(scan, MF_STRING, 20000, menuText("IDC_M_VIEWER", "Viewer").c_str());
    AppendMenu(scan, MF_STRING, 20001, menuText("IDC_M_FILE", "File").c_str());
    AppendMenu(scan, MF_STRING, 20002, menuText("IDC_M_EMAIL", "E-mail").c_str());
    AppendMenu(scan, MF_STRING, 20003, menuText("IDC_M_OCR", "OCR").c_str());
    AppendMenu(scan, MF_STRING, 20004, menuText("IDC_M_CUSTOM", "Custom").c_str());
    AppendMenu(scan, MF_SEPARATOR, 0, nullptr);
    AppendMenu(scan, MF_STRING, kExit, menuText("ID_APP_EXIT", "Exit").c_str());
    HMENU tools = CreatePopupMenu();
    HMENU settings = CreatePopupMenu();
    AppendMenu(settings, MF_STRING, 40000, menuText("IDC_SETTINGS_VIEWER", "Viewer...").c_str());
    AppendMenu(settings, MF_STRING, 40001, menuText("IDC_SETTINGS_FILE", "File...").c_str());
    AppendMenu(settings, MF_STRING, 40002, menuText("IDC_SETTINGS_EMAIL", "E-mail...").c_str());
    AppendMenu(settings, MF_STRING, 40003, menuText("IDC_SETTINGS_OCR", "OCR...").c_str());
    AppendMenu(settings, MF_STRING, 32783, menuText("IDC_SETTINGS_CUSTOM", "Custom").c_str());
    AppendMenu(tools, MF_POPUP, UINT_PTR(settings),
               menuText("ID_MENU_POPUPSETTINGS", "&Settings").c_str());
    AppendMenu(tools, MF_SEPARATOR, 0, nullptr);
    AppendMenu(tools, MF_STRING, kSelectDeviceCommand,
               menuText("IDC_M_DEVICE", "Select &Device").c_str());
    HMENU help = CreatePopupMenu();
    AppendMenu(help, MF_STRING, kHelp, menuText("ID_HELP", "Help").c_str());
    AppendMenu(help, MF_STRING, kAbout, menuText("ID_APP_ABOUT", "About").c_str());
    AppendMenu(bar, MF_POPUP, UINT_PTR(scan), menuText("ID_MENU_POPUPFILE", "&Scan to").c_str());
    AppendMenu(bar, MF_POPUP, UINT_PTR(tools), menuText("ID_MENU_POPUPTOOLS", "&Tools").c_str());
    AppendMenu(bar, MF_POPUP, UINT_PTR(help), menuText("ID_MENU_POPUPHELP", "&Help").c_str());
    // Choosing another device needs more than one.
    EnableMenuItem(tools, kSelectDeviceCommand,
                   MF_BYCOMMAND | (InstalledDeviceCount() > 1 ? MF_ENABLED : MF_GRAYED));
    ::SetMenu(m_hWnd, bar);
}

std::string CMainFrame::DeviceName() {
    return GetScanDeviceName();
}

void CMainFrame::StoreDeviceName(const std::string& name) {
    SetScanDeviceName(name);
}

int CMainFrame::DeviceCount() {
    return InstalledDeviceCount();
}

CString CMainFrame::Text(UINT id) {
    return CapturerString(id);
}

// Describes what a scan to the destination would use: one fixed text when the scanner's own dialog
// is set to appear, otherwise the language file's format filled with mode, paper, resolution and
// file type.
std::string CMainFrame::SummaryText(int destination) {
    std::string device = GetScanDeviceName();
    if (!device.empty()) {
        COrvCfgInfo cfg;
        if (cfg.GetScanSettings(SettingsTabOf(destination), device.c_str()).ShowTwainUI != 0) {
            return static_cast<const char*>(CapturerString(IDS_SHOWUI));
        }
    }
    std::string format = static_cast<const char*>(CapturerString(IDS_PARAM));
    if (format.empty()) {
        return {};
    }
    // This job serves only to work out the request through RequestFor.
    CScanJob job({m_hWnd, m_start.pushScan, m_start.pushRequest, device, m_pagesend});
    SCAN_REQUEST r = job.RequestFor(destination);
    auto textOf = [](UINT id) { return std::string(static_cast<const char*>(CapturerString(id))); };
    // The text ids are a base plus the code, so mode 2 reads text 2002. A code above its range
    // gives an empty text, which still takes up its field.
    std::string mode = r.scanMode <= 3 ? textOf(2000 + r.scanMode) : "";
    std::string paper = r.paperSize <= 2 ? textOf(2010 + r.paperSize) : "";
    std::string type = r.fileType <= 3 ? textOf(2020 + r.fileType) : "";
    // The texts are put in place of the format's fields in order; a format from the language
    // file is never handed to printf.
    std::string out;
    const std::string values[] = {mode, paper, std::to_string(r.xResolution), type};
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() &&
            (format[i + 1] == 's' || format[i + 1] == 'd')) {
            // %s and %d are treated alike, because the order alone picks the value. For values
            // Gray, A4, 300 and PDF, "%s %s %d dpi" gives "Gray A4 300 dpi". Fields past the
            // fourth vanish, and a percent sign before any other character is copied as it is.
            out += next < 4 ? values[next++] : "";
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

// The whole primary screen serves as the work area, so its origin is 0,0.
void CMainFrame::PlaceWindow(int width, int height, int& x, int& y) {
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    int sx = 0, sy = 0;
    bool stored = ReadWindowPosition(sx, sy);
    LoadWindowPosition(work, width, height, stored, sx, sy, x, y);
}

// The window is disabled while the job runs, so the user cannot start a second scan or command
// from it. It is enabled again before it is brought to the front.
int CMainFrame::ScanCommand(UINT command) {
    EnableWindow(FALSE);
    int destination = destinationOf(command);
    CScanJob job({m_hWnd, false, {}, GetScanDeviceName(), m_pagesend});
    int rc = 0;
    // When the OCR check fails no scan is run and rc stays 0, so a result of 0 does not prove that
    // pages were scanned.
    if (destination != SCANTO_OCR || job.CheckOcrAvailable()) {
        rc = job.ScanToDestination(destination);
    }
    m_lastError = job.LastError();
    EnableWindow(TRUE);
    if (rc == 0) {
        ::SetForegroundWindow(m_hWnd);
    }
    return rc;
}

// Command 40003, for example, starts the program with -tp 2 -stp 3 -drv and the stored device
// name. The message appears only when the start itself fails.
void CMainFrame::StartSettings(int tab) {
    if (StartCommand({m_prefsapp, "-tp", "2", "-stp", std::to_string(tab), "-drv",
                      GetScanDeviceName()}) != 0) {
        ::MessageBox(m_hWnd, CapturerString(IDS_ERR_SETTINGS), CapturerString(IDR_MAINFRAME),
                     MB_ICONINFORMATION);
    }
}

void CMainFrame::SelectDevice() {
    std::string name = SelectScanDevice(m_hWnd, m_panel ? m_panel->GetDeviceName() : "");
    // After a cancelled choice this is the current name or the default printer, so storing it is
    // harmless; an empty name is not stored.
    SetScanDeviceName(name);
    if (m_panel) {
        m_panel->SetDeviceName(name);
    }
}

// Runs the whole scan before it returns, with the tray icon showing for that time.
void CMainFrame::PushScan() {
    NOTIFYICONDATA tray{};
    tray.cbSize = sizeof tray;
    tray.hWnd = m_hWnd;
    tray.uID = 1;
    tray.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    tray.uCallbackMessage = WM_USER;
    tray.hIcon = LoadIcon(GetModuleHandle(nullptr), MAKEINTRESOURCE(128));
    // The structure was zeroed and the last byte is left alone, so a long summary is cut but still
    // terminated.
    std::strncpy(tray.szTip, SummaryText(0).c_str(), sizeof tray.szTip - 1);
    Shell_NotifyIcon(NIM_ADD, &tray);
    CScanJob job({m_hWnd, true, m_start.pushRequest, GetScanDeviceName(), m_pagesend});
    job.ScanToDestination(0);
    m_lastError = job.LastError();
    // The icon is found again by the same window and uID as in the add, so both must stay
    // unchanged in between.
    Shell_NotifyIcon(NIM_DELETE, &tray);
    // Posted, not sent: InitInstance is still inside its SendMessage here, and the close has to
    // wait for the message loop.
    PostMessage(WM_CLOSE);
}

BOOL CMainFrame::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT id = LOWORD(wParam);
    if (id >= kScanViewer && id <= kScanCustom) {
        ScanCommand(id);
        return TRUE;
    }
    for (const auto& s : kSettings) {
        if (s.command == id) {
            StartSettings(s.tab);
            return TRUE;
        }
    }
    switch (id) {
    case kSelectDeviceCommand:
        // The menu item's state was fixed when the menu was built, so the count is taken again for
        // each command.
        if (InstalledDeviceCount() > 1) {
            SelectDevice();
        }
        return TRUE;
    case kHelp: {
        COrvInfo info;
        std::string file = std::string(static_cast<const char*>(info.GetInstPath())) + "/Orvia.chm";
        ShellExecute(nullptr, "open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        return TRUE;
    }
    case kAbout: {
        COrvInfo info;
        std::string text =
            "Orvia Scan Version " + std::string(static_cast<const char*>(info.GetAppVersionStr()));
        ::MessageBox(m_hWnd, text.c_str(), "About Orvia Scan", MB_OK);
        return TRUE;
    }
    case kExit:
        PostMessage(WM_CLOSE);
        return TRUE;
    default:
        break;
    }
    return CFrameWnd::OnCommand(wParam, lParam);
}

// Cases that return 0 are finished here; those that break go on to the framework. The panel is
// tested because messages already arrive while Create runs, before the panel exists.
LRESULT CMainFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PUSHSCAN_START:
        PushScan();
        return 0;
    // A second start stores its -D device before it sends this message, so the panel takes up the
    // new name from the registry.
    case WM_ACTIVATE_INSTANCE:
        if (m_panel) {
            m_panel->SetDeviceName(GetScanDeviceName());
        }
        return 0;
    case WM_SETTINGS_CHANGED:
        if (m_panel) {
            m_panel->RefreshToolTips();
        }
        return 0;
    case WM_SETFOCUS:
        // The focus is passed on to the panel so that it, and not the frame, receives the keys.
        if (m_panel && m_panel->m_hWnd) {
            ::SetFocus(m_panel->m_hWnd);
            return 0;
        }
        break;
    // The window still has its handle, property and rectangle at this point, so they are dealt
    // with before the framework goes on.
    case WM_DESTROY: {
        if (!m_start.pushScan) {
            RemoveProp(m_hWnd, m_start.programName.c_str());
        }
        RECT r{};
        ::GetWindowRect(m_hWnd, &r);
        // A minimised window does not report its normal place, so the place stored earlier is
        // kept, as it is for an empty rectangle.
        if (!IsIconic(m_hWnd) && (r.left > 0 || r.top > 0 || r.right > 0 || r.bottom > 0)) {
            WriteWindowPosition(r.left, r.top);
        }
        break;
    }
    default:
        break;
    }
    return CFrameWnd::WindowProc(msg, wParam, lParam);
}
