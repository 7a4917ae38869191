/*
 * Converts between calendar fields, text and a count of days with a time fraction. SetDateTime
 * checks the fields and builds the count; parts() takes it apart again for the getters and Format.
 * parse only splits text and leaves the ranges to SetDateTime, so both accept the same dates. Each
 * direction passes through days from 1970, shifted by kEpoch.
 */
#include "platform/db/ole_date.h"

#include <cmath>
#include <string>

namespace {

// Days from 1970-01-01 in the proleptic Gregorian calendar.
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day last: January and February belong to
    // the year before.
    y -= m <= 2;
    // Integer division rounds toward zero, so negative years are shifted first to round down. An
    // era is 400 years, or 146097 days.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Day within the March-based year: 1 March gives 0, 1 January gives (153 * 10 + 2) / 5 = 306.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 1 March of year 0 to 1 January 1970.
    return era * 146097 + (long long)doe - 719468;
}

// The inverse of daysFromCivil. For z = 0 the era is 4, doe 135080, yoe 369 and doy 306, which
// gives month 1, day 1 and year 369 + 1600 + 1 = 1970.
void civilFromDays(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // The leap days are taken out before dividing by 365; otherwise the last days of a long span
    // would fall into the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

// Comes to -25569; subtracting it turns days from 1970 into days from 30 December 1899.
const long long kEpoch = daysFromCivil(1899, 12, 30);

// What "%0*d" prints, without the cost of a printf per field: a date is formatted for every
// value a log writes.
void appendPadded(std::string& out, int value, int width) {
    char digits[12];
    int n = 0;
    // Negated as unsigned, since the lowest int has no positive counterpart.
    unsigned v = value < 0 ? 0u - unsigned(value) : unsigned(value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    if (value < 0) {
        out += '-';
        --width;
    }
    // The sign counts toward the width: -5 at width 4 gives "-005". A longer number is written in
    // full.
    for (int k = n; k < width; ++k)
        out += '0';
    while (n)
        out += digits[--n];
}

// The month must be 1 to 12, as it indexes the table; SetDateTime tests the month before it calls
// this.
int daysInMonth(int y, int m) {
    static const int n[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : n[m - 1];
}

} // namespace

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59) {
        m_dt = 0;
        m_status = invalid;
        return 1;
    }
    long long serial = daysFromCivil(year, unsigned(month), unsigned(day)) - kEpoch;
    double time = (hour * 3600 + minute * 60 + second) / 86400.0;
    // Before the epoch the fraction is subtracted, because the time still counts forward: 06:00 on
    // 29 December 1899 is -1.25, not -0.75.
    m_dt = serial >= 0 ? double(serial) + time : double(serial) - time;
    m_status = valid;
    return 0;
}

// A value that is not valid gives zeros in every field, so Format prints it as "0000/00/00" rather
// than failing.
COleDateTime::Parts COleDateTime::parts() const {
    if (m_status != valid)
        return {0, 0, 0, 0, 0, 0};
    double whole = std::trunc(m_dt);
    long long day = (long long)whole;
    long long secs = std::llround(std::fabs(m_dt - whole) * 86400.0);
    // Rounding to whole seconds can reach a full day: 1.999999 gives 86400, which becomes midnight
    // of day 2.
    if (secs >= 86400) {
        secs = 0;
        ++day;
    }
    Parts p{};
    civilFromDays(day + kEpoch, p.year, p.month, p.day);
    p.hour = int(secs / 3600);
    p.minute = int(secs / 60 % 60);
    p.second = int(secs % 60);
    return p;
}

std::string COleDateTime::Format(std::string_view format) const {
    Parts p = parts();
    std::string out;
    out.reserve(format.size() + 8);
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        // Each conversion is one field of the date, zero-padded: the year to 4 digits.
        static constexpr struct {
            char code;
            int Parts::*field;
        } kFields[] = {{'Y', &Parts::year}, {'m', &Parts::month},  {'d', &Parts::day},
                       {'H', &Parts::hour}, {'M', &Parts::minute}, {'S', &Parts::second}};
        const char c = format[++i];
        bool field = false;
        for (const auto& f : kFields) {
            if (f.code == c) {
                appendPadded(out, p.*f.field, c == 'Y' ? 4 : 2);
                field = true;
            }
        }
        // "%%" ends here as a single percent sign, and an unknown code prints its own letter.
        if (!field)
            out += c;
    }
    return out;
}

std::optional<COleDateTime> COleDateTime::parse(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    int v[6] = {0, 0, 0, 0, 0, 0};
    int n = 0;
    char seps[6] = {};
    size_t i = 0;
    // Each round reads one number and the character after it. At most five digits are taken, so a
    // sixth lands in seps and the text is refused by the checks below.
    while (i < text.size() && n < 6) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        long x = 0;
        size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 5)
            x = x * 10 + (text[i++] - '0');
        v[n] = int(x);
        seps[n++] = i < text.size() ? text[i++] : 0;
    }
    // Refuses leftover text, a lone number and a trailing separator. Testing n < 2 first keeps
    // seps[n - 1] inside the array for empty text.
    if (i < text.size() || n < 2 || seps[n - 1] != 0)
        return std::nullopt;
    COleDateTime t;
    if (seps[0] == ':') { // a time of day alone
        if (n > 3 || seps[1] != (n == 3 ? ':' : 0))
            return std::nullopt;
        if (t.SetDateTime(1899, 12, 30, v[0], v[1], v[2]) != 0)
            return std::nullopt;
        return t;
    }
    char ds = seps[0];
    if ((ds != '/' && ds != '-') || n < 3 || seps[1] != ds)
        return std::nullopt;
    if (n > 3 && (seps[2] != ' ' || seps[3] != ':' || (n == 6 && seps[4] != ':')))
        return std::nullopt;
    if (n == 4)
        return std::nullopt;
    // Numbers not given are still 0, so a date alone means midnight. "2023-02-29" has a good shape
    // but fails here.
    if (t.SetDateTime(v[0], v[1], v[2], v[3], v[4], v[5]) != 0)
        return std::nullopt;
    return t;
}
