// linkhost's start, its main window and the stop: one instance per session, a hidden window
// that relays the clients' requests and takes device notices, and the worker behind it.
#include "devicelink/linkhost/linkhost.h"

#include "devicelink/linkhost/device_notice.h"
#include "devicelink/linkhost/log_window.h"
#include "devicelink/linkhost/model_test.h"
#include "devicelink/linkhost/relay.h"
#include "devicelink/trace/trace.h"
#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/module.h"
#include "platform/base/system.h"
#include "platform/kernel/sync_objects.h"
#include "platform/usb/usb_device.h"
#include "platform/window/message.h"
#include "platform/window/remote_messages.h"
#include "platform/window/termination.h"
#include "platform/window/window.h"

#include "platform/mfc/control.h"
#include "platform/mfc/offscreen.h"

#include <QApplication>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace orvia::linkhost {

namespace {

constexpr UINT WM_DEVMAN_FLUSHLOG = 0x501;
constexpr UINT WM_DEVMAN_INITIAL = 0x502;
constexpr UINT WM_WTSSESSION_CHANGE = 0x02B1;
constexpr WPARAM WTS_CONSOLE_CONNECT = 1;
constexpr WPARAM WTS_CONSOLE_DISCONNECT = 2;
constexpr UINT_PTR kArrivalTimer = 1;
constexpr UINT_PTR kSessionTimer = 2;

Linkhost* g_linkhost = nullptr;

constexpr WORD kSuiteVendorId = 0x2F6B;

// The system's device-interface registration: real USB devices of the suite's vendor are
// listed under the still-image class key as they come and go, and the window gets the
// arrival or removal notice of each, as it gets those the simulated device broadcasts.
HANDLE registerStillImageNotices(Linkhost& host) {
    static int token;
    host.usbMonitor =
        orvia::usb::HotplugMonitor::start(kSuiteVendorId, [](const orvia::usb::HotplugEvent& e) {
            orvia::usb::publishLibusbDevices();
            std::string record = deviceInterfaceRecord(kStillImageClass, e.interfaceName);
            if (HWND hwnd = current().window) {
                // A short wait: the stop waits for this thread while it serves no messages.
                SendMessageWithData(hwnd, WM_DEVICECHANGE,
                                    e.arrived ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE, 0,
                                    record.data(), record.size(), 1000, nullptr);
            }
        });
    return &token;
}

bool isWindows98OrMe() {
    OSVERSIONINFO v{};
    v.dwOSVersionInfoSize = sizeof v;
    GetVersionEx(&v);
    return v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && v.dwMajorVersion == 4 &&
           v.dwMinorVersion > 0;
}

void trySessionNotification(Linkhost& host) {
    HMODULE wts = LoadLibrary("wtsapi32.dll");
    if (!wts) {
        return;
    }
    using Register = BOOL (*)(HWND, DWORD);
    auto reg = orvia::base::procAs<Register>(wts, "WTSRegisterSessionNotification");
    if (reg && reg(host.window, 0)) {
        FreeLibrary(wts);
        return;
    }
    FreeLibrary(wts);
    SetTimer(host.window, kSessionTimer, 1000, nullptr);
}

void devmanInitial(Linkhost& host) {
    if (HMODULE wts = LoadLibrary("wtsapi32.dll")) {
        FreeLibrary(wts);
        SetTimer(host.window, kSessionTimer, 1000, nullptr);
    }
    if (!host.deviceNotification) {
        host.deviceNotification = registerStillImageNotices(host);
    }
    orvia::devman::createTable(&host.table);
    // The request mutex comes last: a client that has opened it takes linkhost as ready to
    // answer, so the channel listens and the worker runs before it exists. Without the
    // channel, clients reach the worker through the window's relay.
    if (host.table.present()) {
        host.requestSocket.open(host.hooks.requestTimeoutMs);
        host.worker.start(host);
    }
    if (host.worker.exists() && !host.requestMutex) {
        host.requestMutex = CreateMutex(nullptr, FALSE, kDevmanRequestMutex);
    }
    if (!host.deviceNotification || !host.table.present() || !host.requestMutex ||
        !host.worker.exists()) {
        PostMessage(host.window, WM_CLOSE, 0, 0);
    }
}

void stop(Linkhost& host) {
    if (host.stopped) {
        return;
    }
    host.stopped = true;
    host.stopping = true;
    host.requestSocket.stopping();
    host.worker.finish();
    if (!host.worker.running()) {
        host.requestSocket.close(); // callers still waiting see linkhost gone
    }
    orvia::devman::TableView(host.table.view).freeAllSlots();
    if (host.requestMutex) {
        CloseHandle(host.requestMutex);
        host.requestMutex = nullptr;
    }
    orvia::devman::closeTable(&host.table);
    host.usbMonitor.reset();
    host.deviceNotification = nullptr;
    if (HMODULE wts = LoadLibrary("wtsapi32.dll")) {
        using Unregister = BOOL (*)(HWND);
        if (auto unreg = orvia::base::procAs<Unregister>(wts, "WTSUnRegisterSessionNotification")) {
            unreg(host.window);
        }
        FreeLibrary(wts);
    }
}

void deviceChange(Linkhost& host, WPARAM event, LPARAM lParam) {
    if (!host.deviceNotification) {
        return;
    }
    std::span<const std::byte> record = InSendMessageData();
    if (record.empty() && lParam) {
        // Sent from our own process with the record's address.
        auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
        record = {reinterpret_cast<const std::byte*>(header), header->dbch_size};
    }
    switch (noticeAction(event, record, modelInfoPath())) {
    case NoticeAction::Detect:
        devmanTrace(true, "DEVICE: arrival");
        if (isWindows98OrMe()) {
            SetTimer(host.window, kArrivalTimer, 500, nullptr);
        } else {
            host.worker.postCommand(WM_DEVMAN_DETECT);
        }
        break;
    case NoticeAction::Release:
        devmanTrace(true, "DEVICE: removal");
        host.worker.postCommand(WM_DEVMAN_RELEASE);
        break;
    case NoticeAction::None:
        break;
    }
}

LRESULT CALLBACK mainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Linkhost& host = current();
    switch (msg) {
    case WM_CREATE:
        host.window = hwnd;
        // Clients' requests and trace texts come from other processes, their data with them;
        // the window's other messages of its own come from linkhost alone.
        window::acceptRemoteMessage(hwnd, WM_DEVMAN_REQUEST);
        window::acceptRemoteMessage(hwnd, WM_DEVMAN_DEBUGTEXT);
        createLogWindow(host);
        PostMessage(hwnd, WM_DEVMAN_INITIAL, 0, 0);
        return 0;
    case WM_DEVMAN_REQUEST:
        return relayRequest(host, lParam);
    case WM_DEVMAN_INITIAL:
        devmanInitial(host);
        return 0;
    case WM_DEVMAN_FLUSHLOG:
        flushLog(host);
        return 0;
    case WM_DEVMAN_DEBUGTEXT:
        return receiveDebugText(host, wParam, lParam);
    case WM_COPYDATA:
        // Data and notices from the LAN manager (the window layer passes only the user's own
        // processes, with the data marshalled).
        if (auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            copy && host.hooks.copyData) {
            host.hooks.copyData(copy->dwData, static_cast<const BYTE*>(copy->lpData), copy->cbData);
        }
        return 0;
    case WM_DEVICECHANGE:
        deviceChange(host, wParam, lParam);
        return TRUE;
    case WM_WTSSESSION_CHANGE:
        if (wParam == WTS_CONSOLE_CONNECT) {
            host.worker.postCommand(WM_DEVMAN_DETECT);
        } else if (wParam == WTS_CONSOLE_DISCONNECT) {
            host.worker.postCommand(WM_DEVMAN_RELEASE);
        }
        return 0;
    case WM_TIMER:
        if (wParam == kArrivalTimer) {
            host.worker.postCommand(WM_DEVMAN_DETECT);
            KillTimer(hwnd, kArrivalTimer);
        } else if (wParam == kSessionTimer) {
            KillTimer(hwnd, kSessionTimer);
            trySessionNotification(host);
        }
        return 0;
    case WM_COMMAND:
        return logCommand(host, wParam, lParam);
    case WM_SIZE:
        layoutLog(host);
        return 0;
    case WM_SETFOCUS:
        if (host.logEdit) {
            SetFocus(host.logEdit);
        }
        return 0;
    case WM_QUERYENDSESSION:
        return 1;
    case WM_ENDSESSION:
    case WM_DESTROY:
        stop(host);
        return 0;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_NCDESTROY:
        host.window = nullptr;
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

int runMainWindow() {
    WNDCLASS wc{};
    wc.lpfnWndProc = mainWindowProc;
    wc.cbClsExtra = 4;
    wc.cbWndExtra = 4;
    wc.lpszClassName = kLinkhostWindowClass;
    if (!RegisterClass(&wc)) {
        return 0;
    }
    HWND hwnd = CreateWindow(kLinkhostWindowClass, logWindowTitle("").c_str(), WS_OVERLAPPEDWINDOW,
                             0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    if (!hwnd) {
        return 0;
    }
    ShowWindow(hwnd, SW_HIDE);
    // SIGINT keeps its default: an interrupted linkhost ends at once.
    window::closeOnTerminationSignals(hwnd, {SIGTERM, SIGHUP});
    window::closeWhenSysrootGone(hwnd);

    MSG msg{};
    while (GetMessage(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return 0;
}

} // namespace

LONG unavailableHandler(const DEVMANREQUEST&, std::span<std::byte>, DWORD) {
    return DEVMAN_ERR_UNAVAILABLE;
}

Linkhost::Linkhost(Hooks h)
    : hooks(std::move(h)), devices(
                               [this](BYTE application, BYTE event, const BYTE* data, BYTE length,
                                      const USB_DEVICE_ID& device) {
                                   usbEvent(application, event, data, length, device);
                               },
                               [this] { worker.postCommand(WM_DEVMAN_DETECT); }) {}

void Linkhost::usbEvent(BYTE application, BYTE event, const BYTE* data, BYTE length,
                        const USB_DEVICE_ID& device) {
    logLine("USB EVENT: app=" + std::to_string(application) + " event=" + std::to_string(event) +
            " length=" + std::to_string(length) + "\n");
    if (hooks.deviceEvent) {
        hooks.deviceEvent(application, event, data, length, device);
    }
}

void Linkhost::logLine(const std::string& text) {
    if (log.append(text) && window) {
        PostMessage(window, WM_DEVMAN_FLUSHLOG, 0, 0);
    }
}

Linkhost& current() {
    return *g_linkhost;
}

int runLinkhost(int argc, char** argv, Hooks hooks) {
    // Without a display the window stays offscreen, where nobody can answer a dialog.
    bool offscreen = orvia::mfc::useOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    if (offscreen) {
        orvia::mfc::answerDialogsWithoutAPerson();
    }
    orvia::mfc::ensureMfc(); // the edit control and the menus are the MFC layer's
    HANDLE instance = CreateMutex(nullptr, TRUE, kLinkhostInstanceMutex);
    if (!instance || GetLastError() == ERROR_ALREADY_EXISTS) {
        if (instance) {
            CloseHandle(instance);
        }
        return 0;
    }
    // Lives until the process ends: a worker stuck in a device call may still reach it.
    g_linkhost = new Linkhost(std::move(hooks));
    int code = runMainWindow();
    ReleaseMutex(instance);
    CloseHandle(instance);
    std::fflush(stdout);
    if (g_linkhost->worker.running()) {
        _exit(code); // a worker that never came back must not run during the static clean-up
    }
    return code;
}

} // namespace orvia::linkhost
