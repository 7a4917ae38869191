// The main frame's document file commands after their file dialogs: opening files as entries,
// inserting the pages of files into the current entry, closing the current entry, and the pass
// that offers to save every entry before the Viewer closes.
#pragma once

#include "VIEWER/Viewer/entry_list.h"

#include <string>
#include <vector>

namespace orvia::viewer {

inline constexpr int kInsertBefore = 21068;
inline constexpr int kInsertAfter = 21069;

// What the commands ask of the frame.
class FileCommandsHost {
public:
    virtual ~FileCommandsHost() = default;
    // Save As (57604) of the current entry, run to its end; false when nothing was saved.
    virtual bool SaveAs() = 0;
    // No entry is left: the thumbnail view is updated or the full-page view invalidated.
    virtual void ClearViews() = 0;
};

class FileCommands {
public:
    FileCommands(CDIRavovDoc& doc, DocumentHost& documentHost, EntryList& list,
                 EntryListHost& listHost, FileCommandsHost& host)
        : m_doc(doc), m_documentHost(documentHost), m_list(list), m_listHost(listHost),
          m_host(host) {}

    // Command 57601 with the chosen paths.
    void Open(const std::vector<std::string>& paths);
    // Command 21065 with the chosen paths; insertPosition is 21068 or 21069.
    void InsertFiles(const std::vector<std::string>& paths, int insertPosition);
    // Command 21092.
    void CloseEntry();
    // 6 saved, 7 no, 2 cancel.
    int ChangedEntryQuestion(const std::string& workPath);
    // 1 to go on closing, 0 cancelled.
    int SaveBeforeClose();

    int m_nHandOverCommand{0};

private:
    // Takes the current entry out as closed.
    void CloseCurrent();
    int Ask(const std::string& name, UINT type);

    CDIRavovDoc& m_doc;
    DocumentHost& m_documentHost;
    EntryList& m_list;
    EntryListHost& m_listHost;
    FileCommandsHost& m_host;
};

} // namespace orvia::viewer
