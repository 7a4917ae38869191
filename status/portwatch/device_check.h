// What portwatch learns from one answer of the device: whether the device is the expected model
// of the expected maker, and how its status code maps onto the printer's status in the spooler.
#pragma once

#include "platform/base/types.h"

#include <string>
#include <string_view>

namespace orvia::portwatch {

// Printer status bits the monitor gives the spooler.
inline constexpr DWORD kStatusOffline = 0x00000080;
inline constexpr DWORD kStatusUserIntervention = 0x00100000;
// The code a status read without an answer stands for.
inline constexpr WORD kNoAnswerCode = 901;

struct DeviceIdentity {
    bool model{false};        // "MODEL:"/"MDL:" names the expected model
    bool manufacturer{false}; // "MANUFACTURER:"/"MFG:" names the expected maker
    std::string modelValue;
    std::string manufacturerValue;

    bool expected() const { return model && manufacturer; }
    // The device's name in the device error notice.
    std::string name() const { return manufacturerValue + " " + modelValue; }
};

// Walks the device ID's elements (key, colon, value, semicolon) from its start; keys and values
// compare with case.
DeviceIdentity checkDeviceId(std::string_view id);

struct StatusMapping {
    DWORD bits{0}; // offline included for an error
    bool error{false};
};

// The printer status of a device status code; a code no row lists gives no bits and no error.
StatusMapping mapStatusCode(WORD code);

} // namespace orvia::portwatch
