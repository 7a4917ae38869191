// The rows of the device and network pages: which groups a device's results list, and the item
// and value texts of each group, made from the results alone so the pages only show them.
#pragma once

#include "monitor/statwatch/formats.h"
#include "monitor/statwatch/status_results.h"

#include <string>
#include <vector>

namespace orvia::monitor::statwatch {

struct Row {
    std::string item, value;
    bool operator==(const Row&) const = default;
};

enum class DeviceGroup {
    General,
    Languages,
    Counters,
    Consumables,
    TonerCapacities,
    PrinterSettings,
    ColorCalibration,
    ImageArea,
    Finisher,
    Scanner,
    Fax,
};
enum class NetworkGroup { General, TcpIp, NetWare, NetBios, AppleTalk, Rendezvous };

std::vector<DeviceGroup> deviceGroups(const StatusResults& results);
std::vector<Row> deviceRows(DeviceGroup group, const StatusResults& results, const Texts& texts);

std::vector<NetworkGroup> networkGroups(const StatusResults& results);
std::vector<Row> networkRows(NetworkGroup group, const StatusResults& results, const Texts& texts);

} // namespace orvia::monitor::statwatch
