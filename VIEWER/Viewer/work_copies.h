// The entry list view's work copies: every opened file is copied into the Viewer's private work
// folder and edited there; the user's file (the home file) is replaced only on save or on the
// user's yes at closing time.
#pragma once

#include "VIEWER/Viewer/document.h"
#include "VIEWER/Viewer/document_host.h"

#include <string>

namespace orvia::viewer {

inline constexpr UINT kIdFileOpen = 0xE101;
inline constexpr UINT kIdFileSave = 0xE103;
inline constexpr UINT kIdFileSaveAs = 0xE104;

// WriteBackEntry's results besides the buttons (6 written back, 7 not, 2 cancel).
inline constexpr int kNothingToWriteBack = 5;

class WorkCopies {
public:
    WorkCopies(CDIRavovDoc& doc, DocumentHost& host, std::string workFolder)
        : m_doc(doc), m_host(host), m_workFolder(std::move(workFolder)) {}

    int MakeWorkCopy(int position, UINT command);
    void ApplyPendingEdits(int current = 1);
    int WriteBackAll();
    int WriteBackEntry(LPCSTR workPath);
    // buffer holds at least MAX_PATH bytes; 0, or -1 when no temporary folder is known. A given
    // `extension` (with its dot) takes the place of the pattern's.
    int MakeTempEntryName(char* buffer, const std::string& extension = {});
    void SetWorkCopyMode(int on) { m_bWorkCopies = on; }
    int WorkCopyMode() const { return m_bWorkCopies; }
    void DeleteWorkCopies();
    // Saves (when edits are pending) and puts the work copy in the home file's place, under the
    // display name. False when that did not happen: the work copy is then still the only one.
    bool WriteBack(int position);
    // The Save command's file part: the entry's pending edits go into the work copy and, while
    // work copies are on, the work copy replaces the home file whole. False (nothing replaced,
    // the work copy kept; a failed copy reported) when the entry has no home file or the copy
    // fails.
    bool Save(int position);

    // The fax program's hand-over command of this run (0 none, 1 send side, 2 received).
    int m_nHandOverCommand{0};

private:
    enum class Offer { Skip, Yes, No, Cancel };
    // Whether the entry's work file is newer than its home file; false when either cannot be
    // examined.
    bool IsChanged(const PAGEENTRY& e) const;
    Offer Ask(const PAGEENTRY& e);

    CDIRavovDoc& m_doc;
    DocumentHost& m_host;
    std::string m_workFolder;
    int m_bWorkCopies{1};
    int m_nTempNameCounter{0};
};

// The image library's file error a failed save of the user's file reports: 1001 when the
// system refused access (a read-only file), otherwise 1013.
DWORD SaveFailureCode(DWORD systemError);

// The name string 3031 gives, for n; a built-in pattern when the text is not a name pattern
// with exactly one integer conversion.
std::string FormatTempEntryName(const std::string& pattern, int n);

} // namespace orvia::viewer
