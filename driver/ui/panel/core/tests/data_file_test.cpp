// The driver data file and module table (a small file compiled for each case), the per-user
// folder, and the real driver in a sysroot: the printer's data file, devmodefix bound through
// the module table, printer data through the spooler layer, and drvpanel64's export.
#include "driver/ui/panel/core/data_file.h"
#include "driver/ui/panel/core/installed_options.h"
#include "driver/ui/panel/core/model_info.h"
#include "driver/ui/panel/core/model_loader.h"
#include "driver/ui/panel/core/spool_printer_data.h"
#include "driver/ui/panel/core/tests/fake_model.h"
#include "driver/ui/panel/core/tests/installed_driver.h"

#include "driver/include/drvdata.h"
#include "driver/tools/ndfcompile/ndf_compiler.h"
#include "platform/base/module.h"
#include "platform/base/sysroot.h"
#include "platform/spool/winspool.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace orvia::panel {
namespace {

namespace fs = std::filesystem;
using test::InstalledDriver;

// Compiles small driver data files from text, damages or saves them, and checks what the loading
// and lookup calls make of them; later tests ask the same questions of a driver installed in a
// sysroot. An image can be passed on directly, patched in place at a known offset, or written to
// disk for the calls that take a path. With the installed driver, LoadedSpec finds the data file
// and helper, and its Binding() carries the query behind querySpec. A compile error is recorded as
// a test failure, but the image is still returned, so the test goes on.
std::vector<std::uint8_t> compile(const std::string& text) {
    auto r = driver::compileNdf(text);
    EXPECT_TRUE(r.ok) << r.error;
    return r.image;
}

// A data file whose module table holds the given entries.
std::vector<std::uint8_t> withModules(const std::string& entries,
                                      const std::string& version = "0x01300000") {
    return compile("version " + version + "\nitem 7 count list " + entries + " end end\n" +
                   "item 11 present=1 \"MF\" end\n");
}

// Writes in the host's byte order and checks no bounds, so at + 4 must lie within the file.
// Copying bytes keeps this valid at offsets that are not aligned.
void putU32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
    std::memcpy(f.data() + at, &v, 4);
}

// The stream is a temporary: it is flushed and closed at the end of its statement, so a loader
// given the returned path finds the whole file.
fs::path writeFile(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    fs::path p = orvia::testing::makeTempDirectory("ndf") / name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p;
}

// The order here differs from the index order on purpose: index 0 looks for id 20, index 1 for id
// 22, and indexes 2 and 3 for id 23. The second entry with id 23 shows that the first match wins.
const char* kTable = R"(element id=20 0 "devmodefix.DLL"/16 end
    element id=23 0 "first.DLL"/16 end
    element id=22 0 "drvpanel64.DLL"/16 end
    element id=23 0 "second.DLL"/16 end
    element id=33 6 "abc%s.dll"/16 end)";

TEST(DataFile, HeaderChecks) {
    const auto good = withModules(kTable);
    // The patched fields are the file size at byte 4, the directory end at byte 8 and the version
    // at byte 20. The size must match exactly, and the directory end must stay below it. A version
    // outside the range still passes here; it is the query that refuses it later, with 13. The
    // lambdas capture nothing, which lets them convert to plain function pointers.
    struct Case {
        const char* name;
        void (*change)(std::vector<std::uint8_t>&);
        bool accepted;
    } cases[] = {
        {"as compiled", [](std::vector<std::uint8_t>&) {}, true},
        {"size field one less", [](auto& f) { putU32(f, 4, std::uint32_t(f.size() - 1)); }, false},
        {"size field one more", [](auto& f) { putU32(f, 4, std::uint32_t(f.size() + 1)); }, false},
        {"directory end at the size", [](auto& f) { putU32(f, 8, std::uint32_t(f.size())); },
         false},
        {"directory end one below", [](auto& f) { putU32(f, 8, std::uint32_t(f.size() - 1)); },
         true},
        {"foreign signature", [](auto& f) { f[0] = 'X'; }, false},
        {"version below the range", [](auto& f) { putU32(f, 20, 0x0100FFFF); }, true},
        {"version above the range", [](auto& f) { putU32(f, 20, 0x01310000); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes its own copy, so one damaged field cannot carry over into the next
        // case.
        auto f = good;
        c.change(f);
        EXPECT_EQ(IsValidDataFile(f.data(), f.size()), c.accepted);
        // The loader must agree with the check in memory: a refused file comes back as an empty
        // vector, just as a missing file does.
        EXPECT_EQ(!LoadDataFileAt(writeFile(f, "m.ndf").string()).empty(), c.accepted);
    }
    EXPECT_TRUE(LoadDataFileAt("/nonexistent/m.ndf").empty());
}

TEST(DataFile, ModuleTable) {
    const auto f = withModules(kTable);
    // Indexes 4 and -1 lie outside the known modules and give an empty name instead of reading an
    // entry.
    struct Case {
        int index;
        const char* name;
    } cases[] = {{0, "devmodefix.DLL"},
                 {1, "drvpanel64.DLL"},
                 {2, "first.DLL"},
                 {3, "first.DLL"},
                 {4, ""},
                 {-1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(GetDriverModuleName(f, c.index), c.name);
    }
}

TEST(DataFile, ModuleNameForms) {
    // The number after the id selects the form: 6 puts "A6" and 7 puts "36" in place of the first
    // "%s", while 0 leaves the name as it is. Later "%s" or "%n" marks stay as text, so a name
    // from the file is never used as a format. Names with a folder separator are refused. The last
    // row fails because index 0 wants id 20 and the table holds just id 22.
    struct Case {
        const char* entry;
        const char* name;
    } cases[] = {
        {R"(element id=20 6 "abc%s.dll"/16 end)", "abcA6.dll"},
        {R"(element id=20 7 "abc%s.dll"/16 end)", "abc36.dll"},
        {R"(element id=20 0 "abc%s.dll"/16 end)", "abc%s.dll"},
        {R"(element id=20 6 "a%s%s%n.dll"/16 end)", "aA6%s%n.dll"},
        {R"(element id=20 0 "../x.dll"/16 end)", ""},
        {R"(element id=20 0 "sub\\x.dll"/16 end)", ""},
        {R"(element id=20 0 ""/16 end)", ""},
        {R"(element id=22 0 "ui.dll"/16 end)", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(GetDriverModuleName(withModules(c.entry), 0), c.name);
    }
}

TEST(DataFile, DamagedModuleCountReadsOnlyTheFile) {
    auto f = withModules(R"(element id=22 0 "ui.dll"/16 end)");
    DRVDATAHEADER h;
    std::memcpy(&h, f.data(), sizeof h);
    std::uint32_t at;
    // The directory has one 4-byte offset per item, counted from item 1, so item 7 is in slot 6,
    // at byte 24 of the directory.
    std::memcpy(&at, f.data() + h.dwDirOffset + 4 * 6, 4);
    // The first value of the module item is its entry count. With this one, the table would reach
    // far beyond the end of the file.
    putU32(f, at, 0x7FFFFFFF);
    // Index 1 wants id 22 and stops at the first entry. Index 0 wants id 20, which is absent, so
    // that search goes on until the end of the file has to stop it.
    EXPECT_EQ(GetDriverModuleName(f, 1), "ui.dll");
    EXPECT_EQ(GetDriverModuleName(f, 0), "");
    // No module table at all.
    auto none = compile("version 0x01300000\nitem 11 present=1 \"MF\" end\n");
    EXPECT_EQ(GetDriverModuleName(none, 0), "");
}

TEST(DataFile, DriverFolder) {
    // The separator stays at the end, so a file name can be appended as it is. Both slash styles
    // count, and a bare file name gives an empty folder.
    EXPECT_EQ(DriverFolderOf("/a/b/rendercore64.DLL"), "/a/b/");
    EXPECT_EQ(DriverFolderOf("C:\\drv\\x.dll"), "C:\\drv\\");
    EXPECT_EQ(DriverFolderOf("rendercore64.DLL"), "");
    // A driver path without a folder loads nothing, even when the table names the module.
    EXPECT_EQ(LoadDriverModuleFrom("rendercore64.DLL", withModules(kTable), 0), nullptr);
}

TEST(DataFile, UserFolder) {
    orvia::testing::useFreshSysroot();
    const std::string base = GetUserBaseFolder();
    ASSERT_FALSE(base.empty());
    EXPECT_EQ(base.back(), '/');
    EXPECT_NE(base.find("LocalLow"), std::string::npos);

    // A model that answers none of the naming items adds no level below the base folder.
    test::FakeModel none;
    auto b0 = none.binding();
    EXPECT_EQ(GetDriverUserFolder(&b0), base);

    test::FakeModel m;
    // The lengths count the terminating zero, so "Maker" is put with 6 bytes. Item 15 gives the
    // outer folder and item 14 the inner one.
    m.set(15, 0, 1, test::Bytes().put("Maker", 6));
    m.set(11, 0, 1, test::Bytes().put("", 1));
    m.set(14, 0, 1, test::Bytes().put("Work", 5));
    auto b = m.binding();
    EXPECT_EQ(GetDriverUserFolder(&b), base + "Maker/Work/");

    test::FakeModel hostile;
    // Strings from the model become folder names, so ".." and a string with slashes are dropped
    // whole, not shortened. What remains is "MF" from item 14, still below the base folder.
    hostile.set(15, 0, 1, test::Bytes().put("..", 3));
    hostile.set(11, 0, 1, test::Bytes().put("a/../../b", 10));
    hostile.set(14, 0, 1, test::Bytes().put("MF", 3));
    auto bh = hostile.binding();
    EXPECT_EQ(GetDriverUserFolder(&bh), base + "MF/");
}

TEST(DataFile, CreateDirectoryPath) {
    fs::path root = orvia::testing::makeTempDirectory("dirs");
    std::string deep = (root / "a" / "b" / "c").string() + "/";
    // One call creates the three missing levels, and the slash at the end adds no further one.
    EXPECT_TRUE(CreateDirectoryPath(deep));
    EXPECT_TRUE(fs::is_directory(root / "a" / "b" / "c"));
    EXPECT_TRUE(CreateDirectoryPath(deep)); // exists already
    std::ofstream(root / "file") << "x";
    // A plain file in the way makes the call fail, whether it stands at the end of the path or in
    // the middle.
    EXPECT_FALSE(CreateDirectoryPath((root / "file").string()));
    EXPECT_FALSE(CreateDirectoryPath((root / "file" / "below").string()));
}

TEST_F(InstalledDriver, BindsTheHelperThroughTheModuleTable) {
    auto spec = LoadedSpec::ForPrinter(printer);
    ASSERT_FALSE(spec->DataFile().empty());
    ASSERT_NE(spec->Helper(), nullptr);
    ASSERT_NE(spec->Binding()->query, nullptr);
    std::vector<std::uint8_t> name;
    ASSERT_EQ(querySpec(spec->Binding(), 11, 0, 1, name), 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(name.data()), "MF4250");
    EXPECT_NE(GetDriverUserFolder(spec->Binding()).find("/Arventa/MF4250/"), std::string::npos);

    // The one-question forms that load their own helper and data file.
    CSpecInfo papers(printer, 20); // item 20, info type 3: papers by id
    EXPECT_GT(papers.GetCount(), 5u);
    EXPECT_EQ(papers.LastError(), 0u);
    // This form takes the data file already loaded by spec, while the one above finds it from the
    // printer alone.
    CSpecInfo copies(printer, spec->DataFile(), 23, 1);
    ASSERT_NE(copies.GetBuffer(), nullptr);
    std::uint32_t maxCopies;
    std::memcpy(&maxCopies, copies.GetBuffer(), 4);
    EXPECT_EQ(maxCopies, 999u);
}

TEST_F(InstalledDriver, WithoutTheHelperEveryQuestionFails) {
    // The helper has to be gone before ForPrinter runs. The data file still loads without it, so
    // the spec is usable but has no one to answer.
    fs::remove(folder / "libdevmodefix.so");
    auto spec = LoadedSpec::ForPrinter(printer);
    EXPECT_FALSE(spec->DataFile().empty());
    EXPECT_EQ(spec->Helper(), nullptr);
    std::vector<std::uint8_t> out;
    // The two ways of asking report the missing helper differently: querySpec gives 127, while
    // CSpecInfo gives 87 and no buffer.
    EXPECT_EQ(querySpec(spec->Binding(), 11, 0, 1, out), 127u);
    CSpecInfo info(printer, 20);
    EXPECT_EQ(info.GetBuffer(), nullptr);
    EXPECT_EQ(info.LastError(), 87u);
}

TEST_F(InstalledDriver, VersionOutsideTheRangeFailsEveryQuestion) {
    auto f = LoadDataFileAt((folder / "mf4250.ndf").string());
    // The header check accepts this version, so the refusal must come from the query itself.
    putU32(f, 20, 0x01310000);
    auto spec = LoadedSpec::FromFiles(f, (folder / "rendercore64.DLL").string());
    // The helper was found through the folder of the driver path, which makes the 13 below an
    // answer about the version and not a missing module.
    ASSERT_NE(spec->Binding()->query, nullptr);
    std::vector<std::uint8_t> out;
    EXPECT_EQ(querySpec(spec->Binding(), 11, 0, 1, out), 13u);
}

TEST_F(InstalledDriver, InstalledOptionsThroughThePrinterData) {
    auto spec = LoadedSpec::ForPrinter(printer);
    SpoolPrinterData data(printer);
    CInstalledOptions first(&data, spec->Binding());
    ASSERT_EQ(first.LastError(), 0u);
    ASSERT_GT(first.Count(), 0u);
    // Every entry devmodefix answers is one of the kinds the model lists.
    for (const auto& e : first.Entries())
        EXPECT_TRUE(e.kind == 25 || e.kind == 26 || e.kind == 34 || e.kind == 35 || e.kind == 36)
            << e.kind;
    OPTIONENTRY* tray = first.FindNth(kOptTray, 1);
    ASSERT_NE(tray, nullptr);
    // Turning the flag over makes the written value differ from the one read. Setting it to 1
    // could pass without a write if the tray was already installed.
    tray->installed = tray->installed ? 0 : 1;
    const std::uint32_t wanted = tray->installed;
    EXPECT_EQ(first.Write(), 0u);

    DWORD type = 0, size = 0, needed = 0;
    // Reads the stored size straight from the spooler, past CInstalledOptions. An entry takes 16
    // bytes, so 8 entries would be stored as 128.
    ASSERT_EQ(GetPrinterData(printer, const_cast<LPSTR>("InstallOptionSize"), &type,
                             reinterpret_cast<LPBYTE>(&size), 4, &needed),
              0u);
    EXPECT_EQ(size, first.Count() * 16);

    // A second list starts from the stored data, so it sees the change only if Write() really
    // saved it.
    CInstalledOptions again(&data, spec->Binding());
    ASSERT_NE(again.FindNth(kOptTray, 1), nullptr);
    EXPECT_EQ(again.FindNth(kOptTray, 1)->installed, wanted);
}

using UiQuery = DWORD (*)(HANDLE, const void*, int, int, int, void*, DWORD*, DWORD*);

TEST_F(InstalledDriver, UiGetMyPrinterInfoAnswersAsTheHelper) {
    auto spec = LoadedSpec::ForPrinter(printer);
    HMODULE ui = LoadLibrary((folder / "drvpanel64.DLL").string().c_str());
    ASSERT_NE(ui, nullptr);
    auto query = orvia::base::procAs<UiQuery>(ui, "uiGetMyPrinterInfo");
    ASSERT_NE(query, nullptr);
    // This points into the vector owned by spec, so spec must live until the last query.
    const void* model = spec->DataFile().data();
    struct Case {
        int item, sub, type;
    } cases[] = {{20, 9, 4}, {37, 0, 2}, {7, 1, 1}, {7, 27, 1}, {24, 0, 1}, {99, 0, 1}};
    // Failures are compared as well: both ways must return the same code and size, even for an
    // item that has no answer.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item * 1000 + c.sub);
        DWORD s1 = 0, s2 = 0, n1 = 0, n2 = 0;
        DWORD r1 = query(printer, model, c.item, c.sub, c.type, nullptr, &s1, &n1);
        DWORD r2 = spec->Binding()->query(model, c.item, c.sub, c.type, nullptr, &s2, &n2);
        EXPECT_EQ(r1, r2);
        EXPECT_EQ(s1, s2);
        // An error or a size of zero leaves nothing to fetch, so the call with buffers is skipped.
        if (r1 || !s1)
            continue;
        // Each buffer takes the size its own call reported. A size mismatch above does not stop
        // the test, so sharing one size could overrun the other buffer.
        std::vector<std::uint8_t> a(s1), b(s2);
        EXPECT_EQ(query(printer, model, c.item, c.sub, c.type, a.data(), &s1, &n1),
                  spec->Binding()->query(model, c.item, c.sub, c.type, b.data(), &s2, &n2));
        EXPECT_EQ(a, b);
        EXPECT_EQ(n1, n2);
    }
    // Without the helper in the driver folder the function cannot be resolved.
    fs::remove(folder / "libdevmodefix.so");
    DWORD size = 0;
    // The same function answered before the file was removed, so 127 shows that the helper is
    // looked up again for a call and not kept from earlier ones.
    EXPECT_EQ(query(printer, model, 11, 0, 1, nullptr, &size, nullptr), 127u);
    FreeLibrary(ui);
}

} // namespace
} // namespace orvia::panel
