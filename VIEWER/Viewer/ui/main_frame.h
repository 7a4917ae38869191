// CMainFrame: the Viewer's one top-level window, of the class "WKTPCFAXVwR7Q" that other
// programs look for. It holds the document, the status bar and a splitter with the entry list
// on the left and the page on the right, takes the files another program hands over
// (WM_COPYDATA), routes the file commands and runs the close sequence.
#pragma once

#include "VIEWER/Viewer/command_line.h"
#include "VIEWER/Viewer/document.h"
#include "VIEWER/Viewer/file_commands.h"
#include "VIEWER/Viewer/messages.h"
#include "VIEWER/Viewer/ui/scan_control.h"
#include "VIEWER/Viewer/ui/toolbars.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/splitter.h"
#include "platform/mfc/status_bar.h"

#include <memory>
#include <string>
#include <vector>

class CDIRavovDocView;
class CDIRavovFPageView;
class CDIRavovTPageView;
class CPageScopeDlg;

namespace orvia::viewer {

inline constexpr const char* kFrameClass = "WKTPCFAXVwR7Q";
inline constexpr UINT WM_ZOOMBOXUPDATE = 0x1501;
inline constexpr UINT WM_STATUSUPDATE = 0x1504;
inline constexpr UINT kCmdScan = 21079;
// Where cut, copy and paste of pages go: the page clipboard file or the system clipboard.
inline constexpr int kPastePageFile = 21081;
inline constexpr int kPasteSystemClipboard = 21082;

// What the application hands the frame at start.
struct FrameStart {
    std::string workFolder;
    int startMode{START_NONE};
    int handOverCommand{0};
    CViewerCommandLineInfo* commandLine{};
    // Makes the scan library's scan control; without one the scan command is disabled.
    ScanControlFactory scanControl{};
};

} // namespace orvia::viewer

class CMainFrame : public CFrameWnd,
                   public orvia::viewer::DocumentHost,
                   public orvia::viewer::FileCommandsHost,
                   public orvia::viewer::MessageOutput {
public:
    explicit CMainFrame(orvia::viewer::FrameStart start);
    ~CMainFrame() override;

    // Registers the window class, creates the window (hidden), its menu, status bar and panes.
    BOOL CreateFrame();

    CDIRavovDoc& document() { return m_doc; }
    CDIRavovDocView* entryList() { return m_listView.get(); }
    CDIRavovFPageView* pageView() { return m_pageView.get(); }
    CDIRavovTPageView* thumbnailView() { return m_thumbView.get(); }
    int handOverCommand() const { return m_start.handOverCommand; }
    // The registered format of dragged pages.
    UINT pageFormat() const { return m_cfPage; }
    // The registered format of the mark of the process the dragged pages come from.
    UINT pageOwnerFormat() const { return m_cfPageOwner; }
    int pasteSource() const { return m_nPasteSource; }
    CStatusBar& statusBar() { return m_wndStatusBar; }
    CMainToolBar& mainToolBar() { return m_wndToolBar; }
    CPageToolBar& pageToolBar() { return m_wndPageBar; }
    // Shows the current page at the ratio (display mode 0); the previous ratio stays when the
    // page cannot be shown so.
    void ApplyZoomRatio(int ratio);
    // Enabled and checked state of each toolbar button, by the menus' rules.
    void UpdateToolbars();
    // The state of a command: whether the frame rules on it, enabled, checked (-1: no mark).
    struct CommandState {
        bool known{false};
        bool enabled{false};
        int checked{-1};
    };
    CommandState StateOf(UINT id) const;
    orvia::viewer::ViewerMessages& messages() { return m_messages; }
    orvia::viewer::FileCommands& fileCommands() { return *m_commands; }

    // Services for the views.
    void RemoveOwnedTempFile(int entry);
    // The save bracket around a view's automatic save of an entry: before it (`done` FALSE) the
    // entry's save asks no name and the save takes the whole entry; after it the name question
    // comes back for an entry with an auxiliary file and the whole-entry answer is cleared.
    void MarkFileSaving(BOOL done, int entry);
    // A rotation's or inversion's save: with work copies off, the Save command sent to the
    // entry list inside the bracket writes the entry's pending edits into its work copy only.
    void SavePendingIntoWorkCopy(int entry);
    void UpdateAllViews();
    void SetDocumentTitle(const std::string& title);
    void RestoreListPane();
    // Shows the first pop-up of menu resource `menuId` at the screen point; its commands come
    // to the frame.
    void TrackContextMenu(int x, int y, UINT menuId);
    // Opens the command line's files (the entry list's first update).
    void OpenPendingFiles();

    // DocumentHost.
    int ReportMessage(int category, DWORD code) override;
    int ShowMessage(const std::string& text, UINT type) override;
    int ReportFormatted(int category, DWORD code,
                        std::initializer_list<std::string> values) override;
    std::string LoadText(UINT id) override;
    void RebuildPageList() override;
    bool SaveEntry(int position) override;
    void UpdateThumbnailFromImage(int entry) override;
    void ReloadThumbnail(int entry) override;
    void ShowCurrentPage() override;
    void UpdateViews() override { UpdateAllViews(); }
    bool EditDocumentNote(std::string& note) override;
    // Pending rotations and inversions of every entry are forgotten.
    void ClearPendingFlags();
    // FileCommandsHost.
    bool SaveAs() override;
    void ClearViews() override;
    // MessageOutput.
    int Box(HWND owner, const std::string& text, const std::string& caption, UINT type) override;

protected:
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnClose();
    afx_msg BOOL OnCopyData(CWnd* from, COPYDATASTRUCT* data);
    afx_msg LRESULT OnErrorReport(WPARAM code, LPARAM);
    afx_msg LRESULT OnZoomBoxUpdate(WPARAM, LPARAM);
    afx_msg LRESULT OnStatusUpdate(WPARAM, LPARAM);
    afx_msg LRESULT OnInitMenuPopup(WPARAM menu, LPARAM);
    afx_msg void OnFileOpen();
    afx_msg void OnFileSave();
    afx_msg void OnOutsideEditor();
    afx_msg void OnOcr();
    afx_msg void OnSupportPage();
    afx_msg void OnHelpContents();
    afx_msg void OnHelpTopic();
    afx_msg LRESULT OnHelpInfo(WPARAM, LPARAM);
    afx_msg void OnFileSaveAs();
    afx_msg void OnInsertFiles();
    afx_msg void OnCloseEntry();
    afx_msg void OnRemoveEntries();
    afx_msg void OnApplyEdits();
    afx_msg void OnListOnly();
    afx_msg void OnPagesOnly();
    afx_msg void OnAppExit();
    afx_msg void OnAppAbout();
    afx_msg void OnInsertPosition(UINT id);
    afx_msg void OnDisplayMode(UINT id);
    afx_msg void OnZoomStep(UINT id);
    afx_msg void OnMovePage(UINT id);
    afx_msg void OnRotate(UINT id);
    afx_msg void OnInvert();
    afx_msg void OnDeletePage();
    afx_msg void OnUndo();
    afx_msg void OnPasteSource(UINT id);
    afx_msg void OnPaste(UINT id);
    afx_msg void OnCut();
    afx_msg void OnCopy();
    afx_msg void OnPagesToNewEntry();
    afx_msg void OnJoinEntries();
    afx_msg void OnUndo0();
    afx_msg void OnReduction(UINT id);
    afx_msg void OnFitLargePages();
    afx_msg void OnTurnMode(UINT id);
    afx_msg void OnSelectionTool(UINT id);
    afx_msg void OnToggleBar(UINT id);
    afx_msg void OnDisplaySettings();
    afx_msg void OnDocumentBlock();
    afx_msg void OnFilePrint();
    afx_msg void OnSendMail() { SendMail(false); }
    afx_msg void OnSendMailPdf() { SendMail(true); }
    afx_msg void OnPrintFit(UINT id);
    afx_msg void OnZoomBoxChoice();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    afx_msg void OnScan();
    afx_msg void OnCopySelection();
    afx_msg void OnNewEntryFromSelection();
    afx_msg LRESULT OnScanPage(WPARAM, LPARAM path);
    afx_msg LRESULT OnScanEnd(WPARAM result, LPARAM path);
    DECLARE_MESSAGE_MAP()

private:
    void RecalcLayout();
    // A selection rectangle drawn on the shown page.
    bool HasSelectionRectangle() const;
    // The selection rectangle of the shown page cut out of the page image into `cut`, at the
    // page's resolution. Without a selection the user is told and the selection goes (None);
    // Failed when the cut could not become an image (its error is in `cut`).
    enum class SelectionCut { None, Failed, Made };
    SelectionCut CutSelection(CDIB& cut);
    // The close sequence up to the window's end; false when the user kept the Viewer open.
    bool ConfirmClose();
    bool HasEntries() const { return m_doc.m_nEntryCount > 0; }
    bool HasCurrentPage() const {
        return HasEntries() && m_doc.m_nCurEntry >= 0 && m_doc.m_nCurPage >= 0;
    }
    // Grays every item of the pop-up whose command has no handler here.
    void DisableUnhandled(HMENU menu);
    // Makes the page pane the active one (the page commands act there).
    void ActivatePagePane();
    bool ThumbnailsShown() const { return m_thumbView != nullptr; }
    // Thumbnails shown with at least one page selected.
    bool HasThumbnailSelection() const;
    // Exchanges the right pane's view when the display mode crosses between the full-page
    // modes and the thumbnails.
    void SwitchRightPane(int mode);
    // The configured OCR program's path, empty when none is set.
    std::string OcrProgram() const;
    // Deletes the OCR work files this run made.
    void RemoveOcrFiles();
    // 0 the whole entry, 1 the selected thumbnails or the shown page, -1 cancelled.
    int ChooseSaveScope();
    // The page-scope question of a dialog: `allQuestion` when only the whole entry can be
    // chosen, `eitherQuestion` when the selection or the shown page can be too. An entry of one
    // page is whole without a question.
    int ChooseScope(CPageScopeDlg& dialog, UINT allQuestion, UINT eitherQuestion);
    // Send Mail: the current entry as the attachment of a new message, in its own format or as
    // PDF, through the mail system.
    void SendMail(bool pdf);
    // The Creator field of the PDF files the Viewer writes.
    static std::string PdfCreator();
    // Save As of the current entry; true when the entry now lives in the chosen file.
    bool RunSaveAs();
    void AdoptSavedFile(int entry, const std::string& target);
    // The file chosen in the open dialog titled by `title`, or empty.
    std::string ChooseFile(UINT title, DWORD flags);

    orvia::viewer::FrameStart m_start;
    int m_nFitChoice{21076};
    int m_nTurnMode{21060};
    int m_nSelectTool{21100};
    int m_nInsertPosition{orvia::viewer::kInsertAfter};
    int m_nPasteSource{orvia::viewer::kPasteSystemClipboard};
    int m_nCloseCounter{0};
    std::string m_caption;
    CDIRavovDoc m_doc;
    orvia::viewer::ViewerMessages m_messages;
    CSplitterWnd m_wndSplitter;
    CStatusBar m_wndStatusBar;
    CMainToolBar m_wndToolBar;
    CPageToolBar m_wndPageBar;
    std::unique_ptr<CDIRavovDocView> m_listView;
    std::unique_ptr<CDIRavovFPageView> m_pageView;
    std::unique_ptr<CDIRavovTPageView> m_thumbView;
    UINT m_cfPage{0};
    UINT m_cfPageOwner{0};
    std::unique_ptr<orvia::viewer::FileCommands> m_commands;
    std::vector<std::string> m_ocrFiles;
    std::unique_ptr<orvia::viewer::ScanControl> m_scan;
    // From the scan command until its end notice was handled.
    int m_bScanRequested{0};
    // A close that came during the scan: it is carried out once the scan has ended.
    int m_bCloseAfterScan{0};
    // The scan switched the right pane from the thumbnails to the page.
    int m_bReturnToThumbs{0};

    void StartScan();

public:
    bool scanRequested() const { return m_bScanRequested != 0; }
};
