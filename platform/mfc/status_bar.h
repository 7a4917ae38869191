// CStatusBar: the line of panes along the bottom of a frame. Panes are named by indicator ids
// (0 a separator, the stretching first pane); a pane's first text is the string of its id.
// The frame places it (Height) below its client area.
#pragma once

#include "platform/mfc/wnd.h"

#include <string>
#include <vector>

inline constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;
inline constexpr UINT ID_SEPARATOR = 0;
inline constexpr UINT SBPS_NORMAL = 0x0000;
inline constexpr UINT SBPS_POPOUT = 0x0200;
inline constexpr DWORD CBRS_BOTTOM = 0x8000;

class CStatusBar : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT id = AFX_IDW_STATUS_BAR);
    BOOL SetIndicators(const UINT* ids, int count);
    BOOL SetPaneText(int index, LPCSTR text, BOOL update = TRUE);
    CString GetPaneText(int index) const;
    void SetPaneStyle(int index, UINT style);
    UINT GetPaneStyle(int index) const;
    UINT GetItemID(int index) const;
    int CommandToIndex(UINT id) const;
    int GetCount() const { return int(m_panes.size()); }
    int Height() const { return 22; }

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    struct Pane {
        UINT id;
        std::string text;
        UINT style;
    };
    std::vector<Pane> m_panes;
};
