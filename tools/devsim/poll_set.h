// The main loop's wait on its descriptors. The kernel keeps one epoll set from turn to turn and
// hears only of what changed since the last turn, so a turn costs one call however many
// descriptors are watched (poll would look at each of them twice per turn).
#pragma once

#include <poll.h>
#include <utility>
#include <vector>

namespace orvia::devsim {

class PollSet {
public:
    PollSet();
    ~PollSet();
    PollSet(const PollSet&) = delete;
    PollSet& operator=(const PollSet&) = delete;

    // As poll(2) on fds: fills each entry's revents and returns how many have any, 0 when the
    // time ran out, -1 with errno on failure.
    int wait(std::vector<pollfd>* fds, int timeoutMs);
    // Said before a watched descriptor is closed: a descriptor opened later under the same
    // number is another one and is watched afresh.
    void forget(int fd);

private:
    // Brings the kernel's set to the wanted (fd, events) pairs, sorted by fd.
    void update(const std::vector<std::pair<int, short>>& wanted);

    int m_epoll{-1};
    std::vector<std::pair<int, short>> m_watched; // in the kernel's set, sorted by fd
    // Descriptors epoll cannot watch (regular files, /dev/null): always ready, as poll has them.
    std::vector<int> m_alwaysReady;
    std::vector<std::pair<int, short>> m_wanted;
};

} // namespace orvia::devsim
