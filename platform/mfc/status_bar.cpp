// The status bar draws its panes itself: the first stretches, the others are as wide as their
// text; a pop-out pane is drawn raised.
#include "platform/mfc/status_bar.h"

#include "platform/mfc/dc.h"
#include "platform/mfc/resources.h"
#include "platform/mfc/window_dc.h"

// Keeps a list of panes with id, text and style, and paints all of them from that list.
// SetIndicators rebuilds the list, while the setters change one entry and invalidate the window.
// No pane rectangles are stored: OnPaint measures the texts each time, so a longer text widens its
// pane at the next paint. An index out of range changes nothing and reads as an empty text or 0.
BEGIN_MESSAGE_MAP(CStatusBar, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id) {
    if (parent == nullptr) {
        return FALSE;
    }
    RECT r{};
    parent->GetClientRect(&r);
    // A parent 600 high gets the bar from 578 to 600.
    r.top = r.bottom - Height();
    // CBRS_BOTTOM is taken out so that the bit does not reach the window's own style.
    return CWnd::Create(nullptr, "", (style & ~CBRS_BOTTOM) | WS_CHILD, r, parent, id);
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
    if (ids == nullptr || count < 0) {
        return FALSE;
    }
    // Earlier texts and styles are lost here. An id of 0, or one without a string, starts with an
    // empty text.
    m_panes.clear();
    for (int i = 0; i < count; ++i) {
        const char* text = ids[i] ? orvia::mfc::findString(ids[i]) : nullptr;
        m_panes.push_back({ids[i], text ? text : "", SBPS_NORMAL});
    }
    Invalidate();
    return TRUE;
}

BOOL CStatusBar::SetPaneText(int index, LPCSTR text, BOOL update) {
    if (index < 0 || index >= int(m_panes.size())) {
        return FALSE;
    }
    m_panes[std::size_t(index)].text = text ? text : "";
    // Without update the text is stored but appears only when something else causes a paint.
    if (update && m_hWnd) {
        Invalidate();
    }
    return TRUE;
}

CString CStatusBar::GetPaneText(int index) const {
    return index >= 0 && index < int(m_panes.size()) ? m_panes[std::size_t(index)].text.c_str()
                                                     : "";
}

void CStatusBar::SetPaneStyle(int index, UINT style) {
    if (index >= 0 && index < int(m_panes.size())) {
        m_panes[std::size_t(index)].style = style;
        Invalidate();
    }
}

UINT CStatusBar::GetPaneStyle(int index) const {
    return index >= 0 && index < int(m_panes.size()) ? m_panes[std::size_t(index)].style : 0;
}

// The 0 for a bad index equals ID_SEPARATOR, so the result alone does not tell the two apart.
UINT CStatusBar::GetItemID(int index) const {
    return index >= 0 && index < int(m_panes.size()) ? m_panes[std::size_t(index)].id : 0;
}

// Ids may repeat, as separators do; the first match wins.
int CStatusBar::CommandToIndex(UINT id) const {
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i].id == id) {
            return int(i);
        }
    }
    return -1;
}

void CStatusBar::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(240, 240, 240));
    dc.SetBkMode(TRANSPARENT);
    // Right to left: the fixed panes take their text's width, the first pane the rest.
    int right = client.right - 2;
    std::vector<CRect> boxes(m_panes.size());
    // The test reads k before it is lowered, so three panes run as 2 and 1, and an empty list or a
    // single pane skips the loop. Pane 0 is left for the rest of the width.
    for (std::size_t k = m_panes.size(); k-- > 1;) {
        SIZE text = dc.GetTextExtent(m_panes[k].text.c_str(), int(m_panes[k].text.size()));
        // A text 60 wide gives a pane of 72; one 20 wide gets the minimum of 40.
        int width = std::max(40, int(text.cx) + 12);
        boxes[k] = CRect(right - width, client.top + 2, right, client.bottom - 2);
        // The 2 keeps a gap: in a client 400 wide, a pane of 72 spans 326 to 398 and the next one
        // ends at 324.
        right -= width + 2;
    }
    if (!m_panes.empty()) {
        boxes[0] = CRect(client.left + 2, client.top + 2, right, client.bottom - 2);
    }
    for (std::size_t k = 0; k < m_panes.size(); ++k) {
        const CRect& b = boxes[k];
        // Swapping the two edge colours makes the pane look raised, with the light at its top
        // left, instead of sunken.
        bool popout = (m_panes[k].style & SBPS_POPOUT) != 0;
        dc.Draw3dRect(&b, popout ? RGB(255, 255, 255) : RGB(160, 160, 160),
                      popout ? RGB(160, 160, 160) : RGB(255, 255, 255));
        dc.TextOut(b.left + 4, b.top + 2, m_panes[k].text.c_str(), int(m_panes[k].text.size()));
    }
}
