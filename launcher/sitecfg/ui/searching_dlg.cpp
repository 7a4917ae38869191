/*
 * Starts one CDeviceSearch when the window opens and closes the window on its result. The search
 * reports through posted messages, so WindowProc handles them on the window's own thread. The bar
 * follows the clock, not the search: each timer tick moves it on by its share of the expected
 * time. An abort only asks the worker to stop; the window stays open until WM_SEARCH_RESULT
 * reaches onResult.
 */
#include "launcher/sitecfg/ui/searching_dlg.h"

#include "launcher/sitecfg/setting_rules.h"
#include "launcher/sitecfg/ui/resources.h"

#include "platform/base/memory.h"
#include "platform/mfc/controls.h"
#include "platform/window/message.h"

#include <algorithm>

namespace orvia::launcher::sitecfg {

namespace {
constexpr UINT kProgressTimer = 257;
} // namespace

CSearchingDlg::CSearchingDlg(const SEARCH_SETTINGS* settings, CResIni& ini, CWnd* parent)
    : CDialog(IDD_SEARCHING, parent), m_settings(settings), m_ini(ini),
      m_animation(IDC_STC_SEARCH_IMG) {}

// A worker still held here means no result was handled, so it is told to stop before Join waits
// for it. Records that TakeResult has not taken still belong to the dialog and are freed here.
CSearchingDlg::~CSearchingDlg() {
    if (m_worker) {
        m_worker->Abort();
        m_worker->Join();
    }
    if (m_records) {
        GlobalFree(m_records);
    }
}

BOOL CSearchingDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    orvia::common::ApplyDialogTexts(m_ini, "IDD_SEARCHING", searchingControls(), m_font, this);
    m_wait = std::string(LPCSTR(m_ini.LoadStringEX(IDS_WAIT, nullptr)));
    auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(IDC_PGS_SEARCH));
    bar->SetRange(0, 100);
    bar->SetPos(0);
    m_expected = ExpectedTicks(*m_settings);
    SetTimer(kProgressTimer, 500);
    m_animation.start(*this);
    GetDlgItem(IDC_STC_SEARCH_IMG)->ShowWindow(SW_HIDE); // marks where the frames are drawn
    const HWND self = m_hWnd;
    // The lambda keeps the window handle, not the dialog, and passes back whether the message
    // could be queued.
    m_worker = std::make_unique<CDeviceSearch>(
        [self](UINT m, WPARAM w, LPARAM l) { return ::PostMessage(self, m, w, l) != FALSE; });
    m_worker->Start(m_settings);
    Invalidate(FALSE);
    return TRUE;
}

void CSearchingDlg::onAbort() {
    if (m_aborting) {
        return;
    }
    m_worker->Abort();
    SetDlgItemText(IDC_STC_DLGSEARCHING, m_wait.c_str());
    static_cast<CProgressCtrl*>(GetDlgItem(IDC_PGS_SEARCH))->SetPos(0);
    GetDlgItem(IDC_BTN_ABORT)->EnableWindow(FALSE);
    Invalidate(FALSE);
    KillTimer(kProgressTimer);
    m_animation.stop(*this);
    m_aborting = true;
}

void CSearchingDlg::OnCancel() {
    onAbort(); // the dialog still waits for the worker's result
}

void CSearchingDlg::onResult(DEVICE_RECORD* records, LPARAM count) {
    m_worker->Join();
    m_worker.reset();
    if (records) {
        m_records = records;
        m_count = count;
        static_cast<CProgressCtrl*>(GetDlgItem(IDC_PGS_SEARCH))->SetPos(100);
        EndDialog(IDOK);
    } else {
        EndDialog(IDCANCEL);
    }
}

LRESULT CSearchingDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SEARCH_RESULT:
        onResult(reinterpret_cast<DEVICE_RECORD*>(wParam), lParam);
        return 0;
    case WM_SEARCH_BROADCAST_END:
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_BTN_ABORT) {
            onAbort();
            return 0;
        }
        break;
    case WM_TIMER:
        // KillTimer leaves a WM_TIMER that is already queued, and it must not move the bar from 0
        // again.
        if (m_aborting) {
            return 0;
        }
        if (wParam == kProgressTimer) {
            // m_tick starts at 1. With m_expected 40 the first tick gives 100 / 40 = 2 and the
            // 41st gives 102, shown as 100. m_expected is the divisor, so it must not be 0.
            const int position = m_tick * 100 / m_expected;
            if (position > m_lastPosition) {
                static_cast<CProgressCtrl*>(GetDlgItem(IDC_PGS_SEARCH))
                    ->SetPos(std::min(position, 100));
                m_lastPosition = position;
            }
            ++m_tick;
            return 0;
        }
        break;
    case WM_DESTROY:
        KillTimer(kProgressTimer);
        break;
    default:
        break;
    }
    if (m_animation.handle(*this, msg, wParam)) {
        return 0;
    }
    return CDialog::WindowProc(msg, wParam, lParam);
}

} // namespace orvia::launcher::sitecfg
