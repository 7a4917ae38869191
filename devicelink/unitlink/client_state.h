// unitlink's per-process state: the table view and the request mutex, opened when the
// library is loaded and closed when it is unloaded, and the slot operations under that mutex.
#pragma once

#include "devicelink/table/devman_table.h"
#include "devicelink/table/shared_table.h"

namespace orvia::unitlink {

struct ClientState {
    orvia::devman::SharedTable table;
    HANDLE requestMutex{nullptr};
    orvia::devman::TableView view() const { return orvia::devman::TableView(table.view); }
};

ClientState& state();

// Holds the request mutex for a scope. An abandoned mutex counts as taken.
class RequestLock {
public:
    explicit RequestLock(DWORD milliseconds);
    ~RequestLock();
    RequestLock(const RequestLock&) = delete;
    RequestLock& operator=(const RequestLock&) = delete;
    bool held() const { return m_held; }

private:
    bool m_held{false};
};

inline constexpr DWORD kRequestLockWait = 10000;

// A handle is valid when it lies in the slot range of our view and its slot is in use.
bool validHandle(HANDLE handle);
// The slot index sent with a request: -1 when the handle is not on a slot boundary.
LONG slotIndex(HANDLE handle);

// The module's entry: attaching starts linkhost when needed and opens the table and the
// request mutex; a failed attach still loads, and every call then fails.
BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

HANDLE openSlot(const char* deviceName);
void closeSlot(HANDLE handle);

} // namespace orvia::unitlink
