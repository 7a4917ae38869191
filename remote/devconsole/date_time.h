// The date and time texts of the device (journal and caller-ID times, the clock setting) and
// the short form the pages and the exported lists show.
#pragma once

#include "platform/base/types.h"

#include <ctime>
#include <string>

namespace orvia::devconsole {

// Fields at fixed positions, the separators not looked at: mode 0 "YYYY.MM.DD hh:mm", mode 1
// "MM.DD hh:mm" (this year), mode 2 "hh:mm" (today); the rest of the time from now. FALSE for
// a field out of range, a day the month does not have, or an hour or minute that is not a
// number.
BOOL ParseDateTime(const std::string& text, std::time_t& out, int mode);

// Month and day in the user's date order and separator, a blank, and the time without its
// seconds; "?????????" for the time that did not parse.
std::string FormatShortDateTime(std::time_t time);

// The current locale's date format without the year and its separator, and its time format
// without the seconds (strftime formats).
std::string ShortDateFormat();
std::string ShortTimeFormat();

} // namespace orvia::devconsole
