// Whole-character steps through UTF-8 text (see Utf8Step.h), with the platform's decoder.
#include "common/Utf8Step.h"

#include "platform/base/text.h"

#include <algorithm>
#include <cstring>

namespace orvia::common {

std::size_t utf8CharLength(const char* p, std::size_t remaining) {
    if (remaining == 0) {
        return 0;
    }
    if (*p == 0) {
        return 1; // a zero byte inside counted text is a character of its own
    }
    // The decoder reads NUL-terminated text: give it at most the bytes that remain.
    char window[5] = {};
    std::memcpy(window, p, std::min<std::size_t>(remaining, 4));
    return std::size_t(CharNext(window) - window);
}

std::size_t utf8CharLength(const char* p) {
    return std::size_t(CharNext(p) - p);
}

} // namespace orvia::common
