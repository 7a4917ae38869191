// The worker thread's loop: polls its thread queue every 10 ms, runs requests, and detects or
// releases the USB devices when told.
#include "devicelink/linkhost/worker.h"

#include "devicelink/linkhost/linkhost.h"
#include "devicelink/trace/trace.h"
#include "platform/base/handles.h"
#include "platform/base/timing.h"
#include "platform/kernel/sync_objects.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <future>

namespace orvia::linkhost {

namespace {

constexpr DWORD kPollStep = 10;
constexpr int kPollSteps = 100;

} // namespace

PendingRequest::PendingRequest() : done(CreateEvent(nullptr, FALSE, FALSE, nullptr)) {}

PendingRequest::~PendingRequest() {
    if (done) {
        CloseHandle(done);
    }
}

Worker::~Worker() {
    if (m_thread.joinable()) {
        m_thread.detach();
    }
}

bool Worker::start(Linkhost& host) {
    if (m_thread.joinable()) {
        return true;
    }
    std::promise<DWORD> started;
    std::future<DWORD> id = started.get_future();
    m_running = true;
    m_thread = std::thread([this, &host, &started] {
        // The queue exists before anyone learns the thread id.
        MSG msg;
        PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
        started.set_value(orvia::window::currentThreadId());
        run(host);
    });
    m_threadId = id.get();
    return true;
}

bool Worker::post(std::shared_ptr<PendingRequest> request) {
    if (!m_thread.joinable() || !m_running) {
        return false;
    }
    {
        std::lock_guard g(m_lock);
        m_requests.push_back(request);
    }
    if (!PostThreadMessage(m_threadId, WM_DEVMAN_REQUEST, 0, 0)) {
        std::lock_guard g(m_lock);
        std::erase(m_requests, request);
        return false;
    }
    return true;
}

std::shared_ptr<PendingRequest> Worker::nextRequest() {
    std::lock_guard g(m_lock);
    if (m_requests.empty()) {
        return nullptr;
    }
    auto request = std::move(m_requests.front());
    m_requests.pop_front();
    return request;
}

bool Worker::postCommand(UINT message) {
    return m_thread.joinable() && m_running &&
           PostThreadMessage(m_threadId, message, 0, 0) != FALSE;
}

void Worker::run(Linkhost& host) {
    if (host.hooks.workerStart) {
        host.hooks.workerStart();
    }
    host.devices.detectDevices();
    while (!host.stopping) {
        MSG msg{};
        bool got = false;
        std::shared_ptr<PendingRequest> request;
        for (int step = 0; step < kPollSteps && !host.stopping; ++step) {
            // A queued request is taken at once: its wake-up message may arrive only once the
            // window thread serves its queue again.
            if ((request = nextRequest()) != nullptr) {
                msg.message = WM_DEVMAN_REQUEST;
                got = true;
                break;
            }
            if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                got = true;
                break;
            }
            Sleep(kPollStep);
        }
        if (!got) {
            continue;
        }
        switch (msg.message) {
        case WM_DEVMAN_REQUEST: {
            // The wake-up of a request the loop took already finds nothing.
            if (!request) {
                request = nextRequest();
            }
            if (!request || request->abandoned) {
                break; // nobody waits for it any more
            }
            std::span<std::byte> data(request->buffer);
            LONG result = host.hooks.runRequest
                              ? host.hooks.runRequest(request->record, data, request->client)
                              : DEVMAN_ERR_UNAVAILABLE;
            if (host.table.view) {
                host.table.view->lastResult = result; // kept for readers of the table
            }
            request->result = result;
            SetEvent(request->done);
            break;
        }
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
            DispatchMessage(&msg);
            break;
        }
    }
    // Requests still queued are dropped; their relays have given up on the stop.
    {
        std::lock_guard g(m_lock);
        m_requests.clear();
    }
    host.devices.releaseAll();
    m_running = false;
}

void Worker::finish() {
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
