// The document's table, undo, scratch files and format conversion.
#include "VIEWER/Viewer/document.h"

#include "VIEWER/Viewer/file_replace.h"
#include "platform/base/files.h"
#include "platform/base/system.h"

#include <cstring>
#include <strings.h>

using namespace orvia::viewer;

namespace {

// GetTempPath returns the needed size when the buffer is too small, so a result of MAX_PATH or
// more means the buffer holds no usable path. Both failures give an empty string.
std::string TempFolder() {
    char folder[MAX_PATH];
    DWORD n = GetTempPath(MAX_PATH, folder);
    return n == 0 || n >= MAX_PATH ? std::string() : std::string(folder, n);
}

bool EndsWithNoCase(const std::string& text, const char* tail) {
    std::size_t n = std::strlen(tail);
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, tail) == 0;
}

} // namespace

// The clipboard and conversion names are only composed here, while the undo files are really
// created. An undo name stays empty when its file could not be made, which the destructor checks
// for.
CDIRavovDoc::CDIRavovDoc(DocumentHost& host) : m_host(host) {
    std::string temp = TempFolder();
    m_szClipFile = temp + "~ZevioC.tif";
    m_szConvFile = temp + "~ZevioN.tif";
    char name[MAX_PATH];
    if (MakeTempFile(name))
        m_szUndoFile1 = name;
    if (MakeTempFile(name))
        m_szUndoFile0 = name;
    for (auto& e : m_entries) {
        e.szHomePath[0] = '\0';
        e.szAuxPath[0] = '\0';
    }
}

CDIRavovDoc::~CDIRavovDoc() {
    if (!m_szUndoFile1.empty() && FileExists(m_szUndoFile1))
        DeleteFile(m_szUndoFile1.c_str());
    if (!m_szUndoFile0.empty() && FileExists(m_szUndoFile0))
        DeleteFile(m_szUndoFile0.c_str());
}

// out needs room for MAX_PATH characters. The 0 makes GetTempFileName choose a unique name and
// create the empty file, so the caller has a file to delete, not just a name.
bool CDIRavovDoc::MakeTempFile(char* out) {
    std::string temp = TempFolder();
    return !temp.empty() && GetTempFileName(temp.c_str(), "Cw", 0, out) != 0;
}

int CDIRavovDoc::AppendEntry(LPCSTR path, LPCSTR name, int pages) {
    // The table has 100 places; the entry list reports a full table before it gets here.
    if (m_nEntryCount >= kMaxEntries)
        return -1;
    int index = m_nEntryCount++;
    m_nTotalEntries = m_nEntryCount;
    PAGEENTRY& e = m_entries[index];
    e = PAGEENTRY{};
    e.nSerial = index;
    e.dwFlags = kEntryOpened;
    SetField(e.szPath, path);
    SetField(e.szName, std::string(name).substr(0, 100));
    e.nPages = pages;
    // Counted up before use, so the first entry gets 1. The number stays with the entry, whatever
    // its position in the table.
    e.nFileNo = ++m_nextFileNo;
    return index;
}

// An entry's own name wins. A path outside the table gives its file name without the last
// extension: scan.v2.pcx becomes scan.v2.
std::string CDIRavovDoc::GetEntryDisplayName(LPCSTR path) const {
    for (int i = 0; i < m_nEntryCount; ++i)
        if (std::strcmp(m_entries[i].szPath, path) == 0)
            return m_entries[i].szName;
    std::string name = NameOf(path);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Returns false so that a caller can report and fail in one return statement.
bool CDIRavovDoc::ReportLibraryError(CDIB& image) {
    m_host.ReportMessage(4, image.GetErrorInformation());
    return false;
}

// page is a 0-based index here, while the library counts pages from 1. The change is made to the
// image alone: the file and the entry's marks stay as they are. A failed rotation also skips the
// inversion.
void CDIRavovDoc::ApplyPendingState(CDIB& image, int entry, int page) {
    const PAGEENTRY& e = m_entries[entry];
    if (!(e.dwFlags & (kEntryRotated | kEntryInverted)) || page < 0 || page >= kMaxPages)
        return;
    int r = e.abRotate[page];
    if (r != 0 && !image.Rotate(r)) {
        ReportLibraryError(image);
        return;
    }
    if (e.abInvert[page] == 1 && !image.Invert())
        ReportLibraryError(image);
}

// path is both input and output: after a conversion it holds the new .tif name, so it needs room
// for 256 bytes. FALSE covers a refusal by the user as well as a failure, and callers that edit
// pages must stop on it.
BOOL CDIRavovDoc::EnsureTiff(char* path) {
    WaitCursor wait(m_host);
    std::string source = path;
    if (EndsWithNoCase(source, "tif"))
        return TRUE;
    std::string format = m_host.LoadText(22006);
    std::string question = format;
    // The name is put in by hand, so the loaded text is not used as a printf format. A text
    // without %s is shown unchanged.
    std::size_t at = format.find("%s");
    if (at != std::string::npos)
        question = format.substr(0, at) + GetEntryDisplayName(path) + format.substr(at + 2);
    if (m_host.ShowMessage(question, kBoxYesNoQuestion) != kAnswerYes)
        return FALSE;
    std::size_t dot = source.rfind('.');
    std::string target = (dot == std::string::npos ? source : source.substr(0, dot)) + ".tif";
    if (FileExists(target) &&
        m_host.ShowMessage(target + m_host.LoadText(22003), kBoxYesNoQuestion) != kAnswerYes)
        return FALSE;
    // Build the TIFF file aside: a page that fails to load ends the conversion and leaves both
    // the source and an existing TIFF file as they were.
    char temp[MAX_PATH];
    if (!MakeTempFile(temp))
        return FALSE;
    // Only the unique name is wanted. With the empty file gone, the first StoreDIBObject starts a
    // new file and the following ones add their pages to it.
    DeleteFile(temp);
    CDIB image;
    DWORD count = image.GetTotalPage(source.c_str());
    // A source with no pages counts as a failure, so it cannot replace an existing target.
    bool whole = count > 0;
    for (DWORD i = 1; whole && i <= count; ++i)
        whole = image.LoadDIBObject(source.c_str(), int(i)) && image.StoreDIBObject(temp);
    if (!whole || !ReplaceFileContent(temp, target)) {
        if (!whole)
            ReportLibraryError(image);
        DeleteFile(temp);
        return FALSE;
    }
    DeleteFile(temp);
    // The source goes last, once the target holds the converted pages.
    DeleteFile(source.c_str());
    std::strncpy(path, target.c_str(), 255);
    path[255] = '\0';
    return TRUE;
}

// Must run before the entry's file is replaced and before nPages changes, since it copies the file
// and the count as they are now. Each slot has one backup file, so a new record overwrites the
// slot's earlier one.
void CDIRavovDoc::RecordUndo(int slot, const char* path, const std::vector<DWORD>& pages) {
    if (m_bUndoOff || slot < 0 || slot > 1 || m_nCurEntry < 0)
        return;
    UNDOSLOT& u = m_undo[slot];
    const PAGEENTRY& e = m_entries[m_nCurEntry];
    u.bValid = 1;
    u.nFileNo = e.nFileNo;
    u.nPages = e.nPages;
    u.nShowPage = 0;
    SetField(u.szPath, path);
    std::size_t n = 0;
    // One byte is kept free for the closing 0, so a longer list is cut.
    for (; n < pages.size() && n < sizeof(u.abPages) - 1; ++n)
        u.abPages[n] = std::uint8_t(pages[n]);
    u.abPages[n] = 0;
    // Kept at full width because page 257 becomes 1 in the byte list, and Undo would take it for a
    // change to the first page.
    m_undoFirstPage[slot] = pages.empty() ? 0 : pages[0];
    // The other slot's backup of this file is older than the change being recorded, and putting it
    // back would drop this change too. So a file has at most one valid slot.
    UNDOSLOT& other = m_undo[1 - slot];
    if (other.bValid && other.nFileNo == u.nFileNo)
        other.bValid = 0;
    const std::string& backup = slot == 0 ? m_szUndoFile0 : m_szUndoFile1;
    if (!CopyFile(path, backup.c_str(), FALSE))
        m_host.ReportMessage(9, 2015);
}

// Replaces the working image. A failed load is passed over without a message and the thumbnail is
// left alone.
void CDIRavovDoc::ReloadFirstPage(const char* path, int entry) {
    if (m_image.LoadDIBObject(path, 1))
        m_host.UpdateThumbnailFromImage(entry);
}

void CDIRavovDoc::Undo(int slot) {
    if (slot < 0 || slot > 1)
        return;
    UNDOSLOT& u = m_undo[slot];
    // A slot that another change made invalid would put back a stale file.
    if (!u.bValid)
        return;
    if (!FileExists(u.szPath)) {
        m_host.ReportMessage(9, 2008);
        return;
    }
    const std::string& backup = slot == 0 ? m_szUndoFile0 : m_szUndoFile1;
    if (!ReplaceFileContent(backup, u.szPath)) {
        m_host.ReportMessage(9, 2014);
        return;
    }
    // The backup is used up: a second Undo on this slot does nothing until RecordUndo fills it
    // again.
    u.bValid = 0;
    for (int i = 0; i < m_nTotalEntries; ++i) {
        // Matched by file number, because the entry may have moved in the table since the change.
        if (m_entries[i].nFileNo != u.nFileNo)
            continue;
        m_entries[i].nPages = u.nPages;
        // The thumbnail shows page 1, so it is redrawn from the image only when the change began
        // there.
        if (m_undoFirstPage[slot] == 1) {
            if (!m_image.LoadDIBObject(u.szPath, 1)) {
                ReportLibraryError(m_image);
                return;
            }
            m_host.UpdateThumbnailFromImage(i);
        }
        m_host.ReloadThumbnail(i);
        // Another entry's undo leaves the shown page alone. For the current one the view goes to
        // nShowPage, which RecordUndo sets to 0, the first page; the library gets it as page 1.
        if (i == m_nCurEntry) {
            m_nCurPage = u.nShowPage;
            if (m_nViewMode == 21032) {
                m_host.RebuildPageList();
            } else if (!m_image.LoadDIBObject(u.szPath, m_nCurPage + 1)) {
                ReportLibraryError(m_image);
            } else {
                m_host.ShowCurrentPage();
            }
        }
        break;
    }
}
