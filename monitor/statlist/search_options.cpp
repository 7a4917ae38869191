/*
 * Reads the setup INI file and moves search options, address list and monitor settings between
 * structures and the user's profile. readSetupFile comes first, since loadSearchOptions takes its
 * result and lets it decide two values. Reading supplies a default for an absent value, whereas
 * saving stops at the first write that fails and returns false, leaving the earlier ones in place.
 * The list is stored as a count and numbered texts, which loadIpList and saveSearchOptions must
 * number alike, from 0.
 */
#include "monitor/statlist/search_options.h"

#include "platform/base/errors.h"
#include "platform/base/profile.h"
#include "platform/base/registry.h"

#include <cstring>

namespace orvia::monitor::statlist {

namespace {

constexpr const char* kSearch = "SearchOption";
constexpr const char* kSetting = "Setting";

std::string iniText(const std::filesystem::path& file, const char* key) {
    // Room for 260 characters and the terminating zero; a longer value is cut, and an absent key
    // gives an empty text.
    char value[261] = {};
    GetPrivateProfileString("Main", key, "", value, sizeof value, file.c_str());
    return value;
}

} // namespace

SetupFile readSetupFile(const std::filesystem::path& programFolder) {
    SetupFile setup;
    setup.folder = programFolder;
    const std::filesystem::path ini = programFolder / "Statlist.ini";
    setup.language = iniText(ini, "Language");
    setup.manufacturer = iniText(ini, "Manufacturer");
    setup.company = iniText(ini, "Company").substr(0, 255);
    setup.mutexName = iniText(ini, "MutexName").substr(0, 255);
    setup.broadCast = int(GetPrivateProfileInt("Main", "BroadCast", 1, ini.c_str()));
    setup.retry = int(GetPrivateProfileInt("Main", "Retry", 0, ini.c_str()));
    setup.ok = !setup.mutexName.empty();
    return setup;
}

SEARCH_OPTIONS StatlistProfile::loadSearchOptions(const SetupFile& setup) const {
    SEARCH_OPTIONS o;
    o.filter = m_profile.readInt(kSearch, "Filter", 0);
    o.ipSearch = m_profile.readInt(kSearch, "IPSearch", 0);
    o.timeOut = m_profile.readInt(kSearch, "TimeOut", 3);
    const std::string community = m_profile.readString(kSearch, "ComName", "zadado");
    // The text must fit with its terminating zero: 127 characters are copied, 128 are not, and the
    // field then keeps the zeros it was initialised with. A shortened community name would be a
    // different name, so none is cut to fit.
    if (community.size() < sizeof o.community) {
        std::memcpy(o.community, community.c_str(), community.size() + 1);
    }
    // The setup file decides these at every start, whatever the profile holds.
    o.broadCast = setup.broadCast;
    o.retry = setup.retry;
    return o;
}

std::vector<std::string> StatlistProfile::loadIpList() const {
    std::vector<std::string> list;
    const int count = m_profile.readInt(kSearch, "IPListNum", 0);
    // The fixed bound limits the reads a damaged count could cause. With a count of 4, a
    // 300-character text at 1 and nothing at 3, entries 0 and 2 are returned: an overlong text is
    // passed over, an empty one ends the list.
    for (int i = 0; i < count && i < 100000; ++i) {
        std::string entry =
            m_profile.readString(kSearch, ("IPList" + std::to_string(i)).c_str(), "");
        if (entry.empty()) {
            break;
        }
        if (entry.size() <= kIpEntryMax) {
            list.push_back(std::move(entry));
        }
    }
    return list;
}

bool StatlistProfile::writeString(const char* section, const std::string& name,
                                  const std::string& value) const {
    HKEY key = nullptr;
    const std::string path = m_profile.root() + "\\" + section;
    // RegCreateKeyEx opens the key if it already exists, so the first save and later ones take the
    // same path.
    if (RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                       &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    // The size of REG_SZ data includes the terminating zero, so "abc" is stored as 4 bytes.
    const LONG r =
        RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                      DWORD(value.size() + 1));
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

bool StatlistProfile::saveSearchOptions(const SEARCH_OPTIONS& o,
                                        const std::vector<std::string>& ipList) const {
    // BroadCast and Retry are written too, although loadSearchOptions takes both from the setup
    // file.
    bool ok = m_profile.writeInt(kSearch, "BroadCast", o.broadCast) &&
              m_profile.writeInt(kSearch, "Filter", o.filter) &&
              m_profile.writeInt(kSearch, "IPSearch", o.ipSearch) &&
              m_profile.writeInt(kSearch, "TimeOut", o.timeOut) &&
              m_profile.writeInt(kSearch, "Retry", o.retry) &&
              writeString(kSearch, "ComName",
                          std::string(o.community, strnlen(o.community, sizeof o.community))) &&
              m_profile.writeInt(kSearch, "IPListNum", int(ipList.size()));
    for (std::size_t i = 0; ok && i < ipList.size(); ++i) {
        ok = writeString(kSearch, "IPList" + std::to_string(i), ipList[i]);
    }
    return ok;
}

// The fallbacks equal the initial values of MONITOR_SETTING; change both together, or a fresh
// structure and an empty profile will disagree.
MONITOR_SETTING StatlistProfile::loadMonitorSetting() const {
    MONITOR_SETTING s;
    s.errorPopup = m_profile.readInt(kSetting, "ErrorPopup", 1);
    s.errorBeep = m_profile.readInt(kSetting, "ErrorBeep", 0);
    s.simpleView = m_profile.readInt(kSetting, "SimpleView", 1);
    s.viewPrintEnd = m_profile.readInt(kSetting, "ViewPrintEnd", 0);
    s.updatetime = m_profile.readInt(kSetting, "Updatetime", 10);
    return s;
}

bool StatlistProfile::saveMonitorSetting(const MONITOR_SETTING& s) const {
    return m_profile.writeInt(kSetting, "ErrorPopup", s.errorPopup) &&
           m_profile.writeInt(kSetting, "ErrorBeep", s.errorBeep) &&
           m_profile.writeInt(kSetting, "SimpleView", s.simpleView) &&
           m_profile.writeInt(kSetting, "ViewPrintEnd", s.viewPrintEnd) &&
           m_profile.writeInt(kSetting, "Updatetime", s.updatetime);
}

} // namespace orvia::monitor::statlist
