// linkhost's worker thread: runs the requests one after the other, detects and releases the
// USB devices, all on one thread, so a removal never frees an object a request is using.
#pragma once

#include "devicelink/include/devman_records.h"
#include "devicelink/linkhost/request_socket.h"
#include "platform/base/types.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace orvia::linkhost {

class Linkhost;

// Asks the worker to decline a fax waiting in the stored device.
inline constexpr UINT WM_DEVMAN_DECLINE = 0x503;

// One request between the relay and the worker. Both hold a reference: a relay that gives up
// (time-out, stop) leaves the record and buffer to the worker, which drops its late result.
// Both sides live in this process, so the request-done signal is a condition, not a kernel
// event made and destroyed per request.
struct PendingRequest {
    DEVMANREQUEST record{};
    std::vector<std::byte> buffer;
    std::atomic<LONG> result{DEVMAN_ERR_UNAVAILABLE};
    std::atomic<bool> abandoned{false};
    DWORD client{0}; // the calling process

    // The worker: the request is finished with `value`.
    void finish(LONG value);
    // The relay: true once the request is finished, waiting at most `milliseconds`.
    bool waitFinished(DWORD milliseconds);

private:
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_finished{false};
};

class Worker {
public:
    ~Worker();
    // Starts the thread once; true when it runs.
    bool start(Linkhost& host);
    bool exists() const { return m_thread.joinable(); }
    bool running() const { return m_running; }
    // Hands a request from the window's relay to the worker; false when there is no worker.
    // Requests and commands wait in queues of this process and wake the worker at once, so
    // nothing from another process can name a request. Requests of the request channel reach
    // the worker directly: it polls the channel beside its wake-up.
    bool post(std::shared_ptr<PendingRequest> request);
    // WM_DEVMAN_DETECT, WM_DEVMAN_RELEASE or WM_DEVMAN_DECLINE for the worker to run.
    bool postCommand(UINT message);
    // After the stop flag was set: wakes the worker and waits up to 10 s (serving the window
    // thread's messages) for the thread to end.
    void finish();

private:
    void run(Linkhost& host);
    // The next request (of the channel, else of the relay), else the next command, waiting up
    // to `timeout` for any.
    bool next(Linkhost& host, std::optional<ChannelRequest>* channelRequest,
              std::shared_ptr<PendingRequest>* request, UINT* command,
              std::chrono::milliseconds timeout);
    void wake();
    void drainWake();
    void serveChannelRequest(Linkhost& host, ChannelRequest& request);

    std::mutex m_lock;
    int m_wakeFd{-1}; // an eventfd: the queues got work, or the stop began
    std::deque<std::shared_ptr<PendingRequest>> m_requests;
    std::deque<UINT> m_commands;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
};

} // namespace orvia::linkhost
