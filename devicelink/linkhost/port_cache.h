// What devpicker's port query answered for each printer, kept while the machine's registry hive
// is unchanged: the printers, their ports, the Device List and the USB enumeration the answer is
// made of all live there, so any change to them (by any process) shows in its change count.
// Failures and network ports are asked again every time: a port's host name resolves outside
// the registry.
#pragma once

#include "devicelink/include/devpicker_records.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace orvia::linkhost {

class PortInfoCache {
public:
    using Query = int (*)(const char*, orvia::devlink::DEVPORTINFO*);

    // The query's answer for the printer; a kept one while nothing changed since it was given.
    int lookup(Query query, const char* printer, orvia::devlink::DEVPORTINFO* info);

private:
    // Printer names come from clients: at this many the kept answers are dropped.
    static constexpr size_t kMaxPrinters = 64;

    std::mutex m_lock;
    std::int64_t m_version{-1};
    Query m_query{nullptr};
    std::map<std::string, orvia::devlink::DEVPORTINFO> m_ports;
};

} // namespace orvia::linkhost
