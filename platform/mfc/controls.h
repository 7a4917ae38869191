// MFC's control classes: thin wrappers that send the control's messages to its window.
#pragma once

#include "platform/mfc/resources.h"
#include "platform/mfc/wnd.h"

#include <ctime>

using HIMAGELIST = struct HIMAGELIST__*;

namespace orvia::mfc {
// Owner-drawn controls' reflected WM_DRAWITEM, and WM_MEASUREITEM, WM_COMPAREITEM and
// WM_DELETEITEM where the class has them (lists and combo boxes).
template <class C> BOOL reflectOwnerDraw(C& control, UINT msg, LPARAM lParam, LRESULT* result) {
    // TRUE answers the draw, measure and delete messages; only WM_COMPAREITEM replaces it, with
    // the order that CompareItem gives.
    LRESULT answer = TRUE;
    if (msg == WM_DRAWITEM) {
        // lParam is the address of the record that belongs to `msg`, so each cast must match its
        // message. The handlers are virtual, so a derived class's override runs even though C is
        // the class that used the macro.
        control.DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    } else if constexpr (requires { control.MeasureItem(LPMEASUREITEMSTRUCT{}); }) {
        // Compiled only for a class whose MeasureItem takes an LPMEASUREITEMSTRUCT. CListBox and
        // CComboBox have one; for CStatic and CButton the test is false, and a message other than
        // WM_DRAWITEM ends in the FALSE of the last branch.
        if (msg == WM_MEASUREITEM) {
            // MeasureItem answers by writing sizes into the sender's record, so nothing is copied
            // back here.
            control.MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        } else if (msg == WM_COMPAREITEM) {
            answer = control.CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam));
        } else if (msg == WM_DELETEITEM) {
            control.DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam));
        } else {
            // Leaves `*result` untouched and lets the macro's override pass the message on.
            return FALSE;
        }
    } else {
        return FALSE;
    }
    // A null `result` drops the answer, but the message still counts as handled.
    if (result) {
        *result = answer;
    }
    return TRUE;
}
} // namespace orvia::mfc

// Gives a control class an OnChildNotify that tries reflectOwnerDraw first. The || stops at TRUE,
// so CWnd::OnChildNotify gets only what the template turned down. It expands inside the class
// body, where the type of `*this` settles at compile time which messages are taken.
#define ORVIA_REFLECT_OWNER_DRAW                                                                   \
    BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override {         \
        return orvia::mfc::reflectOwnerDraw(*this, msg, lParam, result) ||                         \
               CWnd::OnChildNotify(msg, wParam, lParam, result);                                   \
    }

// A static showing text, an icon or a bitmap, as its SS_ style says. The picture methods send
// messages, so the window must exist before they are called.
class CStatic : public CWnd {
public:
    using CWnd::Create;
    // WS_CHILD is added whatever `style` holds. The using-declaration keeps CWnd's own Create
    // overloads visible, which this one would otherwise hide. The default id is -1 cut to 16 bits,
    // the usual id of statics that nobody looks up.
    BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF) {
        return CWnd::CreateEx(0, WC_STATIC, text, style | WS_CHILD, rect, parent, id);
    }
    // SS_ICON: the icon shown; returns the one before.
    HICON SetIcon(HICON icon) {
        // STM_SETICON takes the icon in wParam; STM_SETIMAGE below takes the image type there and
        // the handle in lParam.
        return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon)));
    }
    HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }
    // SS_BITMAP: the bitmap shown (the caller keeps it); returns the one before.
    HBITMAP SetBitmap(HBITMAP bitmap) {
        return reinterpret_cast<HBITMAP>(
            SendMessage(STM_SETIMAGE, 0 /* IMAGE_BITMAP */, reinterpret_cast<LPARAM>(bitmap)));
    }
    // Names the same image type as SetBitmap, since STM_GETIMAGE answers for the type in wParam.
    HBITMAP GetBitmap() const {
        return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, 0 /* IMAGE_BITMAP */));
    }
    // Reached from WM_DRAWITEM through OnChildNotify. Without an override nothing is drawn, yet
    // the message counts as handled.
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}

protected:
    ORVIA_REFLECT_OWNER_DRAW
};

// Push buttons, check boxes, radio buttons and group boxes share one window class and differ by
// the type in the low bits of the style.
class CButton : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::CreateEx(0, WC_BUTTON, text, style | WS_CHILD, rect, parent, id);
    }
    // 0 is unticked, 1 ticked and 2 the undecided state of a three-state box.
    int GetCheck() const { return int(SendMessage(BM_GETCHECK)); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, WPARAM(check)); }
    // Carries the pushed and focus flags beside the check value, so it must be masked before it is
    // compared: a ticked box with the focus reads 9 (1 + 8). GetCheck gives the check value alone.
    UINT GetState() const { return UINT(SendMessage(BM_GETSTATE)); }
    void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }
    // Keeps the low byte, where the button type lies, and drops the general window styles:
    // 0x50010003 gives 3, BS_AUTOCHECKBOX.
    UINT GetButtonStyle() const { return GetStyle() & 0xFF; }
    // Acts as the user's click does, with its notice to the parent, whereas SetCheck only changes
    // the tick.
    void Click() { SendMessage(BM_CLICK); }
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}

protected:
    ORVIA_REFLECT_OWNER_DRAW
};

// A text field. ReplaceSel works on the current selection, so SetSel has to come first when a
// given range is to be replaced; with equal start and end the text is inserted at that point.
class CEdit : public CWnd {
public:
    using CWnd::Create;
    // WS_EX_CLIENTEDGE gives the field its sunken border, as it does for the list box, list view
    // and tree below.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::CreateEx(WS_EX_CLIENTEDGE, WC_EDIT, "", style | WS_CHILD, rect, parent, id);
    }
    void SetLimitText(UINT max) { SendMessage(EM_LIMITTEXT, max); }
    // The default of 0 asks for the control's largest limit, not for an empty field.
    void LimitText(int max = 0) { SendMessage(EM_LIMITTEXT, WPARAM(max)); }
    UINT GetLimitText() const { return UINT(SendMessage(EM_GETLIMITTEXT)); }
    BOOL SetReadOnly(BOOL readOnly = TRUE) { return BOOL(SendMessage(EM_SETREADONLY, readOnly)); }
    // 0 and -1 select the whole text; a start of -1 removes the selection.
    void SetSel(int start, int end, BOOL noScroll = FALSE) {
        SendMessage(EM_SETSEL, WPARAM(start), LPARAM(end));
    }
    void GetSel(int& start, int& end) const {
        // The message writes full 32-bit positions through the two pointers. Its return value
        // packs them into 16-bit halves, which cannot hold positions above 65535.
        DWORD s = 0, e = 0;
        SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
        start = int(s);
        end = int(e);
    }
    // `canUndo` travels in wParam and decides whether the user can take the replacement back.
    void ReplaceSel(LPCSTR text, BOOL canUndo = FALSE) {
        SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text));
    }
    int GetLineCount() const { return int(SendMessage(EM_GETLINECOUNT)); }
    BOOL GetModify() const { return BOOL(SendMessage(EM_GETMODIFY)); }
    // The user's edits set this flag. Clearing it after a load or save makes GetModify report only
    // what changed since.
    void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, modified); }
};

// Lines are addressed by index from 0, and a negative result is an error (LB_ERR is -1). Inserting
// or deleting a line shifts the indexes after it, while item data stays with its line.
class CListBox : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::CreateEx(WS_EX_CLIENTEDGE, WC_LISTBOX, "", style | WS_CHILD, rect, parent, id);
    }
    // In a sorted list the line goes to its sorted place, so use the returned index, not the old
    // count, for a following SetItemData.
    int AddString(LPCSTR text) {
        return int(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    }
    // Puts the line at `index` even in a sorted list; -1 appends it.
    int InsertString(int index, LPCSTR text) {
        return int(SendMessage(LB_INSERTSTRING, WPARAM(index), reinterpret_cast<LPARAM>(text)));
    }
    // Returns how many lines remain. The line after the deleted one takes over its index, so a
    // loop that deletes several should run from the last index down.
    int DeleteString(UINT index) { return int(SendMessage(LB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int GetCount() const { return int(SendMessage(LB_GETCOUNT)); }
    // For single-selection lists; -1 means that no line is selected. Lists with multiple selection
    // use GetSel and GetSelCount.
    int GetCurSel() const { return int(SendMessage(LB_GETCURSEL)); }
    int SetCurSel(int index) { return int(SendMessage(LB_SETCURSEL, WPARAM(index))); }
    int GetSel(int index) const { return int(SendMessage(LB_GETSEL, WPARAM(index))); }
    // The flag goes in wParam and the index in lParam, the reverse of what GetSel might suggest.
    // It applies to multiple-selection lists, where an index of -1 means every line.
    int SetSel(int index, BOOL select = TRUE) { return int(SendMessage(LB_SETSEL, select, index)); }
    int GetSelCount() const { return int(SendMessage(LB_GETSELCOUNT)); }
    // Asks for the length first, then copies into a buffer of that size. Returns the length
    // without the terminator, or the negative error with `text` emptied.
    int GetText(int index, CString& text) const {
        int n = int(SendMessage(LB_GETTEXTLEN, WPARAM(index)));
        if (n < 0) {
            text.Empty();
            return n;
        }
        // The control also writes a terminator, hence the extra place: a line of 3 characters asks
        // for 4.
        SendMessage(LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.GetBuffer(n + 1)));
        // Sets the string's length from the terminator just written, so it must follow the copy
        // and precede any other use of `text`.
        text.ReleaseBuffer();
        return n;
    }
    int GetTextLen(int index) const { return int(SendMessage(LB_GETTEXTLEN, WPARAM(index))); }
    // A bad index gives LB_ERR, which looks the same as stored data of -1.
    DWORD_PTR GetItemData(int index) const {
        return DWORD_PTR(SendMessage(LB_GETITEMDATA, WPARAM(index)));
    }
    int SetItemData(int index, DWORD_PTR data) {
        return int(SendMessage(LB_SETITEMDATA, WPARAM(index), LPARAM(data)));
    }
    // Finds a line that begins with `text`, ignoring case. The search starts after line `start`
    // and wraps round, so -1 covers the list from its top.
    int FindString(int start, LPCSTR text) const {
        return int(SendMessage(LB_FINDSTRING, WPARAM(start), reinterpret_cast<LPARAM>(text)));
    }
    // The whole line must match: "Ann" does not find "Anna" here, though FindString does.
    int FindStringExact(int start, LPCSTR text) const {
        return int(SendMessage(LB_FINDSTRINGEXACT, WPARAM(start), reinterpret_cast<LPARAM>(text)));
    }
    // Matches by prefix as FindString does, then selects the line it found.
    int SelectString(int start, LPCSTR text) {
        return int(SendMessage(LB_SELECTSTRING, WPARAM(start), reinterpret_cast<LPARAM>(text)));
    }
    // The height travels in the low word of lParam. `index` matters only for LBS_OWNERDRAWVARIABLE
    // lists; otherwise it should be 0 and the height holds for all lines.
    int SetItemHeight(int index, UINT height) {
        return int(SendMessage(LB_SETITEMHEIGHT, WPARAM(index), MAKELPARAM(WORD(height), 0)));
    }
    int GetItemHeight(int index) const { return int(SendMessage(LB_GETITEMHEIGHT, WPARAM(index))); }
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    // An override sets itemHeight in the record; this empty body leaves the sender's value
    // standing.
    virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
    // A sorted owner-drawn list without strings orders its items by this answer.
    virtual int CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
    // The place for a derived class to release what an item's data points to.
    virtual void DeleteItem(LPDELETEITEMSTRUCT) {}

protected:
    ORVIA_REFLECT_OWNER_DRAW
};

// An edit or display field joined to a drop-down list. The index methods follow those of CListBox
// with CB_ messages, while LimitText concerns the field.
class CComboBox : public CWnd {
public:
    using CWnd::Create;
    // For a drop-down box the height of `rect` includes the opened list, so a rectangle one line
    // high leaves no room for it.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::CreateEx(0, WC_COMBOBOX, "", style | WS_CHILD, rect, parent, id);
    }
    int AddString(LPCSTR text) {
        return int(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    }
    int InsertString(int index, LPCSTR text) {
        return int(SendMessage(CB_INSERTSTRING, WPARAM(index), reinterpret_cast<LPARAM>(text)));
    }
    int DeleteString(UINT index) { return int(SendMessage(CB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCount() const { return int(SendMessage(CB_GETCOUNT)); }
    int GetCurSel() const { return int(SendMessage(CB_GETCURSEL)); }
    // An index of -1 clears the selection.
    int SetCurSel(int index) { return int(SendMessage(CB_SETCURSEL, WPARAM(index))); }
    // Works like CListBox::GetText but returns nothing, so a bad index and an empty line both
    // leave `text` empty. GetLBTextLen tells them apart: it is negative for the bad index.
    void GetLBText(int index, CString& text) const {
        int n = int(SendMessage(CB_GETLBTEXTLEN, WPARAM(index)));
        if (n < 0) {
            text.Empty();
            return;
        }
        SendMessage(CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(text.GetBuffer(n + 1)));
        text.ReleaseBuffer();
    }
    int GetLBTextLen(int index) const { return int(SendMessage(CB_GETLBTEXTLEN, WPARAM(index))); }
    DWORD_PTR GetItemData(int index) const {
        return DWORD_PTR(SendMessage(CB_GETITEMDATA, WPARAM(index)));
    }
    int SetItemData(int index, DWORD_PTR data) {
        return int(SendMessage(CB_SETITEMDATA, WPARAM(index), LPARAM(data)));
    }
    int FindString(int start, LPCSTR text) const {
        return int(SendMessage(CB_FINDSTRING, WPARAM(start), reinterpret_cast<LPARAM>(text)));
    }
    int FindStringExact(int start, LPCSTR text) const {
        return int(SendMessage(CB_FINDSTRINGEXACT, WPARAM(start), reinterpret_cast<LPARAM>(text)));
    }
    int SelectString(int start, LPCSTR text) {
        return int(SendMessage(CB_SELECTSTRING, WPARAM(start), reinterpret_cast<LPARAM>(text)));
    }
    // An index of -1 sets the height of the selection field; 0 and above mean list items.
    int SetItemHeight(int index, UINT height) {
        return int(SendMessage(CB_SETITEMHEIGHT, WPARAM(index), MAKELPARAM(WORD(height), 0)));
    }
    int GetItemHeight(int index) const { return int(SendMessage(CB_GETITEMHEIGHT, WPARAM(index))); }
    BOOL LimitText(int max) { return BOOL(SendMessage(CB_LIMITTEXT, WPARAM(max))); }
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
    // A sorted owner-drawn list without strings orders its items by this answer.
    virtual int CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
    virtual void DeleteItem(LPDELETEITEMSTRUCT) {}

protected:
    ORVIA_REFLECT_OWNER_DRAW
};

// A list view. Rows are addressed by index, and sub-item 0 is the row's own text, with the further
// columns from 1. Methods that must fill in a record first are defined in controls.cpp.
class CListCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::CreateEx(WS_EX_CLIENTEDGE, WC_LISTVIEW, "", style | WS_CHILD, rect, parent,
                              id);
    }
    int InsertColumn(int column, LPCSTR heading, int format = LVCFMT_LEFT, int width = -1,
                     int subItem = -1);
    int InsertItem(int item, LPCSTR text);
    // The record's mask says which fields are read. Returns the new row's index, which can differ
    // from the one asked for in a sorted list, or -1 on failure.
    int InsertItem(const LVITEM* item) {
        return int(SendMessage(LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(item)));
    }
    BOOL SetItemText(int item, int subItem, LPCSTR text);
    CString GetItemText(int item, int subItem) const;
    BOOL SetItemData(int item, DWORD_PTR data);
    DWORD_PTR GetItemData(int item) const;
    BOOL SetItemState(int item, UINT state, UINT mask);
    // Only the state bits named in `mask` are meaningful in the answer.
    UINT GetItemState(int item, UINT mask) const {
        return UINT(SendMessage(LVM_GETITEMSTATE, WPARAM(item), LPARAM(mask)));
    }
    // Check boxes (LVS_EX_CHECKBOXES): the item's state image, 2 ticked and 1 not.
    BOOL GetCheck(int item) const {
        // The state image index sits in bits 12 to 15: 0x2000 >> 12 is 2 and gives TRUE, while
        // 0x1000 gives 1 and a row without a box 0, both FALSE.
        return (GetItemState(item, LVIS_STATEIMAGEMASK) >> 12) == 2 ? TRUE : FALSE;
    }
    BOOL SetCheck(int item, BOOL check = TRUE) {
        // The macro shifts the index up 12 bits, so 2 becomes 0x2000. The mask keeps the change
        // off the row's selection and focus bits.
        return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
    }
    // The search starts after `item`, so a loop begins with -1 and passes each result back in
    // until -1 is returned.
    int GetNextItem(int item, int flags) const {
        return int(SendMessage(LVM_GETNEXTITEM, WPARAM(item), LPARAM(flags)));
    }
    int GetSelectionMark() const { return GetNextItem(-1, LVNI_SELECTED); }
    UINT GetSelectedCount() const { return UINT(SendMessage(LVM_GETSELECTEDCOUNT)); }
    int GetItemCount() const { return int(SendMessage(LVM_GETITEMCOUNT)); }
    BOOL DeleteItem(int item) { return BOOL(SendMessage(LVM_DELETEITEM, WPARAM(item))); }
    BOOL DeleteAllItems() { return BOOL(SendMessage(LVM_DELETEALLITEMS)); }
    // LVS_OWNERDATA: the number of rows the owner keeps.
    void SetItemCount(int count) { SendMessage(LVM_SETITEMCOUNT, WPARAM(count)); }
    // Both ends are included, so a single row is redrawn by passing its index twice.
    BOOL RedrawItems(int first, int last) {
        return BOOL(SendMessage(LVM_REDRAWITEMS, WPARAM(first), LPARAM(last)));
    }
    BOOL SetColumnWidth(int column, int width) {
        // Only the low 16 bits travel: LVSCW_AUTOSIZE (-1) goes out as 0xFFFF, and the receiver
        // has to read that word as signed.
        return BOOL(SendMessage(LVM_SETCOLUMNWIDTH, WPARAM(column), MAKELPARAM(WORD(width), 0)));
    }
    int GetColumnWidth(int column) const {
        return int(SendMessage(LVM_GETCOLUMNWIDTH, WPARAM(column)));
    }
    BOOL EnsureVisible(int item, BOOL partialOk) {
        return BOOL(SendMessage(LVM_ENSUREVISIBLE, WPARAM(item), partialOk));
    }
    // The zero in wParam means no mask, so `style` replaces the whole set. To add one style,
    // combine it with GetExtendedStyle first. Returns the former styles.
    DWORD SetExtendedStyle(DWORD style) {
        return DWORD(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LPARAM(style)));
    }
    DWORD GetExtendedStyle() const { return DWORD(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
    // `count` must be the number of columns.
    BOOL GetColumnOrderArray(int* order, int count) const {
        return BOOL(SendMessage(LVM_GETCOLUMNORDERARRAY, WPARAM(count), LPARAM(order)));
    }
    // order[i] is the column shown at place i from the left: {2, 0, 1} shows column 2 first.
    BOOL SetColumnOrderArray(int count, const int* order) {
        return BOOL(
            SendMessage(LVM_SETCOLUMNORDERARRAY, WPARAM(count), reinterpret_cast<LPARAM>(order)));
    }
    // The list stays the caller's; items name its images with LVIF_IMAGE.
    HIMAGELIST SetImageList(HIMAGELIST list, int kind) {
        return reinterpret_cast<HIMAGELIST>(
            SendMessage(LVM_SETIMAGELIST, WPARAM(kind), reinterpret_cast<LPARAM>(list)));
    }
};

// Does for a bare HWND what CListCtrl::SetExtendedStyle does for an object: without a mask, styles
// missing from `styles` are switched off.
inline DWORD ListView_SetExtendedListViewStyle(HWND list, DWORD styles) {
    return DWORD(SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LPARAM(styles)));
}
// Only the styles in `mask` change.
inline DWORD ListView_SetExtendedListViewStyleEx(HWND list, DWORD mask, DWORD styles) {
    return DWORD(SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, WPARAM(mask), LPARAM(styles)));
}
inline DWORD ListView_GetExtendedListViewStyle(HWND list) {
    return DWORD(SendMessage(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
}
// The count comes before the pointer here, the reverse of CListCtrl::GetColumnOrderArray.
inline BOOL ListView_GetColumnOrderArray(HWND list, int count, int* order) {
    return BOOL(SendMessage(list, LVM_GETCOLUMNORDERARRAY, WPARAM(count), LPARAM(order)));
}
inline BOOL ListView_SetColumnOrderArray(HWND list, int count, const int* order) {
    return BOOL(
        SendMessage(list, LVM_SETCOLUMNORDERARRAY, WPARAM(count), reinterpret_cast<LPARAM>(order)));
}

// The list view's check box of an item: 1 ticked, 0 not (-1 where the list has no boxes).
inline BOOL ListView_GetCheckState(HWND list, int item) {
    // Traced: 0x2000 >> 12 is 2, less 1 gives 1; 0x1000 gives 0. With no state image the unsigned
    // 0 - 1 wraps to 0xFFFFFFFF, which is -1 as a BOOL, so a plain truth test takes it for ticked.
    return BOOL(
        (UINT(SendMessage(list, LVM_GETITEMSTATE, WPARAM(item), LPARAM(LVIS_STATEIMAGEMASK))) >>
         12) -
        1);
}
inline void ListView_SetCheckState(HWND list, int item, BOOL check) {
    LVITEM state{};
    // Confines the change to the state image, so selection and focus stay as they are.
    state.stateMask = LVIS_STATEIMAGEMASK;
    state.state = INDEXTOSTATEIMAGEMASK(check ? 2 : 1);
    SendMessage(list, LVM_SETITEMSTATE, WPARAM(item), reinterpret_cast<LPARAM>(&state));
}

// A tree whose items are named by handles, not indexes. A handle is good only until its item is
// deleted. The methods that walk the tree or read the selection go through GetNextItem with a
// TVGN_ code.
class CTreeCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::CreateEx(WS_EX_CLIENTEDGE, WC_TREEVIEW, "", style | WS_CHILD, rect, parent,
                              id);
    }
    HTREEITEM InsertItem(LPCSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    // The record names the parent, the sibling to follow and the item's fields, of which only
    // those in item.mask are read. Returns null on failure.
    HTREEITEM InsertItem(const TVINSERTSTRUCT* insert) {
        return reinterpret_cast<HTREEITEM>(
            SendMessage(TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(insert)));
    }
    // The item's whole subtree goes with it, so handles kept for its descendants become invalid
    // too.
    BOOL DeleteItem(HTREEITEM item) {
        return BOOL(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)));
    }
    // TVI_ROOT is a special handle for the invisible root, so deleting it empties the tree.
    BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
    BOOL Expand(HTREEITEM item, UINT code) {
        return BOOL(SendMessage(TVM_EXPAND, code, reinterpret_cast<LPARAM>(item)));
    }
    // Null means there is no such item. That ends a walk over children: GetChildItem once, then
    // GetNextSiblingItem until null.
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const {
        return reinterpret_cast<HTREEITEM>(
            SendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    // TVGN_ROOT starts from no item, hence the null handle; GetSelectedItem passes null for the
    // same reason.
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    // The item at a point of the tree's client area; null where there is none.
    HTREEITEM HitTest(POINT point, UINT* flags = nullptr) const {
        // hItem starts null, so a point that hits nothing reports no item.
        TVHITTESTINFO hit{point, 0, nullptr};
        SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        if (flags)
            *flags = hit.flags;
        return hit.hItem;
    }
    // Null removes the selection.
    BOOL SelectItem(HTREEITEM item) {
        return BOOL(SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)));
    }
    CString GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, LPCSTR text);
    DWORD_PTR GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    // Looks for a child actually in the tree, so a parent whose children are added only on
    // expansion reads FALSE until then.
    BOOL ItemHasChildren(HTREEITEM item) const { return GetChildItem(item) != nullptr; }
    UINT GetCount() const { return UINT(SendMessage(TVM_GETCOUNT)); }
};

class CProgressCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::CreateEx(0, PROGRESS_CLASS, "", style | WS_CHILD, rect, parent, id);
    }
    // Packs both bounds into one lParam, the lower in the low word: 0 and 100 give 0x00640000.
    // Bounds outside the range of short need SetRange32.
    void SetRange(short lower, short upper) {
        SendMessage(PBM_SETRANGE, 0, MAKELPARAM(WORD(lower), WORD(upper)));
    }
    void SetRange32(int lower, int upper) {
        SendMessage(PBM_SETRANGE32, WPARAM(lower), LPARAM(upper));
    }
    // Returns the position before the change, as OffsetPos and StepIt do.
    int SetPos(int pos) { return int(SendMessage(PBM_SETPOS, WPARAM(pos))); }
    int GetPos() const { return int(SendMessage(PBM_GETPOS)); }
    int OffsetPos(int delta) { return int(SendMessage(PBM_DELTAPOS, WPARAM(delta))); }
    int SetStep(int step) { return int(SendMessage(PBM_SETSTEP, WPARAM(step))); }
    // Advances by the amount of SetStep, which is 10 until the program sets another.
    int StepIt() { return int(SendMessage(PBM_STEPIT)); }
};

class CSliderCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::CreateEx(0, TRACKBAR_CLASS, "", style | WS_CHILD, rect, parent, id);
    }
    // Each bound is cut to 16 bits to fit one lParam. SetRangeMin and SetRangeMax send one bound
    // each and keep the whole int.
    void SetRange(int minimum, int maximum, BOOL redraw = FALSE) {
        SendMessage(TBM_SETRANGE, redraw, MAKELPARAM(WORD(minimum), WORD(maximum)));
    }
    void SetRangeMin(int minimum, BOOL redraw = FALSE) {
        SendMessage(TBM_SETRANGEMIN, redraw, minimum);
    }
    void SetRangeMax(int maximum, BOOL redraw = FALSE) {
        SendMessage(TBM_SETRANGEMAX, redraw, maximum);
    }
    int GetRangeMin() const { return int(SendMessage(TBM_GETRANGEMIN)); }
    int GetRangeMax() const { return int(SendMessage(TBM_GETRANGEMAX)); }
    // TRUE in wParam asks the control to redraw its thumb at the new position.
    void SetPos(int pos) { SendMessage(TBM_SETPOS, TRUE, pos); }
    int GetPos() const { return int(SendMessage(TBM_GETPOS)); }
    void SetTicFreq(int freq) { SendMessage(TBM_SETTICFREQ, WPARAM(freq)); }
    // The page size is the jump for Page Up and Page Down, the line size the one for the arrow
    // keys. Both setters return the former size.
    int SetPageSize(int size) { return int(SendMessage(TBM_SETPAGESIZE, 0, size)); }
    int SetLineSize(int size) { return int(SendMessage(TBM_SETLINESIZE, 0, size)); }
};

// A scroll bar window of its own. It reports the user's actions but moves only when its owner
// calls SetScrollPos, so the owner must answer each scroll message with the new position.
class CScrollBar : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::CreateEx(0, WC_SCROLLBAR, "", style | WS_CHILD, rect, parent, id);
    }
    void SetScrollRange(int minimum, int maximum, BOOL redraw = TRUE) {
        // The bounds take up both parameters, so the wish to redraw has to be told by the choice
        // of message.
        SendMessage(redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, WPARAM(minimum), maximum);
    }
    void GetScrollRange(int* minimum, int* maximum) const {
        SendMessage(SBM_GETRANGE, reinterpret_cast<WPARAM>(minimum),
                    reinterpret_cast<LPARAM>(maximum));
    }
    int SetScrollPos(int pos, BOOL redraw = TRUE) {
        return int(SendMessage(SBM_SETPOS, WPARAM(pos), redraw));
    }
    int GetScrollPos() const { return int(SendMessage(SBM_GETPOS)); }
};

class CSpinButtonCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::CreateEx(0, UPDOWN_CLASS, "", style | WS_CHILD, rect, parent, id);
    }
    // The upper bound goes in the low word, the reverse of CProgressCtrl::SetRange: 0 and 100 give
    // 0x00000064. A lower bound above the upper one turns the arrows' direction round.
    void SetRange(short lower, short upper) {
        SendMessage(UDM_SETRANGE, 0, MAKELPARAM(WORD(upper), WORD(lower)));
    }
    void SetRange32(int lower, int upper) {
        SendMessage(UDM_SETRANGE32, WPARAM(lower), LPARAM(upper));
    }
    void GetRange32(int& lower, int& upper) const {
        SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower),
                    reinterpret_cast<LPARAM>(&upper));
    }
    // Only 16 bits travel, so -1 goes out as 0xFFFF. SetPos32 sends the whole int.
    int SetPos(int pos) { return int(SendMessage(UDM_SETPOS, 0, MAKELPARAM(WORD(pos), 0))); }
    int SetPos32(int pos) { return int(SendMessage(UDM_SETPOS32, 0, pos)); }
    int GetPos() const { return int(SendMessage(UDM_GETPOS)); }
    int GetPos32(BOOL* error = nullptr) const {
        return int(SendMessage(UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(error)));
    }
    // A null `buddy` detaches the current one. The result wraps the window that was the buddy
    // before.
    CWnd* SetBuddy(CWnd* buddy) {
        return CWnd::FromHandle(reinterpret_cast<HWND>(
            SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy ? buddy->m_hWnd : nullptr))));
    }
    CWnd* GetBuddy() const {
        return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY)));
    }
};

// The date and time picker (DTS_TIMEFORMAT: a time of day). Times are the picker's fields as
// SYSTEMTIME, or a time_t read and written in local time.
class CDateTimeCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::CreateEx(0, DATETIMEPICK_CLASS, "", style | WS_CHILD, rect, parent, id);
    }
    // Always sent with GDT_VALID, so `time` must point to filled-in fields.
    BOOL SetTime(const SYSTEMTIME* time) {
        return BOOL(SendMessage(DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(time)));
    }
    // Returns a GDT_ code, not a BOOL: GDT_VALID is 0, so zero means that `time` was filled in.
    DWORD GetTime(SYSTEMTIME* time) const {
        return DWORD(SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(time)));
    }
    // The local time of `time`; FALSE for a time the C library cannot break down.
    BOOL SetTime(std::time_t time);
    // The picker's fields as local time (daylight saving as the system decides).
    DWORD GetTime(std::time_t& time) const;
    BOOL SetRange(const SYSTEMTIME* lowest, const SYSTEMTIME* highest);
    // GDTR_MIN | GDTR_MAX for the ends that were set; an end not set is all zero.
    DWORD GetRange(SYSTEMTIME* lowest, SYSTEMTIME* highest) const;
    // A picture such as "HH:mm"; nullptr: the locale's picture for the style.
    BOOL SetFormat(LPCSTR picture) {
        return BOOL(SendMessage(DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>(picture)));
    }
};

// The IP address control: four fields of 0 to 255.
class CIPAddressCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::CreateEx(0, WC_IPADDRESS, "", style | WS_CHILD, rect, parent, id);
    }
    // The first field goes into the high byte: 192, 168, 1, 10 becomes 0xC0A8010A.
    void SetAddress(BYTE f0, BYTE f1, BYTE f2, BYTE f3) {
        SendMessage(IPM_SETADDRESS, 0, MAKEIPADDRESS(f0, f1, f2, f3));
    }
    void SetAddress(DWORD address) { SendMessage(IPM_SETADDRESS, 0, LPARAM(address)); }
    // The number of fields that are not blank; blank ones read 0.
    int GetAddress(BYTE& f0, BYTE& f1, BYTE& f2, BYTE& f3) const {
        DWORD a = 0;
        // Fetches the packed address and the count in one message; the macros below then split it
        // from the high byte down, undoing MAKEIPADDRESS.
        int filled = GetAddress(a);
        f0 = FIRST_IPADDRESS(a);
        f1 = SECOND_IPADDRESS(a);
        f2 = THIRD_IPADDRESS(a);
        f3 = FOURTH_IPADDRESS(a);
        return filled;
    }
    int GetAddress(DWORD& address) const {
        return int(SendMessage(IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address)));
    }
    void ClearAddress() { SendMessage(IPM_CLEARADDRESS); }
    BOOL IsBlank() const { return BOOL(SendMessage(IPM_ISBLANK)); }
};

// A row of tabs only: showing the page that belongs to the current tab is left to the owner, who
// places it with AdjustRect.
class CTabCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return CWnd::CreateEx(0, WC_TABCONTROL, "", style | WS_CHILD, rect, parent, id);
    }
    LONG InsertItem(int item, LPCSTR text);
    LONG InsertItem(int item, const TCITEM* tab) {
        return LONG(SendMessage(TCM_INSERTITEM, WPARAM(item), reinterpret_cast<LPARAM>(tab)));
    }
    // The caller sets the mask first, and for TCIF_TEXT also a buffer in pszText and its size in
    // cchTextMax.
    BOOL GetItem(int item, TCITEM* tab) const {
        return BOOL(SendMessage(TCM_GETITEM, WPARAM(item), reinterpret_cast<LPARAM>(tab)));
    }
    BOOL SetItem(int item, TCITEM* tab) {
        return BOOL(SendMessage(TCM_SETITEM, WPARAM(item), reinterpret_cast<LPARAM>(tab)));
    }
    int GetItemCount() const { return int(SendMessage(TCM_GETITEMCOUNT)); }
    int GetCurSel() const { return int(SendMessage(TCM_GETCURSEL)); }
    // Returns the index of the tab selected before, or -1 if there was none.
    int SetCurSel(int item) { return int(SendMessage(TCM_SETCURSEL, WPARAM(item))); }
    BOOL DeleteItem(int item) { return BOOL(SendMessage(TCM_DELETEITEM, WPARAM(item))); }
    BOOL DeleteAllItems() { return BOOL(SendMessage(TCM_DELETEALLITEMS)); }
    // Changes `rect` in place. FALSE turns the control's rectangle into the area left for a page;
    // TRUE goes the other way, from a page's area to the control around it.
    void AdjustRect(BOOL larger, LPRECT rect) {
        SendMessage(TCM_ADJUSTRECT, larger, reinterpret_cast<LPARAM>(rect));
    }
};
