// lanlink's entry points as linkhost binds them by name, and the records they take.
#pragma once

#include "devicelink/include/mfpp_records.h"
#include "platform/base/types.h"

#include <cstddef>

namespace orvia::linkhost {

// The device target of every lanlink call: address text and a port lanlink does not use.
struct LanTarget {
    char host[24];
    DWORD port;
};
static_assert(sizeof(LanTarget) == 28 && offsetof(LanTarget, port) == 24);

// SnmpGet's request: the OID text, the value buffer's capacity and address.
struct SnmpGetRequest {
    char oid[260];
    DWORD capacity;
    BYTE* buffer;
};
static_assert(offsetof(SnmpGetRequest, capacity) == 260 && offsetof(SnmpGetRequest, buffer) == 264);

struct LanLink {
    using SnmpGetFn = int (*)(LanTarget*, const char*, SnmpGetRequest*);
    using UdpCommandSendFn = int (*)(LanTarget*, WORD, DEVCMD_RECORD*);
    using UdpCommandSendResponseFn = int (*)(LanTarget*, DEVCMD_RECORD*, DEVCMD_RECORD*);
    SnmpGetFn snmpGet{nullptr};
    UdpCommandSendFn udpCommandSend{nullptr};
    UdpCommandSendResponseFn udpCommandSendResponse{nullptr};
};

// lanlink's results.
inline constexpr int kLanNoAnswer = -101;
inline constexpr int kLanTooLong = -3;
inline constexpr int kLanNoMemory = -2;

} // namespace orvia::linkhost
