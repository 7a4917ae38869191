// Owner-drawn report lists: the selection covers the whole row, cell texts that do not fit
// end in "...", and the selected rows are repainted when the list gains or loses the focus.
// CListCtrlEx is such a list control; CListViewEx is a pane that shows one filling its client
// area (the log list's base).
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/image_list.h"
#include "platform/mfc/owner_draw.h"

#include <string>

class CListCtrlEx : public CListCtrl {
public:
    CListCtrlEx();
    // A report list drawn by this object; `extraStyle` adds to LVS_REPORT|LVS_OWNERDRAWFIXED.
    BOOL CreateList(DWORD extraStyle, const RECT& rect, CWnd* parent, UINT id);

    virtual void DrawItem(LPDRAWITEMSTRUCT drawItem);
    // The row's picture in the small image list; -1 for none.
    virtual int ItemImage(int item) const { return -1; }
    void SetSmallImages(CImageList* images) { m_smallImages = images; }

    void SetTextColor(COLORREF color) { m_textColor = color; }
    void SetTextBkColor(COLORREF color) { m_textBkColor = color; }
    void SetBkColor(COLORREF color) { m_bkColor = color; }
    // After a focus change: the focused row, and unless selections always show, the selected
    // rows, drawn again.
    void RepaintSelectedItems();
    // How many focus changes repainted rows.
    int FocusRepaints() const { return m_focusRepaints; }

    // The cell text shortened with "..." to columnWidth less offset; the user-interface language
    // never changes where a cut may fall (whole UTF-8 characters).
    static std::string MakeShortString(CDC* dc, const std::string& text, int columnWidth,
                                       int offset);

    int m_fullRowSelect{1};
    int m_clientWidthSelect{0};
    int m_clientWidth{0};
    int m_stateImageOffset{0};

protected:
    ORVIA_REFLECT_OWNER_DRAW
    // Focus changes repaint the focused and selected rows (not a move into a child of the list).
    afx_msg LRESULT OnSetFocus(WPARAM other, LPARAM);
    afx_msg LRESULT OnKillFocus(WPARAM other, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    COLORREF m_textColor;
    COLORREF m_textBkColor;
    COLORREF m_bkColor;
    CImageList* m_smallImages{};
    std::string m_itemText; // the text of the item being drawn
    int m_focusRepaints{0};
};

// The view pane: its list control fills it and follows its size.
class CListViewEx : public CWnd {
public:
    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id, LPVOID param = nullptr) override;
    // The pane's list (a derived view may hand its own list object to the pane).
    virtual CListCtrlEx& GetListCtrl() { return m_defaultList; }

    static constexpr UINT kListId = 1;

protected:
    // Styles the pane's list gets beside LVS_REPORT|LVS_OWNERDRAWFIXED.
    DWORD m_listStyle{LVS_SHOWSELALWAYS | WS_TABSTOP};
    afx_msg void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    CListCtrlEx m_defaultList;
};
