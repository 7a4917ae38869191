// The device search: one GetNext to a broadcast or device address, and one entry for every
// answering device whose family filter item and model text came back.
#include "status/probes/netprobe/netprobe.h"

#include "status/probes/netprobe/member.h"

#include <string>

namespace {

namespace np = orvia::netprobe;
namespace st = orvia::status;

// Sends the search request and turns the answering rows into STATAPI_DEVICE entries. search clears
// the caller's count and array before it checks the transport and address, so an early error
// leaves no stale result. An answer is kept if its model is not empty and its filter item is
// accepted; the system id only adds to the entry. The order of this array matters, because the
// system id is fetched by position 0 and the others by name.
const st::STATUS_ITEM kSearchItems[] = {
    {"def", "SEARCHDEVICE_SYSID", "", st::kClassOid},
    {"def", "SEARCHDEVICE_MODEL", "", st::kClassOctets},
    {"def", "SEARCHDEVICE_FILTER", "", st::kClassAny},
};
const st::STATUS_ITEM_GROUP kSearchGroup{"oid", 3, kSearchItems};

// The sysObjectID's arcs joined by '.', at most 255 characters.
std::string dottedArcs(const np::ITEM_VALUE& node) {
    std::string text;
    // An arc takes 4 bytes in the machine's byte order, so 12 bytes holding 1, 3 and 6 give 1.3.6.
    // A rest of fewer than 4 bytes is left out.
    for (int i = 0; i + 4 <= node.valueLength; i += 4) {
        DWORD arc = 0;
        std::memcpy(&arc, node.value + i, 4);
        text += (text.empty() ? "" : ".") + std::to_string(arc);
    }
    return text.substr(0, 255);
}

int search(STATAPI_DEVICE* request, void* out, int capacity, int* count, STATAPI_MODULE* module) {
    if (count != nullptr) {
        *count = 0;
    }
    if (capacity > 0 && out != nullptr) {
        std::memset(out, 0, static_cast<std::size_t>(capacity) * sizeof(STATAPI_DEVICE));
    }
    if (module == nullptr || request == nullptr || count == nullptr) {
        return STATAPI_ERR_PARAMETER;
    }
    if ((request->transport & STATAPI_TRANSPORT_SNMP) == 0) {
        return STATAPI_ERR_TRANSPORT;
    }
    if (request->ipAddress == 0) {
        return STATAPI_ERR_PARAMETER;
    }
    np::SNMP_QUERY query;
    int code = np::prepareFor(query, *request, kSearchGroup, module);
    if (code != 0) {
        return code;
    }
    // The query is released before the code is tested, and the rows are freed on the failing path
    // too, so a new return in between would leak.
    np::ITEM_ROW* rows = np::BroadcastGetNext(query, code);
    np::ReleaseQuery(query);
    if (code != 0) {
        np::FreeItemRows(rows);
        return code;
    }
    auto* entries = static_cast<STATAPI_DEVICE*>(out);
    for (np::ITEM_ROW* row = rows; row != nullptr; row = row->next) {
        const np::ITEM_VALUE* model =
            np::AcceptedValue(row->values, kSearchGroup, "SEARCHDEVICE_MODEL");
        const np::ITEM_VALUE* filter =
            np::AcceptedValue(row->values, kSearchGroup, "SEARCHDEVICE_FILTER");
        if (model == nullptr || filter == nullptr || model->valueLength == 0 ||
            model->value[0] == 0) {
            continue;
        }
        // Matching devices beyond the capacity are still counted: 2 slots and 5 answers give 2
        // entries and a count of 5.
        if (*count < capacity && entries != nullptr) {
            STATAPI_DEVICE& entry = entries[*count];
            // strncpy adds no terminator when it copies the full 255 characters; the end of the
            // text then comes from the zeroing at the start.
            std::strncpy(entry.model, reinterpret_cast<const char*>(model->value),
                         std::min<std::size_t>(static_cast<std::size_t>(model->valueLength), 255));
            np::ITEM_VALUE* sysId = np::GetItemValue(row->values, 0);
            if (sysId != nullptr && sysId->valueClass == st::kClassOid && sysId->value != nullptr) {
                std::string arcs = dottedArcs(*sysId);
                std::memcpy(entry.sysObjectID, arcs.c_str(), arcs.size() + 1);
            }
            entry.foundBy = STATAPI_TRANSPORT_SNMP;
            entry.transport = STATAPI_TRANSPORT_SNMP;
            std::memcpy(entry.community, request->community, sizeof entry.community);
            entry.waitSeconds = request->waitSeconds;
            // The address of the device that answered; the one in the request may be a broadcast
            // address.
            entry.ipAddress = row->responder;
        }
        ++*count;
    }
    np::FreeItemRows(rows);
    return 0;
}

} // namespace

extern "C" int STATAPISRV_SearchDevice(STATAPI_DEVICE* request, void*, void*, void* out,
                                       int capacity, int* count, STATAPI_MODULE* module) {
    return np::guardedMember([&] { return search(request, out, capacity, count, module); });
}
