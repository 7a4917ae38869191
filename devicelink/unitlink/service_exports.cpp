// The DEVMAN_ functions of a service session (the device stays selected inside linkhost from
// ServiceOpen to ServiceClose) and the device information queries.
#include "devicelink/unitlink/unitlink.h"

#include "devicelink/trace/trace.h"
#include "devicelink/unitlink/client_state.h"
#include "devicelink/unitlink/delegate.h"
#include "devicelink/unitlink/export_faults.h"

using namespace orvia::unitlink;

// Runs a service session on a table slot: opening takes the slot and then asks linkhost to start,
// the calls in between send one request each, and closing tells linkhost before giving the slot
// back. The request mutex is held for each request, not for the session, so requests of other
// clients can reach linkhost between two of ours. The information queries take the same path and
// check only that the handle is open, not that a session was started on it.
HANDLE DEVMAN_ServiceOpen(const char* deviceName) {
    return guarded([&] {
        devmanTrace(true, "API: ServiceOpen");
        HANDLE handle = openSlot(deviceName);
        if (handle == INVALID_HANDLE_VALUE) {
            return INVALID_HANDLE_VALUE;
        }
        // A refused start must give the slot back here: the caller gets no handle to close it
        // with.
        if (sendRequest(handle, DEVMAN_CMD_SERVICEOPEN, 0, nullptr, 0) != DEVMAN_OK) {
            closeSlot(handle);
            return INVALID_HANDLE_VALUE;
        }
        return handle;
    });
}

LONG DEVMAN_ServiceClose(HANDLE handle) {
    return guarded([&]() -> LONG {
        devmanTrace(true, "API: ServiceClose");
        if (!state().table.present() || !validHandle(handle)) {
            return DEVMAN_ERR_INVALIDARG;
        }
        // The result is ignored so that the slot is freed even when linkhost is gone. The request
        // goes first: once freed, the slot could be taken by another client before linkhost heard
        // of the close.
        sendRequest(handle, DEVMAN_CMD_SERVICECLOSE, 0, nullptr, 0);
        closeSlot(handle);
        return DEVMAN_OK;
    });
}

LONG DEVMAN_GetServiceStatus(HANDLE handle, BYTE* buffer) {
    return guarded([&]() -> LONG {
        devmanTrace(true, "API: GetServiceStatus");
        if (!validHandle(handle) || !buffer) {
            return DEVMAN_ERR_INVALIDARG;
        }
        // The answer is a single byte, so that is all the room the buffer needs.
        return sendRequest(handle, DEVMAN_CMD_GETSERVICESTATUS, 0, buffer, 1);
    });
}

// Data may be null here, for a command that carries none, and a bad handle gives
// DEVMAN_ERR_INVALIDHANDLE, where the neighbouring calls give DEVMAN_ERR_INVALIDARG.
LONG DEVMAN_ServiceCommand(HANDLE handle, DWORD command, BYTE* data, DWORD length) {
    return guarded([&]() -> LONG {
        devmanTrace(true, "API: ServiceCommand CMD=0x%02x", command);
        if (!validHandle(handle)) {
            return DEVMAN_ERR_INVALIDHANDLE;
        }
        return sendRequest(handle, DEVMAN_CMD_SERVICECOMMAND, command, data, length);
    });
}

LONG DEVMAN_ServiceData(HANDLE handle, DWORD kind, BYTE* data, DWORD length) {
    return guarded([&]() -> LONG {
        devmanTrace(true, "API: ServiceData %u", kind);
        if (!validHandle(handle) || !data) {
            return DEVMAN_ERR_INVALIDARG;
        }
        return sendRequest(handle, DEVMAN_CMD_SERVICEDATA, kind, data, length);
    });
}

LONG DEVMAN_GetSystemInfo(HANDLE handle, DWORD item, BYTE* buffer, DWORD length) {
    return guarded([&]() -> LONG {
        devmanTrace(true, "API: GetSystemInfo ITEM=0x%02x", item);
        if (!validHandle(handle) || !buffer) {
            return DEVMAN_ERR_INVALIDARG;
        }
        return sendRequest(handle, DEVMAN_CMD_GETSYSTEMINFO, item, buffer, length);
    });
}

LONG DEVMAN_GetDevInfo(HANDLE handle, BYTE* buffer, DWORD length, BYTE application, BYTE command) {
    return guarded([&]() -> LONG {
        devmanTrace(true, "API: GetDevInfo APP=0x%02x CMD=0x%02x", application, command);
        if (!validHandle(handle) || !buffer) {
            return DEVMAN_ERR_INVALIDARG;
        }
        // Both bytes share the one param, command above application: command 0x12 with application
        // 0x34 gives 0x1234.
        DWORD param = static_cast<DWORD>(command) * 256 + application;
        return sendRequest(handle, DEVMAN_CMD_GETDEVINFO, param, buffer, length);
    });
}
