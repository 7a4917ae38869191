// The records the device search, the settings and the device list share: the search settings,
// an address entry, a model name, one found device and its status codes, and the messages that
// carry a search's result to its window.
#pragma once

#include "platform/base/types.h"

#include <cstddef>
#include <cstdint>

namespace orvia::launcher::sitecfg {

// An address entry: octets in dotted order; kind 1 is the range start..end, 0 the single start.
struct ADDRESS_ENTRY {
    BYTE start[4];
    BYTE end[4];
    DWORD kind;
};
static_assert(sizeof(ADDRESS_ENTRY) == 12 && offsetof(ADDRESS_ENTRY, end) == 4 &&
              offsetof(ADDRESS_ENTRY, kind) == 8);

inline constexpr DWORD kEntrySingle = 0;
inline constexpr DWORD kEntryRange = 1;

struct MODEL_ENTRY {
    char name[256];
};

struct SEARCH_SETTINGS {
    WORD timeOut = 3;        // seconds per wait, 1..60
    WORD entryCount = 0;     // ADDRESS_ENTRY items
    WORD totalAddresses = 0; // addresses the entries cover
    ADDRESS_ENTRY* entries = nullptr;
    DWORD changed = 0;
    DWORD useAddressList = 0;
    DWORD allPrinters = 0;
    WORD modelCount = 0;
    MODEL_ENTRY* models = nullptr;
    char languageFile[260] = {};
};

inline constexpr LONG STATUS_NO_ANSWER = -1;
inline constexpr LONG STATUS_READY = 0;
inline constexpr LONG STATUS_WARNING = 1;
inline constexpr LONG STATUS_UNKNOWN = 2;
inline constexpr LONG STATUS_ERROR = 3;
inline constexpr LONG STATUS_POWER_SAVE = 4;

struct DEVICE_RECORD {
    char description[256];
    char location[256];
    BYTE address[4];
    char addressText[16];
    LONG status;
};
static_assert(sizeof(DEVICE_RECORD) == 536 && offsetof(DEVICE_RECORD, address) == 512 &&
              offsetof(DEVICE_RECORD, addressText) == 516 &&
              offsetof(DEVICE_RECORD, status) == 532);

// Thread and window messages of the search.
inline constexpr UINT WM_DEVICE_SEARCH = 0x401;
inline constexpr UINT WM_SEARCH_RESULT = 0x402;
inline constexpr UINT WM_SEARCH_BROADCAST_END = 0x403;

// An address as a number whose first octet is the most significant.
inline std::uint32_t addressNumber(const BYTE a[4]) {
    return (std::uint32_t(a[0]) << 24) | (std::uint32_t(a[1]) << 16) | (std::uint32_t(a[2]) << 8) |
           std::uint32_t(a[3]);
}
inline void numberToAddress(std::uint32_t n, BYTE a[4]) {
    a[0] = BYTE(n >> 24);
    a[1] = BYTE(n >> 16);
    a[2] = BYTE(n >> 8);
    a[3] = BYTE(n);
}

} // namespace orvia::launcher::sitecfg
