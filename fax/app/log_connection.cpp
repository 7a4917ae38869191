/*
 * Opens the three log tables and the view's working tables over one database connection, counts
 * their rows, and reports, repairs or recreates the database when that goes wrong. OpenViewTables
 * runs the normal path: log tables first, then working tables, then counts. ReportDatabaseError
 * passes this object along as the recovery interface, whose two methods hold the transfer worker
 * while they change the database. Slots are indexed sent, received, outbox, but counts run sent,
 * outbox, received, so an index for one must not be used for the other.
 */
#include "fax/app/log_connection.h"

#include "fax/engine/fax_transfer.h"
#include "fax/engine/log_tables.h"
#include "platform/base/process.h"
#include "platform/window/message.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace orvia::faxapp {
namespace {

using faxengine::LogTable;

// The position in this array is also the index into m_logSlots and kCreateText, so the three must
// keep the same order.
constexpr LogTable kLogOrder[3] = {LogTable::Send, LogTable::Receive, LogTable::Unsend};
constexpr UINT kLogWindowCaption = 8013;
// The box before each table is made: sent 8014, received 8016, outbox 8015.
constexpr UINT kCreateText[3] = {8014, 8016, 8015};
constexpr SHORT kFileMissing = 2;
constexpr SHORT kTableMissing = 4;

} // namespace

LogViewConnection::LogViewConnection(FaxMessages& messages, std::string databaseFolder, HWND view,
                                     HWND frame, CFaxTransfer* transfer)
    : m_messages(messages), m_db(std::move(databaseFolder)), m_view(view), m_frame(frame),
      m_transfer(transfer) {}

LogViewConnection::~LogViewConnection() {
    // The working tables are deleted while the database is still open, and a broken file is
    // renamed only after the close.
    faxengine::DeleteWorkTables(m_db, m_workSlots);
    m_db.Close(FALSE);
    if (m_broken)
        m_db.RenameToBackup();
}

bool LogViewConnection::CreateAfterBox(int index) {
    m_messages.ShowInformation(m_view, kCreateText[index], kLogWindowCaption);
    const LOGTABLEINFO& info = faxengine::LogTableInfo(kLogOrder[index]);
    SHORT error = 0;
    m_logSlots[index] = m_db.CreateTable(&info, sizeof info, &error);
    return m_logSlots[index] >= 0;
}

int LogViewConnection::CreateLogTables() {
    for (int i = 0; i < 3; ++i)
        if (!CreateAfterBox(i))
            return 0;
    return 1;
}

int LogViewConnection::OpenLogTables() {
    for (int i = 0; i < 3; ++i) {
        const LOGTABLEINFO& info = faxengine::LogTableInfo(kLogOrder[i]);
        SHORT error = 0;
        m_logSlots[i] = m_db.OpenTable(&info, sizeof info, &error);
        if (m_logSlots[i] >= 0)
            continue;
        // Without a file every table is new, each announced by its own box.
        if (i == 0 && error == kFileMissing)
            return CreateLogTables();
        // Only a missing table is made on its own; another error ends the opening. Error 4 at
        // index 2, for instance, shows box 8015 and makes just the outbox table.
        if (error != kTableMissing || !CreateAfterBox(i))
            return 0;
    }
    return 1;
}

int LogViewConnection::CountRecords(int folder) {
    struct Count {
        int folder;
        const int* slot;
        long* count;
    };
    // Each entry pairs a slot with its counter and so translates between the two orders: the
    // outbox is slot 2 but count 1. Folder -1 marks the working tables, which are counted whatever
    // folder is asked for.
    const Count counts[] = {
        {kFolderSent, &m_logSlots[0], &m_counts[0]},
        {kFolderOutbox, &m_logSlots[2], &m_counts[1]},
        {kFolderReceived, &m_logSlots[1], &m_counts[2]},
        {-1, &m_workSlots[0], &m_counts[3]},
        {-1, &m_workSlots[2], &m_counts[4]},
        {-1, &m_workSlots[1], &m_counts[5]},
    };
    for (const Count& c : counts) {
        if (c.folder != -1 && folder != kFolderAll && folder != c.folder)
            continue;
        SHORT error = 0;
        const long rows = m_db.GetRecordCount(*c.slot, &error);
        if (rows < 0 || error != 0)
            return 0;
        *c.count = rows;
    }
    return 1;
}

void LogViewConnection::OpenViewTables(bool quiet) {
    bool ok = OpenLogTables() == 1;
    if (ok) {
        m_tablesReady = true;
        SHORT error = 0;
        ok = faxengine::OpenWorkTables(m_db, m_workSlots, &error) && CountRecords(kFolderAll);
    }
    if (ok)
        return;
    m_tablesReady = false;
    if (!quiet)
        ReportDatabaseError(true, kContextLogView);
}

void LogViewConnection::ReportDatabaseError(bool close, int context) {
    m_messages.ReportDatabaseError(m_view, context, m_db, this);
    // Posted rather than sent, so the frame's close does not run inside this call.
    if (close && m_frame != nullptr)
        PostMessage(m_frame, WM_CLOSE, 0, 0);
}

BOOL LogViewConnection::RepairDatabase() {
    PauseTransfer();
    const BOOL repaired = m_db.Repair();
    ResumeTransfer();
    return repaired;
}

BOOL LogViewConnection::RecreateDatabase() {
    PauseTransfer();
    m_db.DeleteFile();
    if (!OpenLogTables())
        return FALSE; // the worker stays held: it has no database to go back to
    ResumeTransfer();
    return TRUE;
}

// Returns at once when no worker is running; otherwise it blocks, with no overall time limit,
// until the worker acknowledges or ends.
void LogViewConnection::PauseTransfer() {
    if (m_transfer == nullptr || !m_transfer->IsRunning())
        return;
    struct Hold {
        std::mutex mutex;
        std::condition_variable held;
        bool acknowledged{false};
    };
    // Shared with the worker, which may acknowledge after a wait given up here.
    auto hold = std::make_shared<Hold>();
    m_transfer->RequestHold([hold] {
        std::lock_guard lock(hold->mutex);
        hold->acknowledged = true;
        hold->held.notify_all();
    });
    // The worker asks this thread to close the transfer's database before it acknowledges, so
    // messages are served while waiting; a worker that ends stops the wait.
    for (;;) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        // The lock is taken after the messages are served and dropped at the end of each round, so
        // the worker can acknowledge while they are dispatched. The predicate also catches an
        // acknowledgement made before the wait began. The 20 ms limit brings the loop back to the
        // messages and to the IsRunning check.
        std::unique_lock lock(hold->mutex);
        if (hold->held.wait_for(lock, std::chrono::milliseconds(20),
                                [&] { return hold->acknowledged; }) ||
            !m_transfer->IsRunning())
            return;
    }
}

void LogViewConnection::ResumeTransfer() {
    if (m_transfer != nullptr && m_transfer->IsRunning())
        m_transfer->RequestResume();
}

} // namespace orvia::faxapp
