// How the suite's programs use mibfinder: loaded by name for one search or one device check and
// freed afterwards; a missing library or function finds nothing and reaches nobody. The read
// community is a setting (key "Community" of section "SNMP" in mibfinder.ini in the Windows
// folder), "xulxwr" when none is set.
#pragma once

#include "setup/mibfinder/mibfinder.h"

#include <optional>
#include <string>
#include <vector>

namespace orvia::setup {

inline constexpr const char* kOidDescription = "1.3.6.1.2.1.25.3.2.1.3";
inline constexpr const char* kOidPrinterMib = "1.3.6.1.2.1.43";
inline constexpr const char* kOidPhysAddress = "1.3.6.1.2.1.2.2.1.6";
inline constexpr const char* kOidSysName = "1.3.6.1.2.1.1.5";
inline constexpr const char* kOidModelName = "1.3.6.1.4.1.3471.405.1.1.1.3";
inline constexpr const char* kOidExemption = "1.3.6.1.4.1.3471.403.1.6.1.5";

inline constexpr int kSearchCapacity = 200;

struct FoundDevice {
    std::string address; // "%u.%u.%u.%u"
    std::string description;
};

std::string readCommunity();

// "%02x:%02x:%02x:%02x:%02x:%02x" of the first six bytes.
std::string macText(const BYTE* bytes);

class MibFinder {
public:
    // Loads the library and both functions; empty when either is missing.
    static std::optional<MibFinder> load();
    ~MibFinder();
    MibFinder(MibFinder&& other) noexcept;
    MibFinder& operator=(MibFinder&&) = delete;
    MibFinder(const MibFinder&) = delete;

    // The broadcast search (capacity 200).
    std::vector<FoundDevice> search() const;
    // PRECHECK_GetMibData's result; text and integer filled only on 0.
    int text(const std::string& address, const char* oid, std::string& value) const;
    int bytes(const std::string& address, const char* oid, std::vector<BYTE>& value) const;
    int integer(const std::string& address, const char* oid, LONG& value) const;
    bool present(const std::string& address, const char* oid) const;
    // The MAC text of the device, empty when it gives none.
    std::string mac(const std::string& address) const;

private:
    using SearchFn = int (*)(const SNMPTARGET*, DEVICEFOUND*, int, int*);
    using GetFn = int (*)(const SNMPTARGET*, const char*, int, void*);
    MibFinder(HMODULE module, SearchFn search, GetFn get)
        : m_module(module), m_search(search), m_get(get), m_community(readCommunity()) {}
    SNMPTARGET target(const std::string& address) const;

    HMODULE m_module;
    SearchFn m_search;
    GetFn m_get;
    std::string m_community;
};

} // namespace orvia::setup
