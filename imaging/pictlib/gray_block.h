// The gray level of a block of bilevel dots when a 1-bit image is reduced to 8-bit gray: the
// image library's zoom and the fax engine's shrinking share it.
#pragma once

#include "platform/base/types.h"

#include <cstdint>

namespace orvia::pictlib {

// Levels of a block of up to 16 dots by the number of its one-bits; a block without dots (never
// made by the reductions) counts as having no one-bits.
inline constexpr BYTE kBlockGrayLevels[17][17] = {
    {255},
    {255, 0},
    {255, 128, 0},
    {255, 170, 85, 0},
    {255, 192, 128, 64, 0},
    {255, 204, 153, 102, 51, 0},
    {255, 210, 168, 126, 84, 42, 0},
    {255, 216, 180, 144, 108, 72, 36, 0},
    {255, 224, 192, 160, 128, 96, 64, 32, 0},
    {255, 225, 197, 169, 140, 112, 84, 56, 28, 0},
    {255, 227, 202, 177, 152, 126, 101, 76, 50, 25, 0},
    {255, 230, 207, 184, 161, 138, 115, 92, 69, 46, 23, 0},
    {255, 233, 210, 189, 168, 147, 126, 105, 84, 63, 42, 21, 0},
    {255, 235, 215, 195, 175, 156, 136, 117, 97, 78, 58, 39, 19, 0},
    {255, 237, 220, 202, 183, 165, 146, 128, 110, 91, 73, 55, 37, 18, 0},
    {255, 238, 221, 204, 187, 170, 153, 136, 119, 102, 85, 68, 51, 34, 17, 0},
    {255, 240, 224, 208, 192, 176, 160, 144, 128, 112, 96, 80, 64, 48, 32, 16, 0},
};

// 255 for a block without one-bits down to 0 for a block of only one-bits; larger blocks scale
// the share linearly.
constexpr BYTE blockGrayLevel(std::uint32_t dots, std::uint32_t ones) {
    if (ones > dots) {
        ones = dots;
    }
    if (dots <= 16) {
        return kBlockGrayLevels[dots][ones];
    }
    if (ones == dots) {
        return 0;
    }
    return BYTE(255 - std::uint64_t(ones) * 256 / dots);
}

static_assert(blockGrayLevel(10, 3) == 177 && blockGrayLevel(17, 17) == 0 &&
              blockGrayLevel(32, 8) == 191);

} // namespace orvia::pictlib
