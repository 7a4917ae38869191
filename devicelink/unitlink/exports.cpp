// The DEVMAN_ functions of ordinary clients: opening and closing a handle, and the requests
// for database items, device status and PC faxes. No exception leaves an export.
#include "devicelink/unitlink/unitlink.h"

#include "devicelink/trace/trace.h"
#include "devicelink/unitlink/client_state.h"
#include "devicelink/unitlink/dbitem_file.h"
#include "devicelink/unitlink/delegate.h"
#include "devicelink/unitlink/export_faults.h"

#include "platform/base/module_face.h"

#include <cstdint>
#include <limits>

using namespace orvia::unitlink;

// Turns client calls into a slot operation, a change to the slot's item file, or one request to
// linkhost, after checking the handle and pointers where they matter. The bodies run inside
// guarded, which turns an escaping fault into a failure value chosen by the return type: no handle
// for a HANDLE, an error code for a LONG. A handle must be opened first and serves until it is
// closed, since its slot index names both the request and the item file. Item writes stay local
// until the collected file is sent.
HANDLE DEVMAN_Open(const char* deviceName) {
    return guarded([&] {
        devmanTrace(true, "API: Open");
        return openSlot(deviceName);
    });
}

// Answers 0 whatever the handle, unless a fault escapes: closeSlot leaves a handle alone when its
// slot is not in use. It waits for the request mutex without a limit, so another process's long
// request holds this call up.
LONG DEVMAN_Close(HANDLE handle) {
    return guarded([&]() -> LONG {
        devmanTrace(true, "API: Close");
        closeSlot(handle);
        return 0;
    });
}

// Sends nothing to linkhost: the item is only added to the slot's file, for DEVMAN_WriteDevconsole
// to send. A length of 0 makes a record without data; 0x7FFF is the longest accepted, and 0x8000
// is refused.
LONG DEVMAN_WriteDBItem(HANDLE handle, DWORD item, const BYTE* data, DWORD length, int) {
    return guarded([&]() -> LONG {
        devmanTrace(true, "API: WriteDBItem DBITEM=0x%02x", item);
        if (!validHandle(handle) || !data || length >= kMaxDbItemLength) {
            return DEVMAN_ERR_INVALIDARG;
        }
        return appendDbItem(slotIndex(handle), static_cast<WORD>(item), data, length);
    });
}

// With send 0 the collected items are dropped; otherwise they go out as one request. Sending does
// not delete the file, so a later send repeats those records ahead of newer ones unless a call
// with send 0 comes between.
LONG DEVMAN_WriteDevconsole(HANDLE handle, int send) {
    return guarded([&]() -> LONG {
        devmanTrace(true, "API: WriteDevconsole %d", send);
        if (!validHandle(handle)) {
            return DEVMAN_ERR_INVALIDARG;
        }
        if (!send) {
            deleteDbItemFile(slotIndex(handle));
            return DEVMAN_OK;
        }
        std::vector<BYTE> contents;
        LONG read = readDbItemFile(slotIndex(handle), &contents);
        // No file means nothing to send, which counts as success without asking linkhost.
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

// The buffer's contents also travel out with the request, so all length bytes must be readable as
// well as writable. Over the request channel, a non-empty answer is copied only when it is exactly
// length bytes; another size gives DEVMAN_ERR_NODEVICE.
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
        // The caller states no size: the buffer must have room for 4 bytes.
        return sendRequest(handle, DEVMAN_CMD_GETDEVICESTATUS, kind, buffer, 4);
    });
}

// The body answers a LONG, made a BOOL only after guarded returns. With a BOOL body, the mapper's
// error code for a fault, being nonzero, would read as TRUE.
BOOL DEVMAN_SetFaxDest(HANDLE handle, TELPLACEINFO* places, DWORD count, DWORD options) {
    LONG result = guarded([&]() -> LONG {
        devmanTrace(true, "API: SetFaxDest %u", count);
        if (!validHandle(handle) || !places) {
            return DEVMAN_ERR_INVALIDARG;
        }
        // The request's length is 32 bits: a count whose records do not fit is refused rather
        // than sent as a wrapped, shorter length.
        std::uint64_t length = std::uint64_t(count) * sizeof(TELPLACEINFO);
        // Were a record 64 bytes, a count of 0x04000000 would make 0x100000000, which cut to 32
        // bits is 0.
        if (length > std::numeric_limits<DWORD>::max()) {
            return DEVMAN_ERR_INVALIDARG;
        }
        return sendRequest(handle, DEVMAN_CMD_SETFAXDEST, options, reinterpret_cast<BYTE*>(places),
                           static_cast<DWORD>(length));
    });
    return result == DEVMAN_OK ? TRUE : FALSE;
}

// The whole document travels in one request: when the packed area exceeds kMaxChannelArea,
// delegateMessage refuses it with DEVMAN_ERR_INVALIDARG before taking the request mutex.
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

// Uses the same command as DEVMAN_RecvPcFax; here param carries the verdict and there is no data
// area. Any nonzero stored counts as stored.
LONG DEVMAN_RecvPcFaxDone(HANDLE handle, BOOL stored) {
    return guarded([&]() -> LONG {
        devmanTrace(true, "API: RecvPcFaxDone %d", stored);
        if (!validHandle(handle)) {
            return DEVMAN_ERR_INVALIDARG;
        }
        return sendRequest(handle, DEVMAN_CMD_RECVPCFAX,
                           stored ? DEVMAN_RECVFAX_STORED : DEVMAN_RECVFAX_NOT_STORED, nullptr, 0);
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

// unitlink's face: programs link it or bind these names; none is bound by ordinal.
ORVIA_MODULE(orvia::unitlink::DllMain, {0, "DEVMAN_Open", DEVMAN_Open},
             {0, "DEVMAN_Close", DEVMAN_Close}, {0, "DEVMAN_WriteDBItem", DEVMAN_WriteDBItem},
             {0, "DEVMAN_WriteDevconsole", DEVMAN_WriteDevconsole},
             {0, "DEVMAN_ReadDBItem", DEVMAN_ReadDBItem},
             {0, "DEVMAN_GetDeviceStatus", DEVMAN_GetDeviceStatus},
             {0, "DEVMAN_SetFaxDest", DEVMAN_SetFaxDest}, {0, "DEVMAN_SendPcFax", DEVMAN_SendPcFax},
             {0, "DEVMAN_RecvPcFax", DEVMAN_RecvPcFax},
             {0, "DEVMAN_RecvPcFaxDone", DEVMAN_RecvPcFaxDone},
             {0, "DEVMAN_ManualRecvRequest", DEVMAN_ManualRecvRequest},
             {0, "DEVMAN_ServiceOpen", DEVMAN_ServiceOpen},
             {0, "DEVMAN_ServiceClose", DEVMAN_ServiceClose},
             {0, "DEVMAN_GetServiceStatus", DEVMAN_GetServiceStatus},
             {0, "DEVMAN_ServiceCommand", DEVMAN_ServiceCommand},
             {0, "DEVMAN_ServiceData", DEVMAN_ServiceData},
             {0, "DEVMAN_GetSystemInfo", DEVMAN_GetSystemInfo},
             {0, "DEVMAN_GetDevInfo", DEVMAN_GetDevInfo})
