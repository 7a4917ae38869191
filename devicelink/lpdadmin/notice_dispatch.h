// What the LAN manager does with a device's notice datagram (pushserve's notice 32): an address
// notice runs the address check and registers the PC at that device again; a fax or push-scan
// notice goes on to linkhost.
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <functional>
#include <string>

namespace orvia::lpdadmin {

struct NoticeHooks {
    std::function<void()> addressCheck;        // "addrcheck.exe -s"
    std::function<bool()> registrationEnabled; // the settings record's switch
    std::function<bool(const std::string&)> isPrinterAddress;
    std::function<int(const std::string&)> registerAt; // 0 registered
    std::function<void(const std::string&)> addRegistered;
    std::function<void(DWORD ms)> wait; // the random spread before registering
    std::function<void(ULONG_PTR dwData, const void* data, DWORD size)> notifyLinkhost;
};

void dispatchUdpNotice(const NoticeHooks& hooks, const char* sender, const BYTE* datagram,
                       std::size_t length);

} // namespace orvia::lpdadmin
