// The feature tests: model records combined with the installed options, as tables.
#include "driver/ui/panel/core/feature_tests.h"
#include "driver/ui/panel/core/tests/fake_model.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvia::panel {
namespace {

using test::Bytes;
using test::FakeModel;
using test::FakePrinterData;

// Checks whether features count as available when model records are combined with the options
// marked installed. FeatureModel supplies a common set of records, and Fixture builds the options
// list over it and hands out both as a FeatureContext. The table cases take a fresh model and
// fixture, let a setup step add records or install options, then compare one result. Records added
// by that step still count, because the binding points at the model itself. The two flags mark an
// entry as an installable option or as standard.
constexpr std::uint32_t kOffered = 1, kStandard = 2;

// Options: a duplex unit, option tray 3, finisher 5 and "no finisher" 99, two hard disks
// (40 and 80), two memory options (256 each, base 256).
struct FeatureModel : FakeModel {
    FeatureModel() {
        // An entry of the option list has 16 bytes: kind, id, two zero words, the flags and a zero
        // value.
        struct Opt {
            std::uint16_t kind, id;
            std::uint32_t flags;
        } opts[] = {{25, 1, kOffered}, {26, 3, kOffered}, {27, 5, kOffered}, {27, 99, kStandard},
                    {35, 1, kOffered}, {35, 2, kOffered}, {36, 1, kOffered}, {36, 2, kOffered}};
        Bytes list;
        for (auto& o : opts)
            list.u16(o.kind).u16(o.id).u16(0).u16(0).u32(o.flags).u32(0);
        set(37, 0, 2, list, std::size(opts));
        set(37, 27, 2, Bytes().u16(27).u16(5).u16(0).u16(0).u32(kOffered).u32(0), 1);
        set(37, 36, 2, Bytes().u16(36).u16(1).u16(0).u16(0).u32(0).u32(0), 1);
        set(24, 0, 1, Bytes().u16(1).u16(0).u16(7).u16(0), 2);
        set(35, 0, 1, Bytes().u32(0));
        set(35, 0, 2,
            Bytes().u32(1).u32(40).u32(kOffered).u32(0).u32(2).u32(80).u32(kOffered).u32(0), 2);
        set(36, 0, 1, Bytes().u32(256).u32(256).u32(0).u32(1024));
        set(36, 0, 2,
            Bytes().u32(1).u32(256).u32(kOffered).u32(0).u32(2).u32(256).u32(kOffered).u32(0), 2);
        // The output units: "none" (99, standard) and finisher 5 (optional).
        set(27, 0, 1,
            Bytes().u16(99).pad(6).u32(kStandard).pad(12).u16(5).pad(6).u32(kOffered).pad(12), 2);
        // Finisher 5: punch built in, stapler installable.
        set(27, 5, 3, Bytes().u16(5).pad(46).u16(1).u16(0).pad(36));
    }
    // Flag 1 means duplex needs the optional unit and 2 that the unit is built in; 4 and 8 concern
    // manual duplex. The memory amounts matter where the matching requirement has bit 2. duplex(2,
    // 2, 0, 512) therefore fails with the base 256 and passes with one option, as 256 + 256 = 512.
    void duplex(std::uint32_t flags, std::uint32_t autoReq = 0, std::uint32_t manualReq = 0,
                std::uint32_t autoMem = 0, std::uint32_t manualMem = 0) {
        set(25, 0, 1, Bytes().u32(flags).u32(autoReq).u32(manualReq).u32(autoMem).u32(manualMem));
    }
};

struct Fixture {
    explicit Fixture(FeatureModel& m) : binding(m.binding()), options(&printer, &binding) {}
    // The context points into this fixture and must not outlive it.
    FeatureContext context() { return {&binding, &options}; }
    void install(std::uint16_t kind, std::uint16_t id, std::uint32_t value = 1) {
        // The lookup result is used unchecked, so the kind and id must be in the option list. Bit
        // 0 of the value means installed; for an output unit, higher bits stand for its punch and
        // stapler.
        options.Lookup(kind, id)->installed = value;
    }

    // Members are built in the order declared. The options list takes the addresses of the binding
    // and the printer data, so it has to come last.
    SpecBinding binding;
    FakePrinterData printer;
    CInstalledOptions options;
};

TEST(FeatureTests, RequirementsAndOptions) {
    // A null setup leaves the common records as they are and nothing installed. The requirement
    // bits used in these cases are 1 for a hard disk, 2 for memory, 4 for the duplex unit and 8
    // for an output unit.
    struct Case {
        const char* name;
        std::function<void(FeatureModel&, Fixture&)> setup; // runs on a fresh model/options
        std::function<bool(const FeatureContext&)> test;
        bool expected;
    } cases[] = {
        {"flags 0 need nothing", nullptr, [](auto& c) { return CheckOptionRequirement(c, 0); },
         true},
        {"output unit 99 never counts", nullptr, IsAnyOutputUnitAvailable, false},
        {"optional finisher not installed", nullptr, IsAnyOutputUnitAvailable, false},
        {"optional finisher installed", [](auto&, auto& f) { f.install(27, 5); },
         IsAnyOutputUnitAvailable, true},
        {"installed finisher needs bit 0", [](auto&, auto& f) { f.install(27, 5, 0x20000); },
         IsAnyOutputUnitAvailable, false},
        {"no HDD installed", nullptr, IsHddUnitAvailable, false},
        {"any HDD option makes optional entries available",
         [](auto&, auto& f) { f.install(35, 2); }, IsHddUnitAvailable, true},
        {"HDD requirement without amount", [](auto&, auto& f) { f.install(35, 1); },
         [](auto& c) { return CheckOptionRequirement(c, 1); }, true},
        {"HDD amount 80 with disk 1 (40)", [](auto&, auto& f) { f.install(35, 1); },
         [](auto& c) {
             // The third field is the disk amount wanted. Some disk is installed, but disk 1
             // brings 40 of the 80, so the requirement fails.
             OptionRequirement r{1, 0, 80};
             return CheckOptionRequirement(c, 1, &r);
         },
         false},
        {"HDD amount 120 with both disks",
         [](auto&, auto& f) { f.install(35, 1), f.install(35, 2); },
         [](auto& c) {
             // Amounts of installed disks are added up: 40 + 80 = 120, and reaching the amount
             // exactly is enough.
             OptionRequirement r{1, 0, 120};
             return CheckOptionRequirement(c, 1, &r);
         },
         true},
        {"output unit requirement", nullptr, [](auto& c) { return CheckOptionRequirement(c, 8); },
         false},
        {"listed source", nullptr, [](auto& c) { return IsPaperSourceAvailable(c, 7); }, true},
        {"option tray not installed", nullptr, [](auto& c) { return IsPaperSourceAvailable(c, 3); },
         false},
        {"option tray installed", [](auto&, auto& f) { f.install(26, 3); },
         [](auto& c) { return IsPaperSourceAvailable(c, 3); }, true},
        {"unknown source", nullptr, [](auto& c) { return IsPaperSourceAvailable(c, 9); }, false},
        {"duplex unit: option flag and unit installed",
         [](auto& m, auto& f) { m.duplex(1), f.install(25, 1); }, IsDuplexUnitInstalled, true},
        {"duplex unit: option flag, not installed", [](auto& m, auto&) { m.duplex(1); },
         IsDuplexUnitInstalled, false},
        {"duplex unit: built in", [](auto& m, auto&) { m.duplex(2); }, IsDuplexUnitInstalled, true},
        {"automatic duplex needs 512 MB: base only", [](auto& m, auto&) { m.duplex(2, 2, 0, 512); },
         IsDuplexAvailable, false},
        {"automatic duplex needs 512 MB: one option",
         [](auto& m, auto& f) { m.duplex(2, 2, 0, 512), f.install(36, 1); }, IsDuplexAvailable,
         true},
        {"automatic duplex needs the unit", [](auto& m, auto&) { m.duplex(1, 4); },
         IsDuplexAvailable, false},
        {"manual duplex offered", [](auto& m, auto&) { m.duplex(4); }, IsDuplexOptionAvailable,
         true},
        {"manual duplex needs memory", [](auto& m, auto&) { m.duplex(8, 0, 2, 0, 1024); },
         IsDuplexOptionAvailable, false},
        {"no duplex record", nullptr, IsDuplexAvailable, false},
        {"booklet without duplex",
         [](auto& m, auto&) { m.set(29, 0, 1, Bytes().u32(1).u32(0).u32(1).u32(0)); },
         IsBookletAvailable, false},
        {"booklet with duplex",
         [](auto& m, auto&) {
             // The third value of the booklet record is 1, which asks for duplex; the built-in
             // unit meets that without any option.
             m.duplex(2);
             m.set(29, 0, 1, Bytes().u32(1).u32(0).u32(1).u32(0));
         },
         IsBookletAvailable, true},
        {"booklet needing item 28 bit 0, clear",
         [](auto& m, auto&) {
             // A third value of 4 asks for bit 0 of item 28 instead of duplex. Item 28 holds 2, so
             // that bit is clear.
             m.set(29, 0, 1, Bytes().u32(1).u32(0).u32(4).u32(0));
             m.set(28, 0, 1, Bytes().u32(2));
         },
         IsBookletAvailable, false},
        {"booklet needing item 28 bit 0, set",
         [](auto& m, auto&) {
             m.set(29, 0, 1, Bytes().u32(1).u32(0).u32(4).u32(0));
             // The value 1 sets bit 0, so the same booklet record now passes with no duplex record
             // at all.
             m.set(28, 0, 1, Bytes().u32(1));
         },
         IsBookletAvailable, true},
        {"booklet needing an output unit",
         [](auto& m, auto&) { m.set(29, 0, 1, Bytes().u32(1).u32(0).u32(0).u32(8)); },
         IsBookletAvailable, false},
        {"collate", [](auto& m, auto&) { m.set(38, 0, 1, Bytes().u32(1).u32(0)); },
         IsCollateAvailable, true},
        {"collate needs HDD", [](auto& m, auto&) { m.set(38, 0, 1, Bytes().u32(1).u32(1)); },
         IsCollateAvailable, false},
        {"check then print off", [](auto& m, auto&) { m.set(60, 0, 1, Bytes().u32(0).u32(0)); },
         IsCheckThenPrintAvailable, false},
        {"mailbox", [](auto& m, auto&) { m.set(73, 0, 1, Bytes().u32(1).u32(0)); },
         IsMailboxAvailable, true},
        {"secure mailbox needs HDD, installed",
         [](auto& m, auto& f) { m.set(74, 0, 1, Bytes().u32(1).u32(1)), f.install(35, 1); },
         IsSecureMailboxAvailable, true},
        {"memory print", [](auto& m, auto&) { m.set(61, 0, 1, Bytes().u32(1).u32(0)); },
         IsMemoryPrintAvailable, true},
        {"confidential print absent", nullptr, IsConfidentialPrintAvailable, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FeatureModel m;
        // The fixture points at the model, so the model is declared first and destroyed last.
        Fixture f(m);
        // Calling an empty std::function would throw, so cases without a setup have to skip it.
        if (c.setup)
            c.setup(m, f);
        EXPECT_EQ(c.test(f.context()), c.expected);
    }
}

TEST(FeatureTests, Sums) {
    FeatureModel m;
    Fixture f(m);
    // The base memory counts with nothing installed, while disks start from 0.
    EXPECT_EQ(GetInstalledMemory(f.context()), 256u);
    EXPECT_EQ(GetTotalOptionValue35(f.context()), 0u);
    f.install(36, 2);
    f.install(35, 2);
    // Memory option 2 adds its 256 to the base. Disk 2 gives 80, and disk 1 stays out because it
    // is not installed.
    EXPECT_EQ(GetInstalledMemory(f.context()), 512u);
    EXPECT_EQ(GetTotalOptionValue35(f.context()), 80u);
    // Without an options list nothing optional counts.
    FeatureContext bare{&f.binding, nullptr};
    EXPECT_EQ(GetInstalledMemory(bare), 256u);
    EXPECT_FALSE(IsMemoryOptionAvailable(bare));
}

TEST(FeatureTests, ModelFlags) {
    FeatureModel m;
    auto b = m.binding();
    EXPECT_TRUE(IsSourceFlagClear(&b)); // item 22 absent
    // Bit 0 is the flag tested: 1 sets it, while 2 leaves it clear and gives the same answer as a
    // missing item.
    m.set(22, 0, 8, Bytes().u32(1));
    EXPECT_FALSE(IsSourceFlagClear(&b));
    m.set(22, 0, 8, Bytes().u32(2));
    EXPECT_TRUE(IsSourceFlagClear(&b));

    EXPECT_FALSE(HasDuplexFlag16(&b));
    // 0x110 sets bits 0x10 and 0x100 together, and the padding gives the record the same 20 bytes
    // that duplex() writes.
    m.set(25, 0, 1, Bytes().u32(0x110).pad(16));
    EXPECT_TRUE(HasDuplexFlag16(&b));
    EXPECT_TRUE(HasDuplexFlag100(&b));

    EXPECT_FALSE(HasFeatureBits79(&b));
    // A record with some bit set is not enough: 0x20 is outside the tested bits, 0x4 is one of
    // them.
    m.set(79, 0, 1, Bytes().u32(0x20));
    EXPECT_FALSE(HasFeatureBits79(&b));
    m.set(79, 0, 1, Bytes().u32(0x4));
    EXPECT_TRUE(HasFeatureBits79(&b));

    // The front cover flags are the third value and the back cover flags the fifth. The front
    // value 5 has bit 0 set, so the back cover test for 1 would wrongly succeed if it read the
    // front value.
    m.set(57, 0, 2, Bytes().u32(0).u32(0).u32(0x5).u32(0).u32(0x200));
    EXPECT_TRUE(TestFrontCoverFlags(&b, 4));
    EXPECT_FALSE(TestFrontCoverFlags(&b, 2));
    EXPECT_TRUE(TestBackCoverFlags(&b, 0x200));
    EXPECT_FALSE(TestBackCoverFlags(&b, 1));

    EXPECT_FALSE(HasSpecModule15(&b));
    // A module entry has 40 bytes, a 2-byte id and 38 more.
    m.set(7, 15, 1, Bytes().u16(15).pad(38));
    EXPECT_TRUE(HasSpecModule15(&b));

    EXPECT_TRUE(IsOptionKindOffered(&b, 27));
    EXPECT_FALSE(IsOptionKindOffered(&b, 36)); // listed, not offered
    EXPECT_FALSE(IsOptionKindOffered(&b, 63)); // not listed
}

TEST(FeatureTests, InstallTrayOption) {
    // The installed value holds bit 0 for the unit, 0x10000 for the punch and 0x20000 for the
    // stapler. Finisher 5 with neither asked for gives 0x10001, and with both it gives 0x30001.
    struct Case {
        std::uint16_t id;
        bool punch, stapler;
        bool result;
        std::uint32_t installed;
    } cases[] = {
        {5, false, false, true, 1 | 0x10000},         // the built-in punch comes with it
        {5, true, true, true, 1 | 0x10000 | 0x20000}, // the stapler is installable
        {7, true, true, false, 0},                    // no such unit in the list
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id * 10 + c.stapler);
        FeatureModel m;
        Fixture f(m);
        EXPECT_EQ(InstallTrayOption(f.context(), c.id, c.punch, c.stapler), c.result);
        // Unit 7 is not in the list, so there is no entry to compare and the false result is the
        // whole check.
        if (auto* e = f.options.Lookup(kOptOutputUnit, c.id)) {
            EXPECT_EQ(e->installed, c.installed);
        }
    }
    // A unit listed as an option but without its record: installed, without punch or stapler.
    FeatureModel m;
    m.records.erase({27, 5, 3});
    Fixture f(m);
    // False means that the punch and stapler asked for could not be granted, not that nothing
    // changed: the unit itself is still marked installed.
    EXPECT_FALSE(InstallTrayOption(f.context(), 5, true, true));
    EXPECT_EQ(f.options.Lookup(kOptOutputUnit, 5)->installed, 1u);
}

} // namespace
} // namespace orvia::panel
