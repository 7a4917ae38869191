// The transfer worker: its thread and cycle, the suspend protocol, and the database operations
// that the window side runs for it on the user-interface thread. The markers between the
// threads are atomics; the record buffers travel only while the worker waits in SendRequest.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>

#include "fax/engine/engine_strings.h"
#include "fax/engine/fax_device.h"
#include "fax/engine/fax_transfer.h"

using namespace orvia::faxengine;

namespace orvia::faxengine {

LOGDATETIME LocalNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

} // namespace orvia::faxengine

namespace {

constexpr int kSlotSent = 0, kSlotReceived = 1, kSlotOutbox = 2;

} // namespace

CFaxTransfer::~CFaxTransfer() {
    // An owner that forgot Stop: end the worker without serving it (its requests fail).
    m_bStop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void CFaxTransfer::Attach(TransferHost* host, std::string databaseFolder) {
    m_pHost = host;
    m_strDatabaseFolder = databaseFolder;
    m_pDb = std::make_unique<CFaxLogDatabase>(std::move(databaseFolder));
}

int CFaxTransfer::Slot(LogTable table) const {
    switch (table) {
    case LogTable::Send:
        return m_slots[kSlotSent];
    case LogTable::Receive:
        return m_slots[kSlotReceived];
    case LogTable::Unsend:
        return m_slots[kSlotOutbox];
    default:
        return -1;
    }
}

LOGDATETIME CFaxTransfer::now() {
    return m_pHost ? m_pHost->Now() : LocalNow();
}

int CFaxTransfer::OpenLogTables() {
    if (!m_pDb)
        return 0;
    SHORT error = 0;
    if (orvia::faxengine::OpenLogTables(*m_pDb, m_slots, &error))
        return 1;
    if (m_pHost)
        m_pHost->ReportDatabaseError(kContextTransfer, m_pDb->m_nLastError, m_pDb->m_strLastError);
    return 0;
}

long CFaxTransfer::CountUnreadReceptions() {
    if (!m_pDb)
        return 0;
    LOGCRITERIA c{};
    std::strncpy(c.column, EngineString(8165), sizeof c.column - 1);
    std::strcpy(c.value, "0");
    std::strcpy(c.op, "=");
    SHORT error = 0;
    long n = m_pDb->GetRecordCountWhere(m_slots[kSlotReceived], &c, sizeof c, 1, &error);
    return n < 0 ? 0 : n;
}

int CFaxTransfer::Start() {
    if (!m_pHost || !m_pDb || m_thread.joinable())
        return 0;
    if (!OpenLogTables())
        return 0;
    AddPendingReceptions();
    m_nUnreadAtStart = CountUnreadReceptions();
    // A job an earlier run handed over may report its result before the worker's first poll
    // reaches it: the notice is kept for that wait.
    m_bSendResultReady = 0;
    m_bWaitingForResult = HasHandedOverJob();
    {
        std::lock_guard g(m_wakeLock);
        m_bWakeSignalled = false;
    }
    m_bStop = false;
    m_bDatabaseFailed = false;
    m_bThreadEnded = false;
    m_thread = std::thread([this] { workerMain(); });
    return 1;
}

void CFaxTransfer::Stop() {
    if (!m_thread.joinable() || m_bStopping)
        return;
    if (m_bDatabaseFailed) {
        // The worker has closed the database and reported; only the thread is left.
        m_thread.join();
        return;
    }
    m_bStopping = true;
    m_bStop = true;
    // Woken from its wait between cycles, the worker sees the flag at once rather than up to a
    // second later, which the calling thread would spend turning round this loop.
    {
        std::lock_guard g(m_wakeLock);
        m_bWakeSignalled = true;
    }
    m_wake.notify_all();
    // The worker may be waiting in SendRequest: keep serving until it has ended.
    while (!m_bThreadEnded) {
        if (m_pHost)
            m_pHost->PumpMessages();
        std::this_thread::yield();
    }
    m_thread.join();
    if (m_pDb)
        m_pDb->Close(FALSE);
    m_bStopping = false;
}

void CFaxTransfer::RequestHold(std::function<void()> acknowledge) {
    m_acknowledge = std::move(acknowledge);
    m_nSuspend = 1;
}

void CFaxTransfer::RequestResume() {
    m_nSuspend = 2;
}

void CFaxTransfer::OnFaxNoticeSendResult() {
    if (m_bWaitingForResult)
        m_bSendResultReady = 1;
}

TransferSettings CFaxTransfer::settings() const {
    return m_pHost ? m_pHost->LoadSettings() : TransferSettings{};
}

LRESULT CFaxTransfer::request(int operation, long argument, void* record) {
    if (!m_pHost)
        return 0;
    return m_pHost->SendRequest(MakeTransferRequest(operation, argument), record);
}

void CFaxTransfer::waitCycle(unsigned ms) {
    std::unique_lock g(m_wakeLock);
    m_wake.wait_for(g, m_pHost ? m_pHost->Wait(ms) : std::chrono::milliseconds(ms),
                    [this] { return m_bWakeSignalled; });
}

void CFaxTransfer::workerMain() {
    if (!m_pHost) {
        m_bThreadEnded = true;
        return;
    }
    int cycle = 0;
    while (!m_bStop && !m_bDatabaseFailed) {
        if (m_nSuspend == 1) {
            request(13, 0, nullptr);
            if (m_acknowledge)
                m_acknowledge();
            waitCycle(1000);
            continue;
        }
        if (m_nSuspend == 2) {
            m_nSuspend = 0;
            if (request(14, 0, nullptr) == 0)
                break;
        }
        if (m_bReceiveRequest) {
            // Cleared before the run only: a notice that comes while the run takes a fax
            // announces a fax the run may have missed, and the next cycle looks again (with
            // nothing waiting the device just says so).
            m_bReceiveRequest = 0;
            ReceiveFaxes();
        } else if (cycle > 4) {
            cycle = 0;
            if (!m_pendingSent.empty())
                addPendingSentRows(false);
            if (!m_pendingDeletes.empty())
                deletePendingOutboxRows(false);
            if (m_bRowsPending)
                AddPendingReceptions(true);
            SENDRESULTINFO result{};
            int reason = PollOutbox();
            BOOL log = FALSE;
            if (reason == 0) {
                log = SendNextJob(&result);
                if (!log && m_job.retries > 30)
                    reason = 5;
            }
            if (!log)
                log = ReportPollResult(reason);
            if (log)
                FinishSentJob(&result);
            // Logged, or kept for a later attempt: a send from now on is a new one.
            ForgetHandOver();
        }
        if (!m_bStop && !m_bDatabaseFailed)
            waitCycle(1000);
        m_nState = kStateIdle;
        ++cycle;
    }
    // A stop must not lose a sent row nor leave a sent fax in the outbox: one patient try, and
    // a refusal is reported like any failure of the log. A lock that outlasted the wait for a
    // sent row is not waited for again.
    if (m_bStop && !m_bDatabaseFailed &&
        !(addPendingSentRows(true) && deletePendingOutboxRows(true))) {
        m_pendingDeletes.clear();
        m_pHost->ReportDatabaseError(kContextTransfer, m_pDb->m_nLastError, m_pDb->m_strLastError);
    }
    if (m_bDatabaseFailed) {
        m_pHost->ReportDatabaseError(kContextTransfer, m_pDb->m_nLastError, m_pDb->m_strLastError);
        request(13, 0, nullptr);
    }
    m_bThreadEnded = true;
}

BOOL CFaxTransfer::ReportPollResult(int reason) {
    if (reason == 2) {
        if (m_pHost)
            m_pHost->ShowMessage(EngineString(ids::kDocumentTooLarge));
        m_nSendResult = kResultTooLarge;
        return TRUE;
    }
    if (reason == 5) {
        m_nSendResult = kResultFailed;
        return TRUE;
    }
    return FALSE;
}

// ---- Operations on the user-interface thread ----

LRESULT CFaxTransfer::HandleRequest(int operation, long argument, void* record) {
    switch (operation) {
    case 4:
        return FetchOutboxJob();
    case 5:
        return AddSentLog(static_cast<SENDLOGRECORD*>(record), argument == 1);
    case 6:
        return AddOutboxJob(static_cast<UNSENDLOGRECORD*>(record));
    case 7:
        return AddReceivedLog(static_cast<RECEIVELOGRECORD*>(record));
    case 8:
        return DeleteOutboxJob(argument, m_bPatientDelete);
    case 9:
        return UpdateOutboxJob(argument, static_cast<UNSENDLOGRECORD*>(record));
    case 11:
        if (m_pHost)
            m_pHost->ChangeUnreadCount(argument == 1 ? 1 : -1);
        return 0;
    case 13:
        return CloseLogDatabase();
    case 14:
        return ReopenLogTables();
    default:
        return 0;
    }
}

template <class Op> int CFaxTransfer::onRecordset(int slot, int failure, Op op) {
    m_bDatabaseFailed = false;
    if (!m_pDb || m_pDb->OpenRecordset(slot, nullptr, 1) != 0) {
        m_bDatabaseFailed = true;
        return failure;
    }
    int result = op();
    if (!m_pDb->CloseRecordset(slot) && result == 0)
        result = -1; // added, but closing failed
    return result;
}

int CFaxTransfer::FetchOutboxJob() {
    m_bWriteBack = false;
    std::memset(&m_job, 0, sizeof m_job);
    if (m_pHost)
        m_pHost->SetCurrentJob(0);
    m_nJobKey = 0;
    int r = onRecordset(m_slots[kSlotOutbox], 6, [&] {
        SHORT error = 0;
        long key = 0;
        // A job that has finished is passed by while a lock keeps its row: its fax has gone.
        do {
            key = m_pDb->ReadRecord(m_slots[kSlotOutbox], &m_job, sizeof m_job, &error, 0);
        } while (key > 0 && isFinishedJob(key));
        if (key <= 0) {
            std::memset(&m_job, 0, sizeof m_job);
            return 6;
        }
        m_nJobKey = key;
        return 0;
    });
    if (r != 0)
        return r == -1 ? (m_nJobKey ? 0 : 6) : r;
    if (m_pHost)
        m_pHost->SetCurrentJob(m_nJobKey);
    return IsJobDue(m_job.timeMode) ? 0 : 4;
}

template <class Write> int CFaxTransfer::lockAwareWrite(int slot, bool patient, Write write) {
    m_bWriteLocked = false;
    std::optional<CFaxLogDatabase::OpeningWait> wait;
    if (patient && m_pDb)
        wait.emplace(*m_pDb);
    SHORT error = 0;
    int r = onRecordset(slot, 1, [&] { return write(&error); });
    if (r != 0)
        m_bWriteLocked = error == 3 && m_pDb->LastFailureWasLock();
    return r;
}

int CFaxTransfer::AddSentLog(SENDLOGRECORD* record, bool patient) {
    if (!record) {
        m_bWriteLocked = false;
        return 1;
    }
    int r = lockAwareWrite(m_slots[kSlotSent], patient, [&](SHORT* error) {
        long key = m_pDb->AddRecord(m_slots[kSlotSent], record, sizeof *record, error);
        if (key <= 0)
            return 1;
        m_nSentKey = key;
        return 0;
    });
    return r == 0 ? 0 : 1;
}

int CFaxTransfer::AddOutboxJob(UNSENDLOGRECORD* record) {
    if (!record)
        return 1;
    record->status = StatusOf(FALSE, record->timeMode);
    long added = 0;
    int r = onRecordset(m_slots[kSlotOutbox], 1, [&] {
        SHORT error = 0;
        added = m_pDb->AddRecord(m_slots[kSlotOutbox], record, sizeof *record, &error);
        return added > 0 ? 0 : 1;
    });
    if (r != 0)
        return 1;
    if (m_pHost)
        m_pHost->PostLogChanged(WPARAM(added) << 16 | kLogOutbox, kOutboxAdded);
    return 0;
}

int CFaxTransfer::AddReceivedLog(RECEIVELOGRECORD* record) {
    if (!record)
        return 1;
    SHORT error = 0;
    int r = onRecordset(m_slots[kSlotReceived], 1, [&] {
        long key = m_pDb->AddRecord(m_slots[kSlotReceived], record, sizeof *record, &error);
        if (key <= 0)
            return 1;
        m_nReceivedKey = key;
        return 0;
    });
    if (r == 0) {
        HandleRequest(11, 1, nullptr);
        return 0;
    }
    // A lock held by another program damages nothing: the row waits beside its document and
    // the worker adds it later. Only a damaged file is set aside.
    if (error == 3 && m_pDb->LastFailureWasLock())
        m_bRowsPending = true;
    else if (error == 3 && m_pHost)
        m_pHost->MarkBackupOnClose();
    return 1;
}

int CFaxTransfer::DeleteOutboxJob(long key, bool patient) {
    int r = lockAwareWrite(m_slots[kSlotOutbox], patient, [&](SHORT* error) {
        return m_pDb->DeleteRecord(m_slots[kSlotOutbox], key, error) < 0 ? 1 : 0;
    });
    if (r == 1)
        return 1;
    if (m_pHost)
        m_pHost->PostLogChanged(kLogOutbox, kOutboxReload);
    return 0;
}

int CFaxTransfer::UpdateOutboxJob(long key, UNSENDLOGRECORD* record) {
    if (!record)
        return 1;
    record->status = StatusOf(TRUE, record->timeMode);
    int r = onRecordset(m_slots[kSlotOutbox], 1, [&] {
        SHORT error = 0;
        return m_pDb->UpdateRecord(m_slots[kSlotOutbox], record, sizeof *record, key, &error) < 0
                   ? 1
                   : 0;
    });
    return r == 1 ? 1 : 0;
}

int CFaxTransfer::CloseLogDatabase() {
    if (m_pDb)
        m_pDb->Close(FALSE);
    return 0;
}

int CFaxTransfer::ReopenLogTables() {
    return OpenLogTables();
}

int CFaxTransfer::ReadSentLog(long key, SENDLOGRECORD* record) {
    int r = onRecordset(m_slots[kSlotSent], 1, [&] {
        SHORT error = 0;
        return m_pDb->ReadRecord(m_slots[kSlotSent], record, sizeof *record, &error, key) < 0;
    });
    return r ? 1 : 0;
}

int CFaxTransfer::ReadReceivedLog(long key, RECEIVELOGRECORD* record) {
    int r = onRecordset(m_slots[kSlotReceived], 1, [&] {
        SHORT error = 0;
        return m_pDb->ReadRecord(m_slots[kSlotReceived], record, sizeof *record, &error, key) < 0;
    });
    return r ? 1 : 0;
}

int CFaxTransfer::ReadOutboxJob(long key, UNSENDLOGRECORD* record) {
    int r = onRecordset(m_slots[kSlotOutbox], 1, [&] {
        SHORT error = 0;
        return m_pDb->ReadRecord(m_slots[kSlotOutbox], record, sizeof *record, &error, key) < 0;
    });
    return r ? 1 : 0;
}

// ---- Result codes ----

int CFaxTransfer::NormalizedResult(int code) {
    switch (code) {
    case 0:
    case 64:
    case 116:
    case 117:
    case 121:
    case 225:
    case 226:
    case 227:
    case 256:
    case 258:
    case 259:
    case 260:
    case 261:
    case 264:
    case 265:
    case 266:
    case 267:
        return code;
    case 83:
    case 84:
    case 89:
    case 112:
        return 84;
    case 224:
        return 121;
    default:
        return code + 9000;
    }
}

void CFaxTransfer::NormalizeResultCode(int kind) {
    if (kind == 1)
        m_nSendResult = NormalizedResult(m_nSendResult);
    else
        m_nReceiveResult = NormalizedResult(m_nReceiveResult);
}

int CFaxTransfer::StatusOf(BOOL retried, int timeMode) {
    switch (timeMode) {
    case 0:
        return retried ? 1 : 0;
    case 1:
        return retried ? 3 : 2;
    case 2:
        return retried ? 5 : 4;
    default:
        return 99;
    }
}

// ---- Helpers ----

int CFaxTransfer::SplitAtLineFeed(const std::string& text, std::string& first, std::string& rest) {
    const size_t at = text.find('\n');
    if (at == std::string::npos) {
        first.clear();
        rest = text;
        return 1;
    }
    first = text.substr(0, at);
    rest = text.substr(at + 1);
    return 0;
}

std::string CFaxTransfer::FileNameOfPath(const std::string& path) {
    const size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? path : path.substr(at + 1);
}

void CFaxTransfer::ReplaceFile(const std::string& source, const std::string& target) {
    std::error_code ec;
    if (!std::filesystem::exists(source, ec))
        return;
    // rename replaces the target in one step: there is no moment without either file.
    std::filesystem::rename(source, target, ec);
}
