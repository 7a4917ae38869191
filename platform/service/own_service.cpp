/*
 * Registers the running program as a service and starts it, or stops a service and deletes it, by
 * way of the service calls in service.h. Both commands open the manager first and the service
 * through it, and close the handles they got. Removal goes in a fixed order: query the state, send
 * the stop, wait, delete; a failed step skips the later ones.
 */
#include "platform/service/own_service.h"

#include "platform/base/handles.h"
#include "platform/base/timing.h"
#include "platform/service/service.h"

#include <filesystem>
#include <string>

namespace orvia::service {

namespace {

// How long a stopping service may take before it is deleted all the same; a deleted service
// that still runs is taken away when it stops.
constexpr DWORD kStopBoundMs = 10000;

// Empty when the link cannot be read; CreateService then refuses it, since it takes only absolute
// paths.
std::string ownPath() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

// False only when a query fails. When the time runs out it is still true, so that removeService
// goes on to delete; status then holds the last state read.
bool waitStopped(SC_HANDLE service, SERVICE_STATUS& status) {
    base::Deadline deadline(kStopBoundMs);
    base::PollBackoff backoff;
    while (status.dwCurrentState != SERVICE_STOPPED && !deadline.expired()) {
        backoff.pause();
        if (!QueryServiceStatus(service, &status)) {
            return false;
        }
    }
    return true;
}

} // namespace

OwnServiceInstall installOwnService(const char* name) {
    OwnServiceInstall result;
    SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) {
        return result;
    }
    const std::string path = ownPath();
    SC_HANDLE service = CreateService(
        manager, name, name, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
        SERVICE_ERROR_IGNORE, path.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    if (service) {
        result.created = true;
        result.started = StartService(service, 0, nullptr) != FALSE;
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return result;
}

bool removeService(const char* name) {
    SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE service = manager ? OpenService(manager, name, SERVICE_ALL_ACCESS) : nullptr;
    bool ok = service != nullptr;
    if (ok) {
        SERVICE_STATUS status{};
        ok = QueryServiceStatus(service, &status);
        if (ok && status.dwCurrentState != SERVICE_STOPPED) {
            ok = ControlService(service, SERVICE_CONTROL_STOP, &status) &&
                 waitStopped(service, status);
        }
        ok = ok && DeleteService(service);
        CloseServiceHandle(service);
    }
    if (manager) {
        CloseServiceHandle(manager);
    }
    return ok;
}

} // namespace orvia::service
