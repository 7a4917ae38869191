// CResIni on live windows: dialog fonts, dialog and control layout, property page captions
// and the property sheet's tab area.
#include "common/ResIni.h"

#include "common/ResIniShared.h"

#include <cstring>

namespace resini = orvia::common::resini;
using orvia::common::kIniValueSize;

namespace {

HFONT handleOf(CFont* font) {
    return font ? font->m_hObject : nullptr;
}

} // namespace

int CResIni::GetDlgFont(_res_def def, CFont* font) {
    LOGFONT logFont{};
    if (!resini::ReadDlgFont(m_pIniEntry, def, &logFont)) {
        return 0;
    }
    // A font the system refuses leaves the object empty; the description was still complete.
    if (font != nullptr) {
        font->CreateFontIndirect(&logFont);
    }
    return 1;
}

int CResIni::SetDlgMain(_res_def def, CFont* font, int flag, CDialog* dialog) {
    return SetDlgMain(def, font, flag, dialog ? dialog->GetSafeHwnd() : nullptr);
}

int CResIni::SetDlgMain(_res_def def, CFont* font, int flag, HWND dialog) {
    return resini::SetDlgMain(m_pIniEntry, def, handleOf(font), flag != 0, dialog);
}

int CResIni::SetDlgCtrl(_res_def def, CFont* font, int flag, CDialog* dialog) {
    return SetDlgCtrl(def, font, flag, dialog ? dialog->GetSafeHwnd() : nullptr);
}

int CResIni::SetDlgCtrl(_res_def def, CFont* font, int flag, HWND dialog) {
    return resini::SetDlgCtrl(m_pIniEntry, def, handleOf(font), flag == 1, dialog);
}

int CResIni::SetPropPageCaption(_res_def def, CPropertyPage* page, char* buffer) {
    _wnd_info info{};
    if (page == nullptr || !resini::ReadLayout(m_pIniEntry, def.section, def.key, &info)) {
        return 0;
    }
    if (info.text[0] != 0 && buffer != nullptr) {
        std::memcpy(buffer, info.text, std::strlen(info.text) + 1);
        // The page shows buffer as its tab text from when it is added to a sheet.
        page->m_psp.pszTitle = buffer;
        page->m_psp.dwFlags |= PSP_USETITLE;
    }
    return 1;
}

int CResIni::SetPropPageSize(_res_def def, CTabCtrl* tab, CPropertySheet* sheet) {
    _wnd_info info{};
    if (tab == nullptr || sheet == nullptr ||
        !resini::ReadLayout(m_pIniEntry, def.section, def.key, &info)) {
        return 0;
    }
    RECT rect{info.x, info.y, info.x + info.cx, info.y + info.cy};
    sheet->MapDialogRect(&rect);
    tab->MoveWindow(&rect, TRUE);
    // The active page is laid out again into the new tab area.
    sheet->SetActivePage(sheet->GetActivePage());
    return 1;
}
