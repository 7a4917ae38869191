// The colour adjustment request: the one record the driver's Quality page and the colour
// adjustment module exchange, built by the page for one call of caColorAdjust. Its layout is
// fixed (little-endian, 528 bytes, the module handle last).
#pragma once

#include "platform/base/types.h"
#include "platform/window/message_ids.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 4)
struct COLORADJUSTREQUEST {
    char signature[4] = {'M', 'E', 'R', 'O'};
    std::uint32_t size = 528;
    std::uint32_t reserved = 0;
    std::uint32_t flags = 0;
    std::uint8_t current[48] = {};              // in and out
    std::uint8_t defaults[48] = {};             // in
    std::uint32_t icmMethod = 0, icmIntent = 0; // in and out (out in mode 1 only)
    std::uint32_t defaultIcmMethod = 0, defaultIcmIntent = 0;
    char resourceFile[32] = {}; // file names in the module's own folder
    char colourPicture[32] = {};
    char grayPicture[32] = {};
    char helpFile[260] = {};
    std::uint8_t reserved2[36] = {};
    HMODULE module = nullptr; // the loaded colour adjustment module
};
#pragma pack(pop)
static_assert(sizeof(COLORADJUSTREQUEST) == 528);
static_assert(offsetof(COLORADJUSTREQUEST, size) == 4 && offsetof(COLORADJUSTREQUEST, flags) == 12);
static_assert(offsetof(COLORADJUSTREQUEST, current) == 16 &&
              offsetof(COLORADJUSTREQUEST, defaults) == 64);
static_assert(offsetof(COLORADJUSTREQUEST, icmMethod) == 112 &&
              offsetof(COLORADJUSTREQUEST, icmIntent) == 116);
static_assert(offsetof(COLORADJUSTREQUEST, defaultIcmMethod) == 120 &&
              offsetof(COLORADJUSTREQUEST, defaultIcmIntent) == 124);
static_assert(offsetof(COLORADJUSTREQUEST, resourceFile) == 128 &&
              offsetof(COLORADJUSTREQUEST, colourPicture) == 160 &&
              offsetof(COLORADJUSTREQUEST, grayPicture) == 192);
static_assert(offsetof(COLORADJUSTREQUEST, helpFile) == 224 &&
              offsetof(COLORADJUSTREQUEST, reserved2) == 484 &&
              offsetof(COLORADJUSTREQUEST, module) == 520);

// Request flags.
inline constexpr std::uint32_t kColourAdjustFlag298 = 0x2;     // the devmode's word 298 is 1
inline constexpr std::uint32_t kColourAdjustPhotoColour = 0x4; // the colour mode is photo colour
inline constexpr std::uint32_t kColourAdjustReadOnly = 0x8;    // the sheet may not change

// The calls: 1 ICM colour, 2 grayscale brightness, 3 device colour.
inline constexpr int kColourAdjustIcm = 1, kColourAdjustGray = 2, kColourAdjustDevice = 3;

// caColorAdjust(page window, request, mode): 1 when the user confirmed and the request's
// current block (and, in mode 1, ICM method and intent) holds the new values; anything else
// means no change.
using ColorAdjustFn = int (*)(HWND page, COLORADJUSTREQUEST* request, int mode);
