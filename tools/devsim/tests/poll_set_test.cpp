// devsim's wait on its descriptors answers as poll does, with the kernel's set kept between
// turns: a descriptor that went and came back under its number, a changed request and a file
// epoll cannot watch are all seen.
#include "tools/devsim/poll_set.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Pair {
    Pair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0); }
    ~Pair() {
        for (int fd : fds) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    int fds[2]{-1, -1};
};

short reventsOf(const std::vector<pollfd>& fds, int fd) {
    for (const pollfd& p : fds) {
        if (p.fd == fd) {
            return p.revents;
        }
    }
    return -1;
}

TEST(PollSet, ReportsWhatIsReadyAndTimesOutWhenNothingIs) {
    orvia::devsim::PollSet set;
    Pair a, b;
    std::vector<pollfd> fds{{a.fds[0], POLLIN, 0}, {b.fds[0], POLLIN, 0}};
    EXPECT_EQ(set.wait(&fds, 10), 0);
    ASSERT_EQ(::write(b.fds[1], "x", 1), 1);
    for (int turn = 0; turn < 2; ++turn) { // level-triggered: still ready until read
        EXPECT_EQ(set.wait(&fds, 1000), 1);
        EXPECT_EQ(reventsOf(fds, a.fds[0]), 0);
        EXPECT_EQ(reventsOf(fds, b.fds[0]), POLLIN);
    }
    // Asked for writing too, and then for nothing but writing, on the same descriptor.
    fds = {{b.fds[0], POLLIN | POLLOUT, 0}};
    EXPECT_EQ(set.wait(&fds, 1000), 1);
    EXPECT_EQ(reventsOf(fds, b.fds[0]), POLLIN | POLLOUT);
    fds = {{b.fds[0], POLLOUT, 0}};
    EXPECT_EQ(set.wait(&fds, 1000), 1);
    EXPECT_EQ(reventsOf(fds, b.fds[0]), POLLOUT);
    // The peer gone: hang-up is reported whatever was asked.
    ::close(a.fds[1]);
    a.fds[1] = -1;
    fds = {{a.fds[0], POLLIN, 0}};
    EXPECT_EQ(set.wait(&fds, 1000), 1);
    EXPECT_TRUE(reventsOf(fds, a.fds[0]) & (POLLHUP | POLLIN));
}

TEST(PollSet, ADescriptorReopenedUnderTheSameNumberIsWatched) {
    orvia::devsim::PollSet set;
    auto first = std::make_unique<Pair>();
    const int number = first->fds[0];
    std::vector<pollfd> fds{{number, POLLIN, 0}};
    EXPECT_EQ(set.wait(&fds, 10), 0);
    // Closed and replaced between two turns, as a dropped connection and the next accept.
    set.forget(number);
    ::close(number);
    first->fds[0] = -1;
    Pair second;
    int reopened = second.fds[0] == number ? second.fds[0] : ::dup2(second.fds[0], number);
    ASSERT_EQ(reopened, number);
    ASSERT_EQ(::write(second.fds[1], "x", 1), 1);
    EXPECT_EQ(set.wait(&fds, 1000), 1);
    EXPECT_EQ(reventsOf(fds, number), POLLIN);
    if (second.fds[0] != number) {
        ::close(number);
    }
}

TEST(PollSet, ADescriptorLeftOutIsNoLongerReported) {
    orvia::devsim::PollSet set;
    Pair a, b;
    ASSERT_EQ(::write(a.fds[1], "x", 1), 1);
    std::vector<pollfd> fds{{a.fds[0], POLLIN, 0}, {b.fds[0], POLLIN, 0}};
    EXPECT_EQ(set.wait(&fds, 1000), 1);
    fds = {{b.fds[0], POLLIN, 0}};
    EXPECT_EQ(set.wait(&fds, 10), 0);
}

TEST(PollSet, AFileEpollCannotWatchIsAlwaysReadyAsPollHasIt) {
    orvia::devsim::PollSet set;
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    Pair idle;
    std::vector<pollfd> fds{{::fileno(file), POLLIN, 0}, {idle.fds[0], POLLIN, 0}};
    std::vector<pollfd> expected = fds;
    ASSERT_EQ(::poll(expected.data(), expected.size(), 0), 1);
    for (int turn = 0; turn < 2; ++turn) {
        EXPECT_EQ(set.wait(&fds, 5000), 1);
        EXPECT_EQ(reventsOf(fds, ::fileno(file)), expected[0].revents);
        EXPECT_EQ(reventsOf(fds, idle.fds[0]), 0);
    }
    std::fclose(file);
}

} // namespace
