// Layout values applied to live windows: a dialog resized at its place on the screen, a
// control moved within its dialog, fonts given by WM_SETFONT. Shared by CResIni and
// CResIniForSDK.
#include "common/ResIniShared.h"

#include "platform/mfc/dialog.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

namespace orvia::common::resini {

bool ReadLayout(INI_ENTRY* ini, const char* section, const char* key, _wnd_info* info) {
    char value[kIniValueSize];
    value[0] = 0;
    ini::IniReadString(ini, section, key, "", value, kIniValueSize);
    return value[0] != 0 && GetWndInfo(value, info);
}

namespace {

// The rectangle of a layout value in the dialog's pixels.
bool layoutRect(INI_ENTRY* ini, const _res_def& def, HWND dialog, _wnd_info* info, RECT* rect) {
    if (!ReadLayout(ini, def.section, def.key, info)) {
        return false;
    }
    *rect = {info->x, info->y, info->x + info->cx, info->y + info->cy};
    ::MapDialogRect(dialog, rect);
    return true;
}

} // namespace

int SetDlgMain(INI_ENTRY* ini, const _res_def& def, HFONT font, bool setFont, HWND dialog) {
    if (dialog == nullptr) {
        return 0;
    }
    _wnd_info info{};
    RECT rect{};
    if (!layoutRect(ini, def, dialog, &info, &rect)) {
        return 0;
    }
    RECT window{};
    ::GetWindowRect(dialog, &window); // the dialog keeps its place on the screen
    int width = (rect.right - rect.left) + 2 * GetSystemMetrics(SM_CXEDGE);
    int height =
        (rect.bottom - rect.top) + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYEDGE);
    ::MoveWindow(dialog, window.left, window.top, width, height, TRUE);
    if (info.text[0] != 0) {
        ::SetWindowText(dialog, info.text);
    }
    if (setFont) {
        SendMessage(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    return 1;
}

int SetDlgCtrl(INI_ENTRY* ini, const _res_def& def, HFONT font, bool setFont, HWND dialog) {
    if (dialog == nullptr) {
        return 0;
    }
    _wnd_info info{};
    RECT rect{};
    if (!layoutRect(ini, def, dialog, &info, &rect)) {
        return 0;
    }
    HWND control = ::GetDlgItem(dialog, int(def.id));
    if (control == nullptr) {
        return 1; // not a control of this dialog: nothing changes
    }
    ::MoveWindow(control, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 TRUE);
    if (info.text[0] != 0) {
        ::SetWindowText(control, info.text);
    }
    if (setFont) {
        SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    return 1;
}

bool ReadDlgFont(INI_ENTRY* ini, const _res_def& def, LOGFONT* font) {
    char value[kIniValueSize];
    value[0] = 0;
    ini::IniReadString(ini, def.section, def.key, "", value, kIniValueSize);
    *font = LOGFONT{};
    return value[0] != 0 && GetFontInfo(value, font);
}

} // namespace orvia::common::resini
