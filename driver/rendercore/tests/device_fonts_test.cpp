// The device's own fonts: the substitution file read against its size, the code page 1252
// codes, the choice of a device font, and text printed in it.
#include "driver/rendercore/device_fonts.h"
#include "driver/rendercore/tests/pdev_fixture.h"
#include "driver/rendercore/vector_text.h"

#include "platform/ddi/engine.h"
#include "platform/ddi/font_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace orvia::rendercore;

namespace {

using Bytes = std::vector<BYTE>;

Bytes fontMapFile(DWORD signature, DWORD version, DWORD count,
                  const std::vector<std::pair<std::string, std::string>>& entries) {
    Bytes f(kFontMapHeader, 0);
    auto put32 = [&](std::size_t at, DWORD v) { std::memcpy(f.data() + at, &v, 4); };
    put32(0, signature);
    put32(8, version);
    put32(12, count);
    for (const auto& [face, device] : entries) {
        FONTMAPENTRY e{};
        std::strncpy(e.trueTypeName, face.c_str(), sizeof e.trueTypeName - 1);
        std::strncpy(e.deviceName, device.c_str(), sizeof e.deviceName - 1);
        const BYTE* b = reinterpret_cast<const BYTE*>(&e);
        f.insert(f.end(), b, b + sizeof e);
    }
    return f;
}

TEST(DeviceFonts, TheSubstitutionFileIsReadOnlyWhenItsHeaderAndSizeAgree) {
    const std::vector<std::pair<std::string, std::string>> two = {{"Arial", "Helvetica"},
                                                                  {"Times New Roman", "Times"}};
    struct Case {
        const char* name;
        Bytes file;
        std::size_t entries;
    } cases[] = {
        {"two entries", fontMapFile(kFontMapSignature, 1, 2, two), 2},
        {"version 2", fontMapFile(kFontMapSignature, 2, 2, two), 0},
        {"another signature", fontMapFile(0x4D47, 1, 2, two), 0},
        {"a count beyond the file", fontMapFile(kFontMapSignature, 1, 3, two), 0},
        {"a huge count", fontMapFile(kFontMapSignature, 1, 0xFFFFFFFF, two), 0},
        {"no entries", fontMapFile(kFontMapSignature, 1, 0, {}), 0},
        {"a short header", Bytes{0x46, 0x4D, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = parseFontMap(c.file);
        ASSERT_EQ(map.size(), c.entries);
        if (c.entries) {
            EXPECT_STREQ(map[1].trueTypeName, "Times New Roman");
            EXPECT_STREQ(map[1].deviceName, "Times");
        }
    }
}

TEST(DeviceFonts, CodePage1252Codes) {
    const std::pair<unsigned, unsigned> cases[] = {
        {0x41, 0x41},   {0xE9, 0xE9},     {0x20AC, 0x80},  {0x2122, 0x99},
        {0x0178, 0x9F}, {0x201A, 0x82},   {0x8D, 0x8D},    {0x81, 0x81},
        {0x9F, 0x9F},   {0x0416, 0x0416}, {0xF041, 0xF041}};
    for (auto [ch, code] : cases) {
        SCOPED_TRACE(ch);
        EXPECT_EQ(mapToCodePage1252(ch), code);
    }
    EXPECT_EQ(symbolSetClass(277), 1);
    EXPECT_EQ(symbolSetClass(114), 2);
    EXPECT_EQ(symbolSetClass(18540), 4);
    EXPECT_EQ(symbolSetClass(1), 0);
    EXPECT_EQ(stringCharsetClass(u"abc", 2), 4); // a symbol character set
}

DeviceFontEntry entry(const char* face, const char* device, WORD symbolSet) {
    DeviceFontEntry e{};
    std::strncpy(e.faceName, face, sizeof e.faceName - 1);
    std::strncpy(e.deviceName, device, sizeof e.deviceName - 1);
    e.symbolSet = symbolSet;
    return e;
}

std::unique_ptr<PDEV> pdevWithFonts() {
    auto p = rendertest::drawingPdev();
    p->deviceFonts = {entry("Arial", "Arial", 277), entry("Courier", "CourierCyr", 114)};
    p->fontMap = parseFontMap(fontMapFile(kFontMapSignature, 1, 1, {{"DejaVu Sans", "Courier"}}));
    return p;
}

TEST(DeviceFonts, TheTableNamesTheDeviceFontWhateverTheClass) {
    auto p = pdevWithFonts();
    struct Case {
        const char* face;
        int charsetClass;
        const char* device;                        // none: no device font
    } cases[] = {{"DejaVu Sans", 1, "CourierCyr"}, // through the table, class dropped
                 {"Arial", 1, "Arial"},
                 {"Arial", 2, nullptr}, // a Latin font for Cyrillic text
                 {"Courier", 2, "CourierCyr"},
                 {"Verdana", 1, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.charsetClass));
        auto found = findDeviceFont(*p, c.face, c.charsetClass);
        ASSERT_EQ(found.has_value(), c.device != nullptr);
        if (c.device) {
            EXPECT_STREQ(found->deviceName, c.device);
        }
    }
}

bool contains(const Bytes& hay, const Bytes& needle) {
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// A TrueType face the table maps prints in the device font: SetFont with the device's name and
// symbol set, and the characters as code page 1252 codes (the euro sign is 0x80).
TEST(DeviceFonts, SubstitutedTextGoesOutInTheDeviceFont) {
    auto p = pdevWithFonts();
    std::unique_ptr<orvia::ddi::EngFont, void (*)(orvia::ddi::EngFont*)> font(
        orvia::ddi::createFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, 50, 0, 0, 600),
        orvia::ddi::deleteFont);
    ASSERT_NE(font, nullptr);
    const std::u16string text = u"A\u20ac";
    std::vector<HGLYPH> glyphs;
    for (char16_t c : text) {
        glyphs.push_back(orvia::ddi::glyphForChar(*font, c));
    }
    std::unique_ptr<orvia::ddi::EngString, void (*)(orvia::ddi::EngString*)> str(
        orvia::ddi::createString(font.get(), glyphs, {{100, 200}, {140, 200}}, text, {}),
        orvia::ddi::deleteString);
    ASSERT_NE(str, nullptr);
    SURFOBJ device{};
    device.dhpdev = reinterpret_cast<DHPDEV>(p.get());
    device.iType = STYPE_DEVICE;
    device.sizlBitmap = {4000, 4000};
    device.iBitmapFormat = BMF_24BPP;
    BRUSHOBJ fore{0, nullptr, 0};
    POINTL origin{0, 0};
    ASSERT_TRUE(vecTextOut(&device, &str->so, &font->fo, nullptr, nullptr, nullptr, &fore, nullptr,
                           &origin, 0x0D0D));
    Bytes out(p->abBuffer, p->abBuffer + p->cbBufferUsed);
    const Bytes selectName = {0xC8, 0xC1, 10,  0,   'C', 'o', 'u',  'r',
                              'i',  'e',  'r', 'C', 'y', 'r', 0xF8, 0xA8};
    const Bytes symbolSet = {0xC1, 114, 0, 0xF8, 0xAA, 0x6F};
    const Bytes codes = {0xC8, 0xC1, 2, 0, 0x41, 0x80, 0xF8, 0xAB};
    EXPECT_TRUE(contains(out, selectName));
    EXPECT_TRUE(contains(out, symbolSet));
    EXPECT_TRUE(contains(out, codes));
    EXPECT_FALSE(contains(out, {0xF8, 0xA9, 0x4F})); // no font header went out
}

} // namespace
