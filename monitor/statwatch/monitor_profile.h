// The per-user settings the device monitors share: HKCU "Software\<company>\DeviceMonitor" with
// its subkeys "Setting", "SearchOption", "Watch" and "Window", and the watch list kept there.
#pragma once

#include "status/statapi/statapi_types.h"

#include <optional>
#include <string>
#include <vector>

namespace orvia::monitor::statwatch {

// The key under "Software\<company>" (a program's CWinApp profile name where it keeps its own
// values there too).
inline constexpr const char* kMonitorProfileName = "DeviceMonitor";

class MonitorProfile {
public:
    explicit MonitorProfile(std::string company);

    int readInt(const char* section, const char* name, int defaultValue) const;
    std::string readString(const char* section, const char* name,
                           const std::string& defaultValue) const;
    std::optional<std::vector<BYTE>> readBinary(const char* section, const char* name) const;
    bool writeInt(const char* section, const char* name, int value) const;
    bool writeBinary(const char* section, const char* name, const void* data,
                     std::size_t size) const;

    const std::string& root() const { return m_root; }

private:
    std::string m_root;
};

inline constexpr int kWatchListCapacity = 10;

enum class WatchAdd { Added, Full, Failed };

// The watch list: "Num" and one whole device record "Device<n>" per entry. Changes are made
// under a lock of the session, so that two monitors adding at once lose no entry.
bool isWatched(const MonitorProfile& profile, const STATAPI_DEVICE& device);
WatchAdd addToWatchList(const MonitorProfile& profile, const STATAPI_DEVICE& device);
void removeFromWatchList(const MonitorProfile& profile, const STATAPI_DEVICE& device);
std::vector<STATAPI_DEVICE> readWatchList(const MonitorProfile& profile);

} // namespace orvia::monitor::statwatch
