/*
 * Holds the rows of the device window in one vector of copied records, which a search result
 * replaces whole and a status refresh updates in place. Lookup and sorting both work by index into
 * that vector, so an index or a record pointer is good only until the next search result is set.
 * The status column sorts through the same switch that supplies its text.
 */
#include "launcher/sitecfg/device_list.h"

#include "launcher/sitecfg/snmp_client.h"

#include "platform/base/memory.h"

#include <cstring>

namespace orvia::launcher::sitecfg {

void DeviceList::SetDevices(DEVICE_RECORD* records, LONG_PTR count) {
    m_records.clear();
    for (LONG_PTR i = 0; records && i < count; ++i) {
        // The search blanks the description of a device that failed its last queries, so such
        // records end here.
        if (records[i].description[0] != 0) {
            m_records.push_back(records[i]);
        }
    }
    if (records) {
        GlobalFree(records);
    }
}

const DEVICE_RECORD* DeviceList::Record(LONG_PTR index) const {
    return index >= 0 && std::size_t(index) < m_records.size() ? &m_records[std::size_t(index)]
                                                               : nullptr;
}

void DeviceList::RefreshStatus(const CSnmpClient& client) {
    for (DEVICE_RECORD& r : m_records) {
        if (!client.GetStatus(r.description, r.addressText, r.status)) {
            r.status = STATUS_NO_ANSWER;
            continue;
        }
        char location[256];
        // The reply goes into a local buffer first, so a failed query cannot damage the location
        // already held.
        if (client.GetLocation(r.addressText, location, sizeof location)) {
            std::memcpy(r.location, location, sizeof location);
        }
    }
}

std::pair<std::string, int> DeviceList::GetStatusText(LONG status) const {
    switch (status) {
    case STATUS_READY:
        return {m_texts.ready, 1};
    case STATUS_WARNING:
        return {m_texts.warning, 4};
    case STATUS_ERROR:
        return {m_texts.error, 2};
    case STATUS_POWER_SAVE:
        return {m_texts.powerSave, 3};
    case STATUS_NO_ANSWER:
        return {m_texts.powerOff, 5};
    default:
        return {m_texts.unknown, 6};
    }
}

int DeviceList::CompareDevices(std::size_t a, std::size_t b, int column, int direction) const {
    const DEVICE_RECORD& x = m_records.at(a);
    const DEVICE_RECORD& y = m_records.at(b);
    int result = 0;
    switch (column) {
    case 0:
        result = std::strcmp(x.description, y.description);
        break;
    case 1:
        result = std::strcmp(x.location, y.location);
        break;
    case 2: {
        const auto p = addressNumber(x.address), q = addressNumber(y.address);
        result = p < q ? -1 : p > q ? 1 : 0;
        break;
    }
    default:
        // Sorted by text, not code: with the default texts, Error (3) comes before Ready (0).
        result = x.status == y.status
                     ? 0
                     : GetStatusText(x.status).first.compare(GetStatusText(y.status).first);
        break;
    }
    if (result == 0) {
        return 1;
    }
    return (result < 0 ? -1 : 1) * direction;
}

} // namespace orvia::launcher::sitecfg
