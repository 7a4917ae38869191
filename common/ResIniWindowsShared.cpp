// Layout values applied to live windows: a dialog resized at its place on the screen, a
// control moved within its dialog, fonts given by WM_SETFONT. Shared by CResIni and
// CResIniForSDK.
#include "common/ResIniShared.h"

#include "platform/mfc/dialog.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

namespace orvia::common::resini {

namespace {

// The key's text; false when it is missing or empty.
bool readLayoutValue(INI_ENTRY* ini, const char* section, const char* key,
                     char (&value)[kIniValueSize]) {
    value[0] = 0;
    ini::IniReadString(ini, section, key, "", value, kIniValueSize);
    return value[0] != 0;
}

// The rectangle of a layout value in the dialog's pixels; false without a dialog or a value.
bool layoutRect(INI_ENTRY* ini, const _res_def& def, HWND dialog, _wnd_info* info, RECT* rect) {
    if (dialog == nullptr || !ReadLayout(ini, def.section, def.key, info)) {
        return false;
    }
    *rect = {info->x, info->y, info->x + info->cx, info->y + info->cy};
    ::MapDialogRect(dialog, rect);
    return true;
}

// The layout's caption (when it gives one) and the font, on the dialog or control.
void applyTextAndFont(HWND window, const _wnd_info& info, HFONT font, bool setFont) {
    if (info.text[0] != 0) {
        ::SetWindowText(window, info.text);
    }
    if (setFont) {
        SendMessage(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
}

} // namespace

bool ReadLayout(INI_ENTRY* ini, const char* section, const char* key, _wnd_info* info) {
    char value[kIniValueSize];
    return readLayoutValue(ini, section, key, value) && GetWndInfo(value, info);
}

int SetDlgMain(INI_ENTRY* ini, const _res_def& def, HFONT font, bool setFont, HWND dialog) {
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
    applyTextAndFont(dialog, info, font, setFont);
    return 1;
}

int SetDlgCtrl(INI_ENTRY* ini, const _res_def& def, HFONT font, bool setFont, HWND dialog) {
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
    applyTextAndFont(control, info, font, setFont);
    return 1;
}

bool ReadDlgFont(INI_ENTRY* ini, const _res_def& def, LOGFONT* font) {
    char value[kIniValueSize];
    const bool found = readLayoutValue(ini, def.section, def.key, value);
    *font = LOGFONT{};
    return found && GetFontInfo(value, font);
}

} // namespace orvia::common::resini
