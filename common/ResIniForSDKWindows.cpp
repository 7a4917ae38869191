// CResIniForSDK on window and font handles: dialog fonts, dialog and control layout, and the
// captions of a tab control's tabs.
#include "common/ResIniForSDK.h"

#include "common/ResIniShared.h"
#include "platform/window/message.h"

namespace resini = orvia::common::resini;

int CResIniForSDK::GetDlgFont(_res_def def, HFONT* font) {
    LOGFONT logFont{};
    if (!resini::ReadDlgFont(m_pIniEntry, def, &logFont)) {
        return 0;
    }
    if (font != nullptr) {
        *font = ::CreateFontIndirect(&logFont); // the caller owns the handle
    }
    return 1;
}

int CResIniForSDK::SetDlgMain(_res_def def, HFONT* font, int flag, HWND dialog) {
    return resini::SetDlgMain(m_pIniEntry, def, font ? *font : nullptr, flag != 0, dialog);
}

int CResIniForSDK::SetDlgCtrl(_res_def def, HFONT* font, int flag, HWND dialog) {
    return resini::SetDlgCtrl(m_pIniEntry, def, font ? *font : nullptr, flag == 1, dialog);
}

int CResIniForSDK::SetPropSheetMain(const char* section, HWND tabControl, int index) {
    _wnd_info info{};
    if (tabControl == nullptr || !resini::ReadLayout(m_pIniEntry, section, "ID_TITLE", &info)) {
        return 0;
    }
    if (info.text[0] != 0) {
        TCITEM item{};
        item.mask = TCIF_TEXT;
        item.pszText = info.text;
        SendMessage(tabControl, TCM_SETITEM, WPARAM(index), reinterpret_cast<LPARAM>(&item));
    }
    return 1;
}
