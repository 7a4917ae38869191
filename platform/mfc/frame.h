// CFrameWnd: a program's main top-level window, with an accelerator table. It deletes itself
// when its window is gone, as MFC frames do.
#pragma once

#include "platform/mfc/accel.h"
#include "platform/mfc/wnd.h"

class CFrameWnd : public CWnd {
public:
    CFrameWnd() = default;
    ~CFrameWnd() override;

    BOOL Create(LPCSTR className, LPCSTR title, DWORD style = WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CWnd* parent = nullptr, LPCSTR menuName = nullptr,
                DWORD exStyle = 0);
    BOOL LoadAccelTable(const ACCEL* entries, int count);
    BOOL PreTranslateMessage(MSG* msg) override;
    void SetTitle(LPCSTR title) { m_title = title; }
    CString GetTitle() const { return m_title; }

    static const RECT rectDefault;
    HACCEL m_hAccelTable{};

protected:
    void PostNcDestroy() override { delete this; }
    CString m_title;
};
