// statlist's settings: the setup INI beside the program, and the search options, address list
// and monitor settings of the per-user profile that statwatch and statwake share.
#pragma once

#include "monitor/statwatch/monitor_profile.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orvia::monitor::statlist {

inline constexpr int kCommunitySize = 128;

struct SEARCH_OPTIONS {
    std::int32_t broadCast = 1;
    std::int32_t filter = 0;
    std::int32_t ipSearch = 0;
    std::int32_t retry = 0;
    std::int32_t timeOut = 3;
    char community[kCommunitySize] = {};
};

struct MONITOR_SETTING {
    std::int32_t errorPopup = 1;
    std::int32_t errorBeep = 0;
    std::int32_t simpleView = 1;
    std::int32_t viewPrintEnd = 0;
    std::int32_t updatetime = 10;
};

// [Main] of "Statlist.ini" and the paths made from it; ok is false when the file gives no
// mutex name (the program then cannot start).
struct SetupFile {
    bool ok = false;
    std::filesystem::path folder;
    std::string language, manufacturer, company, mutexName;
    int broadCast = 1, retry = 0;
    std::filesystem::path languageIni() const { return folder / language; }
    std::filesystem::path statwatchProgram() const { return folder / "statwatch"; }
};
SetupFile readSetupFile(const std::filesystem::path& programFolder);

// An address-list entry holds at most this many characters ("a.b.c.d" or "start,end").
inline constexpr std::size_t kIpEntryMax = 255;

class StatlistProfile {
public:
    explicit StatlistProfile(const std::string& company) : m_profile(company) {}

    // The six "SearchOption" values; the setup file's BroadCast and Retry win.
    SEARCH_OPTIONS loadSearchOptions(const SetupFile& setup) const;
    // Entries up to "IPListNum" or the first empty one; a longer entry than an entry holds is
    // skipped.
    std::vector<std::string> loadIpList() const;
    // Writes the options and the list; values numbered beyond the list stay as they were.
    bool saveSearchOptions(const SEARCH_OPTIONS& options,
                           const std::vector<std::string>& ipList) const;

    MONITOR_SETTING loadMonitorSetting() const;
    bool saveMonitorSetting(const MONITOR_SETTING& setting) const;

    // A stored column setting ("MonitorSetting" or "Window"), or fallback.
    int readInt(const char* section, const std::string& name, int fallback) const {
        return m_profile.readInt(section, name.c_str(), fallback);
    }
    bool writeInt(const char* section, const std::string& name, int value) const {
        return m_profile.writeInt(section, name.c_str(), value);
    }

    const statwatch::MonitorProfile& shared() const { return m_profile; }

private:
    bool writeString(const char* section, const std::string& name, const std::string& value) const;

    statwatch::MonitorProfile m_profile;
};

} // namespace orvia::monitor::statlist
