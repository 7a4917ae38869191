// The language module table and the choice by primary language and sublanguage.
#include "VIEWER/Viewer/language.h"

#include "platform/base/module.h"

#include <utility>

namespace orvia::viewer {
namespace {

// Maps a user's language to one of 58 module slots and falls back when that module is not there.
// AvailableLanguageModules marks the slots whose files are found, and ChooseLanguageModule picks
// among them with the language's two choices. The numbers here are slot indexes that choices()
// also returns, so both must change together, and each must stay below kLanguageSlots.
constexpr std::pair<int, const char*> kCodes[] = {
    {0, "ENU"},  {1, "ENG"},  {2, "ENC"},  {5, "FRA"},  {6, "FRC"},  {9, "DEU"},
    {12, "ESP"}, {26, "ESM"}, {34, "PTG"}, {35, "PTB"}, {36, "ITA"}, {38, "RUS"},
    {39, "CHS"}, {40, "CHT"}, {41, "JPN"}, {44, "PLK"}, {45, "FIN"}, {50, "CSY"},
    {53, "TRK"}, {54, "ARA"}, {55, "ELL"}, {56, "KOR"}, {57, "ROM"},
};

// First and second choice for the language; -1 for none.
std::pair<int, int> choices(LANGID language) {
    // The sublanguage picks the regional variant: 0x0809 has primary 0x09 and sublanguage 2,
    // giving slot 1 (ENG), while 0x0C09 has sublanguage 3 and gets slot 0 (ENU).
    WORD sub = SUBLANGID(language);
    switch (PRIMARYLANGID(language)) {
    case 0x01:
        return {54, 54};
    case 0x04:
        return {sub == 1 ? 40 : 39, 39};
    case 0x05:
        return {50, 50};
    case 0x07:
        return {9, 9};
    case 0x08:
        return {55, 55};
    case 0x09:
        return {sub == 2 ? 1 : sub == 4 ? 2 : 0, 0};
    case 0x0A:
        return {sub == 2 ? 26 : 12, 12};
    case 0x0B:
        return {45, 45};
    case 0x0C:
        return {sub == 1 ? 5 : 6, 6};
    case 0x10:
        return {36, 36};
    case 0x11:
        return {41, 41};
    case 0x12:
        return {56, 56};
    case 0x15:
        return {44, 44};
    case 0x16:
        return {sub == 1 ? 35 : 34, 34};
    case 0x18:
        return {57, 57};
    case 0x19:
        return {38, 38};
    case 0x1F:
        return {53, 53};
    default:
        return {-1, -1};
    }
}

} // namespace

std::string GetResourceDllName(int index) {
    for (const auto& [i, code] : kCodes) {
        if (i == index)
            return std::string("RUDevozEzu_") + code + ".dll";
    }
    return {};
}

int ChooseLanguageModule(const std::array<bool, kLanguageSlots>& available, LANGID language) {
    int count = 0, lowest = -1;
    // Counting down leaves the lowest available index in lowest.
    for (int i = kLanguageSlots - 1; i >= 0; --i) {
        if (available[std::size_t(i)]) {
            ++count;
            lowest = i;
        }
    }
    if (count == 0)
        return -1;
    // A single module is used whatever the language is.
    if (count == 1)
        return lowest;
    auto [first, second] = choices(language);
    // The sign test must come first, as -1 would index far outside the array. With only slots 0
    // and 9 present, 0x040C tries 5, then 6, and ends at 0.
    if (first >= 0 && available[std::size_t(first)])
        return first;
    if (second >= 0 && available[std::size_t(second)])
        return second;
    return lowest;
}

std::array<bool, kLanguageSlots> AvailableLanguageModules(const std::string& folder) {
    std::array<bool, kLanguageSlots> available{};
    for (int i = 0; i < kLanguageSlots; ++i) {
        std::string name = GetResourceDllName(i);
        // Slots without a code have an empty name and are skipped before the search, which would
        // otherwise get the bare folder.
        available[std::size_t(i)] =
            !name.empty() && !base::findModule(folder + "/" + name, folder).empty();
    }
    return available;
}

} // namespace orvia::viewer
