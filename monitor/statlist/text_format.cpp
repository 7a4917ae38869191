/*
 * Makes one left-to-right pass over the format; inserted numbers and text go straight to the
 * output and are not scanned for placeholders.
 */
#include "monitor/statlist/text_format.h"

namespace orvia::monitor::statlist {

std::string formatText(const std::string& format, std::initializer_list<long> numbers,
                       const std::string& text) {
    std::string out;
    auto next = numbers.begin();
    bool textUsed = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        const char c = format[i + 1];
        if (c == 'd' && next != numbers.end()) {
            out += std::to_string(*next++);
            ++i;
        } else if (c == 's' && !textUsed) {
            out += text;
            textUsed = true;
            ++i;
        } else if (c == '%') {
            out += '%';
            ++i;
        } else {
            // Only the percent sign is written here and the letter follows on the next pass, so
            // "%d of %d" with just 5 gives "5 of %d".
            out += '%';
        }
    }
    return out;
}

} // namespace orvia::monitor::statlist
