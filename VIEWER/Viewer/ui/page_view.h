// CDIRavovFPageView: the right pane while a full-page display mode is shown. It sizes the
// current page by the display mode (fits, actual size, a zoom ratio), centres it, scrolls it
// when the user drags it, turns pages and zooms in steps, and carries out the page commands on
// the current page. The page image is the document's; the view keeps only its geometry. The
// pane has no scroll bars: dragging the page moves its scroll position.
#pragma once

#include "VIEWER/Viewer/document.h"
#include "platform/mfc/geometry.h"
#include "platform/mfc/scroll_view.h"
#include "platform/mfc/size.h"

#include <string>

class CMainFrame;

class CDIRavovFPageView : public CScrollView {
public:
    CDIRavovFPageView(CDIRavovDoc& doc, CMainFrame& frame);

    // Applies the pending rotation, measures the page and applies the display mode; FALSE when
    // there is no page or the mode could not be applied (the previous shown size stays).
    BOOL ShowCurrentPage();
    BOOL ApplyDisplayMode();
    // Previous or next page (21013, 21014, crossing into the neighbouring entry), go to page
    // (21015), previous or next entry (21016, 21017).
    void MovePage(UINT command);
    // Automatic page turning in the direction of the command (21013, 21014, 21016, 21017):
    // a page or entry each period until the user stops it or an end is reached.
    void AutoTurn(UINT command);
    bool autoTurning() const { return m_bAutoTurning != FALSE; }
    // Zoom in (21038) or out (21039) by the user's step; FALSE (ratio kept) when showing fails.
    BOOL StepZoom(UINT command);
    // Page commands on the current page; each writes the change into the entry's work copy.
    BOOL RotatePage(UINT command);
    BOOL InvertPage();
    void DeletePage();
    // Paste before (21001) or after (21002) the current page, cut and copy of the current page,
    // through the system clipboard (one image) or the page clipboard file, as the frame's paste
    // source says.
    void PastePage(UINT command);
    void CutPage();
    void CopyPage();

    // The name region takes the selection rectangle, in the page image's pixels.
    void StoreSelection();
    // Recomputes the name (1109) or code (1110) region's rectangle for the page as shown.
    void RefreshRegionRect(int id);
    // The selection rectangle goes (the selection tool was switched off).
    void ClearSelection();

    CSize shownSize() const { return m_sizeShown; }
    // The selection rectangle in shown-image pixels (empty without one).
    CRect selectionRect() const { return m_rcName; }
    CPoint imageOrigin() const { return m_ptOrigin; }
    CPoint scrollPosition() const { return GetScrollPosition(); }

protected:
    void OnDraw(CDC* dc) override;
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnContextMenu(CWnd* wnd, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    CRect MeasureClient() const;
    // Loads page `page` (0-based) of the current entry; on failure reports it, reloads the page
    // that was current and returns false.
    bool TurnTo(int page);
    // One step of automatic turning; sets the stop flag at an end.
    void TurnStep(UINT command);
    // The regions in shown pixels, checked against the shown image.
    void RefreshRegions();
    // The name region's rectangle from a selection drag at the client point.
    void DragSelection(CPoint point);
    // After a rotation or inversion of the page image: the entry's thumbnail and the save that
    // writes the page's pending edits into the work copy.
    void SaveIntoWorkCopy();
    // After a page operation that may have turned the work file into a TIFF file: the display
    // name takes the new extension.
    void FollowExtension(const std::string& before);
    // After the current entry's page count changed: the page to show, its thumbnail and the
    // pane.
    void ShowAfterPageChange();

    CDIRavovDoc& m_doc;
    CMainFrame& m_frame;
    int m_nRotationStep{0};
    CRect m_rcClient;
    CSize m_sizeImage;
    CSize m_sizeShown;
    CPoint m_ptOrigin;
    CPoint m_ptDragAnchor;
    BOOL m_bDragging{FALSE};
    // The resource module's cursors: over the page, while dragging it, with the selection tool.
    HCURSOR m_hIdleCursor{};
    HCURSOR m_hDragCursor{};
    HCURSOR m_hSelectCursor{};
    BOOL m_bRefitSuppressed{TRUE};
    BOOL m_bTurnStop{FALSE};
    BOOL m_bAutoTurning{FALSE};
    bool m_bShowing{false};
    // The name and code regions in shown-image pixels.
    CRect m_rcName;
    CRect m_rcCode;
};
