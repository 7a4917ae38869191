// The host address watch (see address_watch.h) on a netlink socket that hears the kernel's
// IPv4 address additions and removals: the one place lpdadmin listens to the routing layer.
#include "devicelink/lpdadmin/address_watch.h"

#include "platform/window/message.h"

#include <cerrno>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvia::lpdadmin {

void AddressWatch::start(HWND window, UINT message) {
    if (m_thread.joinable()) {
        return;
    }
    int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) {
        return;
    }
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_IPV4_IFADDR;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return; // the request cannot be made: no watch, as when it fails on Windows
    }
    m_stop = false;
    m_thread = std::thread([this, window, message, fd] { run(window, message, fd); });
}

void AddressWatch::stop() {
    m_stop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void AddressWatch::run(HWND window, UINT message, int socket) {
    char buffer[8192];
    while (!m_stop) {
        pollfd p{socket, POLLIN, 0};
        int ready = ::poll(&p, 1, 200);
        if (ready < 0 && errno != EINTR) {
            break;
        }
        if (ready <= 0) {
            continue;
        }
        ssize_t n = ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
        bool overflow = n < 0 && errno == ENOBUFS; // changes were lost: count it as one
        if (n < 0 && errno != EAGAIN && errno != EINTR && !overflow) {
            break;
        }
        bool changed = overflow;
        for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); n > 0 && NLMSG_OK(h, unsigned(n));
             h = NLMSG_NEXT(h, n)) {
            changed = changed || h->nlmsg_type == RTM_NEWADDR || h->nlmsg_type == RTM_DELADDR;
        }
        if (changed) {
            PostMessage(window, message, 0, 0);
        }
    }
    ::close(socket);
}

} // namespace orvia::lpdadmin
