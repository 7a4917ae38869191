// linkhost's end of the request channel (devicelink/table/request_channel.h). The worker polls
// it beside its own wake-up and runs each request it delivers on the spot, so a request wakes
// no other thread of linkhost. A watch thread answers a request the worker is still running
// when its time is up or linkhost stops, as the window's relay does; it sleeps otherwise.
#pragma once

#include "devicelink/table/request_channel.h"
#include "platform/base/types.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <thread>
#include <vector>

namespace orvia::linkhost {

struct ChannelConnection;

// One request taken from a connection: its inline area and the calling process.
struct ChannelRequest {
    std::shared_ptr<ChannelConnection> connection;
    std::vector<std::byte> area;
    DWORD client{0}; // the calling process, as the kernel reported it
};

class RequestSocket {
public:
    RequestSocket() = default;
    ~RequestSocket();
    RequestSocket(const RequestSocket&) = delete;
    RequestSocket& operator=(const RequestSocket&) = delete;

    // Claims the channel's name and listens; `timeoutMs` bounds each request. False when the
    // channel cannot be served (clients then use the window).
    bool open(DWORD timeoutMs);
    bool isOpen() const { return m_listenFd >= 0; }
    // Drops every connection (their callers see linkhost gone), stops listening and the watch.
    void close();

    // The descriptors the worker polls.
    void addPollFds(std::vector<pollfd>* fds) const;
    // After the poll: takes new connections and reads what came.
    void service(const std::vector<pollfd>& fds);
    // A whole request received and not yet taken.
    std::optional<ChannelRequest> take();
    // The worker waited without work: a listener paused for want of descriptors is polled again.
    void idle() { m_acceptPaused = false; }

    // The worker starts running a request: from now on the watch may answer it.
    void begin(const ChannelRequest& request);
    // The request's answer, unless the watch gave one already. `data` goes back to the caller;
    // empty leaves the caller's data area as it was.
    void answer(const ChannelRequest& request, LONG result, std::span<const std::byte> data);
    // linkhost is stopping: a request still running is answered "no device" now.
    void stopping();

private:
    void accept();
    void drop(int fd);
    void watch();

    static constexpr size_t kMaxConnections = 64;

    int m_listenFd{-1};
    bool m_acceptPaused{false};
    int m_nameLock{-1};
    std::filesystem::path m_path;
    std::map<int, std::shared_ptr<ChannelConnection>> m_connections; // worker only

    // The request the worker runs, shared with the watch.
    std::mutex m_flightLock;
    std::condition_variable m_flightChanged;
    std::shared_ptr<ChannelConnection> m_flight;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_answered{true};
    bool m_stopping{false};
    bool m_closing{false};
    std::chrono::milliseconds m_timeout{0};
    std::thread m_watch;
};

} // namespace orvia::linkhost
