// Texts of the fax program looked up by string id. The program's windows pass the loader of
// the language resources in force; tests pass their own.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

namespace orvia::faxapp {

using TextLoader = std::function<std::string(unsigned id)>;

// Puts the texts in place of the format's %s in order; "%%" gives "%" and every other '%' (and
// a %s beyond the texts) stays as it is, so a translated string can never make the formatting
// read arguments it was not given.
std::string FormatWithTexts(const std::string& format, std::initializer_list<std::string> texts);
inline std::string FormatWithText(const std::string& format, const std::string& text) {
    return FormatWithTexts(format, {text});
}

} // namespace orvia::faxapp
