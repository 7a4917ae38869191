// The log view's own connection to the communication log database: opening (and making) the
// log tables and the view's working tables, counting rows, reporting failures, repairing or
// starting a new database while the transfer worker is held, and closing.
#pragma once

#include "fax/app/fax_messages.h"
#include "fax/engine/log_database.h"
#include "platform/window/message_ids.h"

#include <string>

class CFaxTransfer;

namespace orvia::faxapp {

// Folder ids of the log, which are also the string ids of the folders' names.
inline constexpr int kFolderAll = 0;
inline constexpr int kFolderSent = 8001;
inline constexpr int kFolderReceived = 8002;
inline constexpr int kFolderOutbox = 8003;

class LogViewConnection : public LogDatabaseRecovery {
public:
    // view owns the boxes; frame gets WM_CLOSE after a fatal report; transfer may be null.
    LogViewConnection(FaxMessages& messages, std::string databaseFolder, HWND view, HWND frame,
                      CFaxTransfer* transfer);
    // Deletes the working tables, closes, and sets a broken database aside.
    ~LogViewConnection() override;
    LogViewConnection(const LogViewConnection&) = delete;
    LogViewConnection& operator=(const LogViewConnection&) = delete;

    // Log tables, working tables and counts; a failure clears tables-ready and, unless quiet,
    // reports it and closes the frame.
    void OpenViewTables(bool quiet);
    int OpenLogTables();
    int CreateLogTables();
    int CountRecords(int folder);
    void ReportDatabaseError(bool close, int context);
    BOOL RepairDatabase() override;
    BOOL RecreateDatabase() override;
    void PauseTransfer();
    void ResumeTransfer();
    // The transfer failed to add a received row: the next start gets a new database.
    void MarkBroken() { m_broken = true; }

    CFaxLogDatabase& Database() { return m_db; }
    bool TablesReady() const { return m_tablesReady; }
    int LogSlot(int index) const { return m_logSlots[index]; }
    // The working table of the same index (sent, received, outbox).
    int WorkSlot(int index) const { return m_workSlots[index]; }
    long SentCount() const { return m_counts[0]; }
    long OutboxCount() const { return m_counts[1]; }
    long ReceivedCount() const { return m_counts[2]; }
    long FoundSentCount() const { return m_counts[3]; }
    long FoundOutboxCount() const { return m_counts[4]; }
    long FoundReceivedCount() const { return m_counts[5]; }
    // index: 0 sent, 1 outbox, 2 received, as the counts above.
    long FoundCount(int index) const { return m_counts[3 + index]; }
    void SetFoundCount(int index, long rows) { m_counts[3 + index] = rows; }

private:
    bool CreateAfterBox(int index);

    FaxMessages& m_messages;
    CFaxLogDatabase m_db;
    HWND m_view;
    HWND m_frame;
    CFaxTransfer* m_transfer;
    int m_logSlots[3]{-1, -1, -1};  // sent, received, outbox
    int m_workSlots[3]{-1, -1, -1}; // search results of the same
    long m_counts[6]{};
    bool m_tablesReady{false};
    bool m_broken{false};
};

} // namespace orvia::faxapp
