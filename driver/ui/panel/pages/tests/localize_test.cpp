// The localisation layer on a resource module copied into a private folder, with language
// files written beside it: when the cache is rebuilt, which texts it serves, and that a damaged
// cache leaves the module's texts in use.
#include "driver/ui/panel/pages/localize.h"

#include "platform/mfc/mfc.h"

#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <array>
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
    {
        // A dialog item that is not a whole template.
        std::string b = bytes;
        RCBHEADER h;
        std::memcpy(&h, b.data(), sizeof h);
        ASSERT_GT(h.dialogCount, 0u);
        std::memset(b.data() + h.dialogData + 8, 0xFF, 2); // a control count past the item
        std::ofstream(cache, std::ios::binary | std::ios::trunc) << b;
        EXPECT_EQ(l.LoadDialogTemplate(100), mfc::findDialog(module, 100));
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

std::string text8(const char* t) {
    return t ? t : "(null)";
}

const DialogItem* itemOf(const DialogTemplate& t, int id) {
    for (const auto& i : t.items)
        if (i.id == id)
            return &i;
    return nullptr;
}

TEST_F(Localize, DialogTemplatesTakeTheLanguageFiles) {
    write(folder / "libdrvres64.RCT", "[Main]\nVersion=1\n"
                                      "[Dlg200]\nDialogInfo=Einstellungen, mit Komma\n"
                                      "DialogFont=Serif\n10=\"Zeile\\neins\"\n12=Behalten\n"
                                      "13=25\n14=Bild\n15=\n11=Nicht im Layout\n");
    write(folder / "libdrvres64.RCP", "[Dlg200]\nDialogInfo=5,6,200,90\nDialogFont=10\n"
                                      "10=1,2,30,8\n12=40,50\n13=7,8,9\n14=60,61,20,20\n"
                                      "15=70,71,72,73\n");
    CLocalize l(module);
    ASSERT_TRUE(l.BuildCache());
    const DialogTemplate* t = l.LoadDialogTemplate(200);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t, mfc::findDialog(module, 200)) << "served from the module, not the cache";
    EXPECT_EQ(text8(t->caption), "Einstellungen, mit Komma"); // rebuilt with its comma
    EXPECT_EQ((std::array<int, 4>{t->x, t->y, t->cx, t->cy}),
              (std::array<int, 4>{11, 12, 200, 90})); // x and y never move the dialog
    EXPECT_EQ(text8(t->fontFace), "Serif");
    EXPECT_EQ(t->pointSize, 8 + 2);
    struct Case {
        int id;
        std::array<int, 4> rect;
        const char* text;
    } cases[] = {
        {10, {1, 2, 30, 8}, "Zeile\neins"},      // quoted, with an escaped line feed
        {11, {50, 5, 60, 12}, ""},               // no layout key: the text file is not read
        {12, {5, 20, 40, 14}, "Keep"},           // two numbers: nothing changes
        {13, {7, 8, 9, 25}, "Three"},            // three numbers: the text is read as cy
        {15, {70, 71, 72, 73}, "Unchanged text"} // an empty text keeps the module's
    };
    ASSERT_EQ(t->items.size(), 7u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const DialogItem* i = itemOf(*t, c.id);
        ASSERT_NE(i, nullptr);
        EXPECT_EQ((std::array<int, 4>{i->x, i->y, i->cx, i->cy}), c.rect);
        EXPECT_EQ(text8(i->text), c.text);
    }
    // An icon keeps its resource and takes the new place.
    const DialogItem* icon = itemOf(*t, 14);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->text, MAKEINTRESOURCE(101));
    EXPECT_EQ((std::array<int, 4>{icon->x, icon->y, icon->cx, icon->cy}),
              (std::array<int, 4>{60, 61, 20, 20}));
    EXPECT_STREQ(itemOf(*t, 11)->className, WC_EDIT);
    EXPECT_EQ(itemOf(*t, 11)->style & WS_TABSTOP, WS_TABSTOP);

    // Without a section the dialog is stored as the module has it. (One object serves one
    // template: a second object keeps the first template alive.)
    CLocalize other(module);
    const DialogTemplate* plain = other.LoadDialogTemplate(100);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(plain, mfc::findDialog(module, 100));
    EXPECT_EQ(mfc::writeDialogImage(mfc::imageOf(*plain)),
              mfc::writeDialogImage(mfc::imageOf(*mfc::findDialog(module, 100))));

    // The built dialog shows the localised texts at the new size.
    CDialog dialog(t);
    ASSERT_TRUE(dialog.CreateIndirect(t));
    CString caption;
    dialog.GetWindowText(caption);
    EXPECT_EQ(std::string(caption.GetString()), "Einstellungen, mit Komma");
    CString first;
    dialog.GetDlgItemText(10, first);
    EXPECT_EQ(std::string(first.GetString()), "Zeile\neins");
    dialog.DestroyWindow();
}

TEST_F(Localize, ADialogTooLargeForTheWriteBufferComesFromTheModule) {
    std::string layout = "[Dlg200]\nDialogInfo=0,0,300,200\n";
    for (int key = 5000; key < 5130; ++key)
        layout += std::to_string(key) + "=1,2,3,4," + std::string(250, 'x') + "\n";
    write(folder / "libdrvres64.RCT", "[Main]\nVersion=1\n");
    write(folder / "libdrvres64.RCP", layout);
    CLocalize l(module);
    ASSERT_TRUE(l.BuildCache());
    EXPECT_EQ(l.LoadDialogTemplate(200), mfc::findDialog(module, 200));
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(l.LocalizeTemplate(*mfc::findDialog(module, 200), 200, 61440, out));
    // Below the bound the same section localises.
    EXPECT_TRUE(l.LocalizeTemplate(*mfc::findDialog(module, 200), 200, 100000, out));
}

} // namespace
} // namespace orvia::panel
