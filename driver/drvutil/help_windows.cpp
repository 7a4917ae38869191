// Help windows of the older components: a help file's window closed, a context shown, and a
// topic shown in a window type placed under a point of the caller's.
#include "driver/drvutil/drvutil.h"

#include "platform/mfc/html_help.h"
#include "platform/mfc/work_area.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <cstdint>
#include <string>

namespace orvia::drvutil {

namespace {

constexpr HWND kDesktop = nullptr; // the desktop as owner and caller
constexpr DWORD kDefaultContext = 645;
constexpr DWORD kNewTypeMembers = HHWIN_PARAM_PROPERTIES | HHWIN_PARAM_STYLES |
                                  HHWIN_PARAM_EXSTYLES | HHWIN_PARAM_RECT | HHWIN_PARAM_TB_FLAGS |
                                  HHWIN_PARAM_TABPOS | HHWIN_PARAM_TABORDER;
constexpr int kShown = 5;
constexpr LONG kNewTypeSize = 500;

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
    HH_WINTYPE type{};
    if (!isNoType(answer) && known) {
        type = *known;
    } else {
        type.cbStruct = int(sizeof type);
        type.pszType = name.c_str();
        type.pszCaption = caption;
        type.fsValidMembers = kNewTypeMembers;
        type.fsWinProperties = HHWIN_PROP_CHANGE_TITLE;
        type.dwStyles = WS_DLGFRAME | WS_THICKFRAME;
        type.dwExStyles = WS_EX_TOOLWINDOW;
        type.rcWindowPos = RECT{0, 0, kNewTypeSize, kNewTypeSize};
    }
    type.nShowState = kShown;
    type.hwndHelp = nullptr;
    type.hwndCaller = kDesktop;
    type.fsValidMembers |= HHWIN_PARAM_RECT | HHWIN_PARAM_PROPERTIES;
    // Centred under the point, a little below it, and kept above the bottom of the work area.
    RECT& r = type.rcWindowPos;
    const LONG width = r.right - r.left, height = r.bottom - r.top;
    r.left = LONG(x) - width / 2;
    r.right = r.left + width;
    r.top = LONG(y) + 10;
    r.bottom = r.top + height;
    RECT work{};
    if (SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0) && r.bottom > work.bottom) {
        const LONG up = r.bottom - work.bottom;
        r.top -= up;
        r.bottom -= up;
    }
    HtmlHelpA(kDesktop, joined.c_str(), HH_SET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&type));
    return HtmlHelpA(owner, joined.c_str(), HH_HELP_CONTEXT, context ? context : kDefaultContext)
               ? 1
               : 0;
}

} // namespace orvia::drvutil
