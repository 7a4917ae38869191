// Trace lines go to linkhost's window as an inline text (linkhost never reads our memory) and
// to the debugger output, here the standard error stream.
#include "devicelink/trace/trace.h"

#include "devicelink/include/devman_records.h"
#include "platform/base/text.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <cstdarg>
#include <cstdio>
#include <unistd.h>

#ifndef ORVIA_DEVMAN_TRACE
#define ORVIA_DEVMAN_TRACE 0
#endif

namespace orvia::devman {

std::string formatTrace(bool lineEnd, const char* format, va_list args) {
    char buffer[512];
    int n = std::vsnprintf(buffer, sizeof buffer, format ? format : "", args);
    std::string text(buffer, n < 0 ? 0 : std::min<size_t>(n, sizeof buffer - 1));
    text.resize(orvia::base::truncatedUtf8Length(text, kTraceTextMax));
    if (lineEnd) {
        text += "\r\n";
    }
    return text;
}

} // namespace orvia::devman

void devmanTrace(bool lineEnd, const char* format, ...) {
    if constexpr (!ORVIA_DEVMAN_TRACE) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::string text = orvia::devman::formatTrace(lineEnd, format, args);
    va_end(args);
    if (HWND linkhost = FindWindow(kLinkhostWindowClass, nullptr)) {
        // The text travels with its NUL, inside the message.
        SendMessageWithData(linkhost, WM_DEVMAN_DEBUGTEXT, static_cast<WPARAM>(getpid()), 0,
                            text.data(), text.size() + 1, 5000, nullptr);
    }
    std::fprintf(stderr, "%.256s\n", ("TVKDEVMAN : " + text).c_str());
}
