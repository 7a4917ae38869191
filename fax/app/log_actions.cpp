/*
 * Carries out the commands on the log rows shown: deleting them with their documents, queueing
 * outbox jobs, clearing a waiting retry, editing subjects, marking faxes as read and packing rows
 * for a drag. The folder shown decides which table a row's key belongs to; a search result is a
 * second table whose rows each name a log row, so a change to one side is carried over to its
 * mirror. Database access goes through the slots of m_connection, mostly as open, one operation,
 * close. The database is changed first, and the list model and selection follow only after
 * success, in step with each other because both are indexed by row.
 */
#include "fax/app/log_actions.h"

#include "fax/app/log_drag_data.h"
#include "fax/engine/engine_strings.h"
#include "fax/engine/transfer_host.h"
#include "platform/base/files.h"
#include "platform/mfc/msgbox.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <strings.h>
#include <system_error>
#include <type_traits>

namespace orvia::faxapp {

using orvia::faxengine::LogTable;

namespace {

constexpr UINT kDeleteOfSelectionText = 8010;
constexpr UINT kDeleteFailedText = 8017;
constexpr UINT kDeleteCaption = 8024;
constexpr UINT kChangeDestinationCaption = 8028;
constexpr UINT kResendCaption = 8029;
constexpr UINT kDeleteOneText = 8047;
constexpr UINT kRetryQueuedText = 8057;
constexpr UINT kCancelRetryText = 8058;
constexpr UINT kSentFileMissingText = 8060;
constexpr UINT kReceivedFileMissingText = 8061;
constexpr UINT kForwardCaption = 8062;
constexpr UINT kSentNoFileText = 8074;
constexpr UINT kReceivedNoFileText = 8075;
constexpr UINT kFileNameColumn = 8169;
constexpr UINT kBeingSentText = 16613;
constexpr UINT kQuestionCancelDefault = 0x0001 | 0x0020 | 0x0100; // OK/Cancel, ?, 2nd default
constexpr int kActionCriteriaSize = int(sizeof(LOGCRITERIA));

// What a folder's rows are deleted from and which mirror row goes with each.
struct FolderTables {
    int folder;
    LogTable rows;
    LogTable mirror;
    const char* mirrorColumn;
    int foundIndex; // the mirror goes only while this search result has rows; -1 always
};
// A log folder finds its mirror through the result table's column that holds the log key; a result
// folder finds it by the log's own AutoNo. The found counts run sent 0, outbox 1, received 2,
// which is not the order of the log slots.
constexpr FolderTables kFolderTables[] = {
    {kFolderSent, LogTable::Send, LogTable::WorkSend, "send_key", 0},
    {kFolderReceived, LogTable::Receive, LogTable::WorkReceive, "reseve_key", 2},
    {kFolderOutbox, LogTable::Unsend, LogTable::WorkUnsend, "unsend_key", 1},
    {kFolderFoundSent, LogTable::WorkSend, LogTable::Send, "AutoNo", -1},
    {kFolderFoundOutbox, LogTable::WorkUnsend, LogTable::Unsend, "AutoNo", -1},
    {kFolderFoundReceived, LogTable::WorkReceive, LogTable::Receive, "AutoNo", -1},
};

const FolderTables* ActionTablesOf(int folder) {
    for (const FolderTables& t : kFolderTables)
        if (t.folder == folder)
            return &t;
    return nullptr;
}

// Copies at most size - 1 bytes, so a terminator always remains; size must be at least 1. With
// size 4 and a text of "ab" plus a two-byte character, the cut at 3 falls inside that character
// and moves back to 2, leaving "ab".
void ActionCopyField(char* field, std::size_t size, const std::string& text) {
    std::size_t n = std::min(text.size(), size - 1);
    // A cut never splits a character.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    // The whole field is cleared first, so nothing of a longer earlier text stays behind the new
    // one in the record.
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), n);
}

// The read is bounded by the field's width, because a full field need not hold a terminator.
std::string ActionFieldText(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}

LOGCRITERIA ActionEquals(const char* column, const std::string& value) {
    LOGCRITERIA c{};
    ActionCopyField(c.column, sizeof c.column, column);
    ActionCopyField(c.value, sizeof c.value, value);
    ActionCopyField(c.op, sizeof c.op, "=");
    return c;
}

// Only a regular file counts, not a folder. The error_code form reports a failing lookup as false
// instead of throwing.
bool ActionFileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

} // namespace

// The flags grow only when a row is set, so a row beyond them is simply not selected.
bool SelectedRows::IsSelected(int row) const {
    return row >= 0 && std::size_t(row) < m_rows.size() && m_rows[std::size_t(row)];
}

void SelectedRows::SetSelected(int row, bool selected) {
    if (row < 0)
        return;
    if (std::size_t(row) >= m_rows.size())
        m_rows.resize(std::size_t(row) + 1, false);
    m_rows[std::size_t(row)] = selected;
}

// Erasing moves the later flags down one place, as the list does with its rows. With rows 1 and 2
// selected, removing row 1 leaves the former row 2 selected as row 1.
void SelectedRows::RowRemoved(int row) {
    if (row >= 0 && std::size_t(row) < m_rows.size())
        m_rows.erase(m_rows.begin() + row);
}

// What is to happen to a row's document, worked out while the row can still be read and carried
// out once it is deleted. The default plan does nothing.
struct LogRecordActions::DocumentPlan {
    std::string path;
    bool removeFile{false};
    bool wasUnread{false};
};

LogRecordActions::LogRecordActions(LogViewConnection& connection, LogListModel& model,
                                   LogSearch& search, LogRowSelection& selection,
                                   FaxMessages& messages, HWND view, LocalePictures locale,
                                   LogActionHooks hooks)
    : m_connection(connection), m_model(model), m_search(search), m_selection(selection),
      m_messages(messages), m_view(view), m_locale(std::move(locale)), m_hooks(std::move(hooks)) {}

std::string LogRecordActions::text(UINT id) const {
    return m_model.Texts()(id);
}

int LogRecordActions::ask(UINT textId, UINT captionId, const std::string& filled, UINT style) {
    return m_messages.ShowBox(m_view, filled.empty() ? text(textId) : filled, text(captionId),
                              style);
}

void LogRecordActions::inform(const std::string& message, UINT captionId) {
    m_messages.ShowBox(m_view, message, text(captionId), MB_OK_INFORMATION);
}

std::string LogRecordActions::FormatRecordDate(const LOGDATETIME& d) const {
    return FormatDateTime(m_locale,
                          COleDateTime(d.year, d.month, d.day, d.hour, d.minute, d.second));
}

int LogRecordActions::slotOf(LogTable table) const {
    switch (table) {
    case LogTable::Send:
        return m_connection.LogSlot(0);
    case LogTable::Receive:
        return m_connection.LogSlot(1);
    case LogTable::Unsend:
        return m_connection.LogSlot(2);
    case LogTable::WorkSend:
        return m_connection.WorkSlot(0);
    case LogTable::WorkReceive:
        return m_connection.WorkSlot(1);
    case LogTable::WorkUnsend:
        return m_connection.WorkSlot(2);
    }
    return -1;
}

// Reads one row by key through a recordset that is closed again on either outcome. A null record
// or a key of 0 or less gives 0 without touching the database, so callers may pass an unset link
// such as an empty unsendKey.
template <class R> int LogRecordActions::readByKey(LogTable table, long key, R* record) {
    if (!record || key <= 0)
        return 0;
    CFaxLogDatabase& db = m_connection.Database();
    const int slot = slotOf(table);
    if (db.OpenRecordset(slot, "", 1) != 0) {
        m_connection.ReportDatabaseError(true, kContextLogView);
        return 0;
    }
    SHORT error = 0;
    const long read = db.ReadRecord(slot, record, int(sizeof(R)), &error, key);
    db.CloseRecordset(slot);
    // Only the very key asked for counts as read; another key coming back is a miss, although the
    // record may have been written to by then.
    return read == key && error == 0 ? 1 : 0;
}

template <class R> int LogRecordActions::updateByKey(LogTable table, long key, const R* record) {
    if (!record || key <= 0)
        return 0;
    CFaxLogDatabase& db = m_connection.Database();
    const int slot = slotOf(table);
    if (db.OpenRecordset(slot, "", 1) != 0) {
        m_connection.ReportDatabaseError(true, kContextLogView);
        return 0;
    }
    // The update's own outcome counts: a row that was not rewritten is not reported as done.
    SHORT error = 0;
    const int updated = db.UpdateRecord(slot, record, int(sizeof(R)), key, &error);
    // Closed before the result is judged, so a failed update leaves no open recordset; a failed
    // close also makes the update count as failed.
    const bool closed = db.CloseRecordset(slot);
    return updated == 1 && error == 0 && closed ? 1 : 0;
}

namespace {

// The table each kind of row is read from and written to.
template <class R> constexpr bool kNoLogTable = false;
// Ties each record type to its table at compile time. The assertion depends on R, so it fires only
// when a type without a specialization below is used; a new kind of row needs its own line here.
template <class R>
constexpr LogTable kTableOf = [] {
    static_assert(kNoLogTable<R>, "a row of no log table");
    return LogTable::Send;
}();
template <> constexpr LogTable kTableOf<SENDLOGRECORD> = LogTable::Send;
template <> constexpr LogTable kTableOf<RECEIVELOGRECORD> = LogTable::Receive;
template <> constexpr LogTable kTableOf<UNSENDLOGRECORD> = LogTable::Unsend;
template <> constexpr LogTable kTableOf<S_SENDLOGRECORD> = LogTable::WorkSend;
template <> constexpr LogTable kTableOf<S_RECEIVELOGRECORD> = LogTable::WorkReceive;
template <> constexpr LogTable kTableOf<S_UNSENDLOGRECORD> = LogTable::WorkUnsend;

// The log's row a row stands for: a result row holds it.
template <class R> const auto& logRowOf(const R& r) {
    // The test is made at compile time, so a log record needs no member called row, and callers
    // can read fields the same way from both kinds.
    if constexpr (requires { r.row; })
        return r.row;
    else
        return r;
}

} // namespace

// Bridges the folder, known only at run time, to a record type known at compile time: the matching
// row is read and handed to `use`, whose result is returned. `use` is compiled for each type it
// can receive. With withResults false the result records never reach it, so it may name log fields
// directly, and a result folder yields false.
template <bool withResults, class Use> bool LogRecordActions::withShownRecord(long key, Use use) {
    auto read = [&](auto record) {
        return readByKey(kTableOf<decltype(record)>, key, &record) && use(record);
    };
    auto readResult = [&](auto record) {
        if constexpr (withResults)
            return read(record);
        else
            return false;
    };
    switch (folder()) {
    case kFolderSent:
        return read(SENDLOGRECORD{});
    case kFolderReceived:
        return read(RECEIVELOGRECORD{});
    case kFolderOutbox:
        return read(UNSENDLOGRECORD{});
    case kFolderFoundSent:
        return readResult(S_SENDLOGRECORD{});
    case kFolderFoundReceived:
        return readResult(S_RECEIVELOGRECORD{});
    case kFolderFoundOutbox:
        return readResult(S_UNSENDLOGRECORD{});
    default:
        return false;
    }
}

int LogRecordActions::ReadSentRecord(long key, SENDLOGRECORD* r) {
    return readByKey(LogTable::Send, key, r);
}
int LogRecordActions::ReadReceivedRecord(long key, RECEIVELOGRECORD* r) {
    return readByKey(LogTable::Receive, key, r);
}
int LogRecordActions::ReadOutboxRecord(long key, UNSENDLOGRECORD* r) {
    return readByKey(LogTable::Unsend, key, r);
}
int LogRecordActions::ReadSentResult(long key, S_SENDLOGRECORD* r) {
    return readByKey(LogTable::WorkSend, key, r);
}
int LogRecordActions::ReadReceivedResult(long key, S_RECEIVELOGRECORD* r) {
    return readByKey(LogTable::WorkReceive, key, r);
}
int LogRecordActions::ReadOutboxResult(long key, S_UNSENDLOGRECORD* r) {
    return readByKey(LogTable::WorkUnsend, key, r);
}
int LogRecordActions::UpdateSentRecord(long key, const SENDLOGRECORD* r) {
    return updateByKey(LogTable::Send, key, r);
}
int LogRecordActions::UpdateReceivedRecord(long key, const RECEIVELOGRECORD* r) {
    return updateByKey(LogTable::Receive, key, r);
}
int LogRecordActions::UpdateOutboxRecord(long key, const UNSENDLOGRECORD* r) {
    return updateByKey(LogTable::Unsend, key, r);
}

// Searches from index on and leaves index at the row found, so a caller continues with index + 1.
// A negative start counts as 0; when nothing is selected the result is -1 and index keeps its
// value.
long LogRecordActions::NextSelectedKey(int& index) const {
    const auto& rows = m_model.Rows();
    for (int i = std::max(index, 0); i < int(rows.size()); ++i) {
        if (m_selection.IsSelected(i)) {
            index = i;
            return rows[std::size_t(i)].key;
        }
    }
    return -1;
}

// A result row's own key belongs to the result table, so the log's key is taken from mainKey
// there. The row must exist, as the index is not checked.
long LogRecordActions::mainKeyOfRow(int row) {
    const LogListRow& r = m_model.Rows()[std::size_t(row)];
    return IsFoundFolder(folder()) ? r.mainKey : r.key;
}

// An error gives -1, which matches neither the "== 1" nor the "== 0" in planDocument, so a failed
// count keeps the file.
long LogRecordActions::countNaming(LogTable table, const char* path) {
    const LOGCRITERIA c = ActionEquals(orvia::faxengine::EngineString(kFileNameColumn), path);
    SHORT error = 0;
    const long n = m_connection.Database().GetRecordCountWhere(slotOf(table), &c,
                                                               kActionCriteriaSize, 1, &error);
    return error == 0 ? n : -1;
}

// Decides whether a row's document may go with it. The key must be the log's, not a result row's,
// and the call must come before the row is deleted, since the row holds the path and is itself
// counted.
LogRecordActions::DocumentPlan LogRecordActions::planDocument(long key) {
    DocumentPlan plan;
    // The document goes with the last row of its log that names it, and not while a row of
    // `other` (the sent log for the outbox, the outbox for the sent log) still names it.
    auto planFor = [&](auto record, std::optional<LogTable> other) {
        constexpr LogTable own = kTableOf<decltype(record)>;
        // An unreadable row leaves the default plan: no file is removed and no fax is reported as
        // viewed.
        if (!readByKey(own, key, &record))
            return;
        plan.path = ActionFieldText(record.fileName, sizeof record.fileName);
        // Only received rows are asked about being unread, so this is compiled for that log alone.
        if constexpr (own == LogTable::Receive)
            plan.wasUnread = record.condition == 0;
        // A count of 1 is the row itself. If two sent rows name one file, deleting the first
        // counts 2 and keeps it; deleting the second counts 1 and removes it, provided the outbox
        // does not name it.
        plan.removeFile = countNaming(own, plan.path.c_str()) == 1 &&
                          (!other || countNaming(*other, plan.path.c_str()) == 0);
    };
    // MainFolderOf maps a result folder to its log, so both use the same case.
    switch (MainFolderOf(folder())) {
    case kFolderSent:
        planFor(SENDLOGRECORD{}, LogTable::Unsend);
        break;
    case kFolderOutbox:
        planFor(UNSENDLOGRECORD{}, LogTable::Send);
        break;
    case kFolderReceived:
        planFor(RECEIVELOGRECORD{}, std::nullopt);
        break;
    default:
        break;
    }
    return plan;
}

// Runs once the row is gone. A fax deleted unread is reported through the same hook as one that
// was opened, since it no longer waits to be read.
void LogRecordActions::finishDocument(const DocumentPlan& plan) {
    if (plan.wasUnread && m_hooks.receptionViewed)
        m_hooks.receptionViewed();
    // A file that will not go stays; its row is gone all the same.
    if (plan.removeFile && ActionFileExists(plan.path))
        ::DeleteFile(plan.path.c_str());
}

// Deletes the rows of a table whose column matches one of the two keys. AutoNo is a log row's own
// number and takes mainKey; the other columns hold a link to the log row and take key. Result row
// 5 standing for sent row 42 thus deletes AutoNo 42 from the sent log, while sent row 42 deletes
// send_key 42 from the result.
bool LogRecordActions::DeleteRecordsWhere(LogTable table, const char* column, long key,
                                          long mainKey) {
    const bool byAutoNo = strcasecmp(column, "AutoNo") == 0;
    const LOGCRITERIA c = ActionEquals(column, std::to_string(byAutoNo ? mainKey : key));
    CFaxLogDatabase& db = m_connection.Database();
    const int slot = slotOf(table);
    if (db.OpenRecordsetWhere(slot, &c, kActionCriteriaSize, 1, "", 1) != 0) {
        m_connection.ReportDatabaseError(true, kContextLogView);
        return false;
    }
    SHORT error = 0;
    const int deleted = db.DeleteCurrent(slot, &error);
    const bool closed = db.CloseRecordset(slot);
    // A result of 0 is not a failure, so a log row that the last search did not find can be
    // deleted too.
    return deleted >= 0 && error == 0 && closed;
}

// Deletes one shown row, its mirror and, if asked, its document, in the order plan, database,
// file, list. On failure it tells the user and returns false with the row still in the list and
// the file untouched. On success the later rows move up one place, which callers that loop must
// allow for.
bool LogRecordActions::deleteRow(int row, bool deleteDocuments) {
    const FolderTables* t = ActionTablesOf(folder());
    if (!t || row < 0 || row >= int(m_model.Rows().size()))
        return false;
    const long key = m_model.Rows()[std::size_t(row)].key;
    const long mainKey = m_model.Rows()[std::size_t(row)].mainKey;
    DocumentPlan plan;
    // The plan has to be made here, while the row is still in the log to be read and counted.
    if (deleteDocuments)
        plan = planDocument(IsFoundFolder(folder()) ? mainKey : key);

    // The row and its mirror go together; the document only once they are gone.
    CFaxLogDatabase& db = m_connection.Database();
    const int slot = slotOf(t->rows);
    db.BeginTrans(slot);
    SHORT error = 0;
    bool ok = db.DeleteRecordOnce(slot, key, &error) >= 0 && error == 0;
    // A log folder skips the mirror when its result count is 0. A result folder has index -1, so
    // its log row is deleted every time.
    if (ok && (t->foundIndex < 0 || m_connection.FoundCount(t->foundIndex) > 0))
        ok = DeleteRecordsWhere(t->mirror, t->mirrorColumn, key, mainKey);
    if (!ok) {
        db.Rollback(slot);
        inform(text(kDeleteFailedText), kDeleteCaption);
        return false;
    }
    // Cleared so that an error found after CommitTrans belongs to the commit and not to an earlier
    // operation.
    db.m_nLastError = 0;
    db.CommitTrans(slot);
    if (db.m_nLastError != 0) {
        inform(text(kDeleteFailedText), kDeleteCaption);
        return false;
    }
    // A deleted file cannot be rolled back, so this waits until the commit has succeeded.
    if (deleteDocuments)
        finishDocument(plan);
    // The list and the selection must drop the same row together, or each later flag would belong
    // to the wrong row.
    m_model.RemoveRow(row);
    m_selection.RowRemoved(row);
    return true;
}

// Deletes the selected rows in one of two ways. A single row is asked about when confirm is set;
// several rows are asked about one by one until the user chooses to delete the rest. Afterwards
// the counts are taken anew, and a result folder left without rows is removed.
void LogRecordActions::DeleteSelected(bool confirm, bool deleteDocuments) {
    const int shown = folder();
    if (!ActionTablesOf(shown))
        return;
    int selectedCount = 0;
    for (int i = 0; i < int(m_model.Rows().size()); ++i)
        selectedCount += m_selection.IsSelected(i) ? 1 : 0;
    auto beingSent = [&](int row) { return m_hooks.isJobBeingSent && m_hooks.isJobBeingSent(row); };

    if (selectedCount <= 1) {
        int row = 0;
        // With nothing selected there is no key, and the command ends without a question or a
        // recount.
        if (NextSelectedKey(row) < 0)
            return;
        if (confirm) {
            if (beingSent(row)) {
                inform(text(kBeingSentText), kDeleteCaption);
                return;
            }
            if (ask(kDeleteOneText, kDeleteCaption, {}, kQuestionCancelDefault) != IDOK)
                return;
        }
        deleteRow(row, deleteDocuments);
    } else {
        if (m_hooks.waitCursor)
            m_hooks.waitCursor(true);
        bool deleteRest = false;
        for (int row = 0; row < int(m_model.Rows().size()); ++row) {
            // A job being sent is passed over without a message and stays selected, while the
            // other rows go on.
            if (!m_selection.IsSelected(row) || beingSent(row))
                continue;
            if (!deleteRest) {
                const auto& cells = m_model.Rows()[std::size_t(row)].cells;
                const std::string question = FormatWithTexts(
                    text(kDeleteOfSelectionText), {cells.size() > 0 ? cells[0] : std::string(),
                                                   cells.size() > 1 ? cells[1] : std::string()});
                // Without a hook to ask, the answer counts as Cancel, so rows are not deleted
                // unasked.
                const int answer = m_hooks.askDeleteOfSelection
                                       ? m_hooks.askDeleteOfSelection(question)
                                       : IDCANCEL;
                if (answer == IDCANCEL)
                    break;
                // No keeps this row, takes it out of the selection and goes on to the next one.
                if (answer == IDNO) {
                    m_selection.SetSelected(row, false);
                    m_selection.RowChanged(row);
                    continue;
                }
                // From this answer on the remaining rows go without a question. Any other consent
                // covers just this row, and the next one is asked about again.
                deleteRest = answer == kDeleteAllOfSelection;
            }
            // A failed row ends the run, so the failure is reported once and not for each
            // remaining row.
            if (!deleteRow(row, deleteDocuments))
                break;
            --row; // the next row moved into this place
        }
        if (m_hooks.waitCursor)
            m_hooks.waitCursor(false);
    }
    // The recount has to come before the check of FoundCount below, which would otherwise see the
    // count from before the deletion.
    m_connection.CountRecords(kFolderAll);
    if (IsFoundFolder(shown)) {
        const int index = shown == kFolderFoundSent ? 0 : shown == kFolderFoundOutbox ? 1 : 2;
        if (m_connection.FoundCount(index) < 1 && m_hooks.removeResultFolder)
            m_hooks.removeResultFolder(shown);
    }
}

// Empties the folder shown. In a log the documents go with their rows and the result table is
// cleared at the end; in a result folder only the result rows go, while the log rows and their
// files stay. That differs from deleteRow, which also deletes the log row behind a result row.
void LogRecordActions::DeleteAll() {
    const int shown = folder();
    const FolderTables* t = ActionTablesOf(shown);
    if (!t)
        return;
    CFaxLogDatabase& db = m_connection.Database();
    const int slot = slotOf(t->rows);
    const bool found = IsFoundFolder(shown);
    // Rows go one by one from the top; each unread fax lowers the count once, when its row went.
    while (!m_model.Rows().empty()) {
        // Each pass either removes the front row or leaves the loop, so the front is always the
        // next row to delete and the loop ends.
        const long key = m_model.Rows().front().key;
        DocumentPlan plan;
        // A result folder keeps the default plan, so finishDocument below does nothing for it.
        if (!found)
            plan = planDocument(key);
        SHORT error = 0;
        if (db.DeleteRecordOnce(slot, key, &error) < 0 || error != 0) {
            inform(text(kDeleteFailedText), kDeleteCaption);
            break;
        }
        finishDocument(plan);
        m_model.RemoveRow(0);
        m_selection.RowRemoved(0);
    }
    if (!found) {
        SHORT error = 0;
        db.DeleteAllOnce(slotOf(t->mirror), &error);
    } else if (m_hooks.removeResultFolder) {
        m_hooks.removeResultFolder(shown);
    }
    m_connection.CountRecords(kFolderAll);
}

// Queues a job as new: the caller's record has its progress fields reset and its three times set
// to the same moment, and the rest is stored as given. Returns 1 only when no error is recorded
// after the commit, 0 otherwise.
int LogRecordActions::AddOutboxJob(UNSENDLOGRECORD* record) {
    if (!record)
        return 0;
    record->retries = 0;
    record->status = 0;
    record->nextSendPage = 1;
    record->timeMode = 0;
    record->date = record->start = record->end = orvia::faxengine::LocalNow();
    CFaxLogDatabase& db = m_connection.Database();
    const int slot = slotOf(LogTable::Unsend);
    db.BeginTrans(slot);
    SHORT error = 0;
    // The order matters: the record is added only if the recordset opened. Either failure is
    // reported, rolled back and closed on the same path.
    if (db.OpenRecordset(slot, "", 1) != 0 ||
        db.AddRecord(slot, record, int(sizeof *record), &error) <= 0 || error != 0) {
        m_connection.ReportDatabaseError(true, kContextLogView);
        db.Rollback(slot);
        db.CloseRecordset(slot);
        return 0;
    }
    db.m_nLastError = 0;
    db.CommitTrans(slot);
    db.CloseRecordset(slot);
    return db.m_nLastError == 0 ? 1 : 0;
}

// Looks for the outbox job that still belongs to a sent record. Returns 0 when there is none, 1
// when the user agreed and the job was deleted, and -1 when the caller must stop: the job stays
// queued, the user declined or the deletion failed.
int LogRecordActions::CheckRetryInOutbox(bool changeDestination, const SENDLOGRECORD& record) {
    UNSENDLOGRECORD job{};
    const long jobKey = record.unsendKey;
    if (!ReadOutboxRecord(jobKey, &job))
        return 0;
    // A plain resend is refused while the job is queued, with the name and date of the record in
    // the message; only a change of destination offers to cancel the job.
    if (!changeDestination) {
        inform(FormatWithTexts(text(kRetryQueuedText),
                               {ActionFieldText(record.name, sizeof record.name),
                                FormatRecordDate(record.date)}),
               kResendCaption);
        return -1;
    }
    if (ask(kCancelRetryText, kResendCaption, {}, kQuestionCancelDefault) != IDOK)
        return -1;
    CFaxLogDatabase& db = m_connection.Database();
    const int slot = slotOf(LogTable::Unsend);
    db.BeginTrans(slot);
    SHORT error = 0;
    // The log row goes first, then any result row linked to it. The main key of 0 is not used, as
    // unsend_key is matched against jobKey.
    if (db.DeleteRecordOnce(slot, jobKey, &error) < 0 || error != 0 ||
        !DeleteRecordsWhere(LogTable::WorkUnsend, "unsend_key", jobKey, 0)) {
        db.Rollback(slot);
        inform(text(kDeleteFailedText), kDeleteCaption);
        return -1;
    }
    db.CommitTrans(slot);
    return 1;
}

bool LogRecordActions::CheckDocumentExists(const std::string& path, const std::string& caption,
                                           const std::string& message) {
    if (ActionFileExists(path))
        return true;
    m_messages.ShowBox(m_view, message, caption, MB_OK_INFORMATION);
    return false;
}

// An empty text can mean an empty subject, an unreadable row or a result folder, which is not read
// here.
std::string LogRecordActions::GetSubject(long key) {
    std::string subject;
    withShownRecord<false>(key, [&](const auto& r) {
        subject = ActionFieldText(r.subject, sizeof r.subject);
        return true;
    });
    return subject;
}

// The row must be the one showing key. The record is read whole, changed in one field and written
// back, and the list is refreshed only if that write succeeded. In a result folder nothing is
// changed and the result is false.
bool LogRecordActions::SetSubject(long key, int row, const std::string& subject) {
    const bool done = withShownRecord<false>(key, [&](auto& r) {
        ActionCopyField(r.subject, sizeof r.subject, subject);
        return updateByKey(kTableOf<std::remove_cvref_t<decltype(r)>>, key, &r) &&
               m_model.RefreshRow(row, r);
    });
    if (done)
        m_selection.RowChanged(row);
    return done;
}

// Marks the selected received faxes as read in the log, in the list and in the search result. With
// firstOnly it stops after the first selected row, whether or not that row could be read or was
// still unread.
void LogRecordActions::MarkReceivedAsRead(bool firstOnly) {
    const int shown = folder();
    if (shown != kFolderReceived && shown != kFolderFoundReceived)
        return;
    for (int row = 0; row < int(m_model.Rows().size()); ++row) {
        if (!m_selection.IsSelected(row))
            continue;
        const long rowKey = m_model.Rows()[std::size_t(row)].key;
        long key = rowKey;
        S_RECEIVELOGRECORD found{};
        if (shown == kFolderFoundReceived) {
            if (!ReadReceivedResult(rowKey, &found)) {
                if (firstOnly)
                    break;
                continue;
            }
            // The result row names the log row, and the log row is the one that decides whether
            // the fax is unread.
            key = found.reseveKey;
        }
        RECEIVELOGRECORD r{};
        // A fax already read is left alone, so the hook runs once for each fax that changes from 0
        // to 1.
        if (ReadReceivedRecord(key, &r) && r.condition == 0) {
            r.condition = 1;
            // Counted as viewed only once the log says so.
            if (UpdateReceivedRecord(key, &r)) {
                m_model.MarkViewed(row);
                m_selection.RowChanged(row);
                // In the result folder the mirror is the row shown; from the log it has to be
                // looked up by reseve_key, and a value of 0 or less means there is no copy to
                // update.
                const long mirror =
                    shown == kFolderFoundReceived
                        ? rowKey
                        : m_search.FindResultRow(kFolderReceived, "reseve_key", key);
                S_RECEIVELOGRECORD copy{};
                // The copy is read in full first, because updateByKey writes the whole record and
                // not just the condition.
                if (mirror > 0 && ReadReceivedResult(mirror, &copy)) {
                    copy.row.condition = 1;
                    updateByKey(LogTable::WorkReceive, mirror, &copy);
                }
                if (m_hooks.receptionViewed)
                    m_hooks.receptionViewed();
            }
        }
        if (firstOnly)
            break;
    }
}

// Appends to both lists without clearing them. A name and its page count are added together, so
// the same index fits both; a row that cannot be read adds to neither, so there may be fewer
// entries than selected rows.
void LogRecordActions::CollectSelectedDocuments(std::vector<std::string>& names,
                                                std::vector<int>& pages) {
    for (int row = 0; row < int(m_model.Rows().size()); ++row) {
        if (!m_selection.IsSelected(row))
            continue;
        withShownRecord<true>(m_model.Rows()[std::size_t(row)].key, [&](const auto& r) {
            const auto& logRow = logRowOf(r);
            names.push_back(ActionFieldText(logRow.fileName, sizeof logRow.fileName));
            pages.push_back(logRow.pages);
            return true;
        });
    }
}

namespace {

// What a drag reads of a log: the result row and the log row it names, and the texts that name
// the row's document when that is missing.
template <class Record, auto field> std::string fieldTextOf(const Record& r) {
    return ActionFieldText(r.*field, sizeof(r.*field));
}
// The member pointers let one routine in WriteDragData serve all three logs: logKey is the result
// row's link to its log row, and party and date fill the message about a missing document.
template <class Found, class Record> struct DraggedLog {
    using FoundRow = Found;
    int (LogRecordActions::*readFound)(long, Found*);
    int (LogRecordActions::*readRecord)(long, Record*);
    std::int32_t Found::*logKey;
    UINT caption, fileMissing, noFile;
    std::string (*party)(const Record&);
    LOGDATETIME Record::*date;
};
constexpr DraggedLog<S_SENDLOGRECORD, SENDLOGRECORD> kSentDrag{
    &LogRecordActions::ReadSentResult,
    &LogRecordActions::ReadSentRecord,
    &S_SENDLOGRECORD::sendKey,
    kChangeDestinationCaption,
    kSentFileMissingText,
    kSentNoFileText,
    fieldTextOf<SENDLOGRECORD, &SENDLOGRECORD::name>,
    &SENDLOGRECORD::date};
constexpr DraggedLog<S_RECEIVELOGRECORD, RECEIVELOGRECORD> kReceivedDrag{
    &LogRecordActions::ReadReceivedResult,
    &LogRecordActions::ReadReceivedRecord,
    &S_RECEIVELOGRECORD::reseveKey,
    kForwardCaption,
    kReceivedFileMissingText,
    kReceivedNoFileText,
    fieldTextOf<RECEIVELOGRECORD, &RECEIVELOGRECORD::senderInfo>,
    &RECEIVELOGRECORD::date};
// An outbox row is described by its start time, where the other two logs use their date.
constexpr DraggedLog<S_UNSENDLOGRECORD, UNSENDLOGRECORD> kOutboxDrag{
    &LogRecordActions::ReadOutboxResult,
    &LogRecordActions::ReadOutboxRecord,
    &S_UNSENDLOGRECORD::unsendKey,
    kChangeDestinationCaption,
    kSentFileMissingText,
    kSentNoFileText,
    fieldTextOf<UNSENDLOGRECORD, &UNSENDLOGRECORD::name>,
    &UNSENDLOGRECORD::start};

} // namespace

// Packs the selection for a drag or the clipboard: all selected rows of the received log, but only
// the first selected row of the others. data starts as the marker bytes and may already hold a
// record when the result is Failed, so callers must go by the result and not by data.
DragData LogRecordActions::WriteDragData(std::vector<BYTE>& data, bool clipboardMode) {
    const int shown = folder();
    data = DragMarkerBytes();
    int first = 0;
    const long firstKey = NextSelectedKey(first);
    const bool results =
        shown == kFolderFoundSent || shown == kFolderFoundReceived || shown == kFolderFoundOutbox;
    // The log record a shown row stands for (a result row names it) read into `r`, its document
    // checked: the record's key, or -1 when a read fails or the user gave up on the document.
    auto readDragged = [&](const auto& log, long key, auto& r) -> long {
        if (key < 0)
            return -1;
        // For a result row the key is replaced by the log's: result row 5 with sendKey 42 goes on
        // as 42, which is also the key that is packed.
        if (results) {
            typename std::remove_cvref_t<decltype(log)>::FoundRow found{};
            if (!(this->*log.readFound)(key, &found))
                return -1;
            key = found.*log.logKey;
        }
        if (!(this->*log.readRecord)(key, &r))
            return -1;
        const std::string file = ActionFieldText(r.fileName, sizeof r.fileName);
        const std::string party = log.party(r), date = FormatRecordDate(r.*log.date);
        // The text depends on whether the record names no file at all or names one that is not
        // there; CheckDocumentExists shows it only if needed.
        const std::string missing =
            file.empty() ? FormatWithTexts(text(log.noFile), {party, date})
                         : FormatWithTexts(text(log.fileMissing), {party, date, file});
        return CheckDocumentExists(file, text(log.caption), missing) ? key : -1;
    };
    switch (shown) {
    case kFolderSent:
    case kFolderFoundSent: {
        SENDLOGRECORD r{};
        const long key = readDragged(kSentDrag, firstKey, r);
        if (key < 0)
            return DragData::Failed;
        // Filled before the retry check, since the clipboard hook below is handed these bytes.
        data = DragDataBytes({kDragSent, {std::int32_t(key)}});
        const int retry = CheckRetryInOutbox(true, r);
        if (retry < 0)
            return DragData::Failed;
        // If a waiting retry was just cancelled in clipboard mode, the data is put on the
        // clipboard here, and the result tells the caller so.
        if (retry == 1 && clipboardMode) {
            if (m_hooks.putOnClipboard)
                m_hooks.putOnClipboard(data);
            return DragData::OnClipboard;
        }
        return DragData::Complete;
    }
    case kFolderReceived:
    case kFolderFoundReceived: {
        LogDragRows rows{kDragReceived, {}};
        for (int row = 0; row < int(m_model.Rows().size()); ++row) {
            if (!m_selection.IsSelected(row))
                continue;
            RECEIVELOGRECORD r{};
            const long key = readDragged(kReceivedDrag, m_model.Rows()[std::size_t(row)].key, r);
            // One row that fails stops the whole drag, so a partial set of faxes is never reported
            // as complete; data then still holds the marker bytes alone.
            if (key < 0)
                return DragData::Failed;
            rows.keys.push_back(std::int32_t(key));
        }
        if (rows.keys.empty())
            return DragData::Failed;
        data = DragDataBytes(rows);
        return DragData::Complete;
    }
    case kFolderOutbox:
    case kFolderFoundOutbox: {
        UNSENDLOGRECORD r{};
        const long key = readDragged(kOutboxDrag, firstKey, r);
        if (key < 0)
            return DragData::Failed;
        data = DragDataBytes({kDragOutbox, {std::int32_t(key)}});
        return DragData::Complete;
    }
    default:
        return DragData::Failed;
    }
}

} // namespace orvia::faxapp
