// The property sheet's entry.
#include "driver/ui/panel/pages/sheet_entry.h"

#include "driver/ui/panel/pages/basic_page.h"
#include "driver/ui/panel/pages/device_page.h"
#include "driver/ui/panel/pages/effects_page.h"
#include "driver/ui/panel/pages/form_tray_page.h"
#include "driver/ui/panel/pages/job_type_page.h"
#include "driver/ui/panel/pages/output_page.h"
#include "driver/ui/panel/pages/profile_page.h"
#include "driver/ui/panel/pages/quality_page.h"
#include "driver/ui/panel/pages/sheet_pages.h"
#include "driver/ui/panel/pages/support_page.h"
#include "driver/ui/panel/pages/ui_session.h"

#include "platform/mfc/msgbox.h"

namespace orvia::panel {

// Builds the property sheet for one spooler request: the request's kind is checked, a session is
// created, and the ids chosen from its binding and working settings become page objects that share
// that session. Each page is then turned into a sheet page and handed to the request's callback.
// One page's failure makes the result 0 but does not stop the others.
CPropPage* CreateSheetPage(unsigned templateId, UISESSION* session) {
    switch (templateId) {
    case kPageBasic:
        return new CPaperSet(session);
    case kPageSupport:
        return new CAboutDlg(session);
    case kPageFormTray:
        return new CFormTray(session);
    case kPageOutput:
        return new COutput(session);
    case kPageQuality:
        return new CQuality(session);
    case kPageDevice:
        return new CDevice(session);
    case kPageProfile:
        return new CProfileMain(session);
    case kPageEffects:
        return new CStationary(session);
    case kPageJobType:
        return new CJobTypePage(session);
    default:
        return nullptr;
    }
}

// Takes ownership of the page even on failure, so the caller must not touch it after a null
// return. Before the sheet page exists a plain delete frees it; afterwards only destroying the
// handle may.
HPROPSHEETPAGE AddPageToSheet(CPropPage* page, PFNCOMPROPSHEET sheetFunction, HANDLE sheet) {
    if (!page || !sheetFunction) {
        delete page;
        return nullptr;
    }
    HPROPSHEETPAGE handle = CreatePropertySheetPageW(&page->m_page);
    if (!handle) {
        delete page;
        return nullptr;
    }
    const LONG_PTR added =
        sheetFunction(sheet, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(handle), 0);
    if (!added) {
        DestroyPropertySheetPage(handle); // releases the page through its callback
        return nullptr;
    }
    // Keeps the value the sheet function returned, not the handle passed to it.
    page->m_pageHandle = reinterpret_cast<HPROPSHEETPAGE>(added);
    return page->m_pageHandle;
}

DWORD MFCPropPageEntry(const PROPPAGEREQUEST* request) {
    if (!request || (request->kind != PROPPAGE_DOCUMENT && request->kind != PROPPAGE_DEVICE)) {
        return 0;
    }
    UISESSION* session = CreateUiSession(request);
    if (!session) {
        return 0;
    }
    AddSessionRef(session); // held while the pages are made
    DWORD result = 1;
    // With flag 0x40000 and the feature bit both clear, a device request yields 1200 then 300, so
    // CFormTray is added before CDevice.
    for (unsigned id : SelectSheetPages(&session->binding, session->working, request->kind)) {
        CPropPage* page = CreateSheetPage(id, session);
        if (!page) {
            continue; // a page of a later issue
        }
        // Must precede AddPageToSheet, because CreatePropertySheetPageW reads the flags from
        // m_page there.
        page->m_page.dwFlags |= PSP_HASHELP;
        if (!AddPageToSheet(page, request->comPropSheet, request->comPropSheetHandle)) {
            MessageBox(request->owner, "Error", "CreatePropertySheetPage Fail", MB_OK);
            result = 0;
        }
    }
    ReleaseUiSession(session);
    return result;
}

} // namespace orvia::panel
