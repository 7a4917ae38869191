// Scanning into the document: the scan command, the page notices while the TWAIN source runs
// and the end notice whose file becomes a new entry.
#include "VIEWER/Viewer/ui/entry_list_view.h"
#include "VIEWER/Viewer/ui/main_frame.h"
#include "VIEWER/Viewer/ui/page_view.h"
#include "VIEWER/Viewer/view_geometry.h"
#include "common/OrvInfo.h"

#include <cstring>

using namespace orvia::viewer;

BOOL CMainFrame::PreTranslateMessage(MSG* msg) {
    // The TWAIN source runs its dialog in this process: its engine sees every message first.
    if (m_scan && m_scan->PreTranslate(msg))
        return TRUE;
    return CFrameWnd::PreTranslateMessage(msg);
}

void CMainFrame::OnScan() {
    if (!m_scan)
        return;
    if (!IsWindowEnabled()) {
        // A scan runs already: its source's window comes forward.
        COrvInfo info;
        if (HWND source = ::FindWindow(nullptr, info.GetTwainName()))
            ::SetForegroundWindow(source);
        return;
    }
    m_bScanRequested = 1;
    EnableWindow(FALSE);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    StartScan();
}

void CMainFrame::StartScan() {
    RecalcLayout();
    m_bReturnToThumbs = 0;
    if (ThumbnailsShown()) {
        m_bReturnToThumbs = 1;
        SwitchRightPane(kModeFitWindow);
    }
    m_doc.m_bScanBusy = 1;
    if (!m_scan->ExecContScan(this, &m_doc.m_image, FALSE, 0, 1))
        m_bScanRequested = 0;
}

LRESULT CMainFrame::OnScanPage(WPARAM, LPARAM path) {
    ActivatePagePane();
    if (path != 0) {
        // The page just acquired is in the document's image.
        if (m_pageView)
            m_pageView->ShowCurrentPage();
        return 1;
    }
    m_doc.m_bScanBusy = 0;
    return 0;
}

LRESULT CMainFrame::OnScanEnd(WPARAM, LPARAM path) {
    if (m_bCloseAfterScan) {
        // Posted, so that it comes after this notice has been taken.
        m_bCloseAfterScan = 0;
        PostMessage(WM_CLOSE);
    }
    ::SetForegroundWindow(m_hWnd);
    EnableWindow(TRUE);
    WaitCursor wait(*this);
    RecalcLayout();
    m_wndSplitter.SetActivePane(0, 0);
    if (path == 0) {
        if (m_bReturnToThumbs) {
            SwitchRightPane(kModeThumbnails);
            UpdateAllViews();
        }
        m_doc.m_bScanBusy = 0;
        m_bScanRequested = 0;
        return 0;
    }
    // The scan control's own path, posted within this process (the window layer keeps other
    // processes' WM_USER messages out); read no further than a path can be long.
    const char* text = reinterpret_cast<const char*>(path);
    const std::string scanned(text, strnlen(text, MAX_PATH));
    const int added = m_listView ? m_listView->list().AddScannedEntry(scanned) : -1;
    m_doc.m_bScanBusy = 0;
    m_bScanRequested = 0;
    if (added < 0)
        return 0;
    UpdateAllViews();
    return 1;
}
