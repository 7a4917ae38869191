/*
 * Decides whether the device at an address is the expected one, and lists the devices that answer
 * a search. CheckDeviceAt and SearchDevices both load a finder for the call, ask for the printer
 * MIB object and hand the device's description to MatchDevice, which goes by the registry's Device
 * List or, without a driver name, by COrvInfo. FindAddressByMac looks a device up in a list such
 * as SearchDevices returns, and onLocalNetwork compares an address with the PC's own interfaces.
 */
#include "setup/addrcheck/device_check.h"

#include "setup/addrcheck/port_record.h"
#include "setup/mibfinder/finder_client.h"

#include "common/OrvInfo.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <strings.h>

namespace orvia::setup::addrcheck {

namespace {
constexpr const char* kDeviceList = "Software\\Arventa\\Orvia\\Device List";
}

int MatchDevice(const std::string& text, const std::string* driver) {
    if (!driver) {
        return COrvInfo().IsSupportedModel(text.c_str()) ? 1 : 0;
    }
    HKEY list = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kDeviceList, 0, KEY_READ, &list) != ERROR_SUCCESS) {
        return 0;
    }
    int match = 0;
    for (DWORD i = 0; !match; ++i) {
        char name[261] = {};
        // Set anew on each pass, because RegEnumKeyEx replaces it with the length of the name it
        // returned.
        DWORD size = sizeof name - 1;
        if (RegEnumKeyEx(list, i, name, &size, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        const std::string entry = std::string(kDeviceList) + "\\" + name;
        const std::string driverName = GetRegText(HKEY_LOCAL_MACHINE, entry, "Driver Name");
        const std::string searchName = GetRegText(HKEY_LOCAL_MACHINE, entry, "Search Name");
        // Empty registry texts are ruled out first: find("") succeeds at position 0, so an entry
        // lacking either value would otherwise match on that side.
        match = !driverName.empty() && driver->find(driverName) != std::string::npos &&
                !searchName.empty() && text.find(searchName) != std::string::npos;
    }
    RegCloseKey(list);
    return match;
}

int CheckDeviceAt(const std::string& address, const std::string* driver, DeviceAnswer* answer) {
    if (answer) {
        *answer = DeviceAnswer{};
    }
    // The systems this runs on are of the kind that asks without pinging first.
    auto finder = MibFinder::load();
    if (!finder) {
        return kDeviceUnreachable;
    }
    std::string description;
    const int asked = finder->text(address, kOidDescription, description);
    // Only -1 means that nobody answered; any other non-zero result still counts as a device,
    // though not the expected one.
    if (asked == -1) {
        return kDeviceUnreachable;
    }
    if (asked != 0 || !finder->present(address, kOidPrinterMib) ||
        MatchDevice(description, driver) != 1) {
        return kDeviceOther;
    }
    if (answer) {
        answer->mac = finder->mac(address);
        LONG exemption = 0;
        // A device that does not give this value is still the expected one; its exemption then
        // stays 0.
        if (finder->integer(address, kOidExemption, exemption) == 0) {
            answer->exemption = exemption;
        }
    }
    return kDeviceExpected;
}

std::vector<SearchEntry> SearchDevices(const std::string* driver) {
    std::vector<SearchEntry> list;
    auto finder = MibFinder::load();
    if (!finder) {
        return list;
    }
    for (const FoundDevice& found : finder->search()) {
        if (!finder->present(found.address, kOidPrinterMib) ||
            MatchDevice(found.description, driver) != 1) {
            continue;
        }
        SearchEntry entry;
        std::string model;
        finder->text(found.address, kOidModelName, model);
        entry.model = "Arventa " + model;
        entry.address = found.address;
        finder->text(found.address, kOidSysName, entry.name);
        entry.mac = finder->mac(found.address);
        list.push_back(std::move(entry));
    }
    return list;
}

// The result points into the caller's list, so it is valid only as long as that list lives
// unchanged.
const SearchEntry* FindAddressByMac(const std::string& mac, const std::vector<SearchEntry>& list) {
    for (const SearchEntry& entry : list) {
        if (strcasecmp(entry.mac.c_str(), mac.c_str()) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

bool onLocalNetwork(const std::string& address) {
    in_addr wanted{};
    if (inet_pton(AF_INET, address.c_str(), &wanted) != 1) {
        return false;
    }
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) {
        return false;
    }
    bool local = false;
    for (ifaddrs* it = all; it && !local; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || !it->ifa_netmask ||
            !(it->ifa_flags & IFF_UP)) {
            continue;
        }
        const auto own = reinterpret_cast<sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr;
        const auto mask = reinterpret_cast<sockaddr_in*>(it->ifa_netmask)->sin_addr.s_addr;
        local = (own & mask) == (wanted.s_addr & mask);
    }
    freeifaddrs(all);
    return local;
}

} // namespace orvia::setup::addrcheck
