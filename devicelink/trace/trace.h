// The trace entry point of unitlink and linkhost: a line of at most 127 characters for
// linkhost's log window and the debugger output. It does nothing unless the build switches
// tracing on.
#pragma once

#include "platform/base/types.h"

#include <cstdarg>
#include <string>

void devmanTrace(bool lineEnd, const char* format, ...) __attribute__((format(printf, 2, 3)));

namespace orvia::devman {

inline constexpr size_t kTraceTextMax = 127;

// The formatted trace text: at most 127 bytes, cut on a character boundary, then "\r\n"
// when asked.
std::string formatTrace(bool lineEnd, const char* format, va_list args);

} // namespace orvia::devman
