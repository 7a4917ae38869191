// The network request channel between lanlink (in every program that reaches a LAN device) and
// the LAN manager lpdadmin, which alone owns the sockets: the shared request block, the target
// record of lanlink's exports, and the names of the channel's objects.
#pragma once

#include "platform/base/types.h"

#include <cstddef>

namespace orvia::devlink {

inline constexpr LONG NETFUNC_KIND_SNMP = 0;
inline constexpr LONG NETFUNC_KIND_COMMAND = 2;
inline constexpr LONG NETFUNC_KIND_COMMAND_ANSWER = 3;

inline constexpr std::size_t kNetFuncRequestSize = 8192;
inline constexpr std::size_t kNetFuncAnswerSize = 8192;

// The shared block, 16,432 bytes. Integers little-endian.
struct NETFUNC_REQUEST {
    LONG kind;
    LONG result; // written by the server before it sets the response event
    char host[24];
    DWORD port;   // copied from the target; the server addresses devices by its own settings
    LONG timeout; // seconds the server waits for an answer datagram
    BYTE request[kNetFuncRequestSize];
    DWORD requestLength;
    BYTE answer[kNetFuncAnswerSize]; // kind 0: one SNMP_ANSWER; kind 3: the answer datagram
    DWORD answerLength;              // kind 3: the client's capacity in, the datagram's length out
};
static_assert(sizeof(NETFUNC_REQUEST) == 16432);
static_assert(offsetof(NETFUNC_REQUEST, result) == 4 && offsetof(NETFUNC_REQUEST, host) == 8 &&
              offsetof(NETFUNC_REQUEST, port) == 32 && offsetof(NETFUNC_REQUEST, timeout) == 36 &&
              offsetof(NETFUNC_REQUEST, request) == 40 &&
              offsetof(NETFUNC_REQUEST, requestLength) == 8232 &&
              offsetof(NETFUNC_REQUEST, answer) == 8236 &&
              offsetof(NETFUNC_REQUEST, answerLength) == 16428);

// The first argument of every lanlink export that reaches a device.
struct NETFUNC_TARGET {
    char host[24]; // dotted IPv4 or a host name, NUL-terminated
    DWORD port;    // carried into the block, not used
};
static_assert(sizeof(NETFUNC_TARGET) == 28 && offsetof(NETFUNC_TARGET, port) == 24);

inline constexpr const char* kNetFuncMemoryName = "NetFuncMemMapR7Q";
inline constexpr const char* kNetFuncRequestEventName = "NetFuncReqEvent_R7Q";
inline constexpr const char* kNetFuncResponseEventName = "NetFuncRespEvent_R7Q";
inline constexpr const char* kNetFuncOwnerName = "NetFuncSema_R7Q";

} // namespace orvia::devlink
