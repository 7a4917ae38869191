// What statwake does with a forwarded trap and with what its pollers find: finds the model that
// sent a trap; for a device trap about a job of this computer whose device needs attention,
// starts statwatch with -WAKEUP and offers the job error dialog; for a job trap or a new log
// entry, the job-end notice the user asked for. The device trackers keep a repeated trap or a
// log entry seen before from raising anything twice.
#pragma once

#include "monitor/statwake/device_trackers.h"
#include "monitor/statwake/job_notices.h"
#include "monitor/statwatch/result_sets.h"

#include "status/probes/items/status_entries.h"
#include "status/statapi/statapi_types.h"

#include <functional>
#include <string>
#include <vector>

namespace orvia::monitor::statwake {

// statwatch's arguments for a device (-WAKEUP, then the device by its interface kind); empty
// for a kind statwatch does not watch.
std::vector<std::string> wakeArguments(const STATAPI_DEVICE& device);

// Starts a program with these arguments, one argument each, without a shell.
bool startProgram(const std::string& program, const std::vector<std::string>& args);

class TrapWaker {
public:
    struct Options {
        std::string company = "Arventa";
        HostIdentity host;                                          // empty name: this computer
        std::function<void(const std::vector<std::string>&)> start; // starts statwatch
        // A job error dialog (kJobCancel, kJobPrintCancel) with the job's record.
        std::function<void(int kind, const STATAPI_DEVICE&, const STATAPI_CURRENTJOB&)> jobDialog;
        // A job-end notice (kPrintNotice ... kFaxNotice) with the log entry.
        std::function<void(int kind, const STATAPI_DEVICE&, const STATAPI_LOGINFO&)> notice;
        const statwatch::StatusApi* api = nullptr; // null: the status service
    };
    explicit TrapWaker(Options options);

    // A TRAPRELAY_FORWARD datagram. Anything else, and traps of unknown models, are dropped.
    void handleTrap(const std::uint8_t* datagram, std::size_t size);
    // A current-job record of the device (from a trap or a poller): wake-up and error dialog.
    void currentJob(const STATAPI_DEVICE& device, const STATAPI_CURRENTJOB& job);
    // A job or fax log entry of the device: the job-end notice.
    void logEntry(const STATAPI_DEVICE& device, const STATAPI_LOGINFO& record, bool fromTrap);
    // The port monitor wrote a device error into this file (INI, section DEVICE).
    void deviceErrorCheck(const std::string& errorFile);

    DeviceTrackers& trackers() { return m_trackers; }
    const statwatch::StatusApi& api() const { return *m_options.api; }
    const HostIdentity& host() const { return m_options.host; }

private:
    int setting(const char* name, int fallback) const;
    bool deviceInError(const STATAPI_DEVICE& device) const;
    void wake(const STATAPI_DEVICE& device) const;

    Options m_options;
    DeviceTrackers m_trackers;
};

} // namespace orvia::monitor::statwake
