// Which language module the Viewer loads: "RUDevozEzu_" + a language code + ".dll" beside the
// program, chosen by the user's language.
#pragma once

#include "platform/base/language_id.h"
#include "platform/base/types.h"

#include <array>
#include <string>

namespace orvia::viewer {

inline constexpr int kLanguageSlots = 58;

// The module's file name for index 0 to 57; empty for an index without a language code.
std::string GetResourceDllName(int index);

// The index to load among the available ones, or -1 when none is available.
int ChooseLanguageModule(const std::array<bool, kLanguageSlots>& available, LANGID language);

// The available modules in a folder (its files named as GetResourceDllName gives).
std::array<bool, kLanguageSlots> AvailableLanguageModules(const std::string& folder);

} // namespace orvia::viewer
