// The Device page's model facts, memory sizes and devmode corrections on models made in memory.
#include "driver/ui/panel/pages/device_options.h"

#include "driver/ui/panel/core/tests/fake_model.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvia::panel {
namespace {

using test::Bytes;
using test::FakeModel;
using test::FakePrinterData;

// Each expected list holds the base plus the sums of selectable modules that fit in the free
// slots. With base 32 and modules 64 and 128 that gives 32, 32+64=96, 32+128=160 and
// 32+64+128=224. The vectors are compared whole, so ascending order and the absence of duplicates
// are checked too.
TEST(DeviceMemory, TotalsFromTheBaseAndTheSlots) {
    struct Case {
        const char* name;
        std::uint32_t base, maximum;
        std::vector<MemoryModule> modules;
        std::vector<std::uint32_t> totals;
    };
    // Flag 1 marks a selectable module and flag 2 a standard one. In the standard-module case 64
    // replaces the base 32 and uses one of the two slots, so 64, 64+128=192 and 64+256=320 remain,
    // while 64+128+256 would need a third slot. A maximum of 0 means no upper limit.
    const Case cases[] = {
        {"two selectable modules, two free slots",
         32,
         256,
         {{64, 1}, {128, 1}},
         {32, 96, 160, 224}},
        {"the maximum leaves the larger totals out", 32, 150, {{64, 1}, {128, 1}}, {32, 96}},
        {"no maximum", 32, 0, {{64, 1}, {128, 1}}, {32, 96, 160, 224}},
        {"a standard module replaces the base and takes a slot",
         32,
         0,
         {{64, 2}, {128, 1}, {256, 1}},
         {64, 192, 320}},
        {"two standard modules leave no slot", 32, 0, {{64, 2}, {16, 2}, {128, 1}}, {16}},
        {"equal modules give each total once", 32, 0, {{64, 1}, {64, 1}}, {32, 96, 160}},
        {"a base of 0 is no choice", 0, 0, {{64, 1}}, {64}},
        {"a module without flags is left out; one with both is selectable",
         32,
         0,
         {{64, 0}, {128, 3}},
         {32, 160}},
        {"no modules", 256, 0, {}, {256}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MemoryTotals(c.base, c.maximum, c.modules), c.totals);
    }
}

// Packs one 16-byte table entry: the id at 0, the amount at 4 and the flags at 8, with zeros in
// the remaining fields.
Bytes memoryEntry(std::uint16_t id, std::uint32_t amount, std::uint32_t flags) {
    return Bytes().u16(id).u16(0).u32(amount).u32(flags).u32(0);
}

TEST(DeviceMemory, ChoicesFromTheModelsMemoryItem) {
    FakeModel model;
    // The first and last words, 32 and 256, are the base and maximum of the first case above, so
    // the same four totals must come out when they are read from the model's item.
    model.set(36, 0, 1, Bytes().u32(32).u32(0).u32(0).u32(256));
    Bytes table;
    for (const Bytes& e : {memoryEntry(1, 64, 1), memoryEntry(2, 128, 1)}) {
        table.put(e.data.data(), e.data.size());
    }
    // The last argument is the number of entries in the table, so it must agree with the two
    // entries joined above.
    model.set(36, 0, 2, table, 2);
    const SpecBinding b = model.binding();
    EXPECT_EQ(DeviceMemoryChoices(&b), (std::vector<std::uint32_t>{32, 96, 160, 224}));
    // A model that lacks the item must give an empty list, not a list holding a total of 0.
    FakeModel none;
    const SpecBinding nb = none.binding();
    EXPECT_TRUE(DeviceMemoryChoices(&nb).empty());
}

// Outer units (88 bytes: punch word at 48, stapler word at 50), inner trays (192 bytes: flags at
// 8 and 20) and option units (32 bytes: type at 0, tray count at 14) decide the rows.
TEST(DeviceFacts, RowsFollowTheModelsEntries) {
    auto outer = [](std::uint16_t punch, std::uint16_t stapler) {
        return Bytes().u16(1).pad(46).u16(punch).u16(stapler).pad(36);
    };
    auto inner = [](std::uint8_t at8, std::uint8_t at20) {
        return Bytes().pad(8).u8(at8).pad(11).u8(at20).pad(171);
    };
    auto unit = [](std::uint16_t type, std::uint16_t trays) {
        return Bytes().u16(type).pad(12).u16(trays).pad(16);
    };
    struct Case {
        const char* name;
        std::vector<Bytes> outers, inners, units;
        bool punch, staple, innerTray, large;
        int largeTrays;
    };
    // A punch word of 0 or 2 gives the row and 1 does not; a stapler word of 0 gives it, while 1
    // and 65535 do not. One matching unit among several is enough. The two inner tray flags must
    // sit in the same entry: 1/0 followed by 0/2 gives no tray. Tray counts add up over type 5
    // units alone, so 1+2=3.
    const Case cases[] = {
        {"nothing", {}, {}, {}, false, false, false, false, 0},
        {"a punch of kind 2, a stapler", {outer(2, 0)}, {}, {}, true, true, false, false, 0},
        {"no punch, no stapler", {outer(1, 65535)}, {}, {}, false, false, false, false, 0},
        {"the second unit has the punch",
         {outer(1, 1), outer(0, 1)},
         {},
         {},
         true,
         false,
         false,
         false,
         0},
        {"an inner tray needs both flags",
         {},
         {inner(1, 0), inner(0, 2)},
         {},
         false,
         false,
         false,
         false,
         0},
        {"an inner tray", {}, {inner(1, 4)}, {}, false, false, true, false, 0},
        {"two type-5 units count their trays",
         {},
         {},
         {unit(1, 1), unit(5, 1), unit(5, 2)},
         false,
         false,
         false,
         true,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeModel model;
        auto table = [&](int item, int info, const std::vector<Bytes>& entries) {
            Bytes all;
            for (const Bytes& e : entries) {
                all.put(e.data.data(), e.data.size());
            }
            // An empty list leaves the item unset, so those cases cover a model without the item,
            // not one with a table of zero entries.
            if (!entries.empty()) {
                model.set(item, 0, info, all, DWORD(entries.size()));
            }
        };
        table(27, 3, c.outers);
        table(34, 3, c.inners);
        table(26, 2, c.units);
        const SpecBinding b = model.binding();
        const DeviceFacts f = GatherDeviceFacts(&b, nullptr);
        EXPECT_EQ(f.punchRow, c.punch);
        EXPECT_EQ(f.stapleRow, c.staple);
        EXPECT_EQ(f.innerTray, c.innerTray);
        EXPECT_EQ(f.largeCapacityUnit, c.large);
        EXPECT_EQ(f.largeTrays, c.largeTrays);
        EXPECT_FALSE(f.trayCountRow);
    }
}

TEST(DeviceRevision, NewlyInstalledDiskAndDuplexUnitCorrectTheDevmode) {
    FakeModel model;
    const SpecBinding b = model.binding();
    FakePrinterData data;
    struct Case {
        const char* name;
        std::uint32_t hddAtOpen, duplexAtOpen;
        bool hdd, duplex;
        WORD copyMode, duplexType; // before
        bool changed;
        WORD copyAfter, duplexAfter;
        WORD driverExtra;
    };
    // A correction needs a count of 0 at opening and a nonzero count now. The disk then turns
    // wCopyMode from 1 to 0 and the duplex unit turns wDuplexType from 1 to 0. Fields already at 0
    // report no change, even with newly installed equipment.
    const Case cases[] = {
        {"a disk installed here lets the printer make the copies", 0, 0, true, false, 1, 1, true, 0,
         1, DRVPRIVATE_SIZE},
        {"a duplex unit installed here duplexes automatically", 0, 0, false, true, 1, 1, true, 1, 0,
         DRVPRIVATE_SIZE},
        {"counts as at opening: left alone", 1, 1, true, true, 1, 1, false, 1, 1, DRVPRIVATE_SIZE},
        {"removed equipment changes nothing", 1, 1, false, false, 1, 1, false, 1, 1,
         DRVPRIVATE_SIZE},
        {"already the printer's copies and automatic duplex", 0, 0, true, true, 0, 0, false, 0, 0,
         DRVPRIVATE_SIZE},
        {"a devmode of another size is not touched", 0, 0, true, true, 1, 1, false, 1, 1, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstalledOptions options(&data, &b);
        options.Entries() = {
            {kOptHdd, 1, 0, 0, c.hdd ? 1u : 0u, 0},
            {kOptDuplex, 1, 0, 0, c.duplex ? 1u : 0u, 0},
        };
        DRVDEVMODEW dm{};
        dm.dm.dmSize = sizeof(DEVMODEW);
        // The private part is corrected only when this size equals DRVPRIVATE_SIZE; the last case
        // gives 100 and must come back untouched.
        dm.dm.dmDriverExtra = c.driverExtra;
        dm.priv.wCopyMode = c.copyMode;
        dm.priv.wDuplexType = c.duplexType;
        // The call edits dm in place and returns whether it changed something, so the fields are
        // compared after it.
        EXPECT_EQ(ReviseDevmodeForOptions(dm, options, c.hddAtOpen, c.duplexAtOpen), c.changed);
        EXPECT_EQ(dm.priv.wCopyMode, c.copyAfter);
        EXPECT_EQ(dm.priv.wDuplexType, c.duplexAfter);
    }
}

} // namespace
} // namespace orvia::panel
