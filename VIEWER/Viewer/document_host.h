// What the document and the work copies ask of the rest of the Viewer: the views (thumbnails,
// the shown page, pending edits), the message table and the save command. The frame implements
// it; tests implement it without a display.
#pragma once

#include "platform/base/types.h"

#include <initializer_list>
#include <string>

namespace orvia::viewer {

inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerCancel = 2;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

// Message box types the document uses.
inline constexpr UINT kBoxYesNoQuestion = 0x24;
inline constexpr UINT kBoxYesNoCancelQuestion = 0x23;

class DocumentHost {
public:
    virtual ~DocumentHost() = default;

    // Views.
    virtual void ApplyPendingEdits() {}
    virtual void UpdateThumbnailFromImage(int entry) {}
    virtual void ReloadThumbnail(int entry) {}
    virtual void ShowCurrentPage() {}
    virtual void RebuildPageList() {}
    virtual void SetWaitCursor(bool on) {}
    virtual void UpdateViews() {}
    // Shows the page's document note for editing; false when the user cancelled. The text is
    // at most 512 characters when it comes back.
    virtual bool EditDocumentNote(std::string& note) { return false; }

    // Messages: a table message by category and code, or a text with a box type; the button
    // pressed.
    virtual int ReportMessage(int category, DWORD code) = 0;
    virtual int ShowMessage(const std::string& text, UINT type) = 0;
    // A table message whose text takes the values (display names, paths).
    virtual int ReportFormatted(int category, DWORD code,
                                std::initializer_list<std::string> values) {
        return ReportMessage(category, code);
    }
    // A question of category 1 whose text takes the values.
    int AskQuestion(DWORD code, std::initializer_list<std::string> values) {
        return ReportFormatted(1, code, values);
    }
    // A text of the language module, empty when it has none.
    virtual std::string LoadText(UINT id) = 0;

    // Saves the entry at that position over its home file the way the Save command does,
    // inside the frame's save bracket and without the page-scope question. False when it fails.
    virtual bool SaveEntry(int position) { return true; }
};

// Shows the wait cursor while it lives.
class WaitCursor {
public:
    explicit WaitCursor(DocumentHost& host) : m_host(host) { m_host.SetWaitCursor(true); }
    ~WaitCursor() { m_host.SetWaitCursor(false); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    DocumentHost& m_host;
};

} // namespace orvia::viewer
