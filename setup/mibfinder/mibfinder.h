// mibfinder: the device search the installer, the address checker and the web page opener load
// by name ("mibfinder.dll") for each search or device check.
#pragma once

#include "platform/base/types.h"

#include <cstddef>

extern "C" {

// What a caller asks: a dotted IPv4 address ("255.255.255.255" for the search), the read
// community, and the seconds each wait for an answer lasts.
struct SNMPTARGET {
    const char* address;
    const char* community;
    int waitSeconds;
};

// One device found by the search.
struct DEVICEFOUND {
    BYTE address[4];       // first number of the dotted form first
    char description[256]; // hrDeviceDescr, NUL-terminated
};

// Kinds of PRECHECK_GetMibData.
inline constexpr int kMibBytes = 4;     // the value's bytes into a zero-filled 512-byte buffer
inline constexpr int kMibInteger = 2;   // a 32-bit integer
inline constexpr int kMibPresence = -1; // only whether the device answers under the object
inline constexpr std::size_t kMibBufferSize = 512;

// Broadcast search for devices that describe themselves; fills at most capacity entries and
// sets count to their number. Returns 0, or -1 when nothing could be sent.
ORVIA_EXPORT int PRECHECK_SearchDevice(const SNMPTARGET* target, DEVICEFOUND* results, int capacity,
                                       int* count);
// The first value under the object (or the object itself) at one device: 0 when it answered
// and the value was obtained, -1 when it did not answer, -2 when it has no such value.
ORVIA_EXPORT int PRECHECK_GetMibData(const SNMPTARGET* target, const char* oid, int kind,
                                     void* out);
}

static_assert(sizeof(DEVICEFOUND) == 260 && offsetof(DEVICEFOUND, description) == 4);
