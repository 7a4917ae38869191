// The launcher's system buttons (menu, minimize, restore, task tray, close, device select, back,
// the utilities picture, usage tips, about, help): one row each, in this order.
#pragma once

#include "platform/base/types.h"

namespace orvia::launcher {

struct SystemButton {
    const char* name;   // the control's text; selects its skin bitmaps
    int menuImage;      // index in the menu image list, -1 none
    UINT skinBitmap;    // 0 none
    UINT classicBitmap; // 0 none
    UINT menuBitmap;    // 0 none
    UINT command;
    UINT tooltip; // string id, 0 none
    bool tabStop;
    int x, y; // a negative x counts from the right edge
    int cx, cy;
    const char* iniKey; // section "SYS_BUTTON"
};

inline constexpr int kSystemButtonCount = 11;
inline constexpr SystemButton kSystemButtons[kSystemButtonCount] = {
    {"SYSMENU", -1, 161, 0, 161, 523, 0, false, 8, 6, 26, 26, "IDC_B_SYSMENU"},
    {"SYSMMIMIMUM", 1, 162, 0, 162, 525, 2503, false, -60, 6, 16, 16, "IDC_B_SYSMINIMUM"},
    {"SYSMMAXIMUM", 5, 160, 0, 160, 522, 0, false, -42, 6, 16, 16, "IDC_B_SYSMAXIMUM"},
    {"BEXS_SYSTASKTRAY", 0, 159, 0, 159, 521, 2506, false, -42, 6, 16, 16, "IDC_B_SYSTASKTRAY"},
    {"SYSCLOSE", 3, 158, 0, 158, 520, 2502, false, -24, 6, 16, 16, "IDC_B_SYSCLOSE"},
    {"SELECTDEV", 4, 168, 315, 170, 529, 2117, true, -42, 0, 26, 26, "IDC_B_SELECTDEV"},
    {"BACKTOMAIN", -1, 164, 312, 0, 530, 2118, true, -42, 0, 26, 26, "IDC_B_BACKTOMAIN"},
    {"UTILITIES", -1, 286, 310, 0, 531, 0, false, 8, 0, 26, 26, "IDC_B_UTILICON"},
    {"HELPCONVUSE", 7, 163, 316, 359, 527, 2108, true, 10, -2, 26, 26, "IDC_B_HELPCONVUSE"},
    {"ABOUTBTN", 2, 167, 317, 360, 532, 2003, true, -80, -2, 26, 26, "IDC_B_ABOUTBOXDLG"},
    {"HELP", 6, 157, 314, 358, 528, 2002, true, -42, -2, 26, 26, "IDC_B_HELPMENU"},
};

// The command ids of the launcher.
enum LauncherCommand : UINT {
    ID_CLOSE = 520,
    ID_TASKTRAY = 521,
    ID_RESTORE = 522,
    ID_SYSMENU = 523,
    ID_MOVE = 524,
    ID_MINIMIZE = 525,
    ID_USAGE_TIPS = 527,
    ID_HELP_MENU = 528,
    ID_DEVICE_SELECT = 529,
    ID_BACK_TO_MAIN = 530,
    ID_UTILITIES_ICON = 531,
    ID_ABOUT = 532,
    ID_DEVICE_NAME = 533,
    ID_HELP = 534,
    ID_OPERATING_INSTRUCTION = 535,
    ID_OPERATING_DOCUMENT = 60000,
};

inline constexpr int kDeviceLabelId = 555;
inline constexpr int kUtilitiesPictureId = 310;
inline constexpr UINT WM_TRAYNOTIFY = 0x600;
inline constexpr UINT WM_SETTINGS_CHANGED = 0x8110;
inline constexpr UINT kViewId = 0xE900;

} // namespace orvia::launcher
