// The static splitter: column widths, pane placement and the active pane.
#include "platform/mfc/splitter.h"

// Places child windows side by side in one row. CreateStatic fixes the number of columns,
// CreateView or SetPane fills them, and RecalcLayout turns ideal and minimum widths into current
// ones and moves the panes. It runs on WM_SIZE and after CreateView; SetPane and SetColumnInfo
// only store their values, so the caller must run it for them to show.
BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CSplitterWnd::CreateStatic(CWnd* parent, int rows, int cols, DWORD style, UINT id) {
    if (parent == nullptr || rows != 1 || cols < 1) {
        return FALSE; // one row is all the programs use
    }
    m_rows = rows;
    // Replaces any earlier columns, and comes before Create so that a WM_SIZE during creation
    // already finds them.
    m_columns.assign(std::size_t(cols), Column{});
    RECT r{};
    parent->GetClientRect(&r);
    return Create(nullptr, "", style | WS_CHILD, r, parent, id);
}

BOOL CSplitterWnd::CreateView(int row, int col, CWnd* view, SIZE initialSize) {
    if (view == nullptr || row != 0 || col < 0 || col >= int(m_columns.size())) {
        return FALSE;
    }
    RECT r{0, 0, initialSize.cx, initialSize.cy};
    if (!view->Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER, r, this,
                      UINT(IdFromRowCol(row, col)))) {
        return FALSE;
    }
    m_columns[std::size_t(col)].pane = view;
    // Only the width lasts; the layout gives each pane the splitter's full height.
    m_columns[std::size_t(col)].ideal = initialSize.cx;
    RecalcLayout();
    return TRUE;
}

void CSplitterWnd::SetPane(int row, int col, CWnd* view) {
    if (row == 0 && col >= 0 && col < int(m_columns.size())) {
        m_columns[std::size_t(col)].pane = view;
    }
}

CWnd* CSplitterWnd::GetPane(int row, int col) const {
    return row == 0 && col >= 0 && col < int(m_columns.size()) ? m_columns[std::size_t(col)].pane
                                                               : nullptr;
}

void CSplitterWnd::SetColumnInfo(int col, int ideal, int minimum) {
    if (col >= 0 && col < int(m_columns.size())) {
        m_columns[std::size_t(col)].ideal = ideal;
        m_columns[std::size_t(col)].minimum = minimum;
    }
}

void CSplitterWnd::GetColumnInfo(int col, int& current, int& minimum) const {
    // Set first, so that a column out of range reads as zero widths.
    current = minimum = 0;
    if (col >= 0 && col < int(m_columns.size())) {
        current = m_columns[std::size_t(col)].current;
        minimum = m_columns[std::size_t(col)].minimum;
    }
}

void CSplitterWnd::GetRowInfo(int row, int& current, int& minimum) const {
    RECT r{};
    GetClientRect(&r);
    current = row == 0 ? int(r.bottom - r.top) : 0;
    minimum = 0;
}

// With a width of 500 and ideals of 100 and 150 before the last column, the panes start at 0, 104
// and 258, and the last gets the remaining 242.
void CSplitterWnd::RecalcLayout() {
    if (!m_hWnd) {
        return;
    }
    RECT r{};
    GetClientRect(&r);
    int width = int(r.right - r.left), height = int(r.bottom - r.top);
    int x = 0;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        Column& c = m_columns[i];
        bool last = i + 1 == m_columns.size();
        // A column before the last leaves room for its bar, even if that cuts it below its ideal.
        // The test below uses at least 1 as the minimum, so a width of 0 or less hides the column.
        int w = last ? width - x : std::min(c.ideal, std::max(0, width - x - kBarWidth));
        // A column narrower than its minimum is not shown at all.
        c.current = w < std::max(c.minimum, 1) ? 0 : w;
        if (c.pane && c.pane->m_hWnd) {
            c.pane->ShowWindow(c.current > 0 ? SW_SHOW : SW_HIDE);
            c.pane->MoveWindow(x, 0, std::max(c.current, 0), height);
        }
        // A hidden column takes neither width nor bar, so the next one starts at the same x.
        x += c.current + (c.current > 0 && !last ? kBarWidth : 0);
    }
}

void CSplitterWnd::SetActivePane(int row, int col) {
    if (row == 0 && col >= 0 && col < int(m_columns.size())) {
        // Remembered even if the column has no window yet; only the focus needs one.
        m_active = col;
        if (CWnd* pane = m_columns[std::size_t(col)].pane; pane && pane->m_hWnd) {
            pane->SetFocus();
        }
    }
}

CWnd* CSplitterWnd::GetActivePane(int* row, int* col) const {
    if (row) {
        *row = 0;
    }
    if (col) {
        *col = m_active;
    }
    // Null when the active column has no pane.
    return GetPane(0, m_active);
}

void CSplitterWnd::OnSize(UINT, int, int) {
    RecalcLayout();
}
