// The status monitor starter: starts the device monitor for one device, named by model and
// address (network) or by model, driver and port (parallel and USB).
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <string>
#include <vector>

namespace orvia::statcall {

// The caller's request: fixed-width, zero-terminated texts.
struct STATUSMONREQUEST {
    char ipAddress[16];
    char keyName[32]; // the vendor key the monitor is registered under
    char model[256];
    char driver[128];
    char port[384];
    DWORD interfaceKind; // 1 network (SNMP), 2 parallel, 3 USB
    DWORD reserved;
};
static_assert(sizeof(STATUSMONREQUEST) == 824);
static_assert(offsetof(STATUSMONREQUEST, keyName) == 16 &&
              offsetof(STATUSMONREQUEST, model) == 48 &&
              offsetof(STATUSMONREQUEST, driver) == 304 &&
              offsetof(STATUSMONREQUEST, port) == 432 &&
              offsetof(STATUSMONREQUEST, interfaceKind) == 816);

inline constexpr int kStarted = 0;
inline constexpr int kRequestIncomplete = -2;
inline constexpr int kStartFailed = -3;
inline constexpr int kNotInstalled = -6;

int CallStatusmonitor(const STATUSMONREQUEST* request);
// The program with a Windows command line of arguments (split, never run through a shell).
int RunProgram(const char* program, const char* arguments);
// The program with its arguments, each one whole.
int RunProgramArgs(const std::string& program, const std::vector<std::string>& arguments);

} // namespace orvia::statcall
