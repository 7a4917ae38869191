// Open, insert, close and the save pass before closing.
#include "VIEWER/Viewer/file_commands.h"

#include "VIEWER/Viewer/file_replace.h"
#include "VIEWER/Viewer/messages.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"

#include <cstring>
#include <strings.h>

namespace orvia::viewer {
namespace {

// Works on the document's entry table for opening, inserting, closing and the last save pass,
// while the hosts show messages, move the list selection and run Save As. An entry pairs a working
// file, szPath, with a home file, szHomePath, which can be empty. The methods share m_nCurEntry
// and the zero-based m_nCurPage, so they must leave both valid for the views. CloseEntry settles
// unsaved changes first and then calls CloseCurrent, which asks nothing. A cancelled question or a
// failed save ends the command with the entry still open.
std::string ExtensionOf(const std::string& path) {
    std::string name = DisplayNameOf(path);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

bool IsTiffOrDcx(const std::string& path) {
    std::string ext = ExtensionOf(path);
    return strcasecmp(ext.c_str(), "tif") == 0 || strcasecmp(ext.c_str(), "dcx") == 0;
}

// Joins the two FILETIME halves into one 64-bit number, so that two times compare with a plain <.
// When the file cannot be opened or its time cannot be read, ok is false and the result must not
// be used.
ULONGLONG LastWrite(const char* path, bool& ok) {
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    FILETIME t{};
    ok = file != INVALID_HANDLE_VALUE && GetFileTime(file, nullptr, nullptr, &t);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

} // namespace

int FileCommands::Ask(const std::string& name, UINT type) {
    return m_documentHost.ShowMessage(FillText(m_documentHost.LoadText(22008), {name}), type);
}

void FileCommands::Open(const std::vector<std::string>& paths) {
    WaitCursor wait(m_documentHost);
    // The mark is dropped before any check, so it is gone even when the paths are refused.
    m_doc.m_nMarkEntry = -1;
    m_doc.m_nMarkPage = -1;
    if (paths.size() > std::size_t(kMaxEntries)) {
        m_documentHost.ReportMessage(2, 1060);
        return;
    }
    std::vector<std::string> taken;
    bool tooManyPages = false;
    for (const auto& path : paths) {
        bool open = false;
        // A path that is already some entry's home is skipped without a message, ignoring case.
        // CloseCurrent empties szHomePath, so a closed entry does not block reopening its file.
        for (int i = 0; i < m_doc.m_nTotalEntries && !open; ++i)
            open = strcasecmp(m_doc.entry(i).szHomePath, path.c_str()) == 0;
        if (open)
            continue;
        if (IsTiffOrDcx(path)) {
            CDIB counter;
            DWORD pages = counter.GetTotalPage(path.c_str());
            // The count is unsigned, so a value above 0x7FFFFFFF would be negative as an int; it
            // is treated as a failure, like 0.
            if (pages == 0 || pages > 0x7FFFFFFF) {
                m_documentHost.ReportMessage(4, counter.GetErrorInformation());
                continue;
            }
            // 999 pages pass and 1000 do not. The message waits until after the loop, so several
            // oversized files give one report, whose text depends on whether other files are left
            // to open.
            if (pages >= 1000) {
                tooManyPages = true;
                continue;
            }
        }
        taken.push_back(path);
    }
    if (tooManyPages)
        m_documentHost.ReportMessage(2, taken.empty() ? 1055 : 1054);
    int first = -1;
    for (const auto& path : taken) {
        PAGEENTRY t{};
        t.dwFlags = kEntryOpened;
        SetField(t.szPath, path);
        SetField(t.szName, DisplayNameOf(path).substr(0, 100));
        t.nFileNo = -1;
        int index = m_list.AddEntry(t, -1);
        if (index < 0)
            break; // the table is full; AddEntry said so
        // Only the first added entry is remembered, since that is the one selected below.
        if (first < 0)
            first = index;
    }
    m_listHost.RefreshThumbnails();
    if (first < 0)
        return;
    if (m_doc.m_nCurEntry >= 0)
        m_listHost.DeselectItem(m_doc.m_nCurEntry);
    m_listHost.SelectItem(first);
    m_list.SelectionChanged();
    // Selecting the entry should have loaded its picture; without one, the entry is taken out
    // again at once.
    if (m_doc.m_image.GetDIBAddress() == nullptr && m_doc.m_nCurEntry >= 0)
        CloseCurrent(); // the new entry cannot be shown
}

// Needs a valid m_nCurEntry, which both callers check. The temporary file goes while the entry is
// still in the table, as it is found by index. When the last entry goes, the current and mark
// positions become -1 and the picture is cleared, so nothing refers to a removed entry.
void FileCommands::CloseCurrent() {
    int cur = m_doc.m_nCurEntry;
    m_listHost.RemoveOwnedTempFile(cur);
    m_doc.entry(cur).dwFlags = kEntryClosed;
    m_doc.entry(cur).szHomePath[0] = '\0';
    m_list.RemoveEntries(1);
    --m_doc.m_nTotalEntries;
    if (m_doc.m_nEntryCount == 0) {
        m_doc.m_nCurEntry = m_doc.m_nCurPage = -1;
        m_doc.m_nMarkEntry = m_doc.m_nMarkPage = -1;
        m_doc.m_image.ClearDIBObject();
        m_host.ClearViews();
    }
}

void FileCommands::InsertFiles(const std::vector<std::string>& paths, int insertPosition) {
    int cur = m_doc.m_nCurEntry;
    if (cur < 0 || cur >= m_doc.m_nEntryCount || paths.empty())
        return;
    bool failed = false;
    int lastCount = 0;
    for (std::size_t k = 0; k < paths.size(); ++k) {
        // Positions count from 1 while m_nCurPage counts from 0. With m_nCurPage 4, the fifth
        // page, "before" gives 5 and "after" gives 6.
        int position = m_doc.m_nCurPage + (insertPosition == kInsertBefore ? 1 : 2);
        CDIB counter;
        int count = int(counter.GetTotalPage(paths[k].c_str()));
        if (count <= 0) {
            m_documentHost.ReportMessage(4, counter.GetErrorInformation());
            failed = true;
            break;
        }
        if (m_doc.entry(cur).nPages + count > kMaxPages) {
            m_documentHost.ReportMessage(2, 2011);
            break;
        }
        // Moving on by the inserted pages keeps the files in their given order: after a 3-page
        // file at position 5, m_nCurPage is 7 and the next file goes to position 8.
        m_doc.m_nCurPage += count;
        lastCount = count;
        if (!m_doc.InsertFile(m_doc.entry(cur).szPath, position, paths[k].c_str(), 0, 1, k == 0)) {
            failed = true;
            break;
        }
    }
    PAGEENTRY& e = m_doc.entry(cur);
    std::string name = e.szName;
    // The size test comes first because size() - 4 would wrap around for a shorter name. The
    // comparison is case-sensitive: "scan.dcx" becomes "scan.tif", and "SCAN.TIF" becomes
    // "SCAN.tif".
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".tif") != 0) {
        std::size_t dot = name.rfind('.');
        name = (dot == std::string::npos ? name : name.substr(0, dot)) + ".tif";
        SetField(e.szName, name.substr(0, 100));
        e.dwFlags = kEntryNewFlags;
    }
    // The entry's new home beside the old one; a file already there belongs to someone else
    // and is never taken over: the name gets a number until it is free.
    const std::string home = e.szHomePath;
    const std::string folder = FolderOf(home);
    std::string target = folder + "/" + e.szName;
    // An entry without a home needs no free name, and one whose target is its own home file may
    // keep it.
    if (!home.empty() && target != home && FileExists(target)) {
        const std::string name = e.szName;
        // The stem loses ".tif" and is cut to 90 characters to make room for the number. If
        // "scan.tif" is taken, "scan (2).tif" is tried next, then (3), up to (9999).
        const std::string stem = name.substr(0, name.size() - 4).substr(0, 90);
        for (int n = 2; n < 10000 && FileExists(target); ++n)
            target = folder + "/" + stem + " (" + std::to_string(n) + ").tif";
        if (FileExists(target))
            target.clear(); // no free name: the entry has no home until Save As gives one
        else
            SetField(e.szName, NameOf(target));
    }
    SetField(e.szHomePath, home.empty() ? std::string() : target);
    // For "before", m_nCurPage has ended on the page that was current at the start; one step back
    // shows the last inserted page. Three pages put before page 5 move it from 4 to 7, then to 6,
    // which is page 7. For "after", it is already on the last inserted page.
    if (insertPosition == kInsertBefore && !failed)
        m_doc.m_nCurPage -= 1;
    else if (failed)
        m_doc.m_nCurPage -= lastCount;
    if (m_doc.m_nCurPage < 0)
        m_doc.m_nCurPage = 0;
    // Thumbnail mode shows no single page, so nothing is loaded there. LoadDIBObject counts pages
    // from 1.
    if (m_doc.m_nViewMode != kThumbnailMode &&
        !m_doc.m_image.LoadDIBObject(e.szPath, m_doc.m_nCurPage + 1)) {
        m_documentHost.ReportMessage(4, m_doc.m_image.GetErrorInformation());
        return;
    }
    m_listHost.UpdateAllViews();
}

void FileCommands::CloseEntry() {
    int cur = m_doc.m_nCurEntry;
    if (cur < 0 || cur >= m_doc.m_nEntryCount)
        return;
    PAGEENTRY& e = m_doc.entry(cur);
    if (e.dwFlags & kEntryMadeByViewer) {
        if (Ask(e.szName, kBoxYesNoQuestion) == kAnswerYes) {
            // The flag marks the entry just while Save As runs and is cleared whether or not it
            // saved.
            e.dwFlags |= kEntrySaveAsRunning;
            const bool saved = m_host.SaveAs();
            m_doc.entry(cur).dwFlags &= ~kEntrySaveAsRunning;
            if (!saved)
                return; // the entry stays open with its work copy
        } else {
            m_listHost.RemoveOwnedTempFile(cur);
        }
    } else {
        // A copy of the path, which keeps its value whatever the calls below do to the entry.
        std::string work = e.szPath;
        int answer = m_list.workCopies().WriteBackEntry(work.c_str());
        if (answer == kAnswerCancel)
            return;
        // After a "no", the pending rotation and inversion are dropped before ChangedEntryQuestion
        // reads the entry's flags.
        if (answer == kAnswerNo)
            e.dwFlags &= ~(kEntryRotated | kEntryInverted);
        if (ChangedEntryQuestion(work) == kAnswerCancel)
            return;
    }
    CloseCurrent();
    if (m_doc.m_nCurEntry >= 0 && m_doc.m_nCurEntry < m_doc.m_nEntryCount)
        m_listHost.SetTitle(m_doc.entry(m_doc.m_nCurEntry).szName);
}

// Several entries can share one work file, so unsaved changes in any of them make the question
// due, while the first match gives the name and the index to save.
int FileCommands::ChangedEntryQuestion(const std::string& workPath) {
    const PAGEENTRY* found = nullptr;
    bool due = false;
    for (int i = 0; i < m_doc.m_nEntryCount; ++i) {
        const PAGEENTRY& e = m_doc.entry(i);
        if (workPath == e.szPath) {
            found = found ? found : &e;
            due = due || (e.dwFlags & kEntryUnsavedMask) != 0;
        }
    }
    if ((m_list.startMode() != START_V && m_doc.m_nEntryCount == 0) || !due)
        return kAnswerNo;
    int answer = Ask(found ? found->szName : workPath, kBoxYesNoCancelQuestion);
    // The index comes from pointer distance, so the entries must lie in one contiguous array. A
    // failed save is returned as cancel, which makes CloseEntry keep the entry.
    if (answer == kAnswerYes)
        return m_documentHost.SaveEntry(int(found - &m_doc.entry(0))) ? kAnswerYes : kAnswerCancel;
    return answer;
}

// Stops at the first cancel or failed save; what was saved for earlier entries stays saved. Every
// exit puts m_nCurEntry back, because the pass changes it.
int FileCommands::SaveBeforeClose() {
    int current = m_doc.m_nCurEntry;
    for (int i = 0; i < m_doc.m_nEntryCount; ++i) {
        PAGEENTRY& e = m_doc.entry(i);
        m_listHost.SelectItem(i);
        if (e.dwFlags & kEntryMadeByViewer) {
            e.dwFlags |= kEntrySaveAsRunning;
            int answer = Ask(e.szName, kBoxYesNoCancelQuestion);
            if (answer == kAnswerCancel) {
                e.dwFlags &= ~kEntrySaveAsRunning;
                m_doc.m_nCurEntry = current;
                return 0;
            }
            if (answer == kAnswerYes) {
                // Save As works on the current entry, so this one must become current first.
                m_doc.m_nCurEntry = i;
                if (!m_host.SaveAs()) {
                    // Nothing saved: the Viewer stays open and the work copy with it.
                    e.dwFlags &= ~kEntrySaveAsRunning;
                    m_doc.m_nCurEntry = current;
                    return 0;
                }
            } else {
                m_listHost.RemoveOwnedTempFile(i);
            }
            e.dwFlags &= ~kEntrySaveAsRunning;
            continue;
        }
        bool homeOk = false, workOk = false;
        ULONGLONG home = LastWrite(e.szHomePath, homeOk), work = LastWrite(e.szPath, workOk);
        // Asks only when the work copy is strictly newer than the home file. Equal times, an empty
        // home path or an unreadable file pass without a question.
        if (!homeOk || !workOk || !(home < work))
            continue;
        int answer = Ask(e.szName, kBoxYesNoCancelQuestion);
        if (answer == kAnswerCancel) {
            m_doc.m_nCurEntry = current;
            return 0;
        }
        // The work copy replaces the home file whole, or the home file stays as it was.
        if (answer == kAnswerYes && !m_list.workCopies().WriteBack(i)) {
            m_doc.m_nCurEntry = current;
            return 0;
        }
    }
    m_doc.m_nCurEntry = current;
    return 1;
}

} // namespace orvia::viewer
