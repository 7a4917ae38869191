// The document's page-file operations: insert, take out, delete, rotate, invert, rewrite.
// The image library writes every result into a temporary file; the entry's file is replaced
// by it only when it is whole, so a failure at any step leaves the entry's file as it was.
#include "VIEWER/Viewer/document.h"

#include "VIEWER/Viewer/file_replace.h"
#include "platform/base/files.h"

#include <cstring>
#include <strings.h>

using namespace orvia::viewer;

namespace {

// Copies the 0-terminated list without its 0. A null pointer gives an empty list.
std::vector<DWORD> PageList(const DWORD* pages) {
    std::vector<DWORD> list;
    for (; pages != nullptr && *pages != 0; ++pages)
        list.push_back(*pages);
    return list;
}

// Gives TIF for scan.TIF; callers must compare without case. A name under three characters gives
// an empty string, which matches no format.
std::string LastThree(const char* name) {
    std::size_t n = std::strlen(name);
    return n < 3 ? std::string() : std::string(name + n - 3);
}

// Deletes a scratch file when it goes out of scope.
struct ScratchFile {
    // Starts empty, so nothing is deleted if no file was ever made. Emptying the name later hands
    // the file over to someone else.
    char name[MAX_PATH]{};
    ~ScratchFile() {
        if (name[0] != '\0')
            DeleteFile(name);
    }
};

} // namespace

// The last step of an edit: RecordUndo has to come before it, while path still holds the old
// content. On failure the user is told and the caller's ScratchFile removes the result.
bool CDIRavovDoc::CommitResult(char* path, const std::string& result) {
    if (!ReplaceFileContent(result, path)) {
        m_host.ReportMessage(9, 2014);
        return false;
    }
    return true;
}

// position is the 1-based number the first inserted page will have. The source's last three
// letters choose how its pages are read, the new file is built in temp, and the entry's file
// changes only at CommitResult. With reload at 1 the working image is read again at the end.
BOOL CDIRavovDoc::InsertFile(char* path, int position, LPCSTR source, int reload, int slot,
                             int record) {
    if (!EnsureTiff(path))
        return FALSE;
    WaitCursor wait(m_host);
    // Comes before the library reads the file, because rotation and inversion marks are kept by
    // page index and the insertion shifts the pages behind it.
    m_host.ApplyPendingEdits();
    CDIB counter;
    DWORD count = counter.GetTotalPage(source);
    ScratchFile temp;
    if (!MakeTempFile(temp.name))
        return FALSE;
    std::string kind = LastThree(source);
    auto is = [&](const char* k) { return strcasecmp(kind.c_str(), k) == 0; };
    // One image is loaded and inserted straight from memory, with no file in between.
    if (is("bmp") || is("jpg") || is("pcx")) {
        if (!m_image.LoadDIBObject(source, 1) ||
            !m_image.TIFFInsertDIBObject(path, DWORD(position), temp.name))
            return ReportLibraryError(m_image);
    } else if (is("dcx")) {
        // The pages are gathered in a TIFF file and inserted in one go. StoreDIBObject adds to an
        // existing file, so a leftover would bring its old pages along.
        if (FileExists(m_szConvFile))
            DeleteFile(m_szConvFile.c_str());
        // A page that fails to load ends the insertion: appending whatever image is held would
        // put a wrong page into the entry.
        for (DWORD i = 1; i <= count; ++i)
            if (!m_image.LoadDIBObject(source, int(i)) ||
                !m_image.StoreDIBObject(m_szConvFile.c_str())) {
                DeleteFile(m_szConvFile.c_str());
                return ReportLibraryError(m_image);
            }
        BOOL done = m_image.TIFFInsertFile(path, DWORD(position), m_szConvFile.c_str(), temp.name);
        DeleteFile(m_szConvFile.c_str());
        if (!done)
            return ReportLibraryError(m_image);
    } else if (is("tif") || is("tmp")) {
        // MakeTempFile's names end in .tmp, so this also accepts the files that TakePages hands
        // out.
        if (!m_image.TIFFInsertFile(path, DWORD(position), source, temp.name))
            return ReportLibraryError(m_image);
    } else {
        return FALSE;
    }
    if (record)
        RecordUndo(slot, path, {DWORD(position)});
    if (!CommitResult(path, temp.name))
        return FALSE;
    // Added after RecordUndo, so the slot keeps the old count: with 3 pages put into a 5-page
    // entry, the slot holds 5 and the entry 8.
    if (!m_bUndoOff && m_nCurEntry >= 0)
        m_entries[m_nCurEntry].nPages += int(count);
    // The source's first page is now the entry's first page, so the thumbnail is taken from it.
    if (position == 1 && m_nCurEntry >= 0) {
        m_image.LoadDIBObject(source, 1);
        m_host.UpdateThumbnailFromImage(m_nCurEntry);
    }
    // The steps above may have left a source page in the working image, so the current page is
    // loaded back.
    if (reload == 1 && m_nCurEntry >= 0 &&
        !m_image.LoadDIBObject(m_entries[m_nCurEntry].szPath, m_nCurPage + 1))
        return ReportLibraryError(m_image);
    return TRUE;
}

// Mode 0 copies the pages out, mode 1 also removes them from path. On success out, which needs
// room for MAX_PATH characters, names a temporary file the caller must delete.
BOOL CDIRavovDoc::TakePages(char* path, const DWORD* pages, char* out, int mode) {
    if (mode != 0 && mode != 1)
        return FALSE;
    if (!EnsureTiff(path))
        return FALSE;
    WaitCursor wait(m_host);
    m_host.ApplyPendingEdits();
    ScratchFile taken;
    if (!MakeTempFile(taken.name))
        return FALSE;
    if (mode == 0) {
        // Without a name for the remaining pages no remainder is written, and path keeps its
        // pages.
        if (!m_image.TIFFEjectPage(path, pages, taken.name, nullptr))
            return ReportLibraryError(m_image);
    } else {
        ScratchFile rest;
        if (!MakeTempFile(rest.name))
            return FALSE;
        if (!m_image.TIFFEjectPage(path, pages, taken.name, rest.name))
            return ReportLibraryError(m_image);
        std::vector<DWORD> list = PageList(pages);
        RecordUndo(1, path, list);
        if (!CommitResult(path, rest.name))
            return FALSE;
        // Lists ascend, so looking at the first number is enough to know whether page 1 was taken.
        if (!list.empty() && list[0] == 1) {
            if (!m_image.LoadDIBObject(path, 1))
                return ReportLibraryError(m_image);
            if (m_nCurEntry >= 0)
                m_host.UpdateThumbnailFromImage(m_nCurEntry);
        }
    }
    std::strcpy(out, taken.name);
    taken.name[0] = '\0'; // the caller owns it now
    return TRUE;
}

// Writes the remaining pages to a temporary file, records undo in slot 1, then replaces path. The
// entry's nPages is not changed here.
BOOL CDIRavovDoc::DeletePages(char* path, const DWORD* pages) {
    if (!EnsureTiff(path))
        return FALSE;
    WaitCursor wait(m_host);
    m_host.ApplyPendingEdits();
    ScratchFile temp;
    if (!MakeTempFile(temp.name))
        return FALSE;
    if (!m_image.TIFFDeletePage(path, pages, temp.name))
        return ReportLibraryError(m_image);
    std::vector<DWORD> list = PageList(pages);
    RecordUndo(1, path, list);
    if (!CommitResult(path, temp.name))
        return FALSE;
    if (!list.empty() && list[0] == 1 && m_nCurEntry >= 0) {
        if (!m_image.LoadDIBObject(path, 1))
            return ReportLibraryError(m_image);
        m_host.UpdateThumbnailFromImage(m_nCurEntry);
    }
    return TRUE;
}

bool CDIRavovDoc::WriteImageAsPage(CDIB& image, char* path, int page) {
    // Insert the new page before the old one, leave the old one out, then rename the result
    // over the entry's file: the entry's file is never deleted before its successor is whole.
    ScratchFile inserted;
    ScratchFile result;
    if (!MakeTempFile(inserted.name) || !MakeTempFile(result.name))
        return false;
    // For page 3 the image is inserted as page 3 and the old page moves to 4, so the list to
    // delete is 4, 0.
    DWORD old[] = {DWORD(page) + 1, 0};
    if (!image.TIFFInsertDIBObject(path, DWORD(page), inserted.name) ||
        !image.TIFFDeletePage(inserted.name, old, result.name))
        return ReportLibraryError(image);
    if (!ReplaceFileContent(result.name, path)) {
        m_host.ReportMessage(9, 2014);
        return false;
    }
    return true;
}

// page is 1-based. Works on an image of its own, so m_image and what is shown stay untouched, and
// it records no undo.
void CDIRavovDoc::EditPage(char* path, int page, int code, Edit edit) {
    if (!EnsureTiff(path))
        return;
    WaitCursor wait(m_host);
    CDIB image;
    if (!image.LoadDIBObject(path, page)) {
        ReportLibraryError(image);
        return;
    }
    // RotateInvert passes both tests, rotation first; the other two edits skip one step. A failure
    // in either step ends here, before anything is written.
    if ((edit != Edit::Invert && !image.Rotate(code)) ||
        (edit != Edit::Rotate && !image.Invert())) {
        ReportLibraryError(image);
        return;
    }
    WriteImageAsPage(image, path, page);
}

void CDIRavovDoc::RotatePage(char* path, int page, int code) {
    EditPage(path, page, code, Edit::Rotate);
}

void CDIRavovDoc::InvertPage(char* path, int page) {
    // The code 0 is a filler: Invert skips the rotation.
    EditPage(path, page, 0, Edit::Invert);
}

void CDIRavovDoc::RotateInvertPage(char* path, int page, int code) {
    EditPage(path, page, code, Edit::RotateInvert);
}

// Writes m_image as it stands, so the caller must first have the current page in it. The 0-based
// index becomes page number 1 and up for the library.
void CDIRavovDoc::RewriteCurrentPage() {
    if (m_nCurEntry < 0 || m_nCurPage < 0)
        return;
    WaitCursor wait(m_host);
    PAGEENTRY& e = m_entries[m_nCurEntry];
    if (!WriteImageAsPage(m_image, e.szPath, m_nCurPage + 1))
        return;
    // The marks are cleared only after a successful write, so a failed one keeps them. Pages past
    // kMaxPages have no marks to clear.
    if (m_nCurPage < kMaxPages) {
        e.abRotate[m_nCurPage] = 0;
        e.abInvert[m_nCurPage] = 0;
    }
}
