/*
 * Runs a search on a worker thread while a timer on the window thread moves the bar. The worker
 * reports back only through the atomic m_ended; the next tick sees it, and finish() stops the
 * timer and the animation, joins the worker and closes the dialog. Cancelling only asks the search
 * to stop and leaves the closing to a later tick, unless the worker has already ended.
 */
#include "monitor/statlist/ui/searching_dlg.h"

#include "monitor/statlist/ui/list_app.h"
#include "monitor/statlist/ui/resources.h"

#include "platform/mfc/controls.h"

namespace orvia::monitor::statlist {

namespace {

constexpr UINT kProgressTimer = 1000;

} // namespace

int expectedSearchMilliseconds(const SEARCH_OPTIONS& o) {
    // With retry 1 and timeOut 5 there are 2 tries: a broadcast gives 2 * 5 * 2000 + 5000 = 25000
    // ms, any other search (2 * 5 + 5) * 1000 = 15000 ms. A negative retry counts as 0.
    const long tries = long(std::max(o.retry, 0)) + 1;
    const long t =
        o.broadCast == 1 ? tries * o.timeOut * 2000 + 5000 : (tries * o.timeOut + 5) * 1000;
    return int(std::clamp(t, 100L, 3600L * 1000));
}

CSearchingDlg::CSearchingDlg(CSetupForDeviceMonitorApp& app, CWnd* parent)
    : CDialog(IDD_SEARCHING, parent), m_app(app), m_animation(IDC_LABEL_SEARCHBITMAP) {}

CSearchingDlg::~CSearchingDlg() {
    join();
}

void CSearchingDlg::join() {
    if (m_thread.joinable()) {
        // Cancelling first keeps the join from waiting for a whole search. Once joined, the thread
        // is no longer joinable, so the destructor's call after finish() does nothing.
        m_app.search().cancel();
        m_thread.join();
    }
}

BOOL CSearchingDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    orvia::common::ApplyDialogTexts(m_app.ini(), "IDD_SEARCHING", searchingControls(), m_font,
                                    this);
    auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(IDC_PRGRS_SEARCH));
    bar->SetRange(0, 100);
    bar->SetPos(0);
    const SEARCH_OPTIONS options = m_app.GetSearchOptions();
    // One tick for each percent: 25000 ms expected gives a tick every 250 ms.
    SetTimer(kProgressTimer, UINT(std::max(expectedSearchMilliseconds(options) / 100, 1)));
    m_animation.start(*this);
    GetDlgItem(IDC_LABEL_SEARCHBITMAP)->ShowWindow(SW_HIDE); // marks the picture's place
    const std::vector<std::string> list = m_app.ipList();
    const std::string maker = m_app.setup().manufacturer;
    m_ended = false;
    m_thread = std::thread([this, options, list, maker] {
        m_app.search().run(options, list, maker);
        m_ended = true;
    });
    return TRUE;
}

void CSearchingDlg::onProgressTick() {
    auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(IDC_PRGRS_SEARCH));
    const int p = bar->GetPos();
    if (m_ended) {
        bar->SetPos(100);
        finish(m_aborting ? IDCANCEL : IDOK);
        return;
    }
    // The last step taken here is from 98 to 99; 100 is kept for a search that has really ended.
    if (p <= 98) {
        bar->SetPos(p + 1);
    }
}

void CSearchingDlg::finish(int result) {
    KillTimer(kProgressTimer);
    m_animation.stop(*this);
    join();
    if (result == IDCANCEL) {
        // Emptied only after the join, when the worker can no longer add results.
        m_app.results().clear();
    }
    EndDialog(result);
}

void CSearchingDlg::OnCancel() {
    if (m_aborting) {
        return;
    }
    // Abort: the search stops starting work; the window stays responsive until what runs has
    // ended within its answer time-out.
    m_aborting = true;
    SetDlgItemText(IDC_LABEL_SEARCHINGMSG, m_app.text(IDS_STR_WAITFOR).c_str());
    GetDlgItem(IDCANCEL)->EnableWindow(FALSE);
    m_app.search().cancel();
    if (m_ended) {
        finish(IDCANCEL);
    }
}

LRESULT CSearchingDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_TIMER:
        if (wParam == kProgressTimer) {
            onProgressTick();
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

} // namespace orvia::monitor::statlist
