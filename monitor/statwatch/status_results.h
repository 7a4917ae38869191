// The results statwatch holds for its device: per kind the current set and the one before it,
// how a new status result is applied (selection kept, on-line state, change and new-error
// detection, pop-up and sound, the self-closing wake-up run) and the busy flags that keep a
// display step from reading a result while it is replaced.
#pragma once

#include "monitor/statwatch/monitor_profile.h"
#include "monitor/statwatch/result_sets.h"

#include <atomic>
#include <mutex>

namespace orvia::monitor::statwatch {

// What the results tell the main window; none of it is called while there is no window.
class MonitorWindow {
public:
    virtual ~MonitorWindow() = default;
    virtual bool visible() const = 0;
    virtual void showForError() = 0; // show it and bring it above the others, once
    virtual void restore() = 0;
    virtual void hide() = 0;
    virtual void postClose() = 0;
    virtual void statusChanged() = 0;
    virtual void deviceOffline() = 0;
    virtual void deviceOnline() = 0;
    virtual void suppliesChanged() = 0;
    virtual void playWarningSound() = 0;
};

class StatusResults {
public:
    StatusResults(const StatusApi& api, STATAPI_DEVICE& device, const MonitorProfile& profile);

    void setWindow(MonitorWindow* window) { m_window = window; }
    MonitorWindow* window() const { return m_window; }

    ConstSetPtr current(Kind kind) const;
    ConstSetPtr previous(Kind kind) const;

    // A new set replaces the current one, which becomes the previous one; two nulls in a row
    // change nothing.
    void keep(Kind kind, SetPtr set);
    void updateStatus(SetPtr set);
    void updateTonerTray(SetPtr set);
    void setAnswering(bool answering);
    void clearDeviceData();

    void fetchStatus();
    void fetchTonerTray();
    void fetch(Kind kind);

    // Status pages step through the statuses of the current result.
    void selectStatus(int index);

    bool answering() const { return m_answering; }
    std::atomic<bool> wakeup{false};
    std::atomic<bool> shownByError{false};

    // Taken without waiting: false when another holds it.
    bool tryStatusBusy() { return !m_statusBusy.exchange(true); }
    void releaseStatusBusy() { m_statusBusy = false; }
    bool tryTonerBusy() { return !m_tonerBusy.exchange(true); }
    void releaseTonerBusy() { m_tonerBusy = false; }

    const STATAPI_DEVICE& device() const { return m_device; }
    const StatusApi& api() const { return m_api; }

private:
    bool statusDiffers() const;
    bool newError() const;

    const StatusApi& m_api;
    STATAPI_DEVICE& m_device;
    const MonitorProfile& m_profile;
    MonitorWindow* m_window = nullptr;
    mutable std::mutex m_lock; // guards the pointers of the pairs, never a fetch
    std::array<SetPtr, kKindCount> m_current{};
    std::array<SetPtr, kKindCount> m_previous{};
    std::atomic<bool> m_answering{false};
    std::atomic<bool> m_statusBusy{false};
    std::atomic<bool> m_tonerBusy{false};
};

// The level of a status entry that means an error.
inline constexpr LONG kLevelError = 5;

} // namespace orvia::monitor::statwatch
