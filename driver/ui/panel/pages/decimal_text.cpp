/*
 * Converts between the numbers an input control shows and C++ values. CanonicalizeDecimalPoint can
 * turn the user's separator into the point that ParseDecimal expects, and LocalizeDecimalPoint
 * goes the other way for display. Both parsers take their input through narrowPrefix, which cuts
 * the text at the first non-ASCII unit. The only state kept between calls is the cached "C"
 * locale.
 */
#include "driver/ui/panel/pages/decimal_text.h"

#include "platform/base/locale.h"
#include "platform/base/text.h"

#include <cstdlib>
#include <cwchar>

namespace orvia::panel {

std::size_t CountMultiByteLength(std::u16string_view text, std::size_t n) {
    if (n > 0 && n < text.size())
        text = text.substr(0, n);
    std::size_t bytes = 0;
    for (char16_t c : text)
        bytes += c < 256 ? 1 : 2;
    return bytes;
}

bool GetUserDecimalSeparator(std::u16string& separator) {
    char buf[8] = {};
    if (GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buf, sizeof buf) <= 0 || !buf[0]) {
        separator = u".";
        return false;
    }
    separator = base::utf8ToUtf16(buf);
    return true;
}

std::u16string UserDecimalSeparator() {
    std::u16string s;
    GetUserDecimalSeparator(s);
    return s;
}

std::u16string CanonicalizeDecimalPoint(std::u16string text, std::u16string_view sep) {
    if (sep.empty() || sep == u".")
        return text;
    // The search resumes one past the point just written, so replaced text is not scanned again.
    for (std::size_t at = text.find(sep); at != std::u16string::npos; at = text.find(sep, at + 1))
        text.replace(at, sep.size(), u".");
    return text;
}

std::u16string LocalizeDecimalPoint(std::u16string text, std::u16string_view sep) {
    if (sep == u"." || text.empty())
        return text;
    for (std::size_t at = 0; at < text.size(); ++at)
        if (text[at] == u'.' && at + 1 < text.size() && text[at + 1] >= u'0' &&
            text[at + 1] <= u'9') {
            text.replace(at, 1, sep);
            // Steps over the inserted separator together with the loop's ++at: a two-unit
            // separator adds 1 here, a one-unit or empty one adds 0.
            at += sep.size() - (sep.empty() ? 0 : 1);
        }
    return text;
}

namespace {

// The units before the first one outside Latin-1 as a narrow text: a number never uses them.
std::string narrowPrefix(std::u16string_view text) {
    std::string s;
    for (char16_t c : text) {
        if (c >= 128)
            break;
        s.push_back(char(c));
    }
    return s;
}

} // namespace

double ParseDecimal(std::u16string_view text, std::size_t* used) {
    // Parsed in the "C" locale, so the point is always ".", whatever the program's locale.
    const std::string s = narrowPrefix(text);
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    char* end = nullptr;
    const double v = strtod_l(s.c_str(), &end, c);
    // narrowPrefix makes one char per unit, so this offset also counts UTF-16 units: "1.5mm" gives
    // 1.5 and 3.
    if (used)
        *used = std::size_t(end - s.c_str());
    return v;
}

long ParseInteger(std::u16string_view text, std::size_t* used) {
    const std::string s = narrowPrefix(text);
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (used)
        *used = std::size_t(end - s.c_str());
    return v;
}

} // namespace orvia::panel
