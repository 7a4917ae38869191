// An LPD connection (see lpd_connection.h). Socket calls are POSIX: the layer has no socket
// classes, and this file and lpd_listener.cpp are the only places pushserve's LPD side
// touches them.
#include "devicelink/pushserve/lpd_connection.h"

#include "devicelink/include/push_records.h"
#include "devicelink/pushserve/push_protocol.h"
#include "platform/base/timing.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvia::push {

using namespace devlink;

namespace {

constexpr std::size_t kReadSize = 8192;
constexpr std::size_t kMaxLine = 1024;
constexpr int kPollSliceMs = 100;

bool isControlLetter(BYTE c) {
    static constexpr const char* letters = "CHIJLMNPSTUW1234cdfgklnoprtvz";
    return c != 0 && std::strchr(letters, c) != nullptr;
}

} // namespace

std::int64_t parseLpdCount(const BYTE* line, std::size_t length) {
    std::size_t i = 1; // after the sub-command byte
    std::size_t start = i;
    while (i < length && line[i] != ' ' && line[i] != '\n') {
        ++i;
    }
    std::size_t n = i - start;
    if (n == 0 || n >= 24) {
        return -1;
    }
    std::uint64_t value = 0;
    for (std::size_t k = start; k < i && line[k] >= '0' && line[k] <= '9'; ++k) {
        value = value > (UINT64_MAX - 9) / 10 ? UINT64_MAX : value * 10 + (line[k] - '0');
    }
    return value > std::uint64_t(INT64_MAX) ? INT64_MAX : std::int64_t(value);
}

LpdConnection::LpdConnection(int socket, DWORD id, Registrations& registrations,
                             const PushSettings& settings, std::string receiveFolder)
    : m_socket(socket), m_id(id), m_registrations(registrations), m_settings(settings),
      m_folder(std::move(receiveFolder)) {
    m_idleBase = GetTickCount();
    // A peer that stops reading cannot hold an acknowledgement for long.
    timeval timeout{10, 0};
    ::setsockopt(m_socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

LpdConnection::~LpdConnection() {
    stop();
    if (m_socket >= 0) {
        ::close(m_socket);
    }
}

void LpdConnection::start() {
    m_thread = std::thread([this] { run(); });
}

void LpdConnection::stop() {
    m_stop = true;
    {
        std::lock_guard guard(m_lock);
        m_instructed.notify_all();
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

std::string LpdConnection::managerName() {
    std::lock_guard guard(m_lock);
    return m_manager;
}

void LpdConnection::instruction(DWORD mode, const std::string& name) {
    std::lock_guard guard(m_lock);
    if (!m_waiting) {
        return;
    }
    m_mode = mode;
    if (mode == LPDMODE_MAPPING || mode == LPDMODE_FILE) {
        m_sinkName = name;
    }
    m_gotInstruction = true;
    m_instructed.notify_all();
}

void LpdConnection::abort() {
    m_abort = true;
}

void LpdConnection::idleCheck(DWORD limitMs) {
    DWORD idle = GetTickCount() - m_lastReceive.load();
    std::string manager = managerName();
    if (idle > limitMs && !manager.empty()) {
        DWORD answer[2] = {m_id, m_state.load()};
        sendMailslotMessage(manager, OLMCMD_IDLE_ANSWER, answer, sizeof answer);
    }
}

void LpdConnection::dataEnd(LONG result) {
    m_jobOpen = false;
    std::string manager = managerName();
    if (!manager.empty()) {
        LONG notice[2] = {LONG(m_id), result};
        sendMailslotMessage(manager, OLMCMD_DATA_END, notice, sizeof notice);
    }
}

void LpdConnection::handleAbort() {
    m_abort = false;
    m_control.clear();
    if (m_sink && (m_sink->GetSize() == 0 || m_sink->GetWritten() < m_sink->GetSize())) {
        m_sink->Close();
        if (!managerName().empty()) {
            dataEnd(DATAEND_ABORTED);
            m_state = LPDSTATE_FINISHED;
        }
    }
    m_sink.reset();
}

void LpdConnection::peerClosed() {
    ::shutdown(m_socket, SHUT_RDWR);
    m_control.clear();
    if (m_sink) {
        if (m_sink->GetSize() == 0 || m_sink->GetWritten() < m_sink->GetSize()) {
            m_sink->Close();
            dataEnd(DATAEND_PEER_CLOSED);
        }
        m_sink.reset();
    } else if (m_state == LPDSTATE_ROUTED || m_state == LPDSTATE_DATA) {
        dataEnd(DATAEND_SINK_ERROR);
    }
}

LpdConnection::Read LpdConnection::need(std::size_t count) {
    while (available() < count) {
        if (m_stop) {
            return Read::Stopped;
        }
        if (m_stepStart != 0 && GetTickCount() - m_stepStart > m_settings.commandSeconds * 1000u) {
            return Read::Closed; // a peer that stalls in a step is closed as if it had
        }
        if (m_abort) {
            handleAbort();
        }
        if (m_pos > 0 && m_pos == m_in.size()) {
            m_in.clear();
            m_pos = 0;
        }
        pollfd p{m_socket, POLLIN, 0};
        int ready = ::poll(&p, 1, kPollSliceMs);
        if (ready < 0 && errno != EINTR) {
            return Read::Closed;
        }
        if (ready <= 0) {
            DWORD last = m_lastReceive.load() ? m_lastReceive.load() : m_idleBase;
            if (GetTickCount() - last > m_settings.idleSeconds * 1000u) {
                return Read::Closed; // a connection that went silent is closed as if the peer had
            }
            continue;
        }
        std::size_t old = m_in.size();
        m_in.resize(old + kReadSize);
        ssize_t n;
        do {
            n = ::recv(m_socket, m_in.data() + old, kReadSize, 0);
        } while (n < 0 && errno == EINTR);
        m_in.resize(old + (n > 0 ? std::size_t(n) : 0));
        if (n <= 0) {
            return Read::Closed;
        }
        DWORD now = GetTickCount();
        m_lastReceive = now ? now : 1;
    }
    return Read::Ok;
}

std::size_t LpdConnection::needLine(Read& why) {
    std::size_t scanned = 0;
    for (;;) {
        const BYTE* p = data();
        for (; scanned < available(); ++scanned) {
            if (p[scanned] == '\n') {
                why = Read::Ok;
                return scanned + 1;
            }
        }
        if (scanned >= kMaxLine) {
            why = Read::Ok;
            return 0; // a line this long is no command of the protocol
        }
        why = need(available() + 1);
        if (why != Read::Ok) {
            return 0;
        }
    }
}

bool LpdConnection::acknowledge() {
    BYTE zero = 0;
    return ::send(m_socket, &zero, 1, MSG_NOSIGNAL) == 1;
}

void LpdConnection::run() {
    Read why = Read::Ok;
    bool open = true;
    DWORD timedState = ~DWORD(0);
    while (open) {
        const DWORD state = m_state;
        // Until a manager has the job, and for the closing steps, every step has its time;
        // a routed job's data only the idle limit (a device may take its time to scan).
        if (state == LPDSTATE_ROUTED || state == LPDSTATE_DATA) {
            m_stepStart = 0;
        } else if (state != timedState) {
            DWORD now = GetTickCount();
            m_stepStart = now ? now : 1;
        }
        timedState = state;
        if (state == LPDSTATE_CONNECTED || state == LPDSTATE_JOB || state == LPDSTATE_ROUTED) {
            if ((why = need(1)) != Read::Ok) {
                break;
            }
            // Receive-a-job, then control file, then data file: anything else ends the talk.
            BYTE expected = state == LPDSTATE_ROUTED ? 0x03 : 0x02;
            if (data()[0] != expected) {
                open = false;
                break;
            }
            std::size_t line = needLine(why);
            if (why != Read::Ok) {
                break;
            }
            if (line == 0) {
                open = false;
                break;
            }
            if (state == LPDSTATE_CONNECTED) {
                consume(line);
                m_state = LPDSTATE_JOB;
            } else {
                std::int64_t count = parseLpdCount(data(), line);
                consume(line);
                std::uint64_t limit = state == LPDSTATE_JOB ? kMaxControlFile : m_settings.maxData;
                if (count < 1 || std::uint64_t(count) > limit) {
                    open = false;
                    break;
                }
                if (state == LPDSTATE_JOB) {
                    m_controlCount = std::uint64_t(count);
                    m_state = LPDSTATE_CONTROL;
                } else {
                    if (m_sink) {
                        m_sink->SetSize(std::uint64_t(count));
                    }
                    m_state = LPDSTATE_DATA;
                }
            }
            open = acknowledge();
        } else if (state == LPDSTATE_CONTROL) {
            // The control file and its closing zero octet, whose value is not examined.
            if ((why = need(std::size_t(m_controlCount) + 1)) != Read::Ok) {
                break;
            }
            m_control.assign(data(), data() + m_controlCount);
            consume(std::size_t(m_controlCount) + 1);
            open = route();
        } else if (state == LPDSTATE_DATA) {
            if ((why = need(1)) != Read::Ok) {
                break;
            }
            if (!m_sink) {
                open = false;
                break;
            }
            open = receiveData();
        } else if (state == LPDSTATE_DATA_DONE) {
            if ((why = need(1)) != Read::Ok) {
                break;
            }
            BYTE b = data()[0];
            consume(1);
            m_state = LPDSTATE_FINISHED;
            open = b == 0 && available() == 0 && acknowledge();
        } else {
            if ((why = need(1)) != Read::Ok) {
                break;
            }
            open = false;
        }
    }
    if (open && why == Read::Closed) {
        peerClosed();
    }
    // A refusal closes without a reply; a job a manager was handed still ends for it (a
    // refused data count, a sink that cannot open or refuses bytes), so it removes its file.
    if (m_jobOpen && !m_stop) {
        if (m_sink) {
            m_sink->Close();
        }
        dataEnd(DATAEND_SINK_ERROR);
    }
    m_sink.reset();
    m_control.clear();
    // The place is free before the peer sees the close: a peer that connects again at once
    // must not find its own closed connection still holding it.
    m_finished = true;
    ::shutdown(m_socket, SHUT_RDWR);
}

bool LpdConnection::route() {
    // Walk the control lines and extension records up to the routing record.
    std::size_t i = 0;
    const std::size_t c = m_control.size();
    std::optional<std::string> manager;
    while (i < c && m_control[i] != 0) {
        BYTE b = m_control[i];
        if (b == LPDEXT_MARK) {
            if (i + 3 > c) {
                break;
            }
            std::size_t length = m_control[i + 2];
            if (i + 3 + length > c) {
                break;
            }
            if (m_control[i + 1] == LPDEXT_ROUTING) {
                // The record's own length bounds what is matched.
                manager = m_registrations.match(m_control.data() + i + 3, length);
                break;
            }
            i += 3 + length;
        } else if (isControlLetter(b)) {
            const void* lf = std::memchr(m_control.data() + i, '\n', c - i);
            i = lf ? std::size_t(static_cast<const BYTE*>(lf) - m_control.data()) + 1 : i + 2;
        } else {
            break;
        }
    }
    if (!manager) {
        m_state = LPDSTATE_FINISHED;
        return false;
    }
    m_state = LPDSTATE_ROUTED;
    {
        std::lock_guard guard(m_lock);
        m_manager = *manager;
        m_waiting = true;
        m_gotInstruction = false;
        m_mode = LPDMODE_REFUSE;
    }
    std::vector<BYTE> request(sizeof(DWORD) + c);
    std::memcpy(request.data(), &m_id, sizeof m_id);
    std::memcpy(request.data() + sizeof m_id, m_control.data(), c);
    if (sendMailslotMessage(*manager, OLMCMD_CONTROL_FILE, request.data(), request.size()) != 0) {
        std::lock_guard guard(m_lock);
        m_waiting = false;
        return acknowledge(); // no sink: the data bytes will close the connection
    }
    DWORD mode;
    std::string name;
    {
        std::unique_lock guard(m_lock);
        m_instructed.wait_for(guard, std::chrono::milliseconds(kInstructionWaitMs),
                              [this] { return m_gotInstruction || m_stop.load(); });
        m_waiting = false;
        mode = m_gotInstruction ? m_mode : LPDMODE_REFUSE;
        name = m_sinkName;
    }
    if (m_stop) {
        return false;
    }
    std::unique_ptr<CDataStream> sink;
    switch (mode) {
    case LPDMODE_MAPPING: {
        auto ring = std::make_unique<CMemmapDataStream>();
        ring->setCancel(&m_abort);
        sink = std::move(ring);
        break;
    }
    case LPDMODE_FILE:
        sink = std::make_unique<CFileDataStream>(m_folder);
        break;
    case LPDMODE_DISCARD:
        sink = std::make_unique<CDataStream>();
        break;
    case LPDMODE_NO_DATA:
        m_state = LPDSTATE_FINISHED;
        return acknowledge();
    default:
        m_state = LPDSTATE_FINISHED;
        return false;
    }
    m_jobOpen = true; // the manager waits for the data end from here on
    if (sink->Initialize(name) != 0) {
        return false;
    }
    m_sink = std::move(sink);
    return acknowledge();
}

bool LpdConnection::receiveData() {
    const std::uint64_t expected = m_sink->GetSize();
    const std::uint64_t written = m_sink->GetWritten();
    const std::size_t n = available();
    const std::uint64_t missing = expected > written ? expected - written : 0;
    std::size_t take = n;
    bool zeroOctet = false;
    if (n <= missing) {
        take = n;
    } else if (n == missing + 1 && data()[n - 1] == 0) {
        take = n - 1; // the data file's closing zero octet came with the last data bytes
        zeroOctet = true;
    }
    if (m_sink->Write(data(), take) != 0) {
        consume(n);
        if (m_abort) {
            handleAbort();
            return true;
        }
        m_sink.reset(); // a sink that refuses bytes ends the connection and the job
        return false;
    }
    consume(n);
    if (m_sink->GetWritten() < expected) {
        return true;
    }
    m_state = zeroOctet ? LPDSTATE_FINISHED : LPDSTATE_DATA_DONE;
    // The flags are taken after Close, so a failing final flush is reported too.
    m_sink->Close();
    DWORD flags = m_sink->GetStatus();
    dataEnd(flags == 0               ? DATAEND_OK
            : (flags & SINK_OVERRUN) ? DATAEND_OVERRUN
                                     : DATAEND_SINK_ERROR);
    return zeroOctet ? acknowledge() : true;
}

} // namespace orvia::push
