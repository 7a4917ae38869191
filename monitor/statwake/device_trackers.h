// What statwake remembers of each device it has heard from: the last job status seen, and the
// highest job or fax log number with that entry's end time, so that a repeated trap or a log
// entry seen before raises nothing. Shared by the window thread and the pollers.
#pragma once

#include "status/statapi/statapi_types.h"

#include <array>
#include <mutex>
#include <string>
#include <vector>

namespace orvia::monitor::statwake {

// IPv4 address, transports, interface kind, model and port name equal (names exactly).
bool sameDevice(const STATAPI_DEVICE& a, const STATAPI_DEVICE& b);

// A log entry's end time as the device gave it; only its bytes are compared.
struct LogTime {
    bool present = false;
    std::array<BYTE, 32> bytes{};
};

class DeviceTrackers {
public:
    // Each test creates the device's tracker with the values given, and answers yes, when the
    // device has none yet.
    // Yes when the status code or the job state differs from the last pair (then stored).
    bool statusChanged(const STATAPI_DEVICE& device, DWORD status, DWORD jobState);
    // Yes for a number above the highest seen, or the same number with a new end time.
    bool logEntryNew(const STATAPI_DEVICE& device, DWORD number, const LogTime& end);
    // Yes for a number above the highest seen.
    bool faxEntryNew(const STATAPI_DEVICE& device, DWORD number);
    // The highest log number seen (0 for a device without a tracker).
    DWORD lastLogNumber(const STATAPI_DEVICE& device);
    // The model of a tracked device with this address; empty when none is known.
    std::string modelAt(DWORD ipAddress);
    void add(const STATAPI_DEVICE& device);

private:
    struct Tracker {
        STATAPI_DEVICE device{};
        DWORD status = 0, jobState = 0;
        DWORD lastLog = 0;
        std::array<BYTE, 32> lastEnd{};
    };
    Tracker* find(const STATAPI_DEVICE& device);

    std::mutex m_lock;
    std::vector<Tracker> m_trackers;
};

} // namespace orvia::monitor::statwake
