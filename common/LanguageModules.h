// Choosing a program's language module: its modules are named by an index's language code, and
// the user's language picks among those that stand in the program folder.
#pragma once

#include "platform/base/language_id.h"
#include "platform/base/types.h"

#include <span>
#include <string>

namespace orvia::common {

struct LanguageCode {
    int index;
    const char* code; // three letters
};

// The indexes a language prefers: the first rule whose primary language matches, and whose
// sublanguage matches or is 0 (any), gives the first and the second choice.
struct LanguageRule {
    WORD primary;
    WORD sub;
    int first;
    int second;
};

struct LanguageModuleSet {
    const char* prefix; // the file name is prefix + code + ".dll"
    std::span<const LanguageCode> codes;
    std::span<const LanguageRule> rules;
};

// The module's file name for an index; empty for an index without a language code.
std::string LanguageModuleName(const LanguageModuleSet& set, int index);

// With none present -1; with one, that one; else the language's first choice, its second, and
// failing both the lowest index present.
int ChooseLanguageModule(const LanguageModuleSet& set, std::span<const bool> present,
                         LANGID language);

// Marks in `present` (one flag an index) the modules the folder holds, found by name and
// nothing loaded.
void FindLanguageModules(const LanguageModuleSet& set, const std::string& folder,
                         std::span<bool> present);

} // namespace orvia::common
