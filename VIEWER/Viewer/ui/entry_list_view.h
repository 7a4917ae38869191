// CDIRavovDocView: the entry list, the left pane. Each entry is a 137 x 137 thumbnail cell of
// its first page with its display name under it, built when the cell is first in view. The
// table operations are EntryList's; this window shows them and owns the thumbnails.
#pragma once

#include "VIEWER/Viewer/entry_list.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/ole_drag.h"
#include "platform/mfc/wnd.h"

#include <memory>
#include <string>
#include <vector>

class CMainFrame;

class CDIRavovDocView : public CWnd, public orvia::viewer::EntryListHost {
public:
    CDIRavovDocView(CDIRavovDoc& doc, orvia::viewer::DocumentHost& documentHost, CMainFrame& frame,
                    std::string workFolder, int startMode);
    ~CDIRavovDocView() override;

    orvia::viewer::EntryList& list() { return m_list; }
    // Scrolls the list so that the item is in view.
    void EnsureVisible(int index);
    // Selects an item the way a click does (extend: with Ctrl); -1 clears the selection.
    void ClickItem(int index, bool extend);
    static constexpr int kCell = 137;
    static constexpr int kFit = 130;
    static constexpr int kTextHeight = 18;
    static constexpr int kRow = kCell + kTextHeight + 8;

    // Builds the entry's thumbnail again from its work file (after its pages changed).
    void ReloadThumbnail(int entry);
    // Builds the entry's thumbnail from the document's working image.
    void UpdateThumbnailFromImage(int entry);
    // Empties the scratch image the thumbnails are made in.
    void ClearImage() { m_scratch.ClearDIBObject(); }
    // The item's picture index, 0 when there is no such item.
    int GetItemImage(int index) const;
    void SetCurrentItemText(const std::string& text) { SetItemText(m_doc.m_nCurEntry, text); }

    // EntryListHost.
    void InsertItem(int index, const std::string& text) override;
    void DeleteItem(int index) override;
    void SetItemImage(int index, int image) override;
    std::vector<int> SelectedItems() const override;
    void SelectItem(int index) override;
    void DeselectItem(int index) override;
    void RefreshThumbnails() override;
    void RemoveOwnedTempFile(int entry) override;
    void UpdateAllViews() override;
    void SetTitle(const std::string& title) override;
    void PostLoadFailure() override;
    void PostClose() override;
    void WriteImageFileDir(const std::string& path) override;
    void SetItemText(int index, const std::string& text) override;
    void PostZoomBoxUpdate() override;

    // Registers the list for drops of pages and files once its window exists.
    void RegisterDropTarget();
    // What a drag over the client point would do, and the drop there.
    DROPEFFECT DragEffect(const COleDataObject& data, DWORD keyState, CPoint point);
    BOOL Drop(const COleDataObject& data, DROPEFFECT effect, CPoint point);
    // The item whose icon or label is at the client point; -1 for none.
    int ItemAt(POINT point) const;
    std::string ItemText(int index) const;
    // Drags the selected entries out as files; the effect the drop chose.
    DROPEFFECT BeginDrag();

protected:
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnContextMenu(CWnd* wnd, CPoint point);
    // The list scrolls by whole cells; cells, clicks and thumbnails follow the offset.
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg LRESULT OnOpenFiles(WPARAM count, LPARAM paths);
    afx_msg LRESULT OnLoadFailure(WPARAM, LPARAM);
    // The print dialog over the current entry's pages, then the job.
    afx_msg void OnFilePrint();
    // The document's Save of the current entry (the frame carries it out).
    afx_msg void OnFileSave();
    DECLARE_MESSAGE_MAP()

private:
    struct Item {
        std::string text;
        int image{0};
        bool selected{false};
    };
    RECT CellRect(int index) const;
    class DropTarget : public COleDropTarget {
    public:
        explicit DropTarget(CDIRavovDocView& view) : m_view(view) {}
        DROPEFFECT OnDragOver(CWnd*, COleDataObject* data, DWORD keys, CPoint point) override {
            return data ? m_view.DragEffect(*data, keys, point) : DROPEFFECT_NONE;
        }
        void OnDragLeave(CWnd*) override { m_view.SetDropHighlight(-1); }
        BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint point) override {
            return data ? m_view.Drop(*data, effect, point) : FALSE;
        }
        DROPEFFECT OnDragScroll(CWnd*, DWORD, CPoint point) override {
            m_view.DragScroll(point);
            return DROPEFFECT_NONE;
        }

    private:
        CDIRavovDocView& m_view;
    };
    void SetDropHighlight(int index);
    void DragScroll(CPoint point);
    void ScrollBy(int dy);
    // A composed thumbnail of the scratch image's zoomed copy; null on failure.
    HBITMAP Compose(int pages);
    void ClearImages();

    CDIRavovDoc& m_doc;
    CMainFrame& m_frame;
    orvia::viewer::EntryList m_list;
    std::vector<Item> m_items;
    std::vector<HBITMAP> m_images; // 0: the placeholder
    CDIB m_scratch;
    int m_bThumbnailsShown{0};
    int m_nScrollY{0}; // pixels scrolled down
    int m_nDropHighlight{-1};
    int m_nDragSource{-1};
    bool m_bDroppedOnSelf{false};
    CPoint m_ptPress;
    bool m_bPressOnItem{false};
    DropTarget m_dropTarget{*this};
};
