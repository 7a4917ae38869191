// GetNumberFormat: a number's text in a locale's form. The user's form comes from the C
// library's numeric locale (radix, thousands separator, grouping); Windows' defaults stand in
// for what the C library does not keep (two fraction digits, a leading zero, a leading minus).
#include "platform/base/errors.h"
#include "platform/base/locale.h"

#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <mutex>
#include <string>

namespace orvia::base {

namespace {

// The C library's grouping bytes ("\3", "\3\2") as the Windows grouping number (3, 32).
UINT windowsGrouping(const char* grouping) {
    UINT g = 0;
    for (const char* p = grouping; p && *p > 0 && *p < 10 && p - grouping < 4; ++p)
        g = g * 10 + UINT(*p);
    return g;
}

// Digits of the integer part grouped from the right: the first group size, then the next,
// the last one repeating.
std::string grouped(const std::string& digits, UINT grouping, const std::string& separator) {
    const std::string sizes = std::to_string(grouping);
    if (grouping == 0 || separator.empty())
        return digits;
    std::size_t left = digits.size(), index = 0;
    std::string groups;
    while (left > 0) {
        const std::size_t size = std::size_t(sizes[std::min(index, sizes.size() - 1)] - '0');
        if (size == 0 || size >= left) {
            groups.insert(0, digits.substr(0, left));
            break;
        }
        groups.insert(0, separator + digits.substr(left - size, size));
        left -= size;
        ++index;
    }
    return groups;
}

} // namespace

NUMBERFMTA userNumberFormat() {
    static std::mutex lock;
    static std::string decimal, thousand;
    std::lock_guard g(lock);
    UINT grouping = 3;
    decimal = ".";
    thousand = ",";
    if (locale_t l = newlocale(LC_NUMERIC_MASK, "", locale_t(nullptr)); l != locale_t(nullptr)) {
        decimal = nl_langinfo_l(RADIXCHAR, l);
        thousand = nl_langinfo_l(THOUSEP, l);
        grouping = windowsGrouping(nl_langinfo_l(GROUPING, l));
        freelocale(l);
    }
    if (decimal.empty())
        decimal = ".";
    return {2, 1, grouping, decimal.data(), thousand.data(), 1};
}

} // namespace orvia::base

int GetNumberFormatA(LCID locale, DWORD flags, LPCSTR value, const NUMBERFMTA* format, LPSTR out,
                     int size) {
    const bool known =
        locale == 0 || locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT;
    if (!known || flags != 0 || !value || size < 0 || (size > 0 && !out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The value: an optional minus, digits, at most one point, at least one digit.
    std::string text(value);
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        text.erase(0, 1);
    const std::size_t point = text.find('.');
    std::string whole = text.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    const auto allDigits = [](const std::string& s) {
        return s.find_first_not_of("0123456789") == std::string::npos;
    };
    if ((whole.empty() && fraction.empty()) || !allDigits(whole) || !allDigits(fraction)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const NUMBERFMTA f = format ? *format : orvia::base::userNumberFormat();
    if (f.NumDigits > 9 || f.NegativeOrder > 4 || !f.lpDecimalSep || !f.lpThousandSep) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Rounded half up on the digit string, so no binary fraction creeps in.
    const bool roundUp = fraction.size() > f.NumDigits && fraction[f.NumDigits] >= '5';
    fraction.resize(f.NumDigits, '0');
    if (roundUp) {
        std::string all = whole + fraction;
        std::size_t i = all.size();
        while (i > 0 && all[i - 1] == '9')
            all[--i] = '0';
        if (i == 0)
            all.insert(0, "1");
        else
            ++all[i - 1];
        whole = all.substr(0, all.size() - fraction.size());
        fraction = all.substr(all.size() - fraction.size());
    }
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    if (whole.empty() && (f.LeadingZero || fraction.empty()))
        whole = "0";
    std::string number = orvia::base::grouped(whole, f.Grouping, f.lpThousandSep);
    if (!fraction.empty())
        number += f.lpDecimalSep + fraction;
    const bool zero =
        (whole.empty() || whole == "0") && fraction.find_first_not_of('0') == std::string::npos;
    if (negative && !zero) {
        static const char* const forms[] = {"(%)", "-%", "- %", "%-", "% -"};
        std::string form = forms[f.NegativeOrder];
        form.replace(form.find('%'), 1, number);
        number = form;
    }
    const int needed = int(number.size() + 1);
    if (size == 0)
        return needed;
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, number.c_str(), number.size() + 1);
    return needed;
}
