// Which language module telesend loads: "Zuv" + a language code + ".dll" in the program folder,
// chosen by the user's language among those present.
#pragma once

#include "platform/base/language_id.h"
#include "platform/base/types.h"

#include <array>
#include <string>

namespace orvia::telesend {

inline constexpr int kLanguageIndexes = 57;

// The module's file name for index 0 to 56; empty for an index without a language code.
std::string LanguageModuleName(int index);
// The index to load among the present ones, or -1 when none is present.
int ChooseLanguageModule(const std::array<bool, kLanguageIndexes>& present, LANGID language);
// Which modules the folder holds (found by name, nothing loaded).
std::array<bool, kLanguageIndexes> PresentLanguageModules(const std::string& folder);

} // namespace orvia::telesend
