/*
 * Answers questions about the printer model by sending item queries through a SpecBinding and
 * reading fields at fixed offsets, and questions about a job from its devmode. No state is kept
 * between calls: a failed or empty answer turns into a default chosen by the function that asked.
 * layoutTurnsSheet feeds both the layout icon and GetLayoutOrientation, and GetPunchHoleCount
 * builds on the latter and on the tray index.
 */
#include "driver/ui/panel/core/model_answers.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace orvia::panel {

namespace {

using Buf = std::vector<std::uint8_t>;

// An empty answer counts as a failure, so a caller may read the first byte after true; readAt
// gives 0 for fields past the end.
bool ask(const SpecBinding* b, int item, int sub, int type, Buf& out, DWORD* count = nullptr) {
    return querySpec(b, item, sub, type, out, count) == 0 && !out.empty();
}

// Position is the tray index less one. Position 9 repeats the 0 of position 0, which is why
// OutputTrayToIndex leaves it out.
constexpr int kTrayCodes[13] = {0, 1, 257, 513, 2, 514, 769, 770, 771, 0, 1025, 1026, 1027};

int swapped(int orientation) {
    return orientation == 1 ? 2 : 1;
}

// Tells whether the sheet lies the other way than the devmode's orientation. The icon lookup
// passes false for posterCounts, so posters keep their orientation there.
bool layoutTurnsSheet(const DRVDEVMODEW& dm, bool posterCounts) {
    const auto& p = dm.priv;
    if (p.wLayout == 2)
        return true;
    if (p.wLayout == 1 && (p.wNupPages == 2 || p.wNupPages == 6 || p.wNupPages == 8))
        return true;
    // A 1 by 2 poster turns the sheet, a square one such as 2 by 2 does not.
    return posterCounts && p.wLayout == 4 && p.wPosterColumns != p.wPosterRows;
}

// Item 76 entries of key 3 or 16.
std::vector<std::uint32_t> keyFlags(const SpecBinding* b, bool& any) {
    Buf r;
    DWORD n = 0;
    std::vector<std::uint32_t> out;
    any = ask(b, 76, 0, 1, r, &n) && n > 0;
    if (!any)
        return out;
    for (std::size_t i = 0; i < std::min<std::size_t>(n, r.size() / 8); ++i) {
        const std::uint32_t key = readAt<std::uint32_t>(r, 8 * i);
        if (key == 3 || key == 16)
            out.push_back(readAt<std::uint32_t>(r, 8 * i + 4));
    }
    return out;
}

} // namespace

int ExceedsMaxPaperLength(const SpecBinding* b, double width, double height, bool metric) {
    Buf longLimits, limits;
    if (!ask(b, 75, 0, 1, longLimits) || !ask(b, 21, 0, 1, limits))
        return 0;
    const double longer = std::max(width, height);
    // 297 mm becomes 2970, the 0.1 mm unit of offset 6; 11 inches become 6600, the 1/600 inch unit
    // of offset 10. A side equal to the limit passes.
    if (metric)
        return long(longer * 10) > readAt<std::int16_t>(limits, 6);
    return long(longer * 600) > readAt<std::int16_t>(limits, 10);
}

int ExceedsMaxPaperLength10(const SpecBinding* b, int width, int length) {
    Buf longLimits, limits;
    if (!ask(b, 75, 0, 1, longLimits) || !ask(b, 21, 0, 1, limits))
        return 0;
    return std::max(width, length) > readAt<std::int16_t>(limits, 6);
}

int GetLayoutOrientation(const DRVDEVMODEW* dm) {
    if (!dm)
        return 1;
    if (dm->priv.dwJobFlags & 4)
        return dm->dm.dmOrientation;
    return layoutTurnsSheet(*dm, true) ? swapped(dm->dm.dmOrientation) : dm->dm.dmOrientation;
}

int GetLayoutIconId(const DRVDEVMODEW* dm, int duplex, int bindingMargin) {
    if (!dm)
        return 2110;
    const int o =
        layoutTurnsSheet(*dm, false) ? swapped(dm->dm.dmOrientation) : dm->dm.dmOrientation;
    const bool margin = bindingMargin != 0 && duplex != 1;
    if (o == 1) {
        if (duplex == 2)
            return margin ? 2116 : 2111;
        if (duplex == 3)
            return margin ? 2117 : 2112;
        return 2110;
    }
    if (o == 2) {
        if (duplex == 1)
            return 2113;
        if (duplex == 2)
            return margin ? 2119 : 2114;
        if (duplex == 3)
            return margin ? 2118 : 2115;
    }
    return 2110;
}

// Bins count from 1: bin 3 gives 257. A 0 can mean bin 1, bin 10 or a number out of range.
int IndexToOutputTray(int bin) {
    return bin >= 1 && bin <= 13 ? kTrayCodes[bin - 1] : 0;
}

std::uint32_t ValidateCode1To6(std::uint32_t code) {
    return code >= 1 && code <= 6 ? code : 0;
}

std::uint32_t ShiftCode1To3(std::uint32_t code) {
    return code == 1 ? 2 : code == 2 ? 3 : code == 3 ? 1 : 0;
}

int OutputTrayToIndex(int trayCode) {
    if (trayCode == 0)
        return 1;
    // Position 0 was answered above and position 9 is skipped; 514 sits at position 5 and gives 6.
    // An unknown code gives 0.
    for (int i = 1; i < 13; ++i)
        if (i != 9 && kTrayCodes[i] == trayCode)
            return i + 1;
    return 0;
}

// Orientation matters only with two pages per sheet and orders 0 and 3; orders 1 and 2 have the
// same ids for every page count.
int GetPageOrderStringId(int orientation, int pagesPerSheet, int order) {
    if (pagesPerSheet == 2) {
        switch (order) {
        case 0:
            return orientation == 1 ? 4608 : 4610;
        case 3:
            return orientation == 1 ? 4609 : 4611;
        case 1:
            return 4614;
        case 2:
            return 4615;
        default:
            return 0;
        }
    }
    switch (order) {
    case 0:
        return 4612;
    case 1:
        return 4614;
    case 2:
        return 4615;
    case 3:
        return 4613;
    default:
        return 0;
    }
}

int GetPunchHoleCount(const SpecBinding* b, const CInstalledOptions* options, const DRVDEVMODEW& dm,
                      int punchEdge) {
    const OPTIONENTRY* unit = nullptr;
    if (options)
        for (const auto& e : options->Entries())
            if (e.kind == kOptOutputUnit && e.installed) {
                unit = &e;
                break;
            }
    if (!unit || !(unit->installed & kPunchInstalled))
        return 0;
    Buf r;
    DWORD n = 0;
    if (!ask(b, 27, unit->id, 7, r, &n))
        return 0;
    const int paper = dm.priv.wOutputPaper ? dm.priv.wOutputPaper : dm.dm.dmPaperSize;
    const int bin = OutputTrayToIndex(dm.priv.wOutputTray);
    const int o = GetLayoutOrientation(&dm);
    // The edge is judged on the turned sheet: edges 2 and 3 are long in orientation 1, edge 1 in
    // orientation 2.
    const bool longEdge =
        (o == 1 && (punchEdge == 2 || punchEdge == 3)) || (o == 2 && punchEdge == 1);
    int count = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(n, r.size() / 24); ++i) {
        const std::size_t at = 24 * i;
        if (readAt<std::uint16_t>(r, at + 6) != paper)
            continue;
        const std::uint32_t bits = readAt<std::uint32_t>(r, at + 8);
        // Three neighbouring bits per edge stand for 2, 3 and 4 holes, and the lowest set bit
        // wins: 0x2000 on the long edge gives 3.
        const std::uint32_t base = longEdge ? 0x1000 : 0x100;
        for (int k = 0; k < 3; ++k)
            if (bits & (base << k)) {
                count = 2 + k;
                break;
            }
        // The row of the selected bin ends the search; without one, the last row of this paper
        // with punch bits gives the count.
        if (readAt<std::uint16_t>(r, at + 4) == bin && count)
            return count;
    }
    return count;
}

int GetJobTypeFieldRules(const SpecBinding* b, int jobType, JOBTYPEFIELDRULES* out) {
    if (!out)
        return 0;
    std::memset(out, 0, sizeof *out);
    static constexpr int kItems[6] = {0, 60, 73, 74, 61, 62};
    // Other job types ask nothing and get the defaults below, still with result 1. Type 4, for
    // example, reads item 61.
    if (jobType >= 1 && jobType <= 5) {
        const int item = kItems[jobType];
        Buf r;
        if (ask(b, item, 0, 2, r)) {
            out->required1 = (r[0] & 2) ? 1 : 0;
            out->required2 = (r[0] & 4) ? 1 : 0;
            out->maxLength1 = readAt<std::uint16_t>(r, 12);
            out->maxLength2 = readAt<std::uint16_t>(r, 20);
            out->classes1 = readAt<std::uint32_t>(r, 8);
            out->classes2 = readAt<std::uint32_t>(r, 16);
        }
        if (ask(b, item, 0, 3, r)) {
            if (r.size() >= 48)
                std::memcpy(out->label1, r.data() + 16, 32);
            if (r.size() >= 88)
                std::memcpy(out->label2, r.data() + 56, 32);
        }
    }
    // The labels were copied as raw bytes, so the last byte is cleared to end each string after at
    // most 31 characters.
    out->label1[31] = out->label2[31] = 0;
    // Bit 0x1000 is in every result: 6 becomes 0x1006, and an empty set becomes 0x1001.
    for (std::uint32_t* c : {&out->classes1, &out->classes2})
        *c = *c ? *c | 0x1000 : 0x1001;
    for (std::uint32_t* m : {&out->maxLength1, &out->maxLength2})
        if (*m == 0)
            *m = 8;
    return 1;
}

std::uint16_t GetHalftoneStringId(const SpecBinding* b, std::uint16_t halftone) {
    Buf r;
    if (!ask(b, 47, halftone, 3, r))
        return 0;
    std::uint16_t id = readAt<std::uint16_t>(r, 2);
    Buf flags, repl;
    // Only halftone 1 can get another text: its record needs bit 19, and item 70 must hold a
    // nonzero id. If either fails, the id read first stands.
    if (halftone == 1 && ask(b, 47, 1, 4, flags) &&
        (readAt<std::uint32_t>(flags, 4) & (1u << 19)) && ask(b, 70, 20, 1, repl) &&
        readAt<std::uint16_t>(repl, 2))
        id = readAt<std::uint16_t>(repl, 2);
    return id;
}

namespace {

// The halftone word: the second u32 of the halftone's record, else the fifth of the quality's;
// false when the model has neither.
bool halftoneWord(const SpecBinding* b, const DRVDEVMODEW& dm, std::uint32_t& word) {
    Buf r;
    if (ask(b, 47, dm.priv.wHalftone, 4, r)) {
        word = readAt<std::uint32_t>(r, 4);
        return true;
    }
    if (ask(b, 42, dm.priv.wQuality, 1, r)) {
        word = readAt<std::uint32_t>(r, 16);
        return true;
    }
    return false;
}

} // namespace

int IsHalftoneModeUsable(const SpecBinding* b, const DRVDEVMODEW* dm) {
    if (!dm || !(dm->priv.dwCaps2 & (1u << 16)) || dm->priv.wGraphicsMode != 1)
        return 0;
    std::uint32_t word = 0;
    return halftoneWord(b, *dm, word) ? !(word & (1u << 27)) : 1;
}

int IsHalftoneModeForced(const SpecBinding* b, const DRVDEVMODEW* dm) {
    std::uint32_t word = 0;
    // A model without either record is not forced, although the usable test answers 1 for it.
    return IsHalftoneModeUsable(b, dm) && halftoneWord(b, *dm, word) && (word & (1u << 18));
}

int GetSpecKeyFlags(const SpecBinding* b, std::uint32_t* flags) {
    bool any = false;
    auto f = keyFlags(b, any);
    if (f.empty())
        return 0;
    // With several matching entries the last one wins; flags is left alone when the result is 0.
    if (flags)
        *flags = f.back();
    return 1;
}

int HasSpecKeyFlag2(const SpecBinding* b) {
    bool any = false;
    auto f = keyFlags(b, any);
    if (!any)
        return 0;
    // all_of is true for an empty list, so a table without key 3 or 16 gives 1, while a missing
    // table has already given 0.
    return std::all_of(f.begin(), f.end(), [](std::uint32_t v) { return (v & 2) != 0; });
}

int HasSpecKeyFlag1Clear(const SpecBinding* b) {
    bool any = false;
    auto f = keyFlags(b, any);
    return std::any_of(f.begin(), f.end(), [](std::uint32_t v) { return (v & 1) == 0; });
}

int MatchesModelName(const SpecBinding* b, std::string_view text) {
    Buf r;
    if (ask(b, 11, 0, 1, r)) {
        std::string_view name(reinterpret_cast<const char*>(r.data()),
                              strnlen(reinterpret_cast<const char*>(r.data()), r.size()));
        // An empty name would be found in every text.
        if (!name.empty() && text.find(name) != std::string_view::npos)
            return 1;
    }
    DWORD n = 0;
    if (ask(b, 51, 0, 3, r, &n))
        for (std::size_t i = 0; i < std::min<std::size_t>(n, r.size() / 24); ++i) {
            const char* s = reinterpret_cast<const char*>(r.data() + 24 * i + 8);
            std::string_view alias(s, strnlen(s, 16));
            if (!alias.empty() && text.find(alias) != std::string_view::npos)
                return 1;
        }
    return 0;
}

int CheckFileNameChars(std::string_view name) {
    return name.find_first_of("\\/*?:.;\"<>|") != std::string_view::npos;
}

int IsBlankString(const char* text) {
    // Null and empty text are not blank; it takes at least one space and nothing else, so a tab
    // gives 0 too.
    if (!text || !*text)
        return 0;
    for (const char* p = text; *p; ++p)
        if (*p != ' ')
            return 0;
    return 1;
}

} // namespace orvia::panel
