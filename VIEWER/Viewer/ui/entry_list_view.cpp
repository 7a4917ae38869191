// The entry list's window: thumbnail cells drawn with GDI, items kept beside the table.
#include "VIEWER/Viewer/ui/entry_list_view.h"

#include "VIEWER/Viewer/page_drop.h"
#include "VIEWER/Viewer/ui/command_ids.h"
#include "VIEWER/Viewer/ui/main_frame.h"
#include "VIEWER/Viewer/ui/page_drag.h"
#include "VIEWER/Viewer/ui/thumbnail_view.h"
#include "imaging/pictlib/packed_dib.h"
#include "platform/gdi/packed_dib.h"
#include "platform/mfc/app.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/msgmap_mouse.h"
#include "platform/mfc/resources.h"
#include "platform/mfc/window_dc.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace orvia::viewer;

namespace {
// Shows the document's entries as a scrolling column of thumbnails and turns mouse, wheel and drag
// input into calls on EntryList, which in turn calls back here to change the items. An item's
// position equals its entry's position in the document table, so both have to change together.
// Bitmaps live in m_images and are addressed by index, from the item's image and the entry's
// nThumbIndex alike, with 0 meaning no thumbnail yet. Scrolling ends in RefreshThumbnails, which
// builds what has come into view and repaints. Drags start in OnMouseMove, and drops arrive
// through DragEffect and Drop.
constexpr int kActiveBorderColour = 10; // the system colour of an active window's border
}

BEGIN_MESSAGE_MAP(CDIRavovDocView, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_CONTEXTMENU()
ON_WM_MOUSEWHEEL()
ON_MESSAGE(WM_OPENFILES, OnOpenFiles)
ON_MESSAGE(WM_LOADFAILURE, OnLoadFailure)
ON_COMMAND(kIdPrint, OnFilePrint)
ON_COMMAND(kIdFileSave, OnFileSave)
END_MESSAGE_MAP()

CDIRavovDocView::CDIRavovDocView(CDIRavovDoc& doc, DocumentHost& documentHost, CMainFrame& frame,
                                 std::string workFolder, int startMode)
    : m_doc(doc), m_frame(frame),
      m_list(doc, documentHost, *this, std::move(workFolder), startMode) {
    // The placeholder has to go in first: it takes slot 0, so every thumbnail pushed later gets an
    // index of 1 or more.
    m_images.push_back(LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(149)));
}

// SendMessage returns only after the frame has dealt with the save.
void CDIRavovDocView::OnFileSave() {
    m_frame.SendMessage(WM_COMMAND, kIdFileSave, 0);
}

CDIRavovDocView::~CDIRavovDocView() {
    // The drop target holds a reference to this view, so it is revoked before anything it could
    // reach is torn down.
    m_dropTarget.Revoke();
    m_list.workCopies().DeleteWorkCopies();
    ClearImages();
    // ClearImages leaves slot 0 alone, so the placeholder is deleted separately.
    if (m_images[0])
        DeleteObject(m_images[0]);
}

// Frees the thumbnails and keeps the placeholder. The entries' nThumbIndex values are not reset,
// so they must not be used to look up pictures afterwards.
void CDIRavovDocView::ClearImages() {
    for (std::size_t i = 1; i < m_images.size(); ++i)
        DeleteObject(m_images[i]);
    m_images.resize(1);
}

// Client coordinates of an item's icon, without its label. A row is 137 + 18 + 8 = 163 pixels, so
// item 2 in an unscrolled list starts at 4 + 2 * 163 = 330. In a client 200 wide the left edge is
// (200 - 137) / 2 = 31; in one narrower than a cell it stays at 0.
RECT CDIRavovDocView::CellRect(int index) const {
    RECT client{};
    GetClientRect(&client);
    int left = std::max(0, int(client.right - kCell) / 2);
    int top = 4 + index * kRow - m_nScrollY;
    return RECT{left, top, left + kCell, top + kCell};
}

void CDIRavovDocView::InsertItem(int index, const std::string& text) {
    // An index out of range is pulled to the nearest end, so a large one appends.
    index = std::clamp(index, 0, int(m_items.size()));
    m_items.insert(m_items.begin() + index, Item{text, 0, false});
    Invalidate();
}

// Only the item goes. Its bitmap keeps its slot in m_images, because erasing a slot would shift
// the indexes that other entries hold.
void CDIRavovDocView::DeleteItem(int index) {
    if (index >= 0 && index < int(m_items.size()))
        m_items.erase(m_items.begin() + index);
    Invalidate();
}

// Does not repaint; the callers in this window invalidate once they have finished.
void CDIRavovDocView::SetItemImage(int index, int image) {
    if (index >= 0 && index < int(m_items.size()))
        m_items[std::size_t(index)].image = image;
}

std::vector<int> CDIRavovDocView::SelectedItems() const {
    std::vector<int> out;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].selected)
            out.push_back(int(i));
    return out;
}

// Makes the item the only selected one; an index out of range, such as -1, leaves nothing
// selected. EntryList is not told, which is what ClickItem adds.
void CDIRavovDocView::SelectItem(int index) {
    for (auto& item : m_items)
        item.selected = false;
    if (index >= 0 && index < int(m_items.size()))
        m_items[std::size_t(index)].selected = true;
    Invalidate();
}

void CDIRavovDocView::DeselectItem(int index) {
    if (index >= 0 && index < int(m_items.size()))
        m_items[std::size_t(index)].selected = false;
}

// Tests each row's icon and label but only across the cell's width. Icon, gap and label take 137 +
// 2 + 18 = 157 of the 163 pixels, so a point in the last 6 belongs to no item.
int CDIRavovDocView::ItemAt(POINT point) const {
    for (int i = 0; i < int(m_items.size()); ++i) {
        RECT r = CellRect(i);
        r.bottom += 2 + kTextHeight; // the label under the icon takes clicks too
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
            return i;
    }
    return -1;
}

void CDIRavovDocView::OnLButtonDown(UINT flags, CPoint point) {
    int index = ItemAt(point);
    // OnMouseMove measures the drag distance from this point, and starts a drag only if the press
    // was on an item.
    m_ptPress = point;
    m_bPressOnItem = index >= 0;
    // Ctrl toggles an item into or out of the selection; a click beside every item with Ctrl
    // changes nothing, without it clears the selection.
    if ((flags & MK_CONTROL) && index < 0)
        return;
    // The selection changes on the press, so a drag that follows carries the selection this click
    // left behind.
    ClickItem(index, (flags & MK_CONTROL) != 0);
}

// Multiplying before dividing keeps partial notches: a delta of 60 gives -60 * 163 / 120 = -81
// pixels. The result is FALSE when the list was already at its end and did not move.
BOOL CDIRavovDocView::OnMouseWheel(UINT, short delta, CPoint) {
    const int before = m_nScrollY;
    // One notch moves one cell.
    ScrollBy(-delta * kRow / WHEEL_DELTA);
    return m_nScrollY != before;
}

void CDIRavovDocView::ScrollBy(int dy) {
    RECT client{};
    GetClientRect(&client);
    const int content = 4 + int(m_items.size()) * kRow;
    // Five items need 4 + 5 * 163 = 819 pixels, so a client 600 high can scroll by at most 219.
    // When everything fits the limit is 0, which also brings an old offset back to the top.
    const int most = std::max(0, content - int(client.bottom));
    const int to = std::clamp(m_nScrollY + dy, 0, most);
    if (to == m_nScrollY)
        return;
    m_nScrollY = to;
    // Cells that have just come into view may lack a thumbnail; this builds them and also
    // invalidates the window.
    RefreshThumbnails();
}

// Moves no further than needed. A cell whose top is at -50 is scrolled by -54, so that it lands on
// the 4 pixel margin; one that is cut off below is moved until its label ends at the client's
// bottom edge.
void CDIRavovDocView::EnsureVisible(int index) {
    RECT client{};
    GetClientRect(&client);
    const RECT cell = CellRect(index);
    if (cell.top < 0)
        ScrollBy(int(cell.top) - 4);
    else if (cell.bottom + 2 + kTextHeight > client.bottom)
        ScrollBy(int(cell.bottom + 2 + kTextHeight - client.bottom));
}

// Moves the list 17 pixels for each call while the pointer is within 17 pixels of the top or
// bottom edge, or beyond it.
void CDIRavovDocView::DragScroll(CPoint point) {
    constexpr int kEdge = 17;
    RECT client{};
    GetClientRect(&client);
    if (point.y < kEdge)
        ScrollBy(-kEdge);
    else if (point.y > client.bottom - kEdge)
        ScrollBy(kEdge);
}

void CDIRavovDocView::OnMouseMove(UINT flags, CPoint point) {
    constexpr int kDragDistance = 5;
    if (!m_bPressOnItem || !(flags & MK_LBUTTON))
        return;
    // Horizontal and vertical travel are added: 3 across and 1 down is still a click, 3 across and
    // 2 down starts the drag.
    if (std::abs(point.x - m_ptPress.x) + std::abs(point.y - m_ptPress.y) < kDragDistance)
        return;
    // Cleared before the drag begins, so later mouse moves cannot start another one until an item
    // is pressed again.
    m_bPressOnItem = false;
    BeginDrag();
}

// Runs the whole drag: DoDragDrop does not return until the user drops or cancels, and a drop on
// this same list runs Drop inside that call. The members set before it are how the two methods
// communicate.
DROPEFFECT CDIRavovDocView::BeginDrag() {
    if (m_list.workCopies().m_nHandOverCommand == 1)
        return DROPEFFECT_NONE;
    const std::vector<int> selected = SelectedItems();
    if (selected.empty())
        return DROPEFFECT_NONE;
    std::vector<std::string> paths;
    for (int position : selected) {
        // An empty result means there is no separate copy to offer, and the entry's own path is
        // used.
        std::string copy = m_list.CopyForDragOut(position);
        paths.push_back(copy.empty() ? std::string(m_doc.entry(position).szPath) : copy);
    }
    // Drop passes this position to DropFiles when the files land on an item. With several entries
    // selected there is no single source, hence -1.
    m_nDragSource = selected.size() == 1 ? selected.front() : -1;
    HGLOBAL block = MakeDropFiles(paths);
    if (block == nullptr)
        return DROPEFFECT_NONE;
    COleDataSource source;
    source.CacheGlobalData(CF_HDROP, block);
    // Reset before the drag because Drop sets it when the files land on an item here. It then
    // keeps the removal below from taking the selected entries out of the list after a move within
    // it.
    m_bDroppedOnSelf = false;
    const DROPEFFECT effect = source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE);
    m_nDragSource = -1;
    // Moved to another program: the entries leave the list, their files stay where they went.
    if (effect == DROPEFFECT_MOVE && !m_bDroppedOnSelf)
        m_list.TakeOutSelected();
    return effect;
}
void CDIRavovDocView::OnLButtonDblClk(UINT, CPoint point) {
    if (ItemAt(point) >= 0)
        m_frame.RestoreListPane();
}

void CDIRavovDocView::OnContextMenu(CWnd*, CPoint point) {
    m_frame.TrackContextMenu(point.x, point.y, 220);
}

// The selection path for user clicks: unlike SelectItem alone it also tells EntryList, even when
// the click only cleared the selection.
void CDIRavovDocView::ClickItem(int index, bool extend) {
    if (!extend)
        SelectItem(index);
    else if (index >= 0 && index < int(m_items.size()))
        m_items[std::size_t(index)].selected = !m_items[std::size_t(index)].selected;
    m_list.SelectionChanged();
    Invalidate();
}

// Draws the zoomed scratch image with its shadow into a new bitmap that the caller owns. FitWindow
// must have succeeded on m_scratch first, since the zoomed copy is what gets drawn.
HBITMAP CDIRavovDocView::Compose(int pages) {
    const BITMAPINFOHEADER* zoom = m_scratch.GetZoomDIBAddress();
    if (zoom == nullptr)
        return nullptr;
    int w = int(m_scratch.GetShowDIBSize().cx), h = int(m_scratch.GetShowDIBSize().cy);
    // A picture 130 wide gives x0 = 3. It is drawn from x0 - 3 = 0 and the furthest shadow ends at
    // 3 + 4 + 130 = 137, so kFit plus the 7 pixels of offset fills the cell exactly.
    int x0 = (kCell - w) / 2, y0 = (kCell - h) / 2;
    HBITMAP canvas = CreateBitmap(kCell, kCell, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, canvas);
    RECT cell{0, 0, kCell, kCell};
    HBRUSH border = CreateSolidBrush(GetSysColor(kActiveBorderColour));
    FillRect(dc, &cell, border);
    DeleteObject(border);
    if (pages < 2) {
        PatBlt(dc, x0 + 4, y0 + 4, w, h, BLACKNESS);
    } else {
        // A stack of sheets behind the first page.
        const std::pair<int, DWORD> sheets[] = {
            {4, BLACKNESS}, {3, WHITENESS}, {1, BLACKNESS}, {0, WHITENESS}, {-2, BLACKNESS}};
        for (const auto& [offset, rop] : sheets)
            PatBlt(dc, x0 + offset, y0 + offset, w, h, rop);
    }
    // Source and destination sizes are equal, so nothing is scaled here. It comes last to lie over
    // the shadow.
    StretchDIBits(dc, x0 - 3, y0 - 3, w, h, 0, 0, w, h, orvia::gdi::DIBBitsAddress(zoom),
                  reinterpret_cast<const BITMAPINFO*>(zoom), DIB_RGB_COLORS, SRCCOPY);
    // The canvas must leave this DC before it is handed back, because a bitmap can be selected
    // into only one DC at a time.
    SelectObject(dc, old);
    DeleteDC(dc);
    return canvas;
}

void CDIRavovDocView::ReloadThumbnail(int entry) {
    if (entry < 0 || entry >= m_doc.m_nEntryCount)
        return;
    m_doc.entry(entry).nThumbIndex = 0; // the old picture stays in the list until it is rebuilt
    // Shows the placeholder meanwhile. If the cell is out of view the rebuild waits until
    // scrolling brings it in.
    SetItemImage(entry, 0);
    RefreshThumbnails();
}

int CDIRavovDocView::GetItemImage(int index) const {
    return index >= 0 && index < int(m_items.size()) ? m_items[std::size_t(index)].image : 0;
}

// Takes the pixels from the document's working image instead of reading the entry's file, and
// falls back to the file when no copy of that image can be had.
void CDIRavovDocView::UpdateThumbnailFromImage(int entry) {
    if (entry < 0 || entry >= m_doc.m_nEntryCount)
        return;
    BITMAPINFOHEADER* copy = m_doc.m_image.GetCopyOrgDIB();
    if (copy == nullptr) {
        ReloadThumbnail(entry);
        return;
    }
    RESOLUTION resolution = m_doc.m_image.GetDIBResolution();
    const bool set = m_scratch.SetDIBObject(copy, resolution);
    // Freed before the result is tested, so the failure path below does not leak the copy.
    orvia::pictlib::FreeDIBBlock(copy);
    m_scratch.SetZoomMode(3);
    CRect fit(0, 0, kFit, kFit);
    if (!set || !m_scratch.FitWindow(fit)) {
        m_frame.ReportMessage(4, m_scratch.GetErrorInformation());
        return;
    }
    PAGEENTRY& e = m_doc.entry(entry);
    HBITMAP thumb = Compose(e.nPages);
    if (thumb == nullptr)
        return;
    // An existing thumbnail is replaced in its own slot, so the index held by the item stays
    // valid; otherwise a new slot is appended.
    if (e.nThumbIndex > 0 && e.nThumbIndex < int(m_images.size())) {
        DeleteObject(m_images[std::size_t(e.nThumbIndex)]);
        m_images[std::size_t(e.nThumbIndex)] = thumb;
    } else {
        m_images.push_back(thumb);
        e.nThumbIndex = int(m_images.size()) - 1;
    }
    SetItemImage(entry, e.nThumbIndex);
    // No background erase is needed, since OnPaint fills the whole client area itself.
    Invalidate(FALSE);
}

// Gives each visible entry a picture, loading page 1 of its file only when it has none. Entries
// that already have one are just linked to it again.
void CDIRavovDocView::RefreshThumbnails() {
    RECT client{};
    GetClientRect(&client);
    // The step is at the end of the body because an unreadable entry is removed and its place must
    // be looked at again. This relies on DropUnreadableEntry really taking the entry out;
    // otherwise the same index would be tried forever.
    for (int i = 0; i < m_doc.m_nEntryCount && i < int(m_items.size());) {
        PAGEENTRY& e = m_doc.entry(i);
        RECT cell = CellRect(i);
        if (e.nThumbIndex > 0 && e.nThumbIndex < int(m_images.size())) {
            SetItemImage(i, e.nThumbIndex);
        } else if (cell.bottom < 0) {
            // Scrolled out above: its thumbnail waits until it comes back into view.
        } else if (cell.top < client.bottom) {
            if (!m_scratch.LoadDIBObject(e.szPath, 1)) {
                m_list.DropUnreadableEntry(i);
                continue; // the next entry moved into this place
            }
            m_scratch.SetZoomMode(3);
            CRect fit(0, 0, kFit, kFit);
            // The entry stays with its placeholder and index 0, so the next refresh tries it
            // again.
            if (!m_scratch.FitWindow(fit)) {
                ++i;
                continue;
            }
            if (HBITMAP thumb = Compose(e.nPages)) {
                m_images.push_back(thumb);
                e.nThumbIndex = int(m_images.size()) - 1;
                SetItemImage(i, e.nThumbIndex);
            }
        } else {
            // Rows only go downwards, so once one starts below the client all later ones do too.
            break;
        }
        ++i;
    }
    m_bThumbnailsShown = 1;
    Invalidate();
}

void CDIRavovDocView::OnPaint() {
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    COLORREF background = GetSysColor(kActiveBorderColour);
    dc.FillSolidRect(&client, background);
    HDC memory = CreateCompatibleDC(dc.m_hDC);
    dc.SetBkMode(TRANSPARENT);
    for (int i = 0; i < int(m_items.size()); ++i) {
        RECT cell = CellRect(i);
        if (cell.top >= client.bottom)
            break;
        const Item& item = m_items[std::size_t(i)];
        // An index outside m_images draws no picture, but the label still appears.
        HBITMAP picture = item.image >= 0 && item.image < int(m_images.size())
                              ? m_images[std::size_t(item.image)]
                              : nullptr;
        if (picture) {
            HGDIOBJ old = SelectObject(memory, picture);
            BITMAP bm{};
            GetObject(picture, sizeof bm, &bm);
            // The placeholder comes from a resource and need not be cell-sized, so the copy is
            // limited to both the bitmap and the cell.
            BitBlt(dc.m_hDC, cell.left, cell.top, std::min<int>(bm.bmWidth, kCell),
                   std::min<int>(bm.bmHeight, kCell), memory, 0, 0, SRCCOPY);
            SelectObject(memory, old);
        }
        // The frame marks the current entry or the drop target. Selection is a separate state,
        // shown by the label's colours below.
        if (i == m_doc.m_nCurEntry || i == m_nDropHighlight) {
            CBrush black(RGB(0, 0, 0));
            FrameRect(dc.m_hDC, &cell, static_cast<HBRUSH>(black.m_hObject));
        }
        // Spans the whole client width, wider than the area in which ItemAt accepts a click.
        RECT label{client.left, cell.bottom + 2, client.right, cell.bottom + 2 + kTextHeight};
        if (item.selected) {
            dc.FillSolidRect(&label, GetSysColor(COLOR_HIGHLIGHT));
            dc.SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            dc.SetTextColor(RGB(0, 0, 0));
        }
        DrawText(dc.m_hDC, item.text.c_str(), int(item.text.size()), &label,
                 DT_CENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    DeleteDC(memory);
}

// The paths arrive as a raw pointer in LPARAM, so the sender must keep that memory alive until the
// call returns.
LRESULT CDIRavovDocView::OnOpenFiles(WPARAM count, LPARAM paths) {
    return m_list.OpenFiles(count, reinterpret_cast<const char*>(paths));
}

LRESULT CDIRavovDocView::OnLoadFailure(WPARAM, LPARAM) {
    return m_list.OnLoadFailure();
}

void CDIRavovDocView::RemoveOwnedTempFile(int entry) {
    m_frame.RemoveOwnedTempFile(entry);
}

void CDIRavovDocView::UpdateAllViews() {
    m_frame.UpdateAllViews();
}

void CDIRavovDocView::SetTitle(const std::string& title) {
    m_frame.SetDocumentTitle(title);
}

void CDIRavovDocView::PostLoadFailure() {
    // Posted, not sent, so OnLoadFailure runs after the operation that failed has returned.
    PostMessage(WM_LOADFAILURE);
}

void CDIRavovDocView::PostClose() {
    // Posted so that the list operation asking for the close can finish before the frame handles
    // it.
    m_frame.PostMessage(WM_CLOSE);
}

void CDIRavovDocView::WriteImageFileDir(const std::string& path) {
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileString("UserDefault", "ImageFileDir", path.c_str());
}

void CDIRavovDocView::SetItemText(int index, const std::string& text) {
    if (index >= 0 && index < int(m_items.size()))
        m_items[std::size_t(index)].text = text;
    Invalidate();
}

std::string CDIRavovDocView::ItemText(int index) const {
    return index >= 0 && index < int(m_items.size()) ? m_items[std::size_t(index)].text
                                                     : std::string();
}

void CDIRavovDocView::PostZoomBoxUpdate() {
    m_frame.PostMessage(WM_ZOOMBOXUPDATE, 0, reinterpret_cast<LPARAM>(&m_doc));
}

void CDIRavovDocView::RegisterDropTarget() {
    m_dropTarget.Register(this);
}

void CDIRavovDocView::SetDropHighlight(int index) {
    // DragEffect runs repeatedly during a drag; repainting only on a change avoids needless
    // redraws.
    if (index != m_nDropHighlight) {
        m_nDropHighlight = index;
        Invalidate();
    }
}

DROPEFFECT CDIRavovDocView::DragEffect(const COleDataObject& data, DWORD keyState, CPoint point) {
    // Stricter than BeginDrag: any nonzero value refuses drops, while dragging out is refused only
    // for 1.
    if (m_list.workCopies().m_nHandOverCommand != 0)
        return DROPEFFECT_NONE;
    const int item = ItemAt(point);
    // The entry being shown takes no drop, whether of pages or files.
    if (item >= 0 && item == m_doc.m_nCurEntry && m_doc.m_nTotalEntries > 0)
        return DROPEFFECT_NONE;
    SetDropHighlight(item);
    const bool copy = (keyState & MK_CONTROL) != 0;
    // Pages move by default and are copied with Ctrl.
    if (data.IsDataAvailable(m_frame.pageFormat()))
        return copy ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    // Files dropped beside the items are copied whatever the keys; on an item they move unless
    // Ctrl is held.
    if (data.IsDataAvailable(CF_HDROP))
        return item < 0 || copy ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    return DROPEFFECT_NONE;
}

// TRUE means the drop was dealt with, including when it was refused with a message; FALSE is
// returned only when DropFiles fails.
BOOL CDIRavovDocView::Drop(const COleDataObject& data, DROPEFFECT effect, CPoint point) {
    if (m_list.workCopies().m_nHandOverCommand != 0)
        return TRUE;
    SetDropHighlight(-1);
    WaitCursor wait(m_frame);
    // Keeps m_bUndoOff set for the rest of the method and clears it on every return path. It
    // resets to 0 instead of the earlier value, so such scopes must not be nested.
    struct UndoOff {
        CDIRavovDoc& doc;
        explicit UndoOff(CDIRavovDoc& d) : doc(d) { doc.m_bUndoOff = 1; }
        ~UndoOff() { doc.m_bUndoOff = 0; }
    } undoOff(m_doc);
    const bool move = effect == DROPEFFECT_MOVE;
    const int item = ItemAt(point);
    bool foreign = false;
    const auto pageBytes =
        ReadPageDrag(data, m_frame.pageFormat(), m_frame.pageOwnerFormat(), foreign);
    if (foreign) {
        m_frame.ReportMessage(2, 2014);
        return TRUE;
    }
    if (pageBytes) {
        const std::vector<std::uint8_t>& bytes = *pageBytes;
        const std::optional<PageDrag> drag = UnpackPageDrag(bytes);
        const int cur = m_doc.m_nCurEntry;
        // Page numbers only make sense within the entry they came from, so the drag's file number
        // must match the current entry.
        if (!drag || cur < 0 || drag->fileNo != m_doc.entry(cur).nFileNo) {
            m_frame.ReportMessage(2, 2014);
            return TRUE;
        }
        if (item < 0) {
            // Pages dropped beside the items become an entry of their own. Without a thumbnail
            // view nothing is done.
            if (m_frame.thumbnailView()) {
                m_list.ExtractPagesToNewEntry(drag->pages, move);
                m_list.InvalidateUndo(m_doc.entry(cur).nFileNo);
                m_frame.thumbnailView()->RebuildPageList();
            }
        } else if (item != cur) {
            m_list.DropPagesOnEntry(item, drag->pages, move);
        }
    } else if (HGLOBAL files = data.GetGlobalData(CF_HDROP)) {
        // The list is cut to kMaxEntries paths, and they are held as strings, so the block can be
        // freed before DropFiles runs.
        const std::vector<std::string> paths = DropFilePaths(files, kMaxEntries);
        GlobalFree(files);
        m_bDroppedOnSelf = item >= 0;
        // The source position is -1 for files from elsewhere and for a drag of several entries.
        if (!m_list.DropFiles(paths, item, move, item >= 0 ? m_nDragSource : -1))
            return FALSE;
    }
    Invalidate();
    return TRUE;
}
