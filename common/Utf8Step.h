// Stepping through ANSI (UTF-8) text held in a counted buffer, by whole characters. A byte
// that does not start a well-formed sequence within the buffer counts as one character, so a
// search never takes a continuation byte for a character of its own.
#pragma once

#include <cstddef>

namespace orvia::common {

// The bytes of the character at p, 1 to 4; never more than remaining (at least 1 when
// remaining is not 0).
std::size_t utf8CharLength(const char* p, std::size_t remaining);

// The bytes of the character at p in NUL-terminated text (0 at the NUL).
std::size_t utf8CharLength(const char* p);

} // namespace orvia::common
