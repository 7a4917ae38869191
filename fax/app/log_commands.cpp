/*
 * Carries out the log view's commands on the selected rows: deleting, sending again, forwarding,
 * viewing, text recognition, editing a subject, database upkeep and manual reception. Each command
 * asks or checks first, then hands the work on: rows and records go through m_actions, new jobs
 * through m_send, and dialogs, viewer and external program through the hooks. The selection is
 * read afresh from the model's rows and m_selection, so nothing about it is remembered between
 * commands. Commands that can alter the outbox end by refreshing its count, and database upkeep
 * runs between PauseTransfer and ResumeTransfer.
 */
#include "fax/app/log_commands.h"

#include "platform/base/files.h"
#include "platform/mfc/control_ids.h"
#include "platform/mfc/msgbox.h"

#include <cstring>
#include <filesystem>

namespace orvia::faxapp {
namespace {

constexpr UINT kDeleteAllText = 8011, kCommandDeleteCaption = 8024;
constexpr UINT kCommandChangeCaption = 8028, kCommandResendCaption = 8029, kResendText = 8027;
constexpr UINT kReAddButton = 8036, kSingleChangeOnly = 8055;
constexpr UINT kResendMissing = 8059, kResendNoFile = 8073, kGroupNoResend = 16611;
constexpr UINT kViewCaption = 8063, kFewerPages = 16612, kNoDocumentFile = 8076;
constexpr UINT kOcrCaption = 8065, kOcrMissing = 8064, kImageUnsupported = 9602;
constexpr UINT kDefragmented = 8067, kDefragmentCaption = 8077, kRestored = 8068,
               kRestoreCaption = 8013, kManualFailed = 16605, kPcFaxTitle = 16010;
constexpr UINT kCommandQuestion = 0x0001 | 0x0020 | 0x0100; // OK/Cancel, ?, Cancel the default

// Stops at the first zero byte or at size, whichever comes first, so a record field filled to its
// last byte without a terminator is still read within its bounds.
std::string CommandFieldText(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}

// The error_code form makes a failed lookup count as false instead of throwing. An empty path or a
// folder is false too.
bool CommandFileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// The number in a text, "%d" put in place of the first "%d" only (a translated text never
// becomes a format).
std::string WithNumber(const std::string& text, long value) {
    // With value 3, "%d of the pages" becomes "3 of the pages"; a text without "%d" comes back
    // unchanged.
    std::string out = text;
    const std::size_t at = out.find("%d");
    if (at != std::string::npos)
        out.replace(at, 2, std::to_string(value));
    return out;
}

} // namespace

// Hooks may be left empty, as each is tested before its call: without askScope a single resend
// counts as cancelled, and without chooseReceiveDevice no reception is requested.
LogCommands::LogCommands(LogRecordActions& actions, SendCommand& send, LogListModel& model,
                         LogRowSelection& selection, LogViewConnection& connection,
                         CFaxDevice& device, PCFAXSETTINGS& settings, FaxMessages& messages,
                         HWND frame, std::string ocrTempPath, LogCommandHooks hooks)
    : m_actions(actions), m_send(send), m_model(model), m_selection(selection),
      m_connection(connection), m_device(device), m_settings(settings), m_messages(messages),
      m_frame(frame), m_ocrTempPath(std::move(ocrTempPath)), m_hooks(std::move(hooks)) {}

std::string LogCommands::text(UINT id) const {
    return m_model.Texts()(id);
}

void LogCommands::inform(const std::string& message, UINT captionId) {
    m_messages.ShowBox(m_frame, message, text(captionId), MB_OK_INFORMATION);
}

int LogCommands::question(const std::string& message, UINT captionId) {
    return m_messages.ShowBox(m_frame, message, text(captionId), kCommandQuestion);
}

// Counts over the model's rows, so a selection flag beyond the last row does not count.
int LogCommands::selectedCount() const {
    int n = 0;
    for (int row = 0; row < int(m_model.Rows().size()); ++row)
        n += m_selection.IsSelected(row) ? 1 : 0;
    return n;
}

// Asks for confirmation and lets the documents go with their rows, unlike the call in
// ChangeDestination.
void LogCommands::Delete() {
    if (selectedCount() == 0)
        return;
    m_actions.DeleteSelected(true, true);
    m_send.RefreshOutboxCount();
}

void LogCommands::DeleteAll() {
    // The folder number doubles as a text id, so the question opens with the shown folder's own
    // text. Anything but OK leaves the rows alone.
    if (question(text(UINT(m_model.Folder())) + text(kDeleteAllText), kCommandDeleteCaption) !=
        IDOK)
        return;
    m_actions.DeleteAll();
    m_send.RefreshOutboxCount();
}

void LogCommands::SelectAll() {
    for (int row = 0; row < int(m_model.Rows().size()); ++row)
        m_selection.SetSelected(row, true);
}

void LogCommands::InvertSelection() {
    for (int row = 0; row < int(m_model.Rows().size()); ++row)
        m_selection.SetSelected(row, !m_selection.IsSelected(row));
}

// One selected row gets the askScope dialog, which can also answer kReAdd; several rows get a
// plain OK/Cancel question. OK queues each row again as it was sent, while kReAdd goes through
// SendDocument.
void LogCommands::Resend() {
    const int selected = selectedCount();
    if (selected == 0)
        return;
    int answer = IDCANCEL;
    if (selected == 1) {
        // The hook's dialog does not pass through ShowBox, so it is bracketed by hand as a message
        // box.
        m_messages.BeginMessageBox();
        answer = m_hooks.askScope
                     ? m_hooks.askScope(kCommandResendCaption, kResendText, kReAddButton, 7011)
                     : IDCANCEL;
        m_messages.EndMessageBox();
    } else {
        answer = question(text(kResendText), kCommandResendCaption);
    }
    if (m_hooks.waitCursor)
        m_hooks.waitCursor(true);
    if (answer == IDOK) {
        // NextSelectedKey moves index onto the selected row it found, and ++index steps past it,
        // also after a continue. With rows 1 and 3 selected, index goes 0 to 1, then 2 to 3, then
        // 4, where -1 ends the loop.
        for (int index = 0;; ++index) {
            long key = m_actions.NextSelectedKey(index);
            if (key < 1)
                break;
            // A row of the found folder has a key of its own; sendKey leads to the sent log's
            // record, which the rest of the loop needs.
            if (m_model.Folder() == kFolderFoundSent) {
                S_SENDLOGRECORD found{};
                if (!m_actions.ReadSentResult(key, &found))
                    continue;
                key = found.sendKey;
            }
            SENDLOGRECORD r{};
            // The retry check runs only on a record that was really read. Its results 0 and 1 both
            // let the resend go on; a negative one skips this row.
            if (!m_actions.ReadSentRecord(key, &r) || m_actions.CheckRetryInOutbox(false, r) < 0)
                continue;
            const std::string file = CommandFieldText(r.fileName, sizeof r.fileName);
            const std::string who = CommandFieldText(r.name, sizeof r.name);
            const std::string when = m_actions.FormatRecordDate(r.date);
            const std::string missing =
                file.empty() ? FormatWithTexts(text(kResendNoFile), {who, when})
                             : FormatWithTexts(text(kResendMissing), {who, when, file});
            // A recipient number starting with '<' is refused with a message before its document
            // is looked for, and the loop goes on with the next row.
            if (r.recipientNumber[0] == '<') {
                inform(text(kGroupNoResend), kCommandResendCaption);
                continue;
            }
            if (!m_actions.CheckDocumentExists(file, text(kCommandResendCaption), missing))
                continue;
            // Zeroed first, so fields not set below start at zero. The copies take the size of the
            // job's fields, so the record's fields must be at least as large.
            UNSENDLOGRECORD job{};
            std::memcpy(job.name, r.name, sizeof job.name);
            std::memcpy(job.recipientNumber, r.recipientNumber, sizeof job.recipientNumber);
            std::memcpy(job.fileName, r.fileName, sizeof job.fileName);
            std::memcpy(job.subject, r.subject, sizeof job.subject);
            CFaxImage image;
            // Counted from the file as it is now, not taken from the log record.
            job.pages = image.GetPageCount(file.c_str());
            std::memcpy(job.deviceName, r.deviceName, sizeof job.deviceName);
            job.listCount = 0;
            std::error_code ec;
            const auto length = std::filesystem::file_size(file, ec);
            // The error is tested first because a failed file_size returns no usable length; such
            // a row adds no job.
            if (!ec && m_send.CheckDeviceMemory((long long)length))
                m_actions.AddOutboxJob(&job);
        }
    } else if (answer == kReAdd) {
        m_send.SendDocument(nullptr);
    }
    if (m_hooks.waitCursor)
        m_hooks.waitCursor(false);
    m_send.RefreshOutboxCount();
}

// Works on exactly one row, since the old row is deleted once SendDocument returns nonzero. That
// deletion asks nothing and keeps the document; a zero result leaves the row in place.
void LogCommands::ChangeDestination() {
    const int selected = selectedCount();
    if (selected == 0)
        return;
    if (selected > 1) {
        inform(text(kSingleChangeOnly), kCommandChangeCaption);
        return;
    }
    if (m_send.SendDocument(nullptr) != 0)
        m_actions.DeleteSelected(false, false);
    m_send.RefreshOutboxCount();
}

void LogCommands::Forward() {
    if (selectedCount() == 0)
        return;
    if (m_hooks.waitCursor)
        m_hooks.waitCursor(true);
    m_send.SendDocument(nullptr);
    if (m_hooks.waitCursor)
        m_hooks.waitCursor(false);
    m_send.RefreshOutboxCount();
}

// names and pages run in parallel, one entry per document. A missing file is reported and skipped,
// and the others are still shown.
void LogCommands::View() {
    std::vector<std::string> names;
    std::vector<int> pages;
    m_actions.CollectSelectedDocuments(names, pages);
    if (names.empty())
        return;
    const int shown = m_model.Folder();
    const bool received = shown == kFolderReceived || shown == kFolderFoundReceived;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!CommandFileExists(names[i])) {
            inform(FormatWithText(text(kNoDocumentFile), names[i]), kViewCaption);
            continue;
        }
        CFaxImage image;
        const int count = image.GetPageCount(names[i].c_str());
        // If the row says 5 pages and the file holds 3, the message names 3 and the document is
        // still handed to the viewer.
        if (count < pages[i])
            inform(WithNumber(text(kFewerPages), count), kViewCaption);
        if (i > 0 && m_hooks.pauseBetweenDocuments)
            m_hooks.pauseBetweenDocuments();
        if (m_hooks.handToViewer)
            m_hooks.handToViewer(received ? 2 : 1, names[i]);
    }
    if (received)
        m_actions.MarkReceivedAsRead(false);
}

// The same path serves each run, so a copy left from the last one is deleted before the path is
// given out.
std::string LogCommands::GetOcrTempPath() {
    if (CommandFileExists(m_ocrTempPath))
        ::DeleteFile(m_ocrTempPath.c_str());
    return m_ocrTempPath;
}

// Uses the first document of the selection only. With nothing selected the program is started
// without a document; a selected row whose file is missing stops the start.
void LogCommands::Ocr() {
    if (m_hooks.waitCursor)
        m_hooks.waitCursor(true);
    std::vector<std::string> names;
    std::vector<int> pages;
    m_actions.CollectSelectedDocuments(names, pages);
    const std::string source = names.empty() ? std::string() : names.front();
    const std::string ocr = CommandFieldText(m_settings.szOcrPath, sizeof m_settings.szOcrPath);
    std::string parameters;
    bool start = true;
    if (selectedCount() > 0 && !CommandFileExists(source)) {
        inform(source.empty() ? FormatWithText(text(kNoDocumentFile), source)
                              : FormatWithText(text(kOcrMissing), source),
               kOcrCaption);
        start = false;
    } else if (!source.empty()) {
        parameters = GetOcrTempPath();
        CFaxImage image;
        // The program is given this copy in the temporary path, not the logged document itself. If
        // the copy cannot be made, nothing is started.
        if (!image.MakeSquareCopy(source.c_str(), parameters.c_str())) {
            inform(text(kImageUnsupported), kOcrCaption);
            start = false;
        }
    }
    if (start) {
        if (m_hooks.startProgram)
            m_hooks.startProgram(ocr, parameters);
        const int shown = m_model.Folder();
        // True limits the marking to the first row, matching the single document handed over.
        if (shown == kFolderReceived || shown == kFolderFoundReceived)
            m_actions.MarkReceivedAsRead(true);
    }
    if (m_hooks.waitCursor)
        m_hooks.waitCursor(false);
}

// The transfer stays paused until the result box is closed; the view's tables are opened again
// after that, whether or not compacting worked.
void LogCommands::Defragment() {
    m_connection.PauseTransfer();
    if (m_connection.Database().Compact())
        inform(text(kDefragmented), kDefragmentCaption);
    else
        m_connection.ReportDatabaseError(true, kContextLogView);
    m_connection.ResumeTransfer();
    m_connection.OpenViewTables(false);
}

// Here the transfer resumes before either message appears, so it does not wait for the user to
// close the box.
void LogCommands::Restore() {
    m_connection.PauseTransfer();
    if (m_connection.Database().Repair()) {
        m_connection.ResumeTransfer();
        m_connection.OpenViewTables(false);
        inform(text(kRestored), kRestoreCaption);
    } else {
        m_connection.ResumeTransfer();
        m_connection.ReportDatabaseError(true, kContextLogView);
    }
}

// Edits the first selected row only. NextSelectedKey leaves index on that row, and SetSubject
// needs it together with the key. The hook changes subject in place, and it is written back only
// on OK.
void LogCommands::EditSubjects() {
    int index = 0;
    const long key = m_actions.NextSelectedKey(index);
    if (key < 0 || !m_hooks.editSubject)
        return;
    std::string subject = m_actions.GetSubject(key);
    m_messages.BeginMessageBox();
    const int answer = m_hooks.editSubject(subject);
    m_messages.EndMessageBox();
    if (answer == IDOK)
        m_actions.SetSubject(key, index, subject);
}

// An empty device name ends the command silently. A nonzero result from the device is the failure
// case; a request that is accepted shows no message.
void LogCommands::ManualReception() {
    const std::string device = m_hooks.chooseReceiveDevice ? m_hooks.chooseReceiveDevice() : "";
    if (device.empty())
        return;
    if (m_device.RequestManualReceive(device.c_str()) != 0)
        m_messages.ShowBox(m_frame, text(kManualFailed), text(kPcFaxTitle), MB_OK_INFORMATION);
}

} // namespace orvia::faxapp
