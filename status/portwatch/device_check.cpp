/*
 * Turns the device's answer into facts the status thread can act on. checkDeviceId cuts the ID
 * text into elements and records the two that identify the printer; mapStatusCode looks a status
 * code up in a constant table. Both work only on their arguments and that table, so neither needs
 * a lock.
 */
#include "status/portwatch/device_check.h"

#include <initializer_list>

namespace orvia::portwatch {

namespace {

constexpr std::string_view kExpectedModel = "QV-MRSZ4T";
constexpr std::string_view kExpectedMaker = "Arventa";

struct StatusRow {
    // Without kStatusOffline: mapStatusCode adds it to error rows, so 50130 gives 0x00100002 |
    // 0x80 = 0x00100082.
    DWORD bits;
    bool error;
    std::initializer_list<WORD> codes;
};

// First matching row wins.
const StatusRow kStatusRows[] = {
    {0, false, {901, 63256, 64401, 64402, 64403, 64404, 40001}},
    {0x00100002, true, {50130, 50127, 50011, 63011, 50024, 63001, 50185, 40306, 63014, 41292,
                        41392, 41290, 41190, 41390, 64009, 64025, 64026, 64027, 64028, 64013}},
    {0x00500000, true, {40401, 64015}},
    {0x00140000, true, {40251, 40300, 63020}},
    {0x00140000, false, {10104}},
    {0x00100008, true, {42632, 42322, 42312, 42836}},
    {0x00100800, true, {15011, 15021, 15031}},
    {0x00000010, true, {12211, 12111, 12311}},
    {0, true, {63400, 63240, 63273, 63201, 12213, 12313}},
};

bool startsWith(std::string_view s, std::string_view prefix) {
    // substr stops at the end of s, so a text shorter than the prefix compares unequal.
    return s.substr(0, prefix.size()) == prefix;
}

} // namespace

DeviceIdentity checkDeviceId(std::string_view id) {
    DeviceIdentity result;
    size_t at = 0;
    while (at < id.size()) {
        size_t colon = id.find(':', at);
        if (colon == std::string_view::npos) {
            break;
        }
        // The key keeps its colon, so the comparisons below match whole keys.
        std::string_view key = id.substr(at, colon + 1 - at);
        size_t end = id.find(';', colon + 1);
        // The last element may lack its semicolon; its value then runs to the end.
        std::string_view value = id.substr(
            colon + 1, end == std::string_view::npos ? std::string_view::npos : end - colon - 1);
        if (startsWith(key, "M")) {
            // Only the value's start must match: "QV-MRSZ4T-2" passes and is kept in full.
            if ((key == "MODEL:" || key == "MDL:") && startsWith(value, kExpectedModel)) {
                result.model = true;
                result.modelValue = value;
            } else if ((key == "MANUFACTURER:" || key == "MFG:") &&
                       startsWith(value, kExpectedMaker)) {
                result.manufacturer = true;
                result.manufacturerValue = value;
            }
        }
        if (end == std::string_view::npos) {
            break;
        }
        at = end + 1;
    }
    return result;
}

StatusMapping mapStatusCode(WORD code) {
    for (const auto& row : kStatusRows) {
        for (WORD c : row.codes) {
            if (c == code) {
                return {row.error ? row.bits | kStatusOffline : row.bits, row.error};
            }
        }
    }
    return {};
}

} // namespace orvia::portwatch
