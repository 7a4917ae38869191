// devsim's output lines (see log_output.h).
#include "tools/devsim/log_output.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvia::devsim {

LogOutput::LogOutput(int fd) : m_fd(fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
        int flags = ::fcntl(fd, F_GETFL);
        m_nonBlocking = flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
    }
}

void LogOutput::line(const std::string& text) {
    if (m_pending.size() + text.size() >= kMaxPending) {
        dropWaitingLines(text.size() + 1);
    }
    // Lines already waiting mean the pipe was full at the last try or the lines are held:
    // this one joins them and goes with them, without a write per line that a full pipe would
    // refuse.
    const bool waiting = !m_pending.empty();
    m_pending += text;
    m_pending += '\n';
    if (!waiting && !m_held) {
        flush();
    }
}

void LogOutput::release() {
    m_held = false;
    if (!m_full) {
        flush();
    }
}

void LogOutput::dropWaitingLines(size_t room) {
    // The first waiting line may be half written already: it stays whole. Whole lines behind it
    // go, oldest first, until half the bound is free, and one line says how much went.
    size_t keepFirst = m_pending.find('\n');
    if (keepFirst == std::string::npos) {
        return;
    }
    ++keepFirst;
    size_t target = std::min(kMaxPending / 2, kMaxPending - std::min(room, kMaxPending));
    size_t end = keepFirst;
    while (end < m_pending.size() && m_pending.size() - (end - keepFirst) > target) {
        size_t next = m_pending.find('\n', end);
        end = next == std::string::npos ? m_pending.size() : next + 1;
    }
    m_dropped += end - keepFirst;
    m_pending.erase(keepFirst, end - keepFirst);
    m_pending.insert(keepFirst, "devsim: " + std::to_string(m_dropped) +
                                    " bytes of output dropped while nobody read them\n");
}

void LogOutput::flush() {
    while (!m_pending.empty()) {
        ssize_t n = ::write(m_fd, m_pending.data(), m_pending.size());
        if (n > 0) {
            m_pending.erase(0, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && m_nonBlocking) {
            m_full = true;
            return; // the main loop's poll says when the reader has caught up
        }
        m_pending.clear(); // nobody reads any more
        return;
    }
    m_full = false;
}

void LogOutput::addPollFds(std::vector<pollfd>* fds) const {
    if (m_full && !m_pending.empty()) {
        fds->push_back({m_fd, POLLOUT, 0});
    }
}

void LogOutput::handlePoll(const std::vector<pollfd>& fds) {
    for (const pollfd& p : fds) {
        if (p.fd == m_fd && (p.revents & (POLLOUT | POLLERR | POLLHUP))) {
            m_full = false;
            if (!m_held) {
                flush();
            }
        }
    }
}

void LogOutput::drain(int milliseconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!m_pending.empty()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return;
        }
        pollfd p{m_fd, POLLOUT, 0};
        if (::poll(&p, 1, int(left.count())) < 0 && errno != EINTR) {
            return;
        }
        flush();
    }
}

} // namespace orvia::devsim
