// The server loop of the network request channel (see request_server.h).
//
// The worker serves a copy of the block: a client that gives up and the next one that writes
// its own request meanwhile are never disturbed, and the result goes back only while the
// block still holds the request that was served (its serial).
#include "devicelink/lpdadmin/request_server.h"

#include "platform/base/handles.h"
#include "platform/kernel/sync_objects.h"

#include <cstring>

namespace orvia::lpdadmin {

using devlink::NETFUNC_REQUEST;

bool RequestServer::start() {
    if (m_worker.joinable()) {
        return true;
    }
    if (!m_objects.open()) {
        return false;
    }
    m_stop = false;
    m_worker = std::thread([this] { run(); });
    return true;
}

void RequestServer::stop() {
    if (!m_worker.joinable()) {
        return;
    }
    m_stop = true;
    SetEvent(m_objects.requestEvent());
    m_worker.join();
    m_objects.close();
}

void RequestServer::run() {
    auto work = std::make_unique<NETFUNC_REQUEST>();
    for (;;) {
        if (WaitForSingleObject(m_objects.requestEvent(), INFINITE) != WAIT_OBJECT_0 || m_stop) {
            return;
        }
        DWORD serial = 0;
        {
            lanlink::MutexHold lock(m_objects.blockLock(), INFINITE);
            std::memcpy(work.get(), m_objects.block(), sizeof *work);
            serial = m_objects.serials()->request;
        }
        serve(*work);
        if (writeBack(*work, serial)) {
            // Signalled after the lock is let go: the client's first step on waking is to take
            // it, and finding it still held would cost the round trip another sleep and wake.
            SetEvent(m_objects.responseEvent());
        }
    }
}

bool RequestServer::writeBack(const NETFUNC_REQUEST& work, DWORD serial) {
    lanlink::MutexHold lock(m_objects.blockLock(), INFINITE);
    if (m_objects.serials()->request != serial) {
        return false; // its client gave up and another request took the block
    }
    NETFUNC_REQUEST* block = m_objects.block();
    block->result = work.result;
    block->answerLength = work.answerLength;
    std::memcpy(block->answer, work.answer, sizeof block->answer);
    m_objects.serials()->response = serial;
    return true;
}

void RequestServer::serve(NETFUNC_REQUEST& r) {
    r.host[sizeof r.host - 1] = 0;
    const std::size_t length =
        r.requestLength <= sizeof r.request ? r.requestLength : sizeof r.request;
    switch (r.kind) {
    case devlink::NETFUNC_KIND_SNMP: {
        SNMP_ANSWER answer{};
        bool answered =
            m_socket.snmpExchange(r.host, m_ports.snmp, r.timeout, r.request, length, answer);
        r.result = answered ? 0 : 1;
        if (answered) {
            std::memcpy(r.answer, &answer, sizeof answer);
        }
        break;
    }
    case devlink::NETFUNC_KIND_COMMAND:
        r.result = m_socket.commandDatagram(r.host, m_ports.command, r.request, length);
        break;
    case devlink::NETFUNC_KIND_COMMAND_ANSWER: {
        DWORD capacity = r.answerLength <= sizeof r.answer ? r.answerLength : sizeof r.answer;
        r.result = m_socket.commandDatagramWithAnswer(r.host, m_ports.command, r.timeout, r.request,
                                                      length, r.answer, &capacity);
        r.answerLength = r.result == 0 ? capacity : 0;
        break;
    }
    default:
        r.result = 1;
        break;
    }
}

} // namespace orvia::lpdadmin
