/*
 * Stands in for the device status calls, answering them from tables the tests fill in. The
 * constructor puts one plain function per call into the api's overrides; each of them forwards its
 * own name to answer() on the current object, which looks the device up by address and builds the
 * reply. The tables, the call counts and the recorded commands share one lock, because pollers
 * call in from their threads while a test changes or reads them.
 */
#include "fake_device_calls.h"

#include <algorithm>
#include <cstring>

namespace statwaketest {

FakeDeviceCalls* FakeDeviceCalls::current = nullptr;

namespace {
// The generated functions carry no object of their own, so they reach the fake through the static
// pointer; #name turns the call's name into the text answer() compares.
#define FAKE_WAKE_CALL(name)                                                                       \
    int fakeWake_##name(STATAPI_DEVICE* d, void* p1, void*, void* out, int capacity, int* count) { \
        return FakeDeviceCalls::current->answer(#name, d, p1, out, capacity, count);               \
    }
FAKE_WAKE_CALL(GetCurrentJobNum)
FAKE_WAKE_CALL(GetCurrentJobInfo)
FAKE_WAKE_CALL(GetJobLogNum)
FAKE_WAKE_CALL(GetJobLogInfo)
FAKE_WAKE_CALL(GetFaxLogNum)
FAKE_WAKE_CALL(GetFaxLogInfo)
FAKE_WAKE_CALL(GetDevStatus)
FAKE_WAKE_CALL(GetMsg)
FAKE_WAKE_CALL(SetJobCancel)
FAKE_WAKE_CALL(SetJobContinue)
#undef FAKE_WAKE_CALL

template <typename T> int copyOut(const std::vector<T>& from, void* out, int capacity, int* count) {
    *count = int(from.size());
    // count reports the full number even when fewer fit: 3 records with capacity 2 copy 2 and
    // report 3.
    const int n = std::min(capacity, int(from.size()));
    if (out && n > 0) {
        std::memcpy(out, from.data(), std::size_t(n) * sizeof(T));
    }
    return 0;
}

} // namespace

FakeDeviceCalls::FakeDeviceCalls() {
    current = this;
    m_api.overrides = {
        {"GetCurrentJobNum", fakeWake_GetCurrentJobNum},
        {"GetCurrentJobInfo", fakeWake_GetCurrentJobInfo},
        {"GetJobLogNum", fakeWake_GetJobLogNum},
        {"GetJobLogInfo", fakeWake_GetJobLogInfo},
        {"GetFaxLogNum", fakeWake_GetFaxLogNum},
        {"GetFaxLogInfo", fakeWake_GetFaxLogInfo},
        {"GetDevStatus", fakeWake_GetDevStatus},
        {"GetMsg", fakeWake_GetMsg},
        {"SetJobCancel", fakeWake_SetJobCancel},
        {"SetJobContinue", fakeWake_SetJobContinue},
    };
}

FakeDeviceCalls::~FakeDeviceCalls() {
    // Threads that use the api must have ended by now, since the fake calls go through this
    // pointer.
    current = nullptr;
}

void FakeDeviceCalls::set(DWORD ipAddress, FakeDevice device) {
    std::lock_guard lock(m_lock);
    m_devices[ipAddress] = std::move(device);
}

std::vector<Command> FakeDeviceCalls::commands() const {
    std::lock_guard lock(m_lock);
    return m_commands;
}

int FakeDeviceCalls::calls(const std::string& call, DWORD ipAddress) const {
    std::lock_guard lock(m_lock);
    auto it = m_calls.find({call, ipAddress});
    return it == m_calls.end() ? 0 : it->second;
}

int FakeDeviceCalls::answer(const char* call, STATAPI_DEVICE* device, void* p1, void* out,
                            int capacity, int* count) {
    std::lock_guard lock(m_lock);
    const std::string name = call;
    // Counted before the lookup, so calls for unknown addresses show up in calls() too.
    ++m_calls[{name, device->ipAddress}];
    *count = 0;
    auto it = m_devices.find(device->ipAddress);
    if (it == m_devices.end()) {
        return 100; // no such device: no answer
    }
    FakeDevice& d = it->second;
    auto number = [&](std::size_t n) {
        // The number goes into the third DWORD of the caller's result, which counts as one record.
        static_cast<DWORD*>(out)[2] = DWORD(n);
        *count = 1;
        return 0;
    };
    if (name == "GetCurrentJobNum") {
        return number(d.jobs.size());
    }
    if (name == "GetJobLogNum") {
        return number(d.jobLog.size());
    }
    if (name == "GetFaxLogNum") {
        return number(d.faxLog.size());
    }
    if (name == "GetCurrentJobInfo") {
        return copyOut(d.jobs, out, capacity, count);
    }
    if (name == "GetJobLogInfo" || name == "GetFaxLogInfo") {
        // Entries after the number the caller saw last, as the device's log hands them out.
        const DWORD after = static_cast<const STATAPI_LOGSTART*>(p1)->lowest;
        const bool fax = name == "GetFaxLogInfo";
        std::vector<STATAPI_LOGINFO> newer;
        for (const STATAPI_LOGINFO& r : fax ? d.faxLog : d.jobLog) {
            // Job entries are numbered by tag192 and fax entries by tag193. With entries 1, 2 and
            // 3 and a last seen number of 2, only 3 is returned.
            if (DWORD((fax ? r.tag193 : r.tag192).value) > after) {
                newer.push_back(r);
            }
        }
        return copyOut(newer, out, capacity, count);
    }
    if (name == "GetDevStatus") {
        STATAPI_STATUS s{};
        s.statusValid = 1;
        s.status = d.level;
        return copyOut(std::vector<STATAPI_STATUS>{s}, out, capacity, count);
    }
    if (name == "GetMsg") {
        if (device->transport != STATAPI_TRANSPORT_MSG) {
            return 13;
        }
        STATAPI_MESSAGE m{};
        std::snprintf(m.status, sizeof m.status, "%s", d.message.c_str());
        std::snprintf(m.recovery, sizeof m.recovery, "Open the cover.\nTake the paper out.");
        return copyOut(std::vector<STATAPI_MESSAGE>{m}, out, capacity, count);
    }
    // Only the two job commands get this far, as each other installed call has returned above.
    // They are recorded whatever result the device is set to give.
    m_commands.push_back({name, device->ipAddress, device->waitSeconds});
    return d.commandResult;
}

} // namespace statwaketest
