// Frame windows.
#include "platform/mfc/frame.h"

const RECT CFrameWnd::rectDefault = {static_cast<LONG>(0x80000000), static_cast<LONG>(0x80000000),
                                     0, 0};

CFrameWnd::~CFrameWnd() {
    if (m_hAccelTable) {
        DestroyAcceleratorTable(m_hAccelTable);
    }
}

BOOL CFrameWnd::Create(LPCSTR className, LPCSTR title, DWORD style, const RECT& rect, CWnd* parent,
                       LPCSTR, DWORD exStyle) {
    m_title = title ? title : "";
    constexpr int kDefault = static_cast<int>(0x80000000); // CW_USEDEFAULT
    bool useDefault = rect.left == rectDefault.left;
    int x = useDefault ? kDefault : rect.left, y = useDefault ? kDefault : rect.top;
    int w = useDefault ? kDefault : rect.right - rect.left;
    int h = useDefault ? 0 : rect.bottom - rect.top;
    return CreateEx(exStyle, className ? className : "AfxFrameOrView", title, style, x, y, w, h,
                    parent ? parent->m_hWnd : nullptr, nullptr);
}

BOOL CFrameWnd::LoadAccelTable(const ACCEL* entries, int count) {
    if (m_hAccelTable) {
        DestroyAcceleratorTable(m_hAccelTable);
    }
    m_hAccelTable = CreateAcceleratorTable(entries, count);
    return m_hAccelTable != nullptr;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg) {
    return m_hAccelTable && TranslateAccelerator(m_hWnd, m_hAccelTable, msg);
}
