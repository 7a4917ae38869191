// MessageBeep: the desktop's warning sound. A program with a user interface hands it to its
// toolkit (setBeepHandler); otherwise a terminal behind the standard error stream rings.
#include "platform/window/message.h"

#include <mutex>
#include <unistd.h>

namespace {

std::mutex g_beepLock;
std::function<void(UINT)>& handler() {
    static auto* h = new std::function<void(UINT)>;
    return *h;
}

} // namespace

void orvia::window::setBeepHandler(std::function<void(UINT type)> beep) {
    std::lock_guard g(g_beepLock);
    handler() = std::move(beep);
}

BOOL MessageBeep(UINT type) {
    std::function<void(UINT)> beep;
    {
        std::lock_guard g(g_beepLock);
        beep = handler();
    }
    if (beep) {
        beep(type);
    } else if (::isatty(STDERR_FILENO)) {
        [[maybe_unused]] auto n = ::write(STDERR_FILENO, "\a", 1);
    }
    return TRUE;
}
