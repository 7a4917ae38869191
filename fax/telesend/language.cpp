// telesend's language codes and the languages' choices of module.
#include "fax/telesend/language.h"

#include "common/LanguageModules.h"

namespace orvia::telesend {
namespace {

// Supplies the tables from which telesend picks its language module and passes them to the shared
// code, which does the naming, searching and choosing. The index in the first table ties the rest
// together: the rules refer to it, and the array of present modules is indexed by it.
constexpr common::LanguageCode kLanguageCodes[] = {
    {0, "ENU"},  {1, "ENG"},  {2, "ENC"},  {5, "FRA"},  {6, "FRC"},  {9, "DEU"},
    {12, "ESP"}, {26, "ESM"}, {34, "PTG"}, {35, "PTB"}, {36, "ITA"}, {38, "RUS"},
    {39, "CHS"}, {40, "CHT"}, {41, "JPN"}, {44, "PLK"}, {45, "FIN"}, {50, "CSY"},
    {53, "TRK"}, {54, "ARA"}, {55, "ELL"}, {56, "ROM"},
};

// A row holds a primary language, a sublanguage and two indexes from the table above. Rows for a
// specific sublanguage stand before their language's row with 0, as 0x09 does with 2, 4 and 0.
constexpr common::LanguageRule kPreferences[] = {
    {0x01, 0, 54, 54}, {0x04, 2, 39, 40}, {0x04, 0, 40, 40}, {0x05, 0, 50, 50}, {0x07, 0, 9, 9},
    {0x08, 0, 55, 55}, {0x09, 2, 1, 0},   {0x09, 4, 2, 0},   {0x09, 0, 0, 0},   {0x0A, 2, 26, 12},
    {0x0A, 0, 12, 12}, {0x0B, 0, 45, 45}, {0x0C, 1, 5, 6},   {0x0C, 0, 6, 6},   {0x10, 0, 36, 36},
    {0x11, 0, 41, 41}, {0x15, 0, 44, 44}, {0x16, 1, 35, 34}, {0x16, 0, 34, 34}, {0x18, 0, 56, 56},
    {0x19, 0, 38, 38}, {0x1F, 0, 53, 53},
};

constexpr common::LanguageModuleSet kModules{"Zuv", kLanguageCodes, kPreferences};

} // namespace

// Index 9 gives "ZuvDEU.dll".
std::string LanguageModuleName(int index) {
    return common::LanguageModuleName(kModules, index);
}

int ChooseLanguageModule(const std::array<bool, kLanguageIndexes>& present, LANGID language) {
    return common::ChooseLanguageModule(kModules, present, language);
}

std::array<bool, kLanguageIndexes> PresentLanguageModules(const std::string& folder) {
    std::array<bool, kLanguageIndexes> present{};
    common::FindLanguageModules(kModules, folder, present);
    return present;
}

} // namespace orvia::telesend
