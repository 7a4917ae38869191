// The frame's command states (menus and toolbars alike) and its view-choice commands: reduction
// modes, page turning, the selection tool, the bars, the zoom box and the second undo.
#include "VIEWER/Viewer/file_replace.h"
#include "VIEWER/Viewer/ui/command_ids.h"
#include "VIEWER/Viewer/ui/entry_list_view.h"
#include "VIEWER/Viewer/ui/main_frame.h"
#include "VIEWER/Viewer/ui/page_view.h"
#include "VIEWER/Viewer/ui/thumbnail_view.h"
#include "VIEWER/Viewer/ui/viewer_dialogs.h"
#include "VIEWER/Viewer/view_geometry.h"
#include "platform/mfc/app.h"
#include "platform/mfc/clipboard.h"
#include "platform/window/menu.h"

#include <cctype>

using namespace orvia::viewer;

// Decides in one place whether each command is available and carries a check mark. OnInitMenuPopup
// applies the answer to a menu as it opens, and UpdateToolbars applies it to both bars after each
// command that passes through OnCommand. The handlers below mostly store a choice in the frame,
// where StateOf reads it for the check mark, and the matching value in the document, then have the
// page shown again. Several repeat the test made here, so they also hold when a command arrives by
// another route.
CMainFrame::CommandState CMainFrame::StateOf(UINT id) const {
    // The tests come in two strengths: with a value of 2, commands that ask for != 1, such as
    // rotating, stay available, while those that ask for == 0, such as opening or saving, do not.
    const int handOver = m_start.handOverCommand;
    const int selected = m_listView ? int(m_listView->SelectedItems().size()) : 0;
    const int cur = m_doc.m_nCurEntry, page = m_doc.m_nCurPage;
    // 0 without a current page, so every test for more than one page then fails by itself.
    const int pages = HasCurrentPage() ? m_doc.entry(cur).nPages : 0;
    const bool thumbs = ThumbnailsShown();
    // What a page command would act on: the selected thumbnails while they are shown, otherwise
    // the current page.
    const bool pageSelection = thumbs ? HasThumbnailSelection() : HasCurrentPage();
    const bool full = !thumbs && HasCurrentPage();
    // A checked value of -1 means the command has no check mark at all, which differs from 0, an
    // unchecked one.
    auto is = [](bool enabled, int checked = -1) { return CommandState{true, enabled, checked}; };
    switch (id) {
    case kModeFitWindow:
    case kModeFitWidth:
    case kModeFitHeight:
    case kModeActualSize:
    case kModeThumbnails:
        return is(HasEntries(), m_doc.m_nViewMode == int(id));
    case kIdPlainReduction:
    case kIdPlainReduction + 1:
    case kIdGreyReduction:
        return is(!thumbs && HasEntries(), m_nFitChoice == int(id));
    case kIdFitLargePages:
        return is(!thumbs, m_nFitChoice == int(id));
    case kCmdZoomIn:
    case kCmdZoomOut:
        return is(full);
    case kIdPreviousPage:
        // Paging runs across entries: on the first page of the second entry cur is 1 and page is
        // 0, and the command stays enabled.
        return is(full && (cur > 0 || page > 0));
    case kIdNextPage:
        // Pages count from 0. On the last of 3 pages 2 + 1 < 3 fails, so only a following entry
        // keeps this enabled.
        return is(full && (cur + 1 < m_doc.m_nEntryCount || page + 1 < pages));
    case kIdGotoPage:
        return is(full && pages > 1);
    case kIdPreviousEntry:
        return is(full && cur > 0);
    case kIdNextEntry:
        return is(full && cur + 1 < m_doc.m_nEntryCount);
    case kIdManualTurning:
    case kIdAutomaticTurning:
        return is(!thumbs && HasEntries(), m_nTurnMode == int(id));
    case kIdSelectArea:
    case kIdBrowse:
        return is(!thumbs && HasEntries(), m_nSelectTool == int(id));
    case kIdRotateQuarter:
    case kIdRotateQuarter + 1:
    case kIdRotateThreeQuarters:
    case kIdInvert:
        return is(handOver != 1 && pageSelection);
    case kIdCut:
    case kIdDeletePage:
        // An entry with a single page cannot lose it this way.
        return is(handOver != 1 && pageSelection && pages > 1);
    case kIdCopy:
        return is(pageSelection);
    case kPastePageFile:
    case kPasteSystemClipboard:
        return is(true, m_nPasteSource == int(id));
    case kIdPasteBefore:
    case kIdPasteAfter: {
        // Only a paste source that holds a page can be pasted from.
        const bool holds = m_nPasteSource == kPastePageFile
                               ? orvia::viewer::FileExists(m_doc.m_szClipFile)
                               : IsClipboardFormatAvailable(CF_DIB) != FALSE;
        return is(handOver != 1 && pageSelection && holds);
    }
    case kInsertBefore:
    case kInsertAfter:
        return is(handOver != 1, m_nInsertPosition == int(id));
    case kIdInsertFiles:
        return is(handOver != 1 && HasEntries() && (!thumbs || pageSelection));
    case kIdPagesToNewEntry:
        return is(handOver == 0 && HasEntries() && thumbs && pageSelection);
    case kIdJoinEntries:
        // Joining needs exactly two selected entries, not two or more.
        return is(handOver == 0 && HasEntries() && selected == 2);
    case kIdRemoveEntries:
        return is(handOver == 0 && HasEntries() && selected >= 1);
    case kIdCloseEntry:
        return is(selected == 1 && handOver == 0 && HasEntries());
    case kIdOpen:
        return is(handOver == 0);
    case kIdOutsideEditor: {
        if (handOver == 1 || !HasEntries())
            return is(false);
        // In this start mode the file type decides as well; in the others only the page choice
        // below counts.
        if (m_start.startMode == START_NONE && cur >= 0 && cur < 100) {
            std::string ext = m_doc.entry(cur).szPath;
            // Takes the last four characters, so "A.TIF" passes once lowered, but "a.tiff" yields
            // "tiff" and is refused. A path shorter than four characters gives an empty string and
            // is refused too.
            ext = ext.size() >= 4 ? ext.substr(ext.size() - 4) : "";
            for (char& ch : ext)
                ch = char(std::tolower(static_cast<unsigned char>(ch)));
            if (ext != ".tif" && ext != ".bmp" && ext != ".jpg")
                return is(false);
        }
        return is(!thumbs || HasThumbnailSelection());
    }
    case kIdOcr: {
        const std::string program = OcrProgram();
        // Looked up each time, so a program that has been removed disables the command at the next
        // update.
        return is(!program.empty() && FileExists(program));
    }
    case kIdSupportPage:
    case kIdHelpContents:
    case kIdHelpTopic:
        return is(true);
    case kIdCopySelection:
    case kIdNewEntryFromSelection:
        return is(HasSelectionRectangle());
    case kIdFileSave:
        return is(handOver == 0 && HasEntries());
    case kIdFileSaveAs:
        if (handOver == 1)
            return is(false);
        if (m_start.startMode == START_NONE)
            return is(HasEntries());
        return is(!thumbs || HasThumbnailSelection());
    case kIdUndo:
        return is(handOver != 1 && m_doc.m_undo[1].bValid);
    case kIdUndo0:
        return is(handOver == 0 && m_doc.m_undo[0].bValid);
    case kIdDocumentBlock:
        return is(HasCurrentPage() && (!thumbs || pageSelection));
    case kIdToolBar:
        // The window handle is tested first because a bar that was not created has no style to ask
        // for.
        return is(true, m_wndToolBar.m_hWnd && (m_wndToolBar.GetStyle() & WS_VISIBLE));
    case kIdPageToolBarToggle:
        return is(true, m_wndPageBar.m_hWnd && (m_wndPageBar.GetStyle() & WS_VISIBLE));
    case kIdDisplaySettings:
        return is(true);
    case kIdPrint:
        return is(m_doc.m_nTotalEntries > 0);
    case kCmdScan:
        // Scanning needs the scan library's control.
        return is(handOver != 1 && m_scan != nullptr);
    case kIdSendMail:
    case kIdSendMailPdf:
        return is(HasEntries());
    case kIdPrintFitted:
    case kIdPrintActual:
        return is(true, m_doc.m_nPrintFitSize == (id == kIdPrintFitted ? 1 : 0));
    default:
        // An id without a rule: the callers then let the presence of a handler decide alone.
        return {};
    }
}

LRESULT CMainFrame::OnInitMenuPopup(WPARAM wParam, LPARAM) {
    HMENU menu = reinterpret_cast<HMENU>(wParam);
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        // Separators give 0 and items that open a submenu give -1; neither has a command to
        // enable.
        const UINT id = GetMenuItemID(menu, i);
        if (id == 0 || id == UINT(-1))
            continue;
        // Nothing enabled does nothing: an item without a handler here is grayed.
        const CommandState state = StateOf(id);
        const bool handled = findEntry(WM_COMMAND, CN_COMMAND, id) != nullptr;
        const bool enabled = handled && (!state.known || state.enabled);
        EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
        // Items without a check state keep whatever mark they have.
        if (state.checked >= 0)
            CheckMenuItem(menu, id, MF_BYCOMMAND | (state.checked ? MF_CHECKED : 0));
    }
    return 0;
}

void CMainFrame::UpdateToolbars() {
    for (CToolBar* bar :
         {static_cast<CToolBar*>(&m_wndToolBar), static_cast<CToolBar*>(&m_wndPageBar)}) {
        if (!bar->m_hWnd)
            continue;
        for (int i = 0; i < bar->GetCount(); ++i) {
            const UINT id = bar->GetItemID(i);
            // Separators have id 0, and the zoom placeholder is no command button.
            if (id == 0 || id == kIdZoomPlaceholder)
                continue;
            const CommandState state = StateOf(id);
            const bool handled = findEntry(WM_COMMAND, CN_COMMAND, id) != nullptr;
            bar->EnableButton(id, handled && (!state.known || state.enabled));
            // Unlike in the menus, a state of -1 also clears the button's check here.
            bar->CheckButton(id, state.checked == 1);
        }
    }
}

BOOL CMainFrame::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The handler runs first, so the bars show the state it left behind.
    const BOOL done = CFrameWnd::OnCommand(wParam, lParam);
    // The toolbars follow every command, as the menus do when they open.
    UpdateToolbars();
    return done;
}

// The new ratio is stored before the page is shown, and the old percentage is put back if showing
// it fails.
void CMainFrame::ApplyZoomRatio(int ratio) {
    if (!m_pageView)
        return;
    const int before = m_doc.m_nZoomPercent;
    m_doc.m_nViewMode = kModeZoom;
    m_doc.m_nZoomPercent = ratio;
    if (!m_pageView->ShowCurrentPage())
        m_doc.m_nZoomPercent = before;
    UpdateToolbars();
}

void CMainFrame::OnZoomBoxChoice() {
    if (ThumbnailsShown()) {
        ReportMessage(2, 2007);
        return;
    }
    const int ratio = ZoomBoxItemRatio(m_wndToolBar.zoomBox().GetCurSel());
    // A choice that stands for no ratio is ignored.
    if (ratio > 0)
        ApplyZoomRatio(ratio);
}

void CMainFrame::OnUndo0() {
    // Repeats the test for this command in StateOf, so that an undo step which is not valid is
    // never run.
    if (m_start.handOverCommand != 0 || !m_doc.m_undo[0].bValid)
        return;
    m_doc.Undo(0);
    OnStatusUpdate(0, 0);
}

void CMainFrame::OnReduction(UINT id) {
    if (ThumbnailsShown() || !HasEntries())
        return;
    m_nFitChoice = int(id);
    // Plain reduction (21033) gives mode 0, grey (21035) gives 3, and the id between them (21034)
    // gives 1.
    m_doc.m_nZoomMode = id == kIdPlainReduction ? 0 : id == kIdGreyReduction ? 3 : 1;
    ActivatePagePane();
    if (m_pageView)
        m_pageView->ShowCurrentPage();
}

void CMainFrame::OnFitLargePages() {
    if (ThumbnailsShown())
        return;
    // A toggle: choosing it again sets 0, which matches no command id, so none of the reduction
    // items is checked.
    m_nFitChoice = m_nFitChoice == kIdFitLargePages ? 0 : kIdFitLargePages;
    ActivatePagePane();
    // Switching on uses the same mode as grey reduction. Switching off goes to mode 0 whichever
    // reduction was chosen earlier.
    m_doc.m_nZoomMode = m_nFitChoice == kIdFitLargePages ? 3 : 0;
    if (m_pageView)
        m_pageView->ShowCurrentPage();
}

void CMainFrame::OnTurnMode(UINT id) {
    if (ThumbnailsShown() || !HasEntries())
        return;
    // The frame's copy feeds the check mark in StateOf; the document gets its own, and the profile
    // keeps the choice.
    m_nTurnMode = int(id);
    m_doc.m_nTurnMode = int(id);
    ActivatePagePane();
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileInt("UserDefault", "DispTurnMode", int(id));
}

void CMainFrame::OnSelectionTool(UINT id) {
    if (ThumbnailsShown() || !HasEntries())
        return;
    // The frame keeps the command id for the check mark, while the document's member of the same
    // name holds kSelectRectangle or 0.
    m_nSelectTool = int(id);
    ActivatePagePane();
    if (id == kIdSelectArea) {
        m_doc.m_nSelectTool = kSelectRectangle;
        return;
    }
    m_doc.m_nSelectTool = 0;
    // Leaving the tool drops the marked area as well.
    if (m_pageView)
        m_pageView->ClearSelection();
}

void CMainFrame::OnToggleBar(UINT id) {
    CToolBar& bar = id == kIdToolBar ? static_cast<CToolBar&>(m_wndToolBar)
                                     : static_cast<CToolBar&>(m_wndPageBar);
    if (!bar.m_hWnd)
        return;
    // Shows a hidden bar and hides a visible one, judging by the window's own style, as the check
    // mark in StateOf does.
    ShowControlBar(&bar, !(bar.GetStyle() & WS_VISIBLE));
}

void CMainFrame::OnDisplaySettings() {
    ShowDisplaySettings(LoadText(22002), 1, this);
}

// Changes note only when the dialog ends with OK; after a cancel the caller's text is untouched
// and the result is false.
bool CMainFrame::EditDocumentNote(std::string& note) {
    CDocNoteDlg dialog(this);
    dialog.m_strNote = note.c_str();
    dialog.m_bReadOnly = m_start.handOverCommand == 1;
    if (dialog.DoModal() != IDOK)
        return false;
    // The text is cut to kMaxNote characters whatever the dialog let through.
    note = std::string(dialog.m_strNote).substr(0, CDocNoteDlg::kMaxNote);
    return true;
}

// m_nCurPage counts from 0 but LoadDIBObject counts pages from 1, hence the + 1 when the page is
// loaded again. If that fails, the editing is not started.
void CMainFrame::OnDocumentBlock() {
    if (!HasCurrentPage())
        return;
    // The thumbnails used the page image for their pictures: the current page comes first.
    if (ThumbnailsShown() &&
        !m_doc.m_image.LoadDIBObject(m_doc.entry(m_doc.m_nCurEntry).szPath, m_doc.m_nCurPage + 1)) {
        ReportMessage(4, m_doc.m_image.GetErrorInformation());
        return;
    }
    m_doc.EditDocumentBlock();
    OnStatusUpdate(0, 0);
}

// Clears only the rotated and inverted bits of each entry; the other flags survive.
void CMainFrame::ClearPendingFlags() {
    for (int i = 0; i < m_doc.m_nTotalEntries; ++i)
        m_doc.entry(i).dwFlags &= ~(kEntryRotated | kEntryInverted);
}

void CMainFrame::OnPrintFit(UINT id) {
    m_doc.m_nPrintFitSize = id == kIdPrintFitted ? 1 : 0;
}

// The entry list prints, whichever pane is active.
void CMainFrame::OnFilePrint() {
    // Reaches the list's own OnFilePrint through its message map, under the same entry count test
    // that enables the command in StateOf.
    if (m_listView && m_doc.m_nTotalEntries > 0)
        m_listView->SendMessage(WM_COMMAND, kIdPrint, 0);
}
