// A job the device has taken goes out once. From the moment the worker hands a job over until
// its row is logged (or it stays for a retry), a record of it lies beside the log database: a
// program that was killed while it waited for the device's result finds the record at its next
// start and waits for that result, or logs the one it already had, instead of sending the
// document a second time.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "fax/engine/fax_transfer.h"

namespace fs = std::filesystem;
using namespace orvia::faxengine;

namespace {

constexpr const char* kRecordName = "FaxHandedOver.dat";
constexpr char kMagic[4] = {'O', 'H', 'J', '1'};

// The record: which job, how far it got, and the result once the device gave one.
struct HANDEDOVERJOB {
    char magic[4];         // 0: "OHJ1"
    std::int32_t state;    // 4: a HandOver value
    std::int32_t key;      // 8: the outbox row's AutoNo
    std::int32_t sendCode; // 12: the send result code (state Result)
    SENDRESULTINFO result; // 16: what the device reported (state Result)
    UNSENDLOGRECORD job;   // 36: the row as it was handed over
};
static_assert(sizeof(HANDEDOVERJOB) == 1520 && offsetof(HANDEDOVERJOB, result) == 16 &&
              offsetof(HANDEDOVERJOB, job) == 36);

bool sameText(const char* a, const char* b, size_t width) {
    return strnlen(a, width) == strnlen(b, width) && std::memcmp(a, b, strnlen(a, width)) == 0;
}

// The same job: the row's key and what names its document and its destinations.
bool sameJob(const HANDEDOVERJOB& r, long key, const UNSENDLOGRECORD& job) {
    return r.key == key && sameText(r.job.fileName, job.fileName, sizeof job.fileName) &&
           sameText(r.job.recipientNumber, job.recipientNumber, sizeof job.recipientNumber) &&
           sameText(r.job.listFile, job.listFile, sizeof job.listFile) &&
           sameText(r.job.deviceName, job.deviceName, sizeof job.deviceName);
}

// Written whole or not at all: a new file, synced, renamed over the old one, the folder synced.
bool writeRecord(const fs::path& path, const HANDEDOVERJOB& record) {
    const fs::path next = path.string() + ".new";
    int fd = ::open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, &record, sizeof record) == ssize_t(sizeof record) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(next.c_str(), path.c_str()) != 0) {
        ::unlink(next.c_str());
        return false;
    }
    const int folder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool readRecord(const fs::path& path, HANDEDOVERJOB* record) {
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(record), sizeof *record) || in.peek() != EOF)
        return false;
    return std::memcmp(record->magic, kMagic, sizeof kMagic) == 0;
}

} // namespace

std::string CFaxTransfer::handOverPath() const {
    return m_strDatabaseFolder.empty() ? std::string()
                                       : (fs::path(m_strDatabaseFolder) / kRecordName).string();
}

bool CFaxTransfer::HasHandedOverJob() const {
    const std::string path = handOverPath();
    HANDEDOVERJOB record{};
    return !path.empty() && readRecord(path, &record) && record.state != kHandOverNone;
}

void CFaxTransfer::RecordHandOver(HandOver state, const SENDRESULTINFO* result) {
    const std::string path = handOverPath();
    if (path.empty())
        return;
    HANDEDOVERJOB record{};
    std::memcpy(record.magic, kMagic, sizeof kMagic);
    record.state = state;
    record.key = std::int32_t(m_nJobKey);
    record.sendCode = m_nSendResult;
    if (result)
        record.result = *result;
    record.job = m_job;
    m_bHandOverRecorded = writeRecord(path, record) || m_bHandOverRecorded;
}

void CFaxTransfer::ForgetHandOver() {
    if (!m_bHandOverRecorded)
        return;
    m_bHandOverRecorded = false;
    std::error_code ec;
    fs::remove(handOverPath(), ec);
}

CFaxTransfer::HandOver CFaxTransfer::EarlierHandOver(SENDRESULTINFO* result, int* sendCode) {
    const std::string path = handOverPath();
    HANDEDOVERJOB record{};
    if (path.empty() || !readRecord(path, &record))
        return kHandOverNone;
    if (!sameJob(record, m_nJobKey, m_job)) {
        // The job it names has gone from the head of the outbox (deleted meanwhile).
        std::error_code ec;
        fs::remove(path, ec);
        return kHandOverNone;
    }
    m_bHandOverRecorded = true;
    if (record.state == kHandOverResult) {
        if (result)
            *result = record.result;
        if (sendCode)
            *sendCode = record.sendCode;
    }
    return record.state == kHandOverStarted || record.state == kHandOverTaken ||
                   record.state == kHandOverResult
               ? HandOver(record.state)
               : kHandOverNone;
}
