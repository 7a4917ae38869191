/*
 * Reads and writes the monitors' per-user settings in the registry and keeps the watch list there
 * as numbered binary records. Each access opens its section's key for that one call, so no handle
 * is held in between. Reads fall back to a default or to nothing when the value is absent or of
 * another type; writes create the key if needed. The watch list functions build on these calls,
 * and the two that change the list hold WatchLock across the whole read and write.
 */
#include "monitor/statwatch/monitor_profile.h"

#include "monitor/statwatch/device_args.h"

#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/base/registry.h"
#include "platform/kernel/sync_objects.h"

#include <cstring>

namespace orvia::monitor::statwatch {

namespace {

constexpr const char* kWatch = "Watch";
constexpr const char* kWatchLock = "Device Monitor Watch List";

// Owns one registry key for the length of a scope. Writers pass create; readers open with
// KEY_READ, so reading a setting never creates its section. A null get() means the key could not
// be opened.
class Key {
public:
    Key(const std::string& path, bool create) {
        const LONG r = create ? RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0,
                                               KEY_ALL_ACCESS, nullptr, &m_key, nullptr)
                              : RegOpenKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &m_key);
        if (r != ERROR_SUCCESS) {
            m_key = nullptr;
        }
    }
    ~Key() {
        if (m_key) {
            RegCloseKey(m_key);
        }
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// Held while the watch list is read and written again.
class WatchLock {
public:
    // The mutex is created unowned and then waited for, because another process may already have
    // made it under the same name.
    WatchLock() : m_mutex(CreateMutex(nullptr, FALSE, kWatchLock)) {
        if (m_mutex) {
            // Every holder finishes within a few registry calls; a dead one's lock comes back
            // abandoned, which is still ours.
            WaitForSingleObject(m_mutex, 10000);
        }
    }
    ~WatchLock() {
        if (m_mutex) {
            ReleaseMutex(m_mutex);
            CloseHandle(m_mutex);
        }
    }
    WatchLock(const WatchLock&) = delete;
    WatchLock& operator=(const WatchLock&) = delete;

private:
    HANDLE m_mutex;
};

std::string entryName(int index) {
    return "Device" + std::to_string(index);
}

std::optional<STATAPI_DEVICE> readEntry(const MonitorProfile& profile, int index) {
    auto bytes = profile.readBinary(kWatch, entryName(index).c_str());
    // A record whose size differs from the present STATAPI_DEVICE is refused, so a change to that
    // structure makes the stored entries unreadable.
    if (!bytes || bytes->size() != sizeof(STATAPI_DEVICE)) {
        return std::nullopt;
    }
    STATAPI_DEVICE d;
    std::memcpy(&d, bytes->data(), sizeof d);
    return d;
}

} // namespace

MonitorProfile::MonitorProfile(std::string company)
    : m_root("Software\\" + company + "\\" + kMonitorProfileName) {}

int MonitorProfile::readInt(const char* section, const char* name, int defaultValue) const {
    Key key(m_root + "\\" + section, false);
    DWORD value = 0, type = 0, size = sizeof value;
    if (!key.get() ||
        RegQueryValueEx(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD) {
        return defaultValue;
    }
    return int(value);
}

std::string MonitorProfile::readString(const char* section, const char* name,
                                       const std::string& defaultValue) const {
    Key key(m_root + "\\" + section, false);
    char value[1024] = {};
    // One byte is held back so the buffer stays terminated. A text longer than 1023 bytes makes
    // the query fail and yields the default.
    DWORD type = 0, size = sizeof value - 1;
    if (!key.get() ||
        RegQueryValueEx(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ) {
        return defaultValue;
    }
    // The registry size may count the terminating zero: "abc" can come back as 4 bytes, and
    // strnlen brings it to 3.
    return std::string(value, strnlen(value, size));
}

std::optional<std::vector<BYTE>> MonitorProfile::readBinary(const char* section,
                                                            const char* name) const {
    Key key(m_root + "\\" + section, false);
    DWORD type = 0, size = 0;
    if (!key.get() ||
        RegQueryValueEx(key.get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_BINARY || size > 64 * 1024) {
        return std::nullopt;
    }
    std::vector<BYTE> out(size);
    if (RegQueryValueEx(key.get(), name, nullptr, &type, out.data(), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The value may have shrunk between the two queries; size now holds what was really read.
    out.resize(size);
    return out;
}

bool MonitorProfile::writeInt(const char* section, const char* name, int value) const {
    Key key(m_root + "\\" + section, true);
    const DWORD v = DWORD(value);
    return key.get() && RegSetValueEx(key.get(), name, 0, REG_DWORD,
                                      reinterpret_cast<const BYTE*>(&v), sizeof v) == ERROR_SUCCESS;
}

bool MonitorProfile::writeBinary(const char* section, const char* name, const void* data,
                                 std::size_t size) const {
    Key key(m_root + "\\" + section, true);
    return key.get() && RegSetValueEx(key.get(), name, 0, REG_BINARY,
                                      static_cast<const BYTE*>(data), DWORD(size)) == ERROR_SUCCESS;
}

std::vector<STATAPI_DEVICE> readWatchList(const MonitorProfile& profile) {
    std::vector<STATAPI_DEVICE> out;
    const int count = profile.readInt(kWatch, "Num", 0);
    // Num comes from the registry, so the bound of 1000 limits the work a wild value could cause.
    // Unreadable entries are skipped, which can make the result shorter than Num.
    for (int i = 0; i < count && i < 1000; ++i) {
        if (auto d = readEntry(profile, i)) {
            out.push_back(*d);
        }
    }
    return out;
}

bool isWatched(const MonitorProfile& profile, const STATAPI_DEVICE& device) {
    for (const STATAPI_DEVICE& d : readWatchList(profile)) {
        if (sameDevice(d, device)) {
            return true;
        }
    }
    return false;
}

WatchAdd addToWatchList(const MonitorProfile& profile, const STATAPI_DEVICE& device) {
    WatchLock lock;
    const int count = profile.readInt(kWatch, "Num", 0);
    // With a capacity of 10, a count of 9 still passes and becomes Device9 with Num 10; a count of
    // 10 is Full.
    if (count > kWatchListCapacity - 1) {
        return WatchAdd::Full;
    }
    const int at = count < 0 ? 0 : count;
    // The record goes in before Num is raised. If the second write fails, the record lies beyond
    // Num and no reader sees it.
    if (!profile.writeBinary(kWatch, entryName(at).c_str(), &device, sizeof device) ||
        !profile.writeInt(kWatch, "Num", at + 1)) {
        return WatchAdd::Failed;
    }
    return WatchAdd::Added;
}

void removeFromWatchList(const MonitorProfile& profile, const STATAPI_DEVICE& device) {
    WatchLock lock;
    const int count = profile.readInt(kWatch, "Num", 0);
    int kept = 0;
    // Closes the gaps in place: with A, B, C and B removed, C is rewritten as Device1 and Num
    // becomes 2. kept never passes i, so no entry is overwritten before it is read. Every match
    // goes, and so do unreadable entries; the old Device2 value stays but is no longer counted.
    for (int i = 0; i < count && i < 1000; ++i) {
        auto d = readEntry(profile, i);
        if (!d || sameDevice(*d, device)) {
            continue;
        }
        profile.writeBinary(kWatch, entryName(kept).c_str(), &*d, sizeof *d);
        ++kept;
    }
    profile.writeInt(kWatch, "Num", kept);
}

} // namespace orvia::monitor::statwatch
