/*
 * Stops and restarts the spooler, then restarts the named printer's first job. RestartFirstJob
 * runs only after the spooler has answered on its link, since it has to open the printer.
 */
#include "setup/addrcheck/spooler_restart.h"

#include "platform/base/errors.h"
#include "platform/spool/spooler_link.h"
#include "platform/spool/winspool.h"

#include <chrono>
#include <thread>
#include <vector>

namespace orvia::setup::addrcheck {

bool RestartSpooler(const std::string& printer) {
    if (!spool::stopSpooler()) {
        return false;
    }
    // Running again means answering on its link (the printer calls read the stored records
    // and would succeed without it).
    bool done = false;
    for (int attempt = 0; attempt < 2 && !done; ++attempt) {
        spool::SpoolerLink link;
        done = link.connect(true) && spool::spoolerProcessId() > 0;
    }
    if (done && !printer.empty()) {
        RestartFirstJob(printer);
    }
    return done;
}

void RestartFirstJob(const std::string& printer) {
    HANDLE handle = nullptr;
    // Up to ten tries with three seconds after each failure, about 30 seconds in all. An unknown
    // printer name ends the wait at once, as waiting would not change it.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (OpenPrinter(printer.c_str(), &handle, nullptr)) {
            break;
        }
        handle = nullptr;
        if (GetLastError() == ERROR_INVALID_PRINTER_NAME) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(3));
    }
    if (!handle) {
        return;
    }
    DWORD needed = 0;
    DWORD count = 0;
    // The call without a buffer only asks for the size; needed stays 0 when the queue is empty,
    // and nothing is restarted.
    EnumJobs(handle, 0, 1, 1, nullptr, 0, &needed, &count);
    if (needed > 0) {
        std::vector<BYTE> buffer(needed);
        if (EnumJobs(handle, 0, 1, 1, buffer.data(), needed, &needed, &count) && count > 0) {
            SetJob(handle, reinterpret_cast<JOB_INFO_1*>(buffer.data())->JobId, 0, nullptr,
                   JOB_CONTROL_RESTART);
        }
    }
    ClosePrinter(handle);
}

} // namespace orvia::setup::addrcheck
