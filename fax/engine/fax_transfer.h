// CFaxTransfer: the transfer object of the fax engine. It owns the worker thread that, cycle
// after cycle, receives the faxes a device holds and sends the outbox's jobs one at a time; the
// worker never touches the log database: each database operation is handed to the window side
// (TransferHost::SendRequest), which runs HandleRequest on the user-interface thread. The
// document-file side reads a document into a send block and prepares it for the device, stores
// received documents, names document files and copies a document with a text.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fax/engine/fax_document.h"
#include "fax/engine/fax_image.h"
#include "fax/engine/log_database.h"
#include "fax/engine/log_tables.h"
#include "fax/engine/transfer_host.h"
#include "platform/base/types.h"

// The send result as the device reports it: the 14 bytes of the result mapping, the result
// byte widened.
struct SENDRESULTINFO {
    std::uint16_t year;
    std::uint8_t month, day, hour, minute, second, spare;
    std::uint16_t durationSeconds;
    std::uint16_t pages;
    std::int32_t result;
    std::uint8_t more; // 1: a further result follows
};
static_assert(sizeof(SENDRESULTINFO) == 20 && offsetof(SENDRESULTINFO, durationSeconds) == 8 &&
              offsetof(SENDRESULTINFO, result) == 12 && offsetof(SENDRESULTINFO, more) == 16);

// The reception information of one received document.
struct RECEIVEINFO {
    std::uint16_t year;
    std::uint8_t month, day, hour, minute, second, spare;
    std::uint16_t durationSeconds;
    std::uint16_t pages;
    char sender[24]; // 22 used
    std::int32_t result;
    std::uint8_t more;
};

namespace orvia::faxengine {

// The engine's result codes.
inline constexpr int kResultStarted = 256, kResultHandOver = 258, kResultMemory = 259,
                     kResultNoFile = 260, kResultFailed = 261, kResultGroupSent = 264,
                     kResultTooLarge = 265, kResultNoResult = 267;

// Worker states.
inline constexpr int kStateIdle = 0, kStateSending = 1, kStateReceiving = 2;

} // namespace orvia::faxengine

class CFaxTransfer {
public:
    // The send and receive folders of the PC fax data folder.
    CFaxTransfer(std::string sendFolder, std::string receiveFolder);
    ~CFaxTransfer();
    CFaxTransfer(const CFaxTransfer&) = delete;
    CFaxTransfer& operator=(const CFaxTransfer&) = delete;

    // The window side and the folder of the log database; before Start.
    void Attach(orvia::faxengine::TransferHost* host, std::string databaseFolder);

    // Opens the log tables, counts the unread receptions and starts the worker: 1, or 0 (the
    // database error reported).
    int Start();
    // Ends the worker, serving its requests meanwhile, and closes the database.
    void Stop();
    int OpenLogTables();
    long CountUnreadReceptions();
    long GetUnreadAtStart() const { return m_nUnreadAtStart; }
    bool IsRunning() const { return m_thread.joinable() && !m_bThreadEnded; }

    // The suspend protocol of the window side: hold (the worker closes the database at the top
    // of every cycle and signals `acknowledge`), then resume (it reopens the tables).
    void RequestHold(std::function<void()> acknowledge);
    void RequestResume();

    // Notices of the device manager and of the window side.
    void OnFaxNoticeReceive() { m_bReceiveRequest = 1; }
    void OnFaxNoticeSendResult();
    void OnSendPending() { m_bSendPending = m_nState == orvia::faxengine::kStateSending ? 1 : 0; }

    // WM_PCFAX_TRANSFER_REQUEST on the user-interface thread: operation 4 to 14.
    LRESULT HandleRequest(int operation, long argument, void* record);

    // Operations run on the user-interface thread.
    int FetchOutboxJob();
    // patient: another program's lock is waited for as long as opening waits (the last try
    // before a row would be given up).
    int AddSentLog(SENDLOGRECORD* record, bool patient = false);
    int AddOutboxJob(UNSENDLOGRECORD* record);
    int AddReceivedLog(RECEIVELOGRECORD* record);
    // patient: as for AddSentLog.
    int DeleteOutboxJob(long key, bool patient = false);
    int UpdateOutboxJob(long key, UNSENDLOGRECORD* record);
    int CloseLogDatabase();
    int ReopenLogTables();
    int ReadSentLog(long key, SENDLOGRECORD* record);
    int ReadReceivedLog(long key, RECEIVELOGRECORD* record);
    int ReadOutboxJob(long key, UNSENDLOGRECORD* record);

    void NormalizeResultCode(int kind);
    static int NormalizedResult(int code);
    static int StatusOf(BOOL retried, int timeMode);

    // The send side (worker thread).
    int PollOutbox();
    BOOL IsJobDue(int timeMode);
    void MoveNightWindow();
    int CheckJobAgainstDevice();
    int SendNextJob(SENDRESULTINFO* result);
    int SendJob(UNSENDLOGRECORD* job, SENDRESULTINFO* result);
    void WaitForSendResult(SENDRESULTINFO* result);
    BOOL ReadSendResult(SENDRESULTINFO* result);
    BOOL IsDeviceSending();
    void FinishSentJob(SENDRESULTINFO* result);
    void UpdateJobRetry();
    void MakeSentLogRecord(const SENDRESULTINFO* result);
    BOOL CheckJobDocument();
    BOOL IsGroupDestination() const;
    // Turns a poll reason into a final result: TRUE when the job is to be logged.
    BOOL ReportPollResult(int reason);

    // The record of a job handed over to the device, which keeps a program killed while it
    // waits for the result from sending the job again at its next start.
    enum HandOver {
        kHandOverNone = 0,
        kHandOverStarted = 1,
        kHandOverTaken = 2,
        kHandOverResult = 3
    };
    // Whether such a record lies beside the log database.
    bool HasHandedOverJob() const;
    // The record of the current job as an earlier run left it; with kHandOverResult, the result
    // it had then. A record of another job is removed.
    HandOver EarlierHandOver(SENDRESULTINFO* result, int* sendCode);

    // The receive side (worker thread).
    int ReceiveFaxes();
    // Rows of received documents that a crash or a lock kept out of the log, added now (Start
    // does it on the user-interface thread, the worker through requests while rows wait); how
    // many.
    int AddPendingReceptions(bool fromWorker = false);
    int ReceiveOne(RECEIVEINFO* info);
    void MakeReceivedLogRecord(const RECEIVEINFO* info, BOOL shown);
    BOOL ForwardReceived(const std::string& device, const std::string& number);

    // Helpers of the class.
    static int SplitAtLineFeed(const std::string& text, std::string& first, std::string& rest);
    static std::string FileNameOfPath(const std::string& path);
    static void ReplaceFile(const std::string& source, const std::string& target);

    // What the worker holds (for the window side and tests).
    UNSENDLOGRECORD& Job() { return m_job; }
    long GetJobKey() const { return m_nJobKey; }
    int GetSendResult() const { return m_nSendResult; }
    int GetReceiveResult() const { return m_nReceiveResult; }
    int GetState() const { return m_nState; }
    bool IsWaitingForResult() const { return m_bWaitingForResult; }
    CFaxLogDatabase* Database() { return m_pDb.get(); }
    int Slot(orvia::faxengine::LogTable table) const;

    // The whole file into a new zero-filled block; FALSE when it cannot be read.
    BOOL LoadDocumentFile(LPCSTR path, std::vector<BYTE>& block, DWORD& length);
    // Digits, flags, bit order and byte sum for the device; dial is upper-cased in place. FALSE
    // only for a block too short to hold the private area.
    BOOL PrepareSendBlock(BYTE* block, char* dial, DWORD length, BOOL group);
    // Every page's strip to FillOrder 2 (least significant bit first).
    void MakeFillOrderLsbFirst(BYTE* block, DWORD length);
    // Stores a received document under a new "rx" name; the path stays in the object.
    BOOL SaveReceivedDocument(BYTE* block, DWORD length);
    // folder/prefix + the clock's low 32 bits in hex + ".tif", a name no file has; "" when 30
    // clock values all name files.
    std::string MakeUniqueDocName(const std::string& folder, const char* prefix);
    // Copies (never over an existing target) and writes the text at offset 8.
    BOOL CopyDocumentWithText(LPCSTR source, LPCSTR target, LPCSTR text);
    // The document's stored text, "" when none; when it does not open, onFileError is told.
    void ReadDocumentText(LPCSTR path, char* buffer, int bufferLength);

    const std::string& GetReceivedPath() const { return m_strReceivedPath; }
    const std::string& GetSendFolder() const { return m_strSendFolder; }
    const std::string& GetReceiveFolder() const { return m_strReceiveFolder; }

    // Messages for the user go to the window side (they may arise on the worker thread).
    std::function<void(const char* text, const char* caption)> onMessage;
    std::function<void(DWORD imageError)> onFileError;

private:
    void workerMain();
    std::string handOverPath() const;
    void RecordHandOver(HandOver state, const SENDRESULTINFO* result = nullptr);
    void ForgetHandOver();
    // A write the worker asks for: done, refused for another program's lock, or failed.
    enum class LogWrite { Done, Locked, Failed };
    // Operation 5 for one sent row, with its notice when added.
    LogWrite logSentRow(SENDLOGRECORD& row, bool patient);
    // The sent rows that another program's lock kept out of the log, added in the order sent
    // until the lock refuses one again; false when one was refused. Patient: the last try as
    // the worker stops; what is refused then is given up.
    bool addPendingSentRows(bool patient);
    // Operation 8 for a finished job's outbox row.
    LogWrite deleteOutboxRow(long key, bool patient);
    // The outbox rows of finished jobs that such a lock kept, deleted in the order finished
    // until the lock refuses one again; false when one was refused. Patient: as for the sent
    // rows.
    bool deletePendingOutboxRows(bool patient);
    // Whether the job of the key has finished and only its outbox row is left to delete.
    bool isFinishedJob(long key) const;
    // The wait for a job the device took: the result code (264 for a group job sent well).
    int awaitResult(BOOL group, SENDRESULTINFO* result);
    // Whether the device still works on what it was handed: its printer queue holds a job or
    // it reports that it sends.
    bool deviceHasJob();
    // The settings as the window side holds them now: the user may choose another device or
    // change a setting while the worker runs, so every use asks again.
    orvia::faxengine::TransferSettings settings() const;
    void runCycle();
    LRESULT request(int operation, long argument, void* record);
    void waitCycle(unsigned ms);
    void printerQueueThread(std::string printer);
    // Operations 5 to 9: open the table's recordset in AutoNo order, run, close.
    template <class Op> int onRecordset(int slot, int failure, Op op);
    // A write through onRecordset (failure 1; `write` gets the error the database gives)
    // whose refusal for another program's lock sets m_bWriteLocked; patient: locks are waited
    // for as long as an open may take.
    template <class Write> int lockAwareWrite(int slot, bool patient, Write write);
    LOGDATETIME now();

    orvia::faxengine::TransferHost* m_pHost{nullptr};
    std::unique_ptr<CFaxLogDatabase> m_pDb;
    int m_slots[3]{-1, -1, -1}; // sent log, received log, outbox

    std::thread m_thread;
    std::atomic<bool> m_bThreadEnded{true};
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    bool m_bWakeSignalled{false};
    std::function<void()> m_acknowledge;

    SENDLOGRECORD m_sent{};
    UNSENDLOGRECORD m_job{};
    RECEIVELOGRECORD m_received{};
    long m_nJobKey{0}, m_nSentKey{0}, m_nReceivedKey{0};
    std::atomic<int> m_nSendResult{0}, m_nReceiveResult{0};
    std::atomic<int> m_nState{0};
    std::atomic<int> m_nSuspend{0}; // 1 hold, 2 resume
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bStopping{false};
    std::atomic<bool> m_bDatabaseFailed{false};
    bool m_bWriteBack{false};
    // The send-result wait and the printer-queue watch.
    std::atomic<bool> m_bWaitingForResult{false};
    std::atomic<int> m_nPrinterQueueBusy{1};
    std::atomic<bool> m_bStopQueueWatch{false};
    std::atomic<int> m_bSendResultReady{0};
    // The markers the window side sets.
    std::atomic<int> m_bReceiveRequest{0};
    // Rows of received faxes wait beside their documents for the log (another program held it).
    std::atomic<bool> m_bRowsPending{false};
    std::atomic<int> m_bSendPending{0};
    // Whether the last add of a sent row or delete of an outbox row (operations 5 and 8) failed
    // for another program's lock (set on the user-interface thread while the worker waits for
    // the operation).
    std::atomic<bool> m_bWriteLocked{false};
    // Sent rows such a lock refused: their outbox rows are gone, so these are the only record
    // of the faxes. Only the worker touches them.
    std::deque<SENDLOGRECORD> m_pendingSent;
    // Whether the worker asked operation 8 to wait for a lock as long as opening waits (set by
    // the worker before it asks for the operation, read by the side that runs it).
    std::atomic<bool> m_bPatientDelete{false};
    // Keys of finished jobs whose outbox rows such a lock kept: the rows stay until it goes,
    // and the pick passes them by, or their faxes would be sent again. The worker changes the
    // keys; FetchOutboxJob reads them while the worker waits for it.
    std::deque<long> m_pendingDeletes;
    char m_dial[46]{};
    long m_nUnreadAtStart{0};

    std::string m_strDatabaseFolder;
    bool m_bHandOverRecorded{false}; // a record of the current job lies beside the log
    std::string m_strSendFolder;
    std::string m_strReceiveFolder;
    std::string m_strReceivedPath;
    bool m_bFaxTaken{false};  // the device handed the last document over
    bool m_bFaxStored{false}; // and it is on the disk
    CFaxImage m_image;
};
