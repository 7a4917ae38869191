// The thumbnail view: the grid of page pictures, selection, the page commands on the selected
// pages and the reordering of pages by drag and drop.
#include "VIEWER/Viewer/ui/thumbnail_view.h"

#include "VIEWER/Viewer/file_replace.h"
#include "VIEWER/Viewer/ui/entry_list_view.h"
#include "VIEWER/Viewer/ui/main_frame.h"
#include "VIEWER/Viewer/ui/page_clipboard.h"
#include "VIEWER/Viewer/ui/page_drag.h"
#include "VIEWER/Viewer/view_geometry.h"
#include "platform/base/files.h"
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

constexpr int kActiveBorderColour = 10;
constexpr int kButtonShadowColour = 16;
// Side of the square, in pixels, that a page is fitted into before ComposeThumbnail centres it in
// the larger picture cell.
constexpr int kFit = 130;
constexpr int kMaxPictures = 100;
// Compared with the horizontal plus the vertical movement: 3 across and 2 down start a drag, 2 and
// 2 do not.
constexpr int kDragDistance = 5;
constexpr UINT kThumbCmdRotateQuarter = 21042, kThumbCmdPasteBefore = 21001;
constexpr UINT kBoxInformation = 0x40;

std::string PageLabel(int index) {
    return "- " + std::to_string(index + 1) + " -";
}

} // namespace

BEGIN_MESSAGE_MAP(CDIRavovTPageView, CWnd)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_MOUSEWHEEL()
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CDIRavovTPageView::CDIRavovTPageView(CDIRavovDoc& doc, CMainFrame& frame)
    : m_doc(doc), m_frame(frame) {
    // Slot 0 is the placeholder. A cache value of 0 means "no picture yet", so OnPaint draws this
    // bitmap for such a page without a special case.
    m_images.push_back(LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(149)));
}

CDIRavovTPageView::~CDIRavovTPageView() {
    // The next full-page view loads the current page again: this view used the page image.
    m_doc.m_nLastViewMode = kModeThumbnails;
    // Revoked before the pictures go, because the drop target calls back into this view through
    // m_view.
    m_dropTarget.Revoke();
    for (HBITMAP picture : m_images)
        if (picture)
            DeleteObject(picture);
}

void CDIRavovTPageView::RegisterDropTarget() {
    m_dropTarget.Register(this);
}

std::string CDIRavovTPageView::CurrentPath() const {
    return m_doc.m_nCurEntry >= 0 ? m_doc.entry(m_doc.m_nCurEntry).szPath : std::string();
}

void CDIRavovTPageView::ClearCache() {
    m_cache.fill(0);
}

// Frees the built pictures but keeps the placeholder in slot 0. The cache must be cleared in the
// same step: an index left in it would make OnPaint read past the shortened vector.
void CDIRavovTPageView::FlushPictures() {
    for (std::size_t i = 1; i < m_images.size(); ++i)
        DeleteObject(m_images[i]);
    m_images.resize(1);
    ClearCache();
}

// Starts the view afresh for the current entry: selection, pictures, scroll position and cache.
// Needed whenever pages were added, removed or reordered, since selection and cache are kept by
// page index.
void CDIRavovTPageView::RebuildPageList() {
    // Keeps OnSize from building pictures until DrawVisibleThumbnails sets the flag again.
    m_bReady = FALSE;
    m_selected.clear();
    const int cur = m_doc.m_nCurEntry;
    if (cur < 0 || cur >= m_doc.m_nEntryCount) {
        Invalidate();
        return;
    }
    WaitCursor wait(m_frame);
    // The clamp keeps a negative or excessive page count from becoming the size of the vector.
    m_selected.assign(std::size_t(std::clamp(m_doc.entry(cur).nPages, 0, kMaxPages)), false);
    FlushPictures();
    RECT client{};
    GetClientRect(&client);
    m_grid.clientWidth = int(client.right);
    // Reset ahead of EnsureVisible, which corrects the scroll position relative to its present
    // value.
    m_grid.scrollY = 0;
    if (m_doc.m_nCurPage >= 0 && m_doc.m_nCurPage < itemCount()) {
        m_selected[std::size_t(m_doc.m_nCurPage)] = true;
        EnsureVisible(m_doc.m_nCurPage);
    }
    DrawVisibleThumbnails();
}

// Scrolls just far enough to show the cell plus a margin. With a client height of 400 and a cell
// ending at 450, scrollY grows by 50 plus kMargin. It neither builds pictures nor repaints, so
// callers follow it with DrawVisibleThumbnails.
void CDIRavovTPageView::EnsureVisible(int index) {
    RECT client{};
    GetClientRect(&client);
    const RECT cell = m_grid.CellRect(index);
    if (cell.top < 0)
        m_grid.scrollY += int(cell.top) - ThumbnailGrid::kMargin;
    else if (cell.bottom > client.bottom)
        m_grid.scrollY += int(cell.bottom - client.bottom) + ThumbnailGrid::kMargin;
    m_grid.scrollY = std::max(0, m_grid.scrollY);
}

// Draws the zoomed page of the document's image onto a new bitmap that the caller owns. FitWindow
// must have run on that image before; without a zoomed DIB the result is null and the page keeps
// its placeholder.
HBITMAP CDIRavovTPageView::ComposeThumbnail() {
    const BITMAPINFOHEADER* zoom = m_doc.m_image.GetZoomDIBAddress();
    if (zoom == nullptr)
        return nullptr;
    const int cell = ThumbnailGrid::kPicture;
    const int w = int(m_doc.m_image.GetShowDIBSize().cx),
              h = int(m_doc.m_image.GetShowDIBSize().cy);
    HBITMAP canvas = CreateBitmap(cell, cell, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, canvas);
    RECT all{0, 0, cell, cell};
    HBRUSH background = CreateSolidBrush(GetSysColor(kActiveBorderColour));
    FillRect(dc, &all, background);
    DeleteObject(background);
    // The shadow lies 3 pixels right of and below the centre, the page 3 left of and above it. For
    // a cell of 140 and a page 100 wide, the page starts at 17 and the shadow at 23, so 6 grey
    // pixels show at the right.
    RECT shadow{(cell - w) / 2 + 3, (cell - h) / 2 + 3, (cell - w) / 2 + 3 + w,
                (cell - h) / 2 + 3 + h};
    HBRUSH grey = CreateSolidBrush(GetSysColor(kButtonShadowColour));
    FillRect(dc, &shadow, grey);
    DeleteObject(grey);
    // Source and target have the same size, so nothing is scaled here: FitWindow has already done
    // that.
    StretchDIBits(dc, (cell - w) / 2 - 3, (cell - h) / 2 - 3, w, h, 0, 0, w, h,
                  orvia::gdi::DIBBitsAddress(zoom), reinterpret_cast<const BITMAPINFO*>(zoom),
                  DIB_RGB_COLORS, SRCCOPY);
    // The canvas has to leave this DC before OnPaint can select it into another one.
    SelectObject(dc, old);
    DeleteDC(dc);
    return canvas;
}

// Builds the missing pictures of the pages in view and then repaints. Each page is loaded into the
// document's shared m_image, so whatever page was there before is gone afterwards; the destructor
// allows for this. Pages with a cache entry cost nothing, which makes repeated calls after
// scrolling or resizing cheap.
void CDIRavovTPageView::DrawVisibleThumbnails() {
    const int cur = m_doc.m_nCurEntry;
    if (cur < 0 || cur >= m_doc.m_nEntryCount) {
        m_bReady = TRUE;
        return;
    }
    RECT client{};
    GetClientRect(&client);
    m_grid.clientWidth = int(client.right);
    const std::string path = CurrentPath();
    PAGEENTRY& e = m_doc.entry(cur);
    for (int i = 0; i < itemCount(); ++i) {
        if (m_cache[std::size_t(i)] != 0)
            continue;
        const RECT cell = m_grid.PictureRect(i);
        // Pages run from top to bottom, so the first one below the window ends the loop, while
        // those above it are merely skipped.
        if (cell.top >= client.bottom)
            break;
        if (cell.bottom < 0)
            continue;
        // A page file that vanished stops the pictures without a message.
        if (!FileExists(path))
            break;
        CDIB& image = m_doc.m_image;
        // The file counts its pages from 1, the view from 0. A page that fails to load ends the
        // whole pass, so one damaged file does not bring up a message for every page.
        if (!image.LoadDIBObject(path.c_str(), i + 1)) {
            m_frame.ReportMessage(4, image.GetErrorInformation());
            break;
        }
        m_doc.m_nRotatedEntry = -1;
        // The quarter turns kept for the page are applied before its size is read, so the stored
        // width and height describe the turned page.
        if (e.abRotate[i] != 0)
            image.Rotate(e.abRotate[i]);
        // The page details are filled in as a by-product of making the picture; a page that was
        // not in view has not been through here.
        PAGEINFO& info = m_doc.m_pages[std::size_t(i)];
        const CSize size = image.GetDIBSize();
        info.nWidth = size.cx;
        info.nHeight = size.cy;
        DWORD length = 0;
        image.GetDocument(length);
        info.nDocLength = std::int32_t(length);
        info.resolution = image.GetDIBResolution();
        image.SetZoomMode(3);
        CRect fit(0, 0, kFit, kFit);
        // Unlike a failed load, a failed fit skips just this page. Its cache entry stays 0, so the
        // next pass tries it again.
        if (!image.FitWindow(fit)) {
            m_frame.ReportMessage(4, image.GetErrorInformation());
            continue;
        }
        if (HBITMAP picture = ComposeThumbnail()) {
            m_images.push_back(picture);
            // The index is that of the picture just appended: with only the placeholder present,
            // the first picture gets 1.
            m_cache[std::size_t(i)] = int(m_images.size()) - 1;
        }
    }
    m_bReady = TRUE;
    Invalidate();
}

// Gives page numbers counted from 1, in ascending order and without a closing 0; callers that pass
// the list to the document append the 0 themselves.
std::vector<DWORD> CDIRavovTPageView::GetSelectedPages() const {
    std::vector<DWORD> pages;
    for (int i = 0; i < itemCount(); ++i)
        if (m_selected[std::size_t(i)])
            pages.push_back(DWORD(i + 1));
    return pages;
}

// Selects one page alone, or toggles it when extend is set. The current page becomes the lowest
// selected one, not necessarily the one clicked: with page 2 selected, adding page 5 makes page 2
// current. When the last selected page is toggled off, the current page stays as it was.
void CDIRavovTPageView::ClickItem(int index, bool extend) {
    if (index < 0 || index >= itemCount())
        return;
    if (!extend)
        std::fill(m_selected.begin(), m_selected.end(), false);
    m_selected[std::size_t(index)] = extend ? !m_selected[std::size_t(index)] : true;
    std::vector<DWORD> pages = GetSelectedPages();
    if (!pages.empty())
        m_doc.m_nCurPage = int(pages.front()) - 1;
    m_frame.PostMessage(WM_STATUSUPDATE);
    Invalidate();
}

void CDIRavovTPageView::SelectAll() {
    std::fill(m_selected.begin(), m_selected.end(), true);
    Invalidate();
}

// Paints from the cache alone and loads no page, so a repaint stays quick and cannot raise a
// message.
void CDIRavovTPageView::OnPaint() {
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(kActiveBorderColour));
    dc.SetBkMode(TRANSPARENT);
    HDC memory = CreateCompatibleDC(dc.m_hDC);
    for (int i = 0; i < itemCount(); ++i) {
        const RECT picture = m_grid.PictureRect(i);
        if (picture.top >= client.bottom)
            break;
        // Tested with the whole cell, not the picture, so a label still in view is painted when
        // its picture has scrolled out above.
        if (m_grid.CellRect(i).bottom < 0)
            continue;
        HBITMAP bitmap = m_images[std::size_t(m_cache[std::size_t(i)])];
        if (bitmap) {
            HGDIOBJ old = SelectObject(memory, bitmap);
            BITMAP bm{};
            GetObject(bitmap, sizeof bm, &bm);
            // The placeholder need not have the size of a cell: a larger one is cropped and a
            // smaller one is not stretched.
            BitBlt(dc.m_hDC, picture.left, picture.top,
                   std::min<int>(bm.bmWidth, ThumbnailGrid::kPicture),
                   std::min<int>(bm.bmHeight, ThumbnailGrid::kPicture), memory, 0, 0, SRCCOPY);
            SelectObject(memory, old);
        }
        RECT label{picture.left, picture.bottom + 2, picture.right, m_grid.CellRect(i).bottom};
        const std::string text = PageLabel(i);
        if (m_selected[std::size_t(i)]) {
            dc.FillSolidRect(&label, GetSysColor(COLOR_HIGHLIGHT));
            dc.SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            dc.SetTextColor(RGB(0, 0, 0));
        }
        DrawText(dc.m_hDC, text.c_str(), int(text.size()), &label, DT_CENTER | DT_SINGLELINE);
    }
    DeleteDC(memory);
}

// The width decides how many pictures fit in a row, so it is noted even while the view is not
// ready. A resize can bring further pages into view, whose pictures are then built.
void CDIRavovTPageView::OnSize(UINT, int, int) {
    RECT client{};
    GetClientRect(&client);
    m_grid.clientWidth = int(client.right);
    if (m_bReady)
        DrawVisibleThumbnails();
}

// Handles the arrow, Home and End keys before normal dispatch, and only when they are meant for
// this window. With 4 pictures per row and 10 pages, Down from index 8 aims at 12 and is held at
// 9.
BOOL CDIRavovTPageView::PreTranslateMessage(MSG* msg) {
    if (msg->message != WM_KEYDOWN || msg->hwnd != m_hWnd || itemCount() == 0)
        return CWnd::PreTranslateMessage(msg);
    const int per = m_grid.PerRow(), last = itemCount() - 1;
    // The current page may be -1 or out of date, so the movement starts from a valid index.
    const int from = std::clamp(m_doc.m_nCurPage, 0, last);
    int to = from;
    switch (msg->wParam) {
    case VK_LEFT:
        to = from - 1;
        break;
    case VK_RIGHT:
        to = from + 1;
        break;
    case VK_UP:
        to = from - per;
        break;
    case VK_DOWN:
        to = from + per;
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = last;
        break;
    default:
        return CWnd::PreTranslateMessage(msg);
    }
    ClickItem(std::clamp(to, 0, last), false);
    // ClickItem has just set m_nCurPage to the target. The pictures are built after the scroll, as
    // only then is it known which ones are in view.
    EnsureVisible(m_doc.m_nCurPage);
    DrawVisibleThumbnails();
    return TRUE;
}

void CDIRavovTPageView::OnLButtonDown(UINT flags, CPoint point) {
    // Without the focus the arrow keys would go to another window, and PreTranslateMessage takes
    // only those sent to this one.
    SetFocus();
    const int index = m_grid.ItemAt(point, itemCount());
    m_ptPress = point;
    // Stays set until a drag starts or the button is released; OnMouseMove and OnLButtonUp use it
    // to tell a drag from a click.
    m_bPressOnItem = index >= 0;
    if (index < 0)
        return;
    // A press on a selected page keeps the selection: it may be the start of a drag.
    if ((flags & MK_CONTROL) || !m_selected[std::size_t(index)])
        ClickItem(index, (flags & MK_CONTROL) != 0);
    else
        m_doc.m_nCurPage = index;
}

void CDIRavovTPageView::OnMouseMove(UINT flags, CPoint point) {
    if (!m_bPressOnItem || !(flags & MK_LBUTTON))
        return;
    if (std::abs(point.x - m_ptPress.x) + std::abs(point.y - m_ptPress.y) < kDragDistance)
        return;
    // Cleared before the drag, which runs its own message loop, so that a later button release is
    // not taken for a click.
    m_bPressOnItem = false;
    BeginDrag();
}

void CDIRavovTPageView::OnLButtonUp(UINT flags, CPoint point) {
    // A click on one of several selected pages, without a drag, selects it alone.
    const int index = m_grid.ItemAt(point, itemCount());
    // The flag still being set means no drag took place. With Ctrl the press has already toggled
    // the page, and selecting it alone here would undo that.
    if (m_bPressOnItem && index >= 0 && !(flags & MK_CONTROL))
        ClickItem(index, false);
    m_bPressOnItem = false;
}

void CDIRavovTPageView::OnLButtonDblClk(UINT, CPoint point) {
    const int index = m_grid.ItemAt(point, itemCount());
    if (index < 0)
        return;
    WaitCursor wait(m_frame);
    // Makes the page current before the mode changes, so the full view opens on the one clicked.
    // The command is posted and therefore runs after this handler has returned.
    ClickItem(index, false);
    m_frame.PostMessage(WM_COMMAND, kModeFitWindow);
}

// Keeps scrollY between 0 and the part of the content that does not fit. For content of 900 and a
// client height of 400 the limit is 500, so 480 plus 60 ends at 500. At a limit nothing is
// redrawn.
void CDIRavovTPageView::ScrollBy(int dy) {
    RECT client{};
    GetClientRect(&client);
    const int most = std::max(0, m_grid.ContentHeight(itemCount()) - int(client.bottom));
    const int to = std::clamp(m_grid.scrollY + dy, 0, most);
    if (to == m_grid.scrollY)
        return;
    m_grid.scrollY = to;
    // Past 100 pictures the built ones are let go, so a long entry holds only what is in view.
    if (int(m_images.size()) - 1 > kMaxPictures)
        FlushPictures();
    DrawVisibleThumbnails();
}

BOOL CDIRavovTPageView::OnMouseWheel(UINT, short delta, CPoint) {
    // One full notch moves one row. Multiplying before dividing keeps the small steps of fine
    // wheels: a delta of 60 gives half a row. A negative delta scrolls down.
    ScrollBy(-delta * ThumbnailGrid::kRow / WHEEL_DELTA);
    return TRUE;
}

void CDIRavovTPageView::OnContextMenu(CWnd*, CPoint point) {
    m_frame.TrackContextMenu(point.x, point.y, 221);
}

// The caller must read the former extension before it changes the file and call this afterwards,
// when the entry's path may already be another.
void CDIRavovTPageView::FollowExtension(const std::string& before) {
    if (CDIRavovDocView* list = m_frame.entryList())
        list->list().FollowExtension(m_doc.m_nCurEntry, before);
}

void CDIRavovTPageView::RotatePages(UINT command) {
    const int cur = m_doc.m_nCurEntry;
    const std::vector<DWORD> pages = GetSelectedPages();
    if (cur < 0 || pages.empty())
        return;
    WaitCursor wait(m_frame);
    // The three rotate commands have consecutive numbers: the first gives 1 quarter turn, the next
    // 2, then 3. Turns add up modulo 4, so 3 and 2 more leave 1.
    const int turns = int(command - kThumbCmdRotateQuarter) + 1;
    PAGEENTRY& e = m_doc.entry(cur);
    for (DWORD page : pages)
        if (page >= 1 && page <= DWORD(kMaxPages))
            e.abRotate[page - 1] = std::uint8_t((e.abRotate[page - 1] + turns) % 4);
    e.dwFlags |= kEntryRotated;
    // A selection rectangle drawn on the unturned page would no longer fit, so the mark is
    // dropped.
    m_doc.m_nMarkEntry = m_doc.m_nMarkPage = -1;
    SavedIntoWorkCopy(pages);
}

void CDIRavovTPageView::InvertPages() {
    const int cur = m_doc.m_nCurEntry;
    const std::vector<DWORD> pages = GetSelectedPages();
    if (cur < 0 || pages.empty())
        return;
    WaitCursor wait(m_frame);
    PAGEENTRY& e = m_doc.entry(cur);
    for (DWORD page : pages) {
        if (page < 1 || page > DWORD(kMaxPages))
            continue;
        std::uint8_t& mark = e.abInvert[page - 1];
        // A second inversion cancels the first. The entry's flag is set here but not taken back,
        // since other pages may still be marked.
        mark = mark ? 0 : 1;
        if (mark)
            e.dwFlags |= kEntryInverted;
    }
    SavedIntoWorkCopy(pages);
}

void CDIRavovTPageView::SavedIntoWorkCopy(const std::vector<DWORD>& pages) {
    const int cur = m_doc.m_nCurEntry;
    // The save bracket writes the pending edits into the work copy; the pictures of the pages
    // are then made again from it.
    m_frame.SavePendingIntoWorkCopy(cur);
    // Only the index is dropped. The old bitmap stays in m_images, and counts towards
    // kMaxPictures, until FlushPictures runs.
    for (DWORD page : pages)
        if (page >= 1 && page <= m_cache.size())
            m_cache[page - 1] = 0;
    if (CDIRavovDocView* list = m_frame.entryList())
        list->ReloadThumbnail(cur);
    Invalidate(FALSE);
    DrawVisibleThumbnails();
}

void CDIRavovTPageView::PastePage(UINT command) {
    const int cur = m_doc.m_nCurEntry, page = m_doc.m_nCurPage;
    if (cur < 0 || page < 0)
        return;
    WaitCursor wait(m_frame);
    const std::string before = ExtensionOf(CurrentPath());
    // Positions count from 1: on the first page (index 0) "before" gives 1 and the other command
    // 2.
    const int position = page + (command == kThumbCmdPasteBefore ? 1 : 2);
    if (!PasteIntoCurrentEntry(m_hWnd, m_doc, m_frame, m_frame.pasteSource(), position))
        return;
    m_doc.m_nMarkEntry = m_doc.m_nMarkPage = -1;
    FollowExtension(before);
    if (CDIRavovDocView* list = m_frame.entryList())
        list->ReloadThumbnail(cur);
    // A full rebuild, because the pages behind the insertion have all moved to new indices.
    RebuildPageList();
}

// Common end of cutting and deleting, called once the file has already lost the pages. The count
// is lowered first, since the clamp and RebuildPageList depend on it: of 5 pages with the last one
// current (index 4), removing 2 leaves index 2.
void CDIRavovTPageView::AfterPagesRemoved(int removed, const std::string& before) {
    const int cur = m_doc.m_nCurEntry;
    PAGEENTRY& e = m_doc.entry(cur);
    e.nPages -= removed;
    m_doc.m_nCurPage = std::clamp(m_doc.m_nCurPage, 0, std::max(0, e.nPages - 1));
    m_doc.m_nMarkEntry = m_doc.m_nMarkPage = -1;
    FollowExtension(before);
    RebuildPageList();
    if (CDIRavovDocView* list = m_frame.entryList())
        list->ReloadThumbnail(cur);
    m_frame.PostMessage(WM_STATUSUPDATE);
}

// Moves the selected pages either to the system clipboard, which takes a single page, or into the
// document's clip file, which takes several. Every refusal comes before the entry's file is
// changed.
void CDIRavovTPageView::CutPages() {
    const int cur = m_doc.m_nCurEntry;
    std::vector<DWORD> pages = GetSelectedPages();
    if (cur < 0 || pages.empty())
        return;
    WaitCursor wait(m_frame);
    const bool system = m_frame.pasteSource() == kPasteSystemClipboard;
    if (system && pages.size() > 1) {
        m_frame.ReportMessage(2, 2020);
        return;
    }
    // An entry has to keep at least one page.
    if (int(pages.size()) >= m_doc.entry(cur).nPages) {
        m_frame.ReportMessage(2, 2018);
        return;
    }
    const std::string before = ExtensionOf(CurrentPath());
    if (system) {
        CDIB page;
        // A page that cannot reach the clipboard stays in the entry rather than being lost.
        if (!page.LoadDIBObject(CurrentPath().c_str(), int(pages[0])) ||
            !PutImageOnClipboard(m_hWnd, page, m_frame)) {
            m_frame.ReportMessage(2, 2019);
            return;
        }
    }
    // The 0 closes the list for TakePages, which gets no length; the number of pages is therefore
    // size() - 1 from here on.
    pages.push_back(0);
    char taken[MAX_PATH] = {};
    // The last argument tells cutting from copying: 1 takes the pages out of the entry, 0 as in
    // CopyPages leaves them there.
    if (!m_doc.TakePages(m_doc.entry(cur).szPath, pages.data(), taken, 1))
        return;
    if (system) {
        DeleteFile(taken);
    } else {
        // MoveFile does not overwrite, so the former clip file has to go first. If the move fails,
        // the temporary file is deleted instead of being left behind.
        DeleteFile(m_doc.m_szClipFile.c_str());
        if (!MoveFile(taken, m_doc.m_szClipFile.c_str()))
            DeleteFile(taken);
    }
    AfterPagesRemoved(int(pages.size()) - 1, before);
}

void CDIRavovTPageView::CopyPages() {
    const int cur = m_doc.m_nCurEntry;
    std::vector<DWORD> pages = GetSelectedPages();
    if (cur < 0 || pages.empty())
        return;
    WaitCursor wait(m_frame);
    if (m_frame.pasteSource() == kPasteSystemClipboard) {
        if (pages.size() > 1) {
            m_frame.ReportMessage(2, 2021);
            return;
        }
        CDIB page;
        if (!page.LoadDIBObject(CurrentPath().c_str(), int(pages[0]))) {
            m_frame.ReportMessage(4, page.GetErrorInformation());
            return;
        }
        PutImageOnClipboard(m_hWnd, page, m_frame);
        return;
    }
    // From here the pages go into the clip file. The entry keeps its pages, so neither the page
    // count nor the grid is refreshed.
    const std::string before = ExtensionOf(CurrentPath());
    DeleteFile(m_doc.m_szClipFile.c_str());
    pages.push_back(0);
    char taken[MAX_PATH] = {};
    if (!m_doc.TakePages(m_doc.entry(cur).szPath, pages.data(), taken, 0))
        return;
    if (!MoveFile(taken, m_doc.m_szClipFile.c_str()))
        DeleteFile(taken);
    FollowExtension(before);
}

void CDIRavovTPageView::DeletePages() {
    const int cur = m_doc.m_nCurEntry;
    std::vector<DWORD> pages = GetSelectedPages();
    if (cur < 0 || pages.empty())
        return;
    WaitCursor wait(m_frame);
    if (int(pages.size()) >= m_doc.entry(cur).nPages) {
        m_frame.ReportMessage(2, 2018);
        return;
    }
    // Asked after the checks, so the user is not made to confirm a deletion that would be refused.
    if (m_frame.ReportMessage(1, 2007) != IDYES)
        return;
    const std::string before = ExtensionOf(CurrentPath());
    pages.push_back(0);
    if (!m_doc.DeletePages(m_doc.entry(cur).szPath, pages.data()))
        return;
    AfterPagesRemoved(int(pages.size()) - 1, before);
}

DROPEFFECT CDIRavovTPageView::BeginDrag() {
    if (m_frame.handOverCommand() == 1 || m_doc.m_nCurEntry < 0)
        return DROPEFFECT_NONE;
    const std::vector<DWORD> pages = GetSelectedPages();
    if (pages.empty())
        return DROPEFFECT_NONE;
    // Dragging out all the pages would empty the entry if it ended as a move. Whether it will be a
    // move or a copy is not known yet, so both are refused.
    if (int(pages.size()) >= m_doc.entry(m_doc.m_nCurEntry).nPages) {
        m_frame.ReportMessage(2, 2019);
        return DROPEFFECT_NONE;
    }
    // The file number travels with the pages so that DropPages can tell whether they come from the
    // entry shown.
    const auto packed = PackPageDrag(pages, m_doc.entry(m_doc.m_nCurEntry).nFileNo);
    COleDataSource source;
    if (!OfferPageDrag(source, m_frame.pageFormat(), m_frame.pageOwnerFormat(),
                       {packed.begin(), packed.end()}))
        return DROPEFFECT_NONE;
    // Returns when the drag is over. A drop on this view has by then run DropPages, which does the
    // moving itself, so nothing is removed here for a move.
    const DROPEFFECT effect = source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE);
    m_frame.PostMessage(WM_STATUSUPDATE);
    m_frame.PostMessage(WM_STATUSUPDATE);
    return effect;
}

DROPEFFECT CDIRavovTPageView::DragEffect(const COleDataObject& data, DWORD keyState,
                                         CPoint point) const {
    // Pages go into the gaps between the pictures.
    if (!data.IsDataAvailable(m_frame.pageFormat()) || m_grid.ItemAt(point, itemCount()) >= 0)
        return DROPEFFECT_NONE;
    return (keyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

// Moves or copies pages within the current entry. The data is checked in full first; then the
// pages are copied into a temporary file and put in at the new place, and at the end count,
// current page and pictures are brought up to date.
BOOL CDIRavovTPageView::DropPages(const std::vector<std::uint8_t>& data, bool move, CPoint point) {
    const int cur = m_doc.m_nCurEntry;
    if (cur < 0)
        return FALSE;
    // The composite operation records no undo and leaves the page count to this view.
    struct UndoOff {
        CDIRavovDoc& doc;
        explicit UndoOff(CDIRavovDoc& d) : doc(d) { doc.m_bUndoOff = 1; }
        // The destructor switches undo back on at each of the many returns below.
        ~UndoOff() { doc.m_bUndoOff = 0; }
    } undoOff(m_doc);
    WaitCursor wait(m_frame);
    const std::optional<PageDrag> drag = UnpackPageDrag(data);
    if (!drag || drag->pages.empty())
        return FALSE;
    if (drag->fileNo != m_doc.entry(cur).nFileNo) {
        m_frame.ReportMessage(2, 2014);
        return FALSE;
    }
    // One page number beyond the entry's count refuses the whole drop before any file is touched.
    for (DWORD page : drag->pages)
        if (int(page) > m_doc.entry(cur).nPages)
            return FALSE;
    if (m_grid.ItemAt(point, itemCount()) >= 0)
        return FALSE;
    int position = DropPosition(m_grid.NearestLeft(point, itemCount()),
                                m_grid.NearestRight(point, itemCount()));
    // Positions count from 1, so 0 is free to mean that no gap was found at this point.
    if (position == 0) {
        m_frame.ReportMessage(2, 2006);
        return FALSE;
    }
    if (move) {
        // The insertion goes into a file that already lacks the moved pages, so the position has
        // to be counted there. Dropping page 1 ahead of page 4 means position 4 in the full file
        // but 3 in the rest.
        position = MovedDropPosition(position, drag->pages);
    } else {
        // Only a copy adds pages; a move leaves the count as it is and needs no check.
        if (m_doc.entry(cur).nPages + int(drag->pages.size()) > kMaxPages) {
            m_frame.ReportMessage(2, 2011);
            return FALSE;
        }
        m_frame.ShowMessage(m_frame.LoadText(2110), kBoxInformation);
    }
    std::vector<DWORD> list = drag->pages;
    list.push_back(0);
    const std::string before = ExtensionOf(CurrentPath());
    PAGEENTRY& e = m_doc.entry(cur);
    char taken[MAX_PATH] = {};
    // Copied out first: the pages leave their places only once the file holds them at the new
    // place, so a failed insertion loses nothing.
    if (!m_doc.TakePages(e.szPath, list.data(), taken, 0))
        return FALSE;
    bool done;
    if (move) {
        // The rest of the file without the moved pages, then the pages at their new place.
        char rest[MAX_PATH] = {}, result[MAX_PATH] = {};
        // Each step runs only if the one before it succeeded, and the entry's own file is written
        // by the last one alone. A failure earlier in the chain leaves it as it was.
        done = m_doc.MakeTempFile(rest) && m_doc.MakeTempFile(result) &&
               m_doc.m_image.TIFFDeletePage(e.szPath, list.data(), rest) &&
               m_doc.m_image.TIFFInsertFile(rest, DWORD(position), taken, result) &&
               ReplaceFileContent(result, e.szPath);
        if (!done)
            m_frame.ReportMessage(4, m_doc.m_image.GetErrorInformation());
        // A name is still empty when its file was not reached in the chain above; there is nothing
        // to delete then.
        for (const char* scratch : {rest, result})
            if (scratch[0] != '\0')
                DeleteFile(scratch);
    } else {
        done = m_doc.InsertFile(e.szPath, position, taken, 0, 1, 1);
    }
    DeleteFile(taken);
    if (!done)
        return FALSE;
    FollowExtension(before);
    CDIB counter;
    // The count is read from the finished file instead of being computed, and must be set before
    // the clamp below uses it.
    e.nPages = int(counter.GetTotalPage(e.szPath));
    // The first of the dropped pages becomes current: position 3 is index 2.
    m_doc.m_nCurPage = std::clamp(position - 1, 0, std::max(0, e.nPages - 1));
    // Undo steps kept for this file refer to its pages before the drop, which recorded none of its
    // own, so they may not be applied any more.
    for (auto& slot : m_doc.m_undo)
        if (slot.nFileNo == e.nFileNo)
            slot.bValid = 0;
    if (CDIRavovDocView* list = m_frame.entryList())
        list->ReloadThumbnail(cur);
    RebuildPageList();
    return TRUE;
}

DROPEFFECT CDIRavovTPageView::DropTarget::OnDragOver(CWnd*, COleDataObject* data, DWORD keys,
                                                     CPoint point) {
    return data ? m_view.DragEffect(*data, keys, point) : DROPEFFECT_NONE;
}

BOOL CDIRavovTPageView::DropTarget::OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect,
                                           CPoint point) {
    if (data == nullptr)
        return FALSE;
    // Tells pages from elsewhere, which get a message, from data that is simply unreadable, which
    // is refused silently.
    bool foreign = false;
    const auto bytes =
        ReadPageDrag(*data, m_view.m_frame.pageFormat(), m_view.m_frame.pageOwnerFormat(), foreign);
    if (!bytes) {
        if (foreign)
            m_view.m_frame.ReportMessage(2, 2014);
        return FALSE;
    }
    return m_view.DropPages(*bytes, effect == DROPEFFECT_MOVE, point);
}

// Scrolls while the pointer is within 17 pixels of the upper or lower edge, so pages can be
// dropped at places out of view. With a client height of 400, scrolling down begins at y 384.
DROPEFFECT CDIRavovTPageView::DropTarget::OnDragScroll(CWnd*, DWORD, CPoint point) {
    RECT client{};
    m_view.GetClientRect(&client);
    if (point.y > client.bottom - 17)
        m_view.ScrollBy(17);
    else if (point.y < 17)
        m_view.ScrollBy(-17);
    return DROPEFFECT_NONE;
}
