/*
 * Shows the fax program's message boxes and chooses their texts from error codes. Each box opens
 * through Show, which holds the box count up while the box is open. File errors get their texts
 * from FileErrorTexts and database errors from DatabaseAdvice, whose wording depends on whether
 * the worker reports. A database report also tries repair and re-creation, and a document copy is
 * checked for space and a read-only target before it starts.
 */
#include "fax/app/fax_messages.h"

#include "fax/engine/log_database.h"
#include "platform/base/files.h"
#include "platform/mfc/msgbox.h"
#include "platform/window/window.h"

#include <filesystem>
#include <system_error>

namespace orvia::faxapp {

// The header spells this style as a plain 0x40, without the window constants; a mismatch stops the
// build here.
static_assert(MB_OK_INFORMATION == (MB_OK | MB_ICONINFORMATION));

namespace {

constexpr UINT kProgramTitle = 57344;
constexpr UINT kDatabaseCaption = 9900;
constexpr UINT kDatabaseFormat = 9902;

struct FileErrorText {
    UINT caption;
    UINT text;
};

FileErrorText FileErrorTexts(int code) {
    // Codes 1001 to 1014 map one to one onto texts 9502 to 9515, so 1013, a full disk, gives 9502
    // + 12 = 9514.
    if (code >= 1001 && code <= 1014)
        return {9500, UINT(9502 + (code - 1001))};
    // Also takes the codes below 1001, zero and negative ones included, so the order of these
    // range tests matters.
    if (code <= 2000)
        return {9500, 9501};
    switch (code) {
    case 2001:
        return {9600, 9602};
    case 2002:
        return {9600, 9604};
    case 2003:
        return {9600, 9603};
    case 2004:
        return {9600, 9605};
    default:
        break;
    }
    if (code <= 3000)
        return {9600, 9601};
    if (code <= 4000)
        return {9700, 9701};
    return {0, 0};
}

UINT DatabaseAdvice(long error, int context) {
    const bool view = context != kContextWorker;
    switch (error) {
    case 2004:
    case 2446:
    case 3035:
    case 3584:
        return view ? 9917 : 9910;
    case 3026:
    case 3183:
        return view ? 9918 : 9911;
    case 3036:
        return view ? 9919 : 9912;
    case 3014:
    case 3037:
        return 9921;
    case 3040:
    case 3043:
        return 9913;
    case 3049:
    case 3343:
        return 9914;
    case 3056:
    case 3182:
        return 9915;
    default:
        return view ? 9916 : 9929;
    }
}

bool IsDamaged(long error) {
    return error == 3049 || error == 3343;
}
bool IsLost(long error) {
    return error == 3056 || error == 3182;
}

// The nearest existing folder at or above the destination, whose file system receives it.
std::filesystem::path ReceivingFolder(const char* destination) {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(destination, ec).parent_path();
    // The root is its own parent, so without the root test a path with no existing folder would
    // loop forever.
    while (!folder.empty() && !std::filesystem::is_directory(folder, ec) &&
           folder != folder.root_path())
        folder = folder.parent_path();
    return folder;
}

} // namespace

int FaxMessages::Show(HWND parent, const std::string& text, const std::string& caption,
                      UINT style) {
    BeginMessageBox();
    // The global qualifier is needed because the class has a MessageBox of its own.
    const int answer = ::MessageBox(parent, text.c_str(), caption.c_str(), style);
    EndMessageBox();
    return answer;
}

int FaxMessages::MessageBox(const std::string& text, UINT style) {
    return Show(m_mainWindow, text, m_texts(kProgramTitle), style);
}

void FaxMessages::ShowFileError(HWND parent, UINT captionId, int code) {
    const FileErrorText ids = FileErrorTexts(code);
    if (parent == nullptr || !IsWindow(parent))
        return;
    const std::string caption = captionId != 0 ? m_texts(captionId)
                                : ids.caption  ? m_texts(ids.caption)
                                               : std::string();
    const std::string text = ids.text ? m_texts(ids.text) : std::string();
    Show(parent, text, caption, MB_OK_INFORMATION);
}

void FaxMessages::ReportDatabaseError(HWND parent, int context, CFaxLogDatabase& database,
                                      LogDatabaseRecovery* view) {
    const bool worker = context == kContextWorker;
    const bool parentIsWindow = parent != nullptr && IsWindow(parent);
    bool repaired = false;
    bool recreated = false;
    // Ends after three reports at most: a lost database whose re-creation fails as damaged is
    // reported again and repaired once, and if that fails as lost it is reported a third time and
    // given up.
    for (;;) {
        const long error = database.m_nLastError;
        const std::string advice = m_texts(DatabaseAdvice(error, context));
        const std::string text =
            FormatWithTexts(m_texts(kDatabaseFormat), {database.m_strLastError, advice});
        Show(parent, text, m_texts(kDatabaseCaption), MB_OK_INFORMATION);

        if (IsDamaged(error)) {
            if (repaired)
                return;
            repaired = true;
            const BOOL ok = worker ? database.Repair() : (view && view->RepairDatabase());
            if (!ok) {
                // Another error goes round again so that it is reported too. A missing view counts
                // as a failed repair with the error unchanged, so the report ends here.
                if (IsDamaged(database.m_nLastError))
                    return;
                continue;
            }
            if (parentIsWindow)
                Show(parent, m_texts(worker ? 9925 : 9926), m_texts(kDatabaseCaption),
                     MB_OK_INFORMATION);
        }
        // The error is read afresh, since the repair may have left a different one than the one
        // reported.
        if (!IsLost(database.m_nLastError))
            return;
        if (recreated)
            return;
        recreated = true;
        const BOOL ok = worker ? database.DeleteFile() : (view && view->RecreateDatabase());
        if (ok) {
            if (parentIsWindow)
                Show(parent, m_texts(worker ? 9927 : 9928), m_texts(kDatabaseCaption),
                     MB_OK_INFORMATION);
            return;
        }
        if (IsLost(database.m_nLastError))
            return;
    }
}

BOOL FaxMessages::CheckFreeSpace(HWND parent, UINT captionId, const char* source,
                                 const char* destination) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(source, ec);
    if (ec)
        return TRUE; // the copy itself reports a source it cannot read
    ULARGE_INTEGER available{};
    const std::filesystem::path folder = ReceivingFolder(destination);
    // Free space that cannot be read does not stop the copy.
    if (!GetDiskFreeSpaceEx(folder.c_str(), &available, nullptr, nullptr))
        return TRUE;
    if (size <= available.QuadPart)
        return TRUE;
    ShowFileError(parent, captionId, kFileErrorDiskFull);
    return FALSE;
}

BOOL FaxMessages::CopyDocumentFile(HWND parent, UINT captionId, const char* source,
                                   const char* destination, BOOL failIfExists) {
    if (parent == nullptr)
        return FALSE;
    if (!CheckFreeSpace(parent, captionId, source, destination))
        return FALSE;
    // A missing destination has no attributes and goes on to the copy; only an existing read-only
    // one is refused.
    const DWORD attributes = GetFileAttributes(destination);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        Show(parent, m_texts(9802), m_texts(captionId), MB_OK_INFORMATION);
        return FALSE;
    }
    if (CopyFile(source, destination, failIfExists))
        return TRUE;
    Show(parent, m_texts(9801), m_texts(captionId), MB_OK_INFORMATION);
    return FALSE;
}

} // namespace orvia::faxapp
