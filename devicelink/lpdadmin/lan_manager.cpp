/*
 * Runs the main window's message loop work: it starts the servers, keeps this PC registered at the
 * devices and shuts everything down in order. Creating the window starts the request server and
 * then the LPD command thread, whose posted answer sets off the address watch, the first
 * registration and the first-lease timer. Later events such as an address change, new settings or
 * a resume from sleep mostly end in the same pair of steps, a release followed by a fresh start of
 * the registration. Hooks called by the workers post to the window or read the settings under a
 * lock.
 */
#include "devicelink/lpdadmin/lan_manager.h"

#include "devicelink/include/push_records.h"
#include "devicelink/lpdadmin/message_dialog.h"
#include "devicelink/lpdadmin/notice_dispatch.h"
#include "devicelink/lpdadmin/process_start.h"
#include "platform/base/timing.h"
#include "platform/mfc/control.h"
#include "platform/window/message.h"
#include "platform/window/remote_messages.h"
#include "platform/window/window.h"

namespace orvia::lpdadmin {

using namespace devlink;

namespace {

constexpr UINT PBT_APMRESUMECRITICAL = 6;
constexpr UINT PBT_APMRESUMESUSPEND = 7;
constexpr UINT PBT_APMRESUMESTANDBY = 8;

// The window procedure is a plain function and finds its object here. The constructor sets it and
// the destructor clears it, so only one manager can exist at a time.
LanManager* g_manager = nullptr;

// Until CreateWindow has returned, m_window is still null, so creation messages other than
// WM_CREATE go to the default procedure.
LRESULT CALLBACK managerWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
        // The neighbours' notices carry numbers only; the window's other messages (records by
        // address among them) come from this process alone. Taken from the moment the window
        // can be found: a neighbour sends its notice as soon as it finds the window, and one the
        // window does not take yet is refused and lost.
        orvia::window::acceptRemoteMessage(hwnd, WM_LPDMANAGER_DRVCHANGE);
        orvia::window::acceptRemoteMessage(hwnd, WM_SETTINGS_CHANGED);
        return 0;
    }
    if (g_manager && g_manager->window() == hwnd) {
        return g_manager->handle(msg, wParam, lParam);
    }
    if (g_manager && msg == WM_OLM_PUSHSERVE_CREATE) {
        return g_manager->handle(msg, wParam, lParam);
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

} // namespace

LanManager::LanManager(ManagerOptions options) : m_options(std::move(options)) {
    m_language = std::make_unique<ManagerLanguage>(
        m_options.languageIni.empty() ? programLanguageIni() : m_options.languageIni);
    m_settings = readManagerSettings(true);
    g_manager = this;
}

LanManager::~LanManager() {
    stop();
    g_manager = nullptr;
}

// Returns a copy, so the caller can use it without holding the lock.
ManagerSettings LanManager::settings() {
    std::lock_guard guard(m_settingsLock);
    return m_settings;
}

bool LanManager::create(bool& channelServed) {
    orvia::mfc::ensureMfc(); // the message dialogs are widgets
    WNDCLASS wc{};
    wc.lpfnWndProc = managerWindowProc;
    wc.lpszClassName = kManagerWindowClass;
    if (!RegisterClass(&wc)) {
        return false;
    }
    int left = GetSystemMetrics(SM_CXSCREEN) / 2 - 150;
    int top = GetSystemMetrics(SM_CYSCREEN) / 2 - 55;
    m_window = CreateWindow(kManagerWindowClass, kManagerWindowTitle,
                            WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, left, top, 300, 110, nullptr,
                            nullptr, nullptr, nullptr);
    if (!m_window) {
        return false;
    }
    // Sent rather than posted: pushserveCreate has finished when the call returns, so
    // m_channelServed is final when it is read below.
    SendMessage(m_window, WM_OLM_PUSHSERVE_CREATE, 0, 0);
    ShowWindow(m_window, SW_HIDE);
    channelServed = m_channelServed;
    return true;
}

// Builds the parts in the order they depend on each other: the LPD thread's hooks use
// m_registration without a null test, so the registration must exist before that thread starts. If
// the request server fails to start, neither is made and m_channelServed stays false.
void LanManager::pushserveCreate() {
    m_countOverReporting = false;
    m_requestServer = std::make_unique<RequestServer>(m_options.ports);
    if (!m_requestServer->start()) {
        return; // neither the channel nor pushserve
    }
    m_channelServed = true;
    RegistrationHooks hooks;
    hooks.settings = [this] { return settings(); };
    hooks.setLeaseTimer = [this](DWORD ms) {
        PostMessage(m_window, WM_OLM_SET_LEASE_TIMER, ms, 0);
    };
    hooks.countOverReporting = [this] { return m_countOverReporting.load(); };
    hooks.countOver = [this](const std::string& address) {
        // The message is on the heap because it crosses the queue; the WM_OLM_MESSAGE handler
        // takes ownership and frees it.
        PostMessage(m_window, WM_OLM_MESSAGE, 0, LPARAM(new ManagerMessage{3020, address}));
    };
    hooks.peersChanged = [this](std::vector<std::uint32_t> peers) {
        if (m_lpdThread) {
            m_lpdThread->setPeers(std::move(peers));
        }
    };
    hooks.printerAddresses = m_options.printerAddresses;
    hooks.commandPort = m_options.ports.command;
    m_registration = std::make_unique<Registration>(std::move(hooks));

    CommandThreadHooks thread;
    HWND window = m_window;
    thread.registerAnswer = [window](LONG result) {
        PostMessage(window, WM_OLM_REGISTER_ANSWER, WPARAM(result), 0);
    };
    thread.serversStopped = [window] { PostMessage(window, WM_OLM_SERVERS_STOPPED, 0, 0); };
    thread.serversResumed = [window] { PostMessage(window, WM_OLM_SERVERS_RESUMED, 0, 0); };
    thread.connectionTimeout = [this] { return settings().connectionTimeout; };
    thread.datagram = [this, window](const char* sender, const BYTE* datagram, std::size_t length) {
        NoticeHooks notice;
        notice.addressCheck = [window] { runAddressCheck(window); };
        notice.registrationEnabled = [this] { return settings().registrationEnabled; };
        notice.isPrinterAddress = [this](const std::string& a) {
            return m_registration->isPrinterAddress(a);
        };
        notice.registerAt = [this](const std::string& a) { return m_registration->registerAt(a); };
        notice.addRegistered = [this](const std::string& a) { m_registration->addRegistered(a); };
        notice.wait = [](DWORD ms) { Sleep(ms); };
        notice.notifyLinkhost = [this](ULONG_PTR dwData, const void* data, DWORD size) {
            m_lpdThread->notifyLinkhost(dwData, data, size);
        };
        dispatchUdpNotice(notice, sender, datagram, length);
    };
    m_lpdThread = std::make_unique<LpdCommandThread>(m_window, std::move(thread));
    // Started only once m_lpdThread is set, because the notifyLinkhost hook goes through that
    // pointer.
    m_lpdThread->start();
}

void LanManager::stopAndRelease() {
    if (m_registration) {
        m_registration->stop();
    }
}

// Second half of a restart, after stopAndRelease. With registration switched off in the settings
// nothing starts again, so the PC stays released.
void LanManager::commonTail() {
    if (m_registration && settings().registrationEnabled) {
        m_registration->start();
    }
}

// Without force, settings that compare equal leave the running registration alone.
void LanManager::rereadSettings(bool force) {
    ManagerSettings fresh = readManagerSettings(false);
    bool same = false;
    {
        std::lock_guard guard(m_settingsLock);
        same = fresh == m_settings;
        if (!force && same) {
            m_settings = fresh;
            return;
        }
    }
    // The release runs before the new settings are stored, so the registration's settings hook
    // still gives the old ones. The lock is not held here or at commonTail, because settings()
    // takes the same non-recursive mutex.
    stopAndRelease();
    {
        std::lock_guard guard(m_settingsLock);
        m_settings = fresh;
    }
    commonTail();
}

// Runs once; the destructor calls it again after a WM_CLOSE and returns at the flag. The address
// watch ends before the registration, and the registration before the LPD thread, which its
// peersChanged hook may still call.
void LanManager::stop() {
    if (m_stopped) {
        return;
    }
    m_stopped = true;
    for (auto& dialog : m_dialogs) {
        dialog->DestroyWindow();
    }
    m_dialogs.clear();
    m_addressWatch.stop();
    stopAndRelease();
    if (m_lpdThread) {
        m_lpdThread->stop();
    }
    if (m_requestServer) {
        m_requestServer->stop();
    }
}

void LanManager::openMessage(const ManagerMessage& message) {
    auto dialog = std::make_unique<CMessageDialog>(CWnd::FromHandle(m_window), *m_language,
                                                   message.textId, message.address);
    // A dialog that opens is kept until WM_OLM_DIALOG_CLOSED names it; one that does not is
    // destroyed on return.
    if (dialog->open()) {
        m_dialogs.push_back(std::move(dialog));
    }
}

LRESULT LanManager::handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_OLM_PUSHSERVE_CREATE:
        pushserveCreate();
        return 0;
    case WM_OLM_REGISTER_ANSWER: {
        LONG result = LONG(wParam);
        // Any other result starts neither the watch nor the timer, and no registration follows
        // from it.
        if (result == OLMREG_OK || result == OLMREG_KNOWN) {
            m_addressWatch.start(m_window, WM_OLM_ADDRESS_CHANGED);
            PostMessage(m_window, WM_OLM_REREGISTER, 0, 0);
            DWORD first = settings().firstLeaseTime;
            // Seconds become milliseconds: 5 gives 5000, while 0 stands for one minute.
            SetTimer(m_window, kFirstLeaseTimer, first == 0 ? 60000 : first * 1000, nullptr);
        }
        return 0;
    }
    case WM_OLM_MESSAGE: {
        // Ownership is taken before the test, so a message arriving after the stop is still freed.
        std::unique_ptr<ManagerMessage> message(reinterpret_cast<ManagerMessage*>(lParam));
        if (message && !m_stopped) {
            openMessage(*message);
        }
        return 0;
    }
    case WM_OLM_DIALOG_CLOSED:
        // The wParam is only compared with the stored pointers, never followed, so an unknown
        // value removes nothing.
        std::erase_if(m_dialogs, [&](const auto& d) { return WPARAM(d.get()) == wParam; });
        return 0;
    case WM_OLM_SET_LEASE_TIMER:
        SetTimer(m_window, kLeaseTimer, UINT(wParam), nullptr);
        return 0;
    case WM_OLM_ADDRESS_CHANGED:
        runAddressCheck(m_window);
        [[fallthrough]];
    case WM_OLM_REREGISTER:
    case WM_LPDMANAGER_DRVCHANGE:
        stopAndRelease();
        commonTail();
        return 0;
    case WM_OLM_SERVERS_STOPPED:
        KillTimer(m_window, kLeaseTimer);
        m_addressWatch.stop();
        return 0;
    case WM_OLM_SERVERS_RESUMED:
        runAddressCheck(m_window);
        m_addressWatch.start(m_window, WM_OLM_ADDRESS_CHANGED);
        // A short first interval brings the next lease pass about a second after the servers
        // resume; that pass then sets the regular interval.
        SetTimer(m_window, kLeaseTimer, 1000, nullptr);
        return 0;
    case WM_SETTINGS_CHANGED:
        rereadSettings(wParam != 0);
        return 0;
    case WM_POWERBROADCAST:
        if (wParam == PBT_APMRESUMECRITICAL || wParam == PBT_APMRESUMESUSPEND ||
            wParam == PBT_APMRESUMESTANDBY) {
            runAddressCheck(m_window);
            stopAndRelease();
            commonTail();
        }
        return 0;
    case WM_TIMER:
        // Every timer fires once.
        KillTimer(m_window, wParam);
        PostMessage(m_window, WM_COMMAND, wParam, 0);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kLeaseTimer) {
            ManagerSettings current = settings();
            if (current.autoUpdate == 1 && m_registration) {
                m_registration->pass();
                // Set again only after the pass, so a long pass does not collect further ticks.
                // When autoUpdate is not 1 the chain ends here, until another message sets the
                // timer.
                SetTimer(m_window, kLeaseTimer, leaseTimerMs(current), nullptr);
            }
        } else if (LOWORD(wParam) == kFirstLeaseTimer) {
            // Registrations before this timer run with the flag false; it is raised before the
            // reregistration is posted, so that one already sees it as true.
            m_countOverReporting = true;
            PostMessage(m_window, WM_OLM_REREGISTER, 0, 0);
        }
        return 0;
    case WM_CLOSE:
    case WM_ENDSESSION:
        // The workers stop while the window still exists, since their hooks post to it.
        stop();
        DestroyWindow(m_window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_PAINT:
        return 0;
    }
    return DefWindowProc(m_window, msg, wParam, lParam);
}

} // namespace orvia::lpdadmin
