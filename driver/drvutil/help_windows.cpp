// Help windows of the older components: a help file's window closed, a context shown, and a
// topic shown in a window type placed under a point of the caller's.
#include "driver/drvutil/drvutil.h"

#include "driver/ui/panel/core/help_window_type.h"

#include "platform/mfc/html_help.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <cstdint>
#include <string>

namespace orvia::drvutil {

namespace {

constexpr HWND kDesktop = nullptr; // the desktop as owner and caller
constexpr DWORD kDefaultContext = 645;

bool isNoType(HWND answer) {
    return reinterpret_cast<std::intptr_t>(answer) == -1;
}

} // namespace

int CloseHelpWindow(const char* file) {
    if (!file) {
        return -1;
    }
    HH_WINTYPE* type = nullptr;
    HWND answer = HtmlHelpA(kDesktop, file, HH_GET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&type));
    if (answer && !isNoType(answer)) {
        return int(SendMessage(answer, WM_CLOSE, 0, 0));
    }
    return isNoType(answer) ? -1 : 0;
}

int ShowHelpContext(const char* file, DWORD context) {
    if (!file) {
        return 0;
    }
    return HtmlHelpA(kDesktop, file, HH_HELP_CONTEXT, context) ? 1 : 0;
}

int ShowHelpTopic(HWND owner, const char* file, const char* typeName, const char* caption,
                  DWORD context, short x, short y) {
    const std::string name = typeName ? typeName : "";
    const std::string joined = std::string(file ? file : "") + ">" + name;
    HH_WINTYPE* known = nullptr;
    HWND answer =
        HtmlHelpA(kDesktop, joined.c_str(), HH_GET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&known));
    HH_WINTYPE type = panel::HelpWindowTypeUnder(!isNoType(answer) ? known : nullptr, name.c_str(),
                                                 caption, POINT{LONG(x), LONG(y)});
    HtmlHelpA(kDesktop, joined.c_str(), HH_SET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&type));
    return HtmlHelpA(owner, joined.c_str(), HH_HELP_CONTEXT, context ? context : kDefaultContext)
               ? 1
               : 0;
}

} // namespace orvia::drvutil
