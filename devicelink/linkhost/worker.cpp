// The worker thread's loop: sleeps until a request or a command comes, runs requests, and
// detects or releases the USB devices when told.
#include "devicelink/linkhost/worker.h"

#include "devicelink/linkhost/linkhost.h"
#include "devicelink/table/request_area.h"
#include "devicelink/trace/trace.h"
#include "platform/base/handles.h"
#include "platform/base/timing.h"
#include "platform/kernel/sync_objects.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace orvia::linkhost {

namespace {

// How long the worker sleeps when nothing comes before it looks at the stop flag again.
constexpr std::chrono::milliseconds kIdleWait{1000};

} // namespace

void PendingRequest::finish(LONG value) {
    result = value;
    {
        std::lock_guard g(m_lock);
        m_finished = true;
    }
    m_done.notify_all();
}

bool PendingRequest::waitFinished(DWORD milliseconds) {
    std::unique_lock g(m_lock);
    return m_done.wait_for(g, std::chrono::milliseconds(milliseconds),
                           [this] { return m_finished; });
}

Worker::~Worker() {
    if (m_thread.joinable()) {
        m_thread.detach();
        return; // the thread may still wait on the wake-up
    }
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
    }
}

bool Worker::start(Linkhost& host) {
    if (m_thread.joinable()) {
        return true;
    }
    if (m_wakeFd < 0) {
        m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wakeFd < 0) {
            return false;
        }
    }
    m_running = true;
    m_thread = std::thread([this, &host] { run(host); });
    return true;
}

bool Worker::post(std::shared_ptr<PendingRequest> request) {
    if (!m_thread.joinable() || !m_running) {
        return false;
    }
    {
        std::lock_guard g(m_lock);
        m_requests.push_back(std::move(request));
    }
    wake();
    return true;
}

bool Worker::postCommand(UINT message) {
    if (!m_thread.joinable() || !m_running) {
        return false;
    }
    {
        std::lock_guard g(m_lock);
        m_commands.push_back(message);
    }
    wake();
    return true;
}

void Worker::wake() {
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(m_wakeFd, &one, sizeof one);
}

void Worker::drainWake() {
    std::uint64_t count = 0;
    [[maybe_unused]] auto n = ::read(m_wakeFd, &count, sizeof count);
}

bool Worker::next(Linkhost& host, std::optional<ChannelRequest>* channelRequest,
                  std::shared_ptr<PendingRequest>* request, UINT* command,
                  std::chrono::milliseconds timeout) {
    std::vector<pollfd> fds;
    for (;;) {
        if (host.stopping) {
            return false;
        }
        // A waiting client goes before a detection or a release.
        if ((*channelRequest = host.requestSocket.take())) {
            return true;
        }
        {
            std::lock_guard g(m_lock);
            if (!m_requests.empty()) {
                *request = std::move(m_requests.front());
                m_requests.pop_front();
                return true;
            }
            if (!m_commands.empty()) {
                *command = m_commands.front();
                m_commands.pop_front();
                return true;
            }
        }
        fds.clear();
        fds.push_back({m_wakeFd, POLLIN, 0});
        host.requestSocket.addPollFds(&fds);
        int ready = ::poll(fds.data(), fds.size(), int(timeout.count()));
        if (ready == 0) {
            host.requestSocket.idle();
            return false;
        }
        if (ready < 0) {
            if (errno != EINTR) {
                return false;
            }
            continue;
        }
        if (fds[0].revents & POLLIN) {
            drainWake();
        }
        host.requestSocket.service(fds);
    }
}

void Worker::serveChannelRequest(Linkhost& host, ChannelRequest& request) {
    DEVMANREQUEST record{};
    std::span<std::byte> data;
    if (!host.table.present() || !orvia::devman::parseRequest(request.area, &record, &data)) {
        host.requestSocket.answer(request, DEVMAN_ERR_RESOURCE, {});
        return;
    }
    // linkhost's copy of the caller's data area, as the relay makes it.
    record.data = data.empty() ? nullptr : reinterpret_cast<BYTE*>(data.data());
    devmanTrace(true, "CHANNEL: pid %d command %u", static_cast<int>(request.client),
                record.command);
    host.requestSocket.begin(request);
    LONG result = host.hooks.runRequest ? host.hooks.runRequest(record, data, request.client)
                                        : DEVMAN_ERR_UNAVAILABLE;
    if (host.table.view) {
        host.table.view->lastResult = result; // kept for readers of the table
    }
    if (host.stopping) {
        // As the relay answers a stop: no device, and the caller's data area as it was.
        host.requestSocket.answer(request, DEVMAN_ERR_NODEVICE, {});
        return;
    }
    host.requestSocket.answer(request, result, data);
}

void Worker::run(Linkhost& host) {
    if (host.hooks.workerStart) {
        host.hooks.workerStart();
    }
    host.devices.detectDevices();
    while (!host.stopping) {
        std::optional<ChannelRequest> channelRequest;
        std::shared_ptr<PendingRequest> request;
        UINT command = 0;
        if (!next(host, &channelRequest, &request, &command, kIdleWait)) {
            if (host.hooks.idle && !host.stopping) {
                host.hooks.idle();
            }
            continue;
        }
        if (channelRequest) {
            serveChannelRequest(host, *channelRequest);
            continue;
        }
        if (request) {
            if (request->abandoned) {
                continue; // nobody waits for it any more
            }
            std::span<std::byte> data(request->buffer);
            LONG result = host.hooks.runRequest
                              ? host.hooks.runRequest(request->record, data, request->client)
                              : DEVMAN_ERR_UNAVAILABLE;
            if (host.table.view) {
                host.table.view->lastResult = result; // kept for readers of the table
            }
            request->finish(result);
            continue;
        }
        switch (command) {
        case WM_DEVMAN_DETECT:
            host.devices.detectDevices();
            break;
        case WM_DEVMAN_RELEASE:
            host.devices.releaseAll();
            break;
        case WM_DEVMAN_DECLINE:
            if (host.hooks.declineFax) {
                host.hooks.declineFax();
            }
            break;
        default:
            break;
        }
    }
    // Requests still queued are dropped; their relays have given up on the stop.
    {
        std::lock_guard g(m_lock);
        m_requests.clear();
        m_commands.clear();
    }
    host.devices.releaseAll();
    m_running = false;
}

void Worker::finish() {
    if (m_wakeFd >= 0) {
        wake(); // the stop flag is seen by a worker about to poll: the wake-up stays pending
    }
    for (int i = 0; i < 100 && m_running; ++i) {
        MSG msg{};
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessage(&msg);
        }
        Sleep(100);
    }
    if (!m_thread.joinable()) {
        return;
    }
    if (m_running) {
        m_thread.detach(); // stuck in a device call; the process end takes it
    } else {
        m_thread.join();
    }
}

} // namespace orvia::linkhost
