// CTelesendView: the right pane, the communication log list. It shows one folder at a time
// (its rows from the log list model), owns its own connection to the log database, the
// transfer worker, the tray icon and the reception notice with its sound.
#pragma once

#include "fax/app/log_connection.h"
#include "fax/app/log_list_model.h"
#include "fax/engine/fax_transfer.h"
#include "fax/telesend/list_view_ex.h"
#include "fax/telesend/menu_prompt.h"
#include "platform/mfc/image_list.h"

#include <functional>
#include <memory>
#include <string>

class CTelesendApp;
class CMainFrame;
class CFaxLogTreeView;
class TelesendCommands;

inline constexpr UINT WM_PCFAX_SEND_DOCUMENT = 0x533;

class CTelesendView : public CListViewEx {
public:
    CTelesendView(CTelesendApp& app, CMainFrame& frame);
    ~CTelesendView() override;

    CListCtrlEx& GetListCtrl() override { return m_rows; }
    void SetTree(CFaxLogTreeView* tree) { m_tree = tree; }

    // WM_CREATE's work once the window exists: the transfer starts (FALSE: it failed and the
    // frame is closed), the unread count is taken from it and the tables are opened.
    BOOL StartTransfer();
    // The first update: pictures, the command-line document, the tray icon.
    void OnInitialUpdate();
    // WM_DESTROY's work: widths kept, the worker stopped, rows and tray icon gone.
    void Shutdown();

    // Folder contents.
    void FillSentLog() { FillFolder(orvia::faxapp::kFolderSent); }
    void FillReceivedLog() { FillFolder(orvia::faxapp::kFolderReceived); }
    void FillOutbox() { FillFolder(orvia::faxapp::kFolderOutbox); }
    // A search-result folder's whole working table.
    void ShowResult(int folder);
    void BuildColumns();
    void SaveColumnWidths(int folder);
    void FreeAllRowItems();
    // Appends the row of one record of the folder shown (8001-8003), unsorted, and scrolls to it.
    void AddRowByKey(long key);
    // Re-reads an outbox job and shows its date and status anew; false when no row has the key.
    bool RefreshOutboxRow(long key);
    void SortByColumn(int column);
    void ApplySort(int column, int direction);
    int CountRecords(int folder) { return m_connection->CountRecords(folder); }
    // The Outbox count on its tree label.
    void RefreshOutboxCount();

    // Reception notice, unread counter and tray icon.
    void OnReceptionNotice(int newReception);
    void UpdateUnreadDisplay();
    long GetUnreadCount() const;
    void AddTrayIcon();
    void SetTrayIcon(bool newFax);
    void RemoveTrayIcon();
    int PlayReceptionSound();

    int GetFirstSelected() const;
    orvia::faxapp::LogListModel& Model() { return m_model; }
    orvia::faxapp::LogViewConnection& Connection() { return *m_connection; }
    CFaxTransfer* Transfer() { return m_transfer.get(); }
    // The log commands, once the transfer runs (null before and after).
    TelesendCommands* Commands() { return m_commands.get(); }
    // The folder shown (the tree's).
    int Folder() const;
    const std::string& CommandDocument() const { return m_commandDocument; }
    // How many folder fills ran (each lists its table anew).
    int Fills() const { return m_fills; }

    // The row's picture (the log list model's icon).
    class RowList : public CListCtrlEx {
    public:
        explicit RowList(CTelesendView& view) : m_view(view) {}
        int ItemImage(int item) const override;

    private:
        CTelesendView& m_view;
    };

    // The folder's context menu (7904-7906) at a screen point; none for other folders.
    void ShowContextMenu(POINT at);

protected:
    afx_msg void OnContextMenu(CWnd* from, CPoint at);
    afx_msg LRESULT OnInitMenuPopup(WPARAM menu, LPARAM);
    afx_msg LRESULT OnMenuSelect(WPARAM itemAndFlags, LPARAM menu);
    afx_msg LRESULT OnEnterIdle(WPARAM reason, LPARAM);
    // The context menu's commands: folder changes and the frame's log commands.
    afx_msg void OnMenuCommand(UINT id);
    void OnColumnClick(NMHDR* header, LRESULT* result);
    // The list keeps no rows of its own: it asks here for the cells it shows.
    void OnGetDispInfo(NMHDR* header, LRESULT* result);
    void OnDoubleClick(NMHDR* header, LRESULT* result);
    void OnBeginDrag(NMHDR* header, LRESULT* result);
    afx_msg LRESULT OnSendDocumentMsg(WPARAM, LPARAM);
    void OnHelpFinder();
    DECLARE_MESSAGE_MAP()

private:
    void FillFolder(int folder);
    void ShowRows();
    // The list follows the model's sort: the same rows stay selected and focused.
    void ReorderRows(const std::function<void()>& sort);
    int SlotOf(int folder) const;

    CTelesendApp& m_app;
    CMainFrame& m_frame;
    CMenuPrompt m_prompt{m_frame, CMenuPrompt::EmptyPrompt::Blank};
    CFaxLogTreeView* m_tree{};
    RowList m_rows{*this};
    std::unique_ptr<CFaxTransfer> m_transfer;
    std::unique_ptr<orvia::faxapp::LogViewConnection> m_connection;
    orvia::faxapp::LogListModel m_model;
    std::unique_ptr<TelesendCommands> m_commands;
    CImageList m_images;
    HICON m_trayNormal{};
    HICON m_trayNew{};
    bool m_trayAdded{false};
    std::string m_commandDocument;
    int m_commandDocumentKind{0};
    int m_fills{0};
};
