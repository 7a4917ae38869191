// The model's helper modules: item 7 names, modules loaded beside the devmode helper only by
// bare names, and whether a port's device can be asked, through a port-query module of the
// test's own.
#include "driver/ui/panel/core/driver_modules.h"
#include "driver/ui/panel/core/model_answers.h"
#include "driver/ui/panel/core/tests/fake_model.h"

#include "platform/base/module.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvia::panel {
namespace {

using test::Bytes;
using test::FakeModel;
namespace fs = std::filesystem;

// Builds item 7 entries by hand and checks how their names are formed, which modules they can
// load, which ports can be asked, and how model records allow or force halftone. Records come from
// a FakeModel keyed by item, sub-item and type. The port tests load a copied module as the helper,
// so its temporary folder acts as the driver folder. An entry has 40 bytes: type at 0, subtype at
// 4, a 16-byte name at 8, then zeros; a name needs 15 characters or fewer to keep its terminating
// zero.
Bytes moduleEntry(std::uint16_t type, std::uint32_t subtype, const char* name) {
    char field[16] = {};
    std::strncpy(field, name, sizeof field);
    return Bytes().u16(type).u16(0).u32(subtype).put(field, 16).pad(16);
}

TEST(SpecModules, NamesOfItem7Entries) {
    // Subtypes 1 and 5 use the name unchanged, 6 fills in "A6" and 7 fills in "36". Subtypes 0 and
    // 8 lie outside that range and give an empty name.
    struct Case {
        std::uint32_t subtype;
        const char* name;
        const char* formatted;
    } cases[] = {
        {1, "portq.so", "portq.so"},
        {5, "%s.dll", "%s.dll"},
        {6, "dm%s.dll", "dmA6.dll"},
        {7, "dm%s%s.dll", "dm36%s.dll"}, // one "%s" only, never a format
        {0, "portq.so", ""},
        {8, "portq.so", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subtype);
        auto e = moduleEntry(27, c.subtype, c.name);
        EXPECT_EQ(FormatSpecName(e.data.data(), e.data.size()), c.formatted);
    }
    FakeModel m;
    m.set(7, 4, 1, moduleEntry(4, 1, "drvprof.DAT"));
    auto b = m.binding();
    std::string name;
    EXPECT_EQ(GetSpecFileName4(&b, name), 1);
    EXPECT_EQ(name, "drvprof.DAT");
    FakeModel none;
    auto n = none.binding();
    // The old text shows that a failed lookup clears the result, so a caller cannot go on with a
    // name from an earlier call.
    name = "stale";
    EXPECT_EQ(GetSpecFileName4(&n, name), 0);
    EXPECT_EQ(name, "");
}

class PortQuery : public ::testing::Test {
protected:
    void SetUp() override {
        folder = orvia::testing::makeTempDirectory("portq");
        fs::copy_file(ORVIA_TEST_PORTQUERY, folder / "portq.so");
        // The module stands in for the devmode helper: its folder is the driver folder.
        helper = LoadLibrary((folder / "portq.so").c_str());
        ASSERT_NE(helper, nullptr);
        model.set(7, 27, 1, moduleEntry(27, 1, "portq.so"));
    }
    // This also runs after a fatal failure in SetUp, when helper is still null.
    void TearDown() override { FreeLibrary(helper); }
    // The binding points at the fixture's model and does not copy it, so records changed later are
    // seen through a binding made earlier.
    SpecBinding binding() const { return {helper, &model, &FakeModel::query}; }

    fs::path folder;
    HMODULE helper = nullptr;
    FakeModel model;
};

TEST_F(PortQuery, ModulesComeFromTheHelpersFolderByBareNames) {
    // Loading a module that is already loaded gives another reference, which needs its own
    // FreeLibrary beside the one in TearDown.
    HMODULE same = LoadModuleFromOwnDir(helper, "portq.so");
    EXPECT_NE(same, nullptr);
    FreeLibrary(same);
    // A parent folder, a slash or a drive prefix could lead out of the helper's folder, so such
    // names are refused even where "../portq.so" might exist.
    for (const char* refused : {"", "..", "../portq.so", "sub/portq.so", "C:portq.so"})
        EXPECT_EQ(LoadModuleFromOwnDir(helper, refused), nullptr) << refused;
    EXPECT_EQ(LoadModuleFromOwnDir(nullptr, "portq.so"), nullptr);
    auto b = binding();
    std::string dir;
    ASSERT_EQ(GetOwnModuleDir(&b, dir), 1);
    // Joining with an empty name adds the separator at the end that the returned folder carries.
    EXPECT_EQ(fs::path(dir), folder / "");
}

TEST_F(PortQuery, QueryablePortsByRecordOrByAddress) {
    // With bit 1 of item 51 set, "USB001" can be asked too, but "LPT1:" and "FILE:" still cannot.
    // Without the record, an "IP_" name is accepted and "USB001" is not.
    struct Case {
        bool byRecord; // item 51 bit 1
        const char* port;
        int queryable;
    } cases[] = {
        {true, "USB001", 1},     {true, "IP_10.0.0.1", 1}, {true, "LPT1:", 0}, {true, "FILE:", 0},
        {false, "IP_office", 1}, {false, "USB001", 0},     {false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        if (c.byRecord)
            model.set(51, 0, 1, Bytes().u32(0x2));
        else
            model.records.erase({51, 0, 1});
        // The model is shared by the cases, which is why the branch above erases the record where
        // it is not wanted.
        auto b = binding();
        EXPECT_EQ(IsQueryablePort(&b, c.port), c.queryable);
    }
    // A model naming no module, or one outside the folder, has no port to ask.
    model.records.erase({7, 27, 1});
    auto b = binding();
    EXPECT_EQ(IsQueryablePort(&b, "IP_office"), 0);
    model.set(7, 27, 1, moduleEntry(27, 1, "../portq.so"));
    EXPECT_EQ(IsQueryablePort(&b, "IP_office"), 0);
}

TEST(PortRecord, FilledFromThePortName) {
    PORTSELECTION r;
    // Filling the record with 0x5A first proves that valid and kind are really cleared, not zero
    // by chance.
    std::memset(&r, 0x5A, sizeof r);
    const std::string longName(200, 'U');
    EXPECT_EQ(
        CallMakeSelPortInfo(longName, &r,
                            [](PORTSELECTION* p) { return int(p->valid == 0 && p->kind == 0); }),
        1);
    // The name field keeps 127 characters and a terminating zero, so a name of 200 is cut, not
    // written past the field.
    EXPECT_EQ(std::string(r.portName), std::string(127, 'U'));
}

TEST(Halftone, UsableAndForcedByTheHalftoneOrQualityRecord) {
    // Bit 16 of caps2 offers the setting, and graphics mode 2 rules it out. In a record's word,
    // bit 27 refuses halftone and bit 18 forces it. A halftone record goes before the quality
    // record: in "halftone forces" the quality word refuses, yet the result is usable and forced.
    struct Case {
        const char* what;
        std::uint32_t caps2;
        std::uint16_t graphics;
        int halftoneWord; // -1: no halftone record
        int qualityWord;  // -1: no quality record
        int usable, forced;
    } cases[] = {
        {"raster, no records", 1u << 16, 1, -1, -1, 1, 0},
        {"vector graphics", 1u << 16, 2, 0, 0, 0, 0},
        {"model without the setting", 0, 1, 0, 0, 0, 0},
        {"halftone refuses", 1u << 16, 1, 1 << 27, 0, 0, 0},
        {"halftone forces", 1u << 16, 1, 1 << 18, 1 << 27, 1, 1},
        {"quality refuses", 1u << 16, 1, -1, 1 << 27, 0, 0},
        {"quality forces", 1u << 16, 1, -1, 1 << 18, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeModel m;
        // The sub-items match the wHalftone 3 and wQuality 2 set below. The tested word is at byte
        // 4 of the halftone record and at byte 16 of the quality record.
        if (c.halftoneWord >= 0)
            m.set(47, 3, 4, Bytes().u32(0).u32(std::uint32_t(c.halftoneWord)));
        if (c.qualityWord >= 0)
            m.set(42, 2, 1, Bytes().pad(16).u32(std::uint32_t(c.qualityWord)).pad(12));
        auto b = m.binding();
        DRVDEVMODEW dm{};
        dm.priv.dwCaps2 = c.caps2;
        dm.priv.wGraphicsMode = c.graphics;
        dm.priv.wHalftone = 3;
        dm.priv.wQuality = 2;
        EXPECT_EQ(IsHalftoneModeUsable(&b, &dm), c.usable);
        EXPECT_EQ(IsHalftoneModeForced(&b, &dm), c.forced);
    }
    EXPECT_EQ(IsHalftoneModeUsable(nullptr, nullptr), 0);
}

} // namespace
} // namespace orvia::panel
