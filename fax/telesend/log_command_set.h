// The log commands of telesend's windows in one place: the record actions, the search, the
// send command, the frame's row and database commands, the find command and log printing, each
// bound to the program's dialogs. The view owns one once its database connection is open.
#pragma once

#include "fax/app/device_access.h"
#include "fax/app/find_command.h"
#include "fax/app/log_commands.h"
#include "fax/app/log_print.h"
#include "fax/telesend/progress_dialog.h"
#include "fax/telesend/send_dialog.h"

#include <memory>
#include <optional>
#include <vector>

class CTelesendApp;
class CTelesendView;
class CMainFrame;
class CListCtrl;

// The list control's rows as the record actions see them.
class ListRowSelection : public orvia::faxapp::LogRowSelection {
public:
    explicit ListRowSelection(CListCtrl& list) : m_list(list) {}
    bool IsSelected(int row) const override;
    void SetSelected(int row, bool selected) override;
    void RowRemoved(int row) override;

private:
    CListCtrl& m_list;
};

class TelesendCommands {
public:
    TelesendCommands(CTelesendApp& app, CMainFrame& frame, CTelesendView& view);
    ~TelesendCommands();
    TelesendCommands(const TelesendCommands&) = delete;
    TelesendCommands& operator=(const TelesendCommands&) = delete;

    // A frame command of the log (7003-7023): false when it is not one of these.
    bool Execute(int command);
    int SendDocument(const char* path) { return m_send.SendDocument(path); }
    bool SendRunning() const { return m_send.Running(); }
    BOOL IsJobBeingSent(int row) { return m_send.IsJobBeingSent(row); }

    orvia::faxapp::LogRecordActions& Actions() { return m_actions; }
    orvia::faxapp::FaxDialTables& Tables() { return m_tables; }
    orvia::faxapp::FaxDeviceAccess& DeviceAccess() { return m_access; }
    // What the send dialog asks of the device and the other windows.
    SendDialogServices SendServices();
    // The user drags the selected rows out of the list (LVN_BEGINDRAG).
    void BeginDrag();
    // The program's own format of dragged log rows, on the clipboard too.
    UINT DragFormat() const { return m_dragFormat; }

private:
    void exportCsv();
    void printLog();
    void find();
    std::optional<orvia::faxapp::DESTCHOICE> chooseDestination(CWnd* owner);
    int modal(CDialog& dialog);
    void putDragDataOnClipboard(const std::vector<BYTE>& data);

    UINT m_dragFormat;
    CTelesendApp& m_app;
    CMainFrame& m_frame;
    CTelesendView& m_view;
    ListRowSelection m_selection;
    orvia::faxapp::LogSearch m_search;
    orvia::faxapp::LogRecordActions m_actions;
    orvia::faxapp::FaxDialTables m_tables;
    orvia::faxapp::FaxDeviceAccess m_access;
    orvia::faxapp::SendCommand m_send;
    orvia::faxapp::LogCommands m_commands;
    orvia::faxapp::FindCommand m_find;
    orvia::faxapp::LogPrinter m_printer;
    CFaxProgressDlg m_progress;
    bool m_viewerStarted{false};
};
