// The text of a fixed-size field of a device record, up to its zero or the field's end.
#pragma once

#include <cstring>
#include <string>

namespace orvia::monitor::statlist {

template <std::size_t N> std::string fieldText(const char (&text)[N]) {
    return std::string(text, strnlen(text, N));
}

} // namespace orvia::monitor::statlist
