// The entry list's page moves between entries: pages into a new entry, one entry's pages
// appended to another (join, drops of pages and files).
#include "VIEWER/Viewer/entry_list.h"

#include "VIEWER/Viewer/file_replace.h"
#include "platform/base/files.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace orvia::viewer {

namespace {

// Moves and copies pages between the files behind the entries, and takes entries out to other
// programs. AppendFilePages is the shared path for joining two entries and for dropping a file on
// one; loose pages travel through a temporary file that TakePages writes. After a file has
// changed, its page count is read again, its display name follows a new extension and its undo
// slots are made invalid. When an entry leaves the table, the places behind it shift, so
// m_nCurEntry and a target index are corrected along with it.
constexpr UINT kBoxInformation = 0x40;

// TakePages and DeletePages get a bare pointer without a count, so the list carries its own end.
// Page numbers start at 1, which leaves 0 free for it: 2, 5 becomes 2, 5, 0.
std::vector<DWORD> Terminated(const std::vector<DWORD>& pages) {
    std::vector<DWORD> list = pages;
    list.push_back(0);
    return list;
}

int PageCountOf(const char* path) {
    CDIB counter;
    return int(counter.GetTotalPage(path));
}

} // namespace

// Matches by file number and not by place, since places shift when entries leave. The loop goes on
// after a match, so several slots of one entry are covered.
void EntryList::InvalidateUndo(int fileNo) {
    for (auto& slot : m_doc.m_undo)
        if (slot.nFileNo == fileNo)
            slot.bValid = 0;
}

std::string EntryList::CopyForDragOut(int position) {
    if (position < 0 || position >= m_doc.m_nEntryCount)
        return {};
    const PAGEENTRY& e = m_doc.entry(position);
    std::string name = e.szName;
    // The name's extension gives way to the one the content really has: "plan.bmp" with a work
    // file "0001.tif" becomes "plan.tif".
    name = name.substr(0, name.size() - ExtensionOf(name).size()) + ExtensionOf(e.szPath);
    // The display name may hold anything a file name holds, but never a folder.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return {};
    const std::string target = FolderOf(e.szPath) + "/" + name;
    // The work file already bears the wanted name, so it is handed out itself instead of being
    // copied onto itself.
    if (target == e.szPath)
        return target;
    // FALSE lets the copy overwrite an existing file, such as the one left by an earlier drag of
    // this entry.
    return CopyFile(e.szPath, target.c_str(), FALSE) ? target : std::string();
}

void EntryList::TakeOutSelected() {
    const std::vector<int> selected = m_host.SelectedItems();
    if (selected.empty())
        return;
    // From the end, so the places still to be visited keep the numbers held in `selected`.
    for (int i = m_doc.m_nEntryCount - 1; i >= 0; --i) {
        m_host.SetItemImage(i, 0);
        InvalidateUndo(m_doc.entry(i).nFileNo);
        if (std::find(selected.begin(), selected.end(), i) == selected.end())
            continue;
        // Keeps the index on the same entry, or on the one before it when the current entry
        // leaves. With current 3 and items 1 and 3 selected, it goes to 2 and then to 1, which is
        // where old entry 2 ends up.
        if (i < m_doc.m_nCurEntry)
            --m_doc.m_nCurEntry;
        else if (i == m_doc.m_nCurEntry)
            m_doc.m_nCurEntry = std::max(0, i - 1);
        TakeOut(i);
        m_host.DeleteItem(i);
    }
    if (m_doc.m_nTotalEntries == 0) {
        // With the table empty, the image is cleared too, so the views do not go on drawing a page
        // of an entry that has left.
        m_doc.m_nCurEntry = m_doc.m_nRotatedEntry = m_doc.m_nRotatedPage = m_doc.m_nCurPage = -1;
        m_doc.m_image.ClearDIBObject();
        m_host.UpdateAllViews();
        return;
    }
    m_doc.m_nCurPage = 0;
    m_host.SelectItem(m_doc.m_nCurEntry);
    m_host.RefreshThumbnails();
    // Loaded here and not through SelectionChanged, which returns early when the selected item is
    // already m_nCurEntry.
    if (!LoadCurrentPage(1))
        return;
    m_doc.m_nRotatedEntry = -1;
    m_host.SetTitle(m_doc.entry(m_doc.m_nCurEntry).szName);
    m_host.UpdateAllViews();
}

// `before` must be read ahead of the operation that may change szPath. If ".bmp" has turned into
// ".tif", "plan.bmp" is shown as "plan.tif"; a name without an extension simply gains one.
void EntryList::FollowExtension(int position, const std::string& before) {
    PAGEENTRY& e = m_doc.entry(position);
    const std::string now = ExtensionOf(e.szPath);
    if (now == before)
        return;
    std::string name = e.szName;
    SetField(e.szName, name.substr(0, name.size() - ExtensionOf(name).size()) + now);
    m_host.SetItemText(position, e.szName);
}

void EntryList::ExtractPagesToNewEntry(const std::vector<DWORD>& pages, bool move) {
    // AddEntry refuses a full table as well, but by then the pages would already have been taken
    // from their entry.
    if (m_doc.m_nTotalEntries >= kMaxEntries) {
        m_documentHost.ReportMessage(2, m_startMode == START_V ? 2012 : 2013);
        return;
    }
    const int cur = m_doc.m_nCurEntry;
    if (cur < 0 || cur >= m_doc.m_nEntryCount)
        return;
    WaitCursor wait(m_documentHost);
    char name[MAX_PATH] = {};
    // 0 is success. The name is made this early because the question below shows it to the user.
    if (m_workCopies.MakeTempEntryName(name) != 0)
        return;
    if (pages.empty()) {
        m_documentHost.ReportMessage(2, 2002);
        return;
    }
    // At least one page must remain outside the selection, for a copy as for a move: three pages
    // of a three-page entry are refused, two are accepted.
    if (int(pages.size()) >= m_doc.entry(cur).nPages) {
        m_documentHost.ReportMessage(2, 2003);
        return;
    }
    // Entries the Viewer made itself are changed without asking.
    if (!(m_doc.entry(cur).dwFlags & kEntryMadeByViewer) &&
        m_documentHost.AskQuestion(move ? 2009 : 2010, {m_doc.entry(cur).szName, name}) !=
            kAnswerYes)
        return;
    m_doc.m_nCurPage = 0;
    const std::string before = ExtensionOf(m_doc.entry(cur).szPath);
    const std::vector<DWORD> list = Terminated(pages);
    char taken[MAX_PATH] = {};
    if (!m_doc.TakePages(m_doc.entry(cur).szPath, list.data(), taken, move ? 1 : 0) ||
        taken[0] == '\0')
        return;
    // The pages go from the temporary file into the entry's prepared name; the temporary file is
    // deleted whether or not that worked.
    const bool copied = ReplaceFileContent(taken, name);
    DeleteFile(taken);
    if (!copied) {
        m_documentHost.ReportMessage(9, 2014);
        return;
    }
    FollowExtension(cur, before);
    m_doc.entry(cur).nPages = PageCountOf(m_doc.entry(cur).szPath);
    PAGEENTRY t{};
    t.dwFlags = kEntryNewFlags;
    SetField(t.szPath, name);
    SetField(t.szName, DisplayNameOf(name));
    // A position is given instead of -1, so AddEntry makes no work copy: the file under `name` is
    // one already. The new entry stands behind the others, which leaves `cur` valid.
    const int added = AddEntry(t, m_doc.m_nEntryCount);
    if (added < 0)
        return;
    // Page 1 is loaded to match m_nCurPage, set to 0 above, because the file under the current
    // entry may have lost pages.
    if (!m_doc.m_image.LoadDIBObject(m_doc.entry(cur).szPath, 1)) {
        m_documentHost.ReportMessage(4, m_doc.m_image.GetErrorInformation());
        return;
    }
    m_doc.m_nRotatedEntry = -1;
    m_documentHost.UpdateThumbnailFromImage(cur);
    m_host.UpdateAllViews();
    InvalidateUndo(m_doc.entry(cur).nFileNo);
    m_host.PostZoomBoxUpdate();
    SetField(m_doc.entry(added).szAuxPath, name);
}

// `source` may describe a file outside the list; then inList is false and its nSerial is not used.
// 0 covers a refusal by the user as well as a failure.
int EntryList::AppendFilePages(int target, const PAGEENTRY& source, bool move, bool inList) {
    if (target < 0 || target >= m_doc.m_nEntryCount)
        return 0;
    PAGEENTRY& t = m_doc.entry(target);
    // A sum of exactly kMaxPages is still accepted.
    if (source.nPages + t.nPages > kMaxPages) {
        m_documentHost.ReportMessage(2, 2005);
        return 0;
    }
    if (m_documentHost.AskQuestion(move ? 2011 : 2012, {source.szName, t.szName, source.szName}) !=
        kAnswerYes)
        return 0;
    const std::string before = ExtensionOf(t.szPath);
    const int slot = target == m_doc.m_nCurEntry ? 1 : 2;
    // Inserting at nPages + 1 puts the pages behind the last one: a target with 4 pages receives
    // them from page 5 on.
    if (!m_doc.InsertFile(t.szPath, t.nPages + 1, source.szPath, 0, slot, 1)) {
        // Read again after a failure too, so the table agrees with whatever the file now holds.
        t.nPages = PageCountOf(t.szPath);
        return 0;
    }
    t.nPages = PageCountOf(t.szPath);
    FollowExtension(target, before);
    m_host.SetItemText(target, t.szName);
    m_documentHost.ReloadThumbnail(target);
    // The last use of `t`. It refers to a place in the table, and removing the source below can
    // put another entry there.
    InvalidateUndo(t.nFileNo);
    const int from = source.nSerial;
    if (inList && from >= 0 && from < m_doc.m_nEntryCount) {
        InvalidateUndo(m_doc.entry(from).nFileNo);
        if (move && from != target) {
            // The entries behind the source move up one place: the current one with them.
            if (from < m_doc.m_nCurEntry)
                --m_doc.m_nCurEntry;
            // RemoveEntry reloads the entry m_nCurEntry names, so the index has to be right by
            // now. With source 1 and current 3, the current entry moves to place 2; an index left
            // at 3 would show its successor.
            DeleteEntryFile(from);
        }
    }
    m_host.PostZoomBoxUpdate();
    return 1;
}

void EntryList::JoinSelectedEntries() {
    const std::vector<int> selected = m_host.SelectedItems();
    if (selected.size() != 2) {
        m_documentHost.ReportMessage(2, 2004);
        return;
    }
    const int cur = m_doc.m_nCurEntry;
    if (cur < 0 || cur >= m_doc.m_nEntryCount)
        return;
    // The current entry receives the pages, so the source is the selected item that differs from
    // it.
    const int source = selected[0] != cur ? selected[0] : selected[1];
    if (!m_doc.EnsureTiff(m_doc.entry(source).szPath))
        return;
    // Taken after EnsureTiff, so it carries the path as that call left it. A copy is needed
    // because the source's place is filled by another entry during the move.
    PAGEENTRY copy = m_doc.entry(source);
    copy.nSerial = source;
    AppendFilePages(cur, copy, true, true);
    // The index is read anew, since a source in front of the current entry has moved it up.
    if (m_doc.m_nCurEntry >= 0)
        m_host.SetTitle(m_doc.entry(m_doc.m_nCurEntry).szName);
}

void EntryList::DropPagesOnEntry(int target, const std::vector<DWORD>& pages, bool move) {
    const int cur = m_doc.m_nCurEntry;
    if (target < 0 || target >= m_doc.m_nEntryCount || cur < 0 || target == cur || pages.empty())
        return;
    if (m_doc.entry(target).nPages + int(pages.size()) > kMaxPages) {
        m_documentHost.ReportMessage(2, 2011);
        return;
    }
    if (m_documentHost.AskQuestion(2006, {m_doc.entry(target).szName}) != kAnswerYes)
        return;
    const std::string curBefore = ExtensionOf(m_doc.entry(cur).szPath);
    const std::string targetBefore = ExtensionOf(m_doc.entry(target).szPath);
    const std::vector<DWORD> list = Terminated(pages);
    // The pages are copied out first and leave their entry only once the other entry holds
    // them, so a failed insertion loses nothing.
    char taken[MAX_PATH] = {};
    // The last argument 0 copies, even when the pages are to be moved.
    if (!m_doc.TakePages(m_doc.entry(cur).szPath, list.data(), taken, 0))
        return;
    PAGEENTRY& t = m_doc.entry(target);
    const bool inserted = m_doc.InsertFile(t.szPath, t.nPages + 1, taken, 0, 1, 1);
    DeleteFile(taken);
    if (!inserted)
        return;
    t.nPages = PageCountOf(t.szPath);
    PAGEENTRY& c = m_doc.entry(cur);
    // If the deletion fails, the pages stand in both entries and the current entry's page count is
    // left as it was.
    if (move && m_doc.DeletePages(c.szPath, list.data())) {
        c.nPages = PageCountOf(c.szPath);
        // m_nCurPage counts from 0: on page index 6 with five pages left, it falls back to 4.
        m_doc.m_nCurPage = std::min(m_doc.m_nCurPage, c.nPages - 1);
        m_documentHost.RebuildPageList();
    }
    InvalidateUndo(t.nFileNo);
    InvalidateUndo(c.nFileNo);
    FollowExtension(cur, curBefore);
    FollowExtension(target, targetBefore);
    // No entry has left the table, so both places still hold.
    for (int i : {cur, target}) {
        m_host.SetItemText(i, m_doc.entry(i).szName);
        m_documentHost.ReloadThumbnail(i);
    }
}

bool EntryList::DropFiles(const std::vector<std::string>& paths, int target, bool move,
                          int dragSource) {
    for (const std::string& path : paths) {
        CDIB scratch;
        // A trial load of the first page. An unreadable file is reported and skipped, and the loop
        // goes on to the next path, while the refusals further down end the whole drop.
        if (!scratch.LoadDIBObject(path.c_str(), 1)) {
            m_documentHost.ShowMessage(m_documentHost.LoadText(2024), kBoxInformation);
            continue;
        }
        if (target < 0) {
            OpenAsLastEntry(path);
            continue;
        }
        if (target >= m_doc.m_nEntryCount)
            return false;
        if (paths.size() > 1) {
            m_documentHost.ReportMessage(2, 2022);
            return false;
        }
        int source = dragSource;
        // Without a known drag source, a path equal to an entry's work file still identifies that
        // entry, so a move can take it off the list.
        for (int i = 0; source < 0 && i < m_doc.m_nEntryCount; ++i)
            if (path == m_doc.entry(i).szPath)
                source = i;
        if (source == target)
            return false;
        // The dropped file is read as it is: the insertion takes every image format the Viewer
        // opens, so the user's file is neither converted nor deleted here.
        PAGEENTRY t = source >= 0 ? m_doc.entry(source) : Template(path);
        // AppendFilePages finds the source by nSerial. For a file from outside it is -1, so no
        // entry is removed.
        t.nSerial = source;
        SetField(t.szPath, path);
        if (source < 0)
            SetField(t.szName, DisplayNameOf(path));
        t.nPages = PageCountOf(t.szPath);
        const std::string before = ExtensionOf(m_doc.entry(target).szPath);
        // Kept as a number because the target's place may change during the append.
        const int fileNo = m_doc.entry(target).nFileNo;
        if (AppendFilePages(target, t, move, source >= 0) == 0)
            return false;
        // A moved source before the target took the target one place up.
        if (move && source >= 0 && source < target)
            --target;
        InvalidateUndo(fileNo);
        PAGEENTRY& e = m_doc.entry(target);
        // A changed extension means the content now has another format, so the entry is flagged as
        // a new one.
        if (ExtensionOf(e.szPath) != before)
            e.dwFlags = kEntryNewFlags;
        m_host.SetItemText(target, e.szName);
        m_documentHost.ReloadThumbnail(target);
        // The home file keeps its folder but takes the display name, which may have a new
        // extension by now.
        if (e.szHomePath[0] != '\0')
            SetField(e.szHomePath, FolderOf(e.szHomePath) + "/" + e.szName);
    }
    if (m_doc.m_nCurEntry >= 0 && m_doc.m_nCurEntry < m_doc.m_nEntryCount)
        m_host.SetTitle(m_doc.entry(m_doc.m_nCurEntry).szName);
    return true;
}

} // namespace orvia::viewer
