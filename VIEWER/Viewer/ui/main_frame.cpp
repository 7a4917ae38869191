// The main frame: creation, layout, hand-over of files, commands and the close sequence.
#include "VIEWER/Viewer/ui/main_frame.h"

#include "VIEWER/Viewer/file_replace.h"
#include "VIEWER/Viewer/hand_over.h"
#include "VIEWER/Viewer/message_table.h"
#include "VIEWER/Viewer/ui/app_dialogs.h"
#include "VIEWER/Viewer/ui/command_ids.h"
#include "VIEWER/Viewer/ui/entry_list_view.h"
#include "VIEWER/Viewer/ui/page_view.h"
#include "VIEWER/Viewer/ui/thumbnail_view.h"
#include "VIEWER/Viewer/view_geometry.h"
#include "platform/base/files.h"
#include "platform/mfc/app.h"
#include "platform/mfc/file_dialog.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/ole_drag.h"
#include "platform/mfc/resources.h"
#include "platform/window/menu.h"

#include <cstring>

using namespace orvia::viewer;

namespace {

// The frame takes menu commands, window messages and file lists from other programs and passes
// them to the list view, the page or thumbnail view and the FileCommands object. These work on the
// one document, m_doc, and the frame afterwards refreshes the status bar or the views where
// needed. CreateFrame must have succeeded before commands arrive, because several handlers use
// m_commands and m_listView untested. The right pane holds either m_pageView or m_thumbView, and
// SwitchRightPane exchanges them, so page commands first look at which pointer is set. Closing
// goes through OnClose and ConfirmClose, which may still refuse.
constexpr UINT kCopyDataFiles = 1;
// Upper limit for a block taken by OnCopyData: a 4-byte count, then kMaxEntries path fields of
// fixed size.
constexpr std::size_t kCopyDataSize = 4 + kMaxEntries * kHandedPathSize; // 26,004 bytes
constexpr const char* kBarStateSection = "UserDefault\\ToolBarState";
// The position in this array is the pane number used with SetPaneText: OnStatusUpdate writes panes
// 1 to 4, so reordering the ids would move the texts.
const UINT kIndicators[] = {ID_SEPARATOR, 106, 107, 101, 108};

} // namespace

// A range entry catches each id between its two ends. The constants of a range must therefore stay
// together, with no other command's id among them. Some handlers also use the id itself as a
// value, as OnDisplayMode does with the view mode.
BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_SIZE()
ON_WM_CLOSE()
ON_WM_COPYDATA()
ON_MESSAGE(WM_USER + 1, OnErrorReport)
ON_MESSAGE(WM_ZOOMBOXUPDATE, OnZoomBoxUpdate)
ON_MESSAGE(WM_STATUSUPDATE, OnStatusUpdate)
ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopup)
ON_COMMAND(kIdOpen, OnFileOpen)
ON_COMMAND(kIdFileSave, OnFileSave)
ON_COMMAND(kIdFileSaveAs, OnFileSaveAs)
ON_COMMAND(kIdOutsideEditor, OnOutsideEditor)
ON_COMMAND(kIdOcr, OnOcr)
ON_COMMAND(kIdSupportPage, OnSupportPage)
ON_COMMAND(57666, OnHelpContents)
ON_COMMAND(1053, OnHelpTopic)
ON_MESSAGE(WM_HELP, OnHelpInfo)
ON_COMMAND(kIdInsertFiles, OnInsertFiles)
ON_COMMAND(kIdCloseEntry, OnCloseEntry)
ON_COMMAND(kIdRemoveEntries, OnRemoveEntries)
ON_COMMAND(kIdRemoveEntries2, OnRemoveEntries)
ON_COMMAND(kIdApplyEdits, OnApplyEdits)
ON_COMMAND(kIdApplyEdits2, OnApplyEdits)
ON_COMMAND(kIdListOnly, OnListOnly)
ON_COMMAND(kIdPagesOnly, OnPagesOnly)
ON_COMMAND(kIdExit, OnAppExit)
ON_COMMAND(kIdAbout, OnAppAbout)
ON_COMMAND_RANGE(kInsertBefore, kInsertAfter, OnInsertPosition)
ON_COMMAND_RANGE(kModeFitWindow, kModeThumbnails, OnDisplayMode)
ON_COMMAND_RANGE(kCmdZoomIn, kCmdZoomOut, OnZoomStep)
ON_COMMAND_RANGE(kIdPreviousPage, kIdNextEntry, OnMovePage)
ON_COMMAND_RANGE(kIdRotateQuarter, kIdRotateThreeQuarters, OnRotate)
ON_COMMAND(kIdInvert, OnInvert)
ON_COMMAND(kIdDeletePage, OnDeletePage)
ON_COMMAND(kIdUndo, OnUndo)
ON_COMMAND_RANGE(kPastePageFile, kPasteSystemClipboard, OnPasteSource)
ON_COMMAND_RANGE(kIdPasteBefore, kIdPasteAfter, OnPaste)
ON_COMMAND(kIdCut, OnCut)
ON_COMMAND(kIdCopy, OnCopy)
ON_COMMAND(kIdPagesToNewEntry, OnPagesToNewEntry)
ON_COMMAND(kIdJoinEntries, OnJoinEntries)
ON_COMMAND(kIdUndo0, OnUndo0)
ON_COMMAND_RANGE(kIdPlainReduction, kIdGreyReduction, OnReduction)
ON_COMMAND(kIdFitLargePages, OnFitLargePages)
ON_COMMAND_RANGE(kIdManualTurning, kIdAutomaticTurning, OnTurnMode)
ON_COMMAND_RANGE(kIdSelectArea, kIdBrowse, OnSelectionTool)
ON_COMMAND_RANGE(kIdToolBar, kIdToolBar, OnToggleBar)
ON_COMMAND_RANGE(kIdPageToolBarToggle, kIdPageToolBarToggle, OnToggleBar)
ON_CBN_SELCHANGE(kIdZoomBox, OnZoomBoxChoice)
ON_COMMAND(kIdDisplaySettings, OnDisplaySettings)
ON_COMMAND(kIdDocumentBlock, OnDocumentBlock)
ON_COMMAND(kIdPrint, OnFilePrint)
ON_COMMAND(kCmdScan, OnScan)
ON_COMMAND(kIdCopySelection, OnCopySelection)
ON_COMMAND(kIdNewEntryFromSelection, OnNewEntryFromSelection)
ON_MESSAGE(WM_SCANPAGE, OnScanPage)
ON_MESSAGE(WM_SCANEND, OnScanEnd)
ON_COMMAND(kIdSendMail, OnSendMail)
ON_COMMAND(kIdSendMailPdf, OnSendMailPdf)
ON_COMMAND_RANGE(kIdPrintFitted, kIdPrintActual, OnPrintFit)
END_MESSAGE_MAP()

CMainFrame::CMainFrame(FrameStart start)
    : m_start(std::move(start)), m_doc(*this), m_messages(*this) {
    // Any value but the two page-turn modes is manual turning.
    if (CWinApp* app = AfxGetApp())
        m_nTurnMode = int(app->GetProfileInt("UserDefault", "DispTurnMode", 0));
    if (m_nTurnMode != kIdManualTurning && m_nTurnMode != kIdAutomaticTurning)
        m_nTurnMode = kIdManualTurning;
    // The document keeps its own copy of the mode, so both members have to be changed together.
    m_doc.m_nTurnMode = m_nTurnMode;
    if (CWinApp* app = AfxGetApp())
        m_doc.m_nPrintFitSize = app->GetProfileInt("UserDefault", "PrintFitSize", 1) != 0 ? 1 : 0;
}

CMainFrame::~CMainFrame() {
    // The fax program's block is cleared for the next Viewer it starts.
    ClearHandOver();
    RemoveOcrFiles();
    // The command object was built on the list and its view, so it goes before them.
    m_commands.reset();
    m_listView.reset();
    m_thumbView.reset();
    m_pageView.reset();
}

// Builds from the outside in: window class, frame, bars, panes, then the objects that work on the
// panes. Each step needs the window or object made before it. A failing step returns FALSE at once
// and leaves the later members unset; a missing menu or accelerator table is tolerated.
BOOL CMainFrame::CreateFrame() {
    // The class other programs find us by: the frame class under our own name.
    WNDCLASS wc{};
    if (!GetClassInfo(nullptr, "AfxFrameOrView", &wc))
        return FALSE;
    wc.lpszClassName = kFrameClass;
    // The result is not tested here; without a registered class the Create below fails and ends
    // the start.
    RegisterClass(&wc);
    m_caption = LoadText(3000);
    // Windows gives the same format number to each program that registers the same name, so the
    // name, not the number, is what has to stay unchanged for exchanging pages between running
    // Viewers.
    m_cfPage = RegisterClipboardFormat("Zevio32 Page");
    m_cfPageOwner = RegisterClipboardFormat("Zevio32 Page Owner");
    if (!Create(kFrameClass, m_caption.c_str(), WS_OVERLAPPEDWINDOW))
        return FALSE;
    if (HMENU menu = LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(210)))
        ::SetMenu(m_hWnd, menu);
    if (HACCEL keys = LoadAccelerators(AfxGetResourceHandle(), MAKEINTRESOURCE(210))) {
        m_hAccelTable = keys;
    }
    if (!m_wndToolBar.Create(this) || !m_wndPageBar.Create(this))
        return FALSE;
    // Both bars dock at any side of the frame or float; the last layout comes back.
    EnableDocking(CBRS_ALIGN_ANY);
    for (CToolBar* bar :
         {static_cast<CToolBar*>(&m_wndToolBar), static_cast<CToolBar*>(&m_wndPageBar)}) {
        // Docking has to be allowed by the bar as well as by the frame.
        bar->EnableDocking(CBRS_ALIGN_ANY);
        DockControlBar(bar, AFX_IDW_DOCKBAR_TOP);
    }
    // The stored layout is applied to bars that already exist, so this has to follow their
    // creation and first docking.
    LoadBarState(kBarStateSection);
    if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(kIndicators, 5))
        return FALSE;
    // Pane 3 keeps this text until OnStatusUpdate finds a current page to count.
    m_wndStatusBar.SetPaneText(3, LoadText(101).c_str());
    if (!m_wndSplitter.CreateStatic(this, 1, 2))
        return FALSE;
    // Column 0 of the splitter is the list, column 1 the pages; the pane numbers in SetActivePane
    // and SetColumnInfo rely on this.
    m_listView = std::make_unique<CDIRavovDocView>(m_doc, *this, *this, m_start.workFolder,
                                                   m_start.startMode);
    m_listView->list().workCopies().m_nHandOverCommand = m_start.handOverCommand;
    m_pageView = std::make_unique<CDIRavovFPageView>(m_doc, *this);
    if (!m_wndSplitter.CreateView(0, 0, m_listView.get(), SIZE{200, 400}) ||
        !m_wndSplitter.CreateView(0, 1, m_pageView.get(), SIZE{500, 400}))
        return FALSE;
    // A drop target is registered on a window handle, which the view has only after CreateView.
    m_listView->RegisterDropTarget();
    m_commands =
        std::make_unique<FileCommands>(m_doc, *this, m_listView->list(), *m_listView, *this);
    m_commands->m_nHandOverCommand = m_start.handOverCommand;
    m_wndSplitter.SetActivePane(0, 0);
    // The constructor made m_messages before there was a window, so its owner is set here.
    m_messages.m_owner = m_hWnd;
    // Scanning is optional: without a factory, or when it returns null, m_scan stays empty and the
    // frame works without it.
    if (m_start.scanControl && (m_scan = m_start.scanControl()))
        m_scan->InitScanCtl(this);
    // The user may start every document at a fixed zoom ratio instead of fitted to the pane.
    if (GetInitDispRatioFlag() == 1) {
        m_doc.m_nViewMode = kModeZoom;
        // A stored ratio outside kMinZoom to kMaxZoom is drawn to the nearer limit.
        m_doc.m_nZoomPercent = std::clamp(GetInitDispRatio(), kMinZoom, kMaxZoom);
    }
    // RecalcLayout returns early while the splitter or status bar has no window, so size messages
    // during creation could not place the panes; this call does.
    RecalcLayout();
    return TRUE;
}

void CMainFrame::OpenPendingFiles() {
    // Does nothing before CreateFrame has made the list view, so it has to be called afterwards.
    if (m_start.commandLine && m_listView)
        m_listView->list().TakePendingFiles(*m_start.commandLine);
}

void CMainFrame::RecalcLayout() {
    if (!m_wndSplitter.m_hWnd || !m_wndStatusBar.m_hWnd)
        return;
    RECT client{};
    GetClientRect(&client);
    // The status bar is placed first and the rest divided after it. In a client area of 800 by 600
    // with a 20 high status bar, the toolbars share 800 by 580; if they take 30 at the top, the
    // splitter gets 800 by 550 starting at 30. The max keeps the height from going negative when
    // the window is lower than the status bar.
    int bar = m_wndStatusBar.Height();
    m_wndStatusBar.MoveWindow(0, int(client.bottom) - bar, int(client.right), bar);
    // The docked toolbars along their edges; the panes take the rest.
    const CRect rest =
        RepositionBars(CRect(0, 0, client.right, std::max(0, int(client.bottom) - bar)));
    m_wndSplitter.MoveWindow(int(rest.left), int(rest.top), int(rest.Width()), int(rest.Height()));
    m_wndSplitter.RecalcLayout();
}

void CMainFrame::OnSize(UINT, int, int) {
    RecalcLayout();
}

int CMainFrame::ReportMessage(int category, DWORD code) {
    return m_messages.ReportMessage(category, int(code));
}

int CMainFrame::ShowMessage(const std::string& text, UINT type) {
    return m_messages.ShowMessage(text, type);
}

std::string CMainFrame::LoadText(UINT id) {
    // A missing string becomes an empty text, so callers can format the result without testing for
    // null.
    const char* text = orvia::mfc::findString(id);
    return text ? text : "";
}

bool CMainFrame::SaveEntry(int position) {
    // A failed save has already said why.
    return m_listView && m_listView->list().workCopies().Save(position);
}

// This and the forwards below test their view because it may be absent: m_thumbView is null while
// the single page is shown, m_pageView while the thumbnails are.
void CMainFrame::UpdateThumbnailFromImage(int entry) {
    if (m_listView)
        m_listView->UpdateThumbnailFromImage(entry);
}

void CMainFrame::ReloadThumbnail(int entry) {
    if (m_listView)
        m_listView->ReloadThumbnail(entry);
}

void CMainFrame::ShowCurrentPage() {
    if (m_pageView)
        m_pageView->ShowCurrentPage();
}

void CMainFrame::RebuildPageList() {
    if (m_thumbView)
        m_thumbView->RebuildPageList();
}

int CMainFrame::ReportFormatted(int category, DWORD code,
                                std::initializer_list<std::string> values) {
    // The table entry supplies the string whose placeholders are filled; category and code still
    // go along with the finished text. A code with no entry falls back to the plain report, and
    // the values are dropped.
    const MSGENTRY* entry = FindMessageEntry(ViewerMessageTable(), category, int(code), 0);
    if (entry == nullptr)
        return ReportMessage(category, code);
    return m_messages.ReportText(FillText(LoadText(entry->nStringId), values), category, int(code));
}

void CMainFrame::ClearViews() {
    // Only a repaint is requested. The caller has to empty the image first, as OnRemoveEntries
    // does, or the old page is still there to be drawn.
    if (m_pageView)
        m_pageView->Invalidate();
}

int CMainFrame::Box(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    return ::MessageBox(owner, text.c_str(), caption.c_str(), type);
}

// A negative entry means all of them, as ConfirmClose asks for. The loop runs to m_nTotalEntries
// rather than m_nEntryCount, the limit used for the current entry.
void CMainFrame::RemoveOwnedTempFile(int entry) {
    for (int i = 0; i < m_doc.m_nTotalEntries; ++i) {
        if (entry >= 0 && i != entry)
            continue;
        PAGEENTRY& e = m_doc.entry(i);
        if (e.dwFlags & kEntryOwnsAuxFile) {
            // Ownership is given up before the delete, so a second call passes this entry by even
            // if the file could not be removed.
            e.dwFlags &= ~kEntryOwnsAuxFile;
            if (e.szAuxPath[0] != '\0' && FileExists(e.szAuxPath))
                DeleteFile(e.szAuxPath);
        }
    }
}

void CMainFrame::UpdateAllViews() {
    // When no page could be shown the pane is still repainted, so that it does not keep an
    // outdated picture.
    if (m_pageView && !m_pageView->ShowCurrentPage())
        m_pageView->Invalidate();
    if (m_thumbView)
        m_thumbView->RebuildPageList();
    if (m_listView)
        m_listView->Invalidate();
    // Called directly instead of posted, so the status bar is up to date when this returns.
    OnStatusUpdate(0, 0);
}

void CMainFrame::SetDocumentTitle(const std::string& title) {
    m_doc.m_strTitle = title;
}

void CMainFrame::RestoreListPane() {
    int current = 0, minimum = 0;
    m_wndSplitter.GetColumnInfo(1, current, minimum);
    // Acts only when the page column has no width left, as after OnListOnly: the list goes back to
    // 200 and the pages get the remainder. If the page column has any width, nothing moves.
    if (current == 0) {
        m_wndSplitter.SetColumnInfo(0, 200, 0);
        m_wndSplitter.RecalcLayout();
        m_wndSplitter.SetActivePane(0, 0);
    }
}

void CMainFrame::TrackContextMenu(int x, int y, UINT menuId) {
    HMENU menu = LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(menuId));
    if (!menu)
        return;
    // The resource wraps its popup in a menu bar, so the first submenu is the one shown. Its
    // commands reach the message map through m_hWnd, and DestroyMenu on the outer menu frees the
    // popup too.
    if (HMENU popup = GetSubMenu(menu, 0))
        ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, 0, m_hWnd, nullptr);
    DestroyMenu(menu);
}

BOOL CMainFrame::OnCopyData(CWnd*, COPYDATASTRUCT* data) {
    // The frame comes to the front before the block is examined, so a program can send an empty
    // one just to raise the Viewer. Each path returns 0; the sender cannot tell from the result
    // whether its files were taken.
    ShowWindow(SW_SHOW);
    SetForegroundWindow(m_hWnd);
    if (data == nullptr || data->dwData != kCopyDataFiles || data->lpData == nullptr)
        return 0;
    // The block comes from another program: its count and length are checked before use.
    if (data->cbData < 4)
        return 0;
    std::int32_t count = 0;
    std::memcpy(&count, data->lpData, 4);
    // The count is limited before it is multiplied, so a negative one cannot turn into a huge
    // size. One path needs at least 4 + kHandedPathSize bytes; a block may be longer than its
    // count requires, but not longer than kCopyDataSize.
    if (count < 1 || count > kMaxEntries ||
        data->cbData < 4 + std::size_t(count) * kHandedPathSize || data->cbData > kCopyDataSize)
        return 0;
    if (m_listView)
        m_listView->SendMessage(
            WM_OPENFILES, WPARAM(count),
            reinterpret_cast<LPARAM>(static_cast<const char*>(data->lpData) + 4));
    return 0;
}

LRESULT CMainFrame::OnErrorReport(WPARAM wParam, LPARAM) {
    int code = int(wParam);
    if (code == 1037 || code == 1040)
        ReportMessage(2, code == 1037 ? 1023 : 1024);
    else if (code >= 1009 && code <= 1011)
        ReportMessage(2, DWORD(code - 1005));
    else if (code == -3)
        ReportMessage(4, 2002);
    // With no entry to show, the frame closes itself; posting lets this handler finish first.
    if (!HasEntries())
        PostMessage(WM_CLOSE);
    return 0;
}

LRESULT CMainFrame::OnZoomBoxUpdate(WPARAM, LPARAM) {
    UpdateToolbars();
    const int ratio = m_doc.m_nZoomPercent;
    // Returns 1 only when a ratio was written to the box, and 0 when there is no current entry or
    // the ratio is out of range.
    if (!HasEntries() || m_doc.m_nCurEntry < 0 || ratio < 1 || ratio > kMaxZoom)
        return 0;
    m_wndToolBar.SetZoomText(ratio);
    return 1;
}

LRESULT CMainFrame::OnStatusUpdate(WPARAM, LPARAM) {
    int cur = m_doc.m_nCurEntry, page = m_doc.m_nCurPage;
    if (!HasEntries() || cur < 0 || cur >= m_doc.m_nEntryCount || page < 0)
        return LRESULT(-1);
    const PAGEENTRY& e = m_doc.entry(cur);
    // Pages beyond the table share its last slot, which keeps the index in range; the page number
    // in pane 3 still uses the real page.
    const PAGEINFO& info = m_doc.m_pages[std::size_t(std::min(page, kMaxPages - 1))];
    // A page of unknown size leaves the previous text in pane 1.
    if (info.nWidth > 0 && info.nHeight > 0)
        m_wndStatusBar.SetPaneText(
            1, FillText(LoadText(137), {std::to_string(info.nWidth), std::to_string(info.nHeight)})
                   .c_str());
    if (info.resolution.x != 0 || info.resolution.y != 0)
        m_wndStatusBar.SetPaneText(2, FillText(LoadText(119), {std::to_string(info.resolution.x),
                                                               std::to_string(info.resolution.y)})
                                          .c_str());
    else
        m_wndStatusBar.SetPaneText(2, LoadText(123).c_str());
    // Pages count from 0 inside and from 1 on screen: the first page of a five-page entry passes 1
    // and 5.
    m_wndStatusBar.SetPaneText(
        3, FillText(LoadText(118), {std::to_string(page + 1), std::to_string(e.nPages)}).c_str());
    bool block = info.nDocLength != 0;
    m_wndStatusBar.SetPaneText(4, LoadText(block ? 120 : 108).c_str());
    m_wndStatusBar.SetPaneStyle(4, block ? SBPS_POPOUT : SBPS_NORMAL);
    return 0;
}

std::string CMainFrame::ChooseFile(UINT title, DWORD flags) {
    std::string filter = LoadText(3027);
    CFileDialog dialog(TRUE, nullptr, nullptr, flags, filter.c_str(), this);
    dialog.m_ofn.lpstrTitle = LoadText(title);
    CString folder;
    if (CWinApp* app = AfxGetApp())
        folder = app->GetProfileString("UserDefault", "ImageFileDir", "");
    std::string initial(folder);
    if (!initial.empty())
        dialog.m_ofn.lpstrFile = initial + "/";
    // Cancelling returns an empty path, which the callers take as nothing to do, and leaves the
    // remembered folder and filter as they were.
    if (dialog.DoModal() != IDOK)
        return {};
    std::string path(dialog.GetPathName());
    if (CWinApp* app = AfxGetApp()) {
        app->WriteProfileString("UserDefault", "ImageFileDir", FolderOf(path).c_str());
        app->WriteProfileInt("UserDefault", "ImageFileIndex", int(dialog.m_ofn.nFilterIndex));
    }
    return path;
}

void CMainFrame::OnFileOpen() {
    // Any hand-over command blocks opening, whereas OnInsertFiles is blocked by command 1 alone
    // and also needs an entry to insert beside.
    if (m_start.handOverCommand != 0)
        return;
    std::string path = ChooseFile(57616, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);
    if (!path.empty())
        m_commands->Open({path});
}

void CMainFrame::OnInsertFiles() {
    if (m_start.handOverCommand == 1 || !HasEntries())
        return;
    // Without OFN_FILEMUSTEXIST this dialog also accepts the name of a file that does not exist,
    // unlike the one in OnFileOpen.
    std::string path = ChooseFile(22004, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST);
    if (!path.empty())
        m_commands->InsertFiles({path}, m_nInsertPosition);
}

void CMainFrame::OnCloseEntry() {
    m_commands->CloseEntry();
}

void CMainFrame::OnRemoveEntries() {
    m_listView->list().RemoveEntries(0);
    // A Viewer started in a mode other than START_NONE closes once its last entry is removed;
    // otherwise it stays open, empty.
    if (m_doc.m_nEntryCount == 0 && m_start.startMode != START_NONE) {
        PostMessage(WM_CLOSE);
        return;
    }
    m_wndSplitter.SetActivePane(0, 0);
    if (m_doc.m_nEntryCount < 1) {
        // The indexes drop to -1 so that range tests such as the one in OnStatusUpdate stop there,
        // and the image is emptied before the repaint that would draw it.
        m_doc.m_nCurEntry = m_doc.m_nCurPage = -1;
        m_doc.m_nMarkEntry = m_doc.m_nMarkPage = -1;
        m_doc.m_image.ClearDIBObject();
        ClearViews();
    } else if (m_doc.m_nCurEntry >= 0) {
        SetDocumentTitle(m_doc.entry(m_doc.m_nCurEntry).szName);
    }
}

void CMainFrame::OnApplyEdits() {
    m_listView->list().workCopies().ApplyPendingEdits();
}

void CMainFrame::OnListOnly() {
    RECT client{};
    GetClientRect(&client);
    // Giving the list the full client width leaves the page column none, the state RestoreListPane
    // looks for.
    m_wndSplitter.SetColumnInfo(0, int(client.right), 0);
    m_wndSplitter.RecalcLayout();
    m_wndSplitter.SetActivePane(0, 0);
}

void CMainFrame::OnPagesOnly() {
    m_wndSplitter.SetColumnInfo(0, 0, 0);
    m_wndSplitter.RecalcLayout();
    m_wndSplitter.SetActivePane(0, 1);
}

void CMainFrame::OnAppAbout() {
    CAboutDlg about;
    about.DoModal();
}

void CMainFrame::OnAppExit() {
    // Exit takes the same way as the window's close box, so OnClose and its questions are not
    // bypassed.
    PostMessage(WM_CLOSE);
}

void CMainFrame::OnInsertPosition(UINT id) {
    // Just remembered; the next OnInsertFiles hands it on with the chosen file.
    m_nInsertPosition = int(id);
}

void CMainFrame::OnClose() {
    // The scan engine lives in this frame and dispatches messages while the scan ends: a close
    // carried out then would free the engine under its own feet. The frame is disabled while
    // it scans, so such a close comes from another program and waits for the scan's end.
    if (m_bScanRequested) {
        m_bCloseAfterScan = 1;
        return;
    }
    if (++m_nCloseCounter > 1)
        return;
    m_nCloseCounter = 0;
    if (!ConfirmClose())
        return;
    // The frame deletes itself while it closes: nothing of it is used after this.
    CFrameWnd::OnClose();
}

// Returns false when the user cancels, and OnClose then leaves the frame open. Deleting files and
// storing settings come after the last question, so a cancelled close has done neither.
bool CMainFrame::ConfirmClose() {
    WaitCursor wait(*this);
    bool made = false, changed = false;
    for (int i = 0; i < m_doc.m_nTotalEntries; ++i) {
        made = made || (m_doc.entry(i).dwFlags & kEntryMadeByViewer);
        changed = changed || (m_doc.entry(i).dwFlags & kEntryUnsavedMask);
    }
    if (m_start.startMode == START_V || HasEntries()) {
        // Made or changed entries go through SaveBeforeClose, where 0 means cancel. With nothing
        // unsaved, no entries left or hand-over command 1, WriteBackAll runs instead. An empty
        // Viewer not started with START_V skips both.
        if ((made || changed) && m_doc.m_nEntryCount > 0 && m_start.handOverCommand != 1) {
            if (m_commands->SaveBeforeClose() == 0)
                return false;
        } else if (m_listView->list().workCopies().WriteBackAll() == kAnswerCancel) {
            return false;
        }
    }
    RemoveOwnedTempFile(-1);
    if (CWinApp* app = AfxGetApp()) {
        RECT r{};
        GetWindowRect(&r);
        app->WriteProfileInt("UserDefault", "MainWndX", int(r.left));
        app->WriteProfileInt("UserDefault", "MainWndY", int(r.top));
        // MainWndCX and MainWndCY receive the right and bottom edges, not a width and height: a
        // window from 100 to 900 stores 100 and 900.
        app->WriteProfileInt("UserDefault", "MainWndCX", int(r.right));
        app->WriteProfileInt("UserDefault", "MainWndCY", int(r.bottom));
        app->WriteProfileInt("UserDefault", "showCmd", 1);
        app->WriteProfileInt("UserDefault", "PrintFitSize", m_doc.m_nPrintFitSize);
        SaveBarState(kBarStateSection);
    }
    return true;
}

void CMainFrame::ActivatePagePane() {
    m_wndSplitter.SetActivePane(0, 1);
}

bool CMainFrame::HasThumbnailSelection() const {
    // False while the single page is shown, since there is no thumbnail view then.
    return m_thumbView && !m_thumbView->GetSelectedPages().empty();
}

void CMainFrame::SwitchRightPane(int mode) {
    const bool thumbnails = mode == kModeThumbnails;
    // Moving between two modes of the page view needs no new window; recording the mode is enough.
    if (thumbnails == ThumbnailsShown()) {
        m_doc.m_nViewMode = mode;
        return;
    }
    int width = 0, minimum = 0, height = 0;
    m_wndSplitter.GetColumnInfo(1, width, minimum);
    m_wndSplitter.GetRowInfo(0, height, minimum);
    // Measured before the old view goes, because the new one takes over its place; a collapsed
    // pane still gets a size of at least 1 by 1.
    const SIZE size{std::max(width, 1), std::max(height, 1)};
    m_doc.m_nViewMode = mode;
    if (thumbnails) {
        // The old window has to leave pane 0, 1 before CreateView can fill it, and it is destroyed
        // while its object still exists.
        m_pageView->DestroyWindow();
        m_pageView.reset();
        m_thumbView = std::make_unique<CDIRavovTPageView>(m_doc, *this);
        m_wndSplitter.CreateView(0, 1, m_thumbView.get(), size);
        m_thumbView->RegisterDropTarget();
    } else {
        m_thumbView->DestroyWindow();
        m_thumbView.reset();
        // The thumbnails used the page image: the current page is loaded again.
        if (m_doc.m_bScanBusy || HasCurrentPage()) {
            // The loader counts pages from 1, so m_nCurPage 0 is loaded as 1. This happens before
            // the new page view is built on the document.
            m_doc.m_image.LoadDIBObject(m_doc.entry(m_doc.m_nCurEntry).szPath,
                                        m_doc.m_nCurPage + 1);
            m_doc.m_nRotatedEntry = -1;
        }
        m_doc.m_nLastViewMode = mode;
        m_pageView = std::make_unique<CDIRavovFPageView>(m_doc, *this);
        m_wndSplitter.CreateView(0, 1, m_pageView.get(), size);
    }
    m_wndSplitter.RecalcLayout();
    ActivatePagePane();
}

void CMainFrame::OnDisplayMode(UINT id) {
    if (!HasEntries() || int(id) == m_doc.m_nViewMode)
        return;
    // The command ids of this range are the view mode values themselves, so no table translates
    // them.
    SwitchRightPane(int(id));
    ActivatePagePane();
    UpdateAllViews();
}

void CMainFrame::OnZoomStep(UINT id) {
    // Ignored while thumbnails are shown, as there is no page view to zoom.
    if (!HasCurrentPage() || !m_pageView)
        return;
    ActivatePagePane();
    m_pageView->StepZoom(id);
    // Read after the step, so the box shows the ratio that resulted from it.
    m_wndToolBar.SetZoomText(m_doc.m_nZoomPercent);
}

void CMainFrame::OnMovePage(UINT id) {
    if (!HasCurrentPage() || !m_pageView)
        return;
    ActivatePagePane();
    m_pageView->MovePage(id);
    OnStatusUpdate(0, 0);
}

void CMainFrame::OnRotate(UINT id) {
    // Hand-over command 1 refuses this and the other page edits: invert, delete, undo, paste and
    // cut.
    if (m_start.handOverCommand == 1 || !HasCurrentPage())
        return;
    // When thumbnails are shown the command goes to that view and ends here, without the status
    // refresh the single page gets below.
    if (m_thumbView) {
        m_thumbView->RotatePages(id);
        return;
    }
    if (!m_pageView)
        return;
    ActivatePagePane();
    m_pageView->RotatePage(id);
    OnStatusUpdate(0, 0);
}

void CMainFrame::OnInvert() {
    if (m_start.handOverCommand == 1 || !HasCurrentPage())
        return;
    if (m_thumbView) {
        m_thumbView->InvertPages();
        return;
    }
    if (!m_pageView)
        return;
    ActivatePagePane();
    m_pageView->InvertPage();
}

void CMainFrame::OnDeletePage() {
    if (m_start.handOverCommand == 1 || !HasCurrentPage())
        return;
    if (m_thumbView) {
        m_thumbView->DeletePages();
        return;
    }
    if (!m_pageView)
        return;
    ActivatePagePane();
    m_pageView->DeletePage();
    OnStatusUpdate(0, 0);
}

void CMainFrame::OnUndo() {
    // Undo uses slot 1 and does nothing until that slot is marked valid.
    if (m_start.handOverCommand == 1 || !m_doc.m_undo[1].bValid)
        return;
    m_doc.Undo(1);
    OnStatusUpdate(0, 0);
}

void CMainFrame::OnPasteSource(UINT id) {
    m_nPasteSource = int(id);
}

void CMainFrame::OnPaste(UINT id) {
    if (m_start.handOverCommand == 1 || !HasCurrentPage())
        return;
    if (m_thumbView) {
        m_thumbView->PastePage(id);
        return;
    }
    if (!m_pageView)
        return;
    ActivatePagePane();
    // The id goes along because it tells the view whether to paste before or after.
    m_pageView->PastePage(id);
    OnStatusUpdate(0, 0);
}

void CMainFrame::OnCut() {
    if (m_start.handOverCommand == 1 || !HasCurrentPage())
        return;
    if (m_thumbView) {
        m_thumbView->CutPages();
        return;
    }
    if (!m_pageView)
        return;
    ActivatePagePane();
    m_pageView->CutPage();
    OnStatusUpdate(0, 0);
}

void CMainFrame::OnCopy() {
    // Copying has no hand-over test, unlike cutting, so it stays available under command 1.
    if (!HasCurrentPage())
        return;
    if (m_thumbView)
        m_thumbView->CopyPages();
    else if (m_pageView)
        m_pageView->CopyPage();
}

void CMainFrame::OnPagesToNewEntry() {
    if (m_start.handOverCommand != 0 || !HasEntries() || !m_thumbView || !m_listView)
        return;
    // The selection is fetched into a vector of its own before the extraction and the rebuild of
    // the page list, either of which may change what is selected.
    const std::vector<DWORD> pages = m_thumbView->GetSelectedPages();
    m_wndSplitter.SetActivePane(0, 0);
    m_listView->list().ExtractPagesToNewEntry(pages, true);
    m_thumbView->RebuildPageList();
    OnStatusUpdate(0, 0);
}

void CMainFrame::OnJoinEntries() {
    // Stricter than the page edits: any hand-over command other than 0 blocks joining, as it does
    // OnPagesToNewEntry.
    if (m_start.handOverCommand != 0 || !HasEntries() || !m_listView)
        return;
    m_wndSplitter.SetActivePane(0, 0);
    m_listView->list().JoinSelectedEntries();
    // Joining can affect the list, the current page and the page count together, so all views are
    // refreshed, not just the status bar.
    UpdateAllViews();
}
