// Slot taking and freeing under the request mutex, and the handle checks of the exports.
#include "devicelink/unitlink/client_state.h"

#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/kernel/interlocked.h"
#include "platform/kernel/sync_objects.h"

namespace orvia::unitlink {

ClientState& state() {
    static ClientState s;
    return s;
}

RequestLock::RequestLock(DWORD milliseconds) {
    HANDLE mutex = state().requestMutex;
    if (!mutex) {
        return;
    }
    DWORD wait = WaitForSingleObject(mutex, milliseconds);
    m_held = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
}

RequestLock::~RequestLock() {
    if (m_held) {
        ReleaseMutex(state().requestMutex);
    }
}

bool validHandle(HANDLE handle) {
    return state().view().isOpen(handle);
}

LONG slotIndex(HANDLE handle) {
    return state().view().indexOf(handle);
}

HANDLE openSlot(const char* deviceName) {
    ClientState& s = state();
    if (!s.table.present()) {
        return INVALID_HANDLE_VALUE;
    }
    RequestLock lock(kRequestLockWait);
    if (!lock.held()) {
        return INVALID_HANDLE_VALUE;
    }
    DEVMAN_CLIENTSLOT* slot = s.view().takeSlot(deviceName);
    if (slot == orvia::devman::kNoSlot) {
        return INVALID_HANDLE_VALUE;
    }
    InterlockedIncrement(&s.table.view->clientCount);
    return slot;
}

void closeSlot(HANDLE handle) {
    ClientState& s = state();
    // Closing goes on even when the wait fails: a handle must not stay taken for good.
    RequestLock lock(INFINITE);
    if (!validHandle(handle) || !s.table.present() || s.table.view->clientCount <= 0) {
        return;
    }
    InterlockedDecrement(&s.table.view->clientCount);
    s.view().freeSlot(handle);
}

} // namespace orvia::unitlink
