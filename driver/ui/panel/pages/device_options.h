// What the Device page knows of the printer's optional equipment: the rows the model offers, the
// reachable memory sizes, the device picture's record, and the devmode corrections that newly
// installed equipment calls for.
#pragma once

#include "driver/include/drvdevmode.h"
#include "driver/ui/panel/core/installed_options.h"
#include "driver/ui/panel/core/model_binding.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvia::panel {

struct DeviceFacts {
    bool hddOffered = false, duplexOffered = false, traysOffered = false, outerOffered = false,
         memoryOffered = false;
    bool largeCapacityUnit = false; // an option unit of type 5
    bool punchRow = false, stapleRow = false, innerTray = false, deptCounterRow = false,
         changeTrayRow = false;
    int standardSources = 0; // S
    int optionTrays = 0;     // T, every option tray
    int inputTrays = 0;      // I, the input option trays
    int largeTrays = 0;      // L, the trays of the type-5 units
    bool trayCountRow = false;
    bool contactsButton = false;
};

DeviceFacts GatherDeviceFacts(const SpecBinding* binding, CInstalledOptions* options);

// One memory entry of the model: its amount (MB) and flags (bit 0 selectable, bit 1 standard).
struct MemoryModule {
    std::uint32_t amount = 0;
    std::uint32_t flags = 0;
};
// The memory sizes a printer can have, ascending, each once: the base (standard modules replace
// it and take one of two slots), the base with one selectable module, and with two different
// ones when both slots are free; none above a non-zero maximum.
std::vector<std::uint32_t> MemoryTotals(std::uint32_t base, std::uint32_t maximum,
                                        const std::vector<MemoryModule>& modules);
// The same from the model's memory item.
std::vector<std::uint32_t> DeviceMemoryChoices(const SpecBinding* binding);

// The record handed to the device picture module.
struct DEVICEIMAGEINFO {
    std::uint32_t zero = 0;
    std::uint32_t size = 96;
    std::uint32_t standardSources = 0;
    std::uint32_t mostTrays = 0;
    std::uint32_t trays = 0;
    std::int32_t largeCapacity = 0;
    std::int32_t duplex = 0;
    std::int32_t hdd = 0;
    std::int32_t memory = 0;
    std::int32_t outer = 0;
    std::int32_t punch = 0;
    std::int32_t staple = 0;
    std::int32_t innerTray = 0;
    std::int32_t deptCounter = 0;
    std::int32_t changeTray = 0;
    std::int32_t bitmaps[5] = {};
};
static_assert(sizeof(DEVICEIMAGEINFO) == 80 && offsetof(DEVICEIMAGEINFO, largeCapacity) == 20 &&
              offsetof(DEVICEIMAGEINFO, changeTray) == 56 &&
              offsetof(DEVICEIMAGEINFO, bitmaps) == 60);

// Fields 0 to 12 and the picture ids of the record.
void FillDeviceImageBase(const SpecBinding* binding, const DeviceFacts& facts,
                         DEVICEIMAGEINFO& info);

// Installed entries of a kind.
std::uint32_t CountInstalled(const CInstalledOptions& options, std::uint16_t kind);
// For a 1280-byte devmode: a newly installed HDD (the count of installed HDDs changed and one is
// installed) lets the printer make the copies, a newly installed duplex unit makes duplexing
// automatic. True when the devmode changed.
bool ReviseDevmodeForOptions(DRVDEVMODEW& devmode, const CInstalledOptions& options,
                             std::uint32_t hddAtOpen, std::uint32_t duplexAtOpen);

} // namespace orvia::panel
