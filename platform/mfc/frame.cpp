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
    bool useDefault = rect.left == rectDefault.left;
    return CreateEx(exStyle, className ? className : "AfxFrameOrView", title, style,
                    useDefault ? static_cast<int>(0x80000000) : rect.left, rect.top,
                    useDefault ? static_cast<int>(0x80000000) : rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, nullptr);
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
