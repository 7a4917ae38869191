// The entry list's table operations.
#include "VIEWER/Viewer/entry_list.h"

#include "VIEWER/Viewer/file_replace.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace orvia::viewer {

// Keeps the document's entry table and the list control in step while files are opened, removed or
// hidden. Shown entries fill places 0 to m_nEntryCount - 1; closed ones that were hidden wait
// behind them, up to m_nTotalEntries. Opening runs from a path through Template and AddEntry to
// SelectionChanged, which makes the new item current and loads its page. Removal closes the gap in
// the table before the list item is deleted, since item i stands for entry i. The current entry is
// an index, so it has to be checked again after entries have left.
std::string DisplayNameOf(const std::string& path) {
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The dot stays in the result, so a caller can cut an extension by its length and append another.
// "a/scan.tar.gz" gives ".gz"; in "v1.2/scan" the last dot lies before the slash and belongs to
// the folder, so the result is empty.
std::string ExtensionOf(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of("/\\");
    return dot == std::string::npos || (slash != std::string::npos && dot < slash)
               ? std::string()
               : path.substr(dot);
}

int FileDayOf(const std::string& path) {
    // Stays zero when the file cannot be opened, which the range check below turns into the 0 for
    // an unknown day.
    FILETIME written{};
    HANDLE file =
        CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        GetFileTime(file, nullptr, nullptr, &written);
        CloseHandle(file);
    }
    const ULONGLONG ticks = (ULONGLONG(written.dwHighDateTime) << 32) | written.dwLowDateTime;
    if (ticks <= 116444736000000000ULL)
        return 0;
    // Ticks of 100 ns become seconds, and the integer division drops the time of day: noon on 2
    // January 1970 is 129600 s, 129600 / 86400 is 1, and the result is 86400.
    return int((ticks - 116444736000000000ULL) / 10000000ULL / 86400 * 86400);
}

// `t` must not refer to a place in the table, because the place written to is cleared before the
// template's fields are read. Its nSerial and nFileNo are not taken over.
int EntryList::AddEntry(const PAGEENTRY& t, int position) {
    // The table has 100 places: one more is refused, never written past its end.
    if (m_doc.m_nTotalEntries >= kMaxEntries || m_doc.m_nEntryCount >= kMaxEntries) {
        m_documentHost.ReportMessage(2, m_startMode == START_V ? 2012 : 2013);
        return -1;
    }
    CDIB counter;
    int index;
    if (position < 0) {
        index = m_doc.m_nEntryCount;
    } else {
        // The counts grow first, so the new place is inside the range that `position` is clamped
        // to. With three entries and position 3 the total becomes 4 and the index is min(3, 3) =
        // 3.
        ++m_doc.m_nTotalEntries;
        ++m_doc.m_nEntryCount;
        index = std::min(position, m_doc.m_nTotalEntries - 1);
    }
    PAGEENTRY& e = m_doc.entry(index);
    e = PAGEENTRY{};
    e.nSerial = index;
    e.dwFlags = t.dwFlags;
    SetField(e.szPath, t.szPath);
    SetField(e.szName, std::string(t.szName).substr(0, 100));
    SetField(e.szHomePath, t.szHomePath);
    SetField(e.szAuxPath, t.szAuxPath);
    e.nFileDay = t.nFileDay;
    // Counted from the file itself; the template's nPages is ignored.
    e.nPages = int(counter.GetTotalPage(e.szPath));
    // Every entry gets a number of its own, so an undo slot never finds another entry by it.
    e.nFileNo = m_doc.NextFileNo();
    if (position < 0) {
        m_host.InsertItem(index, e.szName);
        ++m_doc.m_nTotalEntries;
        ++m_doc.m_nEntryCount;
        // Made once the entry is filled in and counted. The branch for a given position makes no
        // work copy, so its caller hands in a file that can serve as one.
        m_workCopies.MakeWorkCopy(index, kIdFileOpen);
    } else {
        m_host.InsertItem(m_doc.m_nEntryCount - 1, e.szName);
        m_host.RefreshThumbnails();
    }
    return index;
}

// Hidden entries behind the gap move up too: with a total of 4 and position 1, places 2 and 3
// become 1 and 2 and place 3 is cleared. The caller must pass a shown entry's place, since both
// counts drop, and must delete the list item and correct m_nCurEntry itself.
void EntryList::TakeOut(int position) {
    int total = m_doc.m_nTotalEntries;
    for (int i = position; i + 1 < total; ++i) {
        m_doc.entry(i) = m_doc.entry(i + 1);
        m_doc.entry(i).nSerial = i;
    }
    if (total > 0)
        m_doc.entry(total - 1) = PAGEENTRY{};
    --m_doc.m_nTotalEntries;
    --m_doc.m_nEntryCount;
}

// `page` counts from 1, while m_nCurPage counts from 0. False means either no current entry or a
// failed load; only the failed load is reported.
bool EntryList::LoadCurrentPage(int page) {
    int cur = m_doc.m_nCurEntry;
    if (cur < 0 || cur >= m_doc.m_nEntryCount)
        return false;
    if (!m_doc.m_image.LoadDIBObject(m_doc.entry(cur).szPath, page)) {
        m_documentHost.ReportMessage(4, m_doc.m_image.GetErrorInformation());
        return false;
    }
    return true;
}

void EntryList::AfterRemoval(bool) {
    // The current index now lies behind the last item. Selecting that item gives SelectionChanged
    // an index that differs from m_nCurEntry, so it does the loading and the redraw.
    if (m_doc.m_nEntryCount > 0 && m_doc.m_nCurEntry >= m_doc.m_nEntryCount) {
        m_host.SelectItem(m_doc.m_nEntryCount - 1);
        SelectionChanged();
        return;
    }
    m_host.RefreshThumbnails();
    if (m_doc.m_nEntryCount > 0 && !LoadCurrentPage(1))
        return;
    m_host.UpdateAllViews();
}

void EntryList::RemoveEntries(int mode) {
    WaitCursor wait(m_documentHost);
    if (mode == 0) {
        std::vector<int> selected = m_host.SelectedItems();
        if (selected.empty() || m_documentHost.ReportMessage(1, 2003) == kAnswerNo)
            return;
        // Runs from the end, so a removal shifts only places already visited and the indices in
        // `selected` stay right. Undo slots are made invalid for the entries that stay as well.
        for (int i = m_doc.m_nEntryCount - 1; i >= 0; --i) {
            m_host.SetItemImage(i, 0);
            PAGEENTRY& e = m_doc.entry(i);
            for (auto& slot : m_doc.m_undo) {
                if (slot.nFileNo == e.nFileNo)
                    slot.bValid = 0;
            }
            if (std::find(selected.begin(), selected.end(), i) == selected.end())
                continue;
            // Started without a mode, the Viewer is the user's desk of documents: removing an
            // entry deletes its document, which question 2003 says in so many words. Opened for
            // another program, it only takes the entry off the list.
            if (m_startMode == START_NONE) {
                // The files go before TakeOut: `e` refers to a place in the table, which
                // afterwards holds the next entry.
                DeleteFile(e.szPath);
                if (e.szHomePath[0] != '\0' && FileExists(e.szHomePath))
                    DeleteFile(e.szHomePath);
                m_host.RemoveOwnedTempFile(i);
            }
            TakeOut(i);
            m_host.DeleteItem(i);
        }
    } else {
        int total = m_doc.m_nTotalEntries;
        for (int i = m_doc.m_nEntryCount - 1; i >= 0; --i) {
            m_host.SetItemImage(i, 0);
            // An exact comparison: an entry with further flags set beside kEntryClosed stays in
            // the list.
            if (m_doc.entry(i).dwFlags != kEntryClosed)
                continue;
            // A hidden entry is kept, moved behind the shown ones, and only m_nEntryCount drops.
            // With places 1 and 3 of 0 to 4 closed, the order becomes 0, 2, 4, 3, 1 and three
            // entries stay shown.
            PAGEENTRY closed = m_doc.entry(i);
            for (int k = i; k + 1 < total; ++k) {
                m_doc.entry(k) = m_doc.entry(k + 1);
                m_doc.entry(k).nSerial = k;
            }
            closed.nSerial = total - 1;
            m_doc.entry(total - 1) = closed;
            --m_doc.m_nEntryCount;
            m_host.DeleteItem(i);
            m_doc.m_nMarkEntry = -1;
            m_doc.m_nMarkPage = -1;
        }
    }
    AfterRemoval(true);
}

// Takes the entry off without a question and without deleting a file; DeleteEntryFile does that
// beforehand.
void EntryList::RemoveEntry(int position) {
    if (position < 0 || position >= m_doc.m_nEntryCount)
        return;
    m_host.SetItemImage(position, 0);
    TakeOut(position);
    m_host.DeleteItem(position);
    if (m_doc.m_nEntryCount > 0 && m_doc.m_nCurEntry >= m_doc.m_nEntryCount) {
        m_host.SelectItem(m_doc.m_nEntryCount - 1);
        SelectionChanged();
    } else {
        // Thumbnail mode skips the page load, unlike AfterRemoval.
        if (m_doc.m_nViewMode != kThumbnailMode && m_doc.m_nEntryCount > 0) {
            if (!LoadCurrentPage(1))
                return;
            m_doc.m_nRotatedEntry = -1;
        }
        m_host.UpdateAllViews();
    }
    m_host.RefreshThumbnails();
}

void EntryList::DeleteEntryFile(int position) {
    if (position < 0 || position >= m_doc.m_nEntryCount)
        return;
    WaitCursor wait(m_documentHost);
    // Both deletions need `position` to name this entry still, so they come before RemoveEntry.
    // The file at szHomePath is left alone.
    DeleteFile(m_doc.entry(position).szPath);
    m_host.RemoveOwnedTempFile(position);
    RemoveEntry(position);
}

// `out` needs room for one more number than there are selected items. Counting from 1 leaves 0
// free as the end mark: items 0 and 2 give 1, 3, 0 and the result 2.
int EntryList::GetSelectedEntries(int* out) const {
    std::vector<int> selected = m_host.SelectedItems();
    for (std::size_t i = 0; i < selected.size(); ++i)
        out[i] = selected[i] + 1;
    out[selected.size()] = 0;
    return int(selected.size());
}

PAGEENTRY EntryList::Template(const std::string& path) const {
    PAGEENTRY t{};
    t.dwFlags = kEntryOpened;
    SetField(t.szPath, path);
    SetField(t.szName, DisplayNameOf(path).substr(0, 100));
    t.nFileNo = -1;
    return t;
}

LRESULT EntryList::OpenFiles(WPARAM count, const char* paths) {
    if (count > WPARAM(kMaxEntries) || paths == nullptr)
        return 0;
    WaitCursor wait(m_documentHost);
    // Set for the whole batch and cleared after the loop; the loop has no early return that would
    // leave it on.
    m_doc.m_bUndoOff = 1;
    for (WPARAM k = 0; k < count; ++k) {
        // A slot is used only up to its own end, whatever it holds.
        const char* slot = paths + k * kHandedPathSize;
        std::string path(slot, strnlen(slot, kHandedPathSize - 1));
        OpenAsLastEntry(path);
    }
    m_doc.m_bUndoOff = 0;
    return 0;
}

void EntryList::OpenAsLastEntry(const std::string& path) {
    // An empty path counts as open already, so nothing is searched or added for it.
    bool open = path.empty();
    // Hidden entries are searched too, and case is ignored.
    for (int i = 0; i < m_doc.m_nTotalEntries && !open; ++i)
        open = strcasecmp(m_doc.entry(i).szHomePath, path.c_str()) == 0;
    if (!open) {
        PAGEENTRY t = Template(path);
        t.nFileDay = FileDayOf(path);
        AddEntry(t, -1);
    }
    m_host.RefreshThumbnails();
    // SelectionChanged acts on a single selected item only, so the old one is deselected before
    // the new one is selected.
    if (m_doc.m_nCurEntry >= 0)
        m_host.DeselectItem(m_doc.m_nCurEntry);
    if (m_doc.m_nEntryCount > 0) {
        m_host.SelectItem(m_doc.m_nEntryCount - 1);
        SelectionChanged();
    }
    m_host.WriteImageFileDir(path);
}

void EntryList::TakePendingFiles(CViewerCommandLineInfo& commandLine) {
    if (commandLine.m_nFileCount <= 0)
        return;
    WaitCursor wait(m_documentHost);
    // Both the count and the vector's size bound the loop. Files named twice become two entries,
    // as no search for open ones is made here.
    for (int i = 0; i < commandLine.m_nFileCount && i < int(commandLine.m_aFiles.size()); ++i)
        AddEntry(Template(commandLine.m_aFiles[std::size_t(i)]), -1);
    m_host.RefreshThumbnails();
    if (m_doc.m_nEntryCount > 0) {
        m_host.SelectItem(0);
        SelectionChanged();
    }
    // A second call then finds nothing pending and returns at once.
    commandLine.m_nFileCount = 0;
}

void EntryList::SelectionChanged() {
    std::vector<int> selected = m_host.SelectedItems();
    if (selected.size() != 1)
        return;
    int item = selected.front();
    if (item == m_doc.m_nCurEntry || item >= m_doc.m_nEntryCount)
        return;
    // Set before the load, because LoadCurrentPage takes the entry from it. It stays set when the
    // load fails.
    m_doc.m_nCurEntry = item;
    if (!m_doc.m_bKeepPage)
        m_doc.m_nCurPage = 0;
    // Holds for one change of entry: the next one starts at the first page again unless the flag
    // is set anew.
    m_doc.m_bKeepPage = 0;
    WaitCursor wait(m_documentHost);
    m_host.RefreshThumbnails();
    if (m_doc.m_nViewMode != kThumbnailMode && !LoadCurrentPage(m_doc.m_nCurPage + 1))
        return;
    // A freshly loaded page has none of its pending rotation applied yet.
    m_doc.m_nRotatedEntry = -1;
    m_host.SetTitle(m_doc.entry(item).szName);
    m_host.UpdateAllViews();
}

void EntryList::DropUnreadableEntry(int position) {
    if (position < 0 || position >= m_doc.m_nEntryCount)
        return;
    TakeOut(position);
    m_host.DeleteItem(position);
    m_host.PostLoadFailure();
}

LRESULT EntryList::OnLoadFailure() {
    m_documentHost.ReportMessage(4, m_doc.m_image.GetErrorInformation());
    // The total includes hidden entries, so one of those is enough to keep the frame open.
    if (m_doc.m_nTotalEntries == 0 && m_startMode != START_V && m_startMode != START_NONE)
        m_host.PostClose();
    return 1;
}

} // namespace orvia::viewer
