// A service for the tests of the script's service functions: it runs until the manager tells it
// to stop, under the name the manager started it with.
#include "platform/service/service.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::atomic<bool> g_stop{false};
SERVICE_STATUS_HANDLE g_handle = nullptr;
std::string g_name;

void report(DWORD state) {
    SERVICE_STATUS s{SERVICE_WIN32_OWN_PROCESS, state, SERVICE_ACCEPT_STOP, 0, 0, 0, 0};
    SetServiceStatus(g_handle, &s);
}

void control(DWORD code) {
    if (code == SERVICE_CONTROL_STOP || code == SERVICE_CONTROL_SHUTDOWN) {
        report(SERVICE_STOP_PENDING);
        g_stop = true;
    }
}

void serviceMain(DWORD, LPSTR*) {
    g_handle = RegisterServiceCtrlHandler(g_name.c_str(), control);
    if (!g_handle) {
        return;
    }
    report(SERVICE_RUNNING);
    while (!g_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    report(SERVICE_STOPPED);
}

} // namespace

int main() {
    const char* name = std::getenv("ORVIA_SERVICE_NAME");
    g_name = name ? name : "";
    SERVICE_TABLE_ENTRY table[] = {{g_name.data(), serviceMain}, {nullptr, nullptr}};
    return StartServiceCtrlDispatcher(table) ? 0 : 1;
}
