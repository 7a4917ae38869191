/*
 * Keeps the current and the previous result set of each kind and turns changes between them into
 * calls on the window. A fetch sizes its request from the current set, asks the device without
 * holding m_lock, then stores the answer through keep, which moves the old set to previous. Status
 * answers go further: updateStatus carries the selection over, tracks whether the device answers
 * and decides on popup, beep, hiding or closing. The lock guards the set pointers, while the busy
 * flags let one status or toner update run at a time.
 */
#include "monitor/statwatch/status_results.h"

#include <cstring>

namespace orvia::monitor::statwatch {

namespace {

// The pointer leads into the set, so it is good only while the caller keeps that set alive.
const STATAPI_STATUS* firstStatus(const ResultSet* set) {
    if (!set || set->arrays.empty() || set->arrays[status_array::kStatus].valid() == 0) {
        return nullptr;
    }
    return &set->arrays[status_array::kStatus].at<STATAPI_STATUS>(0);
}

// Identity is group, index and code; a difference in other fields, such as the status level, does
// not make it another alert.
bool sameAlert(const STATAPI_STATUS& a, const STATAPI_STATUS& b) {
    return a.group == b.group && a.index == b.index && a.code == b.code;
}

} // namespace

StatusResults::StatusResults(const StatusApi& api, STATAPI_DEVICE& device,
                             const MonitorProfile& profile)
    : m_api(api), m_device(device), m_profile(profile) {}

// The returned pointer shares ownership, so the caller can go on reading the set after keep has
// replaced it.
ConstSetPtr StatusResults::current(Kind kind) const {
    std::lock_guard lock(m_lock);
    return m_current[std::size_t(kind)];
}

ConstSetPtr StatusResults::previous(Kind kind) const {
    std::lock_guard lock(m_lock);
    return m_previous[std::size_t(kind)];
}

void StatusResults::keep(Kind kind, SetPtr set) {
    std::lock_guard lock(m_lock);
    SetPtr& current = m_current[std::size_t(kind)];
    // Without this, a second empty result would push null over the last real set: after A and then
    // null, previous stays A however many nulls follow.
    if (!set && !current) {
        return;
    }
    m_previous[std::size_t(kind)] = std::move(current);
    current = std::move(set);
}

// Reads both sets without locking, so the caller must hold m_lock. Entries are compared by
// position, so the same alerts in another order count as a change.
bool StatusResults::statusDiffers() const {
    const ResultSet* now = m_current[std::size_t(Kind::Status)].get();
    const ResultSet* before = m_previous[std::size_t(Kind::Status)].get();
    if (!now || !before) {
        return true;
    }
    const EntryArray& a = now->arrays[status_array::kStatus];
    const EntryArray& b = before->arrays[status_array::kStatus];
    if (a.valid() != b.valid()) {
        return true;
    }
    for (int i = 0; i < a.valid(); ++i) {
        if (!sameAlert(a.at<STATAPI_STATUS>(i), b.at<STATAPI_STATUS>(i))) {
            return true;
        }
    }
    const EntryArray& da = now->arrays[status_array::kDisplay];
    const EntryArray& db = before->arrays[status_array::kDisplay];
    if (da.valid() != db.valid()) {
        return true;
    }
    for (int i = 0; i < da.valid(); ++i) {
        if (std::strncmp(da.at<STATAPI_TEXT>(i).text, db.at<STATAPI_TEXT>(i).text, 256) != 0) {
            return true;
        }
    }
    return false;
}

// Needs m_lock held, like statusDiffers. Only the first entry is judged: an error with the same
// code as the previous first entry is not new, so it does not pop up again on each pass.
bool StatusResults::newError() const {
    const STATAPI_STATUS* now = firstStatus(m_current[std::size_t(Kind::Status)].get());
    if (!now || now->status != kLevelError) {
        return false;
    }
    const STATAPI_STATUS* before = firstStatus(m_previous[std::size_t(Kind::Status)].get());
    return !before || before->code != now->code;
}

void StatusResults::updateStatus(SetPtr set) {
    if (!tryStatusBusy()) {
        return; // the next pass brings a new one
    }
    {
        std::lock_guard lock(m_lock);
        const SetPtr& current = m_current[std::size_t(Kind::Status)];
        // Follows the chosen alert to its new position: if it was entry 2 and is now entry 0,
        // entry 0 is selected. If it is gone, the new set keeps its own selection.
        if (set && current) {
            const EntryArray& was = current->arrays[status_array::kStatus];
            const EntryArray& now = set->arrays[status_array::kStatus];
            if (was.valid() > 0 && now.valid() > 0 && current->selected >= 0 &&
                current->selected < was.valid()) {
                const STATAPI_STATUS& chosen = was.at<STATAPI_STATUS>(current->selected);
                for (int i = 0; i < now.valid(); ++i) {
                    if (sameAlert(now.at<STATAPI_STATUS>(i), chosen)) {
                        set->selected = i;
                        break;
                    }
                }
            }
        }
    }
    const bool answered = set && set->arrays[status_array::kStatus].valid() > 0 &&
                          set->arrays[status_array::kStatus].at<STATAPI_STATUS>(0).queryFailed == 0;
    keep(Kind::Status, std::move(set));
    releaseStatusBusy();
    setAnswering(answered);
    if (!m_window) {
        return;
    }
    bool differs, error, anyError = false;
    {
        // The comparison runs under the lock, but the window is called only after it is released,
        // so its handlers can read the results.
        std::lock_guard lock(m_lock);
        differs = statusDiffers();
        error = newError();
        if (const ResultSet* now = m_current[std::size_t(Kind::Status)].get()) {
            const EntryArray& a = now->arrays[status_array::kStatus];
            for (int i = 0; i < a.valid(); ++i) {
                anyError = anyError || a.at<STATAPI_STATUS>(i).status == kLevelError;
            }
        }
    }
    if (differs) {
        m_window->statusChanged();
    }
    if (error) {
        if (m_profile.readInt("Setting", "ErrorPopup", 1) == 1) {
            // The flag is set only if the window was hidden, so that a window already open is not
            // hidden once the error ends.
            if (!m_window->visible()) {
                shownByError = true;
                m_window->showForError();
            }
            m_window->restore();
            m_window->statusChanged();
        }
        if (m_profile.readInt("Setting", "ErrorBeep", 1) == 1) {
            m_window->playWarningSound();
        }
    }
    // Any error entry keeps the window up, not just the first one that newError looks at.
    if (anyError) {
        return;
    }
    if (wakeup) {
        m_window->postClose(); // started only to show an error, and there is none
    }
    // Reading and clearing in one step hides the window once for each time an error showed it.
    if (shownByError.exchange(false)) {
        m_window->hide();
    }
}

// The window hears only of transitions, but the device data is dropped on each unanswered pass. Do
// not call it with m_lock held, as keep takes that lock.
void StatusResults::setAnswering(bool answering) {
    const bool was = m_answering.exchange(answering);
    if (!answering) {
        clearDeviceData();
    }
    if (m_window && was && !answering) {
        m_window->deviceOffline();
    } else if (m_window && !was && answering) {
        m_window->deviceOnline();
    }
}

// The status set is left alone, since it holds the entry saying that the device did not answer.
// The toner set goes through updateTonerTray so that the window is told as well.
void StatusResults::clearDeviceData() {
    for (Kind k : {Kind::ColorCalib, Kind::Counters, Kind::PrintSettings, Kind::Fax, Kind::Finisher,
                   Kind::DeviceInfo, Kind::ImageArea, Kind::Interpreters, Kind::Scanner,
                   Kind::Supplies, Kind::AppleTalk, Kind::NetInfo, Kind::NetWare, Kind::Rendezvous,
                   Kind::Smb, Kind::Tcp, Kind::Options, Kind::ServerInfo}) {
        keep(k, nullptr);
    }
    updateTonerTray(nullptr);
    keep(Kind::TonerCap, nullptr);
    keep(Kind::IPv6, nullptr);
}

void StatusResults::updateTonerTray(SetPtr set) {
    // If another toner update is running, this set is dropped and the window is not notified.
    if (!tryTonerBusy()) {
        return;
    }
    keep(Kind::TonerTray, std::move(set));
    releaseTonerBusy();
    if (m_window) {
        m_window->suppliesChanged();
    }
}

void StatusResults::fetchStatus() {
    // These local pointers keep both sets alive during the device calls, even if another thread
    // replaces them meanwhile.
    ConstSetPtr sizes = current(Kind::Status);
    ConstSetPtr options = current(Kind::Options);
    updateStatus(fetchStatusSet(m_api, m_device, sizes.get(), options.get()));
}

void StatusResults::fetchTonerTray() {
    ConstSetPtr previous = current(Kind::TonerTray);
    updateTonerTray(fetchSet(m_api, Kind::TonerTray, m_device, previous.get()));
}

void StatusResults::fetch(Kind kind) {
    // These two kinds take their own path because they need a busy flag and a window notice; the
    // others are simply stored.
    if (kind == Kind::Status) {
        fetchStatus();
        return;
    }
    if (kind == Kind::TonerTray) {
        fetchTonerTray();
        return;
    }
    ConstSetPtr previous = current(kind);
    keep(kind, fetchSet(m_api, kind, m_device, previous.get()));
}

void StatusResults::selectStatus(int index) {
    std::lock_guard lock(m_lock);
    if (SetPtr& s = m_current[std::size_t(Kind::Status)]) {
        // An entry can be chosen only if it has both a status and a message: with 5 statuses and 3
        // messages, indexes 0 to 2 are accepted and others are ignored.
        const int n = std::min(s->arrays[status_array::kStatus].valid(),
                               s->arrays[status_array::kMessages].valid());
        if (index >= 0 && index < n) {
            s->selected = index;
        }
    }
}

} // namespace orvia::monitor::statwatch
