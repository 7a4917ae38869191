// CFaxLogTreeView: the left pane, the folders of the communication log as a small fixed tree.
// It holds the folder being shown, fills the list when the user picks another folder, shows
// the unread and outbox counts on two labels and hosts the folders of the last search.
#pragma once

#include "fax/telesend/menu_prompt.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/geometry.h"

class CTelesendView;
class CMainFrame;

class CFaxLogTreeView : public CWnd {
public:
    CFaxLogTreeView(CMainFrame& frame, CTelesendView& list) : m_frame(frame), m_list(list) {}

    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id, LPVOID param = nullptr) override;
    // The four fixed items, their counts; expansion locked.
    void OnInitialUpdate();

    // Only 8002 and 8003 carry a count: "Name (n)" in bold, or the plain name for 0.
    BOOL SetItemCount(int folder, long count);
    // Selects the first visible item of the folder (8000: the root, not selected); null when none.
    HTREEITEM SelectFolder(int folder);
    void AddResultFolder(int folder);
    void RemoveFolder(int folder);

    int CurrentFolder() const { return m_currentFolder; }
    // The frame's folder commands set it before they select the item.
    void SetCurrentFolder(int folder) { m_currentFolder = folder; }
    CTreeCtrl& GetTreeCtrl() { return m_tree; }
    // The label of a folder's item ("" when there is none).
    std::string ItemLabel(int folder);
    bool ItemBold(int folder);

    // The folder menu at a screen point: 7907 for the root, 106 for another folder, none while
    // "Find Result" is selected.
    void ShowContextMenu(int x, int y);

    static constexpr UINT kTreeId = 1;

protected:
    // A right click selects the item under it, then opens the folder menu there.
    afx_msg void OnContextMenu(CWnd* from, CPoint at);
    afx_msg LRESULT OnInitMenuPopup(WPARAM menu, LPARAM);
    afx_msg LRESULT OnMenuSelect(WPARAM itemAndFlags, LPARAM menu);
    afx_msg LRESULT OnEnterIdle(WPARAM reason, LPARAM);
    afx_msg void OnFolderCommand(UINT id);
    afx_msg void OnSize(UINT type, int cx, int cy);
    void OnSelChanged(NMHDR* header, LRESULT* result);
    void OnItemExpanding(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    HTREEITEM InsertFolder(int folder, HTREEITEM parent);
    HTREEITEM FindItem(int folder);

    CMainFrame& m_frame;
    CTelesendView& m_list;
    CMenuPrompt m_prompt{m_frame, CMenuPrompt::EmptyPrompt::ShowRest};
    CTreeCtrl m_tree;
    int m_currentFolder{0};
    int m_expansionLocked{0};
    HTREEITEM m_receivedItem{};
    HTREEITEM m_outboxItem{};
};
