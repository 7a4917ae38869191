// The status calls statwake makes, answered by the tests' own devices (by IPv4 address): their
// current jobs, job and fax logs and status level, and the job commands they accept. Safe for
// the pollers' threads.
#pragma once

#include "monitor/statwatch/result_sets.h"

#include "status/probes/items/status_entries.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace statwaketest {

struct FakeDevice {
    std::vector<STATAPI_CURRENTJOB> jobs;
    std::vector<STATAPI_LOGINFO> jobLog, faxLog;
    int level = 2;         // the level of its one status entry
    int commandResult = 0; // what SetJobCancel and SetJobContinue answer
    std::string message = "Paper jam";
};

struct Command {
    std::string call;
    DWORD ipAddress;
    DWORD waitSeconds;
};

class FakeDeviceCalls {
public:
    FakeDeviceCalls();
    ~FakeDeviceCalls();
    const orvia::monitor::statwatch::StatusApi& api() const { return m_api; }

    void set(DWORD ipAddress, FakeDevice device);
    template <typename F> void change(DWORD ipAddress, F&& f) {
        std::lock_guard lock(m_lock);
        f(m_devices[ipAddress]);
    }
    std::vector<Command> commands() const;
    // How often a call was made for a device.
    int calls(const std::string& call, DWORD ipAddress) const;

    static FakeDeviceCalls* current;
    int answer(const char* call, STATAPI_DEVICE* device, void* p1, void* out, int capacity,
               int* count);

private:
    orvia::monitor::statwatch::StatusApi m_api;
    mutable std::mutex m_lock;
    std::map<DWORD, FakeDevice> m_devices;
    std::vector<Command> m_commands;
    std::map<std::pair<std::string, DWORD>, int> m_calls;
};

} // namespace statwaketest
