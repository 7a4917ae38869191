// The frame's commands on the selection rectangle of the shown page: onto the clipboard, or as
// a new entry.
#include "VIEWER/Viewer/file_replace.h"
#include "VIEWER/Viewer/page_export.h"
#include "VIEWER/Viewer/ui/command_ids.h"
#include "VIEWER/Viewer/ui/entry_list_view.h"
#include "VIEWER/Viewer/ui/main_frame.h"
#include "VIEWER/Viewer/ui/page_clipboard.h"
#include "VIEWER/Viewer/ui/page_view.h"
#include "imaging/pictlib/packed_dib.h"

#include <filesystem>

using namespace orvia::viewer;

namespace {
constexpr UINT kNoSelectionBox = 0x40; // information, OK
} // namespace

// The rectangle belongs to one page: it counts only while the marked entry and page are still the
// current ones.
bool CMainFrame::HasSelectionRectangle() const {
    if (!m_pageView || !HasCurrentPage() || m_doc.m_nSelectTool != kSelectRectangle ||
        m_doc.m_nMarkEntry != m_doc.m_nCurEntry || m_doc.m_nMarkPage != m_doc.m_nCurPage)
        return false;
    const CRect r = m_pageView->selectionRect();
    return r.Width() > 0 && r.Height() > 0;
}

// None means the user has been told and the mark is reset; Failed leaves the error in cut for the
// caller to report.
CMainFrame::SelectionCut CMainFrame::CutSelection(CDIB& cut) {
    BITMAPINFOHEADER* part = nullptr;
    if (HasSelectionRectangle()) {
        // Must run before m_regions[0] is read, which gives the rectangle to cut.
        m_pageView->StoreSelection();
        CRect r(m_doc.m_regions[0].rect);
        part = m_doc.m_image.GetRectDIB(r);
    }
    // Reached without a selection and also when GetRectDIB gives no block.
    if (part == nullptr) {
        ShowMessage(LoadText(22016), kNoSelectionBox);
        m_doc.m_nMarkEntry = m_doc.m_nMarkPage = -1;
        if (m_pageView)
            m_pageView->Invalidate(FALSE);
        return SelectionCut::None;
    }
    RESOLUTION resolution = m_doc.m_image.GetDIBResolution();
    const bool made = cut.SetDIBObject(part, resolution) != FALSE;
    // The block belongs to this function and is freed whether or not cut could be made from it.
    orvia::pictlib::FreeDIBBlock(part);
    return made ? SelectionCut::Made : SelectionCut::Failed;
}

void CMainFrame::OnCopySelection() {
    CDIB cut;
    const SelectionCut result = CutSelection(cut);
    if (result == SelectionCut::Failed)
        ReportMessage(4, cut.GetErrorInformation());
    if (result != SelectionCut::Made)
        return;
    cut.SetCOPYDIBResolution();
    PutImageOnClipboard(m_hWnd, cut, *this);
}

void CMainFrame::OnNewEntryFromSelection() {
    if (!m_listView || !HasCurrentPage())
        return;
    // The new file has the kind of the entry it was cut from, written in that kind's format;
    // a kind the Viewer cannot write becomes a TIFF file.
    std::string extension =
        std::filesystem::path(m_doc.entry(m_doc.m_nCurEntry).szName).extension().string();
    // The "x" turns a bare extension into a file name: ".jpg" is looked up as "x.jpg".
    ExportKind kind = ExportKindOf("x" + extension);
    if (kind == ExportKind::Unknown || kind == ExportKind::Pdf) {
        extension = ".tif";
        kind = ExportKind::Tiff;
    }
    CDIB cut;
    char temp[MAX_PATH] = {};
    // The cut comes first, so no temporary file is made when there is nothing to store.
    if (CutSelection(cut) != SelectionCut::Made || !m_doc.MakeTempFile(temp))
        return;
    std::error_code ec;
    // Only the unique name is wanted: a temp of "a.tmp" is removed and the page goes to
    // "a.tmp.tif".
    std::filesystem::remove(temp, ec);
    const std::string file = std::string(temp) + extension;
    if (!StorePage(cut, kind, file)) {
        std::filesystem::remove(file, ec);
        return;
    }
    const int added = m_listView->list().AddMadeEntry(file, extension);
    // A negative index means the list did not take the file, so nothing refers to it and it is
    // deleted.
    if (added < 0) {
        std::filesystem::remove(file, ec);
        return;
    }
    m_listView->EnsureVisible(added);
}
