// The device font list (model data), the user's substitution file, and the choice of a device
// font for a TrueType face.
#include "driver/rendercore/device_fonts.h"

#include "driver/rendercore/emf_job.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace orvia::rendercore {

namespace {

// The 27 characters code page 1252 puts in 0x80 to 0x9F, and the code points it leaves there.
struct CodePair {
    std::uint16_t unicode;
    BYTE code;
};
// Must stay sorted by unicode, since mapToCodePage1252 searches it by halves. Two characters may
// share a byte (0x008E and 0x017D both give 0x8E), so the mapping cannot be reversed.
constexpr CodePair kCodePage1252[] = {
    {0x0080, 0x80}, {0x0081, 0x81}, {0x008D, 0x8D}, {0x008E, 0x8E}, {0x008F, 0x8F}, {0x0090, 0x90},
    {0x009D, 0x9D}, {0x009E, 0x9E}, {0x0152, 0x8C}, {0x0153, 0x9C}, {0x0160, 0x8A}, {0x0161, 0x9A},
    {0x0178, 0x9F}, {0x017D, 0x8E}, {0x017E, 0x9E}, {0x0192, 0x83}, {0x02C6, 0x88}, {0x02DC, 0x98},
    {0x2013, 0x96}, {0x2014, 0x97}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201A, 0x82}, {0x201C, 0x93},
    {0x201D, 0x94}, {0x201E, 0x84}, {0x2020, 0x86}, {0x2021, 0x87}, {0x2022, 0x95}, {0x2026, 0x85},
    {0x2030, 0x89}, {0x2039, 0x8B}, {0x203A, 0x9B}, {0x20AC, 0x80}, {0x2122, 0x99},
};
static_assert(std::size(kCodePage1252) == 35);

bool inGlyphSet(const FD_GLYPHSET* set, char16_t ch) {
    if (!set) {
        return false;
    }
    for (ULONG i = 0; i < set->cRuns; ++i) {
        const WCRUN& r = set->awcrun[i];
        if (ch >= r.wcLow && ch < r.wcLow + r.cGlyphs) {
            return true;
        }
    }
    return false;
}

// A name that fills its whole field has no terminator, so the search for one stops at width.
std::string fixedText(const char* field, std::size_t width) {
    return std::string(field, strnlen(field, width));
}

// A file over the limit comes back empty, not cut short, just like one that cannot be opened.
std::vector<BYTE> readWholeFile(const std::string& path, std::size_t limit) {
    std::ifstream f(path, std::ios::binary);
    std::vector<BYTE> out;
    if (!f) {
        return out;
    }
    char buf[4096];
    while (f && out.size() <= limit) {
        f.read(buf, sizeof buf);
        // The last read is usually short, so only the bytes it really delivered are appended.
        out.insert(out.end(), buf, buf + f.gcount());
    }
    return out.size() <= limit ? out : std::vector<BYTE>{};
}

} // namespace

unsigned mapToCodePage1252(unsigned ch) {
    if (ch < 0x100 && (ch < 0x80 || ch > 0x9F)) {
        return ch;
    }
    const auto* end = std::end(kCodePage1252);
    const auto* it = std::lower_bound(std::begin(kCodePage1252), end, ch,
                                      [](const CodePair& e, unsigned c) { return e.unicode < c; });
    // lower_bound gives the first entry not below ch, hence the test for equality. 0x20AC becomes
    // 0x80; 0x0416 has no entry and comes back unchanged, so the result can exceed a byte.
    return it != end && it->unicode == ch ? it->code : ch;
}

// Uses the same bits as stringCharsetClass, so findDeviceFont can test the two with a single AND.
// A set not listed gives 0 and can be reached only through the substitution table.
int symbolSetClass(WORD s) {
    switch (s) {
    case 14:
    case 53:
    case 78:
    case 174:
    case 277:
    case 341:
    case 373:
    case 405:
    case 590:
    case 629:
        return 1;
    case 114:
    case 306:
    case 334:
        return 2;
    case 460:
    case 621:
    case 18540:
        return 4;
    default:
        return 0;
    }
}

int stringCharsetClass(const std::u16string& text, BYTE winCharSet) {
    if (winCharSet & 2) {
        return 4;
    }
    // Both start true and each character can only clear them, so an empty text has both classes
    // (3).
    bool latin = true, cyrillic = true;
    for (char16_t c : text) {
        const bool control = c >= 0x80 && c <= 0x9F;
        // Requiring the character to map to itself rules out those whose 1252 byte differs from
        // their code point: one euro sign (0x20AC to 0x80) clears both bits. Some control codes
        // map to themselves, so they need their own test.
        latin = latin && !control && inGlyphSet(glyphSet1252(), c) && mapToCodePage1252(c) == c;
        cyrillic =
            cyrillic && !control && inGlyphSet(glyphSet1251(), c) && mapToCodePage1252(c) == c;
    }
    return (latin ? 1 : 0) | (cyrillic ? 2 : 0);
}

std::vector<FONTMAPENTRY> parseFontMap(const std::vector<BYTE>& f) {
    std::vector<FONTMAPENTRY> out;
    if (f.size() < kFontMapHeader || u32At(f, 0) != kFontMapSignature || u32At(f, 8) != 1) {
        return out;
    }
    // The count is the file's; it must not reach past the file's end.
    const std::size_t count = u32At(f, 12);
    // Dividing the bytes left, instead of multiplying the count, keeps a huge count from wrapping
    // past the check.
    if (count == 0 || count > (f.size() - kFontMapHeader) / sizeof(FONTMAPENTRY)) {
        return out;
    }
    out.resize(count);
    std::memcpy(out.data(), f.data() + kFontMapHeader, count * sizeof(FONTMAPENTRY));
    return out;
}

void loadDeviceFonts(PDEV& p) {
    p.deviceFonts.clear();
    p.fontMap.clear();
    // With this bit set the device list stays empty, so findDeviceFont finds nothing even though
    // the substitution table is still loaded.
    if (!(p.devmode.p().wFontMode & 0x8)) {
        DWORD n = 0;
        std::vector<BYTE> list = queryInfo(p, 39, 0, 2, &n);
        // Both the reported count and the bytes received bound the loop; 250 bytes yield two
        // records of 104 and the partial third is dropped.
        for (std::size_t i = 0; i < n && (i + 1) * 104 <= list.size(); ++i) {
            DeviceFontEntry e{};
            const BYTE* rec = list.data() + i * 104;
            std::memcpy(e.faceName, rec, 63);
            std::memcpy(e.deviceName, rec + 64, 31);
            e.symbolSet = u16At(list, i * 104 + 100);
            p.deviceFonts.push_back(e);
        }
    }
    std::string folder;
    if (!emf::userWorkFolder(p, folder)) {
        return;
    }
    std::string name = textAt(queryInfo(p, 7, 9, 1), 8, 64);
    // A model's name is one file of the work folder, never a path.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of("/\\:") != std::string::npos) {
        name = "fontmap.DAT";
    }
    // Room for 4096 entries; a larger file reads as empty and so leaves no substitutions.
    constexpr std::size_t kLimit = kFontMapHeader + 4096 * sizeof(FONTMAPENTRY);
    p.fontMap = parseFontMap(readWholeFile(folder + name, kLimit));
}

std::optional<DeviceFontEntry> findDeviceFont(const PDEV& p, const std::string& faceName,
                                              int charsetClass) {
    // Stored face names hold at most 63 characters, so a longer request is cut alike to still
    // match.
    std::string name = faceName.substr(0, 63);
    bool anyClass = false;
    for (const FONTMAPENTRY& m : p.fontMap) {
        if (fixedText(m.trueTypeName, 64) == name) {
            // The first matching entry decides and its result is not looked up again. If the
            // device lacks that font, the search fails without going back to the original name.
            name = fixedText(m.deviceName, 64);
            anyClass = true;
            break;
        }
    }
    for (const DeviceFontEntry& e : p.deviceFonts) {
        if (fixedText(e.faceName, 64) == name &&
            (anyClass || (symbolSetClass(e.symbolSet) & charsetClass))) {
            return e;
        }
    }
    return std::nullopt;
}

} // namespace orvia::rendercore
