// devsim's log towards a reader that stops reading: the device keeps answering, what waits is
// bounded, and what finally arrives is whole lines with a note of what was dropped.
#include "tools/devsim/log_output.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string readAll(int fd) {
    std::string all;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        all.append(buffer, size_t(n));
    }
    return all;
}

TEST(LogOutput, ASilentReaderCostsBoundedMemoryAndGetsWholeLines) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string body(99, 'x');
    size_t lines = 3 * orvia::devsim::LogOutput::kMaxPending / 100;
    {
        orvia::devsim::LogOutput log(fds[1]);
        for (size_t i = 0; i < lines; ++i) {
            log.line(std::to_string(i) + body.substr(std::to_string(i).size()));
        }
        // Nothing was read meanwhile; the reader comes back now.
        ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
        std::string first = readAll(fds[0]);
        ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) & ~O_NONBLOCK);
        std::vector<pollfd> poll;
        std::string rest;
        for (;;) {
            poll.clear();
            log.addPollFds(&poll);
            if (poll.empty()) {
                break;
            }
            poll[0].revents = POLLOUT;
            log.handlePoll(poll);
            ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
            rest += readAll(fds[0]);
        }
        ::close(fds[1]);
        std::string all = first + rest + readAll(fds[0]);
        ::close(fds[0]);

        EXPECT_LE(all.size(), orvia::devsim::LogOutput::kMaxPending + 2 * 65536 * 16);
        EXPECT_NE(all.find(" bytes of output dropped while nobody read them\n"), std::string::npos);
        std::istringstream in(all);
        std::string line;
        size_t count = 0;
        std::string last;
        while (std::getline(in, line)) {
            ++count;
            ASSERT_TRUE(line.size() == 99 || line.rfind("devsim: ", 0) == 0) << line;
            last = line;
        }
        EXPECT_LT(count, lines);
        // The newest line is never the one dropped.
        EXPECT_EQ(last.substr(0, std::to_string(lines - 1).size()), std::to_string(lines - 1));
    }
}

} // namespace
