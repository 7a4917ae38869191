// The request relay. The record and the client's data area arrive inline with the message
// and go back with the reply; the sender is known from the kernel, not from the message.
#include "devicelink/linkhost/relay.h"

#include "devicelink/linkhost/linkhost.h"
#include "devicelink/table/request_area.h"
#include "devicelink/trace/trace.h"
#include "platform/base/handles.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace orvia::linkhost {

namespace {

constexpr DWORD kWaitStep = 100;

} // namespace

LRESULT relayRequest(Linkhost& host, LPARAM) {
    if (host.stopping) {
        return DEVMAN_ERR_NODEVICE;
    }
    std::span<std::byte> area = InSendMessageData();
    MessageSender sender;
    if (area.empty() || !InSendMessageSender(&sender) || !host.table.present()) {
        return DEVMAN_ERR_RESOURCE;
    }
    DEVMANREQUEST record{};
    std::span<std::byte> callerData;
    if (!orvia::devman::parseRequest(area, &record, &callerData)) {
        return DEVMAN_ERR_RESOURCE;
    }
    std::shared_ptr<PendingRequest> request;
    try {
        request = std::make_shared<PendingRequest>();
    } catch (const std::bad_alloc&) {
        return DEVMAN_ERR_RESOURCE;
    }
    request->record = record;
    request->record.data = nullptr;
    request->client = DWORD(sender.pid);
    if (!callerData.empty()) {
        try {
            request->buffer.assign(callerData.begin(), callerData.end());
        } catch (const std::bad_alloc&) {
            return DEVMAN_ERR_RESOURCE;
        }
        request->record.data = reinterpret_cast<BYTE*>(request->buffer.data());
    }
    devmanTrace(true, "RELAY: pid %d command %u", static_cast<int>(sender.pid), record.command);
    if (!host.worker.post(request)) {
        return DEVMAN_ERR_UNAVAILABLE;
    }

    bool finished = false;
    const DWORD steps = std::max<DWORD>(1, host.hooks.requestTimeoutMs / kWaitStep);
    for (DWORD step = 0; step < steps && !host.stopping; ++step) {
        if (request->waitFinished(kWaitStep)) {
            finished = true;
            break;
        }
        // The window keeps handling notices, data and debug texts while a request runs.
        MSG msg{};
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam)); // for the main loop
                break;
            }
            DispatchMessage(&msg);
        }
    }
    if (!finished) {
        // Stopping, or no answer within the time: the worker keeps the request to itself and
        // drops its result; the caller's data area stays as it was.
        request->abandoned = true;
        return DEVMAN_ERR_NODEVICE;
    }
    if (!callerData.empty()) {
        std::memcpy(callerData.data(), request->buffer.data(), callerData.size());
    }
    return request->result;
}

} // namespace orvia::linkhost
