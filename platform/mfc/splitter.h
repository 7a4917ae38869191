// CSplitterWnd: a static splitter of one row and several columns. Each pane is a child window
// with the id IdFromRowCol gives; the splitter places the panes side by side at their column
// widths (the last column takes the rest) and remembers the active pane.
#pragma once

#include "platform/mfc/wnd.h"

#include <vector>

inline constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;

class CSplitterWnd : public CWnd {
public:
    BOOL CreateStatic(CWnd* parent, int rows, int cols, DWORD style = WS_CHILD | WS_VISIBLE,
                      UINT id = AFX_IDW_PANE_FIRST);
    // Creates `view` as the pane's window with the pane's id; the pane's column takes the width.
    BOOL CreateView(int row, int col, CWnd* view, SIZE initialSize);
    // Makes an existing child window the pane (after a view was exchanged).
    void SetPane(int row, int col, CWnd* view);
    CWnd* GetPane(int row, int col) const;
    int IdFromRowCol(int row, int col) const { return int(AFX_IDW_PANE_FIRST) + row * 16 + col; }

    void SetColumnInfo(int col, int ideal, int minimum);
    void GetColumnInfo(int col, int& current, int& minimum) const;
    void GetRowInfo(int row, int& current, int& minimum) const;
    void RecalcLayout();
    void SetActivePane(int row, int col);
    CWnd* GetActivePane(int* row = nullptr, int* col = nullptr) const;

    static constexpr int kBarWidth = 4;

protected:
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    struct Column {
        int ideal{0}, minimum{0}, current{0};
        CWnd* pane{};
    };
    std::vector<Column> m_columns;
    int m_rows{1};
    int m_active{0};
};
