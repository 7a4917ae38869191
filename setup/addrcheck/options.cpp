/*
 * Turns the command line into Options by comparing the start of each argument with the known
 * options in turn; an argument that matches none is ignored.
 */
#include "setup/addrcheck/options.h"

#include <strings.h>

namespace orvia::setup::addrcheck {

namespace {
bool startsWith(const std::string& argument, const char* option) {
    // Only the option's own length is compared, so "-S30" counts as "-s".
    return strncasecmp(argument.c_str(), option, std::char_traits<char>::length(option)) == 0;
}
} // namespace

Options ParseOptions(const std::vector<std::string>& arguments) {
    Options options;
    for (const std::string& a : arguments) {
        // The longer options first: "-s" and "-n" are their prefixes' only rivals.
        if (startsWith(a, "-changeui")) {
            options.changeUi = true;
        } else if (startsWith(a, "-uicheck")) {
            options.uiCheck = true;
        } else if (startsWith(a, "-s")) {
            options.ui = false;
        } else if (startsWith(a, "-n")) {
            options.ui = false;
            // Drops the two characters of "-n": "-nOffice Printer" gives "Office Printer".
            options.printer = a.substr(2);
        }
    }
    return options;
}

} // namespace orvia::setup::addrcheck
