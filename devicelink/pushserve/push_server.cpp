/*
 * Runs the push service as a whole: it starts and stops the network servers and turns mailslot
 * messages into changes of the registration list or calls on the LPD listener. Both command
 * threads feed processOlmCommand, which answers a registration through the record's own reply
 * name. The UDP receiver and each new listener work on the same registration list. m_listenerLock
 * guards the listener pointer, because a session change may replace the listener while a command
 * thread is using it.
 */
#include "devicelink/pushserve/push_server.h"

#include "devicelink/include/push_records.h"
#include "devicelink/pushserve/push_protocol.h"
#include "platform/base/system.h"

#include <cstring>

namespace orvia::push {

using namespace devlink;

std::string receiveFolder() {
    char temp[MAX_PATH];
    DWORD n = GetTempPath(sizeof temp, temp);
    // GetTempPath returns 0 on failure and the needed size when the buffer is too small; both give
    // an empty string. Otherwise the path ends in a backslash, so the folder name follows without
    // a separator.
    if (n == 0 || n >= sizeof temp) {
        return {};
    }
    return std::string(temp, n) + "Orvwork";
}

// Members are initialized in declaration order, so the extra peers are read from m_settings: the
// parameter has already been moved from.
PushServer::PushServer(PushSettings settings)
    : m_settings(std::move(settings)), m_registrations(m_settings.extraPeers),
      m_receiveFolder(receiveFolder()), m_udp(m_registrations) {}

PushServer::~PushServer() {
    stop();
}

int PushServer::startListener() {
    std::lock_guard guard(m_listenerLock);
    // The old listener goes first, so that its port is free for the new one. Only a listener whose
    // start returned 0 is stored.
    m_listener.reset();
    auto listener = std::make_unique<LpdListener>(m_registrations, m_settings, m_receiveFolder);
    int rc = listener->start(m_settings.listenPort);
    if (rc == 0) {
        m_listener = std::move(listener);
    }
    return rc;
}

void PushServer::stopListener() {
    // The pointer is taken out under the lock but destroyed after it is released, so command
    // threads do not wait for the listener's shutdown.
    std::unique_ptr<LpdListener> listener;
    {
        std::lock_guard guard(m_listenerLock);
        listener = std::move(m_listener);
    }
    listener.reset();
}

int PushServer::create() {
    m_udp.start(m_settings.listenPort); // a UDP failure does not stop the start
    if (int rc = startListener(); rc != 0) {
        return rc;
    }
    // The callback keeps a bare `this`, so both threads must have stopped before the server is
    // destroyed; the destructor sees to that through stop().
    auto process = [this](const BYTE* message, std::size_t size) {
        processOlmCommand(message, size);
    };
    m_systemThread =
        std::make_unique<CommandThread>(kPushCommandMailslot, kPushReadyMutex, process);
    if (m_systemThread->start() != 0) {
        return -1;
    }
    std::string sid = userSidText();
    if (sid.empty()) {
        return 0; // only the system command thread
    }
    m_userThread = std::make_unique<CommandThread>(perUserName(kPushCommandMailslot, sid),
                                                   perUserName(kPushReadyMutex, sid), process);
    return m_userThread->start() != 0 ? -1 : 0;
}

// On connect the managers are told after the servers are started, on disconnect before they go
// down. The command threads keep running, so registrations are still taken in between.
void PushServer::sessionChange(WPARAM change) {
    if (change == 1) {
        m_udp.start(m_settings.listenPort);
        startListener();
        broadcast(OLMCMD_SERVERS_RESUMED, nullptr, 0);
    } else if (change == 2) {
        broadcast(OLMCMD_SERVERS_STOPPED, nullptr, 0);
        stopListener();
        m_udp.stop();
    }
}

void PushServer::stop() {
    // The command threads stop first, so that no instruction arrives while the listener goes down.
    // They are null when create() returned early.
    if (m_userThread) {
        m_userThread->stop();
    }
    if (m_systemThread) {
        m_systemThread->stop();
    }
    stopListener();
    m_udp.stop();
}

int PushServer::broadcast(DWORD command, const void* payload, std::size_t length) {
    int result = 0;
    // The names are a copy, so the registration lock is not held while sending. A failed send does
    // not keep the message from the remaining managers.
    for (const std::string& name : m_registrations.replyNames()) {
        if (sendMailslotMessage(name, command, payload, length) != 0) {
            result = -1;
        }
    }
    return result;
}

void PushServer::processOlmCommand(const BYTE* message, std::size_t size) {
    if (size < 4) {
        return;
    }
    DWORD command = 0;
    std::memcpy(&command, message, 4);
    const BYTE* payload = message + 4;
    const std::size_t length = size - 4;
    switch (command) {
    case OLMCMD_REGISTER: {
        if (length < sizeof(OLMREGINFO)) {
            return;
        }
        OLMREGINFO record;
        std::memcpy(&record, payload, sizeof record);
        LONG result = m_registrations.add(record);
        // A refusal is answered too, but a name without a terminator cannot be used as an address.
        if (strnlen(record.replyName, sizeof record.replyName) < sizeof record.replyName) {
            sendMailslotMessage(record.replyName, OLMCMD_REGISTER_ANSWER, &result, sizeof result);
        }
        return;
    }
    case OLMCMD_RELEASE: {
        if (length < sizeof(OLMREGINFO)) {
            return;
        }
        OLMREGINFO record;
        std::memcpy(&record, payload, sizeof record);
        m_registrations.remove(record);
        return;
    }
    case OLMCMD_PEERS: {
        if (length < 256 + 4) {
            return;
        }
        char name[256];
        std::memcpy(name, payload, sizeof name);
        DWORD count = 0;
        std::memcpy(&count, payload + 256, 4);
        // The payload is a 256-byte name, a 4-byte count and the addresses: 3 addresses need 260 +
        // 12 = 272 bytes. A count of 0 is valid and clears the manager's list.
        if (strnlen(name, sizeof name) == sizeof name || count > kMaxPeerAddresses ||
            length < 260 + std::size_t(count) * 4) {
            return;
        }
        std::vector<std::uint32_t> addresses(count);
        if (count > 0) {
            std::memcpy(addresses.data(), payload + 260, std::size_t(count) * 4);
        }
        m_registrations.setPeers(name, std::move(addresses));
        return;
    }
    case OLMCMD_INSTRUCTION:
    case OLMCMD_ABORT:
    case OLMCMD_IDLE_QUESTION: {
        // The lock is held during the dispatch so that the listener cannot be destroyed under the
        // call. Without a listener the message is dropped.
        std::lock_guard guard(m_listenerLock);
        if (m_listener) {
            m_listener->dispatch(message, size);
        }
        return;
    }
    default:
        return;
    }
}

} // namespace orvia::push
