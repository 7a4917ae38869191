// lanlink's entry points as linkhost binds them by name; the records are lanlink's own.
#pragma once

#include "devicelink/include/mfpp_records.h"
#include "devicelink/include/netfunc_records.h"
#include "devicelink/lanlink/lanlink.h"
#include "platform/base/types.h"

namespace orvia::linkhost {

using LanTarget = orvia::devlink::NETFUNC_TARGET;

struct LanLink {
    using SnmpGetFn = int (*)(const LanTarget*, const char*, SNMPGET_REQUEST*);
    using UdpCommandSendFn = int (*)(const LanTarget*, WORD, DEVCMD_RECORD*);
    using UdpCommandSendResponseFn = int (*)(const LanTarget*, DEVCMD_RECORD*, DEVCMD_RECORD*);
    SnmpGetFn snmpGet{nullptr};
    UdpCommandSendFn udpCommandSend{nullptr};
    UdpCommandSendResponseFn udpCommandSendResponse{nullptr};
};

// lanlink's results.
inline constexpr int kLanNoAnswer = -101;
inline constexpr int kLanTooLong = -3;
inline constexpr int kLanNoMemory = -2;

} // namespace orvia::linkhost
