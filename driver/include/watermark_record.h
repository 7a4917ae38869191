// The watermark record: the record of the user's watermark store and the copy of the selected
// one in the private part of the driver devmode (offset 528), which the EMF player draws. A
// stored format, so every field keeps its offset.
#pragma once

#include "platform/gdi/gdi_defs.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct WATERMARKRECORD {
    std::uint16_t version; // 0: 1
    std::uint16_t size;    // 2: 216
    char name[64];         // 4: ANSI, NUL-terminated
    char text[64];         // 68: ANSI, NUL-terminated
    LOGFONT font;          // 132: escapement and orientation hold the angle in tenths
    std::int32_t points;   // 192
    std::uint32_t colour;  // 196: 0x00BBGGRR
    std::int32_t x;        // 200: percent of the page width from its centre, -50..50
    std::int32_t y;        // 204: percent of the page height, positive downwards
    std::uint16_t border;  // 208: 0 none, 1 circle, 2 square
    std::uint16_t style;   // 210: 1 outline only, 2 transparent
    std::uint16_t pages;   // 212: 0 all, 1 all but the first, 2 first only, 3 odd, 4 even
    std::uint16_t layer;   // 214: 0 behind the content, 1 in front
};
#pragma pack(pop)
static_assert(sizeof(WATERMARKRECORD) == 216);
static_assert(offsetof(WATERMARKRECORD, text) == 68 && offsetof(WATERMARKRECORD, font) == 132 &&
              offsetof(WATERMARKRECORD, points) == 192 &&
              offsetof(WATERMARKRECORD, colour) == 196 && offsetof(WATERMARKRECORD, x) == 200 &&
              offsetof(WATERMARKRECORD, border) == 208 && offsetof(WATERMARKRECORD, layer) == 214);
