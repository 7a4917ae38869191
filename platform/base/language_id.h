// The user's language as Windows numbers it (a LANGID: primary language in the low 10 bits,
// sublanguage in the next 6), from the locale variables LC_ALL, LC_MESSAGES and LANG.
#pragma once

#include "platform/base/types.h"

using LANGID = WORD;

inline constexpr WORD PRIMARYLANGID(LANGID id) {
    return id & 0x3FF;
}
inline constexpr WORD SUBLANGID(LANGID id) {
    return id >> 10;
}
inline constexpr LANGID MAKELANGID(WORD primary, WORD sub) {
    return LANGID((sub << 10) | primary);
}

// English (United States) when the locale is "C", "POSIX", unset or a language Windows has no
// number for here.
LANGID GetUserDefaultLangID();

namespace orvia::base {
// The LANGID of a locale name such as "fr_CA.UTF-8"; 0 when its language is unknown.
LANGID windowsLangIdOfLocale(const char* localeName);
} // namespace orvia::base
