// Texts of the fax program looked up by string id. The program's windows pass the loader of
// the language resources in force; tests pass their own.
#pragma once

#include <functional>
#include <string>

namespace orvia::faxapp {

using TextLoader = std::function<std::string(unsigned id)>;

// Puts text in place of the first %s of format; "%%" gives "%" and every other '%' stays as it
// is, so a translated string can never make the formatting read arguments it was not given.
std::string FormatWithText(const std::string& format, const std::string& text);

} // namespace orvia::faxapp
