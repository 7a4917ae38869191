// The DEVMAN_ functions of ordinary clients: opening and closing a handle, and the requests
// for database items, device status and PC faxes. No exception leaves an export.
#include "devicelink/unitlink/unitlink.h"

#include "devicelink/trace/trace.h"
#include "devicelink/unitlink/client_state.h"
#include "devicelink/unitlink/dbitem_file.h"
#include "devicelink/unitlink/delegate.h"

#include <new>

using namespace orvia::unitlink;

namespace {

// Runs an export's body; an allocation failure becomes the resource error.
template <class Body> LONG guarded(Body body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return DEVMAN_ERR_RESOURCE;
    } catch (...) {
        return DEVMAN_ERR_UNAVAILABLE;
    }
}

} // namespace

HANDLE DEVMAN_Open(const char* deviceName) {
    try {
        devmanTrace(true, "API: Open");
        return openSlot(deviceName);
    } catch (...) {
        return INVALID_HANDLE_VALUE;
    }
}

LONG DEVMAN_Close(HANDLE handle) {
    devmanTrace(true, "API: Close");
    closeSlot(handle);
    return 0;
}

LONG DEVMAN_WriteDBItem(HANDLE handle, DWORD item, const BYTE* data, DWORD length, int) {
    return guarded([&]() -> LONG {
        devmanTrace(true, "API: WriteDBItem DBITEM=0x%02x", item);
        if (!validHandle(handle) || !data || length >= kMaxDbItemLength) {
            return DEVMAN_ERR_INVALIDARG;
        }
        return appendDbItem(static_cast<WORD>(item), data, length);
    });
}

LONG DEVMAN_WriteDevconsole(HANDLE handle, int send) {
    return guarded([&]() -> LONG {
        devmanTrace(true, "API: WriteDevconsole %d", send);
        if (!validHandle(handle)) {
            return DEVMAN_ERR_INVALIDARG;
        }
        if (!send) {
            deleteDbItemFile();
            return DEVMAN_OK;
        }
        std::vector<BYTE> contents;
        LONG read = readDbItemFile(&contents);
        if (read == kNoDbItemFile) {
            return DEVMAN_OK;
        }
        if (read != DEVMAN_OK) {
            return read;
        }
        return sendRequest(handle, DEVMAN_CMD_WRITEDEVCONSOLE, 0, contents.data(),
                           static_cast<DWORD>(contents.size()));
    });
}

LONG DEVMAN_ReadDBItem(HANDLE handle, DWORD item, BYTE* buffer, DWORD length) {
    return guarded([&]() -> LONG {
        devmanTrace(true, "API: ReadDBItem DBITEM=0x%02x", item);
        if (!validHandle(handle) || !buffer) {
            return DEVMAN_ERR_INVALIDARG;
        }
        return sendRequest(handle, DEVMAN_CMD_READDBITEM, item, buffer, length);
    });
}

LONG DEVMAN_GetDeviceStatus(HANDLE handle, DWORD kind, BYTE* buffer) {
    return guarded([&]() -> LONG {
        devmanTrace(true, "API: GetDeviceStatus %u", kind);
        if (!validHandle(handle) || !buffer) {
            return DEVMAN_ERR_INVALIDARG;
        }
        return sendRequest(handle, DEVMAN_CMD_GETDEVICESTATUS, kind, buffer, 4);
    });
}

BOOL DEVMAN_SetFaxDest(HANDLE handle, TELPLACEINFO* places, DWORD count, DWORD options) {
    LONG result = guarded([&]() -> LONG {
        devmanTrace(true, "API: SetFaxDest %u", count);
        if (!validHandle(handle) || !places) {
            return DEVMAN_ERR_INVALIDARG;
        }
        return sendRequest(handle, DEVMAN_CMD_SETFAXDEST, options, reinterpret_cast<BYTE*>(places),
                           count * sizeof(TELPLACEINFO));
    });
    return result == DEVMAN_OK ? TRUE : FALSE;
}

LONG DEVMAN_SendPcFax(HANDLE handle, BYTE* document, DWORD length) {
    return guarded([&]() -> LONG {
        devmanTrace(true, "API: SendPcFax %u", length);
        if (!validHandle(handle) || !document) {
            return DEVMAN_ERR_INVALIDARG;
        }
        return sendRequest(handle, DEVMAN_CMD_SENDPCFAX, 0, document, length);
    });
}

LONG DEVMAN_RecvPcFax(HANDLE handle, BYTE* buffer, DWORD length) {
    return guarded([&]() -> LONG {
        devmanTrace(true, "API: RecvPcFax %u", length);
        if (!validHandle(handle) || !buffer) {
            return DEVMAN_ERR_INVALIDARG;
        }
        return sendRequest(handle, DEVMAN_CMD_RECVPCFAX, 0, buffer, length);
    });
}

LONG DEVMAN_ManualRecvRequest(HANDLE handle) {
    return guarded([&]() -> LONG {
        devmanTrace(true, "API: ManualRecvRequest");
        if (!validHandle(handle)) {
            return DEVMAN_ERR_INVALIDARG;
        }
        return sendRequest(handle, DEVMAN_CMD_MANUALRECVREQUEST, 0, nullptr, 0);
    });
}
