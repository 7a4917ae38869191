// The SNMP set operations: one INTEGER set of one configured item each.
#include "status/probes/netprobe/netprobe.h"

#include "status/probes/netprobe/member.h"

namespace {

namespace np = orvia::netprobe;
namespace st = orvia::status;

// Sends one 4-byte INTEGER and succeeds when the device's answer carries the item back as an
// integer.
int setItem(STATAPI_DEVICE* device, STATAPI_MODULE* module, const char* item, std::int32_t value) {
    if (module == nullptr || device == nullptr) {
        return STATAPI_ERR_PARAMETER;
    }
    if (device->transport != STATAPI_TRANSPORT_SNMP) {
        return STATAPI_ERR_TRANSPORT;
    }
    // The group points at this local array and is used again by AcceptedValue, so both have to
    // live until the end of the call.
    const st::STATUS_ITEM items[] = {{"def", item, "", st::kClassInteger}};
    const st::STATUS_ITEM_GROUP group{"oid", 1, items};
    np::SNMP_QUERY query;
    int code = np::prepareFor(query, *device, group, module);
    if (code != 0) {
        return code;
    }
    // mibwire carries an INTEGER as the 32-bit number in machine order.
    const np::SET_VALUE set{0x02, 4, &value};
    np::ITEM_VALUE* answer = np::SetItems(query, &set, 1, code);
    // The query can go before the answer is examined, because the answer nodes hold their own
    // copies of OID and value.
    np::ReleaseQuery(query);
    // A readable answer is not enough: its node must also lie under the item's base OID and have
    // the integer class.
    if (code == 0 && np::AcceptedValue(answer, group, item) == nullptr) {
        code = STATAPI_ERR_SETFAILED;
    }
    // Runs on failure too, since a list of empty nodes can come back together with an error code.
    np::FreeItemValues(answer);
    return code;
}

} // namespace

extern "C" int STATAPISRV_SetDeviceTrap(STATAPI_DEVICE* device, void*, void*, void*, int, int*,
                                        STATAPI_MODULE* module) {
    return np::guardedMember([&] { return setItem(device, module, "SETDEVICETRAP_SWITCH", 3); });
}

extern "C" int STATAPISRV_SetJobTrap(STATAPI_DEVICE* device, void*, void*, void*, int, int*,
                                     STATAPI_MODULE* module) {
    return np::guardedMember([&] { return setItem(device, module, "SETJOBTRAP_SWITCH", 3); });
}

extern "C" int STATAPISRV_SetJobContinue(STATAPI_DEVICE* device, void*, void*, void*, int, int*,
                                         STATAPI_MODULE* module) {
    return np::guardedMember([&] { return setItem(device, module, "SETJOBCONTINUE_VAL", 3); });
}

extern "C" int STATAPISRV_SetJobCancel(STATAPI_DEVICE* device, void*, void*, void*, int, int*,
                                       STATAPI_MODULE* module) {
    // Cancelling sends 5, where the other three operations send 3.
    return np::guardedMember([&] { return setItem(device, module, "SETJOBCANCEL_VAL", 5); });
}
