// The entry list's logic (the left pane): adding, removing and hiding entries of the document's
// table, the files handed to a running Viewer and those named on the command line, and the work
// copies of the entries. The list control and the frame are reached through EntryListHost, so
// tests drive it without a display.
#pragma once

#include "VIEWER/Viewer/command_line.h"
#include "VIEWER/Viewer/document.h"
#include "VIEWER/Viewer/work_copies.h"

#include <string>
#include <vector>

namespace orvia::viewer {

inline constexpr UINT WM_OPENFILES = 0x1801;
inline constexpr UINT WM_LOADFAILURE = 0x1507;
inline constexpr int kThumbnailMode = 21032;
inline constexpr std::size_t kHandedPathSize = 260;

class EntryListHost {
public:
    virtual ~EntryListHost() = default;
    // The list control: item i shows entry i.
    virtual void InsertItem(int index, const std::string& text) = 0;
    virtual void DeleteItem(int index) = 0;
    virtual void SetItemImage(int index, int image) = 0;
    virtual std::vector<int> SelectedItems() const = 0; // ascending
    virtual void SelectItem(int index) = 0;             // selected and focused, scrolled to
    virtual void DeselectItem(int index) = 0;
    virtual void RefreshThumbnails() = 0;
    // The frame and the other views.
    virtual void RemoveOwnedTempFile(int entry) = 0;
    virtual void UpdateAllViews() = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void PostLoadFailure() = 0; // WM_LOADFAILURE to the list
    virtual void PostClose() = 0;       // WM_CLOSE to the frame
    virtual void WriteImageFileDir(const std::string& path) = 0;
    virtual void SetItemText(int index, const std::string& text) {}
    // WM_ZOOMBOXUPDATE to the frame.
    virtual void PostZoomBoxUpdate() {}
};

class EntryList {
public:
    EntryList(CDIRavovDoc& doc, DocumentHost& documentHost, EntryListHost& host,
              std::string workFolder, int startMode)
        : m_doc(doc), m_documentHost(documentHost), m_host(host),
          m_workCopies(doc, documentHost, std::move(workFolder)), m_startMode(startMode) {}

    // The template's position, flags, paths, name, file day and file number are used; -1 appends.
    // The table's place or -1 (a full table is reported: 2012 in start mode 0, else 2013).
    int AddEntry(const PAGEENTRY& entry, int position);
    // 0: delete the selected entries (after question 2003); 1: hide the closed ones.
    void RemoveEntries(int mode);
    void RemoveEntry(int position);
    void DeleteEntryFile(int position);
    // 1-based positions of the selected items, ascending, then 0; the count.
    int GetSelectedEntries(int* out) const;
    // WM_OPENFILES: `count` paths of 260 bytes each.
    LRESULT OpenFiles(WPARAM count, const char* paths);
    // The files the command line still names.
    void TakePendingFiles(CViewerCommandLineInfo& commandLine);
    // LVN_ITEMCHANGED.
    void SelectionChanged();
    // WM_LOADFAILURE.
    LRESULT OnLoadFailure();
    // An entry whose first page cannot be read leaves the table and the list.
    void DropUnreadableEntry(int position);

    // Pages of the current entry (1-based, ascending) moved or copied into a new entry at the
    // end of the list.
    void ExtractPagesToNewEntry(const std::vector<DWORD>& pages, bool move);
    // Appends every page of the template's file (its work path, display name and page count;
    // with inList its nSerial names the source entry, removed after a move) to entry `target`.
    // 1 when the pages were appended.
    int AppendFilePages(int target, const PAGEENTRY& source, bool move, bool inList);
    // The pages a scan stored in `scanned` become a new last entry, selected alone: the file is
    // moved to the next free name of string 3031's pattern in the temporary folder, becomes the
    // entry's home file and is deleted when the entry closes. -1 when no name could be made or
    // the move failed (the file stays where it was), or the table is full (reported).
    int AddScannedEntry(const std::string& scanned);
    // A file the Viewer made (a scan, a cut-out of a page) becomes a new last entry, as a scan
    // does, under the next free name of string 3031's pattern, with `extension` (".bmp" ...) in
    // place of the pattern's own when it is given. The selection stays. -1 as AddScannedEntry.
    int AddMadeEntry(const std::string& made, const std::string& extension);
    // The second of two selected entries joins the current one and leaves the list.
    void JoinSelectedEntries();
    // Pages of the current entry dropped on another entry.
    void DropPagesOnEntry(int target, const std::vector<DWORD>& pages, bool move);
    // Files dropped on empty space (target -1: opened as entries) or on an entry (appended;
    // one file at a time). `dragSource` is the entry a drag from this list started at, or -1.
    // False when the drop was refused.
    bool DropFiles(const std::vector<std::string>& paths, int target, bool move, int dragSource);
    // After a page operation that may have made the entry's work file a TIFF file: the display
    // name takes the new extension.
    void FollowExtension(int position, const std::string& before);
    // Copies the entry's work file beside it under its display name (with the work file's
    // extension) for a drag to another program; the copy's path, empty on failure.
    std::string CopyForDragOut(int position);
    // The selected entries leave the list after they were moved out to another program; no
    // file is deleted.
    void TakeOutSelected();
    // Undo slots of the entry with that file number can no longer be used.
    void InvalidateUndo(int fileNo);

    WorkCopies& workCopies() { return m_workCopies; }
    int startMode() const { return m_startMode; }

private:
    // Takes the entry out of the table: those behind it move up one place.
    void TakeOut(int position);
    // After removals: select the last item, or reload the current entry.
    void AfterRemoval(bool loadAlways);
    bool LoadCurrentPage(int page);
    PAGEENTRY Template(const std::string& path) const;
    // Opens the file as the last entry unless its home file is open already, then selects the
    // last entry and remembers the file's folder.
    void OpenAsLastEntry(const std::string& path);

    CDIRavovDoc& m_doc;
    DocumentHost& m_documentHost;
    EntryListHost& m_host;
    WorkCopies m_workCopies;
    int m_startMode;
};

// The part of a path after its last '/' or '\'.
std::string DisplayNameOf(const std::string& path);
// The extension of a file name with its dot, empty when it has none.
std::string ExtensionOf(const std::string& path);
// The day of the file's last write at midnight, in seconds since 1970; 0 when unknown.
int FileDayOf(const std::string& path);

} // namespace orvia::viewer
