/*
 * Prepares the window description for a help topic and places it near a given point. It starts
 * from the help file's own type or from a fresh one, then overrides the show state, handles and
 * position in both cases. Nothing is displayed or registered here; the caller gets the finished
 * structure by value.
 */
#include "driver/ui/panel/core/help_window_type.h"

#include "platform/mfc/work_area.h"
#include "platform/window/window.h"

namespace orvia::panel {

namespace {

constexpr DWORD kNewTypeMembers = HHWIN_PARAM_PROPERTIES | HHWIN_PARAM_STYLES |
                                  HHWIN_PARAM_EXSTYLES | HHWIN_PARAM_RECT | HHWIN_PARAM_TB_FLAGS |
                                  HHWIN_PARAM_TABPOS | HHWIN_PARAM_TABORDER;
constexpr LONG kNewTypeSize = 500;
constexpr int kShown = 5;

} // namespace

HH_WINTYPE HelpWindowTypeUnder(const HH_WINTYPE* known, const char* typeName, const char* caption,
                               POINT at) {
    HH_WINTYPE type{};
    if (known) {
        type = *known;
    } else {
        // The name and caption are stored as pointers, not copied.
        type.cbStruct = int(sizeof type);
        type.pszType = typeName;
        type.pszCaption = caption;
        type.fsValidMembers = kNewTypeMembers;
        type.fsWinProperties = HHWIN_PROP_CHANGE_TITLE;
        type.dwStyles = WS_DLGFRAME | WS_THICKFRAME;
        type.dwExStyles = WS_EX_TOOLWINDOW;
        type.rcWindowPos = RECT{0, 0, kNewTypeSize, kNewTypeSize};
    }
    type.nShowState = kShown;
    // A copied type brings its own window handles along, so both are reset.
    type.hwndHelp = nullptr;
    type.hwndCaller = nullptr; // the desktop
    // HTML Help honours only members flagged as valid, and a copied type may lack these two flags.
    type.fsValidMembers |= HHWIN_PARAM_RECT | HHWIN_PARAM_PROPERTIES;
    RECT& r = type.rcWindowPos;
    const LONG width = r.right - r.left, height = r.bottom - r.top;
    // For a 500 by 500 window at point (400, 300) this gives left 150, right 650, top 310 and
    // bottom 810.
    r.left = at.x - width / 2;
    r.right = r.left + width;
    r.top = at.y + 10;
    r.bottom = r.top + height;
    RECT work{};
    if (SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0) && r.bottom > work.bottom) {
        // Moves the window without resizing it: with a bottom of 810 and a work area ending at
        // 768, both edges go up by 42, to 268 and 768.
        const LONG up = r.bottom - work.bottom;
        r.top -= up;
        r.bottom -= up;
    }
    return type;
}

} // namespace orvia::panel
