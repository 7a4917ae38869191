// The current page's document block and its replacement by an outside editor's file.
#include "VIEWER/Viewer/document.h"

#include "VIEWER/Viewer/file_replace.h"
#include "platform/base/files.h"

#include <cstring>
#include <strings.h>

using namespace orvia::viewer;

namespace {

// The block's bytes need not end in a NUL, so the length bounds the copy. Text stops at the first
// NUL inside it: a 5-byte block of abc and two NULs gives abc.
std::string BlockText(CDIB& image) {
    DWORD length = 0;
    const auto* bytes = static_cast<const char*>(image.GetDocument(length));
    if (bytes == nullptr || length == 0)
        return {};
    std::string text(bytes, length);
    if (std::size_t end = text.find('\0'); end != std::string::npos)
        text.resize(end);
    return text;
}

bool EndsWithTif(const char* path) {
    // The length test keeps the pointer from starting before a short path.
    const std::size_t n = std::strlen(path);
    return n >= 4 && strcasecmp(path + n - 4, ".tif") == 0;
}

} // namespace

void CDIRavovDoc::ReplaceFromFile(LPCSTR file) {
    const int cur = m_nCurEntry;
    if (cur < 0 || file == nullptr)
        return;
    WaitCursor wait(m_host);
    // The block is kept whole, whatever its length.
    DWORD length = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(m_image.GetDocument(length));
    // Copied before the load below, which replaces the image these bytes belong to. The resolution
    // is saved early for the same reason.
    const std::vector<std::uint8_t> block =
        bytes ? std::vector<std::uint8_t>(bytes, bytes + length) : std::vector<std::uint8_t>();
    RESOLUTION resolution = m_image.GetDIBResolution();
    if (!m_image.LoadDIBObject(file, 1)) {
        ReportLibraryError(m_image);
        return;
    }
    if (!block.empty()) {
        DWORD n = DWORD(block.size());
        m_image.SetDocument(block.data(), n);
    }
    m_image.SetDIBResolution(resolution);
    // A failed load returns before this, leaving the editor's file in place.
    DeleteFile(file);
    PAGEENTRY& e = m_entries[cur];
    if (!EndsWithTif(e.szPath)) {
        // A one-page TIFF file under the entry's own name, written aside and renamed over it.
        char temp[MAX_PATH];
        if (!MakeTempFile(temp))
            return;
        DeleteFile(temp);
        if (!m_image.StoreDIBObject(temp) || !ReplaceFileContent(temp, e.szPath))
            ReportLibraryError(m_image);
        DeleteFile(temp);
    } else {
        // Swaps just the current page, so the other pages of a TIFF entry stay.
        RewriteCurrentPage();
    }
    m_nRotatedEntry = -1;
    // Page index 0 is the one the thumbnail shows.
    if (m_nCurPage == 0)
        m_host.UpdateThumbnailFromImage(cur);
    m_host.UpdateViews();
}

void CDIRavovDoc::EditDocumentBlock() {
    const int cur = m_nCurEntry, page = m_nCurPage;
    // The upper bound matters for m_pages, which is indexed by page at the end.
    if (cur < 0 || page < 0 || page >= kMaxPages)
        return;
    PAGEENTRY& e = m_entries[cur];
    EnsureTiff(e.szPath);
    std::string note = BlockText(m_image);
    if (!m_host.EditDocumentNote(note))
        return;
    const DWORD length = DWORD(note.size());
    // The load has to come before SetDocument, as it replaces the image together with its block.
    // In mode 21032 the working image is used as it stands.
    if (m_nViewMode != 21032 && !m_image.LoadDIBObject(e.szPath, page + 1)) {
        ReportLibraryError(m_image);
        return;
    }
    DWORD n = length;
    if (!m_image.SetDocument(note.c_str(), n)) {
        ReportLibraryError(m_image);
        return;
    }
    RewriteCurrentPage();
    // Either slot's backup still holds the old block, so undoing to it would silently take back
    // the edited note.
    for (auto& slot : m_undo)
        if (slot.nFileNo == e.nFileNo)
            slot.bValid = 0;
    if (m_nViewMode != 21032) {
        ApplyPendingState(m_image, cur, page);
        m_nRotatedEntry = -1;
        m_host.UpdateViews();
    }
    // Keeps the page list's record in step with the new block, counted without a closing NUL.
    m_pages[std::size_t(page)].nDocLength = std::int32_t(length);
}
