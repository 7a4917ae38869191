/*
 * Keeps the open notices alive and ends the program when none is left. OpenNotice adds a dialog to
 * the list, and the dialog's WM_NOTICE_CLOSED message removes and so destroys it.
 */
#include "scan/pagesend/frame.h"

#include "scan/pagesend/notice.h"

#include <algorithm>

CPagesendFrame::CPagesendFrame() = default;
CPagesendFrame::~CPagesendFrame() = default;

bool CPagesendFrame::CreateHidden() {
    return Create(nullptr, "pagesend", WS_OVERLAPPEDWINDOW) != FALSE;
}

bool CPagesendFrame::OpenNotice(const NOTICE_PARAM& param) {
    auto notice = std::make_unique<CNoticeDialog>(param);
    CNoticeDialog* raw = notice.get();
    m_notices.push_back(std::move(notice));
    if (!raw->Open(this)) {
        m_notices.pop_back();
        // The caller may ignore the result, so a failed first notice must itself end the message
        // loop.
        if (m_notices.empty()) {
            PostMessage(WM_CLOSE);
        }
        return false;
    }
    return true;
}

LRESULT CPagesendFrame::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NOTICE_CLOSED) {
        auto it = std::find_if(m_notices.begin(), m_notices.end(), [&](const auto& n) {
            return reinterpret_cast<WPARAM>(n.get()) == wParam;
        });
        // An address no longer in the list is ignored, so a repeated message does no harm.
        if (it == m_notices.end()) {
            return 0;
        }
        m_notices.erase(it);
        if (m_notices.empty()) {
            SendMessage(WM_CLOSE);
        }
        return 0;
    }
    return CFrameWnd::WindowProc(msg, wParam, lParam);
}
