// LOCALE_ICOUNTRY, LOCALE_SDECIMAL and the date and time pictures from the locale variables. The
// territory is read from LC_ALL, else LC_PAPER (where this system keeps the paper and measurement
// choice that callers ask the country for), else LANG; one table turns it into the Windows answer.
// The decimal separator is the C library's for the user's numeric locale.
#include "platform/base/locale.h"

#include "platform/base/errors.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <string>
#include <string_view>

namespace orvia::base {
namespace {

struct Territory {
    char code[3];
    int country;
};

// Sorted by territory. Windows reports a locale's telephone country code, with one old
// exception kept for compatibility: Canada answers 2, not 1.
constexpr Territory kTerritories[] = {
    {"AD", 376}, {"AE", 971}, {"AF", 93},  {"AG", 1},   {"AL", 355}, {"AM", 374}, {"AR", 54},
    {"AT", 43},  {"AU", 61},  {"AW", 297}, {"AZ", 994}, {"BA", 387}, {"BD", 880}, {"BE", 32},
    {"BG", 359}, {"BH", 973}, {"BO", 591}, {"BR", 55},  {"BT", 975}, {"BW", 267}, {"BY", 375},
    {"BZ", 501}, {"CA", 2},   {"CD", 243}, {"CH", 41},  {"CL", 56},  {"CN", 86},  {"CO", 57},
    {"CR", 506}, {"CU", 53},  {"CW", 599}, {"CY", 357}, {"CZ", 420}, {"DE", 49},  {"DJ", 253},
    {"DK", 45},  {"DO", 1},   {"DZ", 213}, {"EC", 593}, {"EE", 372}, {"EG", 20},  {"ER", 291},
    {"ES", 34},  {"ET", 251}, {"FI", 358}, {"FJ", 679}, {"FO", 298}, {"FR", 33},  {"GB", 44},
    {"GE", 995}, {"GH", 233}, {"GL", 299}, {"GR", 30},  {"GT", 502}, {"HK", 852}, {"HN", 504},
    {"HR", 385}, {"HT", 509}, {"HU", 36},  {"ID", 62},  {"IE", 353}, {"IL", 972}, {"IN", 91},
    {"IQ", 964}, {"IR", 98},  {"IS", 354}, {"IT", 39},  {"JO", 962}, {"JP", 81},  {"KE", 254},
    {"KG", 996}, {"KH", 855}, {"KR", 82},  {"KW", 965}, {"KZ", 7},   {"LA", 856}, {"LB", 961},
    {"LI", 423}, {"LK", 94},  {"LT", 370}, {"LU", 352}, {"LV", 371}, {"LY", 218}, {"MA", 212},
    {"MC", 377}, {"ME", 382}, {"MG", 261}, {"MK", 389}, {"MM", 95},  {"MN", 976}, {"MT", 356},
    {"MU", 230}, {"MV", 960}, {"MX", 52},  {"MY", 60},  {"NG", 234}, {"NI", 505}, {"NL", 31},
    {"NO", 47},  {"NP", 977}, {"NU", 683}, {"NZ", 64},  {"OM", 968}, {"PA", 507}, {"PE", 51},
    {"PG", 675}, {"PH", 63},  {"PK", 92},  {"PL", 48},  {"PR", 1},   {"PT", 351}, {"PY", 595},
    {"QA", 974}, {"RO", 40},  {"RS", 381}, {"RU", 7},   {"RW", 250}, {"SA", 966}, {"SC", 248},
    {"SD", 249}, {"SE", 46},  {"SG", 65},  {"SI", 386}, {"SK", 421}, {"SN", 221}, {"SO", 252},
    {"SS", 211}, {"SV", 503}, {"SY", 963}, {"TH", 66},  {"TJ", 992}, {"TM", 993}, {"TN", 216},
    {"TO", 676}, {"TR", 90},  {"TT", 1},   {"TW", 886}, {"TZ", 255}, {"UA", 380}, {"UG", 256},
    {"US", 1},   {"UY", 598}, {"UZ", 998}, {"VE", 58},  {"VN", 84},  {"VU", 678}, {"WS", 685},
    {"YE", 967}, {"ZA", 27},  {"ZM", 260}, {"ZW", 263},
};

constexpr bool sortedByCode() {
    for (std::size_t i = 1; i < std::size(kTerritories); ++i)
        if (std::string_view(kTerritories[i - 1].code) >= std::string_view(kTerritories[i].code))
            return false;
    return true;
}
static_assert(sortedByCode());

// The locale variable that names the system's locale here; null when none is set.
const char* systemLocaleName() {
    for (const char* name : {"LC_ALL", "LC_PAPER", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != 0)
            return value;
    }
    return nullptr;
}

} // namespace

int windowsCountryOfLocale(const char* localeName) {
    std::string_view name = localeName ? localeName : "";
    if (name.empty() || name == "C" || name == "POSIX" || name.starts_with("C."))
        return 1;
    // language[_TERRITORY][.codeset][@modifier]
    std::size_t underscore = name.find('_');
    if (underscore == std::string_view::npos || underscore + 3 > name.size())
        return 0;
    std::string territory(name.substr(underscore + 1, 2));
    std::transform(territory.begin(), territory.end(), territory.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    auto it = std::lower_bound(std::begin(kTerritories), std::end(kTerritories), territory,
                               [](const Territory& t, const std::string& code) {
                                   return std::string_view(t.code) < code;
                               });
    return it != std::end(kTerritories) && territory == it->code ? it->country : 0;
}

std::string pictureOfStrftime(const std::string& format) {
    std::string out;
    auto literal = [&out](char c) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\'') {
            out += c == '\'' ? std::string("''") : std::string("'") + c + "'";
        } else {
            out += c;
        }
    };
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            literal(format[i]);
            continue;
        }
        char c = format[++i];
        // Flags and field widths of the GNU library ("%-d", "%02H"); "-" drops the padding.
        bool unpadded = false;
        while (i + 1 < format.size() && (std::strchr("-_0^#", c) || (c >= '1' && c <= '9'))) {
            unpadded = unpadded || c == '-';
            c = format[++i];
        }
        if (unpadded && std::strchr("dmHI", c)) {
            out += c == 'd' ? "d" : c == 'm' ? "M" : c == 'H' ? "H" : "h";
            continue;
        }
        switch (c) {
        case 'H':
            out += "HH";
            break;
        case 'k':
            out += "H";
            break;
        case 'I':
            out += "hh";
            break;
        case 'l':
            out += "h";
            break;
        case 'M':
            out += "mm";
            break;
        case 'S':
            out += "ss";
            break;
        case 'p':
        case 'P':
            out += "tt";
            break;
        case 'T':
            out += "HH:mm:ss";
            break;
        case 'R':
            out += "HH:mm";
            break;
        case 'r':
            out += "hh:mm:ss tt";
            break;
        case 'd':
            out += "dd";
            break;
        case 'e':
            out += "d";
            break;
        case 'm':
            out += "MM";
            break;
        case 'y':
            out += "yy";
            break;
        case 'Y':
        case 'C':
            out += "yyyy";
            break;
        case 'D':
            out += "MM/dd/yy";
            break;
        case 'F':
            out += "yyyy-MM-dd";
            break;
        case 'b':
        case 'h':
            out += "MMM";
            break;
        case 'B':
            out += "MMMM";
            break;
        case 'a':
            out += "ddd";
            break;
        case 'A':
            out += "dddd";
            break;
        case '%':
            out += '%';
            break;
        case 'n':
        case 't':
            out += ' ';
            break;
        default:
            break; // time zones, week numbers, eras: no picture field
        }
    }
    // A conversion left out may leave blanks at either end.
    std::size_t first = out.find_first_not_of(' '), last = out.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : out.substr(first, last - first + 1);
}

} // namespace orvia::base

namespace {

// The picture of a date or time format of the user's time locale (LC_ALL, LC_TIME, LANG).
std::string timePicture(LCTYPE type) {
    locale_t l = newlocale(LC_TIME_MASK, "", locale_t(nullptr));
    if (l == locale_t(nullptr))
        l = newlocale(LC_TIME_MASK, "C", locale_t(nullptr));
    if (l == locale_t(nullptr))
        return {};
    nl_item item = type == LOCALE_STIMEFORMAT ? T_FMT : D_FMT;
    std::string format = nl_langinfo_l(item, l);
    freelocale(l);
    return orvia::base::pictureOfStrftime(format);
}

// The decimal separator of the user's numeric locale (LC_ALL, LC_NUMERIC, LANG), as the C
// library has it; empty when that locale is not installed.
std::string numericRadix() {
    locale_t l = newlocale(LC_NUMERIC_MASK, "", locale_t(nullptr));
    if (l == locale_t(nullptr))
        return {};
    std::string radix = nl_langinfo_l(RADIXCHAR, l);
    freelocale(l);
    return radix;
}

} // namespace

int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size) {
    bool systemOrUser = locale == LOCALE_SYSTEM_DEFAULT || locale == LOCALE_USER_DEFAULT;
    bool known = type == LOCALE_ICOUNTRY || type == LOCALE_SDECIMAL || type == LOCALE_STIMEFORMAT ||
                 type == LOCALE_SSHORTDATE;
    if (!systemOrUser || !known || size < 0 || (size > 0 && data == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string text;
    if (type == LOCALE_SDECIMAL) {
        text = numericRadix();
    } else if (type != LOCALE_ICOUNTRY) {
        text = timePicture(type);
    } else if (int country = orvia::base::windowsCountryOfLocale(orvia::base::systemLocaleName())) {
        text = std::to_string(country);
    }
    if (text.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int needed = int(text.size() + 1);
    if (size == 0)
        return needed;
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(data, text.c_str(), text.size() + 1);
    return needed;
}
