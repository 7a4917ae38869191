// Opening the channel's named objects (see channel_objects.h).
#include "devicelink/lanlink/channel_objects.h"

#include "platform/base/handles.h"
#include "platform/kernel/file_mapping.h"
#include "platform/kernel/sync_objects.h"

namespace orvia::lanlink {

namespace {

// Clearing the handle lets close() run repeatedly: open() calls it first, and the destructor calls
// it again.
void closeHandle(HANDLE& h) {
    if (h != nullptr) {
        CloseHandle(h);
        h = nullptr;
    }
}

// The mapping handle goes out through the parameter even when the view fails, so close() can still
// release it. A newly created mapping starts zeroed, which gives serials of 0; an existing one
// keeps its contents.
template <class T> T* mapWhole(HANDLE& mapping, const char* name) {
    mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(T), name);
    if (mapping == nullptr) {
        return nullptr;
    }
    return static_cast<T*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(T)));
}

} // namespace

bool ChannelObjects::open() {
    close();
    m_block = mapWhole<devlink::NETFUNC_REQUEST>(m_mapping, devlink::kNetFuncMemoryName);
    m_serials = mapWhole<ChannelSerials>(m_serialMapping, kSerialsName);
    // Both events reset automatically and start unsignalled, so one signal satisfies one wait.
    m_requestEvent = CreateEvent(nullptr, FALSE, FALSE, devlink::kNetFuncRequestEventName);
    m_responseEvent = CreateEvent(nullptr, FALSE, FALSE, devlink::kNetFuncResponseEventName);
    m_owner = CreateMutex(nullptr, FALSE, devlink::kNetFuncOwnerName);
    m_blockLock = CreateMutex(nullptr, FALSE, kBlockLockName);
    // Checked once after all the attempts; close() copes with a partly opened set.
    if (m_block == nullptr || m_serials == nullptr || m_requestEvent == nullptr ||
        m_responseEvent == nullptr || m_owner == nullptr || m_blockLock == nullptr) {
        close();
        return false;
    }
    return true;
}

void ChannelObjects::close() {
    if (m_block != nullptr) {
        UnmapViewOfFile(m_block);
        m_block = nullptr;
    }
    if (m_serials != nullptr) {
        UnmapViewOfFile(m_serials);
        m_serials = nullptr;
    }
    closeHandle(m_mapping);
    closeHandle(m_serialMapping);
    closeHandle(m_requestEvent);
    closeHandle(m_responseEvent);
    closeHandle(m_owner);
    closeHandle(m_blockLock);
}

bool takeMutex(HANDLE mutex, DWORD milliseconds) {
    DWORD result = WaitForSingleObject(mutex, milliseconds);
    // An abandoned wait also gives this thread ownership, so the mutex must be released like any
    // other. A time-out or a failed wait returns false.
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

MutexHold::~MutexHold() {
    // After a failed wait this thread does not own the mutex and must not release it.
    if (m_held) {
        ReleaseMutex(m_mutex);
    }
}

} // namespace orvia::lanlink
