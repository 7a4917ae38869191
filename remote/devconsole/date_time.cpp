// Parsing the device's time texts and the short date-and-time text. The user's date and time
// formats are the C library's for the current locale (LC_TIME); the short forms are built from
// them without the year and the seconds, whatever conversions the locale writes them with.
#include "remote/devconsole/date_time.h"

#include "remote/devconsole/device_data.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <vector>

namespace orvia::devconsole {
namespace {

int fieldAt(const std::string& text, size_t at, size_t width, std::string* raw) {
    *raw = at < text.size() ? text.substr(at, width) : std::string();
    return std::atoi(raw->c_str());
}

bool leapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysIn(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leapYear(year) ? 29 : kDays[month - 1];
}

// A strftime format as tokens: conversions ("%H", "%OS", "%%") and the literal text between.
struct Token {
    bool conversion;
    std::string text;
    char letter; // the conversion's letter
};

std::string expandFormat(const std::string& format, int depth);

// The composite conversions spelled out, so that seconds and years can be found in them.
const char* compositeOf(char letter) {
    switch (letter) {
    case 'T':
        return "%H:%M:%S";
    case 'R':
        return "%H:%M";
    case 'D':
        return "%m/%d/%y";
    case 'F':
        return "%Y-%m-%d";
    case 'r': {
        const char* ampm = nl_langinfo(T_FMT_AMPM);
        return ampm && *ampm ? ampm : "%I:%M:%S %p";
    }
    case 'X':
        return nl_langinfo(T_FMT);
    case 'x':
        return nl_langinfo(D_FMT);
    default:
        return nullptr;
    }
}

std::vector<Token> tokens(const std::string& format) {
    std::vector<Token> out;
    for (size_t i = 0; i < format.size();) {
        if (format[i] == '%' && i + 1 < format.size()) {
            size_t j = i + 1;
            if ((format[j] == 'E' || format[j] == 'O') && j + 1 < format.size())
                ++j;
            out.push_back({true, format.substr(i, j + 1 - i), format[j]});
            i = j + 1;
            continue;
        }
        if (out.empty() || out.back().conversion)
            out.push_back({false, "", 0});
        out.back().text += format[i++];
    }
    return out;
}

std::string expandFormat(const std::string& format, int depth) {
    std::string out;
    for (const Token& t : tokens(format)) {
        const char* composite = t.conversion && depth < 4 ? compositeOf(t.letter) : nullptr;
        out += composite ? expandFormat(composite, depth + 1) : t.text;
    }
    return out;
}

std::string join(const std::vector<Token>& parts) {
    std::string out;
    for (const Token& t : parts)
        out += t.text;
    return out;
}

bool isYear(const Token& t) {
    return t.conversion && std::strchr("YyCGg", t.letter) != nullptr;
}

} // namespace

std::string ShortTimeFormat() {
    std::vector<Token> parts = tokens(expandFormat(nl_langinfo(T_FMT), 0));
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!parts[i].conversion || parts[i].letter != 'S')
            continue;
        const bool literalBefore = i > 0 && !parts[i - 1].conversion;
        const bool literalAfter = i + 1 < parts.size() && !parts[i + 1].conversion;
        if (literalAfter && !std::isspace(static_cast<unsigned char>(parts[i + 1].text[0]))) {
            // A unit after the seconds ("%M分%S秒") goes with them.
            parts.erase(parts.begin() + long(i), parts.begin() + long(i) + 2);
        } else if (literalBefore && i > 1) {
            // The separator in front of them ("%M:%S %p").
            parts.erase(parts.begin() + long(i) - 1, parts.begin() + long(i) + 1);
        } else {
            parts.erase(parts.begin() + long(i));
        }
        break;
    }
    return join(parts);
}

std::string ShortDateFormat() {
    std::vector<Token> parts = tokens(expandFormat(nl_langinfo(D_FMT), 0));
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!isYear(parts[i]))
            continue;
        if (i == 0) {
            // Year first: the year and the separator after it.
            parts.erase(parts.begin(),
                        parts.begin() + (parts.size() > 1 && !parts[1].conversion ? 2 : 1));
        } else {
            // Otherwise from the separator before it to the end.
            parts.erase(parts.begin() + long(i) - (parts[i - 1].conversion ? 0 : 1), parts.end());
        }
        break;
    }
    return join(parts);
}

BOOL ParseDateTime(const std::string& text, std::time_t& out, int mode) {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    int year = t.tm_year + 1900, month = t.tm_mon + 1, day = t.tm_mday, hour = t.tm_hour,
        minute = t.tm_min;
    std::string hourText = "00", minuteText = "00", ignored;
    switch (mode) {
    case 0:
        year = fieldAt(text, 0, 4, &ignored);
        month = fieldAt(text, 5, 2, &ignored);
        day = fieldAt(text, 8, 2, &ignored);
        hour = fieldAt(text, 11, 2, &hourText);
        minute = fieldAt(text, 14, 2, &minuteText);
        break;
    case 1:
        month = fieldAt(text, 0, 2, &ignored);
        day = fieldAt(text, 3, 2, &ignored);
        hour = fieldAt(text, 6, 2, &hourText);
        minute = fieldAt(text, 9, 2, &minuteText);
        break;
    case 2:
        hour = fieldAt(text, 0, 2, &hourText);
        minute = fieldAt(text, 3, 2, &minuteText);
        break;
    default:
        break;
    }
    if ((hour == 0 && hourText != "00") || (minute == 0 && minuteText != "00"))
        return FALSE;
    // Hour 24 is the end of the day (the next day's 00:00); a day the month does not have is
    // refused rather than carried into the next month.
    if (year <= 0 || month < 1 || month > 12 || day < 1 || day > daysIn(year, month) || hour < 0 ||
        hour > 24 || minute < 0 || minute > 59)
        return FALSE;
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_isdst = -1;
    std::time_t made = std::mktime(&when);
    if (made == kInvalidTime)
        return FALSE;
    out = made;
    return TRUE;
}

std::string FormatShortDateTime(std::time_t time) {
    if (time == kInvalidTime)
        return "?????????";
    std::tm t{};
    localtime_r(&time, &t);
    auto format = [&](const std::string& f) {
        if (f.empty())
            return std::string();
        char text[128];
        size_t n = std::strftime(text, sizeof text, f.c_str(), &t);
        return std::string(text, n);
    };
    return format(ShortDateFormat()) + " " + format(ShortTimeFormat());
}

} // namespace orvia::devconsole
