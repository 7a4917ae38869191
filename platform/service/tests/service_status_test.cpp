// The service process's side of the manager: the states it reports reach the manager from
// whichever thread reports them, and the stop it reports is its last word.
#include "platform/service/service.h"
#include "platform/testing/test_support.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

constexpr const char* kName = "Status Test Service";

SERVICE_STATUS_HANDLE g_handle = nullptr;
std::atomic<int> g_refused{0};
DWORD g_afterLateReport = 0;

bool report(DWORD state) {
    SERVICE_STATUS s{SERVICE_WIN32_OWN_PROCESS, state, SERVICE_ACCEPT_STOP, 0, 0, 0, 0};
    return SetServiceStatus(g_handle, &s) != FALSE;
}

DWORD storedState() {
    SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = manager ? OpenService(manager, kName, SERVICE_ALL_ACCESS) : nullptr;
    SERVICE_STATUS status{};
    const DWORD state = service && QueryServiceStatus(service, &status) ? status.dwCurrentState : 0;
    if (service) {
        CloseServiceHandle(service);
    }
    if (manager) {
        CloseServiceHandle(manager);
    }
    return state;
}

void control(DWORD) {}

void serviceMain(DWORD, LPSTR*) {
    g_handle = RegisterServiceCtrlHandler(kName, control);
    if (!g_handle) {
        return;
    }
    // A control handler answers on its own thread while the service's main reports on its
    // own: a stop's "pending" meets the main's "running" or "stopped".
    std::vector<std::thread> reporters;
    for (DWORD state :
         {SERVICE_RUNNING, SERVICE_STOP_PENDING, SERVICE_RUNNING, SERVICE_STOP_PENDING}) {
        reporters.emplace_back([state] {
            for (int i = 0; i < 200; ++i) {
                if (!report(state)) {
                    ++g_refused;
                }
            }
        });
    }
    for (std::thread& t : reporters) {
        t.join();
    }
    report(SERVICE_STOPPED);
    // A handler that answers a stop which came as the main ended reports after it.
    report(SERVICE_STOP_PENDING);
    g_afterLateReport = storedState();
}

} // namespace

TEST(ServiceStatus, ReportsFromSeveralThreadsAllLandAndTheStopStays) {
    orvia::testing::useFreshSysroot();
    SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager, nullptr);
    SC_HANDLE record = CreateService(
        manager, kName, kName, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
        SERVICE_ERROR_IGNORE, "/bin/true", nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(record, nullptr);
    CloseServiceHandle(record);
    CloseServiceHandle(manager);

    // This process is the service, as the manager would have started it.
    setenv("ORVIA_SERVICE_NAME", kName, 1);
    SERVICE_TABLE_ENTRY table[] = {{const_cast<LPSTR>(kName), serviceMain}, {nullptr, nullptr}};
    EXPECT_TRUE(StartServiceCtrlDispatcher(table));
    unsetenv("ORVIA_SERVICE_NAME");

    EXPECT_EQ(g_refused, 0);
    EXPECT_EQ(g_afterLateReport, DWORD(SERVICE_STOPPED));
    EXPECT_EQ(storedState(), DWORD(SERVICE_STOPPED));
}
