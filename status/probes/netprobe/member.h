// What every query member of the network module does first and how it answers: the common
// calling pattern, so that each member states only its items, request and entry.
#pragma once

#include "status/probes/netprobe/snmp_query.h"

#include <cstring>
#include <new>

namespace orvia::netprobe {

// Count 0 and capacity entries of out zeroed; then 5 without a module, 13 unless the device's
// transport is exactly SNMP, else 0.
int beginMember(const STATAPI_DEVICE* device, void* out, int capacity, std::size_t entrySize,
                int* count, const STATAPI_MODULE* module);

// PrepareQuery with the device's address, wait seconds and community.
int prepareFor(SNMP_QUERY& query, const STATAPI_DEVICE& device,
               const status::STATUS_ITEM_GROUP& group, const STATAPI_MODULE* module);

// The number a value map gives for key1 (and key2 when not null) as decimal texts; 0 when no
// exchange element matches. found tells whether one matched.
int mappedNumber(const STATAPI_MODULE* module, const char* map, int key1, const int* key2,
                 bool* found = nullptr);

// A map result read as a decimal integer: leading blanks, one sign, digits up to the first
// other character; none gives 0.
int decimalOf(const char* text);

// Runs a member body and maps an escaping exception to 4 (memory) or 6.
template <class Body> int guardedMember(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return STATAPI_ERR_MEMORY;
    } catch (...) {
        return STATAPI_ERR_BUILD;
    }
}

} // namespace orvia::netprobe
