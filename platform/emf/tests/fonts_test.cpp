// Fonts installed from memory: a face the bytes hold is found by its family name; bytes that
// hold no font are refused; a handle is removed once.
#include "platform/emf/tests/fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace emftest;

namespace {

// A monospaced face under a family name no installed font has: the family names in its name
// table (single-byte and UTF-16BE records) are replaced by a name of the same length.
const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const std::string kInstalled = "DejaVu Sans Mono", kRenamed = "Orvia Probe Mono";

std::vector<char> renamedFont() {
    std::ifstream in(kFontFile, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto replaceAll = [&](const std::string& from, const std::string& to) {
        for (auto it = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
             it != bytes.end(); it = std::search(it, bytes.end(), from.begin(), from.end())) {
            it = std::copy(to.begin(), to.end(), it);
        }
    };
    auto utf16be = [](const std::string& s) {
        std::string out;
        for (char c : s) {
            out += '\0';
            out += c;
        }
        return out;
    };
    replaceAll(kInstalled, kRenamed);
    replaceAll(utf16be(kInstalled), utf16be(kRenamed));
    return bytes;
}

SIZE extent(HDC dc, const char* text) {
    SIZE s{};
    GetTextExtentPoint32(dc, text, int(std::strlen(text)), &s);
    return s;
}

TEST(MemoryFonts, BytesWithoutAFontAreRefused) {
    std::vector<char> junk(4096, 'x');
    DWORD count = 7;
    EXPECT_EQ(AddFontMemResourceEx(junk.data(), DWORD(junk.size()), nullptr, &count), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(AddFontMemResourceEx(nullptr, 10, nullptr, &count), nullptr);
    EXPECT_EQ(AddFontMemResourceEx(junk.data(), DWORD(junk.size()), nullptr, nullptr), nullptr);
    EXPECT_FALSE(RemoveFontMemResourceEx(reinterpret_cast<HANDLE>(0x1234)));
}

TEST(MemoryFonts, AnInstalledFaceIsFoundByItsFamily) {
    std::vector<char> bytes = renamedFont();
    if (bytes.empty()) {
        GTEST_SKIP() << kFontFile << " missing";
    }
    MemDc m(96, 48);
    LOGFONT lf{};
    lf.lfHeight = -20;
    std::strcpy(lf.lfFaceName, kRenamed.c_str());
    HGDIOBJ font = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(m.dc, font);
    if (extent(m.dc, "iiii").cx == extent(m.dc, "MMMM").cx) {
        GTEST_SKIP() << "the fallback for an unknown family is monospaced here";
    }

    DWORD count = 0;
    HANDLE fonts = AddFontMemResourceEx(bytes.data(), DWORD(bytes.size()), nullptr, &count);
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(count, 1u);
    // The bytes are the caller's: the installed face no longer needs them.
    std::memset(bytes.data(), 0, bytes.size());
    HGDIOBJ again = CreateFontIndirect(&lf);
    SelectObject(m.dc, again);
    DeleteObject(font);
    EXPECT_EQ(extent(m.dc, "iiii").cx, extent(m.dc, "MMMM").cx);
    EXPECT_GT(extent(m.dc, "iiii").cx, 0);
    SelectObject(m.dc, old);
    DeleteObject(again);

    EXPECT_TRUE(RemoveFontMemResourceEx(fonts));
    EXPECT_FALSE(RemoveFontMemResourceEx(fonts));
}

} // namespace
