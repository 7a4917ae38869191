// A scan's pages, or a cut-out of a page, as a new entry of the list.
#include "VIEWER/Viewer/entry_list.h"
#include "VIEWER/Viewer/file_replace.h"
#include "platform/base/files.h"

#include <ctime>
#include <filesystem>

namespace orvia::viewer {

int EntryList::AddMadeEntry(const std::string& made, const std::string& extension) {
    // The name is taken by creating its file exclusively; the made file then replaces it.
    char name[MAX_PATH] = {};
    if (m_workCopies.MakeTempEntryName(name, extension) != 0)
        return -1;
    std::error_code ec;
    std::filesystem::rename(made, name, ec);
    if (ec) {
        DeleteFile(name);
        return -1;
    }
    PAGEENTRY t{};
    t.dwFlags = kEntryNewFlags;
    SetField(t.szPath, name);
    SetField(t.szName, DisplayNameOf(name));
    t.nFileDay = int(std::time(nullptr));
    m_doc.m_bScanBusy = 0;
    // A full table keeps the made file under its new name; the user was told.
    const int added = AddEntry(t, -1);
    if (added < 0)
        return -1;
    m_host.RefreshThumbnails();
    SetField(m_doc.entry(added).szAuxPath, name);
    return added;
}

int EntryList::AddScannedEntry(const std::string& scanned) {
    const int added = AddMadeEntry(scanned, {});
    if (added < 0)
        return -1;
    for (int i = 0; i < m_doc.m_nEntryCount; ++i)
        if (i != added)
            m_host.DeselectItem(i);
    m_host.SelectItem(added);
    SelectionChanged();
    return added;
}

} // namespace orvia::viewer
