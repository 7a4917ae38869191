/*
 * Does calendar arithmetic by turning year, month and day into std::chrono dates and writing a
 * shifted date back into a copy of the value. AddSeconds reduces its shift to whole days for
 * AddDays, then sets the time of day itself. A value that names no real date comes back unchanged,
 * or counts as 0 days in DaysBetween.
 */
#include "fax/engine/log_time.h"

#include <chrono>
#include <tuple>

namespace orvia::faxengine {
namespace {

using namespace std::chrono;

year_month_day dateOf(const LOGDATETIME& t) {
    return year_month_day{year{t.year}, month{unsigned(t.month)}, day{unsigned(t.day)}};
}

LOGDATETIME withDate(const LOGDATETIME& t, sys_days d) {
    const year_month_day ymd{d};
    LOGDATETIME out = t;
    out.year = int(ymd.year());
    out.month = int(unsigned(ymd.month()));
    out.day = int(unsigned(ymd.day()));
    return out;
}

} // namespace

int CompareLogTime(const LOGDATETIME& a, const LOGDATETIME& b) {
    auto ta = std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second);
    auto tb = std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second);
    return ta < tb ? -1 : tb < ta ? 1 : 0;
}

bool IsValidLogTime(const LOGDATETIME& t) {
    // Year 0, the mark of a duration, fails here, so AddSeconds returns durations unchanged.
    return t.year >= 1 && t.year <= 9999 && dateOf(t).ok() && t.hour >= 0 && t.hour < 24 &&
           t.minute >= 0 && t.minute < 60 && t.second >= 0 && t.second < 60;
}

long DaysBetween(const LOGDATETIME& a, const LOGDATETIME& b) {
    if (!dateOf(a).ok() || !dateOf(b).ok())
        return 0;
    return long((sys_days(dateOf(b)) - sys_days(dateOf(a))).count());
}

LOGDATETIME AddDays(const LOGDATETIME& t, long days) {
    if (!dateOf(t).ok())
        return t;
    return withDate(t, sys_days(dateOf(t)) + std::chrono::days(days));
}

LOGDATETIME AddSeconds(const LOGDATETIME& t, long seconds) {
    if (!IsValidLogTime(t))
        return t;
    const long total = long(t.hour) * 3600 + t.minute * 60 + t.second + seconds;
    long dayShift = total / 86400;
    long rest = total % 86400;
    // Division truncates toward zero, so a negative remainder borrows a day: 00:00:00 less 1
    // second gives rest -1, which becomes 86399 and day shift -1, or 23:59:59 the day before.
    if (rest < 0) {
        rest += 86400;
        --dayShift;
    }
    LOGDATETIME out = AddDays(t, dayShift);
    out.hour = int(rest / 3600);
    out.minute = int(rest / 60 % 60);
    out.second = int(rest % 60);
    return out;
}

} // namespace orvia::faxengine
