/*
 * Runs CInstalledOptions and the free functions around it against a made-up model and an in-memory
 * printer data store. The model's records say which options exist and which are fitted by default,
 * while the store holds what was saved for the printer; constructing a CInstalledOptions merges
 * the two into one list of entries. The tests then read that list, change entries through the
 * pointers Lookup returns, write it back and build a second object from the same store. They
 * compare fitted options in list order, so the order of the model's option list matters.
 */
#include "driver/ui/panel/core/installed_options.h"
#include "driver/ui/panel/core/tests/fake_model.h"

#include <gtest/gtest.h>

namespace orvia::panel {
namespace {

using test::Bytes;
using test::FakeModel;
using test::FakePrinterData;

// Flag bits shared by the option list and the per-option records: the large tray's zero and tray
// 1's 2 in the 26 records are the same kStandard bit.
constexpr std::uint32_t kOffered = 1, kStandard = 2;

// A model with every kind of option: a duplex unit, three option trays (two in a paper tray
// unit, one large-capacity unit), a finisher and "no finisher", a standard output bin, a hard
// disk, three memory options (base 256, maximum 1024) and a department counter.
struct OptionModel : FakeModel {
    // Each record is keyed by three numbers, and a later test removes one by that key. Options a
    // test expects must be in the 37 list; the other records only add details such as sizes and
    // default fitting.
    OptionModel() {
        struct Opt {
            std::uint16_t kind, id, value;
            std::uint32_t flags;
        } opts[] = {
            {25, 1, 11, kOffered},  {26, 1, 12, kOffered}, {26, 2, 13, kOffered},
            {26, 3, 14, kOffered},  {27, 1, 15, kOffered}, {27, 99, 16, kStandard},
            {34, 1, 17, kStandard}, {35, 1, 18, kOffered}, {36, 1, 19, kOffered},
            {36, 2, 20, kOffered},  {36, 3, 21, kOffered}, {63, 1, 22, kOffered},
        };
        // One list entry takes 16 bytes: four 16-bit fields and two 32-bit ones. The order here
        // becomes the order of Entries(), so 27/1 comes before 27/99.
        Bytes list;
        for (auto& o : opts)
            list.u16(o.kind).u16(o.id).u16(o.value).u16(0).u32(o.flags).u32(0);
        set(37, 0, 2, list, std::size(opts));
        // Tray 1 is fitted by default, trays 2 and 3 are not.
        set(26, 1, 2, Bytes().u32(0).u32(2));
        set(26, 2, 2, Bytes().u32(0).u32(0));
        set(26, 3, 2, Bytes().u32(0).u32(0));
        // A unit record is 32 bytes: the unit type at offset 0, the number of trays at 14 and the
        // tray ids from 24. This one is type 1 with two trays, 1 and 2.
        Bytes units;
        units.u16(1).pad(12).u16(2).pad(8).u16(1).u16(2).pad(4);
        // Type 5 holds one tray, id 3, so its padding is two bytes longer to keep the record at 32
        // bytes.
        units.u16(5).pad(12).u16(1).pad(8).u16(3).pad(6);
        set(26, 0, 2, units, 2);
        set(36, 0, 1, Bytes().u32(1).u32(256).u32(0).u32(1024));
        set(36, 1, 2, Bytes().u32(1).u32(512).u32(kOffered).u32(0));
        set(36, 2, 2, Bytes().u32(2).u32(512).u32(kOffered).u32(0));
        set(36, 3, 2, Bytes().u32(3).u32(256).u32(kOffered | kStandard).u32(0));
        set(63, 0, 2, Bytes().u32(4));
        set(79, 0, 1, Bytes().u32(0x20));
    }
};

// Gives the fitted entries as kind and id pairs in list order. Nonzero counts as fitted, because
// the field may carry equipment bits besides bit 0.
std::vector<std::pair<std::uint16_t, std::uint16_t>> installed(const CInstalledOptions& o) {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
    for (auto& e : o.Entries())
        if (e.installed)
            out.push_back({e.kind, e.id});
    return out;
}

using Ids = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

TEST(InstalledOptions, NothingStoredGivesStandardEquipmentAndDefaults) {
    OptionModel model;
    auto b = model.binding();
    FakePrinterData printer;
    CInstalledOptions opts(&printer, &b);
    EXPECT_EQ(opts.LastError(), 0u);
    ASSERT_EQ(opts.Count(), 12u);
    // Fitting comes from two places: 27/99 and 34/1 are standard in the list itself, while 26/1
    // and 36/3 are standard in their own records although the list marks them as merely offered.
    EXPECT_EQ(installed(opts), (Ids{{26, 1}, {27, 99}, {34, 1}, {36, 3}, {63, 1}}));
    EXPECT_EQ(opts.Lookup(25, 1)->specValue, 11);
    EXPECT_EQ(opts.Lookup(26, 2)->unitType, 1);
    EXPECT_EQ(opts.Lookup(26, 3)->unitType, 5);
    EXPECT_EQ(opts.Lookup(25, 1)->unitType, 0);
    EXPECT_TRUE(opts.ChangePaperTrayEnabled());
    EXPECT_EQ(opts.ChangePaperTray(), 1);
}

// Once a value is stored, the defaults from the options' own records no longer fill gaps: 36/3 and
// 63/1 are missing from all the expectations. What the list marks standard, 27/99 and 34/1, stays
// fitted without an entry.
TEST(InstalledOptions, StoredValueIsMatchedByKindAndIdWhole16ByteEntriesOnly) {
    OptionModel model;
    auto b = model.binding();
    struct Case {
        const char* what;
        std::vector<OPTIONENTRY> stored;
        std::size_t trim; // bytes cut from the stored value
        Ids expect;
    } cases[] = {
        {"another model's entries are ignored",
         {{25, 1, 0, 0, 1, 0}, {26, 9, 0, 0, 1, 0}, {44, 1, 0, 0, 1, 0}, {26, 1, 0, 0, 0, 0}},
         0,
         {{25, 1}, {27, 99}, {34, 1}}},
        {"finisher with punch and stapler",
         {{27, 1, 0, 0, 1 | kPunchInstalled | kStaplerInstalled, 0}},
         0,
         {{27, 1}, {27, 99}, {34, 1}}},
        {"15 bytes are ignored as a whole", {{25, 1, 0, 0, 1, 0}}, 1, {{27, 99}, {34, 1}}},
        {"a partial second entry is ignored",
         {{25, 1, 0, 0, 1, 0}, {35, 1, 0, 0, 1, 0}},
         1,
         {{25, 1}, {27, 99}, {34, 1}}},
    };
    // With a trim of 1, one entry leaves 15 bytes and no whole entry, and two leave 31 bytes, of
    // which the first 16 count. A value too short to hold an entry still suppresses the record
    // defaults.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakePrinterData printer;
        std::vector<std::uint8_t> raw(c.stored.size() * 16);
        std::memcpy(raw.data(), c.stored.data(), raw.size());
        raw.resize(raw.size() - c.trim);
        printer.values["InstallOption"] = {kRegBinary, raw};
        CInstalledOptions opts(&printer, &b);
        EXPECT_EQ(installed(opts), c.expect);
        // Picks out the finisher case. Its field keeps the punch and stapler bits next to bit 0,
        // giving 0x30001, so reading must not reduce it to 0 or 1.
        if (c.expect.front() == std::pair<std::uint16_t, std::uint16_t>{27, 1}) {
            EXPECT_EQ(opts.Lookup(27, 1)->installed, 0x30001u);
        }
    }
}

TEST(InstalledOptions, WrittenListReadsBackWithChangePaperTray) {
    OptionModel model;
    auto b = model.binding();
    FakePrinterData printer;
    {
        CInstalledOptions opts(&printer, &b);
        opts.Lookup(25, 1)->installed = 1;
        opts.Lookup(26, 1)->installed = 0;
        opts.SetChangePaperTray(0);
        ASSERT_EQ(opts.Write(), 0u);
    }
    // All 12 entries are stored, fitted or not, which is 192 bytes. Storing the zeros is what lets
    // a removed default such as 26/1 stay removed.
    EXPECT_EQ(printer.values["InstallOption"].second.size(), 12u * 16);
    auto& size = printer.values["InstallOptionSize"];
    EXPECT_EQ(size.first, kRegDword);
    std::uint32_t n = 0;
    std::memcpy(&n, size.second.data(), 4);
    EXPECT_EQ(n, 12u * 16);
    EXPECT_EQ(printer.values["ChangePaperTraySize"].second.size(), 4u);

    // A second object takes its state from the store alone. Here 36/3 and 63/1 are fitted again
    // because the full list was written with them.
    CInstalledOptions back(&printer, &b);
    EXPECT_EQ(installed(back), (Ids{{25, 1}, {27, 99}, {34, 1}, {36, 3}, {63, 1}}));
    EXPECT_EQ(back.ChangePaperTray(), 0);

    EXPECT_EQ(back.RestoreDefaults(), 1);
    EXPECT_EQ(installed(back), (Ids{{26, 1}, {27, 99}, {34, 1}, {36, 3}, {63, 1}}));
    EXPECT_EQ(back.ChangePaperTray(), 1);

    EXPECT_EQ(WriteInstallOption(&printer, nullptr, 3), 13u);
}

TEST(InstalledOptions, ChangePaperTrayIsNotWrittenWhenTheModelLacksIt) {
    OptionModel model;
    model.records.erase({79, 0, 1});
    auto b = model.binding();
    FakePrinterData printer;
    printer.values["ChangePaperTray"] = {kRegBinary, {0}};
    CInstalledOptions opts(&printer, &b);
    EXPECT_FALSE(opts.ChangePaperTrayEnabled());
    EXPECT_EQ(opts.ChangePaperTray(), 1);
    // Drops the value planted above; otherwise the count below would find it even if Write() had
    // stored nothing.
    printer.values.clear();
    opts.Write();
    EXPECT_EQ(printer.values.count("ChangePaperTray"), 0u);
}

TEST(InstalledOptions, Queries) {
    OptionModel model;
    auto b = model.binding();
    FakePrinterData printer;
    CInstalledOptions opts(&printer, &b);
    // The index counts from 1 within a kind, so 0 and anything past the three trays give null.
    EXPECT_EQ(opts.FindNth(26, 0), nullptr);
    EXPECT_EQ(opts.FindNth(26, 2), opts.Lookup(26, 2));
    EXPECT_EQ(opts.FindNth(26, 4), nullptr);
    EXPECT_EQ(opts.Find(36, 2), opts.Lookup(36, 2));
    EXPECT_EQ(opts.Lookup(36, 9), nullptr);
    // The second argument selects a unit type: 5 matches one tray and 1 matches two. 65535 and
    // 70000 select no type and count all three.
    EXPECT_EQ(opts.CountKind(26, 65535), 3u);
    EXPECT_EQ(opts.CountKind(26, 70000), 3u);
    EXPECT_EQ(opts.CountKind(26, 5), 1u);
    EXPECT_EQ(opts.CountKind(26, 1), 2u);
    EXPECT_EQ(opts.FindLargeCapacityUnit(), opts.Lookup(26, 3));

    // Output units: entry 1 is the finisher (not fitted), entry 2 "none" (standard).
    EXPECT_EQ(opts.FindInstalledTray(0), opts.Lookup(27, 99));
    opts.Lookup(27, 1)->installed = 1;
    // Index 0 asks for the first fitted output unit, so fitting the finisher moves the answer from
    // 27/99 to the earlier 27/1.
    EXPECT_EQ(opts.FindInstalledTray(0), opts.Lookup(27, 1));
    EXPECT_EQ(opts.FindInstalledTray(1), opts.Lookup(27, 1));
    EXPECT_EQ(opts.FindInstalledTray(2), opts.Lookup(27, 99));
    EXPECT_EQ(opts.FindInstalledTray(3), nullptr);
    // Clears standard equipment of the kind too, but leaves other kinds alone, as 34/1 shows.
    opts.ClearKind(27);
    EXPECT_EQ(opts.FindInstalledTray(0), nullptr);
    EXPECT_EQ(opts.Lookup(34, 1)->installed, 1u);
}

TEST(InstalledOptions, MemoryBeyondTheMaximumUninstallsEarlierOptions) {
    OptionModel model;
    auto b = model.binding();
    FakePrinterData printer;
    CInstalledOptions opts(&printer, &b);
    auto& list = opts.Entries();
    auto* m1 = opts.Lookup(36, 1);
    auto* m2 = opts.Lookup(36, 2);
    auto* m3 = opts.Lookup(36, 3);
    // Base 256 + 256 (standard) + 512 = 1024: within the maximum.
    m1->installed = 1;
    EXPECT_EQ(LimitMemoryOptions(list.data(), list.size(), m1, &b), 1);
    EXPECT_TRUE(m1->installed && m3->installed);
    // + 512 more: the earliest other option goes, the changed one stays.
    m2->installed = 1;
    // The sum is now 256 + 512 + 512 + 256 = 1536. Removing m1 brings it to 1024, which fits, so
    // m3 is left fitted.
    LimitMemoryOptions(list.data(), list.size(), m2, &b);
    EXPECT_EQ(m1->installed, 0u);
    EXPECT_EQ(m2->installed, 1u);
    EXPECT_EQ(m3->installed, 1u);
    // A change of another kind never touches memory.
    m1->installed = 1;
    // All three options are fitted again, 1536 in total, and stay so: the limit is applied when
    // the changed entry is itself a memory option.
    LimitMemoryOptions(list.data(), list.size(), opts.Lookup(25, 1), &b);
    EXPECT_EQ(m1->installed, 1u);
}

TEST(InstalledOptions, ModelWithoutOptionsOrQuery) {
    FakeModel empty;
    auto b = empty.binding();
    FakePrinterData printer;
    CInstalledOptions opts(&printer, &b);
    EXPECT_EQ(opts.LastError(), 50u);
    EXPECT_EQ(opts.Count(), 0u);
    EXPECT_EQ(opts.FindNth(25, 1), nullptr);

    std::vector<OPTIONENTRY> list;
    // A missing binding and a binding without a query function are told apart by different error
    // codes.
    EXPECT_EQ(ReadInstallOption(&printer, list, nullptr), 13u);
    SpecBinding noQuery;
    EXPECT_EQ(ReadInstallOption(&printer, list, &noQuery), 127u);
}

} // namespace
} // namespace orvia::panel
