// Parsing the device's time texts and the short date-and-time text. The user's date and time
// formats are the C library's for the current locale (LC_TIME).
#include "remote/devconsole/date_time.h"

#include "remote/devconsole/device_data.h"

#include <cstdlib>
#include <langinfo.h>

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

} // namespace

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
    char text[64];
    std::string dateFormat = nl_langinfo(D_FMT);
    std::strftime(text, sizeof text, dateFormat.c_str(), &t);
    std::string date = text;
    // The year is cut with its separator: at the front for a year-first order, else at the end.
    const bool yearFirst = dateFormat.size() >= 2 && dateFormat[0] == '%' &&
                           (dateFormat[1] == 'Y' || dateFormat[1] == 'y');
    const size_t sep = date.find_first_not_of("0123456789");
    if (sep != std::string::npos) {
        if (yearFirst)
            date = date.substr(sep + 1);
        else
            date = date.substr(0, date.find_last_not_of("0123456789"));
    }
    // The time without its seconds.
    std::string timeFormat = nl_langinfo(T_FMT);
    if (size_t s = timeFormat.find("%S"); s != std::string::npos && s > 0)
        timeFormat.erase(s - 1, 3);
    std::strftime(text, sizeof text, timeFormat.c_str(), &t);
    return date + " " + text;
}

} // namespace orvia::devconsole
