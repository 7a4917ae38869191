// The frame's command table and tray. The help commands go to the launcher's help file.
#include "launcher/hubstart/ui/main_frame.h"

#include "launcher/hubstart/device_choice.h"
#include "launcher/hubstart/launcher_settings.h"
#include "launcher/hubstart/texts.h"
#include "launcher/hubstart/ui/skin_art.h"
#include "launcher/hubstart/ui/splash_about.h"
#include "platform/base/process.h"
#include "platform/window/message.h"
#include "platform/window/remote_messages.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace orvia::launcher {
namespace {

// Runs the launcher's top-level window. WM_CREATE shows the splash, then makes the view; from then
// on commands arrive as WM_COMMAND, and onCommand either handles them here or passes them to
// launch, which looks the id up in the view's item tables. Changes of page, device, tray state or
// settings go through RebuildView, which destroys the view's window and makes a new one on the
// same view object. The view holds the tray state, page and device name, and WM_DESTROY hands the
// tray state and device name to the launcher settings.
constexpr UINT kHelpContextCommand = 0x000F;

} // namespace

CMainFrame::CMainFrame(LauncherContext& context) : m_context(context) {}

CMainFrame::~CMainFrame() = default;

BOOL CMainFrame::CreateFrame() {
    WNDCLASS wc{};
    // The class is registered once as a renamed copy of the framework's frame class; a later call
    // finds it already there. If the framework's class cannot be found either, there is nothing to
    // copy and no window is made.
    if (!GetClassInfo(nullptr, kFrameClass, &wc)) {
        if (!GetClassInfo(nullptr, "AfxFrameOrView", &wc)) {
            return FALSE;
        }
        wc.lpszClassName = kFrameClass;
        RegisterClass(&wc);
    }
    // No caption, frame or border: the skin draws the window; classic mode adds the caption.
    DWORD style = (WS_OVERLAPPEDWINDOW & ~(WS_CAPTION | WS_THICKFRAME | WS_BORDER)) | WS_POPUP;
    std::string title = launcherText(m_context.texts, 120);
    return Create(kFrameClass, title.c_str(), style);
}

bool CMainFrame::RebuildView(int trayState, int page) {
    if (m_view && m_view->m_hWnd) {
        // Just the window is destroyed; the view object stays and keeps its device name and item
        // tables. If the window cannot be destroyed, the state and page are left as they were.
        SetForegroundWindow(m_view->m_hWnd);
        if (!m_view->DestroyWindow()) {
            return false;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // State, page and mode must be set before CreateView, because the buttons pick their pictures
    // from them while they are being created.
    m_view->SetTrayState(trayState);
    m_view->SetPage(page);
    m_view->ReadUIMode();
    if (!m_view->CreateView()) {
        return false;
    }
    // With tray state 1 the new view is neither shown nor focused, so a rebuild does not bring up
    // the launcher while it sits in the tray.
    if (trayState != 1) {
        m_view->ShowWindow(SW_SHOW);
        m_view->SetFocus();
        m_view->SendMessage(WM_ACTIVATE, 0, reinterpret_cast<LPARAM>(m_hWnd));
    }
    return true;
}

void CMainFrame::SetTrayIcon(bool add) {
    if (add) {
        m_tray = NOTIFYICONDATA{};
        m_tray.cbSize = sizeof m_tray;
        m_tray.hWnd = m_hWnd;
        m_tray.uID = 1;
        m_tray.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        m_tray.uCallbackMessage = WM_TRAYNOTIFY;
        m_tray.hIcon = LoadIcon(nullptr, MAKEINTRESOURCE(IDI_MAINFRAME));
        std::string tip = launcherText(m_context.texts, 120);
        // The structure was zeroed above and the copy stops one byte short of the buffer, so a tip
        // that is too long is cut and still ends in a zero.
        std::strncpy(m_tray.szTip, tip.c_str(), sizeof m_tray.szTip - 1);
        Shell_NotifyIcon(NIM_ADD, &m_tray);
    } else {
        // The shell finds the icon by window and uID, so m_tray must still hold the values it was
        // added with.
        Shell_NotifyIcon(NIM_DELETE, &m_tray);
    }
}

void CMainFrame::selectDevice() {
    std::string oldDevice = m_view->deviceName();
    std::string oldDriver, newDriver;
    QueryPrinterDriver(oldDevice.c_str(), &oldDriver);
    std::string chosen;
    // In the tray the frame is hidden and disabling it would not stop clicks on the icon, so
    // m_trayClicks is set to 0 while the dialog is open. Otherwise the frame is disabled, then
    // enabled and brought to the front again.
    if (m_view->trayState() == 1) {
        m_trayClicks = 0;
        chosen = ChooseLauncherDevice({oldDevice, m_context.commandLineDevice},
                                      &m_context.installedCount);
        m_trayClicks = 1;
    } else {
        EnableWindow(FALSE);
        chosen = ChooseLauncherDevice({oldDevice, m_context.commandLineDevice},
                                      &m_context.installedCount);
        EnableWindow(TRUE);
        SetForegroundWindow(m_hWnd);
    }
    QueryPrinterDriver(chosen.c_str(), &newDriver);
    bool oldLan = IsLanDevice(oldDevice.c_str());
    bool newLan = IsLanDevice(chosen.c_str());
    m_view->SetDeviceName(chosen);
    // The item tables and the view are rebuilt when the driver or the LAN property differs. Two
    // devices with the same driver and the same kind of connection change just the stored name.
    if (oldDriver != newDriver || oldLan != newLan) {
        // The tables come first, since the buttons look themselves up in them while the view is
        // rebuilt.
        m_view->items().BuildItemTables(chosen);
        RebuildView(m_view->trayState(), m_view->page());
    }
}

void CMainFrame::about() {
    if (m_view->trayState() == 1) {
        m_trayClicks = 0;
        CSplashAboutWnd::ShowSplashAbout(m_context, this, 2);
        m_trayClicks = 1;
    } else {
        EnableWindow(FALSE);
        CSplashAboutWnd::ShowSplashAbout(m_context, this, 2);
        EnableWindow(TRUE);
        SetForegroundWindow(m_hWnd);
    }
}

void CMainFrame::launch(UINT id) {
    CItemLauncher& items = m_view->items();
    const std::string device = m_view->deviceName();
    // The main items are searched before the utility items, whichever page is showing, and the
    // first match ends the search. An id found in neither table does nothing.
    for (const LAUNCH_ITEM& item : items.mainItems()) {
        if (UINT(item.commandId) == id) {
            // Command 507 starts no program: it turns the view to page 1. The tray state is kept.
            if (id == 507) {
                RebuildView(m_view->trayState(), 1);
            } else {
                items.LaunchItem(m_hWnd, item.item, 0, device);
            }
            return;
        }
        if (item.child && UINT(item.child->commandId) == id) {
            items.LaunchItem(m_hWnd, item.item, 1, device);
            return;
        }
    }
    for (const LAUNCH_ITEM& item : items.utilityItems()) {
        if (UINT(item.commandId) == id) {
            items.LaunchItem(m_hWnd, item.item, 0, device);
            return;
        }
        if (item.child && UINT(item.child->commandId) == id) {
            items.LaunchItem(m_hWnd, item.child->item, 1, device);
            return;
        }
    }
}

void CMainFrame::onCommand(UINT id) {
    switch (id) {
    case ID_CLOSE:
        // Leaving from the tray removes the icon first, while the window it belongs to still
        // exists. The rebuild with state 0 comes before DestroyWindow because WM_DESTROY reads the
        // tray state from the view.
        if (m_view->trayState() == 1) {
            SetTrayIcon(false);
            RebuildView(0, m_view->page());
        }
        DestroyWindow();
        PostQuitMessage(0);
        return;
    case ID_TASKTRAY:
        m_view->SetTrayState(1);
        ShowWindow(SW_HIDE);
        SetTrayIcon(true);
        return;
    case ID_RESTORE:
        // Buttons created in the tray state load no pictures, so the view has to be rebuilt with
        // state 0; showing the frame again would not be enough.
        RebuildView(0, m_view->page());
        ShowWindow(SW_SHOW);
        SetTrayIcon(false);
        return;
    case ID_MINIMIZE:
        ShowWindow(SW_MINIMIZE);
        return;
    case ID_USAGE_TIPS:
        if (m_context.help) {
            m_context.help->ShowHelpFile(m_hWnd, kHelpContextCommand, 10050, nullptr);
        }
        return;
    case ID_HELP:
        if (m_context.help) {
            m_context.help->ShowHelpFile(m_hWnd, kHelpContextCommand, 0x20003, nullptr);
        }
        return;
    case ID_HELP_MENU:
        m_view->SendMessage(WM_COMMAND, ID_HELP_MENU, 0);
        return;
    case ID_DEVICE_SELECT:
        selectDevice();
        return;
    case ID_BACK_TO_MAIN:
        RebuildView(m_view->trayState(), 0);
        return;
    case ID_ABOUT:
        about();
        return;
    default:
        launch(id);
        return;
    }
}

LRESULT CMainFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: {
        // This call runs its own message loop and returns when the splash has closed. Messages for
        // the frame are dispatched meanwhile, with m_view still null, which is why other cases
        // test it.
        CSplashAboutWnd::ShowSplashAbout(m_context, this, 1);
        if (CFrameWnd::WindowProc(msg, wParam, lParam) == -1) {
            return -1;
        }
        m_view = std::make_unique<CLauncherView>(m_context, this);
        // Returning -1 from WM_CREATE makes the creation of the frame fail.
        if (!m_view->CreateView()) {
            return -1;
        }
        // The settings program's notice; nothing else of the launcher's comes from outside.
        orvia::window::acceptRemoteMessage(m_hWnd, WM_SETTINGS_CHANGED);
        return 0;
    }
    case WM_SETFOCUS:
        if (m_view && m_view->m_hWnd) {
            m_view->SetFocus();
        }
        return 0;
    case WM_DESTROY:
        RemoveProp(m_hWnd, kInstanceProperty);
        if (m_view) {
            SetLaunchType(m_view->trayState());
            SetDeviceName(m_view->deviceName());
        }
        break;
    case WM_SIZE:
        // The view object can exist without a window, for example in the middle of a rebuild, so
        // both are tested.
        if (m_view && m_view->m_hWnd) {
            RECT client{};
            GetClientRect(&client);
            m_view->MoveWindow(0, 0, client.right, client.bottom);
        }
        break;
    case WM_COMMAND: {
        UINT id = LOWORD(wParam);
        // Both ends of the range belong to the launcher: 500 and 536 go to onCommand, 499 and 537
        // to the base class.
        if (id >= 500 && id <= 536 && m_view) {
            onCommand(id);
            return 0;
        }
        break;
    }
    case WM_TRAYNOTIFY:
        if (m_trayClicks) {
            if (lParam == WM_LBUTTONUP) {
                // Posted, not sent, so the rebuild starts after this notification has been dealt
                // with.
                PostMessage(WM_COMMAND, ID_RESTORE, 0);
            } else if (lParam == WM_RBUTTONUP && m_view) {
                POINT at{0, 0};
                m_view->ShowPopupMenu(2, at);
            }
        }
        return 0;
    case WM_SETTINGS_CHANGED:
        if (m_view) {
            int page = m_view->page();
            // The view is built on the other page and then on its own again: from page 0 it goes
            // to 1 and back to 0. Each rebuild reads the UI mode anew.
            RebuildView(m_view->trayState(), page == 0 ? 1 : 0);
            RebuildView(m_view->trayState(), page);
        }
        return 0;
    default:
        break;
    }
    return CFrameWnd::WindowProc(msg, wParam, lParam);
}

} // namespace orvia::launcher
