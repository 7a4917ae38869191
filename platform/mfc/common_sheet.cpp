// The common property sheet: the driver's pages collected through the sheet callback, shown in
// the layer's CPropertySheet, and the result reported back through the sheet function.
#include "platform/mfc/common_sheet.h"

#include "platform/base/text.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct _PSP {
    PROPSHEETPAGEW record;
    CPropertyPage* page;
};

namespace {

// One running sheet: the pages the driver added and the result they reported.
struct CommonSheet {
    std::vector<HPROPSHEETPAGE> pages;
    LONG result = CPSUI_CANCEL;
};

// The sheets running on this thread's stack; a callback with any other handle is refused.
std::set<const CommonSheet*>& liveSheets() {
    static std::set<const CommonSheet*> sheets;
    return sheets;
}

LONG_PTR sheetCallback(HANDLE handle, UINT function, LPARAM param1, LPARAM param2) {
    auto* sheet = static_cast<CommonSheet*>(handle);
    if (!liveSheets().count(sheet)) {
        return 0;
    }
    switch (function) {
    case CPSFUNC_ADD_HPROPSHEETPAGE: {
        auto page = reinterpret_cast<HPROPSHEETPAGE>(param1);
        if (!page || std::count(sheet->pages.begin(), sheet->pages.end(), page)) {
            return 0;
        }
        sheet->pages.push_back(page);
        return LONG_PTR(param1);
    }
    case CPSFUNC_SET_RESULT:
        if (!std::count(sheet->pages.begin(), sheet->pages.end(),
                        reinterpret_cast<HPROPSHEETPAGE>(param1))) {
            return 0;
        }
        sheet->result = LONG(param2);
        return 1;
    default:
        return 0;
    }
}

void releasePage(HPROPSHEETPAGE page) {
    if (page->record.pfnCallback && (page->record.dwFlags & PSP_USECALLBACK)) {
        page->record.pfnCallback(nullptr, PSPCB_RELEASE, &page->record);
    }
    delete page;
}

// The sheet's window: its Help button asks the page in front for its help (PSN_HELP), as the
// page's record offers it.
class CommonSheetHost : public CPropertySheet {
public:
    using CPropertySheet::CPropertySheet;

protected:
    afx_msg void OnHelpButton() {
        CPropertyPage* page = GetActivePage();
        if (!page || !page->m_hWnd || !(page->m_psp.dwFlags & PSP_HASHELP)) {
            return;
        }
        NMHDR header{m_hWnd, 0, PSN_HELP};
        page->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CommonSheetHost, CPropertySheet)
ON_COMMAND(IDHELP, OnHelpButton)
END_MESSAGE_MAP()

struct LiveSheet {
    CommonSheet* sheet;
    explicit LiveSheet(CommonSheet* s) : sheet(s) { liveSheets().insert(s); }
    ~LiveSheet() { liveSheets().erase(sheet); }
};

} // namespace

INT_PTR AfxPropertyPageProc(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

HPROPSHEETPAGE CreatePropertySheetPageW(const PROPSHEETPAGEW* page) {
    if (!page || page->dwSize < sizeof(PROPSHEETPAGEW) || page->pfnDlgProc != AfxPropertyPageProc ||
        !page->lParam) {
        return nullptr;
    }
    auto* handle = new _PSP{*page, reinterpret_cast<CPropertyPage*>(page->lParam)};
    if ((page->dwFlags & PSP_USECALLBACK) && page->pfnCallback &&
        !page->pfnCallback(nullptr, PSPCB_CREATE, &handle->record)) {
        delete handle;
        return nullptr;
    }
    return handle;
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE page) {
    if (!page) {
        return FALSE;
    }
    releasePage(page);
    return TRUE;
}

extern "C" LONG CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI sheetUi, LPARAM param,
                                       LPDWORD result) {
    if (!sheetUi) {
        return ERR_CPSUI_GETLASTERROR;
    }
    CommonSheet sheet;
    LiveSheet live(&sheet);
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    info.Version = 0x100;
    info.Reason = PROPSHEETUI_REASON_INIT;
    info.hComPropSheet = &sheet;
    info.pfnComPropSheet = sheetCallback;
    info.lParamInit = param;
    auto finish = [&](LONG answer) {
        for (HPROPSHEETPAGE p : sheet.pages) {
            releasePage(p);
        }
        sheet.pages.clear();
        return answer;
    };
    if (sheetUi(&info, param) <= 0) {
        // A driver that refused may have unloaded the code behind its pages' callbacks: its
        // pages are dropped without them.
        for (HPROPSHEETPAGE p : sheet.pages) {
            delete p;
        }
        sheet.pages.clear();
        return ERR_CPSUI_GETLASTERROR;
    }
    auto destroy = [&] {
        info.Reason = PROPSHEETUI_REASON_DESTROY;
        sheetUi(&info, 0);
    };
    if (sheet.pages.empty()) {
        destroy();
        return ERR_CPSUI_GETLASTERROR;
    }
    PROPSHEETUI_INFO_HEADER header{};
    header.cbSize = sizeof header;
    header.hWndParent = owner;
    info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    sheetUi(&info, reinterpret_cast<LPARAM>(&header));
    std::string title = header.pTitle ? orvia::base::utf16ToUtf8(header.pTitle) : std::string();
    INT_PTR shown = IDCANCEL;
    {
        CommonSheetHost host(title.c_str(), owner ? CWnd::FromHandle(owner) : nullptr);
        if (header.Flags & PSUIHDRF_PROPTITLE) {
            host.SetTitle(title.c_str(), PSH_PROPTITLE);
        }
        for (HPROPSHEETPAGE p : sheet.pages) {
            if (p->record.dwFlags & PSP_HASHELP) {
                p->page->m_psp.dwFlags |= PSP_HASHELP;
                host.m_psh.dwFlags |= PSH_HASHELP;
            }
            host.AddPage(p->page);
        }
        shown = host.DoModal();
        // The page windows go with the sheet's; the page objects stay until they are released.
        for (int i = host.GetPageCount() - 1; i >= 0; --i) {
            host.RemovePage(i);
        }
    }
    if (shown != IDOK) {
        sheet.result = CPSUI_CANCEL;
    }
    SETRESULT_INFO set{};
    set.cbSize = sizeof set;
    set.hSetResult = &sheet;
    set.Result = sheet.result;
    info.Reason = PROPSHEETUI_REASON_SET_RESULT;
    sheetUi(&info, reinterpret_cast<LPARAM>(&set));
    // The pages are released while the driver's modules are still loaded, then it is told.
    finish(0);
    destroy();
    if (result) {
        *result = DWORD(sheet.result);
    }
    return shown == IDOK ? CPSUI_OK : CPSUI_CANCEL;
}
