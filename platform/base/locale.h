// The locale information the suite asks for: the country of the system's default locale and the
// user's decimal separator.
// Linux has no system locale record; the territory of the locale variables stands in for it
// (see locale.cpp), and the answer is the one Windows gives for a locale of that territory.
#pragma once

#include "platform/base/types.h"

using LCID = DWORD;
using LCTYPE = DWORD;

inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCTYPE LOCALE_ICOUNTRY = 0x0005;
inline constexpr LCTYPE LOCALE_SDECIMAL = 0x000E; // the numeric locale's decimal separator

// Writes the answer with its NUL into data (size bytes) and returns the bytes used; with
// size 0, returns the bytes needed. 0 on failure: ERROR_INSUFFICIENT_BUFFER for a short
// buffer, ERROR_INVALID_PARAMETER for another locale or type, or when the locale's territory
// is one Windows has no locale for.
int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size);
inline int GetLocaleInfo(LCID locale, LCTYPE type, LPSTR data, int size) {
    return GetLocaleInfoA(locale, type, data, size);
}

namespace orvia::base {

// The country code Windows gives as LOCALE_ICOUNTRY for a locale name such as
// "de_DE.UTF-8@euro": the telephone code of its territory, except where Windows answers
// otherwise (Canada is 2). "C", "POSIX" and an empty name answer as the United States, the
// default system locale; 0 for a name without a territory or with an unknown one.
int windowsCountryOfLocale(const char* localeName);

} // namespace orvia::base
