// The Select Language dialog of Install.
#pragma once

#include <filesystem>
#include <vector>

namespace orvia::install {

// Shows the offered languages (numbers, in list order) with `selected` chosen first; the chosen
// number, or 0 when the user cancelled. Texts from INI/Install_<code>.ini of the system language.
int chooseLanguage(const std::filesystem::path& folder, int systemLanguage,
                   const std::vector<int>& order, int selected);

} // namespace orvia::install
