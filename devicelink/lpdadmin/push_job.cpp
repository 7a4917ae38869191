/*
 * Takes a pushed job from its control file to its end, telling pushserve what to do with the data
 * and linkhost what came of it. The control file's status decides the path: finish at once,
 * refuse, or make a file and wait for the data end. Messages are offered with a connection number,
 * and a job answers true only for its own and only while unfinished. Meanwhile a timed watch puts
 * idle questions to pushserve.
 */
#include "devicelink/lpdadmin/push_job.h"

#include "devicelink/include/push_records.h"
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace orvia::lpdadmin {

using namespace devlink;

std::string timeStampName() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d_%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// Only a normal end passes the control file's status on. The failures map to codes above the
// accepted statuses, which end at 0x84, so the receiver can tell them apart.
BYTE dataEndResult(LONG code, BYTE status) {
    switch (code) {
    case DATAEND_OK:
        return status;
    case DATAEND_PEER_CLOSED:
    case DATAEND_ABORTED:
        return 0xFE;
    case DATAEND_OVERRUN:
        return 0xFD;
    default:
        return 0xFF;
    }
}

DWORD PushJob::timeoutSeconds() const {
    DWORD t = m_host.connectionTimeout();
    return t == 0 ? 60 : t;
}

void PushJob::readControlFile(const BYTE* bytes, std::size_t length) {
    m_control = lpdadmin::readControlFile(bytes, length);
}

int PushJob::sendInstruction(DWORD mode, const std::string& name) {
    OLMINSTRUCTION instruction{};
    instruction.connection = m_connection;
    instruction.mode = mode;
    std::memcpy(instruction.name, name.data(), std::min(name.size(), sizeof instruction.name - 1));
    return m_host.sendCommand(OLMCMD_INSTRUCTION, &instruction, sizeof instruction);
}

void PushJob::armWatch() {
    DWORD t = timeoutSeconds();
    // The first question is due after a tenth of the timeout, but not before 1 second: 50 s gives
    // 5000 ms, 5 s gives 1000 ms.
    m_watchDeadline = m_host.now() + (t <= 10 ? 1000 : ULONGLONG(t) * 100);
}

void PushJob::connectionWatch() {
    // A deadline of 0 means that no watch is set.
    if (m_watchDeadline == 0 || m_host.now() < m_watchDeadline) {
        return;
    }
    DWORD t = timeoutSeconds();
    DWORD question[2] = {m_connection, t * 1000};
    m_host.sendCommand(OLMCMD_IDLE_QUESTION, question, sizeof question);
    // Repeats at a tenth of the timeout, so every 5000 ms for 50 s. With 10 s or less the repeat
    // is 100 ms, quicker than the first wait.
    m_watchDeadline = m_host.now() + (t <= 10 ? 100 : ULONGLONG(t) * 100);
}

bool PushJob::idleNoticeReceived(DWORD connection) {
    if (m_state == JOB_FINISHED || connection != m_connection) {
        return false;
    }
    // The job is not finished here; a data end that follows is still accepted and ends it.
    m_host.sendCommand(OLMCMD_ABORT, &m_connection, sizeof m_connection);
    disarmWatch();
    return true;
}

FileJob::~FileJob() = default;

bool FileJob::makeFile() {
    std::string folder = m_host.receiveFolder();
    if (folder.empty()) {
        return false;
    }
    const char* extension = m_kind == Kind::Fax ? ".fax" : ".rmc";
    const std::string stem = folder + "/" + timeStampName();
    // Two deliveries within one second must not share a file: a free name is taken exclusively.
    for (int n = 0; n < 100; ++n) {
        std::string path = n == 0 ? stem + extension : stem + "_" + std::to_string(n) + extension;
        HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_ARCHIVE, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            // Share mode 0 keeps others out while the handle is open, so it is closed before the
            // path is passed on. The empty file holds the name.
            CloseHandle(file);
            std::size_t limit = m_kind == Kind::Fax ? 260 : 256;
            // The path must leave room for a terminator: a fax path may have up to 259 characters,
            // any other 255.
            if (path.size() >= limit) {
                DeleteFile(path.c_str());
                return false;
            }
            m_path = path;
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
            return false;
        }
    }
    return false;
}

void FileJob::sendDataNotice(BYTE result, bool withPath) {
    const WORD sequence = m_control.packetComplete() ? m_control.sequence() : 0;
    const WORD id = m_kind == Kind::Fax ? PUSHNOTICE_FAX_DATA : PUSHNOTICE_DEVICE_DATA;
    const DWORD size = m_kind == Kind::Fax ? kFaxDataNoticeSize : kDeviceDataNoticeSize;
    // Sized for the fax notice but used for both kinds, so that must stay the larger size.
    BYTE notice[kFaxDataNoticeSize] = {};
    notice[0] = LOBYTE(sequence);
    notice[1] = HIBYTE(sequence);
    if (withPath) {
        std::memcpy(notice + 2, m_path.data(), std::min<std::size_t>(m_path.size(), size - 3));
    }
    // The result sits above the 16-bit id: 0x80 adds 0x800000 to the marker and id.
    m_host.notifyLinkhost(kPushNoticeMarker + ULONG_PTR(result) * 0x10000 + id, notice, size);
}

void FileJob::finishRefused() {
    // A refused job gets no data end (pushserve closes the connection), so it ends here.
    sendInstruction(LPDMODE_REFUSE);
    // makeFile has already left an empty file behind when it was the instruction that failed.
    if (!m_path.empty()) {
        DeleteFile(m_path.c_str());
        m_path.clear();
    }
    disarmWatch();
    m_state = JOB_FINISHED;
}

bool FileJob::controlFileReceived(DWORD connection, const BYTE* bytes, std::size_t length) {
    if (m_state == JOB_FINISHED || connection != m_connection) {
        return false;
    }
    armWatch();
    readControlFile(bytes, length);
    if (!m_control.packetComplete()) {
        finishRefused();
        return true;
    }
    const BYTE status = m_control.status();
    if (status == 1 && m_kind == Kind::Fax) {
        // A fax send result: the device's address and the packet's data.
        sendInstruction(LPDMODE_NO_DATA);
        BYTE notice[kForwardNoticeSize] = {};
        std::snprintf(reinterpret_cast<char*>(notice), 16, "%d.%d.%d.%d", m_control.address[0],
                      m_control.address[1], m_control.address[2], m_control.address[3]);
        // Byte 16 of routing gives the data's length, and the data starts at byte 20. The packet's
        // own figure is held to what routing contains and then to what the record takes.
        std::size_t n = std::min<std::size_t>(m_control.routing[16], m_control.routing.size() - 20);
        n = std::min<std::size_t>(n, kForwardNoticeSize - 16);
        std::memcpy(notice + 16, m_control.routing.data() + 20, n);
        m_host.notifyLinkhost(kPushNoticeMarker + PUSHNOTICE_SEND_RESULT, notice,
                              kForwardNoticeSize);
        disarmWatch();
        m_state = JOB_FINISHED;
    } else if (status == 0x80) {
        // The file must exist first, because the instruction carries its path.
        if (!makeFile() || sendInstruction(LPDMODE_FILE, m_path) != 0) {
            finishRefused();
            return true;
        }
        m_host.setDataEvent();
        m_state = JOB_AWAITING_DATA;
    } else if (status >= 0x81 && status <= 0x84) {
        sendInstruction(LPDMODE_NO_DATA);
        m_host.setDataEvent();
        sendDataNotice(status, false);
        disarmWatch();
        m_state = JOB_FINISHED;
    } else {
        finishRefused();
    }
    return true;
}

bool FileJob::dataEndReceived(DWORD connection, LONG code) {
    if (m_state == JOB_FINISHED || connection != m_connection) {
        return false;
    }
    disarmWatch();
    // A data end that comes before a file was agreed on finishes the job without a notice.
    if (m_state == JOB_AWAITING_DATA) {
        m_dataEnd = code;
        BYTE result = dataEndResult(code, m_control.status());
        if (code != DATAEND_OK && !m_path.empty()) {
            DeleteFile(m_path.c_str());
        }
        // The path goes along only with 0x80. After a failure the file has just been deleted;
        // after success it stays on disk for linkhost.
        sendDataNotice(result, result == 0x80);
    }
    m_state = JOB_FINISHED;
    return true;
}

} // namespace orvia::lpdadmin
