// What the printer sheets' tests read back from a control: a window's text and a list box's
// lines, as the user sees them.
#pragma once

#include "platform/mfc/control_ids.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <string>
#include <vector>

namespace prefstest {

inline std::string windowText(HWND w) {
    char buffer[256] = {};
    ::GetWindowText(w, buffer, sizeof buffer);
    return buffer;
}

inline std::vector<std::string> listLines(HWND list) {
    std::vector<std::string> lines;
    for (int i = 0; i < int(::SendMessage(list, LB_GETCOUNT, 0, 0)); ++i) {
        char buffer[256] = {};
        ::SendMessage(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buffer));
        lines.push_back(buffer);
    }
    return lines;
}

inline bool listsLineStarting(HWND list, const std::string& start) {
    for (const std::string& line : listLines(list)) {
        if (line.rfind(start, 0) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace prefstest
