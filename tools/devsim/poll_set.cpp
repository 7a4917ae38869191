// The main loop's wait on its descriptors (see poll_set.h).
#include "tools/devsim/poll_set.h"

#include <algorithm>
#include <cerrno>
#include <sys/epoll.h>
#include <unistd.h>

namespace orvia::devsim {

namespace {

// poll's and epoll's bits are the same on Linux: revents take epoll's as they come.
static_assert(POLLIN == EPOLLIN && POLLOUT == EPOLLOUT && POLLPRI == EPOLLPRI &&
              POLLERR == EPOLLERR && POLLHUP == EPOLLHUP && POLLRDHUP == EPOLLRDHUP);

// What poll says of a descriptor it cannot wait on: ready for reading and writing.
constexpr short kAlwaysReadyEvents = POLLIN | POLLOUT | POLLRDNORM | POLLWRNORM;

} // namespace

// If epoll_create1 fails, m_epoll stays negative and wait() falls back to plain poll on every
// call, so the constructor has no failure to report.
PollSet::PollSet() : m_epoll(::epoll_create1(EPOLL_CLOEXEC)) {}

PollSet::~PollSet() {
    if (m_epoll >= 0) {
        ::close(m_epoll);
    }
}

// Works only while fd is still open, since the kernel refuses EPOLL_CTL_DEL on a closed number. If
// the pair stayed in m_watched, a new descriptor with the same number and events would look
// unchanged to update() and never be added to the kernel's set.
void PollSet::forget(int fd) {
    auto it = std::lower_bound(m_watched.begin(), m_watched.end(), std::pair<int, short>{fd, 0},
                               [](const auto& a, const auto& b) { return a.first < b.first; });
    if (it != m_watched.end() && it->first == fd) {
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
        m_watched.erase(it);
    }
    std::erase(m_alwaysReady, fd);
}

void PollSet::update(const std::vector<std::pair<int, short>>& wanted) {
    // Equal lists are not enough while m_alwaysReady holds something: with 3 watched, 5 always
    // ready and only 3 wanted now, the lists match, yet 5 must still be dropped below or wait()
    // would keep polling with a timeout of 0.
    if (wanted == m_watched && m_alwaysReady.empty()) {
        return; // the usual turn: nothing changed
    }
    std::vector<std::pair<int, short>> watched;
    watched.reserve(wanted.size());
    auto have = m_watched.begin();
    // Merges two lists sorted by fd. With 3, 5, 8 watched and 5, 9 wanted: 3 is removed, 5 is kept
    // or modified, then 8 is removed and 9 added.
    for (const auto& [fd, events] : wanted) {
        for (; have != m_watched.end() && have->first < fd; ++have) {
            ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, have->first, nullptr); // no longer wanted
        }
        if (std::find(m_alwaysReady.begin(), m_alwaysReady.end(), fd) != m_alwaysReady.end()) {
            continue;
        }
        epoll_event event{};
        // The cast through unsigned short stops a set top bit from being sign-extended into
        // epoll's own high flag bits.
        event.events = std::uint32_t(static_cast<unsigned short>(events));
        event.data.fd = fd;
        if (have != m_watched.end() && have->first == fd) {
            // Unchanged events cost no system call. If the change fails, the pair is left out of
            // m_watched, so the next turn tries to add it again.
            if (have->second == events || ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, fd, &event) == 0) {
                watched.emplace_back(fd, events);
            }
            ++have;
            continue;
        }
        if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event) == 0 ||
            (errno == EEXIST && ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, fd, &event) == 0)) {
            watched.emplace_back(fd, events);
        } else if (errno == EPERM) {
            m_alwaysReady.push_back(fd);
        }
        // Otherwise (a closed descriptor) nothing is watched; the next turn tries again.
    }
    for (; have != m_watched.end(); ++have) {
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, have->first, nullptr);
    }
    m_watched = std::move(watched);
    std::erase_if(m_alwaysReady, [&wanted](int fd) {
        return std::none_of(wanted.begin(), wanted.end(),
                            [fd](const auto& w) { return w.first == fd; });
    });
}

int PollSet::wait(std::vector<pollfd>* fds, int timeoutMs) {
    if (m_epoll < 0) {
        return ::poll(fds->data(), fds->size(), timeoutMs);
    }
    m_wanted.clear();
    for (const pollfd& p : *fds) {
        m_wanted.emplace_back(p.fd, p.events);
    }
    std::sort(m_wanted.begin(), m_wanted.end());
    // One descriptor asked for twice waits for both.
    size_t kept = 0;
    // Sorting has put equal descriptors side by side, so they fold in place: (4, POLLIN) and (4,
    // POLLOUT) become one pair with both bits, as epoll takes a descriptor once.
    for (size_t i = 0; i < m_wanted.size(); ++i) {
        if (kept > 0 && m_wanted[kept - 1].first == m_wanted[i].first) {
            m_wanted[kept - 1].second |= m_wanted[i].second;
        } else {
            m_wanted[kept++] = m_wanted[i];
        }
    }
    m_wanted.resize(kept);
    update(m_wanted);

    epoll_event events[32];
    // With an always-ready descriptor the call must not block, hence the timeout of 0. At most 32
    // events come per call; the set is level-triggered, so others still ready are reported on a
    // later turn.
    int n = ::epoll_wait(m_epoll, events, int(std::size(events)),
                         m_alwaysReady.empty() ? timeoutMs : 0);
    if (n < 0) {
        return -1;
    }
    int ready = 0;
    for (pollfd& p : *fds) {
        p.revents = 0;
        if (std::find(m_alwaysReady.begin(), m_alwaysReady.end(), p.fd) != m_alwaysReady.end()) {
            p.revents = short(p.events & kAlwaysReadyEvents);
        }
        for (int i = 0; i < n; ++i) {
            if (events[i].data.fd == p.fd) {
                // Masked by this entry's own events, because the kernel's mask may join those of
                // several entries. Errors and hang-ups pass unasked, as with poll.
                p.revents |=
                    short(events[i].events &
                          std::uint32_t(static_cast<unsigned short>(p.events | POLLERR | POLLHUP)));
            }
        }
        ready += p.revents != 0;
    }
    return ready;
}

} // namespace orvia::devsim
