/*
 * Keeps one tracker for each device and answers whether a report about it is news, storing the
 * report in the same step. The public methods hold m_lock over both the test and the update, so
 * two threads bringing the same entry cannot both be told it is new.
 */
#include "monitor/statwake/device_trackers.h"

#include <cstring>

namespace orvia::monitor::statwake {

bool sameDevice(const STATAPI_DEVICE& a, const STATAPI_DEVICE& b) {
    // Comparing up to the field size also works for a name that fills its field without a
    // terminator.
    return a.ipAddress == b.ipAddress && a.transport == b.transport && a.foundBy == b.foundBy &&
           strncmp(a.model, b.model, sizeof a.model) == 0 &&
           strncmp(a.portName, b.portName, sizeof a.portName) == 0;
}

// The caller must hold m_lock, which is not recursive, so it is not taken here. The pointer is
// good only until the next push_back, which may move the trackers.
DeviceTrackers::Tracker* DeviceTrackers::find(const STATAPI_DEVICE& device) {
    for (Tracker& t : m_trackers) {
        if (sameDevice(t.device, device)) {
            return &t;
        }
    }
    return nullptr;
}

bool DeviceTrackers::statusChanged(const STATAPI_DEVICE& device, DWORD status, DWORD jobState) {
    std::lock_guard lock(m_lock);
    Tracker* t = find(device);
    if (!t) {
        m_trackers.push_back({device, status, jobState, 0, {}});
        return true;
    }
    // A tracker made by add() or by a log test starts at 0 and 0, so a first report of 0 and 0 is
    // no change for it.
    if (t->status == status && t->jobState == jobState) {
        return false;
    }
    t->status = status;
    t->jobState = jobState;
    return true;
}

bool DeviceTrackers::logEntryNew(const STATAPI_DEVICE& device, DWORD number, const LogTime& end) {
    std::lock_guard lock(m_lock);
    Tracker* t = find(device);
    if (!t) {
        m_trackers.push_back(
            {device, 0, 0, number, end.present ? end.bytes : decltype(end.bytes){}});
        return true;
    }
    if (number > t->lastLog) {
        t->lastLog = number;
        if (end.present) {
            t->lastEnd = end.bytes;
        }
        return true;
    }
    // With 12 as the highest number, 13 is new, 11 is not, and 12 is new only when it brings an
    // end time other than the stored one.
    if (number == t->lastLog && end.present && end.bytes != t->lastEnd) {
        t->lastEnd = end.bytes;
        return true;
    }
    return false;
}

bool DeviceTrackers::faxEntryNew(const STATAPI_DEVICE& device, DWORD number) {
    std::lock_guard lock(m_lock);
    Tracker* t = find(device);
    if (!t) {
        m_trackers.push_back({device, 0, 0, number, {}});
        return true;
    }
    if (number > t->lastLog) {
        t->lastLog = number;
        return true;
    }
    return false;
}

DWORD DeviceTrackers::lastLogNumber(const STATAPI_DEVICE& device) {
    std::lock_guard lock(m_lock);
    const Tracker* t = find(device);
    return t ? t->lastLog : 0;
}

std::string DeviceTrackers::modelAt(DWORD ipAddress) {
    std::lock_guard lock(m_lock);
    for (const Tracker& t : m_trackers) {
        if (t.device.ipAddress == ipAddress && t.device.model[0]) {
            return std::string(t.device.model, strnlen(t.device.model, sizeof t.device.model));
        }
    }
    return {};
}

void DeviceTrackers::add(const STATAPI_DEVICE& device) {
    std::lock_guard lock(m_lock);
    if (!find(device)) {
        m_trackers.push_back({device, 0, 0, 0, {}});
    }
}

} // namespace orvia::monitor::statwake
