/*
 * Fills the %s places of a format in one left-to-right pass.
 */
#include "fax/app/app_texts.h"

namespace orvia::faxapp {

std::string FormatWithTexts(const std::string& format, std::initializer_list<std::string> texts) {
    std::string out;
    auto next = texts.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (format[i + 1] == 's' && next != texts.end()) {
                // The text goes straight to the output and is not scanned again, so a '%' or %s
                // inside it stays literal.
                out += *next++;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

} // namespace orvia::faxapp
