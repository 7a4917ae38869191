// Automatic page turning of the full-page view: a modeless box with a speed slider over the
// disabled frame, a timer that turns a page or an entry each period, and a local message loop
// that runs until the box's button or an end of the document stops it.
#include "VIEWER/Viewer/ui/app_dialogs.h"
#include "VIEWER/Viewer/ui/command_ids.h"
#include "VIEWER/Viewer/ui/entry_list_view.h"
#include "VIEWER/Viewer/ui/main_frame.h"
#include "VIEWER/Viewer/ui/page_view.h"
#include "VIEWER/Viewer/ui/viewer_dialogs.h"
#include "platform/window/message.h"

#include <algorithm>

using namespace orvia::viewer;

namespace {
constexpr UINT kStep = 300;    // milliseconds per slider step
constexpr UINT kShortest = 10; // a slider at 0 turns as fast as the timer goes

UINT PeriodOf(int position) {
    return std::max<UINT>(kShortest, UINT(std::clamp(position, 0, 10)) * kStep);
}
} // namespace

void CDIRavovFPageView::AutoTurn(UINT command) {
    if (m_bAutoTurning)
        return;
    m_frame.EnableWindow(FALSE);
    CPageTurnDlg dialog;
    if (!dialog.Create(this)) {
        m_frame.EnableWindow(TRUE);
        return;
    }
    dialog.m_slider.SetPos(std::clamp(GetDispTurnInt(), 0, 10));
    dialog.ShowWindow(SW_SHOW);
    SetTimer(command, PeriodOf(dialog.m_slider.GetPos()));
    m_bAutoTurning = TRUE;
    m_bTurnStop = FALSE;
    MSG msg{};
    while (!m_bTurnStop && GetMessage(&msg, nullptr, 0, 0)) {
        if (msg.hwnd == nullptr && msg.message == CPageTurnDlg::kMsgTurnEnd)
            break;
        if (msg.hwnd == nullptr && msg.message == CPageTurnDlg::kMsgTurnPeriod) {
            KillTimer(command);
            SetTimer(command, PeriodOf(dialog.m_slider.GetPos()));
            continue;
        }
        DispatchMessage(&msg);
    }
    KillTimer(command);
    m_frame.EnableWindow(TRUE);
    m_bAutoTurning = FALSE;
    dialog.DestroyWindow();
}

void CDIRavovFPageView::OnTimer(UINT_PTR id) {
    if (m_bAutoTurning)
        TurnStep(UINT(id));
    m_frame.PostMessage(WM_STATUSUPDATE);
}

void CDIRavovFPageView::TurnStep(UINT command) {
    const int cur = m_doc.m_nCurEntry, page = m_doc.m_nCurPage;
    CDIRavovDocView* list = m_frame.entryList();
    if (cur < 0 || page < 0 || list == nullptr) {
        m_bTurnStop = TRUE;
        return;
    }
    const int pages = m_doc.entry(cur).nPages;
    switch (command) {
    case kIdPreviousPage:
        if (page > 0) {
            if (TurnTo(page - 1))
                ShowCurrentPage();
            else
                m_bTurnStop = TRUE;
        } else if (cur > 0) {
            m_doc.m_bKeepPage = 1;
            m_doc.m_nCurPage = m_doc.entry(cur - 1).nPages - 1;
            list->ClickItem(cur - 1, false);
        } else {
            m_bTurnStop = TRUE;
        }
        break;
    case kIdNextPage:
        if (page + 1 < pages) {
            if (TurnTo(page + 1))
                ShowCurrentPage();
            else
                m_bTurnStop = TRUE;
            break;
        }
        [[fallthrough]];
    case kIdNextEntry:
        if (cur + 1 < m_doc.m_nEntryCount)
            list->ClickItem(cur + 1, false);
        else
            m_bTurnStop = TRUE;
        break;
    case kIdPreviousEntry:
        if (cur > 0)
            list->ClickItem(cur - 1, false);
        else
            m_bTurnStop = TRUE;
        break;
    default:
        m_bTurnStop = TRUE;
        break;
    }
}
