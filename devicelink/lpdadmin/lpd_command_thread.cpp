/*
 * Carries this manager's side of the talk with pushserve over two mailslots, one for commands out
 * and one for notices in. A worker thread starts pushserve, registers, and then alternates between
 * moving the push jobs on and reading one notice, which it hands to the jobs or to a hook. The
 * jobs call back into this class as their host, for sending, the receive folder and the clock. The
 * peer list has a lock because setPeers may run on another thread than the worker.
 */
#include "devicelink/lpdadmin/lpd_command_thread.h"

#include "devicelink/lpdadmin/process_start.h"
#include "devicelink/pushserve/push_protocol.h"
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/system.h"
#include "platform/base/timing.h"
#include "platform/kernel/mailslot.h"
#include "platform/kernel/sync_objects.h"
#include "platform/window/message.h"

#include <cstring>

namespace orvia::lpdadmin {

using namespace devlink;

namespace {
// linkhost handles a notice at once; a hung one must not hold the push path for ever.
constexpr UINT kNoticeTimeoutMs = 30000;
} // namespace

LpdCommandThread::LpdCommandThread(HWND owner, CommandThreadHooks hooks)
    : m_owner(owner), m_hooks(std::move(hooks)), m_jobs(*this) {
    std::string sid = push::userSidText();
    m_commandMailslot = push::perUserName(kPushCommandMailslot, sid);
    m_noticeMailslot = push::perUserName(kManagerNoticeMailslot, sid);
    m_readyMutex = push::perUserName(kPushReadyMutex, sid);
    // m_registration starts zeroed and the copy leaves out the last byte, so replyName stays
    // terminated even when the name is cut.
    std::memcpy(m_registration.replyName, m_noticeMailslot.data(),
                std::min(m_noticeMailslot.size(), sizeof m_registration.replyName - 1));
    std::memcpy(m_registration.tag, "MFPP0200", 8);
    m_registration.keyOffset = 8;
    m_registration.keyLength = 4;
    std::memcpy(m_registration.key, "ML01", 4);
}

int LpdCommandThread::start() {
    // Joining an earlier thread first lets start serve as a restart; assigning over a thread that
    // is still joinable would end the program. stop leaves the flag set, so it is cleared only
    // afterwards.
    stop();
    m_stop = false;
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        return 1;
    }
    return 0;
}

void LpdCommandThread::stop() {
    m_stop = true;
    // Must not be reached on the worker thread, so not from a hook it calls, as a thread cannot
    // join itself. The wait can be long: a notice to linkhost may hold the worker for 30 seconds
    // before it looks at the flag.
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

int LpdCommandThread::sendCommand(DWORD code, const void* payload, std::size_t length) {
    return push::sendMailslotMessage(m_commandMailslot, code, payload, length) == 0 ? 0 : 1;
}

void LpdCommandThread::notifyLinkhost(ULONG_PTR dwData, const void* data, DWORD size) {
    HWND linkhost = findOrStartLinkhost(m_owner);
    if (!linkhost) {
        return; // dropped: nobody to hand it to
    }
    COPYDATASTRUCT copy{dwData, size, const_cast<void*>(data)};
    // The send is synchronous because WM_COPYDATA data is only valid during the call. The result
    // is dropped, so a notice that times out is not tried again.
    SendMessageTimeout(linkhost, WM_COPYDATA, WPARAM(m_owner), LPARAM(&copy), SMTO_NORMAL,
                       kNoticeTimeoutMs, nullptr);
}

std::string LpdCommandThread::receiveFolder() {
    char temp[MAX_PATH];
    DWORD n = GetTempPath(sizeof temp, temp);
    if (n == 0 || n >= sizeof temp) {
        return {};
    }
    std::string folder = std::string(temp, n) + "Orvwork";
    if (!CreateDirectory(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return {};
    }
    return folder;
}

DWORD LpdCommandThread::connectionTimeout() {
    return m_hooks.connectionTimeout ? m_hooks.connectionTimeout() : 0;
}

ULONGLONG LpdCommandThread::now() {
    return GetTickCount64();
}

void LpdCommandThread::setDataEvent() {
    // CreateEvent opens the named event when it already exists. The handle is closed at once, so
    // the signal outlasts this call only while another holder keeps the event open.
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, kManagerDataEvent);
    if (event) {
        SetEvent(event);
        CloseHandle(event);
    }
}

void LpdCommandThread::setPeers(std::vector<std::uint32_t> addresses) {
    {
        // The inner block frees the lock before sendPeers takes it again; std::mutex is not
        // recursive.
        std::lock_guard guard(m_peersLock);
        m_peers = std::move(addresses);
        if (m_peers.size() > kMaxPeerAddresses) {
            m_peers.resize(kMaxPeerAddresses);
        }
    }
    sendPeers();
}

void LpdCommandThread::sendPeers() {
    std::vector<BYTE> payload(256 + 4);
    std::memcpy(payload.data(), m_registration.replyName, 256);
    // Held over the send as well, so that two threads cannot deliver an older list after a newer
    // one. The record is the 256-byte reply name, a 4-byte count and 4 bytes for each address: 3
    // addresses make 272 bytes.
    std::lock_guard guard(m_peersLock);
    DWORD count = DWORD(m_peers.size());
    std::memcpy(payload.data() + 256, &count, 4);
    payload.resize(260 + m_peers.size() * 4);
    if (count > 0) {
        std::memcpy(payload.data() + 260, m_peers.data(), m_peers.size() * 4);
    }
    sendCommand(OLMCMD_PEERS, payload.data(), payload.size());
}

int LpdCommandThread::run() {
    if (startProcess(suiteProgram("pushserve", true), {}, true, m_owner) != 0) {
        return 1;
    }
    // pushserve's command thread holds its ready mutex once its mailslot can be written.
    for (ULONGLONG deadline = GetTickCount64() + kReadyWaitMs;;) {
        if (m_stop || GetTickCount64() >= deadline) {
            return 1;
        }
        // Only the mutex's existence counts; it is not acquired here.
        if (HANDLE ready = OpenMutex(SYNCHRONIZE, FALSE, m_readyMutex.c_str())) {
            CloseHandle(ready);
            break;
        }
        Sleep(10);
    }
    // The notice mailslot must exist before the register command goes out, or the answer would
    // have nowhere to arrive. Its read timeout of 0 keeps ReadFile from blocking the loop.
    HANDLE slot = CreateMailslot(m_noticeMailslot.c_str(), 0, 0, nullptr);
    if (slot == INVALID_HANDLE_VALUE) {
        return 1001;
    }
    if (sendCommand(OLMCMD_REGISTER, &m_registration, sizeof m_registration) != 0) {
        CloseHandle(slot);
        return 1;
    }
    std::vector<BYTE> buffer;
    while (!m_stop) {
        Sleep(1);
        m_jobs.pass();
        DWORD next = 0;
        if (!GetMailslotInfo(slot, nullptr, &next, nullptr, nullptr)) {
            break;
        }
        if (next == MAILSLOT_NO_MESSAGE) {
            continue;
        }
        // An empty message still gets a buffer of one byte, so data() is a real pointer.
        buffer.assign(std::max<DWORD>(next, 1), 0);
        DWORD size = 0;
        if (!ReadFile(slot, buffer.data(), DWORD(buffer.size()), &size, nullptr)) {
            break;
        }
        dispatch(buffer.data(), size);
    }
    sendCommand(OLMCMD_RELEASE, &m_registration, sizeof m_registration);
    CloseHandle(slot);
    m_jobs.clear();
    return 0;
}

void LpdCommandThread::dispatch(const BYTE* message, std::size_t size) {
    if (size < 4) {
        return;
    }
    DWORD code = 0;
    std::memcpy(&code, message, 4);
    const BYTE* payload = message + 4;
    const std::size_t length = size - 4;
    // Short payloads leave these at 0; the cases that use them check the length themselves.
    DWORD first = 0;
    LONG second = 0;
    if (length >= 4) {
        std::memcpy(&first, payload, 4);
    }
    if (length >= 8) {
        std::memcpy(&second, payload + 4, 4);
    }
    switch (code) {
    case OLMCMD_REGISTER_ANSWER:
        if (length >= 4) {
            if (LONG(first) == OLMREG_OK || LONG(first) == OLMREG_KNOWN) {
                sendPeers();
            }
            if (m_hooks.registerAnswer) {
                m_hooks.registerAnswer(LONG(first));
            }
        }
        return;
    case OLMCMD_CONTROL_FILE:
        if (length >= 4) {
            m_jobs.controlFile(first, payload + 4, length - 4);
        }
        return;
    case OLMCMD_DATA_END:
        if (length >= 8) {
            m_jobs.dataEnd(first, second);
        }
        return;
    case OLMCMD_IDLE_ANSWER:
        if (length >= 8) {
            m_jobs.idleNotice(first);
        }
        return;
    case OLMCMD_DATAGRAM:
        if (length >= 16 && m_hooks.datagram) {
            // The sender field is 16 bytes and may lack a terminator; the seventeenth byte
            // supplies one.
            char sender[17] = {};
            std::memcpy(sender, payload, 16);
            m_hooks.datagram(sender, payload + 16, length - 16);
        }
        return;
    case OLMCMD_SERVERS_STOPPED:
        if (m_hooks.serversStopped) {
            m_hooks.serversStopped();
        }
        return;
    case OLMCMD_SERVERS_RESUMED:
        if (m_hooks.serversResumed) {
            m_hooks.serversResumed();
        }
        return;
    default:
        return;
    }
}

} // namespace orvia::lpdadmin
