/*
 * Plays both parties a push listener talks to: a device that sends an LPD job over a loopback
 * socket, and a manager that reads notices from a mailslot. The builder functions nest their
 * output, a routing packet going into a control file and the control file into a whole job, whose
 * bytes LpdClient then sends. Waits for replies and notices end at a timeout, so a silent listener
 * fails a test instead of hanging it.
 */
#include "devicelink/pushserve/tests/lpd_peer.h"

#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/timing.h"
#include "platform/kernel/mailslot.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvia::push::testing {

// The local port stays 0, so the kernel picks one, while bind fixes the source address the
// listener will see. If a step fails, the descriptor goes back to -1 and connected() reports
// false.
LpdClient::LpdClient(int port, const char* source) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(std::uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close();
    }
}

LpdClient::~LpdClient() {
    close();
}

void LpdClient::close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool LpdClient::send(const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // The kernel may take part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed peer into an error return instead of a SIGPIPE that would end the test program.
        ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

std::optional<BYTE> LpdClient::reply(std::chrono::milliseconds timeout, bool* timedOut) {
    if (timedOut) {
        *timedOut = false;
    }
    pollfd p{m_fd, POLLIN, 0};
    // A failed poll counts as a timeout too. A closed or reset connection makes the socket
    // readable and recv then gives 0 or -1, so the result is empty with *timedOut still false;
    // closedWithoutReply rests on that difference.
    if (::poll(&p, 1, int(timeout.count())) <= 0) {
        if (timedOut) {
            *timedOut = true;
        }
        return std::nullopt;
    }
    BYTE b = 0;
    ssize_t n = ::recv(m_fd, &b, 1, 0);
    if (n != 1) {
        return std::nullopt;
    }
    return b;
}

bool LpdClient::closedWithoutReply(std::chrono::milliseconds timeout) {
    bool timedOut = false;
    auto b = reply(timeout, &timedOut);
    return !b && !timedOut;
}

ManagerSlot::ManagerSlot(std::string name) : m_name(std::move(name)) {
    m_slot = CreateMailslot(m_name.c_str(), 0, 0, nullptr);
}

ManagerSlot::~ManagerSlot() {
    if (m_slot != INVALID_HANDLE_VALUE) {
        CloseHandle(m_slot);
    }
}

// The slot is checked before the deadline, so a timeout of 0 still takes a message that is already
// waiting.
std::optional<Message> ManagerSlot::next(std::chrono::milliseconds timeout) {
    ULONGLONG deadline = GetTickCount64() + ULONGLONG(timeout.count());
    for (;;) {
        DWORD size = 0;
        if (!GetMailslotInfo(m_slot, nullptr, &size, nullptr, nullptr)) {
            return std::nullopt;
        }
        if (size != MAILSLOT_NO_MESSAGE) {
            // A message of 12 bytes gives a 4-byte command and 8 bytes of payload; one shorter
            // than 4 bytes yields nothing, just as a timeout does.
            Bytes buffer(std::max<DWORD>(size, 4));
            DWORD read = 0;
            if (!ReadFile(m_slot, buffer.data(), DWORD(buffer.size()), &read, nullptr) ||
                read < 4) {
                return std::nullopt;
            }
            Message m;
            std::memcpy(&m.command, buffer.data(), 4);
            m.payload.assign(buffer.begin() + 4, buffer.begin() + read);
            return m;
        }
        if (GetTickCount64() >= deadline) {
            return std::nullopt;
        }
        Sleep(2);
    }
}

std::optional<Message> ManagerSlot::nextOf(DWORD command, std::chrono::milliseconds timeout) {
    // One deadline covers the whole search: if skipped messages used up 3 s of 10, next() gets the
    // remaining 7. Skipped messages are lost to later calls.
    ULONGLONG deadline = GetTickCount64() + ULONGLONG(timeout.count());
    for (;;) {
        ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            return std::nullopt;
        }
        auto m = next(std::chrono::milliseconds(deadline - now));
        if (!m) {
            return std::nullopt;
        }
        if (m->command == command) {
            return m;
        }
    }
}

Bytes routingPacket(BYTE application, BYTE status, WORD sequence, const Bytes& data) {
    Bytes packet = {'M', 'F', 'P', 'P', '0', '2', '0', '0', 'M', 'L', '0', '1'};
    packet.push_back(LOBYTE(sequence));
    packet.push_back(HIBYTE(sequence));
    packet.push_back(application);
    packet.push_back(status);
    // The length has one byte, so data must not exceed 255 bytes, or 235 if the packet goes into
    // controlFile, whose record length also has one byte and counts the 20-byte header.
    packet.push_back(BYTE(data.size()));
    packet.push_back(0);
    packet.push_back(0);
    packet.push_back(0);
    packet.insert(packet.end(), data.begin(), data.end());
    return packet;
}

Bytes controlFile(const Bytes& routing, const BYTE address[4]) {
    std::string lines = "Hdevice\nPorvalis\nldfA001device\nNjob\n";
    Bytes control(lines.begin(), lines.end());
    const BYTE hardware[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    const BYTE loopback[4] = {127, 0, 0, 1};
    // Extension records are 0x80, a type, a length and that many bytes, so the third number must
    // match what follows.
    control.insert(control.end(), {0x80, 5, 6});
    control.insert(control.end(), hardware, hardware + 6);
    control.insert(control.end(), {0x80, 6, 4});
    const BYTE* a = address ? address : loopback;
    control.insert(control.end(), a, a + 4);
    if (!routing.empty()) {
        control.insert(control.end(), {0x80, 'M', BYTE(routing.size())});
        control.insert(control.end(), routing.begin(), routing.end());
    }
    return control;
}

Bytes lpdJob(const Bytes& control, const Bytes* data) {
    std::string start = "\x02lp\n";
    Bytes job(start.begin(), start.end());
    // The count leaves out the zero octet that ends the file.
    std::string sub = "\x02" + std::to_string(control.size()) + " cfA001device\n";
    job.insert(job.end(), sub.begin(), sub.end());
    job.insert(job.end(), control.begin(), control.end());
    job.push_back(0);
    if (data) {
        std::string d = "\x03" + std::to_string(data->size()) + " dfA001device\n";
        job.insert(job.end(), d.begin(), d.end());
        job.insert(job.end(), data->begin(), data->end());
        job.push_back(0);
    }
    return job;
}

} // namespace orvia::push::testing
