// The language code table and the choice by primary language and sublanguage.
#include "fax/telesend/language.h"

#include "platform/base/module.h"

#include <utility>

namespace orvia::telesend {
namespace {

constexpr std::pair<int, const char*> kLanguageCodes[] = {
    {0, "ENU"},  {1, "ENG"},  {2, "ENC"},  {5, "FRA"},  {6, "FRC"},  {9, "DEU"},
    {12, "ESP"}, {26, "ESM"}, {34, "PTG"}, {35, "PTB"}, {36, "ITA"}, {38, "RUS"},
    {39, "CHS"}, {40, "CHT"}, {41, "JPN"}, {44, "PLK"}, {45, "FIN"}, {50, "CSY"},
    {53, "TRK"}, {54, "ARA"}, {55, "ELL"}, {56, "ROM"},
};

// Preferred and fallback index for the language; -1 for none.
std::pair<int, int> preferredLanguages(LANGID language) {
    WORD sub = SUBLANGID(language);
    switch (PRIMARYLANGID(language)) {
    case 0x01:
        return {54, 54};
    case 0x04:
        return {sub == 2 ? 39 : 40, 40};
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
    case 0x15:
        return {44, 44};
    case 0x16:
        return {sub == 1 ? 35 : 34, 34};
    case 0x18:
        return {56, 56};
    case 0x19:
        return {38, 38};
    case 0x1F:
        return {53, 53};
    default:
        return {-1, -1};
    }
}

} // namespace

std::string LanguageModuleName(int index) {
    for (const auto& [i, code] : kLanguageCodes) {
        if (i == index)
            return std::string("Zuv") + code + ".dll";
    }
    return {};
}

int ChooseLanguageModule(const std::array<bool, kLanguageIndexes>& present, LANGID language) {
    int count = 0, lowest = -1;
    for (int i = kLanguageIndexes - 1; i >= 0; --i) {
        if (present[std::size_t(i)]) {
            ++count;
            lowest = i;
        }
    }
    if (count <= 1)
        return lowest;
    auto [preferred, fallback] = preferredLanguages(language);
    if (preferred >= 0 && present[std::size_t(preferred)])
        return preferred;
    if (fallback >= 0 && present[std::size_t(fallback)])
        return fallback;
    return lowest;
}

std::array<bool, kLanguageIndexes> PresentLanguageModules(const std::string& folder) {
    std::array<bool, kLanguageIndexes> present{};
    for (int i = 0; i < kLanguageIndexes; ++i) {
        std::string name = LanguageModuleName(i);
        present[std::size_t(i)] =
            !name.empty() && !base::findModule(folder + "/" + name, folder).empty();
    }
    return present;
}

} // namespace orvia::telesend
