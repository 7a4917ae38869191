// The language module's name by index and the choice among the modules present.
#include "common/LanguageModules.h"

#include "platform/base/module.h"

namespace orvia::common {

std::string LanguageModuleName(const LanguageModuleSet& set, int index) {
    for (const LanguageCode& entry : set.codes) {
        if (entry.index == index)
            return std::string(set.prefix) + entry.code + ".dll";
    }
    return {};
}

int ChooseLanguageModule(const LanguageModuleSet& set, std::span<const bool> present,
                         LANGID language) {
    int count = 0, lowest = -1;
    // Walking down leaves the smallest present index in lowest: flags {0, 1, 0, 1} give count 2
    // and lowest 1.
    for (int i = int(present.size()) - 1; i >= 0; --i) {
        if (present[std::size_t(i)]) {
            ++count;
            lowest = i;
        }
    }
    if (count <= 1)
        return lowest;
    // Rules may name an index outside the flags; it counts as absent.
    const auto isPresent = [&](int index) {
        return index >= 0 && std::size_t(index) < present.size() && present[std::size_t(index)];
    };
    const WORD primary = PRIMARYLANGID(language), sub = SUBLANGID(language);
    for (const LanguageRule& rule : set.rules) {
        if (rule.primary != primary || (rule.sub != 0 && rule.sub != sub))
            continue;
        if (isPresent(rule.first))
            return rule.first;
        if (isPresent(rule.second))
            return rule.second;
        // The first matching rule settles the search even if neither of its modules is present, so
        // a rule for one sublanguage must stand before the rule with sub 0 for the same primary
        // language.
        break;
    }
    return lowest;
}

void FindLanguageModules(const LanguageModuleSet& set, const std::string& folder,
                         std::span<bool> present) {
    for (std::size_t i = 0; i < present.size(); ++i) {
        const std::string name = LanguageModuleName(set, int(i));
        // Each flag is overwritten, so the caller need not clear them. An index without a code is
        // marked absent before any lookup, as its path would be just the folder.
        present[i] = !name.empty() && !base::findModule(folder + "/" + name, folder).empty();
    }
}

} // namespace orvia::common
