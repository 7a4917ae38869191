/*
 * Runs the main window: two views of which one is shown, the menu, the tray icon that stands in
 * for the hidden window, and two background threads that fetch status and supplies. A thread
 * leaves its fetched set in a handoff slot and sends the window a message; the window's thread
 * takes the set and gives it to the shared results, so updates are applied on one thread. Closing
 * removes the icon and stops the threads before the base class handles the message.
 */
#include "monitor/statwatch/ui/main_frame.h"

#include "monitor/statwatch/ui/about_box.h"
#include "monitor/statwatch/ui/templates.h"

#include "common/MenuTexts.h"

#include "platform/base/timing.h"
#include "platform/mfc/control.h"
#include "platform/mfc/menu.h"
#include "platform/mfc/mouse.h"
#include "platform/mfc/resources.h"
#include "platform/window/message.h"
#include "platform/window/remote_messages.h"
#include "platform/window/sound.h"
#include "platform/window/window.h"

#include <cstring>
#include <span>

extern const std::span<const unsigned char> kWarningSound;

namespace orvia::monitor::statwatch {

namespace {

constexpr UINT kTimerTopmost = 300;
constexpr UINT kTrayId = 100;
constexpr UINT kSysMinimize = 0xF020;
constexpr int kSuppliesSeconds = 60;

} // namespace

CMainFrame::CMainFrame(CDeviceMonitorApp& app) : m_app(app) {}

CMainFrame::~CMainFrame() {
    stopThreads();
}

// Uses the named window class if it is registered; otherwise registers a copy of the standard
// frame class under that name, and fails if that class is missing too. The window starts topmost,
// which the timer set in onCreate soon takes back.
bool CMainFrame::createFrame(const std::string& windowClass) {
    orvia::mfc::ensureMfc(); // the standard classes, whichever way the program started
    WNDCLASS wc{};
    if (!GetClassInfo(nullptr, windowClass.c_str(), &wc)) {
        if (!GetClassInfo(nullptr, "AfxFrameOrView", &wc)) {
            return false;
        }
        wc.lpszClassName = windowClass.c_str();
        RegisterClass(&wc);
    }
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    const std::string title = m_app.text(128);
    return Create(windowClass.c_str(), title.c_str(), style, rectDefault, nullptr, nullptr,
                  WS_EX_TOPMOST);
}

void CMainFrame::onCreate() {
    // Must come before buildMenu, whose Switch View text depends on it, and before shownView is
    // used.
    m_fullShown = !m_app.simpleView();
    buildMenu();

    // The stop broadcast of the suite's programs, and a second start's wake-up, come from
    // other processes as numbers only.
    m_commandMessage = RegisterWindowMessage("Tvk command message");
    orvia::window::acceptRemoteMessage(m_hWnd, m_commandMessage);
    orvia::window::acceptRemoteMessage(m_hWnd, WM_STATWATCH_WAKEUP);

    m_full = std::make_unique<MonitorView>(m_app, true);
    m_small = std::make_unique<MonitorView>(m_app, false);
    m_full->create(this);
    m_small->create(this);
    shownView()->ShowWindow(SW_SHOW);
    shownView()->fitFrame();
    // Started after both views exist, since the threads' messages lead to updates that draw in
    // them.
    startThreads();
    // Serves as a one-shot: the first tick kills the timer and drops the topmost state the window
    // was created with.
    SetTimer(kTimerTopmost, 1);
}

MonitorView* CMainFrame::shownView() const {
    return m_fullShown ? m_full.get() : m_small.get();
}

// The menu bar, its texts from the language file where it gives them, its Switch View item
// named for the view it switches to, Help available only with a help file to open.
void CMainFrame::buildMenu() {
    auto text = [this](const char* key, const char* fallback) {
        const std::string v = m_app.texts().value("IDR_MAINFRAME", key);
        return v.empty() ? std::string(fallback) : v;
    };
    HMENU device = CreatePopupMenu();
    if (!m_app.hideSearch()) {
        AppendMenu(device, MF_STRING, kCmdSearch, text("IDM_SEARCH", "&Search...").c_str());
    }
    AppendMenu(device, MF_STRING, kCmdExit, text("ID_APP_EXIT", "Exit(&X)").c_str());
    HMENU view = CreatePopupMenu();
    const std::string switchText = m_app.text(m_fullShown ? 901 : 902);
    AppendMenu(view, MF_STRING, kCmdSwitchView, switchText.c_str());
    AppendMenu(view, MF_STRING, kCmdRefresh, text("IDM_REFRESH", "&Refresh\tF5").c_str());
    HMENU help = CreatePopupMenu();
    AppendMenu(help, MF_STRING | (m_app.helpFile().empty() ? MF_GRAYED : 0), kCmdHelp,
               text("IDM_HELP", "&Help\tF1").c_str());
    AppendMenu(help, MF_STRING, kCmdAbout, text("ID_APP_ABOUT", "&About...").c_str());
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, UINT_PTR(device), text("IDM_MENU_POPUPFILE", "Device(&D)").c_str());
    AppendMenu(bar, MF_POPUP, UINT_PTR(view), text("IDM_MENU_POPUPVIEW", "View(&V)").c_str());
    AppendMenu(bar, MF_POPUP, UINT_PTR(help), text("IDM_MENU_POPUPHELP", "Help(&H)").c_str());
    orvia::common::ReplaceMenuBar(m_hWnd, bar);
}

// Turns a wanted client size into a window size, counting the menu bar. The adjusted left and top
// are negative, hence the subtractions: a client 400 wide with borders of 3 gives -3 to 403, a
// width of 406.
void CMainFrame::fitClient(SIZE client) {
    RECT r{0, 0, client.cx, client.cy};
    AdjustWindowRectEx(&r, GetStyle(), TRUE, GetExStyle());
    SetWindowPos(nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMainFrame::switchToLargeView() {
    if (m_fullShown) {
        return;
    }
    m_small->ShowWindow(SW_HIDE);
    m_full->ShowWindow(SW_SHOW);
    m_fullShown = true;
    m_full->fitFrame();
    // The menu is rebuilt after m_fullShown has changed, so that Switch View names the other view.
    buildMenu();
}

void CMainFrame::switchToSmallView() {
    if (!m_fullShown) {
        return;
    }
    m_full->ShowWindow(SW_HIDE);
    m_small->ShowWindow(SW_SHOW);
    m_fullShown = false;
    m_small->fitFrame();
    buildMenu();
}

// ---- refresh threads ----

void CMainFrame::startThreads() {
    m_stop = false;
    // Counts the loops that have not ended, so it must match the number of threads below, and is
    // set before they start so that an early end is not overwritten.
    m_running = 2;
    m_statusThread = std::thread([this] { refreshLoop(true); });
    m_suppliesThread = std::thread([this] { refreshLoop(false); });
}

// Returns true when the interval has passed and false as soon as a stop is asked for. A negative
// setting counts as 0, which means no pause.
bool CMainFrame::waitInterval(int seconds) {
    std::unique_lock lock(m_waitLock);
    return !m_wake.wait_for(lock, std::chrono::seconds(std::max(seconds, 0)),
                            [this] { return m_stop.load(); });
}

// Body of both threads; status picks which results, busy flag, slot and message a round uses. A
// round that finds the busy flag taken fetches nothing and tries again after the usual interval.
void CMainFrame::refreshLoop(bool status) {
    StatusResults& results = m_app.results();
    STATAPI_DEVICE device = m_app.device(); // the thread's own copy
    while (!m_stop) {
        const bool taken = status ? results.tryStatusBusy() : results.tryTonerBusy();
        if (taken) {
            // The busy flag covers only reading the current set, from which the sizes for the next
            // fetch come. It is released before the fetch, so the window's thread can use the
            // results while the device is being asked.
            SetPtr sizes = sizesOf(results.current(status ? Kind::Status : Kind::TonerTray).get());
            ConstSetPtr options = status ? results.current(Kind::Options) : nullptr;
            status ? results.releaseStatusBusy() : results.releaseTonerBusy();
            SetPtr set = status ? fetchStatusSet(results.api(), device, sizes.get(), options.get())
                                : fetchSet(results.api(), Kind::TonerTray, device, sizes.get());
            if (!m_stop && m_hWnd) {
                {
                    // The lock covers the move alone and is released before the send: the window's
                    // handler takes the same lock and would otherwise block until the send timed
                    // out.
                    std::lock_guard lock(m_handoffLock);
                    (status ? m_statusHandoff : m_suppliesHandoff) = std::move(set);
                }
                DWORD_PTR answer = 0;
                // Bounded, so that a closing frame is never waited for without end.
                SendMessageTimeout(m_hWnd, status ? WM_STATWATCH_REFRESH : WM_STATWATCH_SUPPLIES, 0,
                                   0, SMTO_ABORTIFHUNG, 5000, &answer);
            }
        }
        // Updatetime is read again each round, so a changed setting counts from the next wait on;
        // without one, status is fetched every 10 seconds.
        const int seconds =
            status ? m_app.profile().readInt("Setting", "Updatetime", 10) : kSuppliesSeconds;
        if (!waitInterval(seconds)) {
            break;
        }
    }
    --m_running;
}

// Called from closing, from destruction of the window and from the destructor; once a thread has
// been joined, a later call finds it no longer joinable and passes over it.
void CMainFrame::stopThreads() {
    {
        // The flag is set under the lock the waiting loops use. Otherwise a loop could test it,
        // miss the notification just before falling asleep, and sleep out its whole interval.
        std::lock_guard lock(m_waitLock);
        m_stop = true;
    }
    m_wake.notify_all();
    // A thread may be in its send to this window: keep serving messages while waiting.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    while (m_running > 0 && std::chrono::steady_clock::now() < end) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (std::thread* t : {&m_statusThread, &m_suppliesThread}) {
        if (t->joinable()) {
            m_running > 0 ? t->detach() : t->join();
        }
    }
}

// ---- MonitorWindow ----

bool CMainFrame::visible() const {
    return IsWindowVisible();
}

// Making the window topmost and then not topmost again lifts it over other windows without pinning
// it there.
void CMainFrame::showForError() {
    ShowWindow(SW_SHOW);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CMainFrame::restore() {
    if (::IsIconic(m_hWnd)) {
        ShowWindow(SW_RESTORE);
    }
}

void CMainFrame::hide() {
    ShowWindow(SW_HIDE);
}

void CMainFrame::postClose() {
    PostMessage(WM_CLOSE);
}

// Both views are redrawn, the hidden one too, so that it is current when the user switches to it.
// The check covers calls made before the views exist.
void CMainFrame::statusChanged() {
    if (m_full && m_small) {
        m_full->showStatus();
        m_small->showStatus();
    }
    updateTrayIcon();
}

void CMainFrame::deviceOffline() {
    if (m_full && m_small) {
        m_full->showAllPages();
        m_small->showStatus();
    }
    updateTrayIcon();
}

void CMainFrame::deviceOnline() {
    if (m_full && m_small) {
        m_full->refetchAllPages();
        m_small->showStatus();
    }
}

void CMainFrame::suppliesChanged() {
    if (m_full) {
        m_full->showStatusPage();
    }
}

void CMainFrame::playWarningSound() {
    HRSRC found = FindResource(nullptr, MAKEINTRESOURCE(kWarningSoundId), "WAVE");
    const void* wave = found ? LockResource(LoadResource(nullptr, found)) : nullptr;
    if (wave != nullptr) {
        // SND_ASYNC returns while the sound is still playing from this memory, so the wave must
        // stay in place; it is part of the program's own data. SND_NODEFAULT keeps the system's
        // default sound from replacing it.
        sndPlaySound(static_cast<LPCSTR>(wave), SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
    }
}

// ---- icon ----

int CMainFrame::statusIcon() const {
    ConstSetPtr set = m_app.results().current(Kind::Status);
    if (!set || set->arrays[status_array::kStatus].valid() == 0) {
        return 150;
    }
    switch (set->arrays[status_array::kStatus].at<STATAPI_STATUS>(0).status) {
    case -1:
        return 150;
    case 0:
        return 148;
    case 1:
    case 2:
    case 3:
        return 146;
    case 4:
        return 145;
    case 5:
        return 132;
    case 6:
        return 143;
    default:
        return 148;
    }
}

void CMainFrame::setIcon(bool add) {
    if (add) {
        // Once m_closing is set no icon is added, so a hide during closing cannot bring it back.
        if (m_iconShown || m_closing || !m_app.results().tryStatusBusy()) {
            return;
        }
        m_tray = NOTIFYICONDATA{};
        m_tray.cbSize = sizeof m_tray;
        m_tray.hWnd = m_hWnd;
        m_tray.uID = kTrayId;
        m_tray.uFlags = NIF_MESSAGE | NIF_ICON;
        m_tray.uCallbackMessage = WM_STATWATCH_TRAYICON;
        m_tray.hIcon = LoadIcon(nullptr, MAKEINTRESOURCE(statusIcon()));
        // The structure was zeroed above and strncpy stops one byte short of the field, so the tip
        // stays terminated.
        const std::string tip = m_app.deviceTitle().substr(0, 63);
        if (!tip.empty()) {
            m_tray.uFlags |= NIF_TIP;
            std::strncpy(m_tray.szTip, tip.c_str(), sizeof m_tray.szTip - 1);
        }
        Shell_NotifyIcon(NIM_ADD, &m_tray);
        m_iconShown = true;
        m_app.results().releaseStatusBusy();
    } else if (m_iconShown) {
        // The icon is found by the window and id kept in m_tray since it was added.
        Shell_NotifyIcon(NIM_DELETE, &m_tray);
        m_iconShown = false;
    }
}

// Changes only the picture in the kept m_tray; the tip and callback message go along unchanged.
void CMainFrame::updateTrayIcon() {
    if (!m_iconShown || !m_app.results().tryStatusBusy()) {
        return;
    }
    m_tray.hIcon = LoadIcon(nullptr, MAKEINTRESOURCE(statusIcon()));
    Shell_NotifyIcon(NIM_MODIFY, &m_tray);
    m_app.results().releaseStatusBusy();
}

// Open and Exit, for the icon's right button, at the pointer.
void CMainFrame::trayMenu() {
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, kCmdOpen, m_app.text(903).c_str());
    AppendMenu(menu, MF_STRING, kCmdExit, m_app.text(904).c_str());
    // The window is brought to the foreground before the menu opens, because otherwise the menu
    // would not close when the user clicks elsewhere. The choice comes back as WM_COMMAND and ends
    // in onCommand.
    POINT at{};
    ::GetCursorPos(&at);
    ::SetForegroundWindow(m_hWnd);
    ::TrackPopupMenu(menu, TPM_LEFTALIGN, at.x, at.y, 0, m_hWnd, nullptr);
    DestroyMenu(menu);
}

// ---- messages ----

void CMainFrame::onCommand(UINT id) {
    MonitorView* view = shownView();
    switch (id) {
    case kCmdSearch:
        // The menu leaves Search out when it is hidden; the check covers the command arriving some
        // other way.
        if (!m_app.hideSearch()) {
            m_app.startDeviceList();
        }
        break;
    case kCmdHelp:
        m_app.openHelp();
        break;
    case kCmdExit:
        PostMessage(WM_CLOSE);
        break;
    case kCmdSwitchView:
        m_fullShown ? switchToSmallView() : switchToLargeView();
        break;
    case kCmdRefresh:
        view->refreshCurrentPage();
        break;
    case kCmdOpen:
        ShowWindow(SW_SHOW);
        restore();
        break;
    case kCmdNextTime:
        view->toggleNextTime();
        break;
    case kCmdEditUrl:
        view->editUrl();
        break;
    case kCmdTrapViewer:
        m_app.startTrapViewer();
        break;
    case kCmdAbout: {
        CAboutDlg about(m_app, this);
        // The flag must be cleared on each way out of DoModal, which returns only when the box is
        // closed.
        m_app.setModalDialog(true);
        about.DoModal();
        m_app.setModalDialog(false);
        break;
    }
    default:
        break;
    }
}

// Runs for WM_CLOSE and again for WM_DESTROY, so each step must bear repeating. m_closing is set
// first because stopThreads dispatches messages, whose handlers must already see it.
void CMainFrame::onClose() {
    m_closing = true;
    setIcon(false);
    KillTimer(kTimerTopmost);
    stopThreads();
}

LRESULT CMainFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The test for 0 keeps an unregistered command from matching message 0. Only the low word of
    // lParam counts: 0x00020001 closes the window, 0x00020002 is swallowed without effect.
    if (m_commandMessage != 0 && msg == m_commandMessage) {
        if (wParam == 1 && LOWORD(lParam) == 1) {
            PostMessage(WM_CLOSE);
        }
        return 0;
    }
    switch (msg) {
    case WM_CREATE: {
        // The base class sets up the frame before onCreate adds the menu and child views to it.
        const LRESULT r = CFrameWnd::WindowProc(msg, wParam, lParam);
        onCreate();
        return r;
    }
    case WM_TIMER:
        if (wParam == kTimerTopmost) {
            KillTimer(kTimerTopmost);
            ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            return 0;
        }
        break;
    case WM_STATWATCH_WAKEUP:
        m_app.results().fetchStatus();
        return 0;
    case WM_STATWATCH_REFRESH:
    case WM_STATWATCH_SUPPLIES: {
        SetPtr set;
        {
            std::lock_guard lock(m_handoffLock);
            // Moving the set out empties the slot, and the update runs after the lock is released,
            // so the threads are not held up by redrawing.
            set = std::move(msg == WM_STATWATCH_REFRESH ? m_statusHandoff : m_suppliesHandoff);
        }
        msg == WM_STATWATCH_REFRESH ? m_app.results().updateStatus(std::move(set))
                                    : m_app.results().updateTonerTray(std::move(set));
        return 1;
    }
    case WM_STATWATCH_TRAYICON:
        if (lParam == WM_LBUTTONDOWN || lParam == WM_LBUTTONDBLCLK) {
            ShowWindow(SW_SHOW);
            restore();
        } else if (lParam == WM_RBUTTONDOWN) {
            trayMenu();
        }
        return 0;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of this wParam itself, so they are masked off: 0xF022
        // still counts as 0xF020. Minimizing hides the window, and the WM_SHOWWINDOW that follows
        // adds the tray icon.
        if ((wParam & 0xFFF0) == kSysMinimize) {
            ShowWindow(SW_HIDE);
            return 0;
        }
        break;
    case WM_SHOWWINDOW:
        // wParam is 0 when the window is being hidden, so hiding adds the icon and showing removes
        // it.
        setIcon(!wParam);
        break;
    case WM_COMMAND:
        // Menu commands carry no window handle in lParam; notifications from controls do, and go
        // to the base class.
        if (lParam == 0) {
            onCommand(LOWORD(wParam));
            return 0;
        }
        break;
    case WM_CLOSE:
        onClose();
        break;
    case WM_DESTROY:
        // However the window goes, no refresh thread outlives it: the status service is freed
        // at the application's exit.
        onClose();
        break;
    default:
        break;
    }
    return CFrameWnd::WindowProc(msg, wParam, lParam);
}

} // namespace orvia::monitor::statwatch

namespace {
// The program's resources beyond its templates: the warning sound.
const DataResource kProgramData[] = {
    {"WAVE", orvia::monitor::statwatch::kWarningSoundId, kWarningSound}};
// The data entry's type and id must stay the ones playWarningSound passes to FindResource, or no
// sound is played.
const ResourceBundle kProgramResources{{}, {}, {}, {}, {}, kProgramData};
} // namespace

ORVIA_RESOURCE_BUNDLE(kProgramResources)
