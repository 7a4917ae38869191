// One handle on the simulated device. A call sends one request and waits for its Result, at
// most for the call's time limit; CancelIo and CloseHandle wake the waiting thread through an
// eventfd. A call that gives up tells the device (Cancel) and takes the one Result that is
// still owed, so the connection stays in step for the next call. A lost or garbled connection
// is never used again, as an unplugged device's handle.
//
// On a pipe that offers it, a handle keeps a ReadAhead waiting at the device between its reads:
// the device sends an answer as soon as it has one, and the next read finds it here instead of
// asking for it and waiting a round trip more. Where the pipe also offers Stream, one Stream
// stays waiting instead, so no request goes to the device between answers. What was read ahead
// and not used goes back to the device when the handle closes, so the next handle on the pipe
// reads it.
#include "platform/usb/sim_device.h"

#include "platform/base/device_io.h"
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/stream.h"
#include "platform/base/timing.h"
#include "platform/usb/usb_device.h"
#include "platform/usb/usbsim_protocol.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace orvia::usb {
namespace {

using base::Deadline;
using sim::Bytes;

constexpr DWORD kCancelAnswerMs = 1000;
// What one ReadAhead may bring: the device sends whole transfers up to this many bytes.
constexpr DWORD kReadAheadBytes = 256 * 1024;

enum class Wait { Answered, Woken, TimedOut, Lost, Garbled };

class SimDevice final : public base::KernelObject,
                        public base::Stream,
                        public base::IoControl,
                        public base::IoCancel {
public:
    SimDevice(int fd, bool canRead, bool canWrite)
        : m_fd(fd), m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_canRead(canRead),
          m_canWrite(canWrite) {}
    ~SimDevice() override {
        giveBackReadAhead();
        ::close(m_fd);
        if (m_wakeFd >= 0) {
            ::close(m_wakeFd);
        }
    }
    bool valid() const { return m_wakeFd >= 0; }

    // Sends Open for the target and takes its Result; the Win32 error, 0 on success.
    DWORD open(DWORD target) {
        sim::Result result;
        DWORD error = exchange(sim::openRequest(target), Deadline(kControlTimeoutMs), &result);
        if (error || result.error) {
            return error ? error : result.error;
        }
        const DWORD flags = sim::openFlags(result.data);
        m_readAhead = m_canRead && (flags & sim::kOpenReadAhead);
        m_streamed = m_readAhead && (flags & sim::kOpenStream);
        m_posted = m_canWrite && (flags & sim::kOpenPosted);
        if (m_readAhead) {
            postReadAhead();
        }
        return 0;
    }

    BOOL read(void* buffer, DWORD size, DWORD* transferred, OVERLAPPED*) override {
        *transferred = 0;
        if (!m_canRead) {
            return fail(ERROR_ACCESS_DENIED);
        }
        if (size == 0) {
            return TRUE;
        }
        if (m_readAhead) {
            return readFromAhead(static_cast<BYTE*>(buffer), size, transferred);
        }
        DWORD wanted = size < sim::kMaxResultData ? size : DWORD(sim::kMaxResultData);
        sim::Result result;
        if (DWORD error = exchange(sim::readRequest(wanted), Deadline(kReadTimeoutMs), &result)) {
            return fail(error);
        }
        if (result.error) {
            return fail(result.error);
        }
        if (result.data.empty() || result.data.size() > wanted) {
            return fail(ERROR_GEN_FAILURE);
        }
        std::memcpy(buffer, result.data.data(), result.data.size());
        *transferred = DWORD(result.data.size());
        return TRUE;
    }

    BOOL write(const void* buffer, DWORD size, DWORD* transferred, OVERLAPPED*) override {
        *transferred = 0;
        if (!m_canWrite) {
            return fail(ERROR_ACCESS_DENIED);
        }
        // The time limit covers the whole buffer, as a single USB write would.
        Deadline deadline(kWriteTimeoutMs);
        const BYTE* bytes = static_cast<const BYTE*>(buffer);
        if (m_posted) {
            return post(bytes, size, deadline, transferred);
        }
        DWORD done = 0;
        do {
            DWORD chunk = size - done;
            if (chunk > sim::kMaxFramePayload) {
                chunk = DWORD(sim::kMaxFramePayload);
            }
            sim::Result result;
            if (DWORD error = exchange(sim::writeRequest(bytes + done, chunk), deadline, &result)) {
                *transferred = done;
                return fail(error);
            }
            if (result.error) {
                *transferred = done;
                return fail(result.error);
            }
            if (result.data.size() != 4) {
                return fail(ERROR_GEN_FAILURE);
            }
            DWORD written = DWORD(result.data[0]) | (DWORD(result.data[1]) << 8) |
                            (DWORD(result.data[2]) << 16) | (DWORD(result.data[3]) << 24);
            if (written > chunk) {
                return fail(ERROR_GEN_FAILURE);
            }
            done += written;
            if (written < chunk) {
                break; // a short write: the caller sees the count
            }
        } while (done < size);
        *transferred = done;
        return TRUE;
    }

    BOOL ioControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                   DWORD* returned) override {
        *returned = 0;
        if (inSize > sim::kMaxFramePayload - 8 || outSize > sim::kMaxResultData) {
            return fail(ERROR_INVALID_PARAMETER);
        }
        // The wait for a device event has no time limit: it ends with an event or a cancel.
        Deadline deadline(code == STILL_IOCTL_WAIT_ON_DEVICE_EVENT ? INFINITE : kControlTimeoutMs);
        sim::Result result;
        DWORD error =
            exchange(sim::controlRequest(code, outSize, static_cast<const BYTE*>(in), inSize),
                     deadline, &result);
        if (error) {
            return fail(error);
        }
        if (result.data.size() > outSize) {
            return fail(ERROR_GEN_FAILURE);
        }
        if (!result.data.empty()) {
            std::memcpy(out, result.data.data(), result.data.size());
        }
        *returned = DWORD(result.data.size());
        return result.error ? fail(result.error) : TRUE;
    }

    void cancelIo() override {
        std::lock_guard state(m_stateLock);
        if (m_busy) {
            m_cancelled = true;
            wake();
        }
    }

    void closeIo() override {
        std::lock_guard state(m_stateLock);
        m_closed = true;
        wake();
    }

private:
    static BOOL fail(DWORD error) {
        SetLastError(error);
        return FALSE;
    }

    // Both under m_stateLock: a call reads the eventfd only when it was woken.
    void wake() {
        std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(m_wakeFd, &one, sizeof one);
        m_woken = true;
    }

    void drainWake() {
        if (!std::exchange(m_woken, false)) {
            return;
        }
        std::uint64_t value;
        [[maybe_unused]] auto n = ::read(m_wakeFd, &value, sizeof value);
    }

    // Writes the device takes without a Result: the call ends once the bytes are sent, so the
    // caller goes on to read the answer while the device is still making it.
    BOOL post(const BYTE* bytes, DWORD size, const Deadline& deadline, DWORD* transferred) {
        std::lock_guard call(m_callLock);
        {
            std::lock_guard state(m_stateLock);
            if (m_closed) {
                return fail(ERROR_OPERATION_ABORTED);
            }
        }
        if (m_lost) {
            return fail(ERROR_DEVICE_NOT_CONNECTED);
        }
        DWORD done = 0;
        while (done < size) {
            DWORD chunk = size - done;
            if (chunk > sim::kMaxFramePayload) {
                chunk = DWORD(sim::kMaxFramePayload);
            }
            // A frame cut short leaves the connection out of step: it is not used again.
            if (!sendAll(sim::postedRequest(bytes + done, chunk), deadline)) {
                breakStream();
                *transferred = done;
                return fail(deadline.expired() ? ERROR_SEM_TIMEOUT : ERROR_DEVICE_NOT_CONNECTED);
            }
            done += chunk;
        }
        *transferred = done;
        return TRUE;
    }

    // One request and its Result; returns 0 with *result filled, or the call's error.
    DWORD exchange(const Bytes& request, const Deadline& deadline, sim::Result* result) {
        std::lock_guard call(m_callLock);
        {
            std::lock_guard state(m_stateLock);
            if (m_closed) {
                return ERROR_OPERATION_ABORTED;
            }
            m_busy = true;
            m_cancelled = false;
            drainWake();
        }
        retireReadAhead();
        DWORD error = transact(request, deadline, result);
        std::lock_guard state(m_stateLock);
        m_busy = false;
        m_cancelled = false;
        return error;
    }

    // A read served from what the device sent ahead: at most what is left of one transfer, as a
    // plain read gives. A read that times out or is cancelled leaves the ReadAhead waiting, so
    // an answer coming later stays whole for the next read.
    BOOL readFromAhead(BYTE* buffer, DWORD size, DWORD* transferred) {
        std::lock_guard call(m_callLock);
        {
            std::lock_guard state(m_stateLock);
            if (m_closed) {
                return fail(ERROR_OPERATION_ABORTED);
            }
            m_busy = true;
            m_cancelled = false;
            drainWake();
        }
        DWORD error = m_ahead.empty() ? awaitReadAhead() : 0;
        if (!error) {
            Bytes& front = m_ahead.front();
            DWORD n = size < front.size() ? size : DWORD(front.size());
            std::memcpy(buffer, front.data(), n);
            front.erase(front.begin(), front.begin() + long(n));
            if (front.empty()) {
                m_ahead.pop_front();
            }
            *transferred = n;
            if (m_streamed && m_aheadPosted) {
                grantTaken(n);
            } else if (m_ahead.empty()) {
                postReadAhead();
            }
        }
        std::lock_guard state(m_stateLock);
        m_busy = false;
        m_cancelled = false;
        return error ? fail(error) : TRUE;
    }

    DWORD awaitReadAhead() {
        if (m_lost) {
            return ERROR_DEVICE_NOT_CONNECTED;
        }
        if (!m_aheadPosted && !postReadAhead()) {
            return ERROR_DEVICE_NOT_CONNECTED;
        }
        Deadline deadline(kReadTimeoutMs);
        for (bool first = true;; first = false) {
            sim::Result result;
            switch (awaitResult(deadline, true, &result, first && m_readFirst)) {
            case Wait::Answered:
                // A Stream stays waiting after its lists; anything else ends with its Result.
                if (!m_streamed || result.error) {
                    m_aheadPosted = false;
                }
                if (result.error) {
                    return result.error;
                }
                if (!keepTransfers(result.data) || m_ahead.empty()) {
                    breakStream();
                    return ERROR_GEN_FAILURE;
                }
                return 0;
            case Wait::Lost:
                breakStream();
                return ERROR_DEVICE_NOT_CONNECTED;
            case Wait::Garbled:
                breakStream();
                return ERROR_GEN_FAILURE;
            case Wait::TimedOut:
                return ERROR_SEM_TIMEOUT;
            case Wait::Woken: {
                std::lock_guard state(m_stateLock);
                drainWake();
                if (m_closed) {
                    m_lost = true;
                    return ERROR_OPERATION_ABORTED;
                }
                if (m_cancelled) {
                    return ERROR_OPERATION_ABORTED;
                }
                break;
            }
            }
        }
    }

    bool postReadAhead() {
        if (m_lost || m_aheadPosted) {
            return !m_lost;
        }
        const Bytes request = m_streamed ? sim::streamRequest(kReadAheadBytes)
                                         : sim::readAheadRequest(kReadAheadBytes);
        if (!sendAll(request, Deadline(kCancelAnswerMs))) {
            breakStream();
            return false;
        }
        m_aheadPosted = true;
        m_ungranted = 0;
        return true;
    }

    // The caller took bytes the Stream brought: granted again once half the grant is taken,
    // so what waits unread stays within one grant and most answers need no Credit.
    void grantTaken(DWORD bytes) {
        m_ungranted += bytes;
        if (m_ungranted < kReadAheadBytes / 2) {
            return;
        }
        if (!sendAll(sim::creditRequest(m_ungranted), Deadline(kCancelAnswerMs))) {
            breakStream();
            return;
        }
        m_ungranted = 0;
    }

    bool keepTransfers(const Bytes& list) {
        auto transfers = sim::parseTransferList(list.data(), list.size());
        if (!transfers) {
            return false;
        }
        for (Bytes& t : *transfers) {
            m_ahead.push_back(std::move(t));
        }
        return true;
    }

    // Ends a waiting ReadAhead or Stream before another request, keeping whatever it brought.
    // A Stream's lists come before the Result of the Cancel, which ends it.
    void retireReadAhead() {
        if (!m_aheadPosted || m_streamBroken) {
            return;
        }
        m_aheadPosted = false;
        if (!sendAll(sim::cancelRequest(), Deadline(kCancelAnswerMs))) {
            breakStream();
            return;
        }
        for (;;) {
            sim::Result result;
            if (awaitResult(Deadline(kCancelAnswerMs), false, &result) != Wait::Answered ||
                (result.error == 0 && !keepTransfers(result.data))) {
                breakStream();
                return;
            }
            if (!m_streamed || result.error != 0) {
                return;
            }
        }
    }

    // At close: the device gets back what was read ahead and not used.
    void giveBackReadAhead() {
        if (!m_readAhead || m_streamBroken) {
            return;
        }
        retireReadAhead();
        if (m_ahead.empty() || m_streamBroken) {
            return;
        }
        std::vector<Bytes> unused(std::make_move_iterator(m_ahead.begin()),
                                  std::make_move_iterator(m_ahead.end()));
        m_ahead.clear();
        sim::Result result;
        if (sendAll(sim::returnRequest(unused), Deadline(kCancelAnswerMs))) {
            awaitResult(Deadline(kCancelAnswerMs), false, &result);
        }
    }

    void breakStream() {
        m_lost = true;
        m_streamBroken = true;
    }

    DWORD transact(const Bytes& request, const Deadline& deadline, sim::Result* result) {
        if (m_lost) {
            return ERROR_DEVICE_NOT_CONNECTED;
        }
        if (!sendAll(request, deadline)) {
            breakStream();
            return ERROR_DEVICE_NOT_CONNECTED;
        }
        for (;;) {
            switch (awaitResult(deadline, true, result)) {
            case Wait::Answered:
                return 0;
            case Wait::Lost:
                breakStream();
                return ERROR_DEVICE_NOT_CONNECTED;
            case Wait::Garbled:
                breakStream();
                return ERROR_GEN_FAILURE;
            case Wait::TimedOut:
                return giveUp(ERROR_SEM_TIMEOUT, result);
            case Wait::Woken: {
                bool closed, cancelled;
                {
                    std::lock_guard state(m_stateLock);
                    closed = m_closed;
                    cancelled = m_cancelled;
                    drainWake();
                }
                if (closed) {
                    // The handle is going: the answer still owed is taken now, so that what
                    // was read ahead can still go back to the device at the close.
                    giveUp(ERROR_OPERATION_ABORTED, result);
                    m_lost = true;
                    return ERROR_OPERATION_ABORTED;
                }
                if (cancelled) {
                    return giveUp(ERROR_OPERATION_ABORTED, result);
                }
                break;
            }
            }
        }
    }

    // Tells the device to stop waiting and takes the Result still owed. A request the device
    // finished in the meantime keeps its outcome.
    DWORD giveUp(DWORD error, sim::Result* result) {
        Bytes cancel = sim::cancelRequest();
        if (!sendAll(cancel, Deadline(kCancelAnswerMs)) ||
            awaitResult(Deadline(kCancelAnswerMs), false, result) != Wait::Answered) {
            breakStream();
            return error;
        }
        return result->error == 0 ? 0 : error;
    }

    bool sendAll(const Bytes& data, const Deadline& deadline) {
        size_t sent = 0;
        while (sent < data.size()) {
            ssize_t n =
                ::send(m_fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                sent += size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd p{m_fd, POLLOUT, 0};
                DWORD left = deadline.remaining();
                if (::poll(&p, 1, left == INFINITE ? -1 : int(left)) <= 0 && deadline.expired()) {
                    return false;
                }
                continue;
            }
            return false;
        }
        return true;
    }

    // With readFirst the socket is read once before any wait: for an answer that is likely
    // there already (read ahead while the caller wrote), one call less than a poll and a read.
    // Whether that paid is kept for the next time: after a write the device answers only once
    // it has the bytes, and a read that finds nothing is a call more. Answers that come faster
    // than they are taken (frames waiting here) make it worth trying again.
    Wait awaitResult(const Deadline& deadline, bool wakeable, sim::Result* result,
                     bool readFirst = false) {
        for (bool readNow = readFirst;; readNow = false) {
            if (auto frame = m_reader.next()) {
                if (m_reader.buffered()) {
                    m_readFirst = true;
                }
                auto parsed = sim::parseResult(*frame);
                if (!parsed) {
                    return Wait::Garbled;
                }
                *result = std::move(*parsed);
                return Wait::Answered;
            }
            if (m_reader.failed()) {
                return Wait::Garbled;
            }
            if (!readNow) {
                pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
                DWORD left = deadline.remaining();
                int rc = ::poll(fds, wakeable ? 2 : 1, left == INFINITE ? -1 : int(left));
                if (rc < 0 && errno != EINTR) {
                    return Wait::Lost;
                }
                if (rc <= 0) {
                    if (deadline.expired()) {
                        return Wait::TimedOut;
                    }
                    continue;
                }
                if (wakeable && (fds[1].revents & POLLIN)) {
                    return Wait::Woken;
                }
                if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
                    continue;
                }
            }
            ssize_t n = m_reader.receive(m_fd);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                return Wait::Lost;
            }
            if (readNow) {
                m_readFirst = n > 0;
            }
        }
    }

    const int m_fd;
    const int m_wakeFd;
    const bool m_canRead;
    const bool m_canWrite;
    std::mutex m_callLock; // one call at a time on the connection
    sim::FrameReader m_reader;
    bool m_lost{false};         // the handle's calls fail from now on
    bool m_streamBroken{false}; // nothing more can be said on the connection
    bool m_readAhead{false};    // the pipe takes ReadAhead
    bool m_streamed{false};     // and Stream, which is used instead
    bool m_posted{false};       // writes go as Posted, without a Result
    bool m_readFirst{true};     // the last read before a wait found an answer
    bool m_aheadPosted{false};  // a ReadAhead or Stream waits at the device
    DWORD m_ungranted{0};       // bytes of the Stream's lists taken and not granted again
    std::deque<Bytes> m_ahead;  // transfers read ahead, not yet given to a caller
    std::mutex m_stateLock;     // what cancelIo and closeIo change
    bool m_busy{false};
    bool m_cancelled{false};
    bool m_closed{false};
    bool m_woken{false}; // the eventfd holds a wake-up
};

DWORD errorForConnect(int err) {
    switch (err) {
    case ENOENT:
    case ECONNREFUSED:
    case ENOTDIR:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG:
        return ERROR_BAD_PATHNAME;
    default:
        return base::errorFromErrno(err);
    }
}

} // namespace

HANDLE openSimulatedDevice(const DevicePath& path, DWORD desiredAccess) {
    int fd = sim::connectSocket(sim::socketPath(path.device));
    if (fd < 0) {
        SetLastError(errorForConnect(errno));
        return INVALID_HANDLE_VALUE;
    }
    const bool canRead = desiredAccess & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA);
    const bool canWrite = desiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA);
    auto device = std::make_shared<SimDevice>(fd, canRead, canWrite);
    if (!device->valid()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    if (DWORD error = device->open(path.pipe ? DWORD(*path.pipe) : sim::kControlTarget)) {
        SetLastError(error == ERROR_DEVICE_NOT_CONNECTED ? ERROR_FILE_NOT_FOUND : error);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = base::registerHandle(device);
    SetLastError(ERROR_SUCCESS);
    return handle;
}

} // namespace orvia::usb
