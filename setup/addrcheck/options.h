// addrcheck's command line: each argument is compared case-insensitively over the option's own
// length.
#pragma once

#include <string>
#include <vector>

namespace orvia::setup::addrcheck {

struct Options {
    bool ui = true;        // cleared by "-s" and "-n"
    std::string printer;   // "-n<printer>"
    bool changeUi = false; // "-changeui"
    bool uiCheck = false;  // "-uicheck"
};

Options ParseOptions(const std::vector<std::string>& arguments);

} // namespace orvia::setup::addrcheck
