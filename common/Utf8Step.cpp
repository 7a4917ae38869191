// Whole-character steps through UTF-8 text (see Utf8Step.h).
#include "common/Utf8Step.h"

#include <cstring>

namespace orvia::common {

std::size_t utf8CharLength(const char* p, std::size_t remaining) {
    if (remaining == 0) {
        return 0;
    }
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    unsigned char lead = s[0];
    std::size_t length = 0;
    unsigned char lowest = 0x80, highest = 0xBF; // range of the second byte
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            lowest = 0xA0; // no overlong forms
        } else if (lead == 0xED) {
            highest = 0x9F; // no surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            lowest = 0x90;
        } else if (lead == 0xF4) {
            highest = 0x8F; // nothing above U+10FFFF
        }
    } else {
        return 1;
    }
    if (length > remaining || s[1] < lowest || s[1] > highest) {
        return 1;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (s[i] < 0x80 || s[i] > 0xBF) {
            return 1;
        }
    }
    return length;
}

std::size_t utf8CharLength(const char* p) {
    if (*p == 0) {
        return 0;
    }
    // A well-formed sequence never holds a NUL, so the text's own NUL bounds the look.
    std::size_t available = 1;
    while (available < 4 && p[available] != 0) {
        ++available;
    }
    return utf8CharLength(p, available);
}

} // namespace orvia::common
