// CDIRavovTPageView: the right pane while thumbnails are shown. One picture per page of the
// current entry with the label "- n -", built only when it comes into view and kept per page;
// the user selects pages and rotates, inverts, cuts, copies, deletes or reorders them, and drags
// them onto other entries. The page data is the document's.
#pragma once

#include "VIEWER/Viewer/document.h"
#include "VIEWER/Viewer/page_drop.h"
#include "platform/mfc/geometry.h"
#include "platform/mfc/ole_drag.h"
#include "platform/mfc/wnd.h"

#include <array>
#include <vector>

class CMainFrame;

class CDIRavovTPageView : public CWnd {
public:
    CDIRavovTPageView(CDIRavovDoc& doc, CMainFrame& frame);
    ~CDIRavovTPageView() override;

    // Registers the view for drops once its window exists.
    void RegisterDropTarget();
    // One item per page of the current entry; the current page's selected and in view.
    void RebuildPageList();
    // Builds the pictures of the items in view that have none yet.
    void DrawVisibleThumbnails();
    // 1-based numbers of the selected pages, ascending.
    std::vector<DWORD> GetSelectedPages() const;
    // Selects the item (extend: toggles it, as with Ctrl); the current page follows.
    void ClickItem(int index, bool extend);
    void SelectAll();
    // Arrow keys, Home and End move the selection from page to page.
    BOOL PreTranslateMessage(MSG* msg) override;

    // Page commands on the selected pages.
    void RotatePages(UINT command);
    void InvertPages();
    void PastePage(UINT command);
    void CutPages();
    void CopyPages();
    void DeletePages();
    // The drag of the selected pages; the effect it ended with.
    DROPEFFECT BeginDrag();
    // Pages of the drag data dropped at a client point; TRUE when they were placed.
    BOOL DropPages(const std::vector<std::uint8_t>& data, bool move, CPoint point);
    DROPEFFECT DragEffect(const COleDataObject& data, DWORD keyState, CPoint point) const;

    int itemCount() const { return int(m_selected.size()); }
    int builtPictures() const { return int(m_images.size()) - 1; }
    const orvia::viewer::ThumbnailGrid& grid() const { return m_grid; }

protected:
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnContextMenu(CWnd* wnd, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    class DropTarget : public COleDropTarget {
    public:
        explicit DropTarget(CDIRavovTPageView& view) : m_view(view) {}
        DROPEFFECT OnDragOver(CWnd*, COleDataObject* data, DWORD keys, CPoint point) override;
        BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint point) override;
        DROPEFFECT OnDragScroll(CWnd*, DWORD keys, CPoint point) override;

    private:
        CDIRavovTPageView& m_view;
    };

    // The page image fitted into the picture box, composed on a cell; null on failure.
    HBITMAP ComposeThumbnail();
    void ClearCache();
    void FlushPictures();
    void ScrollBy(int dy);
    void EnsureVisible(int index);
    // After pages left the entry: the items, the current page and the pictures again.
    void AfterPagesRemoved(int removed, const std::string& before);
    void FollowExtension(const std::string& before);
    std::string CurrentPath() const;
    // After rotating or inverting the pages: the save into the work copy and their pictures.
    void SavedIntoWorkCopy(const std::vector<DWORD>& pages);

    CDIRavovDoc& m_doc;
    CMainFrame& m_frame;
    std::array<int, orvia::viewer::kMaxPages> m_cache{};
    std::vector<HBITMAP> m_images; // 0: the placeholder
    std::vector<bool> m_selected;
    orvia::viewer::ThumbnailGrid m_grid;
    DropTarget m_dropTarget{*this};
    BOOL m_bReady{FALSE};
    CPoint m_ptPress;
    bool m_bPressOnItem{false};
};
