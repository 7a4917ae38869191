// The frame's Save and Save As: the page choice, the file choice and taking over the written
// file as the entry's own.
#include "VIEWER/Viewer/file_replace.h"
#include "VIEWER/Viewer/page_export.h"
#include "VIEWER/Viewer/ui/app_dialogs.h"
#include "VIEWER/Viewer/ui/entry_list_view.h"
#include "VIEWER/Viewer/ui/main_frame.h"
#include "VIEWER/Viewer/ui/thumbnail_view.h"
#include "VIEWER/Viewer/ui/viewer_dialogs.h"
#include "VIEWER/Viewer/view_geometry.h"
#include "VIEWER/Viewer/work_copies.h"
#include "common/OrvInfo.h"
#include "platform/mfc/app.h"
#include "platform/mfc/file_dialog.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

using namespace orvia::viewer;

int CMainFrame::ChooseSaveScope() {
    CPageScopeDlg dialog(this);
    return ChooseScope(dialog, 20026, 20027);
}

// Returns 0 for the whole entry, 1 for a part and -1 when the user backs out. A single-page entry
// gives 0 without a question. The current entry must be valid, which the callers check first.
int CMainFrame::ChooseScope(CPageScopeDlg& dialog, UINT allQuestion, UINT eitherQuestion) {
    const PAGEENTRY& e = m_doc.entry(m_doc.m_nCurEntry);
    if (e.nPages == 1)
        return 0;
    // Read before the dialog opens, as the dialog takes the focus itself.
    const HWND focus = ::GetFocus();
    const bool inList = m_listView && focus && focus == m_listView->m_hWnd;
    const bool thumbs = m_doc.m_nViewMode == kModeThumbnails;
    // A part is offered only when it is clear which pages are meant: not while the entry list has
    // the focus, and in thumbnail mode only with a selection. Thumbnail mode with nothing selected
    // therefore gets the question about all pages.
    const bool part = !inList && (!thumbs || HasThumbnailSelection());
    dialog.m_strAltCaption = LoadText(thumbs ? 20029 : 20028);
    dialog.m_strQuestion = LoadText(part ? eitherQuestion : allQuestion);
    dialog.m_bAltEnabled = part;
    const int answer = int(dialog.DoModal());
    if (focus && ::IsWindow(focus))
        ::SetFocus(focus);
    // Any other result, such as the standard cancel value 2, counts as backing out.
    return answer == 0 || answer == 1 ? answer : -1;
}

std::string CMainFrame::PdfCreator() {
    COrvInfo info;
    return "Arventa Rovariruvuvovu Co., Ltd. Orvia Viewer " + std::string(info.GetAppVersionStr());
}

// Returns true only when the entry has taken over the written file. Cancelling gives false, and so
// does any export end other than Adopt.
bool CMainFrame::RunSaveAs() {
    const int cur = m_doc.m_nCurEntry;
    if (!m_listView || cur < 0 || cur >= m_doc.m_nEntryCount)
        return false;
    auto releaseOwned = [&] {
        if (m_doc.entry(cur).dwFlags & kEntrySaveAsRunning)
            RemoveOwnedTempFile(cur);
    };
    const int scope = ChooseSaveScope();
    if (scope < 0)
        return false;

    // The error code form does not throw; on failure the folder is empty, which the joining of the
    // name below allows for.
    std::error_code ec;
    std::string folder = std::filesystem::current_path(ec).string();
    CWinApp* app = AfxGetApp();
    if (app)
        folder = std::string(app->GetProfileString("UserDefault", "ImageFileDir", folder.c_str()));
    std::string defaultExt = "tif", initial = folder;
    DWORD filterIndex = 1;
    if (m_start.startMode == START_NONE) {
        const std::string name = m_doc.entry(cur).szName;
        const std::size_t dot = name.rfind('.');
        // Only the last extension is cut: "/scans" and "a.b.pdf" give "/scans/a.b". A name without
        // a dot is kept whole, since substr then gets npos.
        initial =
            folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name.substr(0, dot);
        std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
        if (!ext.empty()) {
            // The default extension keeps the case of the name; only the copy used for the
            // comparison is lowered.
            defaultExt = ext;
            std::transform(ext.begin(), ext.end(), ext.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            const char* indexed[] = {"bmp", "pcx", "dcx", "jpg"};
            // Filter indexes count from 1 and the first one is the fallback, so "bmp" gives 2 and
            // "jpg" gives 5. This order has to match the filter text loaded below.
            for (DWORD i = 0; i < 4; ++i)
                if (ext == indexed[i])
                    filterIndex = i + 2;
        }
    }
    const std::string filter = LoadText(3032);
    CFileDialog dialog(FALSE, defaultExt.c_str(), initial.c_str(),
                       OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       filter.c_str(), this);
    dialog.m_ofn.nFilterIndex = filterIndex;
    if (m_start.startMode != START_NONE)
        dialog.m_ofn.lpstrTitle = LoadText(22005);
    if (dialog.DoModal() != IDOK) {
        releaseOwned();
        return false;
    }
    ExportRequest request{cur, std::string(dialog.GetPathName()), {}, false};
    // The folder is remembered before the export starts, so it is kept even if the export fails.
    if (app)
        app->WriteProfileString("UserDefault", "ImageFileDir", FolderOf(request.target).c_str());
    if (scope == 1) {
        if (m_doc.m_nViewMode == kModeThumbnails && m_thumbView)
            for (DWORD page : m_thumbView->GetSelectedPages())
                request.pages.push_back(int(page));
        // Without selected thumbnails, the part is the page being shown.
        request.shownPage = request.pages.empty();
    }
    PageExport exporter(
        m_doc, *this,
        [this](const std::string& text) {
            COverwriteDlg question(this);
            question.m_strMessage = text;
            return int(question.DoModal());
        },
        PdfCreator());
    const ExportEnd end = exporter.Export(request);
    if (end != ExportEnd::Adopt) {
        releaseOwned();
        if (m_thumbView)
            m_thumbView->Invalidate();
        return false;
    }
    AdoptSavedFile(cur, request.target);
    return true;
}

// The entry takes the file that now holds all its pages, with their pending edits, as its own.
void CMainFrame::AdoptSavedFile(int entry, const std::string& target) {
    // Steps in order: the entry is renamed and its own temporary file removed while szPath still
    // holds the former path, then the path is switched, the edit marks are cleared and a work copy
    // is made from the new state.
    PAGEENTRY& e = m_doc.entry(entry);
    if (e.nPages == 1)
        m_doc.m_nCurPage = 0;
    const std::string name = std::filesystem::path(target).filename().string();
    SetField(e.szName, name);
    RemoveOwnedTempFile(entry);
    SetField(e.szPath, target);
    m_listView->SetItemText(entry, name);
    PostMessage(WM_ZOOMBOXUPDATE);
    // The written file already contains the rotations and inversions, so their marks must go or
    // the entry would still count as edited. Dropping the other two flags keeps OnFileSave from
    // asking for a name again.
    e.dwFlags &= ~(kEntryRotated | kEntryInverted | kEntryMadeByViewer | kEntryAskName);
    std::fill(std::begin(e.abRotate), std::end(e.abRotate), 0);
    std::fill(std::begin(e.abInvert), std::end(e.abInvert), 0);
    // A failed work copy is only reported; the entry keeps the new file either way.
    if (m_listView->list().workCopies().MakeWorkCopy(entry, kIdFileSaveAs) != 1)
        ReportMessage(4, 1013);
    UpdateAllViews();
    m_listView->SetFocus();
    ReloadThumbnail(entry);
    if (m_thumbView)
        m_thumbView->Invalidate();
    else
        ShowCurrentPage();
    SetDocumentTitle(name);
}

// The closing pass and Close ask this of an entry the Viewer made: one that already has a home
// (a converted file placed beside the user's) is saved there without questions.
bool CMainFrame::SaveAs() {
    const int cur = m_doc.m_nCurEntry;
    // An invalid index falls through to RunSaveAs, which refuses it and returns false.
    if (cur >= 0 && cur < m_doc.m_nEntryCount && m_doc.entry(cur).szHomePath[0] != '\0')
        return SaveEntry(cur);
    return RunSaveAs();
}

void CMainFrame::OnFileSaveAs() {
    RunSaveAs();
}

// Called in pairs around a save: FALSE silences the name and scope questions, TRUE brings them
// back. The name flag is set again only for an entry with kEntryOwnsAuxFile.
void CMainFrame::MarkFileSaving(BOOL done, int entry) {
    if (entry < 0 || entry >= m_doc.m_nTotalEntries)
        return;
    PAGEENTRY& e = m_doc.entry(entry);
    if (!done) {
        e.dwFlags &= ~kEntryAskName;
        m_doc.m_nScopeAnswer = 1;
        return;
    }
    if (e.dwFlags & kEntryOwnsAuxFile)
        e.dwFlags |= kEntryAskName;
    m_doc.m_nScopeAnswer = 0;
}

// Mode 0 keeps a missing home path from leading to Save As, and MarkFileSaving suppresses the
// remaining questions. OnFileSave works on the current entry, so that is the one to pass.
void CMainFrame::SavePendingIntoWorkCopy(int entry) {
    if (!m_listView)
        return;
    WorkCopies& copies = m_listView->list().workCopies();
    copies.SetWorkCopyMode(0);
    m_doc.m_nScopeAnswer = 1;
    MarkFileSaving(FALSE, entry);
    // SendMessage returns only after the command is handled. A posted command would run after the
    // settings below were restored, and would ask its questions.
    m_listView->SendMessage(WM_COMMAND, kIdFileSave, 0);
    MarkFileSaving(TRUE, entry);
    copies.SetWorkCopyMode(1);
}

// A new entry that asks for a name, or one without a home file, gets a name first (unless the
// save only writes the work copy); any other is written back whole, pending edits included, or
// reduced to the chosen pages.
void CMainFrame::OnFileSave() {
    const int cur = m_doc.m_nCurEntry;
    if (cur < 0 || cur >= m_doc.m_nEntryCount)
        return;
    const PAGEENTRY& e = m_doc.entry(cur);
    const bool workCopiesOn = m_listView && m_listView->list().workCopies().WorkCopyMode() != 0;
    if (((e.dwFlags & kEntryMadeByViewer) && (e.dwFlags & kEntryAskName)) ||
        (e.szHomePath[0] == '\0' && workCopiesOn)) {
        RunSaveAs();
        return;
    }
    int scope = 0;
    // A nonzero answer left by MarkFileSaving skips the question and leaves scope at 0, the whole
    // entry.
    if (m_doc.m_nScopeAnswer == 0)
        scope = ChooseSaveScope();
    // The answer serves one save only, so it is reset even when the user backs out.
    m_doc.m_nScopeAnswer = 0;
    if (scope < 0)
        return;
    if (scope == 0) {
        SaveEntry(cur);
    } else {
        ExportRequest request{cur, {}, {}, false};
        if (m_doc.m_nViewMode == kModeThumbnails && m_thumbView)
            for (DWORD page : m_thumbView->GetSelectedPages())
                request.pages.push_back(int(page));
        request.shownPage = request.pages.empty();
        // The user has already chosen to save over this entry, so the overwrite question is
        // answered without a dialog.
        PageExport writer(m_doc, *this, [](const std::string&) { return kOverwriteThis; });
        if (!writer.SavePart(request))
            return;
        // The entry may now have fewer pages, so the views, its thumbnail and the page list are
        // renewed; a failed write has returned before this.
        UpdateAllViews();
        ReloadThumbnail(cur);
        RebuildPageList();
    }
    if (m_thumbView)
        m_thumbView->Invalidate();
    else
        ShowCurrentPage();
}
