// The device status: the device and printer states, then the alerts of two alert tables merged
// without duplicates, each given its status code by the model's value maps; one no-alert entry
// when there is none, one query-failure entry when the device cannot be asked.
#include "status/probes/netprobe/netprobe.h"

#include "status/probes/netprobe/member.h"

#include <cstdlib>

namespace {

namespace np = orvia::netprobe;
namespace st = orvia::status;

// Reads the two states and both alert tables into one list of STATAPI_STATUS entries. deviceStatus
// asks for the states first, and a failure there ends the call with the query-failure entry.
// readAlerts then fills an Alerts buffer per table, and the merge copies into the caller's array
// what sameAlert does not find there already. The states decide the status code that the alerts
// share, with a power-save exception by alert code. The count may exceed the capacity.
constexpr int kFirstArray = 30;

const st::STATUS_ITEM kStateItems[] = {
    {"def", "GETDEVSTATUS_DEVSTATUS", "", st::kClassInteger},
    {"def", "GETDEVSTATUS_PRNSTATUS", "", st::kClassInteger},
};
// The order code, group, index is a rule for both alert groups, because readTable picks the items
// by position.
const st::STATUS_ITEM kAlertItems1[] = {
    {"def", "GETDEVSTATUS_ALERTCODE1", "", st::kClassInteger},
    {"def", "GETDEVSTATUS_ALERTGROUP1", "", st::kClassInteger},
    {"def", "GETDEVSTATUS_ALERTINDEX1", "", st::kClassInteger},
};
const st::STATUS_ITEM kAlertItems2[] = {
    {"def", "GETDEVSTATUS_ALERTCODE2", "", st::kClassInteger},
    {"def", "GETDEVSTATUS_ALERTGROUP2", "", st::kClassInteger},
    {"def", "GETDEVSTATUS_ALERTINDEX2", "", st::kClassInteger},
};
const st::STATUS_ITEM_GROUP kStateGroup{"oid", 2, kStateItems};
const st::STATUS_ITEM_GROUP kAlertGroups[] = {{"oid", 3, kAlertItems1}, {"oid", 3, kAlertItems2}};

// Owns its calloc array and frees it on destruction, so it must not be copied: two owners would
// free the same memory. stored stays at or below size.
struct Alerts {
    STATAPI_STATUS* entries{nullptr};
    int size{0};
    int stored{0};
    ~Alerts() { std::free(entries); }
    // Drops the earlier contents. On failure it leaves an empty buffer of size 0, so later loops
    // find nothing to read.
    bool allocate(int n) {
        std::free(entries);
        entries = static_cast<STATAPI_STATUS*>(
            std::calloc(static_cast<std::size_t>(n), sizeof(STATAPI_STATUS)));
        size = entries != nullptr ? n : 0;
        stored = 0;
        return entries != nullptr;
    }
};

bool numberOf(np::ITEM_VALUE* row, const st::STATUS_ITEM_GROUP& group, const char* name,
              std::int32_t& value) {
    return np::ReadNumber(np::AcceptedValue(row, group, name), value);
}

// Reads one pass of a table into alerts; returns the number of alerts the table held.
int readTable(const STATAPI_DEVICE& device, const STATAPI_MODULE* module, int table,
              Alerts& alerts) {
    const st::STATUS_ITEM_GROUP& group = kAlertGroups[table];
    np::SNMP_QUERY query;
    // An alert table that cannot be asked counts as empty; the device states were read already, so
    // the call goes on.
    if (np::prepareFor(query, device, group, module) != 0) {
        return 0;
    }
    int code = 0;
    np::ITEM_ROW* rows = np::WalkItems(query, code);
    np::ReleaseQuery(query);
    int found = 0;
    for (np::ITEM_ROW* row = rows; row != nullptr; row = row->next) {
        STATAPI_STATUS alert{};
        std::int32_t value = 0;
        if (numberOf(row->values, group, group.items[0].value, value)) {
            if (value == 0) {
                continue; // code 0: not an alert
            }
            alert.codeValid = 1;
            alert.code = value;
        }
        if (numberOf(row->values, group, group.items[1].value, value)) {
            alert.groupValid = 1;
            alert.group = value;
        }
        if (numberOf(row->values, group, group.items[2].value, value)) {
            alert.indexValid = 1;
            alert.index = value;
        }
        // A row without a code is still kept if it has a group or an index.
        if (!alert.codeValid && !alert.groupValid && !alert.indexValid) {
            continue;
        }
        // Rows beyond the array are counted but not stored, which is how readAlerts learns the
        // size it needs.
        if (alerts.stored < alerts.size) {
            alerts.entries[alerts.stored++] = alert;
        }
        ++found;
    }
    np::FreeItemRows(rows);
    return found;
}

// A table with more alerts than the first array holds is read again into an array of its size.
void readAlerts(const STATAPI_DEVICE& device, const STATAPI_MODULE* module, int table,
                Alerts& alerts) {
    int found = readTable(device, module, table, alerts);
    // With 45 alerts the first pass stores 30 and returns 45; the array is made anew with 45 slots
    // and the whole table is read again. If the table grows in between, the extra alerts are not
    // stored.
    if (found > alerts.size) {
        if (!alerts.allocate(found)) {
            return;
        }
        readTable(device, module, table, alerts);
    }
}

// The count becomes 1 even if there was no room for the entry, so a caller without an array still
// learns that there is one.
void writeQueryFailure(STATAPI_STATUS* out, int capacity, int* count) {
    if (*count < capacity && out != nullptr) {
        STATAPI_STATUS& entry = out[*count];
        entry.queryFailed = 1;
        entry.queryFailure = 1;
        entry.status = -1;
    }
    *count = 1;
}

// The valid flags are not compared, so a missing field equals a field of 0.
bool sameAlert(const STATAPI_STATUS& a, const STATAPI_STATUS& b) {
    return a.group == b.group && a.index == b.index && a.code == b.code;
}

int deviceStatus(STATAPI_DEVICE* device, void* outArea, int capacity, int* count,
                 STATAPI_MODULE* module) {
    int code = np::beginMember(device, outArea, capacity, sizeof(STATAPI_STATUS), count, module);
    if (code != 0) {
        return code;
    }
    auto* out = static_cast<STATAPI_STATUS*>(outArea);
    // Without an array the capacity is taken as 0, so the tests on capacity below also guard out.
    if (out == nullptr) {
        capacity = 0;
    }
    np::SNMP_QUERY query;
    code = np::prepareFor(query, *device, kStateGroup, module);
    if (code != 0) {
        writeQueryFailure(out, capacity, count);
        return code;
    }
    np::ITEM_VALUE* state = np::GetNextItems(query, code);
    np::ReleaseQuery(query);
    if (code != 0 || state == nullptr) {
        np::FreeItemValues(state);
        writeQueryFailure(out, capacity, count);
        return code != 0 ? code : STATAPI_ERR_NOVALUE;
    }
    std::int32_t deviceState = 0;
    std::int32_t printerState = 0;
    numberOf(state, kStateGroup, "GETDEVSTATUS_DEVSTATUS", deviceState);
    numberOf(state, kStateGroup, "GETDEVSTATUS_PRNSTATUS", printerState);
    np::FreeItemValues(state);

    Alerts tables[2];
    if (!tables[0].allocate(kFirstArray) || !tables[1].allocate(kFirstArray)) {
        return STATAPI_ERR_MEMORY;
    }
    for (int t = 0; t < 2; ++t) {
        readAlerts(*device, module, t, tables[t]);
    }
    const int stateCode =
        np::mappedNumber(module, "GETDEVSTATUSSIMPLE_ALERT", deviceState, &printerState);
    for (const Alerts& table : tables) {
        for (int i = 0; i < table.stored; ++i) {
            const STATAPI_STATUS& alert = table.entries[i];
            bool duplicate = false;
            // Free slots are zero, so an all-zero alert is dropped while out has room.
            for (int k = 0; k < capacity && !duplicate; ++k) {
                // Looks through what is already in out, from either table: code 801, group 1,
                // index 1 in both tables is stored and counted once.
                duplicate = sameAlert(out[k], alert);
            }
            if (duplicate) {
                continue;
            }
            // An alert beyond the capacity is still counted, so 3 different alerts and 2 slots
            // give a count of 3.
            if (*count < capacity) {
                STATAPI_STATUS& entry = out[*count];
                entry = alert;
                bool powerSave = false;
                np::mappedNumber(module, "GETDEVSTATUSSIMPLE_POWERSAVE", alert.code, nullptr,
                                 &powerSave);
                entry.status = powerSave ? 6 : stateCode;
                entry.statusValid = 1;
            }
            ++*count;
        }
    }
    if (*count > 0) {
        return 0;
    }
    // No alert was kept, so the two states give the code through a map of their own. The count is
    // 1 even when the capacity is 0.
    if (capacity > 0) {
        STATAPI_STATUS& entry = out[0];
        entry.codeValid = 1;
        entry.code = np::mappedNumber(module, "GETDEVSTATUS_ALERT", deviceState, &printerState);
        entry.statusValid = 1;
        entry.status = stateCode;
    }
    *count = 1;
    return 0;
}

} // namespace

extern "C" int STATAPISRV_GetDevStatus(STATAPI_DEVICE* device, void*, void*, void* out,
                                       int capacity, int* count, STATAPI_MODULE* module) {
    return np::guardedMember([&] { return deviceStatus(device, out, capacity, count, module); });
}
