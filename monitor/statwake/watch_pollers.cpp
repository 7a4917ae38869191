/*
 * Keeps a pair of polling threads running for each device in the watch list and reports what the
 * trackers call new. A refresh compares the stored list with the running slots and restarts only
 * those that differ. Each thread polls at once and then sleeps on its slot's condition variable,
 * so a stop cuts the sleep short. Both threads of all slots share the trackers and the sink, which
 * must therefore cope with calls from several threads at a time.
 */
#include "monitor/statwake/watch_pollers.h"

#include "monitor/statwake/job_notices.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace orvia::monitor::statwake {

namespace {

// The number of entries a ...Num call reports in the third word of its count record.
std::optional<int> askCount(statwatch::StatusCall call, STATAPI_DEVICE device) {
    // The device is taken by value because the call gets a pointer it may write through. The limit
    // is applied while the count is still unsigned, so 300 and 0xFFFFFFFF both give 256 and no
    // huge count turns negative. No value means that the call was unavailable or failed, which is
    // different from a count of 0.
    DWORD counts[3] = {};
    int count = 0;
    if (!call || call(&device, nullptr, nullptr, counts, 1, &count) != 0) {
        return std::nullopt;
    }
    return int(std::min<DWORD>(counts[2], DWORD(kMostPolledRecords)));
}

} // namespace

WatchSlots::WatchSlots(const statwatch::StatusApi& api, DeviceTrackers& trackers, PollerSink sink,
                       PollIntervals intervals)
    : m_api(api), m_trackers(trackers), m_sink(std::move(sink)), m_intervals(intervals) {}

// The threads use this object's members, so they have to be joined before those are destroyed.
WatchSlots::~WatchSlots() {
    stopAll();
}

// With Num = 3 the entries Device0 to Device2 are read, and slots 3 to 9 are stopped if they were
// running. An entry that is missing or has another size than STATAPI_DEVICE counts as removed.
void WatchSlots::refresh(const statwatch::MonitorProfile& profile) {
    const int num = profile.readInt("Watch", "Num", 0);
    for (int n = 0; n < kWatchSlots; ++n) {
        std::optional<STATAPI_DEVICE> wanted;
        if (n < num) {
            const std::string name = "Device" + std::to_string(n);
            auto bytes = profile.readBinary("Watch", name.c_str());
            if (bytes && bytes->size() == sizeof(STATAPI_DEVICE)) {
                wanted.emplace();
                std::memcpy(&*wanted, bytes->data(), sizeof(STATAPI_DEVICE));
            }
        }
        const Slot* slot = m_slots[std::size_t(n)].get();
        // The comparison is bytewise, so a change in any field of the entry restarts the slot. An
        // unchanged slot is left alone, which keeps its threads and their timing.
        const bool same =
            slot && wanted && std::memcmp(&slot->device, &*wanted, sizeof(STATAPI_DEVICE)) == 0;
        if (same || (!slot && !wanted)) {
            continue;
        }
        stop(n);
        if (wanted) {
            start(n, *wanted);
        }
    }
}

void WatchSlots::stopAll() {
    for (int n = 0; n < kWatchSlots; ++n) {
        stop(n);
    }
}

std::array<std::optional<STATAPI_DEVICE>, kWatchSlots> WatchSlots::devices() const {
    std::array<std::optional<STATAPI_DEVICE>, kWatchSlots> out;
    for (int n = 0; n < kWatchSlots; ++n) {
        if (const Slot* s = m_slots[std::size_t(n)].get()) {
            out[std::size_t(n)] = s->device;
        }
    }
    return out;
}

// The threads hold a reference to the Slot itself. Moving the unique_ptr into m_slots moves only
// the pointer, so that reference stays valid.
void WatchSlots::start(int n, const STATAPI_DEVICE& device) {
    auto slot = std::make_unique<Slot>();
    slot->device = device;
    slot->running = true;
    Slot& s = *slot;
    s.currentJobs = std::thread([this, &s] { pollCurrentJobs(s); });
    s.logs = std::thread([this, &s] { pollLogs(s); });
    m_slots[std::size_t(n)] = std::move(slot);
}

// Joins both threads before the slot is freed, so it can last as long as a status call in
// progress. A sink must not call this from a poller's thread, which would then wait for itself,
// nor wait for the thread that is stopping the slot.
void WatchSlots::stop(int n) {
    std::unique_ptr<Slot> slot = std::move(m_slots[std::size_t(n)]);
    if (!slot) {
        return;
    }
    {
        // The flag changes under the lock, so a poller cannot miss the wake-up between testing the
        // flag and going to sleep.
        std::lock_guard lock(slot->lock);
        slot->running = false;
    }
    slot->wake.notify_all();
    for (std::thread* t : {&slot->currentJobs, &slot->logs}) {
        if (t->joinable()) {
            t->join();
        }
    }
}

// wait_for gives the predicate's value: true when the slot was stopped, false when the interval
// ran out. The negation makes it the loop condition of the pollers.
bool WatchSlots::waitFor(Slot& slot, std::chrono::milliseconds interval) {
    std::unique_lock lock(slot.lock);
    return !slot.wake.wait_for(lock, interval, [&] { return !slot.running; });
}

void WatchSlots::pollCurrentJobs(Slot& slot) {
    const STATAPI_DEVICE device = slot.device;
    do {
        std::vector<STATAPI_CURRENTJOB> jobs;
        int got = 0;
        if (std::optional<int> n = askCount(m_api.call("GetCurrentJobNum"), device); n && *n > 0) {
            jobs.resize(std::size_t(*n));
            STATAPI_DEVICE asked = device;
            const statwatch::StatusCall info = m_api.call("GetCurrentJobInfo");
            if (!info || info(&asked, nullptr, nullptr, jobs.data(), *n, &got) != 0) {
                got = 0;
            }
            // The reported number is held within the buffer's size, since the loop below indexes
            // jobs with it.
            got = std::clamp(got, 0, *n);
        }
        // No current job and a failed query look alike here: the tracker is given status 0, 0 in
        // both cases.
        if (got == 0) {
            m_trackers.statusChanged(device, 0, 0);
        }
        for (int i = 0; i < got; ++i) {
            const STATAPI_CURRENTJOB& job = jobs[std::size_t(i)];
            if (m_trackers.statusChanged(device, DWORD(job.tag127.value),
                                         DWORD(job.tag100.value)) &&
                m_sink.currentJob) {
                m_sink.currentJob(device, job);
            }
        }
    } while (waitFor(slot, m_intervals.currentJobs));
}

void WatchSlots::pollLogs(Slot& slot) {
    const STATAPI_DEVICE device = slot.device;
    // This flag belongs to the thread, so a slot restarted for a changed entry begins with a quiet
    // round again.
    bool first = true;
    do {
        pollLog(device, false, first);
        pollLog(device, true, first);
        first = false;
    } while (waitFor(slot, m_intervals.logs));
}

// One round of the job or the fax log. A quiet round (the first one of a poller) only brings
// the tracker up to date, so that entries older than this poller raise no notice.
void WatchSlots::pollLog(const STATAPI_DEVICE& device, bool fax, bool quiet) {
    const std::optional<int> n =
        askCount(m_api.call(fax ? "GetFaxLogNum" : "GetJobLogNum"), device);
    if (!n || *n <= 0) {
        return;
    }
    std::vector<STATAPI_LOGINFO> records(static_cast<std::size_t>(*n));
    STATAPI_LOGSTART from{0, m_trackers.lastLogNumber(device)};
    STATAPI_DEVICE asked = device;
    int got = 0;
    const statwatch::StatusCall info = m_api.call(fax ? "GetFaxLogInfo" : "GetJobLogInfo");
    const bool failed = !info || info(&asked, &from, reinterpret_cast<void*>(std::intptr_t(1)),
                                      records.data(), *n, &got) != 0;
    got = std::clamp(got, 0, *n);
    for (int i = 0; i < got; ++i) {
        const STATAPI_LOGINFO& r = records[std::size_t(i)];
        const STATAPI_FLAGNUM& id = fax ? r.tag193 : r.tag192;
        // Without a valid number an entry cannot be told from others, so it reaches neither
        // tracker nor sink.
        if (id.valid != 1) {
            continue;
        }
        if (!fax) {
            // The tracker has to come first in the condition: it must record the entry in quiet
            // rounds too, and && would skip it if quiet were tested before it.
            if (m_trackers.logEntryNew(device, DWORD(id.value), endTimeOf(r)) && !quiet &&
                !failed && m_sink.jobLog) {
                m_sink.jobLog(device, r);
            }
        } else if (m_trackers.faxEntryNew(device, DWORD(id.value)) && !quiet && !failed &&
                   m_sink.faxLog) {
            m_sink.faxLog(device, r);
        }
    }
}

} // namespace orvia::monitor::statwake
