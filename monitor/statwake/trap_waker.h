// What statwake does with a forwarded trap: finds the model that sent it, and for a device trap
// about a job of this computer whose device needs attention, starts statwatch with -WAKEUP for
// that device. The device trackers remember each device's last job status, so a repeated trap
// wakes nothing.
#pragma once

#include "status/probes/items/status_entries.h"
#include "status/statapi/statapi_types.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace orvia::monitor::statwake {

// statwatch's arguments for a device (-WAKEUP, then the device by its interface kind); empty
// for a kind statwatch does not watch.
std::vector<std::string> wakeArguments(const STATAPI_DEVICE& device);

// Starts a program with these arguments, one argument each, without a shell.
bool startProgram(const std::string& program, const std::vector<std::string>& args);

// True when a job's owner is this computer: equal over the owner's stated length, or equal
// ignoring case when the stated length differs from the name's (a name cut to 63 characters).
bool ownedHere(const STATAPI_CURRENTJOB& job, const std::string& computerName);

class TrapWaker {
public:
    struct Options {
        std::string company = "Arventa";
        std::string computerName;                                   // empty: the system's
        std::function<void(const std::vector<std::string>&)> start; // starts statwatch
    };
    explicit TrapWaker(Options options);

    // A TRAPRELAY_FORWARD datagram. Anything else, and traps of unknown models, are dropped.
    void handleTrap(const std::uint8_t* datagram, std::size_t size);
    // The device-trap check for a current-job record of the device.
    void currentJob(const STATAPI_DEVICE& device, const STATAPI_CURRENTJOB& job);

private:
    struct Tracker {
        STATAPI_DEVICE device{};
        DWORD status = 0, jobState = 0;
    };
    // Yes when the status or the job state differs from the device's last (stored then).
    bool statusChanged(const STATAPI_DEVICE& device, DWORD status, DWORD jobState);
    std::string modelOfTracker(DWORD address);
    void addTracker(const STATAPI_DEVICE& device);
    bool errorPopup() const;

    Options m_options;
    std::mutex m_lock;
    std::vector<Tracker> m_trackers;
};

} // namespace orvia::monitor::statwake
