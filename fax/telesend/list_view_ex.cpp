// Drawing one row of an owner-drawn report list.
#include "fax/telesend/list_view_ex.h"

#include "fax/app/list_text_cut.h"

#include <algorithm>

namespace {

// Draws the rows of a report list itself and keeps their highlight in step with the keyboard
// focus. Creating the list as owner-drawn makes Windows ask for rows through DrawItem, which reads
// state, colours and texts afresh for the row it is given. The focus handlers invalidate the rows
// whose look depends on the focus, and the repaint leads back to DrawItem. CListViewEx is the
// window around such a list: it creates the list as its child and keeps it as large as its own
// client area.
RECT narrowedRect(RECT r, int by) {
    r.left += by;
    r.right -= by;
    return r;
}

} // namespace

CListCtrlEx::CListCtrlEx()
    : m_textColor(GetSysColor(COLOR_WINDOWTEXT)), m_textBkColor(GetSysColor(COLOR_WINDOW)),
      m_bkColor(GetSysColor(COLOR_WINDOW)) {}

// LVS_OWNERDRAWFIXED is what makes the control call for DrawItem, and it works in report view.
BOOL CListCtrlEx::CreateList(DWORD extraStyle, const RECT& rect, CWnd* parent, UINT id) {
    return Create(LVS_REPORT | LVS_OWNERDRAWFIXED | extraStyle | WS_VISIBLE, rect, parent, id);
}

// Widths are measured with the font selected in dc at that moment, so the caller must select the
// list's font first.
std::string CListCtrlEx::MakeShortString(CDC* dc, const std::string& text, int columnWidth,
                                         int offset) {
    return orvia::faxapp::MakeShortString(text, columnWidth, offset, [dc](const std::string& s) {
        return int(dc->GetTextExtent(s.c_str(), int(s.size())).cx);
    });
}

void CListCtrlEx::DrawItem(LPDRAWITEMSTRUCT drawItem) {
    if (!drawItem)
        return;
    CDC* dc = CDC::FromHandle(drawItem->hDC);
    // The list's own font, as the list control hands it to its owner.
    HGDIOBJ oldFont = nullptr;
    if (CFont* font = GetFont())
        oldFont = ::SelectObject(drawItem->hDC, HGDIOBJ(font->GetSafeHandle()));
    RECT rcItem = drawItem->rcItem;
    const int item = int(drawItem->itemID);
    const bool focus = CWnd::GetFocus() == this;
    const UINT state = GetItemState(item, 0xFFFF);
    // A selected row is highlighted while the list has the focus or has LVS_SHOWSELALWAYS; a drop
    // target is highlighted regardless of the focus.
    const bool selected =
        ((focus || (GetStyle() & LVS_SHOWSELALWAYS)) && (state & LVIS_SELECTED)) ||
        (state & LVIS_DROPHILITED);

    // The row's rectangles: the icon (16 pixels) after the state images, the label after it
    // to the end of the first column.
    const int firstWidth = GetColumnWidth(0);
    RECT rcBounds = rcItem;
    // With the row at 0, a state offset of 4 and small images, the icon spans 4 to 20 and the
    // label starts at 20. Without images the icon's width is 0.
    RECT rcIcon{rcItem.left + m_stateImageOffset, rcItem.top,
                rcItem.left + m_stateImageOffset + (m_smallImages ? 16 : 0), rcItem.bottom};
    RECT rcLabel{rcIcon.right, rcItem.top, rcItem.left + firstWidth, rcItem.bottom};
    // The background is filled from the label to the row's end, which leaves the icon's area
    // unhighlighted.
    RECT rcAllLabels{rcLabel.left, rcBounds.top, rcBounds.right, rcBounds.bottom};

    COLORREF oldText = 0, oldBk = 0;
    if (selected) {
        oldText = dc->SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
        oldBk = dc->SetBkColor(GetSysColor(COLOR_HIGHLIGHT));
        ::FillRect(drawItem->hDC, &rcAllLabels, GetSysColorBrush(COLOR_HIGHLIGHT));
    } else {
        // Created for this row alone and deleted right after use; keeping it would leak a GDI
        // object per drawn row.
        HBRUSH fill = CreateSolidBrush(m_textBkColor);
        ::FillRect(drawItem->hDC, &rcAllLabels, fill);
        DeleteObject(fill);
        dc->SetTextColor(m_textColor);
    }
    ::SetBkMode(drawItem->hDC, TRANSPARENT);

    const int image = ItemImage(item);
    if (m_smallImages && image >= 0 && rcItem.left < rcItem.right - 1)
        m_smallImages->Draw(dc, image, POINT{rcIcon.left, rcIcon.top}, ILD_TRANSPARENT);

    // First column.
    m_itemText = std::string(GetItemText(item, 0));
    RECT cell = rcLabel;
    cell.right -= m_stateImageOffset;
    // The 4 equals the two margins of 2 pixels cut off below; further columns use 12 for two
    // margins of 6.
    std::string shown = MakeShortString(dc, m_itemText, int(cell.right - cell.left), 4);
    RECT label = narrowedRect(cell, 2);
    dc->DrawText(shown.c_str(), -1, &label, DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);

    // Further columns, as long as the list has them.
    LVCOLUMN column{};
    column.mask = LVCF_FMT | LVCF_WIDTH;
    // Back to the column's true end: the state offset taken off above would otherwise shift the
    // columns that follow.
    cell.right = rcItem.left + firstWidth;
    // LVM_GETCOLUMN fails past the last column, which ends the loop without a column count.
    for (int c = 1; SendMessage(LVM_GETCOLUMN, WPARAM(c), reinterpret_cast<LPARAM>(&column)); ++c) {
        // The cell moves on before the check for empty text, so a skipped cell still takes its
        // width. With widths 100, 60 and 80, column 2 spans 160 to 240.
        cell.left = cell.right;
        cell.right += column.cx;
        m_itemText = std::string(GetItemText(item, c));
        if (m_itemText.empty())
            continue;
        shown = MakeShortString(dc, m_itemText, int(cell.right - cell.left), 12);
        UINT justify = DT_LEFT;
        // The column's alignment applies to a text that fits whole; a shortened one stays
        // left-aligned.
        if (shown == m_itemText) {
            if (column.fmt == LVCFMT_RIGHT)
                justify = DT_RIGHT;
            else if (column.fmt == LVCFMT_CENTER)
                justify = DT_CENTER;
        }
        label = narrowedRect(cell, 6);
        dc->DrawText(shown.c_str(), -1, &label, justify | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
    }

    if ((state & LVIS_FOCUSED) && focus)
        dc->DrawFocusRect(&rcAllLabels);
    // The old colours were saved only for a highlighted row, hence the same condition.
    if (selected) {
        dc->SetTextColor(oldText);
        dc->SetBkColor(oldBk);
    }
    if (oldFont)
        ::SelectObject(drawItem->hDC, oldFont);
}

BEGIN_MESSAGE_MAP(CListCtrlEx, CListCtrl)
ON_MESSAGE(WM_SETFOCUS, OnSetFocus)
ON_MESSAGE(WM_KILLFOCUS, OnKillFocus)
END_MESSAGE_MAP()

LRESULT CListCtrlEx::OnSetFocus(WPARAM other, LPARAM) {
    // The control handles the message first, so its own focus state is settled before the rows are
    // repainted.
    const LRESULT result = Default();
    HWND from = reinterpret_cast<HWND>(other);
    // Focus coming back from a child of the list, such as its label editor, needs no repaint.
    if (!(from && ::IsChild(m_hWnd, from)))
        RepaintSelectedItems();
    return result;
}

LRESULT CListCtrlEx::OnKillFocus(WPARAM other, LPARAM) {
    const LRESULT result = Default();
    HWND to = reinterpret_cast<HWND>(other);
    if (!(to && ::IsChild(m_hWnd, to)))
        RepaintSelectedItems();
    return result;
}

void CListCtrlEx::RepaintSelectedItems() {
    if (!m_fullRowSelect || (GetStyle() & LVS_TYPEMASK) != LVS_REPORT)
        return;
    // A row's whole width from its label on (the icon keeps its picture).
    auto invalidateRow = [this](int item) {
        // The zero in left also selects the whole row: LVM_GETITEMRECT reads there which part is
        // wanted, and 0 is LVIR_BOUNDS.
        RECT bounds{};
        if (!SendMessage(LVM_GETITEMRECT, WPARAM(item), reinterpret_cast<LPARAM>(&bounds)))
            return;
        bounds.left += m_stateImageOffset + (m_smallImages ? 16 : 0);
        InvalidateRect(&bounds, FALSE);
    };
    const int focused = GetNextItem(-1, LVNI_FOCUSED);
    if (focused >= 0)
        invalidateRow(focused);
    // With LVS_SHOWSELALWAYS selected rows look the same with and without focus, so the focused
    // row is enough.
    if (!(GetStyle() & LVS_SHOWSELALWAYS)) {
        for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0; i = GetNextItem(i, LVNI_SELECTED))
            invalidateRow(i);
    }
    ++m_focusRepaints;
    // Paints at once instead of waiting for the next WM_PAINT.
    UpdateWindow();
}

BEGIN_MESSAGE_MAP(CListViewEx, CWnd)
ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CListViewEx::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                         CWnd* parent, UINT id, LPVOID param) {
    if (!CWnd::Create(className, windowName, style, rect, parent, id, param))
        return FALSE;
    RECT client{};
    GetClientRect(&client);
    return GetListCtrl().CreateList(m_listStyle, client, this, kListId);
}

void CListViewEx::OnSize(UINT, int cx, int cy) {
    // WM_SIZE already arrives while the outer window is being created, before the list exists.
    if (GetListCtrl().m_hWnd)
        GetListCtrl().MoveWindow(0, 0, cx, cy);
}
