// The locale information the suite asks for: the country of the system's default locale and the
// user's decimal separator.
// Linux has no system locale record; the territory of the locale variables stands in for it
// (see locale.cpp), and the answer is the one Windows gives for a locale of that territory.
#pragma once

#include "platform/base/types.h"

#include <string>

using LCID = DWORD;
using LCTYPE = DWORD;

inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCTYPE LOCALE_ICOUNTRY = 0x0005;
inline constexpr LCTYPE LOCALE_SDECIMAL = 0x000E; // the numeric locale's decimal separator
// The time locale's pictures ("HH:mm:ss", "M/d/yyyy"): d M y h H m s t, literals in quotes.
inline constexpr LCTYPE LOCALE_SSHORTDATE = 0x001F;
inline constexpr LCTYPE LOCALE_STIMEFORMAT = 0x1003;

// Writes the answer with its NUL into data (size bytes) and returns the bytes used; with
// size 0, returns the bytes needed. 0 on failure: ERROR_INSUFFICIENT_BUFFER for a short
// buffer, ERROR_INVALID_PARAMETER for another locale or type, or when the locale's territory
// is one Windows has no locale for.
int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size);
inline int GetLocaleInfo(LCID locale, LCTYPE type, LPSTR data, int size) {
    return GetLocaleInfoA(locale, type, data, size);
}

// A number's form for GetNumberFormat; without one the user's numeric locale gives the
// separators and the grouping, with two fraction digits, a leading zero and a leading minus.
struct NUMBERFMTA {
    UINT NumDigits;
    UINT LeadingZero;
    UINT Grouping; // 3: groups of three; 32: three, then twos; 0: none
    LPSTR lpDecimalSep;
    LPSTR lpThousandSep;
    UINT NegativeOrder; // 0 "(1.1)", 1 "-1.1", 2 "- 1.1", 3 "1.1-", 4 "1.1 -"
};

// Formats `value` ("-" and digits with at most one "."), rounded half up to the fraction
// digits. Returns the bytes written with the NUL, or with size 0 the bytes needed; 0 on
// failure (ERROR_INVALID_PARAMETER for a value that is not a number, flags, another locale;
// ERROR_INSUFFICIENT_BUFFER for a short buffer). Locale 0 is the user's.
int GetNumberFormatA(LCID locale, DWORD flags, LPCSTR value, const NUMBERFMTA* format, LPSTR out,
                     int size);
inline int GetNumberFormat(LCID locale, DWORD flags, LPCSTR value, const NUMBERFMTA* format,
                           LPSTR out, int size) {
    return GetNumberFormatA(locale, flags, value, format, out, size);
}

namespace orvia::base {

// The user's numeric locale as a number form (as GetNumberFormat uses it without one); the
// separators point into storage that lives as long as the process.
NUMBERFMTA userNumberFormat();

// A C library time format ("%H:%M:%S") as a Windows date or time picture ("HH:mm:ss");
// conversions without a picture field are left out, literal letters quoted.
std::string pictureOfStrftime(const std::string& format);

// The country code Windows gives as LOCALE_ICOUNTRY for a locale name such as
// "de_DE.UTF-8@euro": the telephone code of its territory, except where Windows answers
// otherwise (Canada is 2). "C", "POSIX" and an empty name answer as the United States, the
// default system locale; 0 for a name without a territory or with an unknown one.
int windowsCountryOfLocale(const char* localeName);

} // namespace orvia::base
