// The help-id table and the two ways of opening help: a page's or dialog's topic in the help
// viewer, a control's topic in a small help window of the type "popupuse" next to the control
// (HTML help files), or WinHelp's own popup with the table as its control-help array.
#include "driver/ui/panel/pages/context_help.h"

#include "driver/ui/panel/core/help_window_type.h"

#include "platform/mfc/html_help.h"
#include "platform/window/menu.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

namespace orvia::panel {

namespace {

constexpr HWND kDesktop = nullptr; // the desktop as owner and caller

struct HelpId {
    UINT id;
    std::uint32_t context;
};

// Templates first, then the controls of the pages and dialogs this module shows.
constexpr HelpId kHelpIds[] = {
    {100, 2},
    {150, 3},
    {250, 4},
    {200, 5},
    {950, 6},
    {550, 7},
    {900, 8},
    {750, 9},
    {650, 10},
    {700, 11},
    {850, 12},
    {800, 13},
    {400, 14},
    {450, 15},
    {300, 16},
    {1200, 17},
    {1050, 18},
    {1150, 19},
    {1100, 20},
    {500, 21},
    {350, 22},
    {1000, 23},
    {366, 31},
    {401, 25},
    // Basic page
    {111, 501},
    {112, 501},
    {113, 501},
    {114, 502},
    {115, 502},
    {116, 503},
    {118, 503},
    {119, 504},
    {120, 504},
    {121, 505},
    {122, 505},
    {123, 570},
    {124, 506},
    {125, 506},
    {126, 507},
    {127, 507},
    {128, 507},
    {129, 507},
    {130, 20},
    {131, 508},
    {132, 508},
    {133, 509},
    {134, 510},
    {135, 511},
    {136, 512},
    {137, 513},
    {138, 514},
    {140, 551},
    {141, 552},
    {142, 553},
    // layout dialogs: the output paper, pages per sheet, booklet, fit, poster, zoom
    {672, 503},
    {673, 503},
    {674, 515},
    {675, 515},
    {761, 516},
    {762, 516},
    {763, 516},
    {764, 516},
    {765, 516},
    {766, 516},
    {767, 516},
    {768, 517},
    {769, 517},
    {770, 517},
    {771, 517},
    {772, 517},
    {773, 518},
    {774, 518},
    {775, 519},
    {776, 519},
    {661, 520},
    {662, 520},
    {663, 520},
    {664, 521},
    {665, 521},
    {666, 522},
    {667, 522},
    {668, 522},
    {669, 522},
    {670, 519},
    {671, 519},
    {711, 523},
    {712, 523},
    {811, 524},
    {812, 524},
    {813, 524},
    {814, 524},
    {815, 524},
    {816, 525},
    {817, 525},
    {818, 525},
    {819, 525},
    {861, 526},
    {862, 526},
    {863, 526},
    {874, 526},
    {864, 527},
    {865, 527},
    {866, 527},
    {867, 527},
    {868, 527},
    {869, 527},
    {870, 527},
    {871, 527},
    {872, 527},
    {873, 527},
    // Duplex Options
    {1111, 528},
    {1112, 528},
    {516, 529},
    // The array doubles as WinHelp's control-help array, which ends with a zero pair.
    {0, 0},
    {0, 0},
};
static_assert(sizeof(HelpId) == 2 * sizeof(DWORD), "WinHelp reads the table as DWORD pairs");

std::string loadText(HINSTANCE resources, UINT id, const char* fallback) {
    char text[256] = {};
    return ::LoadString(resources, id, text, sizeof text) > 0 ? std::string(text) : fallback;
}

// Steps 5 to 7 of a control's HTML help: the window type "popupuse" (the file's own, else one
// built), placed by the control, then the control's topic in it.
bool showInHelpWindow(HWND window, const std::string& helpFile, std::uint32_t context,
                      const RECT& control, HINSTANCE resources) {
    const std::string typeName = loadText(resources, 7901, "popupuse");
    const std::string caption = loadText(resources, 7902, "Arventa Printer Driver Help");
    const std::string joined = helpFile + ">" + typeName;
    HH_WINTYPE* known = nullptr;
    const HWND answer =
        HtmlHelpA(nullptr, joined.c_str(), HH_GET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&known));
    const bool noType = reinterpret_cast<std::intptr_t>(answer) == -1 || known == nullptr;
    // A window of the file's own type that is open already keeps its place.
    if (noType || answer == nullptr) {
        HH_WINTYPE type = HelpWindowTypeUnder(noType ? nullptr : known, typeName.c_str(),
                                              caption.c_str(), POINT{control.left, control.top});
        HtmlHelpA(nullptr, joined.c_str(), HH_SET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&type));
    }
    return HtmlHelpA(window, joined.c_str(), HH_HELP_CONTEXT,
                     context ? context : kDefaultControlHelp) != nullptr;
}

bool contains(HWND window, POINT p) {
    RECT r{};
    ::GetWindowRect(window, &r);
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The innermost visible child of the dialog under the point: a later sibling that holds the
// point and is no larger than the current choice wins (a control over its group box).
HWND controlUnder(HWND dialog, POINT p) {
    HWND choice = nullptr;
    RECT chosen{};
    for (HWND c = ::GetWindow(dialog, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(c) || !contains(c, p)) {
            continue;
        }
        RECT r{};
        ::GetWindowRect(c, &r);
        if (!choice || (r.right - r.left <= chosen.right - chosen.left &&
                        r.bottom - r.top <= chosen.bottom - chosen.top)) {
            choice = c;
            chosen = r;
        }
    }
    return choice;
}

} // namespace

bool IsChmFile(const std::string& path) {
    if (path.size() < 5) {
        return false;
    }
    std::string tail = path.substr(path.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return tail == ".CHM";
}

std::uint32_t HelpIdOf(UINT id) {
    for (const HelpId& h : kHelpIds) {
        if (h.id == id) {
            return h.context;
        }
    }
    return 0;
}

std::uint32_t ControlHelpContext(int controlId) {
    if (controlId == 0 || (controlId >= 1 && controlId <= 11) || controlId == 23) {
        return 0;
    }
    const std::uint32_t context = HelpIdOf(UINT(controlId));
    return context ? context : kDefaultControlHelp;
}

bool ShowHelpTopic(HWND window, const std::string& helpFile, UINT, std::uint32_t context) {
    if (helpFile.empty()) {
        return false;
    }
    if (IsChmFile(helpFile)) {
        return HtmlHelpA(kDesktop, helpFile.c_str(), HH_HELP_CONTEXT, context) != nullptr;
    }
    return ::WinHelp(window, helpFile.c_str(), HELP_CONTEXT, context) != FALSE;
}

bool ShowControlHelp(HWND window, const std::string& helpFile, UINT command, POINT point,
                     HINSTANCE resources) {
    if ((command != kHelpWmHelp && command != kHelpContextMenu) || !window) {
        return false;
    }
    if (!IsChmFile(helpFile)) {
        // WinHelp shows its own popup, finding the control's context in the table.
        return ::WinHelp(window, helpFile.c_str(), command,
                         reinterpret_cast<ULONG_PTR>(kHelpIds)) != FALSE;
    }
    HWND control = window;
    if (::GetDlgCtrlID(window) == 0) {
        control = controlUnder(window, point);
        if (!control) {
            return false;
        }
    }
    const std::uint32_t context = ControlHelpContext(::GetDlgCtrlID(control));
    if (context == 0) {
        return false;
    }
    RECT place{};
    ::GetWindowRect(control, &place);
    if (command == kHelpContextMenu) {
        char text[64] = "&What's this?";
        ::LoadString(resources, 7900, text, sizeof text);
        HMENU menu = ::CreatePopupMenu();
        ::AppendMenu(menu, MF_STRING, 1, text);
        const BOOL chosen = ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x,
                                             point.y, 0, window, nullptr);
        ::DestroyMenu(menu);
        if (chosen != 1) {
            return false;
        }
    }
    return showInHelpWindow(window, helpFile, context, place, resources);
}

LRESULT ShowRequestedHelp(LPARAM helpInfo, const std::string& helpFile, HINSTANCE resources) {
    const auto* info = reinterpret_cast<const HELPINFO*>(helpInfo);
    if (info && info->iContextType == HELPINFO_WINDOW) {
        ShowControlHelp(static_cast<HWND>(info->hItemHandle), helpFile, kHelpWmHelp, info->MousePos,
                        resources);
    }
    return TRUE;
}

} // namespace orvia::panel
