// The send side of the transfer worker: every fifth cycle the first outbox job is fetched and
// tested for its time, checked against the device, read into a send block, handed to the
// device, and its result awaited; then it is logged and removed, or kept for a retry.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "fax/engine/engine_strings.h"
#include "fax/engine/fax_device.h"
#include "fax/engine/fax_transfer.h"
#include "fax/engine/log_time.h"
#include "platform/base/handles.h"
#include "platform/kernel/file_mapping.h"

namespace fs = std::filesystem;
using namespace orvia::faxengine;

namespace {

constexpr const char* kSendResultMapping = "ArventaPcFaxSendResultR7Q";
constexpr DWORD kSendResultBytes = 14;

std::string fieldText(const char* field, size_t width) {
    return std::string(field, strnlen(field, width));
}

template <size_t N> void copyField(char (&to)[N], const char* from, size_t width) {
    std::memset(to, 0, N);
    std::memcpy(to, from, std::min(N, strnlen(from, width)));
}

std::int32_t word32(const BYTE* p) {
    return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                        std::uint32_t(p[3]) << 24);
}

} // namespace

int CFaxTransfer::PollOutbox() {
    if (!m_pHost)
        return 6;
    const int fetched = int(request(4, 0, nullptr));
    if (m_bWriteBack) {
        request(9, m_nJobKey, &m_job);
        m_pHost->PostLogChanged(WPARAM(m_nJobKey) << 16 | kLogOutbox, kOutboxUpdated);
        m_bWriteBack = false;
    }
    if (fetched != 0)
        return fetched;
    return CheckJobAgainstDevice();
}

BOOL CFaxTransfer::IsJobDue(int timeMode) {
    const LOGDATETIME at = now();
    switch (timeMode) {
    case 0:
    case 1:
        return CompareLogTime(at, m_job.start) >= 0;
    case 2:
        if (CompareLogTime(at, m_job.end) >= 0) {
            MoveNightWindow();
            m_bWriteBack = true;
            return FALSE;
        }
        return CompareLogTime(m_job.start, at) <= 0;
    default:
        return FALSE;
    }
}

void CFaxTransfer::MoveNightWindow() {
    long days = DaysBetween(m_job.end, now());
    if (days < 1)
        days = 1;
    m_job.end = AddDays(m_job.end, days);
    m_job.start = AddDays(m_job.date, days);
    m_job.date = m_job.start;
}

int CFaxTransfer::CheckJobAgainstDevice() {
    BYTE info[12] = {};
    if (m_pHost->Device().GetDeviceInfo(info, settings().deviceName.c_str()) != 0)
        return 1;
    std::error_code ec;
    // A document that cannot be sized goes on to the send step, which reports it missing.
    const auto size = fs::file_size(fieldText(m_job.fileName, sizeof m_job.fileName), ec);
    const std::int64_t bytes = ec ? 0 : std::int64_t(size);
    if (bytes > word32(info))
        return 2;
    if (bytes > word32(info + 4))
        return 3;
    const std::uint32_t flags = std::uint32_t(word32(info + 8));
    if (m_job.listCount > 0)
        return flags & 2 ? 0 : 6;
    return flags & 1 ? 0 : 6;
}

BOOL CFaxTransfer::CheckJobDocument() {
    const std::string path = fieldText(m_job.fileName, sizeof m_job.fileName);
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec) ? TRUE : FALSE;
}

BOOL CFaxTransfer::IsGroupDestination() const {
    const std::string name = fieldText(m_job.name, sizeof m_job.name);
    for (int n = 1; n <= 2; ++n) {
        if (name ==
            "<" + std::string(EngineString(ids::kGroupNumbered)) + " " + std::to_string(n) + ">")
            return TRUE;
    }
    return name == "<" + std::string(EngineString(ids::kGroupAll)) + ">" ? TRUE : FALSE;
}

int CFaxTransfer::SendNextJob(SENDRESULTINFO* result) {
    m_nSendResult = kResultStarted;
    // A job an earlier run handed over goes out once: its result is awaited, or taken as that
    // run had it. A hand-over that was under way when the run ended counts as taken when the
    // device still works on a job; otherwise nothing tells that it went, and it is sent.
    int storedCode = 0;
    HandOver earlier = EarlierHandOver(result, &storedCode);
    if (earlier == kHandOverStarted && !deviceHasJob())
        earlier = kHandOverNone;
    const BOOL group = IsGroupDestination();
    if (earlier == kHandOverResult) {
        m_nState = kStateSending;
        m_nSendResult = storedCode;
    } else if (earlier != kHandOverNone) {
        m_nState = kStateSending;
        m_nSendResult = awaitResult(group, result);
        NormalizeResultCode(1);
    } else {
        if (!CheckJobDocument()) {
            const std::string path = fieldText(m_job.fileName, sizeof m_job.fileName);
            std::string text;
            if (path.empty()) {
                text = EngineString(ids::kNoFileNamed);
            } else {
                // The text holds one %s: the path goes in as data, never as a format.
                text = EngineString(ids::kNoFileToSend);
                text.replace(text.find("%s"), 2, path);
            }
            m_pHost->ShowMessage(text);
            m_nSendResult = kResultNoFile;
            return 1;
        }
        for (int i = 0; i < 30 && m_bSendPending; ++i) {
            std::unique_lock g(m_wakeLock);
            m_wake.wait_for(g, m_pHost->Wait(100));
        }
        if (m_bReceiveRequest)
            return 0; // a reception waits: it takes this cycle's turn
        m_nState = kStateSending;
        m_nSendResult = SendJob(&m_job, result);
        NormalizeResultCode(1);
    }
    if (group && earlier != kHandOverResult) {
        CFaxImage pages;
        const int count =
            pages.GetPageCount(fieldText(m_job.fileName, sizeof m_job.fileName).c_str());
        result->pages = std::uint16_t(count > 0 ? count : 0);
    }
    // The device's answer is kept until the job is logged or written back.
    if (m_bHandOverRecorded && earlier != kHandOverResult)
        RecordHandOver(kHandOverResult, result);
    const int code = m_nSendResult;
    if (code == 225 || code == 226 || code == 227) {
        ++m_job.retries;
        UpdateJobRetry();
        return 0;
    }
    if (code == kResultFailed)
        return 0;
    if (code == 0 && settings().deleteAfterSend) {
        std::error_code ec;
        fs::remove(fieldText(m_job.fileName, sizeof m_job.fileName), ec);
    }
    return 1;
}

int CFaxTransfer::SendJob(UNSENDLOGRECORD* job, SENDRESULTINFO* result) {
    std::vector<BYTE> block;
    DWORD length = 0;
    const std::string path = fieldText(job->fileName, sizeof job->fileName);
    if (!LoadDocumentFile(path.c_str(), block, length))
        return kResultMemory;
    std::memset(m_dial, 0, sizeof m_dial);
    std::memcpy(m_dial, job->recipientNumber,
                std::min<size_t>(45, strnlen(job->recipientNumber, sizeof job->recipientNumber)));
    const BOOL group = IsGroupDestination();
    // A file too short to hold the private area is no document that can be sent.
    if (!PrepareSendBlock(block.data(), m_dial, length, group))
        return kResultMemory;
    m_bSendPending = 0;
    DWORD sent = 0;
    // The result is awaited from the hand-over on: a device that answers at once reports it
    // before SendFax returns, and that notice is this job's result.
    m_bSendResultReady = 0;
    m_bWaitingForResult = true;
    RecordHandOver(kHandOverStarted);
    const LONG r = m_pHost->Device().SendFax(block.data(), length, &sent, job);
    if (r != 0) {
        m_bWaitingForResult = false;
        // Not taken: whatever becomes of the job, a later attempt is a new send.
        ForgetHandOver();
    }
    if (r == 0) {
        RecordHandOver(kHandOverTaken);
        awaitResult(group, result);
    } else if (r == 1 || r == 2) {
        result->result = kResultFailed;
    } else {
        result->result = kResultHandOver;
    }
    return result->result;
}

int CFaxTransfer::awaitResult(BOOL group, SENDRESULTINFO* result) {
    m_bWaitingForResult = true;
    WaitForSendResult(result);
    m_bWaitingForResult = false;
    if (group && result->result == 0)
        result->result = kResultGroupSent;
    return result->result;
}

bool CFaxTransfer::deviceHasJob() {
    const std::string printer = fieldText(m_job.deviceName, sizeof m_job.deviceName);
    return m_pHost->PrinterHasJobs(printer).value_or(false) || IsDeviceSending();
}

void CFaxTransfer::printerQueueThread(std::string printer) {
    for (;;) {
        const auto jobs = m_pHost->PrinterHasJobs(printer);
        if (!jobs.value_or(false)) {
            m_nPrinterQueueBusy = 0;
            return;
        }
        for (int turn = 0; turn < 6; ++turn) {
            if (m_bStop || m_bStopQueueWatch) {
                m_nPrinterQueueBusy = 1;
                return;
            }
            std::this_thread::sleep_for(m_pHost->Wait(500));
        }
    }
}

void CFaxTransfer::WaitForSendResult(SENDRESULTINFO* result) {
    m_nPrinterQueueBusy = 1;
    m_bStopQueueWatch = false;
    std::thread watch(&CFaxTransfer::printerQueueThread, this,
                      fieldText(m_job.deviceName, sizeof m_job.deviceName));
    bool gaveUp = false;
    for (int turn = 1;; ++turn) {
        std::this_thread::sleep_for(m_pHost->Wait(500));
        if (turn % 10 == 0 && m_nPrinterQueueBusy == 0) {
            m_bStopQueueWatch = true;
            if (!IsDeviceSending())
                gaveUp = true;
        }
        if (m_bSendResultReady) {
            m_bSendResultReady = 0;
            bool read = false;
            for (int i = 0; i < 5 && !read; ++i)
                read = ReadSendResult(result);
            if (!read) {
                result->result = kResultNoResult;
                break;
            }
            if (result->more != 1)
                break;
            m_pHost->SetSending(true);
            continue;
        }
        if (m_bStop || gaveUp) {
            result->result = kResultNoResult;
            m_bSendResultReady = 0;
            break;
        }
    }
    m_bStopQueueWatch = true;
    watch.join();
    m_pHost->SetSending(false);
}

BOOL CFaxTransfer::ReadSendResult(SENDRESULTINFO* result) {
    HANDLE mapping = OpenFileMapping(FILE_MAP_ALL_ACCESS, TRUE, kSendResultMapping);
    if (!mapping)
        return FALSE;
    const auto* view = static_cast<const BYTE*>(
        MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, kSendResultBytes));
    if (!view) {
        CloseHandle(mapping);
        return FALSE;
    }
    if (result) {
        std::memset(result, 0, sizeof *result);
        std::memcpy(result, view, 8);
        result->durationSeconds = std::uint16_t(view[8] | view[9] << 8);
        result->pages = std::uint16_t(view[10] | view[11] << 8);
        result->result = view[12];
        result->more = view[13];
    }
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    return TRUE;
}

BOOL CFaxTransfer::IsDeviceSending() {
    BYTE answer[4] = {};
    const std::string device = settings().deviceName;
    for (int i = 0; i < 10; ++i) {
        if (m_pHost->Device().GetDeviceStatus2(answer, device.c_str()))
            return std::uint32_t(word32(answer)) & 0x40000 ? TRUE : FALSE;
    }
    return FALSE;
}

void CFaxTransfer::UpdateJobRetry() {
    if (request(9, m_nJobKey, &m_job) == 0)
        m_pHost->PostLogChanged(WPARAM(m_nJobKey) << 16 | kLogOutbox, kOutboxUpdated);
}

void CFaxTransfer::MakeSentLogRecord(const SENDRESULTINFO* result) {
    std::memset(&m_sent, 0, sizeof m_sent);
    if (result->year < 100) {
        m_sent.date = now();
    } else {
        m_sent.date = {result->year, result->month,  result->day,
                       result->hour, result->minute, result->second};
    }
    const int s = result->durationSeconds;
    m_sent.duration = {0, 0, 0, s / 3600, s / 60 % 60, s % 60};
    copyField(m_sent.name, m_job.name, sizeof m_job.name);
    copyField(m_sent.recipientNumber, m_job.recipientNumber, sizeof m_job.recipientNumber);
    copyField(m_sent.fileName, m_job.fileName, sizeof m_job.fileName);
    copyField(m_sent.subject, m_job.subject, sizeof m_job.subject);
    copyField(m_sent.deviceName, m_job.deviceName, sizeof m_job.deviceName);
    m_sent.pages = result->pages;
    m_sent.result = m_nSendResult;
    m_sent.unsendKey = std::int32_t(m_nJobKey);
}

void CFaxTransfer::FinishSentJob(SENDRESULTINFO* result) {
    if (!result)
        return;
    MakeSentLogRecord(result);
    // Behind rows that still wait, the row waits too: the log keeps the order of sending.
    if (!m_pendingSent.empty() || logSentRow(m_sent, false) == LogWrite::Locked)
        m_pendingSent.push_back(m_sent);
    // The outbox row goes all the same: the fax has been sent and must not be sent again. A
    // row that a lock keeps waits like a sent row, and the pick passes it by meanwhile.
    if (!m_pendingDeletes.empty() || deleteOutboxRow(m_nJobKey, false) == LogWrite::Locked)
        m_pendingDeletes.push_back(m_nJobKey);
}

CFaxTransfer::LogWrite CFaxTransfer::logSentRow(SENDLOGRECORD& row, bool patient) {
    if (request(5, patient ? 1 : 0, &row) == 0) {
        m_pHost->SendLogChanged(WPARAM(m_nSentKey) << 16 | kLogSent, 0);
        return LogWrite::Done;
    }
    return m_bWriteLocked ? LogWrite::Locked : LogWrite::Failed;
}

namespace {

// Writes the waiting items in order until another program's lock refuses one again (`refused`
// writes one and says so); false when one was refused. Any other failure is handled as for an
// item written at once: the item goes. Patient: the last try as the worker stops; what is
// refused then is given up.
template <class Item, class Write>
bool writeWaiting(std::deque<Item>& waiting, bool patient, Write refused) {
    while (!waiting.empty()) {
        if (refused(waiting.front())) {
            if (patient)
                waiting.clear();
            return false;
        }
        waiting.pop_front();
    }
    return true;
}

} // namespace

bool CFaxTransfer::addPendingSentRows(bool patient) {
    // A sent row that failed otherwise is dropped without a notice.
    return writeWaiting(m_pendingSent, patient, [&](SENDLOGRECORD& row) {
        return logSentRow(row, patient) == LogWrite::Locked;
    });
}

CFaxTransfer::LogWrite CFaxTransfer::deleteOutboxRow(long key, bool patient) {
    // The request's argument is the key, so how long to wait goes beside the request.
    m_bPatientDelete = patient;
    const LRESULT r = request(8, key, nullptr);
    m_bPatientDelete = false;
    if (r == 0)
        return LogWrite::Done;
    return m_bWriteLocked ? LogWrite::Locked : LogWrite::Failed;
}

bool CFaxTransfer::deletePendingOutboxRows(bool patient) {
    // An outbox row whose deletion failed otherwise stays in the outbox.
    return writeWaiting(m_pendingDeletes, patient, [&](long key) {
        return deleteOutboxRow(key, patient) == LogWrite::Locked;
    });
}

bool CFaxTransfer::isFinishedJob(long key) const {
    return std::find(m_pendingDeletes.begin(), m_pendingDeletes.end(), key) !=
           m_pendingDeletes.end();
}
