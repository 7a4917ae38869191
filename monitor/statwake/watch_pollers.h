// The pollers of the watched devices: for each of up to ten devices of the watch list, one
// thread asks the current jobs every 30 s and one the job and fax logs every 180 s. What they
// find goes through the device trackers, and what is new is handed to the window thread.
#pragma once

#include "monitor/statwake/device_trackers.h"
#include "monitor/statwatch/monitor_profile.h"
#include "monitor/statwatch/result_sets.h"

#include "status/probes/items/status_entries.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace orvia::monitor::statwake {

// Called on the pollers' threads; the receiver passes the records to its window thread.
struct PollerSink {
    std::function<void(const STATAPI_DEVICE&, const STATAPI_CURRENTJOB&)> currentJob;
    std::function<void(const STATAPI_DEVICE&, const STATAPI_LOGINFO&)> jobLog;
    std::function<void(const STATAPI_DEVICE&, const STATAPI_LOGINFO&)> faxLog;
};

struct PollIntervals {
    std::chrono::milliseconds currentJobs{30'000};
    std::chrono::milliseconds logs{180'000};
};

inline constexpr int kWatchSlots = 10;
// The most records asked of a device at once, whatever count it reports.
inline constexpr int kMostPolledRecords = 256;

class WatchSlots {
public:
    WatchSlots(const statwatch::StatusApi& api, DeviceTrackers& trackers, PollerSink sink,
               PollIntervals intervals = {});
    ~WatchSlots();
    WatchSlots(const WatchSlots&) = delete;
    WatchSlots& operator=(const WatchSlots&) = delete;

    // Brings the slots in line with the watch list: slot n polls entry n of the first ten; a
    // changed entry gets new pollers, a removed one none.
    void refresh(const statwatch::MonitorProfile& profile);
    void stopAll();
    // The devices polled now, by slot.
    std::array<std::optional<STATAPI_DEVICE>, kWatchSlots> devices() const;

private:
    struct Slot {
        STATAPI_DEVICE device{};
        bool running = false;
        std::mutex lock;
        std::condition_variable wake;
        std::thread currentJobs, logs;
    };
    void start(int n, const STATAPI_DEVICE& device);
    void stop(int n);
    // False once the slot was told to stop.
    bool waitFor(Slot& slot, std::chrono::milliseconds interval);
    void pollCurrentJobs(Slot& slot);
    void pollLogs(Slot& slot);
    void pollLog(const STATAPI_DEVICE& device, bool fax, bool quiet);

    const statwatch::StatusApi& m_api;
    DeviceTrackers& m_trackers;
    PollerSink m_sink;
    PollIntervals m_intervals;
    std::array<std::unique_ptr<Slot>, kWatchSlots> m_slots;
};

} // namespace orvia::monitor::statwake
