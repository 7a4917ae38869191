// The program's hidden frame: it only hosts the notices and ends the program when the last of
// them has closed.
#pragma once

#include "platform/mfc/frame.h"
#include "scan/pagesend/handoff.h"

#include <memory>
#include <vector>

class CNoticeDialog;

class CPagesendFrame : public CFrameWnd {
public:
    CPagesendFrame();
    ~CPagesendFrame() override;

    // Creates the hidden window.
    bool CreateHidden();
    // Opens a notice for a converted scan; false when its window could not be made.
    bool OpenNotice(const NOTICE_PARAM& param);
    std::size_t NoticeCount() const { return m_notices.size(); }
    CNoticeDialog* Notice(std::size_t i) const { return m_notices[i].get(); }

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    // Notices live on this thread: a closing notice names itself by address, which is only
    // looked up in this list, never followed.
    std::vector<std::unique_ptr<CNoticeDialog>> m_notices;
};
