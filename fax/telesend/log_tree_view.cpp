// The folder tree: four fixed items, the search-result folders under "Find Result", the two
// counted labels and the list's refill on a new selection.
#include "fax/telesend/log_tree_view.h"

#include "fax/app/log_connection.h"
#include "fax/app/log_list_model.h"
#include "fax/app/unread_counter.h"
#include "fax/telesend/main_frame.h"
#include "fax/telesend/telesend_app.h"
#include "fax/telesend/telesend_view.h"
#include "platform/mfc/menu.h"

using namespace orvia::faxapp;

// Keeps one current folder number that the list, the frame's menu bar and the popup menu all
// follow. A selection in the tree, by the user or by SelectFolder, ends in OnSelChanged, which
// puts the old folder's rows and widths away, takes the new number from the item and refills the
// list. Popup commands go back to the frame, which checks and runs them. The tree's nodes are held
// open by a lock flag, so code that expands one clears the flag first and sets it again
// afterwards.
BEGIN_MESSAGE_MAP(CFaxLogTreeView, CWnd)
ON_WM_SIZE()
ON_NOTIFY(TVN_SELCHANGED, CFaxLogTreeView::kTreeId, OnSelChanged)
ON_NOTIFY(TVN_ITEMEXPANDING, CFaxLogTreeView::kTreeId, OnItemExpanding)
ON_WM_CONTEXTMENU()
ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopup)
ON_MESSAGE(WM_MENUSELECT, OnMenuSelect)
ON_MESSAGE(WM_ENTERIDLE, OnEnterIdle)
ON_COMMAND_RANGE(7000, 7007, OnFolderCommand)
END_MESSAGE_MAP()

BOOL CFaxLogTreeView::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                             CWnd* parent, UINT id, LPVOID param) {
    if (!CWnd::Create(className, windowName, style, rect, parent, id, param))
        return FALSE;
    RECT client{};
    GetClientRect(&client);
    return m_tree.Create(WS_VISIBLE | WS_TABSTOP | TVS_SHOWSELALWAYS | TVS_HASLINES, client, this,
                         kTreeId);
}

void CFaxLogTreeView::OnSize(UINT, int cx, int cy) {
    // A size message can arrive while the pane itself is still being created, before the tree
    // control has a window.
    if (m_tree.m_hWnd)
        m_tree.MoveWindow(0, 0, cx, cy);
}

// The folder number serves both as the string id of the label and as the item's lParam, from which
// FindItem and OnSelChanged read it back.
HTREEITEM CFaxLogTreeView::InsertFolder(int folder, HTREEITEM parent) {
    const std::string text = CTelesendApp::LoadText(UINT(folder));
    TVINSERTSTRUCT insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<LPSTR>(text.c_str());
    insert.item.lParam = folder;
    return m_tree.InsertItem(&insert);
}

// While the flag is 0 an expanding notice is let through; from the last line on it is refused. The
// two item handles must be stored before SetItemCount runs, which returns FALSE on a null one.
void CFaxLogTreeView::OnInitialUpdate() {
    m_expansionLocked = 0;
    HTREEITEM root = InsertFolder(8000, TVI_ROOT);
    InsertFolder(kFolderSent, root);
    m_receivedItem = InsertFolder(kFolderReceived, root);
    m_outboxItem = InsertFolder(kFolderOutbox, root);
    SetItemCount(kFolderReceived, m_list.GetUnreadCount());
    SetItemCount(kFolderOutbox, m_list.Connection().OutboxCount());
    m_tree.Expand(root, TVE_EXPAND);
    m_expansionLocked = 1;
}

BOOL CFaxLogTreeView::SetItemCount(int folder, long count) {
    HTREEITEM item = folder == kFolderReceived ? m_receivedItem
                     : folder == kFolderOutbox ? m_outboxItem
                                               : nullptr;
    if (!item)
        return FALSE;
    // The label is built anew from the resource text on each call, so a new count replaces the old
    // one instead of being added behind it.
    const std::string label = CountedLabel(CTelesendApp::LoadText(UINT(folder)), count);
    BOOL texts = m_tree.SetItemText(item, label.c_str());
    TVITEM state{};
    state.mask = TVIF_STATE;
    state.hItem = item;
    state.state = count != 0 ? TVIS_BOLD : 0;
    // The mask limits the change to the bold bit: a count of 0 clears it, and the item's selected
    // and expanded states stay as they are.
    state.stateMask = TVIS_BOLD;
    BOOL bold = BOOL(m_tree.SendMessage(TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&state)));
    return texts && bold;
}

// The walk goes from visible item to visible item, so a child of a collapsed node would not be
// found. The expansion lock keeps the nodes open for it.
HTREEITEM CFaxLogTreeView::FindItem(int folder) {
    for (HTREEITEM item = m_tree.GetRootItem(); item;
         item = m_tree.GetNextItem(item, TVGN_NEXTVISIBLE)) {
        if (int(m_tree.GetItemData(item)) == folder)
            return item;
    }
    return nullptr;
}

HTREEITEM CFaxLogTreeView::SelectFolder(int folder) {
    if (folder == 8000)
        return m_tree.GetRootItem();
    HTREEITEM item = FindItem(folder);
    if (item)
        m_tree.SelectItem(item);
    return item;
}

void CFaxLogTreeView::AddResultFolder(int folder) {
    m_expansionLocked = 0;
    HTREEITEM found = nullptr;
    // Only the top level is searched, because the result root stands beside the 8000 root and not
    // under it. One left from an earlier search is used again.
    for (HTREEITEM item = m_tree.GetRootItem(); item; item = m_tree.GetNextSiblingItem(item)) {
        if (int(m_tree.GetItemData(item)) == kFolderFoundRoot)
            found = item;
    }
    if (!found)
        found = InsertFolder(kFolderFoundRoot, TVI_ROOT);
    InsertFolder(folder, found);
    m_tree.Expand(found, TVE_EXPAND);
    // This must follow the Expand, since FindItem sees visible items only. The selection then
    // lists the result through OnSelChanged.
    SelectFolder(folder);
    m_expansionLocked = 1;
}

// The item is selected before it is deleted, so OnSelChanged may run for this folder first. The
// result root stays, even without children.
void CFaxLogTreeView::RemoveFolder(int folder) {
    if (HTREEITEM item = SelectFolder(folder))
        m_tree.DeleteItem(item);
}

std::string CFaxLogTreeView::ItemLabel(int folder) {
    HTREEITEM item = folder == kFolderReceived ? m_receivedItem
                     : folder == kFolderOutbox ? m_outboxItem
                                               : FindItem(folder);
    return item ? std::string(m_tree.GetItemText(item)) : std::string();
}

bool CFaxLogTreeView::ItemBold(int folder) {
    HTREEITEM item = folder == kFolderReceived ? m_receivedItem
                     : folder == kFolderOutbox ? m_outboxItem
                                               : FindItem(folder);
    TVITEM state{};
    state.mask = TVIF_STATE;
    state.hItem = item;
    state.stateMask = TVIS_BOLD;
    return item && m_tree.SendMessage(TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&state)) &&
           (state.state & TVIS_BOLD);
}

void CFaxLogTreeView::OnSelChanged(NMHDR* header, LRESULT* result) {
    *result = 0;
    // Without ready tables a new selection is ignored and the folder number stays. The first one,
    // while the number is still 0, passes all the same.
    if (!m_list.Connection().TablesReady() && m_currentFolder != 0)
        return;
    auto* nm = reinterpret_cast<NMTREEVIEW*>(header);
    // The order matters: rows are freed and widths saved under the number of the folder being
    // left, and only then does the number change for the columns and the fill.
    m_list.FreeAllRowItems();
    m_list.SaveColumnWidths(m_currentFolder);
    m_currentFolder = int(nm->itemNew.lParam);
    m_list.BuildColumns();
    switch (m_currentFolder) {
    case 8000:
        // The root lists nothing. With 8000 in the record, CMainFrame::CreateFrame selects none of
        // the three logs.
        TelesendApp()->LoadSettings()->nTreeSelItem = 8000;
        break;
    case kFolderSent:
        m_list.FillSentLog();
        break;
    case kFolderReceived:
        m_list.FillReceivedLog();
        break;
    case kFolderOutbox:
        m_list.FillOutbox();
        break;
    case 8019:
    case 8020:
    case 8021:
        m_list.ShowResult(m_currentFolder);
        break;
    default:
        break;
    }
    m_frame.ShowFolderMenus();
}

// A nonzero result refuses the change. The tree sends this notice for collapsing as well as
// expanding, so a locked node stays open.
void CFaxLogTreeView::OnItemExpanding(NMHDR*, LRESULT* result) {
    *result = m_expansionLocked;
}

// ---- Folder menu ----

void CFaxLogTreeView::OnContextMenu(CWnd*, CPoint at) {
    POINT point{at.x, at.y};
    if (at.x == -1 && at.y == -1) {
        // From the keyboard: beside the tree's top-left corner.
        point = POINT{5, 5};
        m_tree.ClientToScreen(&point);
    } else {
        POINT inTree = point;
        m_tree.ScreenToClient(&inTree);
        // The selection comes before the menu, because the choice of menu and its greying go by
        // the current folder.
        if (HTREEITEM item = m_tree.HitTest(inTree))
            m_tree.SelectItem(item);
    }
    ShowContextMenu(int(point.x), int(point.y));
}

void CFaxLogTreeView::ShowContextMenu(int x, int y) {
    if (m_currentFolder == kFolderFoundRoot)
        return;
    CMenu menu;
    const UINT id = m_currentFolder == 8000 ? 7907 : 106;
    if (!menu.Attach(LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(id))))
        return;
    // This pane is the menu's owner, so the popup, prompt, idle and command messages come to the
    // handlers of this class.
    if (CMenu* popup = menu.GetSubMenu(0))
        popup->TrackPopupMenu(TPM_RIGHTBUTTON, x, y, this);
}

LRESULT CFaxLogTreeView::OnMenuSelect(WPARAM itemAndFlags, LPARAM menu) {
    m_prompt.Select(LOWORD(itemAndFlags), HIWORD(itemAndFlags), reinterpret_cast<HMENU>(menu));
    return 0;
}

LRESULT CFaxLogTreeView::OnEnterIdle(WPARAM reason, LPARAM) {
    m_prompt.EnterIdle(reason);
    return 0;
}

LRESULT CFaxLogTreeView::OnInitMenuPopup(WPARAM wParam, LPARAM) {
    auto popup = reinterpret_cast<HMENU>(wParam);
    auto grey = [popup](UINT command, bool off) {
        ::EnableMenuItem(popup, command, MF_BYCOMMAND | (off ? MF_GRAYED : MF_ENABLED));
    };
    LogViewConnection& connection = m_list.Connection();
    if (m_currentFolder == 8000) {
        // Counted again: the worker may have changed them since.
        connection.CountRecords(kFolderSent);
        connection.CountRecords(kFolderOutbox);
        connection.CountRecords(kFolderReceived);
        grey(7000, connection.SentCount() <= 0);
        grey(7002, connection.OutboxCount() <= 0);
        grey(7001, connection.ReceivedCount() <= 0);
        return 0;
    }
    const bool empty = m_list.Model().RowCount() == 0;
    for (UINT command : {7003u, 7004u, 7007u, 7005u})
        grey(command, empty);
    // The result folders give -1 and skip the slot test. For a log, a slot of -1 greys 7005 even
    // when there are rows, so this must follow the loop above.
    const int index = m_currentFolder == kFolderSent       ? 0
                      : m_currentFolder == kFolderReceived ? 1
                      : m_currentFolder == kFolderOutbox   ? 2
                                                           : -1;
    if (index >= 0 && connection.WorkSlot(index) == -1)
        grey(7005, true);
    return 0;
}

void CFaxLogTreeView::OnFolderCommand(UINT id) {
    m_frame.ExecuteCommand(int(id));
}
