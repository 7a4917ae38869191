// Arithmetic on the LOGDATETIME values of the log records: comparison to the second, whole days
// between dates, and moving a value by days or seconds (the time of day kept as it stands).
#pragma once

#include "fax/engine/log_types.h"

namespace orvia::faxengine {

// -1, 0 or 1, field by field from the year down.
int CompareLogTime(const LOGDATETIME& a, const LOGDATETIME& b);
// Whether the value names a real date and time of day.
bool IsValidLogTime(const LOGDATETIME& t);
// Whole days from a's date to b's date (negative when b is earlier); 0 for an invalid date.
long DaysBetween(const LOGDATETIME& a, const LOGDATETIME& b);
LOGDATETIME AddDays(const LOGDATETIME& t, long days);
LOGDATETIME AddSeconds(const LOGDATETIME& t, long seconds);

} // namespace orvia::faxengine
