// CMainFrame: telesend's one top-level window, of the class "TELESENDMAINR7Q" by which linkhost
// and a second telesend find it. A splitter holds the folder tree and the log list; the frame
// takes linkhost's notices, a second instance's messages, the transfer worker's requests and
// log changes and the tray icon's clicks, and runs the folder switch and the close procedure.
#pragma once

#include "fax/engine/transfer_host.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/image_list.h"
#include "platform/mfc/splitter.h"
#include "platform/mfc/status_bar.h"
#include "platform/mfc/toolbar.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class CTelesendApp;
class CTelesendView;
class CFaxLogTreeView;

inline constexpr const char* kTelesendFrameClass = "TELESENDMAINR7Q";
inline constexpr UINT WM_FAXNOTICE_RECEIVE = 0x8010;
inline constexpr UINT WM_FAXNOTICE_SENDRESULT = 0x8011;
inline constexpr UINT WM_PCFAX_CHECK_SENDING = 0x6BD;
inline constexpr UINT WM_PCFAX_TRAYNOTIFY = 0x4D0;

// Commands the frame handles.
inline constexpr UINT kCmdShowSent = 7000, kCmdShowReceived = 7001, kCmdShowOutbox = 7002;
inline constexpr UINT kCmdExit = 7017, kCmdTrayExit = 1004, kCmdTrayShow = 1005,
                      kCmdTrayStartAtLogOn = 1095, kCmdAbout = 57664;

class CMainFrame : public CFrameWnd, public orvia::faxengine::TransferHost {
public:
    explicit CMainFrame(CTelesendApp& app);
    ~CMainFrame() override;

    // Registers the class, creates the window at its saved place, the bars, the splitter with
    // both panes, starts the transfer and shows the start folder.
    BOOL CreateFrame();
    // Publishes the window in the instance block (state 2), then shows it.
    void ActivateFrame(int show);

    // The keyboard filter: keys the log has no use for are swallowed.
    BOOL PreTranslateMessage(MSG* msg) override;
    // Routed commands of the panes' menus and keys.
    void ExecuteCommand(int command);
    // A log command of the menus (7003-7023).
    void RunLogCommand(int command);
    // Whether a command of the menus can run now (the folder shown, its rows and selection, the
    // transfer's state).
    bool CommandEnabled(int command);
    void ShowFolderMenus();
    void SetStatusText(const std::string& text);
    // The close procedure: a question when jobs wait or a transfer runs; false when the user
    // kept the program.
    bool CloseProcedure();
    // The send command for a document (connected by the send dialog's owner); the document
    // is kept either way.
    void SendDocument(const std::string& path);
    std::function<void(const std::string&)> onSendDocument;
    const std::string& LastDocumentToSend() const { return m_lastDocument; }

    CTelesendView& View() { return *m_view; }
    CFaxLogTreeView& Tree() { return *m_tree; }
    CStatusBar& StatusBar() { return m_statusBar; }
    bool HiddenInTray() const { return m_hiddenInTray; }
    int MenuFolder() const { return m_menuFolder; }
    // Status panes 6637, 6620 and 6621 from the transfer state and the list.
    void UpdateStatusPanes();
    long CurrentJob() const { return m_currentJob; }
    // The command whose help F1 shows while its question box is open; 0 otherwise.
    void SetHelpContext(int command) { m_helpContext = command; }
    // The topic of F1 and of the help command: the open question's, else the shown folder's.
    DWORD HelpTopic() const;

    // TransferHost.
    LRESULT SendRequest(WPARAM wParam, void* record) override;
    void PumpMessages() override;
    void PostLogChanged(WPARAM wParam, LPARAM lParam) override;
    orvia::faxengine::TransferSettings LoadSettings() override;
    CFaxDevice& Device() override;
    void ShowMessage(const std::string& text) override;
    void ReportDatabaseError(int context, long number, const std::string& text) override;
    void SetCurrentJob(long key) override { m_currentJob = key; }
    void ChangeUnreadCount(int delta) override;
    void MarkBackupOnClose() override;
    void SetSending(bool sending) override { m_sending = sending; }
    void ShowReceivedDocument(const std::string& viewer, const std::string& path) override;
    std::optional<bool> PrinterHasJobs(const std::string& printer) override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg void OnClose();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg LRESULT OnFaxNoticeReceive(WPARAM, LPARAM);
    afx_msg LRESULT OnFaxNoticeSendResult(WPARAM, LPARAM);
    afx_msg LRESULT OnCheckSending(WPARAM, LPARAM);
    afx_msg LRESULT OnInstanceCommand(WPARAM, LPARAM);
    afx_msg LRESULT OnInstanceActivate(WPARAM, LPARAM);
    afx_msg LRESULT OnLogChanged(WPARAM, LPARAM);
    afx_msg LRESULT OnTransferRequest(WPARAM, LPARAM);
    afx_msg LRESULT OnTrayNotify(WPARAM, LPARAM);
    afx_msg LRESULT OnInitMenuPopup(WPARAM, LPARAM);
    afx_msg LRESULT OnSetMessageString(WPARAM id, LPARAM text);
    afx_msg LRESULT OnSysCommand(WPARAM, LPARAM);
    afx_msg LRESULT OnWorkerMessage(WPARAM, LPARAM);
    afx_msg LRESULT OnWorkerDatabaseError(WPARAM, LPARAM);
    afx_msg LRESULT OnWorkerShowDocument(WPARAM, LPARAM);
    afx_msg LRESULT OnReadSettings(WPARAM, LPARAM);
    void OnShowSent() { ExecuteCommand(int(kCmdShowSent)); }
    void OnShowReceived() { ExecuteCommand(int(kCmdShowReceived)); }
    void OnShowOutbox() { ExecuteCommand(int(kCmdShowOutbox)); }
    void OnExit() { CloseProcedure(); }
    void OnTrayShow();
    void OnTrayStartAtLogOn();
    void OnAbout();
    void OnLogCommand(UINT id);
    afx_msg LRESULT OnHelpInfo(WPARAM, LPARAM);
    void OnHelp();
    void OnHelpFinder();
    DECLARE_MESSAGE_MAP()

private:
    int m_helpContext{0};
    void RecalcLayout();
    void SwitchFolder(int folder);
    void ShowTrayMenu();
    void SetListFont();

    CTelesendApp& m_app;
    std::unique_ptr<CFaxLogTreeView> m_tree;
    std::unique_ptr<CTelesendView> m_view;
    CSplitterWnd m_splitter;
    CStatusBar m_statusBar;
    CToolBar m_toolBar;
    CImageList m_toolImages;
    CFont m_listFont;
    int m_closing{0};
    bool m_hiddenInTray{false};
    int m_menuFolder{8000};
    std::atomic<bool> m_sending{false};
    long m_currentJob{0};
    std::string m_lastDocument;
    DWORD m_uiThread;
};
