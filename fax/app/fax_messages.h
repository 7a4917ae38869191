// The message boxes the fax program's windows and its engine share: a plain box with the
// program's title, file/image/memory errors by code, the log database's error report with its
// repair and re-creation, and a document copy with its checks. Every box is counted while open.
#pragma once

#include "fax/app/app_texts.h"
#include "platform/base/types.h"
#include "platform/window/message_ids.h"

#include <string>

class CFaxLogDatabase;

namespace orvia::faxapp {

inline constexpr int kContextLogView = 4002;
inline constexpr int kContextWorker = 4003;
inline constexpr int kFileErrorDiskFull = 1013;

// What the log view does for a damaged or lost database (context 4002).
class LogDatabaseRecovery {
public:
    virtual ~LogDatabaseRecovery() = default;
    virtual BOOL RepairDatabase() = 0;
    virtual BOOL RecreateDatabase() = 0;
};

// The English texts of the ids the boxes use; empty for any other id.
std::string FaxMessageText(unsigned id);

inline constexpr UINT MB_OK_INFORMATION = 0x40; // MB_OK | MB_ICONINFORMATION

class FaxMessages {
public:
    explicit FaxMessages(TextLoader texts) : m_texts(std::move(texts)) {}

    // The program's main window, once it exists; boxes without a parent use it.
    void SetMainWindow(HWND window) { m_mainWindow = window; }

    int MessageBox(const std::string& text, UINT style);
    // An information box of the given texts, owned by owner.
    void ShowInformation(HWND owner, UINT textId, UINT captionId) {
        Show(owner, m_texts(textId), m_texts(captionId), MB_OK_INFORMATION);
    }
    // A box of the given texts and style, owned by owner; its answer.
    int ShowBox(HWND owner, const std::string& text, const std::string& caption, UINT style) {
        return Show(owner, text, caption, style);
    }
    int GetMessageBoxCount() const { return m_boxes; }
    int BeginMessageBox() { return ++m_boxes; }
    int EndMessageBox() { return --m_boxes; }

    // Shown only when parent is a window; a non-zero captionId replaces the table's caption.
    void ShowFileError(HWND parent, UINT captionId, int code);
    // Reports the database's last error, then repairs a damaged database or starts an empty
    // one: each at most once per report, so a repair that keeps failing cannot loop.
    void ReportDatabaseError(HWND parent, int context, CFaxLogDatabase& database,
                             LogDatabaseRecovery* view);
    // A caller without a window (parent nullptr) copies nothing.
    BOOL CopyDocumentFile(HWND parent, UINT captionId, const char* source, const char* destination,
                          BOOL failIfExists);
    // The source's size against the free space of the destination's file system.
    BOOL CheckFreeSpace(HWND parent, UINT captionId, const char* source, const char* destination);

private:
    int Show(HWND parent, const std::string& text, const std::string& caption, UINT style);

    TextLoader m_texts;
    HWND m_mainWindow{nullptr};
    int m_boxes{0};
};

} // namespace orvia::faxapp
