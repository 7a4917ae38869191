// linkhost's worker thread: runs the requests one after the other, detects and releases the
// USB devices, all on one thread, so a removal never frees an object a request is using.
#pragma once

#include "devicelink/include/devman_records.h"
#include "platform/base/types.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace orvia::linkhost {

class Linkhost;

// Asks the worker to decline a fax waiting in the stored device.
inline constexpr UINT WM_DEVMAN_DECLINE = 0x503;

// One request between the relay and the worker. Both hold a reference: a relay that gives up
// (time-out, stop) leaves the record and buffer to the worker, which drops its late result.
struct PendingRequest {
    PendingRequest();
    ~PendingRequest();
    DEVMANREQUEST record{};
    std::vector<std::byte> buffer;
    HANDLE done{nullptr}; // auto-reset, set by the worker when the request is finished
    std::atomic<LONG> result{DEVMAN_ERR_UNAVAILABLE};
    std::atomic<bool> abandoned{false};
    DWORD client{0}; // the calling process
};

class Worker {
public:
    ~Worker();
    // Starts the thread once; true when it runs.
    bool start(Linkhost& host);
    bool exists() const { return m_thread.joinable(); }
    bool running() const { return m_running; }
    DWORD threadId() const { return m_threadId; }
    // Hands a request to the worker; false when there is no worker or the post failed. The
    // request waits in a queue of this process; the thread message 0x500 only wakes the
    // worker and carries nothing, so a message from elsewhere cannot name a request.
    bool post(std::shared_ptr<PendingRequest> request);
    bool postCommand(UINT message);
    // After the stop flag was set: waits up to 10 s (serving the window thread's messages)
    // for the thread to end.
    void finish();

private:
    void run(Linkhost& host);
    std::shared_ptr<PendingRequest> nextRequest();

    std::mutex m_lock;
    std::deque<std::shared_ptr<PendingRequest>> m_requests;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<DWORD> m_threadId{0};
};

} // namespace orvia::linkhost
