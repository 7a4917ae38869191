// The full-page view: display modes, drawing, drag scrolling, page turning, zoom steps and the
// page commands on the current page.
#include "VIEWER/Viewer/ui/page_view.h"

#include "VIEWER/Viewer/dib_block.h"
#include "VIEWER/Viewer/file_replace.h"
#include "VIEWER/Viewer/ui/app_dialogs.h"
#include "VIEWER/Viewer/ui/command_ids.h"
#include "VIEWER/Viewer/ui/entry_list_view.h"
#include "VIEWER/Viewer/ui/main_frame.h"
#include "VIEWER/Viewer/ui/page_clipboard.h"
#include "VIEWER/Viewer/view_geometry.h"
#include "imaging/pictlib/packed_dib.h"
#include "platform/base/files.h"
#include "platform/base/memory.h"
#include "platform/gdi/packed_dib.h"
#include "platform/mfc/app.h"
#include "platform/mfc/clipboard.h"
#include "platform/mfc/cursor.h"
#include "platform/mfc/dc.h"
#include "platform/mfc/msgmap_mouse.h"
#include "platform/mfc/window_dc.h"
#include "platform/window/mouse.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace orvia::viewer;

namespace {

// Shows the document's current page in a scrolling pane and runs the page commands on it. A
// command changes the entry, page or pending edits in the shared document, loads or alters the
// page image and then calls ShowCurrentPage, which does not load anything itself. That call
// applies the pending rotation, measures the pane, sets the display mode's size and origin and
// updates the scroll bars; OnDraw paints from these values. Selections are kept in image
// coordinates and converted to view rectangles whenever the shown size changes.
constexpr UINT kCmdPreviousPage = 21013, kCmdNextPage = 21014, kCmdGotoPage = 21015,
               kCmdPreviousEntry = 21016, kCmdNextEntry = 21017, kCmdRotateQuarter = 21042,
               kCmdRotateThreeQuarters = 21044, kCmdPasteBefore = 21001,
               kCmdAutomaticTurning = 21061;
// Serves both as the width of the band along the pane's edges and as the distance scrolled per
// mouse move in it.
constexpr int kEdge = 17;

// The pane's background around the page.
constexpr COLORREF kBackground = RGB(180, 180, 180);

} // namespace

BEGIN_MESSAGE_MAP(CDIRavovFPageView, CScrollView)
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_CONTEXTMENU()
ON_WM_TIMER()
END_MESSAGE_MAP()

CDIRavovFPageView::CDIRavovFPageView(CDIRavovDoc& doc, CMainFrame& frame)
    : m_doc(doc), m_frame(frame),
      m_hIdleCursor(LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(137))),
      m_hDragCursor(LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(138))),
      m_hSelectCursor(LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(168))) {}

// Before the window exists the result is empty, which ShowCurrentPage takes as nothing to show.
CRect CDIRavovFPageView::MeasureClient() const {
    RECT r{};
    if (m_hWnd)
        GetClientRect(&r);
    return CRect(r);
}

// Needs the page image already loaded. During a scan it goes on without a current entry or page,
// which is why the index checks are repeated further down before the entry and page tables are
// used.
BOOL CDIRavovFPageView::ShowCurrentPage() {
    const int cur = m_doc.m_nCurEntry, page = m_doc.m_nCurPage;
    if (!m_doc.m_bScanBusy && (cur < 0 || page < 0))
        return FALSE;
    WaitCursor wait(m_frame);
    CDIB& image = m_doc.m_image;
    image.SetZoomMode(m_doc.m_nZoomMode);
    // The loaded image must get its stored rotation once only. The rotated entry and page record
    // for which page this was done, so showing the same page again does not turn it further; code
    // that loads an image sets the entry to -1 to have it done anew.
    if (cur >= 0 && page >= 0 && page < kMaxPages &&
        (m_doc.m_nRotatedEntry != cur || m_doc.m_nRotatedPage != page)) {
        if (int turns = m_doc.entry(cur).abRotate[page]; turns != 0)
            image.Rotate(turns);
        m_nRotationStep = 0;
        m_doc.m_nRotatedEntry = cur;
        m_doc.m_nRotatedPage = page;
    }
    m_rcClient = MeasureClient();
    if (m_rcClient.Width() == 0 || m_rcClient.Height() == 0)
        return FALSE;
    // Taken after the rotation, so the fit and the page table both use the size of the turned
    // page.
    m_sizeImage = image.GetDIBSize();
    if (cur >= 0 && page >= 0 && page < kMaxPages) {
        PAGEINFO& info = m_doc.m_pages[std::size_t(page)];
        info.nWidth = m_sizeImage.cx;
        info.nHeight = m_sizeImage.cy;
        DWORD length = 0;
        image.GetDocument(length);
        info.nDocLength = std::int32_t(length);
        info.resolution = image.GetDIBResolution();
    }
    // A failure does not end the call: the scroll sizes and the redraw still follow, with the last
    // size that worked, and the result goes to the caller.
    BOOL result = ApplyDisplayMode();
    {
        // The scroll bars this shows or hides change the pane's size: that only recentres.
        m_bShowing = true;
        SetScrollSizes(MM_TEXT, m_sizeShown);
        m_bShowing = false;
    }
    Invalidate();
    // Posted, not sent, so the zoom box is updated after the current command has returned.
    m_frame.PostMessage(WM_ZOOMBOXUPDATE, 0, reinterpret_cast<LPARAM>(&m_doc));
    return result;
}

// Works out the shown size from the display mode and gives it to the image. The size and origin
// members change only on success, so after an error they still describe the last good display.
BOOL CDIRavovFPageView::ApplyDisplayMode() {
    CDIB& image = m_doc.m_image;
    const int mode = m_doc.m_nViewMode;
    const RESOLUTION resolution = image.GetDIBResolution();
    // The allowance depends on the size shown so far, which m_sizeShown still holds at this point.
    FitClient fit = ScrollBarAllowance(mode, m_sizeImage, m_rcClient.Size(), m_sizeShown);
    if (fit.applied) {
        m_rcClient.right = m_rcClient.left + fit.client.cx;
        m_rcClient.bottom = m_rcClient.top + fit.client.cy;
        // The pane is about to change size because of its scroll bars; this makes OnSize recentre
        // the page instead of starting another fit.
        m_bRefitSuppressed = TRUE;
    }
    CSize shown;
    if (IsFitMode(mode)) {
        CRect area = m_rcClient;
        int done = mode == kModeFitWindow  ? image.FitWindow(area)
                   : mode == kModeFitWidth ? image.FitWidth(area)
                                           : image.FitHeight(area);
        if (!done) {
            m_frame.ReportMessage(4, image.GetErrorInformation());
            return FALSE;
        }
        // The ratio is worked back from the size the image chose for the fit, so the zoom figure
        // matches what is on screen.
        FitRatio ratio = RatioOfFit(m_sizeImage, image.GetShowDIBSize(), resolution);
        if (!ratio.valid)
            return FALSE;
        shown = ratio.shown;
        m_doc.m_nZoomPercent = ratio.ratio;
        // A capped ratio no longer agrees with the fit just made, so the image is set again to the
        // limited size.
        if (ratio.capped)
            image.SetZoom(shown);
    } else {
        if (mode == kModeActualSize)
            m_doc.m_nZoomPercent = 100;
        // In zoom mode the percentage is the one already in the document; actual size has just set
        // it to 100.
        shown = ShownSizeAtRatio(m_sizeImage, m_doc.m_nZoomPercent, resolution);
        if (!image.SetZoom(shown)) {
            m_frame.ReportMessage(4, image.GetErrorInformation());
            return FALSE;
        }
    }
    m_sizeShown = shown;
    // Centring needs the new shown size, and the region rectangles need it too, so both follow the
    // assignment.
    m_ptOrigin = CentringOrigin(m_rcClient.Size(), m_sizeShown);
    RefreshRegions();
    return TRUE;
}

void CDIRavovFPageView::OnDraw(CDC* dc) {
    // The device context is in the page's scroll coordinates.
    const CSize total = GetTotalSize();
    const CRect client = MeasureClient();
    const CPoint scroll = GetScrollPosition();
    // Covers the pane or the whole scrolled page, whichever is larger in each direction, so no
    // strip beside a small page stays unpainted.
    const CRect all(scroll.x, scroll.y, scroll.x + std::max<LONG>(client.Width(), total.cx),
                    scroll.y + std::max<LONG>(client.Height(), total.cy));
    dc->FillSolidRect(&all, kBackground);
    // A page shown at its own size, or stretched as it is drawn, has no zoomed copy.
    if (m_doc.m_image.GetDIBAddress() == nullptr || m_sizeShown.cx == 0)
        return;
    m_doc.m_image.ShowDIB(dc, m_ptOrigin);
    // The frames belong to the marked page alone; on other pages drawing ends here.
    if (m_doc.m_nMarkEntry != m_doc.m_nCurEntry || m_doc.m_nMarkPage != m_doc.m_nCurPage)
        return;
    const std::pair<const CRect*, COLORREF> frames[] = {{&m_rcName, RGB(255, 0, 0)},
                                                        {&m_rcCode, RGB(0, 0, 255)}};
    for (const auto& [rect, colour] : frames) {
        if (rect->IsRectEmpty())
            continue;
        // The rectangles are relative to the page's corner. With the origin at x = 40, a left edge
        // of 10 is drawn at 50.
        CRect shownAt(rect->left + m_ptOrigin.x, rect->top + m_ptOrigin.y,
                      rect->right + m_ptOrigin.x, rect->bottom + m_ptOrigin.y);
        CBrush brush(colour);
        FrameRect(dc->m_hDC, &shownAt, static_cast<HBRUSH>(brush.m_hObject));
    }
}

void CDIRavovFPageView::RefreshRegions() {
    RefreshRegionRect(kSelectRectangle);
    RefreshRegionRect(kSelectRectangle + 1);
}

// Rebuilds one view rectangle from its stored region, so a selection keeps its place on the page
// when the zoom changes. kSelectRectangle stands for region 0 and m_rcName, the next number for
// region 1 and m_rcCode; other numbers are ignored.
void CDIRavovFPageView::RefreshRegionRect(int id) {
    if (id != kSelectRectangle && id != kSelectRectangle + 1)
        return;
    const std::size_t i = std::size_t(id - kSelectRectangle);
    CRect& rect = i == 0 ? m_rcName : m_rcCode;
    const PAGEREGION& region = m_doc.m_regions[i];
    rect = ImageToViewRect(CRect(region.rect), m_sizeImage, m_sizeShown, region.resolution,
                           m_doc.m_image.GetDIBResolution());
    m_doc.m_bRegionValid[i] = CheckRegionRect(rect, m_sizeShown);
    Invalidate(FALSE);
}

// Turns the pointer position into a rectangle whatever the direction of the drag. From an anchor
// at (120, 80) to a point at (60, 200) the corners become (60, 80) and (120, 200); with the origin
// at (20, 0) the stored rectangle runs from (40, 80) to (100, 200).
void CDIRavovFPageView::DragSelection(CPoint point) {
    const CPoint scroll = GetScrollPosition();
    const CPoint at(point.x + scroll.x, point.y + scroll.y);
    CRect r(std::min(m_ptDragAnchor.x, at.x), std::min(m_ptDragAnchor.y, at.y),
            std::max(m_ptDragAnchor.x, at.x), std::max(m_ptDragAnchor.y, at.y));
    r.OffsetRect(-m_ptOrigin.x, -m_ptOrigin.y);
    m_rcName = r;
    m_doc.m_bRegionValid[0] = CheckRegionRect(m_rcName, m_sizeShown);
}

void CDIRavovFPageView::OnSize(UINT type, int cx, int cy) {
    // The scroll bars first follow the new size; a bar that comes or goes sends a size of its
    // own, which recentres the page instead of fitting it again.
    CScrollView::OnSize(type, cx, cy);
    // Only a resize from outside fits the page again. In the zoom modes, or when the scroll bars
    // caused the message, the shown size stays and the page is just centred.
    if (!m_bShowing && !m_bRefitSuppressed && IsFitMode(m_doc.m_nViewMode)) {
        ShowCurrentPage();
        // ShowCurrentPage may have set the flag again; left set, it would make the next real
        // resize skip its fit.
        m_bRefitSuppressed = FALSE;
        return;
    }
    m_rcClient = MeasureClient();
    m_ptOrigin = CentringOrigin(m_rcClient.Size(), m_sizeShown);
    Invalidate();
    m_bRefitSuppressed = FALSE;
}

void CDIRavovFPageView::OnLButtonDown(UINT flags, CPoint point) {
    // The keys scroll the page the user clicked.
    SetFocus();
    const CPoint scroll = GetScrollPosition();
    CPoint at(point.x + scroll.x, point.y + scroll.y);
    // Only a press on the page starts a drag; a press beside it leaves nothing to scroll by.
    m_bDragging = at.x >= m_ptOrigin.x && at.y >= m_ptOrigin.y &&
                  at.x <= m_ptOrigin.x + m_sizeShown.cx && at.y <= m_ptOrigin.y + m_sizeShown.cy;
    if (!m_bDragging)
        return;
    // The anchor is in scroll coordinates, not pane coordinates; both scrolling and selecting in
    // OnMouseMove depend on that.
    m_ptDragAnchor = at;
    // With the mouse captured, moves and the release arrive even when the pointer has left the
    // pane.
    SetCapture(m_hWnd);
    // Holding Ctrl makes the rectangle tool scroll instead. A real selection first ties the mark
    // to this page, which the move and release handlers check before they touch the rectangle.
    if (m_doc.m_nSelectTool == kSelectRectangle && !(flags & MK_CONTROL)) {
        m_doc.m_nMarkEntry = m_doc.m_nCurEntry;
        m_doc.m_nMarkPage = m_doc.m_nCurPage;
    }
}

void CDIRavovFPageView::OnMouseMove(UINT flags, CPoint point) {
    const bool selecting = m_doc.m_nSelectTool == kSelectRectangle && !(flags & MK_CONTROL);
    SetCursor(selecting ? m_hSelectCursor : (flags & MK_LBUTTON) ? m_hDragCursor : m_hIdleCursor);
    if (!m_bDragging || !(flags & MK_LBUTTON))
        return;
    if (!selecting) {
        // Keeps the grabbed spot under the pointer. With the page scrolled to 100 and pressed at
        // 50, the anchor is 150; moving the pointer to 30 scrolls to 120.
        ScrollToPosition(CPoint(m_ptDragAnchor.x - point.x, m_ptDragAnchor.y - point.y));
        return;
    }
    // Near an edge of a page larger than the pane, the selection scrolls the page along.
    const CRect client = MeasureClient();
    CPoint scroll = GetScrollPosition();
    if (m_sizeShown.cx > client.Width())
        scroll.x += point.x > client.right - kEdge ? kEdge : point.x < kEdge ? -kEdge : 0;
    if (m_sizeShown.cy > client.Height())
        scroll.y += point.y > client.bottom - kEdge ? kEdge : point.y < kEdge ? -kEdge : 0;
    // Must come before DragSelection, which reads the scroll position again to find where the
    // pointer now is on the page.
    ScrollToPosition(scroll);
    if (m_doc.m_nMarkEntry == m_doc.m_nCurEntry && m_doc.m_nMarkPage == m_doc.m_nCurPage)
        DragSelection(point);
    Invalidate(FALSE);
}

// The selection reaches the document only here; during the drag just the view rectangle and its
// valid flag change. The last point is taken in first, as the release may come without a move
// before it.
void CDIRavovFPageView::OnLButtonUp(UINT flags, CPoint point) {
    if (m_bDragging && m_doc.m_nSelectTool == kSelectRectangle && !(flags & MK_CONTROL) &&
        m_doc.m_nMarkEntry == m_doc.m_nCurEntry && m_doc.m_nMarkPage == m_doc.m_nCurPage) {
        DragSelection(point);
        StoreSelection();
        Invalidate(FALSE);
    }
    if (m_doc.m_nSelectTool == 0)
        SetCursor(m_hIdleCursor);
    m_bDragging = FALSE;
    ReleaseCapture();
}

// Stores the rectangle in image coordinates together with the image's resolution, the two values
// RefreshRegionRect needs to rebuild it at another zoom.
void CDIRavovFPageView::StoreSelection() {
    PAGEREGION& region = m_doc.m_regions[0];
    region.rect = ViewToImageRect(m_rcName, m_sizeImage, m_sizeShown);
    region.resolution = m_doc.m_image.GetDIBResolution();
    m_doc.m_bRegionValid[0] = TRUE;
}

// Empties the stored regions as well as the view rectangles; otherwise the next RefreshRegions
// would bring the old frames back.
void CDIRavovFPageView::ClearSelection() {
    m_rcName.SetRectEmpty();
    m_rcCode.SetRectEmpty();
    for (PAGEREGION& region : m_doc.m_regions)
        region.rect = RECT{};
    Invalidate(FALSE);
}

void CDIRavovFPageView::OnContextMenu(CWnd*, CPoint point) {
    m_frame.TrackContextMenu(point.x, point.y, 221);
}

BOOL CDIRavovFPageView::StepZoom(UINT command) {
    // The profile is the user's to edit: a step outside 1..100 is taken at the nearest end.
    const int delta = std::clamp(GetDispMagniDelta(), 1, 100);
    // Set before the page is shown, since a fit mode would replace the stepped percentage with its
    // own.
    m_doc.m_nViewMode = kModeZoom;
    const int before = m_doc.m_nZoomPercent;
    m_doc.m_nZoomPercent = StepZoomRatio(before, int(command), delta);
    if (ShowCurrentPage())
        return TRUE;
    // The page could not be shown at the new ratio, so the figure goes back to the previous one.
    m_doc.m_nZoomPercent = before;
    return FALSE;
}

// Loads another page of the current entry without drawing it. If that fails, the error is reported
// and the old page is loaded again, so the image and the current page still agree when false comes
// back.
bool CDIRavovFPageView::TurnTo(int page) {
    const int cur = m_doc.m_nCurEntry, old = m_doc.m_nCurPage;
    m_doc.m_nCurPage = page;
    // A freshly loaded image has no rotation yet. This holds for the old page as well when it is
    // reloaded below.
    m_doc.m_nRotatedEntry = -1;
    // Pages count from 0 in the document and from 1 in the file: page 4 here is loaded as number
    // 5.
    if (m_doc.m_image.LoadDIBObject(m_doc.entry(cur).szPath, page + 1))
        return true;
    m_frame.ReportMessage(4, m_doc.m_image.GetErrorInformation());
    m_doc.m_nCurPage = old;
    m_doc.m_image.LoadDIBObject(m_doc.entry(cur).szPath, old + 1);
    return false;
}

void CDIRavovFPageView::MovePage(UINT command) {
    const int cur = m_doc.m_nCurEntry, page = m_doc.m_nCurPage;
    if (cur < 0 || cur >= m_doc.m_nEntryCount || page < 0)
        return;
    // In automatic mode the command starts the turning loop instead of a single step; going to a
    // chosen page is always a single step.
    if (m_doc.m_nTurnMode == kCmdAutomaticTurning && command != kCmdGotoPage) {
        AutoTurn(command);
        return;
    }
    WaitCursor wait(m_frame);
    CDIRavovDocView* list = m_frame.entryList();
    const int pages = m_doc.entry(cur).nPages;
    switch (command) {
    case kCmdPreviousPage:
        if (page > 0) {
            // The result can be ignored: after a failure the old page is loaded again, and that is
            // what gets shown.
            TurnTo(page - 1);
            ShowCurrentPage();
        } else if (cur > 0 && list) {
            // Going back from an entry's first page leads to the last page of the entry before.
            // With 5 pages there, page 4 is set before the click selects that entry, and the flag
            // accompanies it.
            m_doc.m_bKeepPage = 1;
            m_doc.m_nCurPage = m_doc.entry(cur - 1).nPages - 1;
            list->ClickItem(cur - 1, false);
        }
        break;
    case kCmdNextPage:
        if (page + 1 < pages) {
            TurnTo(page + 1);
            ShowCurrentPage();
        } else if (cur + 1 < m_doc.m_nEntryCount && list) {
            list->ClickItem(cur + 1, false);
        }
        break;
    case kCmdGotoPage: {
        CGotoPageDlg dialog(this);
        dialog.m_nPageCount = pages;
        dialog.m_nPage = UINT(page + 1);
        if (dialog.DoModal() != IDOK)
            break;
        // The dialog counts from 1 and a number past the end means the last page: 12 in an entry
        // of 8 pages gives page 7.
        const int target = std::min(int(dialog.m_nPage), pages) - 1;
        if (target != page && TurnTo(target))
            ShowCurrentPage();
        break;
    }
    case kCmdPreviousEntry:
        if (cur > 0 && list)
            list->ClickItem(cur - 1, false);
        break;
    case kCmdNextEntry:
        if (cur + 1 < m_doc.m_nEntryCount && list)
            list->ClickItem(cur + 1, false);
        break;
    default:
        break;
    }
}

// Expects the edit to be recorded in the entry and applied to the image already. The thumbnail is
// taken from that image, so it needs no reload.
void CDIRavovFPageView::SaveIntoWorkCopy() {
    // The page image already shows the change; the entry's first page is its thumbnail.
    const int cur = m_doc.m_nCurEntry;
    if (m_doc.m_nCurPage == 0)
        if (CDIRavovDocView* list = m_frame.entryList())
            list->UpdateThumbnailFromImage(cur);
    m_frame.SavePendingIntoWorkCopy(cur);
}

BOOL CDIRavovFPageView::RotatePage(UINT command) {
    const int cur = m_doc.m_nCurEntry, page = m_doc.m_nCurPage;
    if (cur < 0 || page < 0 || page >= kMaxPages || command < kCmdRotateQuarter ||
        command > kCmdRotateThreeQuarters)
        return FALSE;
    // A rectangle drawn before the turn no longer matches the page, so the mark is dropped.
    m_doc.m_nMarkEntry = m_doc.m_nMarkPage = -1;
    Invalidate(FALSE);
    // The three rotate commands have consecutive numbers and give 1, 2 or 3 quarter turns: 21042
    // gives 1 and 21044 gives 3.
    m_nRotationStep = int(command - kCmdRotateQuarter) + 1;
    PAGEENTRY& e = m_doc.entry(cur);
    // Adds to the turns still pending and keeps the sum within 0 to 3: 3 pending and 2 new make 5,
    // stored as 1.
    e.abRotate[page] = std::uint8_t((e.abRotate[page] + m_nRotationStep) % 4);
    e.dwFlags |= kEntryRotated;
    // Only the new step is applied, as the shown image has the earlier turns in it.
    // ShowCurrentPage finds the page recorded as rotated and does not add the stored total again.
    m_doc.m_image.Rotate(m_nRotationStep);
    SaveIntoWorkCopy();
    return ShowCurrentPage();
}

BOOL CDIRavovFPageView::InvertPage() {
    const int cur = m_doc.m_nCurEntry, page = m_doc.m_nCurPage;
    if (cur < 0 || page < 0 || page >= kMaxPages)
        return FALSE;
    PAGEENTRY& e = m_doc.entry(cur);
    e.abInvert[page] = e.abInvert[page] ? 0 : 1;
    // Set but not cleared when a page is turned back, because other pages of the entry may still
    // be inverted.
    if (e.abInvert[page])
        e.dwFlags |= kEntryInverted;
    m_doc.m_image.Invert();
    SaveIntoWorkCopy();
    return ShowCurrentPage();
}

void CDIRavovFPageView::DeletePage() {
    const int cur = m_doc.m_nCurEntry, page = m_doc.m_nCurPage;
    if (cur < 0 || page < 0)
        return;
    PAGEENTRY& e = m_doc.entry(cur);
    // An entry keeps at least one page; removing its last one is refused before the user is asked.
    if (e.nPages <= 1) {
        m_frame.ReportMessage(2, 2018);
        return;
    }
    if (m_frame.ReportMessage(1, 2015) != IDYES)
        return;
    WaitCursor wait(m_frame);
    const std::string before = ExtensionOf(e.szPath);
    // The list holds page numbers counted from 1 and ends with a 0.
    const DWORD pages[] = {DWORD(page + 1), 0};
    if (!m_doc.DeletePages(e.szPath, pages))
        return;
    // Compared with the old count, so it comes before the decrement. Deleting page 4 of 5 moves to
    // page 3; deleting page 2 stays at 2, where the following page now is.
    if (page == e.nPages - 1)
        m_doc.m_nCurPage = page - 1;
    --e.nPages;
    FollowExtension(before);
    ShowAfterPageChange();
}

void CDIRavovFPageView::FollowExtension(const std::string& before) {
    if (CDIRavovDocView* list = m_frame.entryList())
        list->list().FollowExtension(m_doc.m_nCurEntry, before);
}

// Call this after the entry's file and the current page are both up to date. It loads the page
// afresh, then renews the entry's thumbnail and the display; if the load fails, both are left as
// they were.
void CDIRavovFPageView::ShowAfterPageChange() {
    const int cur = m_doc.m_nCurEntry;
    m_doc.m_nMarkEntry = m_doc.m_nMarkPage = -1;
    // Another page may now have the same number, and without this it would pass for one already
    // rotated.
    m_doc.m_nRotatedEntry = -1;
    if (!m_doc.m_image.LoadDIBObject(m_doc.entry(cur).szPath, m_doc.m_nCurPage + 1)) {
        m_frame.ReportMessage(4, m_doc.m_image.GetErrorInformation());
        return;
    }
    if (CDIRavovDocView* list = m_frame.entryList())
        list->ReloadThumbnail(cur);
    ShowCurrentPage();
}

void CDIRavovFPageView::PastePage(UINT command) {
    const int cur = m_doc.m_nCurEntry, page = m_doc.m_nCurPage;
    if (cur < 0 || page < 0)
        return;
    WaitCursor wait(m_frame);
    PAGEENTRY& e = m_doc.entry(cur);
    const std::string before = ExtensionOf(e.szPath);
    // Positions count from 1. On page 2, the third one, pasting before gives position 3 and
    // pasting after gives position 4.
    const int position = page + (command == kCmdPasteBefore ? 1 : 2);
    if (!PasteIntoCurrentEntry(m_hWnd, m_doc, m_frame, m_frame.pasteSource(), position))
        return;
    FollowExtension(before);
    // After a paste behind the page this is the first new page; after a single page pasted before
    // it, this is the page that was shown. The count limits it to the last page.
    m_doc.m_nCurPage = std::min(page + 1, e.nPages - 1);
    ShowAfterPageChange();
}

void CDIRavovFPageView::CutPage() {
    const int cur = m_doc.m_nCurEntry, page = m_doc.m_nCurPage;
    if (cur < 0 || page < 0)
        return;
    PAGEENTRY& e = m_doc.entry(cur);
    if (e.nPages <= 1) {
        m_frame.ReportMessage(2, 2018);
        return;
    }
    WaitCursor wait(m_frame);
    const std::string before = ExtensionOf(e.szPath);
    // Read once, so the clipboard step and the later handling of the taken file follow the same
    // choice.
    const bool system = m_frame.pasteSource() == kPasteSystemClipboard;
    // A page that cannot reach the clipboard stays in the entry rather than being lost.
    // The page goes as it is shown, pending rotation and inversion applied.
    if (system && !PutImageOnClipboard(m_hWnd, m_doc.m_image, m_frame)) {
        m_frame.ReportMessage(2, 2019);
        return;
    }
    const DWORD pages[] = {DWORD(page + 1), 0};
    char taken[MAX_PATH] = {};
    // The last argument 1 takes the page out of the entry, which the lower page count below
    // reflects; CopyPage passes 0 and leaves the count alone.
    if (!m_doc.TakePages(e.szPath, pages, taken, 1))
        return;
    if (system) {
        // The system clipboard already has the image, so the file with the taken page is not
        // needed.
        DeleteFile(taken);
    } else {
        // MoveFile does not replace an existing file, so the earlier clipboard file has to go
        // first.
        DeleteFile(m_doc.m_szClipFile.c_str());
        if (!MoveFile(taken, m_doc.m_szClipFile.c_str()))
            DeleteFile(taken);
    }
    if (page == e.nPages - 1)
        m_doc.m_nCurPage = page - 1;
    --e.nPages;
    FollowExtension(before);
    ShowAfterPageChange();
}

void CDIRavovFPageView::CopyPage() {
    const int cur = m_doc.m_nCurEntry, page = m_doc.m_nCurPage;
    if (cur < 0 || page < 0)
        return;
    WaitCursor wait(m_frame);
    PAGEENTRY& e = m_doc.entry(cur);
    if (m_frame.pasteSource() == kPasteSystemClipboard) {
        // The page as it is shown, with its pending rotation and inversion.
        if (!PutImageOnClipboard(m_hWnd, m_doc.m_image, m_frame))
            m_frame.ReportMessage(2, 2019);
        // The system clipboard gets the image in memory; the entry's file is read only for the
        // page clipboard file below.
        return;
    }
    const std::string before = ExtensionOf(e.szPath);
    DeleteFile(m_doc.m_szClipFile.c_str());
    const DWORD pages[] = {DWORD(page + 1), 0};
    char taken[MAX_PATH] = {};
    if (!m_doc.TakePages(e.szPath, pages, taken, 0))
        return;
    FollowExtension(before);
    // If the move fails, the taken copy is deleted so that no temporary file is left behind.
    if (!MoveFile(taken, m_doc.m_szClipFile.c_str()))
        DeleteFile(taken);
}
