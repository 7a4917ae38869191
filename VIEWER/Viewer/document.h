// CDIRavovDoc: the Viewer's one document. A table of up to 100 entries (image files edited
// through work copies), the working image, pending rotations and inversions, two undo slots and
// the page-file operations. Every changed file is written into a temporary file first and
// replaces the entry's file only once it is whole.
#pragma once

#include "VIEWER/Viewer/document_host.h"
#include "VIEWER/Viewer/page_entry.h"
#include "imaging/pictlib/dib.h"

#include <array>
#include <string>
#include <vector>

class CDIRavovDoc {
public:
    explicit CDIRavovDoc(orvia::viewer::DocumentHost& host);
    ~CDIRavovDoc();
    CDIRavovDoc(const CDIRavovDoc&) = delete;
    CDIRavovDoc& operator=(const CDIRavovDoc&) = delete;

    // Page lists are 1-based page numbers, ascending, ending with 0.
    BOOL InsertFile(char* path, int position, LPCSTR source, int reload, int slot, int record);
    BOOL TakePages(char* path, const DWORD* pages, char* out, int mode);
    BOOL DeletePages(char* path, const DWORD* pages);
    void RotatePage(char* path, int page, int code);
    void InvertPage(char* path, int page);
    void RotateInvertPage(char* path, int page, int code);
    void RewriteCurrentPage();
    // The current page becomes page 1 of the file (which is deleted), keeping the page's
    // document block and resolution (an outside editor's result).
    void ReplaceFromFile(LPCSTR file);
    // The document-block dialog for the current page; an edited block is written into the
    // entry's file.
    void EditDocumentBlock();
    void Undo(int slot);
    BOOL EnsureTiff(char* path);
    void ApplyPendingState(CDIB& image, int entry, int page);
    std::string GetEntryDisplayName(LPCSTR path) const;
    // A new empty temporary file; false when none can be made.
    bool MakeTempFile(char* out);

    // Appends an entry for a file (the entry list's part); its index, or -1 when the table is
    // full.
    int AppendEntry(LPCSTR path, LPCSTR name, int pages);

    // A file number no other entry of this run has had (undo slots find their entry by it).
    int NextFileNo() { return ++m_nextFileNo; }

    PAGEENTRY& entry(int index) { return m_entries[index]; }
    const PAGEENTRY& entry(int index) const { return m_entries[index]; }

    int m_nViewMode{21028};
    int m_nLastViewMode{21028};
    int m_nTurnMode{21060};
    int m_nZoomMode{3};
    int m_nZoomPercent{100};
    int m_nSelectTool{0};
    int m_bScanBusy{0};
    int m_nCurPage{-1};
    int m_nCurEntry{-1};
    int m_nTotalEntries{0};
    int m_nEntryCount{0};
    int m_bUndoOff{0};
    int m_nScopeAnswer{0};
    int m_bKeepPage{0};
    // 1 prints pages fitted to the printable area, 0 at their physical size.
    int m_nPrintFitSize{1};
    std::string m_strTitle; // the current entry's display name
    int m_nMarkEntry{-1};
    int m_nMarkPage{-1};
    int m_nRotatedEntry{-1};
    int m_nRotatedPage{-1};
    CDIB m_image;
    std::array<UNDOSLOT, 2> m_undo{};
    std::array<PAGEINFO, orvia::viewer::kMaxPages> m_pages{};
    std::string m_szClipFile;
    std::string m_szConvFile;
    std::string m_szUndoFile1;
    std::string m_szUndoFile0;
    // The name region (kind 1) and the code region (kind 2) and whether each holds a rectangle.
    std::array<PAGEREGION, 2> m_regions{{{{}, 1, {}}, {{}, 2, {}}}};
    std::array<int, 2> m_bRegionValid{1, 1};

private:
    enum class Edit { Rotate, Invert, RotateInvert };
    void EditPage(char* path, int page, int code, Edit edit);
    // Writes the image over page `page` of path through temporary files.
    bool WriteImageAsPage(CDIB& image, char* path, int page);
    void RecordUndo(int slot, const char* path, const std::vector<DWORD>& pages);
    bool CommitResult(char* path, const std::string& result);
    bool ReportLibraryError(CDIB& image);
    void ReloadFirstPage(const char* path, int entry);

    orvia::viewer::DocumentHost& m_host;
    std::array<PAGEENTRY, orvia::viewer::kMaxEntries> m_entries{};
    // The full first page of each slot's change: the slot's byte list keeps only low bytes.
    std::array<DWORD, 2> m_undoFirstPage{};
    int m_nextFileNo{0};
};
