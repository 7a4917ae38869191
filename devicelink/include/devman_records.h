// The records that unitlink, linkhost and the scanner source share: the request record that
// crosses to linkhost, the device manager table in shared memory, the result codes, and the
// names of the shared objects.
#pragma once

#include "platform/base/types.h"

#include <cstddef>

// Result of the DEVMAN_ functions.
enum DEVMAN_ERR : LONG {
    DEVMAN_OK = 0,
    DEVMAN_ERR_NODEVICE = 1,
    DEVMAN_ERR_BUSY = 2,
    DEVMAN_ERR_PORTWRITE = 4,
    DEVMAN_ERR_INVALIDHANDLE = 6,
    DEVMAN_ERR_REFUSED = 7,
    DEVMAN_ERR_INVALIDARG = 8,
    DEVMAN_ERR_RESOURCE = 9,
    DEVMAN_ERR_UNAVAILABLE = 10,
};

enum DEVMAN_CMD : DWORD {
    DEVMAN_CMD_READDBITEM = 1,
    DEVMAN_CMD_WRITEDEVCONSOLE = 2,
    DEVMAN_CMD_GETDEVICESTATUS = 3,
    DEVMAN_CMD_SETFAXDEST = 4,
    DEVMAN_CMD_SENDPCFAX = 5,
    DEVMAN_CMD_RECVPCFAX = 6,
    DEVMAN_CMD_MANUALRECVREQUEST = 7,
    DEVMAN_CMD_SERVICEOPEN = 8,
    DEVMAN_CMD_SERVICECLOSE = 9,
    DEVMAN_CMD_GETSERVICESTATUS = 10,
    DEVMAN_CMD_SERVICECOMMAND = 11,
    DEVMAN_CMD_SERVICEDATA = 12,
    DEVMAN_CMD_GETSYSTEMINFO = 13,
    DEVMAN_CMD_GETDEVINFO = 14,
};

// The parameter of DEVMAN_CMD_RECVPCFAX: take the waiting fax (the device keeps it until it is
// answered), or answer the fax taken last: stored, or not stored (the device keeps it).
enum DEVMAN_RECVFAX : DWORD {
    DEVMAN_RECVFAX_TAKE = 0,
    DEVMAN_RECVFAX_STORED = 1,
    DEVMAN_RECVFAX_NOT_STORED = 2,
};

// One request from a client to linkhost. It crosses between our own processes only, with the
// caller's data area carried beside it, so the data field has pointer width.
struct DEVMANREQUEST {
    LONG slot;     // client slot 0..31, -1 when the handle is not on a slot
    DWORD command; // DEVMAN_CMD
    DWORD param;
    BYTE* data; // caller's data area, in/out
    DWORD length;
};

// The device manager table "TvkDevmanShareMemoryR7Q".
inline constexpr int kDevmanSlotCount = 32;
inline constexpr size_t kDevmanNameSize = 260;

struct DEVMAN_CLIENTSLOT {
    char deviceName[kDevmanNameSize];
    LONG busy;
    LONG inUse;
};
static_assert(sizeof(DEVMAN_CLIENTSLOT) == 268 && offsetof(DEVMAN_CLIENTSLOT, busy) == 260);
static_assert(offsetof(DEVMAN_CLIENTSLOT, inUse) == 264);

struct DEVMAN_TABLE {
    DWORD pushScanRequest;
    LONG pushScanAnswer;
    LONG lastResult;
    LONG clientCount;
    DEVMAN_CLIENTSLOT slots[kDevmanSlotCount];
};
static_assert(sizeof(DEVMAN_TABLE) == 8592 && offsetof(DEVMAN_TABLE, slots) == 16);
static_assert(offsetof(DEVMAN_TABLE, clientCount) == 12);

// The 80-byte fax destination record.
struct TELPLACEINFO {
    char name[16];
    char number[64];
};
static_assert(sizeof(TELPLACEINFO) == 80 && offsetof(TELPLACEINFO, number) == 16);

inline constexpr const char* kDevmanTableName = "TvkDevmanShareMemoryR7Q";
inline constexpr const char* kDevmanRequestMutex = "TvkStatwatchMutexR7Q";
inline constexpr const char* kLinkhostWindowClass = "ResistUnitlinkR7Q";
inline constexpr const char* kLinkhostInstanceMutex = "ResistUnitlinkR7Q";
inline constexpr UINT WM_DEVMAN_REQUEST = 0x500;
inline constexpr UINT WM_DEVMAN_DETECT = 0x501;
inline constexpr UINT WM_DEVMAN_RELEASE = 0x502;
inline constexpr UINT WM_DEVMAN_DEBUGTEXT = 0xBF00;
