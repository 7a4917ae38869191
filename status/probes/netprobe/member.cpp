// The common calling pattern of the network module's members.
#include "status/probes/netprobe/member.h"

#include <cctype>
#include <climits>
#include <cstdio>

namespace orvia::netprobe {

int beginMember(const STATAPI_DEVICE* device, void* out, int capacity, std::size_t entrySize,
                int* count, const STATAPI_MODULE* module) {
    if (count != nullptr) {
        *count = 0;
    }
    if (capacity > 0 && out != nullptr) {
        std::memset(out, 0, static_cast<std::size_t>(capacity) * entrySize);
    }
    if (module == nullptr || count == nullptr || device == nullptr) {
        return STATAPI_ERR_PARAMETER;
    }
    if (device->transport != STATAPI_TRANSPORT_SNMP) {
        return STATAPI_ERR_TRANSPORT;
    }
    return 0;
}

int prepareFor(SNMP_QUERY& query, const STATAPI_DEVICE& device,
               const status::STATUS_ITEM_GROUP& group, const STATAPI_MODULE* module) {
    char community[sizeof device.community + 1] = {};
    std::memcpy(community, device.community, sizeof device.community);
    return PrepareQuery(query, device.ipAddress, group, static_cast<int>(device.waitSeconds),
                        community, module);
}

int decimalOf(const char* text) {
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text++ == '-';
    }
    long long value = 0;
    while (*text >= '0' && *text <= '9') {
        value = value * 10 + (*text++ - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1; // a longer number saturates
        }
    }
    value = negative ? -value : value;
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

int mappedNumber(const STATAPI_MODULE* module, const char* map, int key1, const int* key2,
                 bool* found) {
    char first[16];
    char second[16] = "";
    std::snprintf(first, sizeof first, "%d", key1);
    if (key2 != nullptr) {
        std::snprintf(second, sizeof second, "%d", *key2);
    }
    status::VALUE_MAP_QUERY query{
        "keyword",
        {"name", map, "", 0},
        "exchange",
        {{"key1", first, "", 0}, {"key2", second, "", 0}, {"key3", "", "", 0}}};
    char text[256] = {};
    int matched = status::LookupValueMap(module, query, text, sizeof text);
    if (found != nullptr) {
        *found = matched == 1;
    }
    return matched == 1 ? decimalOf(text) : 0;
}

} // namespace orvia::netprobe
