// The request path to linkhost. linkhost never reads our memory: the record and the data
// area are carried inline, over the kept request channel or in a window message, and its
// changes to the data area come back with the answer.
#include "devicelink/unitlink/delegate.h"

#include "devicelink/table/request_area.h"
#include "devicelink/table/request_channel.h"
#include "devicelink/unitlink/client_state.h"
#include "devicelink/unitlink/linkhost_connection.h"
#include "platform/base/errors.h"
#include "platform/window/message.h"
#include "platform/window/window.h"

#include <cstring>
#include <new>
#include <unistd.h>
#include <vector>

namespace orvia::unitlink {

namespace {

// linkhost bounds a request by 30 minutes; we give it a little more before we stop waiting.
constexpr UINT kReplyWait = 31 * 60 * 1000;

} // namespace

LONG delegateMessage(DEVMANREQUEST* request) {
    if (!request || !state().table.present()) {
        return DEVMAN_ERR_INVALIDARG;
    }
    LinkhostConnection& channel = linkhostConnection();
    // With a kept connection linkhost is known to have run; the lock-time check tells whether
    // it still does.
    if (!channel.kept() && !FindWindow(kLinkhostWindowClass, nullptr)) {
        return DEVMAN_ERR_UNAVAILABLE;
    }
    std::vector<std::byte> area;
    try {
        area = orvia::devman::packRequest(*request);
    } catch (const std::bad_alloc&) {
        return DEVMAN_ERR_RESOURCE;
    }
    // What one window message could not carry is refused the same way on either path.
    if (area.size() > orvia::devman::kMaxChannelArea) {
        return DEVMAN_ERR_INVALIDARG;
    }
    RequestLock lock(kRequestLockWait);
    if (!lock.held()) {
        return DEVMAN_ERR_BUSY;
    }
    if (auto result = channel.transact(area, request, kReplyWait)) {
        return *result;
    }
    // No request channel (linkhost is starting, or serves none): through its window. Looked up
    // again under the lock: linkhost may have ended while we waited for it.
    HWND linkhost = FindWindow(kLinkhostWindowClass, nullptr);
    if (!linkhost) {
        return DEVMAN_ERR_UNAVAILABLE;
    }
    DWORD_PTR result = 0;
    if (!SendMessageWithData(linkhost, WM_DEVMAN_REQUEST, static_cast<WPARAM>(getpid()),
                             reinterpret_cast<LPARAM>(request), area.data(), area.size(),
                             kReplyWait, &result)) {
        // A request too large for one message is the caller's argument; anything else means
        // linkhost went away or never answered.
        return GetLastError() == ERROR_INVALID_PARAMETER ? DEVMAN_ERR_INVALIDARG
                                                         : DEVMAN_ERR_NODEVICE;
    }
    orvia::devman::unpackData(area, request);
    return static_cast<LONG>(result);
}

LONG sendRequest(HANDLE handle, DWORD command, DWORD param, BYTE* data, DWORD length) {
    DEVMANREQUEST request{};
    request.slot = slotIndex(handle);
    request.command = command;
    request.param = param;
    request.data = data;
    request.length = length;
    return delegateMessage(&request);
}

} // namespace orvia::unitlink
