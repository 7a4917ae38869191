// alertsvc: the trap relay as a service. "install" creates the service (automatic start, the
// program's own path) and starts it; "remove" stops and deletes it; without arguments the
// program runs as the service. One relay per machine: a second start (or install) ends at once.
#include "monitor/alertsvc/trap_relay.h"

#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/timing.h"
#include "platform/kernel/sync_objects.h"
#include "platform/service/own_service.h"
#include "platform/service/service.h"

#include "platform/base/usage.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr const char* kServiceName = "Arventa Trap Monitor Service";

SERVICE_STATUS_HANDLE g_statusHandle = nullptr;
std::atomic<DWORD> g_state{SERVICE_STOPPED};
std::atomic<HANDLE> g_stop{nullptr};
std::unique_ptr<orvia::monitor::relay::TrapRelay> g_relay;
std::atomic<bool> g_stopRequested{false};

std::filesystem::path ownPath() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec);
}

bool report(DWORD state, DWORD error, DWORD checkPoint, DWORD waitHint) {
    SERVICE_STATUS s{};
    s.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    s.dwCurrentState = state;
    // Pausing is not offered: a paused relay that went on relaying would tell the user wrong.
    s.dwControlsAccepted =
        state == SERVICE_START_PENDING ? 0 : SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN;
    s.dwWin32ExitCode = error;
    s.dwCheckPoint = checkPoint;
    s.dwWaitHint = waitHint;
    g_state = state;
    if (!SetServiceStatus(g_statusHandle, &s)) {
        // The service's main stops the relay once it wakes.
        if (g_stop) {
            SetEvent(g_stop);
        }
        return false;
    }
    return true;
}

void controlHandler(DWORD control) {
    switch (control) {
    case SERVICE_CONTROL_STOP:
        // Only the service's main touches the relay: it stops it when the event wakes it, or
        // at once when the stop came before it began to wait.
        report(SERVICE_STOP_PENDING, 0, 1, 5000);
        SetEvent(g_stop);
        return;
    case SERVICE_CONTROL_SHUTDOWN:
        return;
    default:
        report(g_state, 0, 0, 0);
    }
}

void serviceMain(DWORD, LPSTR*) {
    g_statusHandle = RegisterServiceCtrlHandler(kServiceName, controlHandler);
    if (!g_statusHandle) {
        return;
    }
    DWORD error = 0;
    g_stop = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    if (report(SERVICE_START_PENDING, 0, 1, 5000) && g_stop &&
        report(SERVICE_START_PENDING, 0, 2, 1000) && report(SERVICE_START_PENDING, 0, 3, 5000)) {
        orvia::monitor::relay::RelayOptions options;
        options.port = orvia::monitor::relay::configuredPort();
        options.eventLog = ownPath().parent_path() / "Event.log";
        g_relay = std::make_unique<orvia::monitor::relay::TrapRelay>(options);
        if (g_relay->start() == 0) {
            if (report(SERVICE_RUNNING, 0, 0, 0) && !g_stopRequested) {
                WaitForSingleObject(g_stop, INFINITE);
            }
        } else {
            error = ERROR_SERVICE_SPECIFIC_ERROR;
        }
    } else {
        error = GetLastError();
    }
    if (g_relay) {
        g_relay->stop();
    }
    report(SERVICE_STOPPED, error, 0, 0);
}

// A service manager of the machine (the relay's systemd unit) stops the relay with SIGTERM:
// taken as the stop control, so the relay closes its sockets and reports itself stopped.
void stopOnTerminationSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) {
        sigaddset(&signals, s);
    }
    pthread_sigmask(SIG_BLOCK, &signals, nullptr); // every later thread inherits the mask
    std::thread([signals] {
        int received = 0;
        while (sigwait(&signals, &received) == 0) {
            g_stopRequested = true;
            if (g_stop) {
                controlHandler(SERVICE_CONTROL_STOP);
            }
        }
    }).detach();
}

int install() {
    // The service counts as installed once it exists, started or not.
    return orvia::service::installOwnService(kServiceName).created ? 0 : -1;
}

int remove() {
    return orvia::service::removeService(kServiceName) ? 0 : -1;
}

constexpr const char* kUsage =
    "usage: alertsvc [-install | -remove]\n"
    "The trap relay service: receives the devices' SNMPv1 traps on UDP port 2081 (HKLM\n"
    "\"Software\\Arventa\\Device Monitor\" TrapPort) and forwards them to the programs of this\n"
    "machine that register over TCP on the loopback address. -install creates and starts the\n"
    "service, -remove stops and deletes it; without arguments it runs as the service.\n";

} // namespace

int main(int argc, char** argv) {
    if (int status = orvia::base::answerUsage(argc, argv, kUsage); status >= 0) {
        return status;
    }
    // "remove" works on a running relay too: it is how an installation takes the relay away,
    // and ending without a word would report success for a service that stays.
    for (int i = 1; i < argc; ++i) {
        if ((argv[i][0] == '-' || argv[i][0] == '/') && std::strcmp(argv[i] + 1, "remove") == 0) {
            bool earlierInstall = false;
            for (int j = 1; j < i; ++j) {
                earlierInstall |= (argv[j][0] == '-' || argv[j][0] == '/') &&
                                  std::strcmp(argv[j] + 1, "install") == 0;
            }
            if (!earlierInstall) {
                return remove();
            }
        }
    }
    HANDLE single = CreateMutex(nullptr, FALSE, kServiceName);
    if (!single || GetLastError() == ERROR_ALREADY_EXISTS) {
        return 0; // the relay runs already (as the service or as alertwatch)
    }
    if (argc > 1) {
        for (int i = 1; i < argc; ++i) {
            if ((argv[i][0] == '-' || argv[i][0] == '/') &&
                std::strcmp(argv[i] + 1, "install") == 0) {
                CloseHandle(single); // the started service takes the mutex itself
                return install();
            }
        }
        CloseHandle(single);
        return 0;
    }
    stopOnTerminationSignals();
    SERVICE_TABLE_ENTRY table[] = {{const_cast<LPSTR>(kServiceName), serviceMain},
                                   {nullptr, nullptr}};
    const BOOL ran = StartServiceCtrlDispatcher(table);
    CloseHandle(single);
    return ran ? 0 : 1;
}
