// The Device page's model facts, memory sizes, picture record and devmode corrections.
#include "driver/ui/panel/pages/device_options.h"

#include "driver/ui/panel/core/feature_tests.h"
#include "driver/ui/panel/core/paper_model.h"
#include "driver/ui/panel/pages/model_item.h"

#include <algorithm>

namespace orvia::panel {

namespace {

constexpr std::size_t kDeviceUnitEntry = 32, kDeviceOuterEntry = 88, kDeviceInnerEntry = 192,
                      kDeviceMemoryEntry = 16;
constexpr int kDeviceMemorySlots = 2;

// The fixed-size entries of an item's table.
std::vector<std::vector<std::uint8_t>> deviceTableEntries(const SpecBinding* b, int item, int info,
                                                          std::size_t size) {
    std::vector<std::uint8_t> table;
    DWORD count = 0;
    std::vector<std::vector<std::uint8_t>> entries;
    if (querySpec(b, item, 0, info, table, &count) != 0) {
        return entries;
    }
    // The count comes from the query, so it is also held against the bytes received: with a count
    // of 3, a size of 32 and an 80-byte table, only two whole entries come out.
    for (DWORD i = 0; i < count && (i + 1) * size <= table.size(); ++i) {
        entries.emplace_back(table.begin() + std::ptrdiff_t(i * size),
                             table.begin() + std::ptrdiff_t((i + 1) * size));
    }
    return entries;
}

} // namespace

DeviceFacts GatherDeviceFacts(const SpecBinding* b, CInstalledOptions* options) {
    DeviceFacts f;
    f.hddOffered = IsOptionKindOffered(b, kOptHdd);
    f.duplexOffered = IsOptionKindOffered(b, kOptDuplex);
    f.traysOffered = IsOptionKindOffered(b, kOptTray);
    f.outerOffered = IsOptionKindOffered(b, kOptOutputUnit);
    f.memoryOffered = IsOptionKindOffered(b, kOptMemory);
    for (const auto& unit : deviceTableEntries(b, kOptTray, 2, kDeviceUnitEntry)) {
        // Several such units may be present, so their tray words add up. CDevice::OnInitDialog
        // takes the sum off the range of the tray spin control, because these units have their own
        // list.
        if (readAt<std::uint16_t>(unit, 0) == kLargeCapacityUnit) {
            f.largeCapacityUnit = true;
            f.largeTrays += readAt<std::uint16_t>(unit, 14);
        }
    }
    for (const auto& outer : deviceTableEntries(b, kOptOutputUnit, 3, kDeviceOuterEntry)) {
        // 0 or 2 is enough to show the punch row, while CDevice::refreshControls enables its list
        // only for 0. A unit with 2 therefore leads to a visible but disabled list.
        const std::uint16_t punch = readAt<std::uint16_t>(outer, 48);
        f.punchRow = f.punchRow || punch == 0 || punch == 2;
        f.stapleRow = f.stapleRow || readAt<std::uint16_t>(outer, 50) == 0;
    }
    for (const auto& bin : deviceTableEntries(b, kOptOutputBin, 3, kDeviceInnerEntry)) {
        f.innerTray = f.innerTray || ((bin[8] & 1) && (bin[20] & 0x6));
    }
    // Without an option list both rows stay hidden, since the facts start as false.
    if (options) {
        f.deptCounterRow = options->CountKind(kOptDeptCounter, 65535) > 0;
        f.changeTrayRow = options->ChangePaperTrayEnabled();
    }
    f.standardSources = CountPaperSources(b);
    f.optionTrays = CountOptionTrays(b);
    f.inputTrays = CountInputOptionTrays(b);
    f.trayCountRow = f.traysOffered && f.inputTrays > 0;
    f.contactsButton = HasSpecModule15(b);
    return f;
}

// Example: base 64 with selectable modules 128 and 256 gives 64, 192, 320 and 448; a maximum of
// 320 drops the 448. If a standard module of 32 is added, it becomes the base and leaves one slot,
// so the result is 32, 160 and 288.
std::vector<std::uint32_t> MemoryTotals(std::uint32_t base, std::uint32_t maximum,
                                        const std::vector<MemoryModule>& modules) {
    int freeSlots = kDeviceMemorySlots;
    for (const MemoryModule& m : modules) {
        // Only a module that is standard and not selectable counts here. With several of them the
        // last one sets the base, but each takes a slot.
        if ((m.flags & 2) && !(m.flags & 1)) {
            base = m.amount;
            --freeSlots;
        }
    }
    std::vector<std::uint32_t> totals;
    // The sum arrives in 64 bits, so a large one is compared with the maximum before it is
    // narrowed and cannot slip under the limit by wrapping.
    auto add = [&](std::uint64_t total) {
        if (maximum == 0 || total <= maximum) {
            totals.push_back(std::uint32_t(total));
        }
    };
    if (base != 0) {
        add(base);
    }
    for (std::size_t i = 0; i < modules.size(); ++i) {
        if (!(modules[i].flags & 1)) {
            continue;
        }
        if (freeSlots >= 1) {
            add(std::uint64_t(base) + modules[i].amount);
        }
        if (freeSlots < 2) {
            continue;
        }
        // Starting at i + 1 forms each pair once and never pairs a module with itself.
        for (std::size_t j = i + 1; j < modules.size(); ++j) {
            if (modules[j].flags & 1) {
                add(std::uint64_t(base) + modules[i].amount + modules[j].amount);
            }
        }
    }
    std::sort(totals.begin(), totals.end());
    // unique removes only neighbouring duplicates, so the sort has to come first.
    totals.erase(std::unique(totals.begin(), totals.end()), totals.end());
    return totals;
}

std::vector<std::uint32_t> DeviceMemoryChoices(const SpecBinding* b) {
    const std::vector<std::uint8_t> head = ModelItem(b, kOptMemory, 0, 1);
    std::vector<MemoryModule> modules;
    for (const auto& e : deviceTableEntries(b, kOptMemory, 2, kDeviceMemoryEntry)) {
        modules.push_back({readAt<std::uint32_t>(e, 4), readAt<std::uint32_t>(e, 8)});
    }
    return MemoryTotals(readAt<std::uint32_t>(head, 0), readAt<std::uint32_t>(head, 12), modules);
}

// Sets only what depends on the model. The tray count and the equipment choices are left alone;
// CDevice::RefreshPictureRecord fills them from the controls before drawing.
void FillDeviceImageBase(const SpecBinding* b, const DeviceFacts& f, DEVICEIMAGEINFO& info) {
    info.zero = 0;
    info.size = 96;
    info.standardSources = std::uint32_t(f.standardSources);
    info.mostTrays = std::uint32_t(f.standardSources + f.inputTrays);
    for (int i = 0; i < 5; ++i) {
        info.bitmaps[i] = std::int16_t(ItemWord(ModelItem(b, 70, 14 + i, 1), 1));
    }
}

std::uint32_t CountInstalled(const CInstalledOptions& options, std::uint16_t kind) {
    // Any non-zero installed value counts as one, so an output unit that also carries punch or
    // staple bits is still one entry.
    return std::uint32_t(
        std::count_if(options.Entries().begin(), options.Entries().end(),
                      [kind](const OPTIONENTRY& e) { return e.kind == kind && e.installed; }));
}

bool ReviseDevmodeForOptions(DRVDEVMODEW& dm, const CInstalledOptions& options,
                             std::uint32_t hddAtOpen, std::uint32_t duplexAtOpen) {
    // A devmode whose public and driver parts do not add up to this structure has another layout,
    // so the private fields below are neither read nor written.
    if (std::size_t(dm.dm.dmSize) + dm.dm.dmDriverExtra != sizeof(DRVDEVMODEW)) {
        return false;
    }
    bool changed = false;
    const std::uint32_t hdd = CountInstalled(options, kOptHdd);
    // With 0 disks at open and 1 now, a non-zero copy mode is reset. With an unchanged count the
    // user's own choice stays.
    if (hdd != hddAtOpen && hdd > 0 && dm.priv.wCopyMode != 0) {
        dm.priv.wCopyMode = 0; // the printer makes the copies
        changed = true;
    }
    const std::uint32_t duplex = CountInstalled(options, kOptDuplex);
    if (duplex != duplexAtOpen && duplex > 0 && dm.priv.wDuplexType != 0) {
        dm.priv.wDuplexType = 0; // automatic duplex
        changed = true;
    }
    return changed;
}

} // namespace orvia::panel
