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

std::string readWaiting(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::string got = readAll(fd);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return got;
}

// The main loop holds what a round says until its answers are out: nothing is written while
// held, everything goes at the release in the order said, and behind a full pipe the held
// lines wait for the reader like any other.
TEST(LogOutput, HeldLinesGoAtTheReleaseInOrder) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    orvia::devsim::LogOutput log(fds[1]);
    log.line("ready");
    EXPECT_EQ(readWaiting(fds[0]), "ready\n");

    log.hold();
    log.line("recv app=36 code=41 params=");
    log.line("ok devinfo");
    EXPECT_EQ(readWaiting(fds[0]), "");
    std::vector<pollfd> poll;
    log.addPollFds(&poll);
    EXPECT_TRUE(poll.empty()) << "held lines are no reason to wake for the pipe";
    log.release();
    EXPECT_EQ(readWaiting(fds[0]), "recv app=36 code=41 params=\nok devinfo\n");

    // The reader stops until the pipe is full; a held line joins the waiting ones.
    const std::string filler(999, 'f');
    for (;;) {
        log.line(filler);
        poll.clear();
        log.addPollFds(&poll);
        if (!poll.empty()) {
            break;
        }
    }
    log.hold();
    log.line("last");
    log.release();
    std::string all;
    for (int round = 0; round < 10000; ++round) {
        all += readWaiting(fds[0]);
        poll.clear();
        log.addPollFds(&poll);
        if (poll.empty()) {
            break;
        }
        poll[0].revents = POLLOUT;
        log.handlePoll(poll);
    }
    all += readWaiting(fds[0]);
    ::close(fds[1]);
    ::close(fds[0]);
    ASSERT_GE(all.size(), 5u);
    EXPECT_EQ(all.substr(all.size() - 5), "last\n");
    EXPECT_EQ(all.find("dropped"), std::string::npos);
}

} // namespace
