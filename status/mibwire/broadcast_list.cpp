// The PC's directed broadcast addresses, from the interface list of getifaddrs.
#include "status/mibwire/broadcast_list.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <map>
#include <net/if.h>
#include <netinet/in.h>

namespace orvia::mibwire {

// Finds the addresses to which a search of the local networks can be broadcast.
// localInterfaceAddresses reads the system's interface list into plain rows, and
// broadcastAddressesFrom filters those rows and computes the addresses without any system call, so
// it can be run on made-up rows. broadcastAddresses joins the two. Addresses and masks stay in
// network byte order throughout.
std::vector<DWORD> broadcastAddressesFrom(const std::vector<InterfaceAddress>& rows) {
    static constexpr std::uint8_t kZero[6] = {0, 0, 0, 0, 0, 0};
    static constexpr std::uint8_t kDialUp[6] = {0x00, 0x53, 0x45, 0x00, 0x00, 0x00};
    std::vector<DWORD> list;
    for (const InterfaceAddress& row : rows) {
        if (!row.hasPhysical || row.address == htonl(INADDR_ANY) ||
            row.address == htonl(INADDR_LOOPBACK)) {
            continue;
        }
        const std::uint8_t* mac = row.physical.data();
        if (std::memcmp(mac, "DEST", 4) == 0 || std::memcmp(mac, kZero, 6) == 0 ||
            std::memcmp(mac, kDialUp, 6) == 0) {
            continue;
        }
        // Sets every host bit, and works byte by byte, so byte order doesn't matter: a last byte
        // of 20 gives 255 under mask byte 0, and 31 under mask byte 240.
        DWORD broadcast = row.address | ~row.mask;
        // Two adapters on the same subnet give the same address, which is listed once, at its
        // first place.
        if (std::find(list.begin(), list.end(), broadcast) == list.end()) {
            list.push_back(broadcast);
        }
    }
    return list;
}

std::vector<InterfaceAddress> localInterfaceAddresses() {
    std::vector<InterfaceAddress> rows;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) {
        return rows;
    }
    // Physical addresses by interface name ("eth0:1" aliases share their interface's).
    std::map<std::string, std::array<std::uint8_t, 6>> physical;
    // A separate first pass, so that the IPv4 pass finds each physical address wherever the two
    // entries stand in the list.
    for (ifaddrs* it = all; it != nullptr; it = it->ifa_next) {
        if (it->ifa_addr != nullptr && it->ifa_addr->sa_family == AF_PACKET) {
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
            if (ll->sll_halen > 0) {
                std::array<std::uint8_t, 6> mac{};
                // Copies at most 6 bytes; a shorter hardware address is filled up with zeros.
                std::memcpy(mac.data(), ll->sll_addr, std::min<std::size_t>(ll->sll_halen, 6));
                physical[it->ifa_name] = mac;
            }
        }
    }
    for (ifaddrs* it = all; it != nullptr; it = it->ifa_next) {
        if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET ||
            it->ifa_netmask == nullptr || (it->ifa_flags & IFF_UP) == 0) {
            continue;
        }
        InterfaceAddress row;
        row.address = reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr;
        row.mask = reinterpret_cast<const sockaddr_in*>(it->ifa_netmask)->sin_addr.s_addr;
        std::string name = it->ifa_name;
        // Without a colon, find gives npos and the whole name is kept.
        name = name.substr(0, name.find(':'));
        if (auto found = physical.find(name); found != physical.end()) {
            row.hasPhysical = true;
            row.physical = found->second;
        }
        // A row without a physical address is still returned, with hasPhysical false;
        // broadcastAddressesFrom drops it.
        rows.push_back(row);
    }
    freeifaddrs(all);
    return rows;
}

std::vector<DWORD> broadcastAddresses() {
    // An exception, such as a failed allocation, ends as an empty list, the same result as when
    // getifaddrs fails.
    try {
        return broadcastAddressesFrom(localInterfaceAddresses());
    } catch (...) {
        return {};
    }
}

} // namespace orvia::mibwire
