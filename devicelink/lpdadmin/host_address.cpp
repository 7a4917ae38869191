// The PC's addresses (see host_address.h): the one place lpdadmin asks the system about its
// interfaces (a connected datagram socket for the route, getifaddrs for the hardware address).
#include "devicelink/lpdadmin/host_address.h"

#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvia::lpdadmin {

// Dotted text is converted without a lookup; anything else goes to the system's resolver. The
// result stays in network order, so it can go into a sockaddr_in unchanged. An empty name gives no
// address and is never looked up.
std::optional<std::uint32_t> resolveAddress(const std::string& host) {
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) == 1) {
        return address.s_addr;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
        return std::nullopt;
    }
    // The cast holds because the hints ask for AF_INET alone. The value is copied out before the
    // list is freed.
    std::uint32_t result = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return result;
}

std::string dottedAddress(std::uint32_t address) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr a{};
    a.s_addr = address;
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

// Returns 0 when neither the route nor the PC's host name gives an address.
std::uint32_t localAddressToward(std::uint32_t device) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(9);
        to.sin_addr.s_addr = device;
        sockaddr_in local{};
        socklen_t length = sizeof local;
        // Connecting a datagram socket sends nothing; it only picks the route.
        bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
                  ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0;
        ::close(fd);
        if (ok && local.sin_addr.s_addr != 0) {
            return local.sin_addr.s_addr;
        }
    }
    // The zeroed buffer and the size one short keep the name terminated even if the system cuts
    // it.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) == 0) {
        if (auto address = resolveAddress(name)) {
            return *address;
        }
    }
    return 0;
}

// getifaddrs reports an interface's IPv4 address and its hardware address as separate entries,
// joined only by the interface name. The first loop finds the name that holds the address, the
// second the link entry with that name. If the name is known but has no usable link entry, the
// result stays zeros.
void hardwareAddressOf(std::uint32_t local, BYTE address[6]) {
    std::memset(address, 0, 6);
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return;
    }
    std::string interfaceName;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // An entry may have no address at all, so the pointer is tested before the family is read.
        if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET &&
            reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr == local) {
            interfaceName = i->ifa_name;
            break;
        }
    }
    const sockaddr_ll* chosen = nullptr;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_PACKET) {
            continue;
        }
        auto* link = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
        // Six bytes are copied below, so shorter hardware addresses are passed over.
        if (link->sll_halen < 6) {
            continue;
        }
        if (!interfaceName.empty() && interfaceName == i->ifa_name) {
            chosen = link;
            break;
        }
        if (interfaceName.empty()) {
            chosen = link; // the last interface with a hardware address
        }
    }
    if (chosen) {
        // The chosen entry lies inside the list, so it must be copied before the list is freed.
        std::memcpy(address, chosen->sll_addr, 6);
    }
    freeifaddrs(list);
}

} // namespace orvia::lpdadmin
