// Starting a test's own X server (see x_display.h).
#include "platform/testing/x_display.h"

using namespace std::chrono_literals;

namespace orvia::testing {

bool XDisplay::start() {
    if (!m_name.empty()) {
        return true;
    }
    // Xvfb writes the display's number once it takes clients.
    m_server = ChildProcess("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten",
                                     "tcp", "-noreset"});
    std::optional<std::string> number = m_server.readLine(60s);
    if (!number || number->empty()) {
        m_server = ChildProcess();
        return false;
    }
    m_name = ":" + *number;
    return true;
}

} // namespace orvia::testing
