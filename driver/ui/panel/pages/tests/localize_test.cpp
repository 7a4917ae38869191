// The localisation layer on a resource module copied into a private folder, with language
// files written beside it: when the cache is rebuilt, which texts it serves, and that a damaged
// cache leaves the module's texts in use.
#include "driver/ui/panel/pages/localize.h"

#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace orvia::panel {
namespace {

namespace fs = std::filesystem;

class Localize : public ::testing::Test {
protected:
    void SetUp() override {
        folder = orvia::testing::makeTempDirectory("drvres");
        path = folder / "libdrvres64.so";
        fs::copy_file(ORVIA_TEST_RESOURCE_MODULE, path);
        module = LoadLibrary(path.c_str());
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override {
        if (module)
            FreeLibrary(module);
    }
    void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
    void touch(const fs::path& p) {
        fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(2));
    }
    std::string text(const CLocalize& l, UINT id) {
        std::string t;
        l.LoadString(id, t);
        return t;
    }

    fs::path folder, path;
    HMODULE module = nullptr;
};

TEST_F(Localize, WithoutLanguageFilesTheModuleAnswers) {
    CLocalize l(module);
    EXPECT_EQ(l.TextPath(), (folder / "libdrvres64.RCT").string());
    EXPECT_EQ(l.LayoutPath(), (folder / "libdrvres64.RCP").string());
    EXPECT_TRUE(l.IsCacheCurrent());
    EXPECT_EQ(text(l, 17), "Seventeen");
    EXPECT_EQ(text(l, 99), "");
    ASSERT_NE(l.LoadDialogTemplate(100), nullptr);
    EXPECT_STREQ(l.LoadDialogTemplate(100)->caption, "Question");
}

TEST_F(Localize, LanguageFileTextsThroughTheCache) {
    write(folder / "libdrvres64.RCT", "[Main]\nVersion=3\nLanguageID=7\nSubLanguageID=1\n"
                                      "[String]\n17=Siebzehn\n1=\"Zwei\\nZeilen\"\n"
                                      "99=Nur in der Datei\n4004=\"\"\n300=Pa\\pier\\\n");
    write(folder / "libdrvres64.RCP", "[Dlg100]\nDialogInfo=0,0,150,60\n");
    CLocalize l(module);
    EXPECT_FALSE(l.IsCacheCurrent());
    ASSERT_TRUE(l.BuildCache());
    EXPECT_EQ(l.LanguageId(), (1u << 10) | 7u);
    EXPECT_TRUE(l.IsCacheCurrent());
    struct Case {
        UINT id;
        const char* text;
    } cases[] = {
        {17, "Siebzehn"},
        {1, "Zwei\nZeilen"}, // quotes removed, \n decoded
        {99, ""},            // not a module string: never served
        {4003, "in."},       // no key: the module's text
        {4004, "mm"},        // an empty text keeps the module's
        {300, "Pa\\pier\\"}, // other backslash pairs and a final backslash stay
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(text(l, c.id), c.text);
    }
    char small[5];
    l.LoadStringBuffer(17, small, sizeof small);
    EXPECT_STREQ(small, "Sieb");

    // A new Version, or a touched file, makes the cache stale.
    write(folder / "libdrvres64.RCT", "[Main]\nVersion=4\n[String]\n17=Siebzehn\n");
    EXPECT_FALSE(CLocalize(module).IsCacheCurrent());
    ASSERT_TRUE(CLocalize(module).BuildCache());
    EXPECT_TRUE(CLocalize(module).IsCacheCurrent());
    touch(folder / "libdrvres64.RCP");
    EXPECT_FALSE(CLocalize(module).IsCacheCurrent());
    // Without the layout file nothing is rebuilt and the cache stays in use.
    fs::remove(folder / "libdrvres64.RCP");
    EXPECT_TRUE(CLocalize(module).IsCacheCurrent());
    EXPECT_EQ(text(CLocalize(module), 17), "Siebzehn");
}

TEST_F(Localize, ADamagedCacheIsNotUsed) {
    write(folder / "libdrvres64.RCT", "[Main]\nVersion=1\n[String]\n17=Siebzehn\n");
    write(folder / "libdrvres64.RCP", "[Dlg100]\n");
    CLocalize l(module);
    ASSERT_TRUE(l.BuildCache());
    ASSERT_EQ(text(l, 17), "Siebzehn");
    const fs::path cache = l.CachePath();
    std::string bytes;
    {
        std::ifstream f(cache, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(f), {});
    }
    struct Damage {
        const char* what;
        std::size_t at;
        std::uint32_t value;
    } damages[] = {
        {"string count past the file", 60, 100000},
        {"string index past the file", 56, 0x7FFFFFF0},
        {"string data past the file", 68, 0x7FFFFFF0},
        {"no magic", 0, 0},
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.what);
        std::string b = bytes;
        std::memcpy(b.data() + d.at, &d.value, 4);
        std::ofstream(cache, std::ios::binary | std::ios::trunc) << b;
        EXPECT_EQ(text(l, 17), "Seventeen");
    }
    // An item whose size runs past the end of the file.
    std::string b = bytes;
    RCBHEADER h;
    std::memcpy(&h, b.data(), sizeof h);
    const std::uint32_t huge = 0x10000;
    for (std::uint32_t i = 0; i < h.stringCount; ++i)
        std::memcpy(b.data() + h.stringIndex + 12 * i + 8, &huge, 4);
    std::ofstream(cache, std::ios::binary | std::ios::trunc) << b;
    EXPECT_EQ(text(l, 17), "Seventeen");
}

} // namespace
} // namespace orvia::panel
