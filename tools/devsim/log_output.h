// devsim's output lines. A device never waits for whoever reads its log: when the reader falls
// behind (a benchmark that does not read while it runs), lines wait here and go out as the
// pipe drains, and the device keeps answering. A reader that never comes back costs a bounded
// amount: the oldest waiting lines go.
#pragma once

#include <cstddef>
#include <poll.h>
#include <string>
#include <vector>

namespace orvia::devsim {

class LogOutput {
public:
    // Writes to fd without blocking when fd is a pipe; other outputs (a terminal, a file) are
    // written in the ordinary way.
    explicit LogOutput(int fd);

    void line(const std::string& text);
    // Lines said between hold() and release() go out at release(). The main loop holds them
    // while it serves what one wake-up brought, so that writing the log never stands between
    // a request and its answer: a device answers first and reports after.
    void hold() { m_held = true; }
    void release();
    // A POLLOUT entry while lines wait, for the main loop's poll.
    void addPollFds(std::vector<pollfd>* fds) const;
    // Writes what the pipe takes now.
    void handlePoll(const std::vector<pollfd>& fds);
    // At the end: what is left, waiting up to `milliseconds` for the reader.
    void drain(int milliseconds);

    // Lines that wait for a reader are bounded: past this the oldest go.
    static constexpr size_t kMaxPending = size_t(4) << 20;

private:
    void flush();
    void dropWaitingLines(size_t room);

    int m_fd;
    bool m_nonBlocking{false};
    bool m_held{false};
    bool m_full{false}; // the pipe refused the last write; POLLOUT says when it takes more
    std::string m_pending;
    size_t m_dropped{0};
};

} // namespace orvia::devsim
