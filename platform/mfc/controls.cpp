// The control-class members that build records for their messages.
#include "platform/mfc/controls.h"

// Adds a column and returns the index the control gives it. The mask decides which fields count: a
// negative `width` or `subItem` leaves its flag out, so with both defaults of -1 only the text and
// format are sent. A width of 0 is still sent, as a column of no width.
int CListCtrl::InsertColumn(int column, LPCSTR heading, int format, int width, int subItem) {
    LVCOLUMN col{};
    col.mask =
        LVCF_TEXT | LVCF_FMT | (width >= 0 ? LVCF_WIDTH : 0u) | (subItem >= 0 ? LVCF_SUBITEM : 0u);
    col.fmt = format;
    col.cx = width;
    col.pszText = const_cast<LPSTR>(heading);
    col.iSubItem = subItem;
    return int(SendMessage(LVM_INSERTCOLUMN, WPARAM(column), reinterpret_cast<LPARAM>(&col)));
}

int CListCtrl::InsertItem(int item, LPCSTR text) {
    LVITEM it{};
    it.mask = LVIF_TEXT;
    it.iItem = item;
    it.pszText = const_cast<LPSTR>(text);
    return InsertItem(&it);
}

// The row travels in wParam, so only the sub-item and text need filling in; LVM_SETITEMTEXT does
// not look at the mask.
BOOL CListCtrl::SetItemText(int item, int subItem, LPCSTR text) {
    LVITEM it{};
    it.iSubItem = subItem;
    it.pszText = const_cast<LPSTR>(text);
    return BOOL(SendMessage(LVM_SETITEMTEXT, WPARAM(item), reinterpret_cast<LPARAM>(&it)));
}

// Reads text of unknown length by trying ever larger buffers.
CString CListCtrl::GetItemText(int item, int subItem) const {
    std::string buf(1024, '\0');
    LVITEM it{};
    it.iSubItem = subItem;
    for (;;) {
        it.pszText = buf.data();
        it.cchTextMax = int(buf.size());
        LRESULT n = SendMessage(LVM_GETITEMTEXT, WPARAM(item), reinterpret_cast<LPARAM>(&it));
        // A count that fills the buffer may mean the text was cut: 1023 characters in 1024 bytes
        // tries again with 4096. The size test ends the loop at 4194304 bytes, where whatever
        // fitted is returned.
        if (std::size_t(n) + 1 < buf.size() || buf.size() > (1u << 20)) {
            return CString(buf.c_str());
        }
        buf.resize(buf.size() * 4);
    }
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
    LVITEM it{};
    it.mask = LVIF_PARAM;
    it.iItem = item;
    it.lParam = LPARAM(data);
    return BOOL(SendMessage(LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&it)));
}

// The record starts zeroed and the result is not checked, so a lookup that leaves it untouched
// reads as 0, the same as stored data of 0.
DWORD_PTR CListCtrl::GetItemData(int item) const {
    LVITEM it{};
    it.mask = LVIF_PARAM;
    it.iItem = item;
    SendMessage(LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
    return DWORD_PTR(it.lParam);
}

// Only the bits in `mask` change, to their values in `state`.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
    LVITEM it{};
    it.state = state;
    it.stateMask = mask;
    return BOOL(SendMessage(LVM_SETITEMSTATE, WPARAM(item), reinterpret_cast<LPARAM>(&it)));
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, HTREEITEM parent, HTREEITEM after) {
    TVINSERTSTRUCT ins{};
    ins.hParent = parent;
    ins.hInsertAfter = after;
    ins.item.mask = TVIF_TEXT;
    ins.item.pszText = const_cast<LPSTR>(text);
    return InsertItem(&ins);
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const {
    // One fixed buffer and no retry, unlike the list's version: at most 4095 characters come back,
    // plus the terminator.
    std::string buf(4096, '\0');
    TVITEM tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = buf.data();
    tv.cchTextMax = int(buf.size());
    SendMessage(TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&tv));
    return CString(buf.c_str());
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCSTR text) {
    TVITEM tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = const_cast<LPSTR>(text);
    return BOOL(SendMessage(TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&tv)));
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
    TVITEM tv{};
    tv.mask = TVIF_PARAM;
    tv.hItem = item;
    SendMessage(TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&tv));
    return DWORD_PTR(tv.lParam);
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
    TVITEM tv{};
    tv.mask = TVIF_PARAM;
    tv.hItem = item;
    tv.lParam = LPARAM(data);
    return BOOL(SendMessage(TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&tv)));
}

LONG CTabCtrl::InsertItem(int item, LPCSTR text) {
    TCITEM tab{};
    tab.mask = TCIF_TEXT;
    tab.pszText = const_cast<LPSTR>(text);
    return InsertItem(item, &tab);
}
