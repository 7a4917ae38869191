// The receive side of the transfer worker: every document the device holds is taken, stored in
// the receive folder, logged, forwarded to another number when the settings ask, and shown.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>

#include "fax/engine/engine_strings.h"
#include "fax/engine/fax_device.h"
#include "fax/engine/fax_transfer.h"
#include "fax/engine/log_time.h"

using namespace orvia::faxengine;
namespace fs = std::filesystem;

namespace {

// The device forgets a document once it is told the PC stored it, so it is told only when the
// document and its row are on the disk: until the row is in the log, it waits beside the
// document in a file of its own, which Start adds when a crash came between the two.
constexpr const char* kPendingRow = ".pending";

bool writePendingRow(const std::string& path, const RECEIVELOGRECORD& row) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, &row, sizeof row) == ssize_t(sizeof row) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    // The folder's entries of the document and of this file, too.
    const int folder =
        ::open(fs::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    ok = ::fsync(folder) == 0 && ok;
    ::close(folder);
    return ok;
}

} // namespace

int CFaxTransfer::AddPendingReceptions(bool fromWorker) {
    m_bRowsPending = false;
    std::error_code ec;
    int added = 0;
    std::vector<fs::path> pending;
    for (const auto& e : fs::directory_iterator(m_strReceiveFolder, ec)) {
        if (e.path().extension() == kPendingRow)
            pending.push_back(e.path());
    }
    std::sort(pending.begin(), pending.end());
    for (const fs::path& p : pending) {
        RECEIVELOGRECORD row{};
        std::ifstream in(p, std::ios::binary);
        if (!in.read(reinterpret_cast<char*>(&row), sizeof row) || in.peek() != EOF)
            continue; // not one of ours: left alone
        row.fileName[sizeof row.fileName - 1] = 0;
        in.close();
        const LRESULT failed = fromWorker ? request(7, 0, &row) : AddReceivedLog(&row);
        if (failed != 0)
            break; // a lock marks the rows as waiting; anything else waits for the next start
        fs::remove(p, ec);
        ++added;
        if (m_pHost)
            m_pHost->PostLogChanged(WPARAM(m_nReceivedKey) << 16 | kLogReceived, 0);
    }
    return added;
}

int CFaxTransfer::ReceiveFaxes() {
    if (!m_pHost)
        return 1;
    m_nState = kStateReceiving;
    int allGood = 1;
    for (;;) {
        std::memset(&m_received, 0, sizeof m_received);
        RECEIVEINFO info{};
        m_nReceiveResult = ReceiveOne(&info);
        if (m_nReceiveResult > 0) {
            allGood = 0;
            if (m_nReceiveResult == kResultFailed)
                break;
            NormalizeResultCode(2);
        }
        bool last = info.more == 0;
        // Read once for the document, so its row, its forwarding and its showing agree.
        const TransferSettings current = settings();
        const bool shown = current.displayAfterReceive;
        MakeReceivedLogRecord(&info, shown);
        const std::string pending = m_bFaxStored ? m_strReceivedPath + kPendingRow : std::string();
        bool kept = !pending.empty() && writePendingRow(pending, m_received);
        if (m_bFaxTaken) {
            // Not kept: the device keeps it and gives it again, so this run ends here.
            m_pHost->Device().AnswerReceivedFax(kept ? TRUE : FALSE);
            if (!kept) {
                allGood = 0;
                last = true;
            }
        }
        if (request(7, 0, &m_received) == 0) {
            if (!pending.empty()) {
                std::error_code ec;
                fs::remove(pending, ec);
            }
            m_pHost->PostLogChanged(WPARAM(m_nReceivedKey) << 16 | kLogReceived, 0);
        }
        if (shown)
            request(11, 0, nullptr);
        // The forwarding device goes to the job as an argument: the setting stays untouched.
        // A document that was not stored whole is not sent on.
        if (current.forward && m_bFaxStored &&
            ForwardReceived(current.forwardDevice, current.forwardNumber))
            request(6, 0, &m_job);
        if (shown && !m_strReceivedPath.empty())
            m_pHost->ShowReceivedDocument(current.viewerFile, m_strReceivedPath);
        if (last)
            break;
    }
    return allGood;
}

int CFaxTransfer::ReceiveOne(RECEIVEINFO* info) {
    std::memset(info, 0, sizeof *info);
    m_strReceivedPath.clear();
    m_bFaxTaken = m_bFaxStored = false;
    std::vector<BYTE> block;
    try {
        block.assign(kReceiveBufferSize, 0);
    } catch (const std::bad_alloc&) {
        return kResultMemory;
    }
    DWORD length = 0;
    const LONG r = m_pHost->Device().ReceiveFax(block.data(), &length);
    if (r != 0)
        return r == CFaxDevice::kMemory ? kResultMemory : kResultFailed;
    m_bFaxTaken = true;
    ReceivedDocumentInfo area{};
    std::memcpy(&area, block.data() + kPrivateAreaOffset, sizeof area);
    info->year = area.year;
    info->month = area.month;
    info->day = area.day;
    info->hour = area.hour;
    info->minute = area.minute;
    info->second = area.second;
    info->durationSeconds = area.durationSeconds;
    info->pages = area.pages;
    std::memcpy(info->sender, area.sender, sizeof area.sender);
    m_pHost->Device().ConvertText(1, info->sender, int(sizeof area.sender));
    info->result = area.result;
    info->more = area.more;
    m_bFaxStored = SaveReceivedDocument(block.data(), length);
    if (!m_bFaxStored)
        info->result = kResultNoFile;
    return info->result;
}

void CFaxTransfer::MakeReceivedLogRecord(const RECEIVEINFO* info, BOOL shown) {
    LOGDATETIME date{info->year, info->month, info->day, info->hour, info->minute, info->second};
    m_received.date = IsValidLogTime(date) ? date : now();
    std::memcpy(m_received.senderInfo, info->sender, 22);
    std::strncpy(m_received.fileName, m_strReceivedPath.c_str(), sizeof m_received.fileName - 1);
    const int s = info->durationSeconds;
    m_received.duration = {0, 0, 0, s / 3600, s / 60 % 60, s % 60};
    m_received.pages = info->pages;
    m_received.result = m_nReceiveResult;
    m_received.condition = shown ? 1 : 0;
    if (!m_strReceivedPath.empty())
        std::strncpy(m_received.subject, EngineString(ids::kReceivedDocument),
                     sizeof m_received.subject - 1);
}

BOOL CFaxTransfer::ForwardReceived(const std::string& device, const std::string& number) {
    std::memset(&m_job, 0, sizeof m_job);
    const std::string name = MakeUniqueDocName(m_strSendFolder, "tx");
    if (name.empty() || name.size() >= sizeof m_job.fileName)
        return FALSE;
    const LOGDATETIME due = AddSeconds(now(), 7);
    m_job.date = m_job.start = m_job.end = due;
    std::strncpy(m_job.recipientNumber, number.c_str(), 45);
    std::strncpy(m_job.fileName, name.c_str(), sizeof m_job.fileName - 1);
    if (!CopyDocumentWithText(m_strReceivedPath.c_str(), name.c_str(),
                              EngineString(ids::kForwardCopy)))
        return FALSE;
    std::strncpy(m_job.subject, EngineString(ids::kForwardCopy), sizeof m_job.subject - 1);
    m_job.pages = m_received.pages;
    m_job.retries = 0;
    m_job.status = 0;
    m_job.nextSendPage = 1;
    m_job.timeMode = 0;
    std::strncpy(m_job.deviceName, device.c_str(), sizeof m_job.deviceName - 1);
    return TRUE;
}
