// What the colour adjustment dialog edits in the request: in device colour the brightness and
// contrast words of the adjustment block, in grayscale its gray brightness word, with ICM the
// rendering intent. The block's other words pass through untouched.
#pragma once

#include "platform/driverhelpers/tintlab64/colour_request.h"

#include <cstdint>

namespace orvia::tintlab {

// Word offsets inside the 48-byte block.
inline constexpr std::size_t kBrightnessAt = 2, kContrastAt = 4, kGrayBrightnessAt = 38;
// The range of each slider value (0 is the device's own rendering).
inline constexpr int kLowest = -20, kHighest = 20;
// The rendering intents of ICM, as the devmode numbers them.
inline constexpr std::uint32_t kFirstIntent = 1, kLastIntent = 4;

struct AdjustValues {
    int brightness = 0, contrast = 0;    // device colour
    int grayBrightness = 0;              // grayscale
    std::uint32_t intent = kFirstIntent; // ICM
};

// From a block and an intent; values out of range are brought into it.
AdjustValues readValues(const std::uint8_t block[48], std::uint32_t intent);
// Writes what the call's mode edits back: the intent in mode 1, the gray brightness in mode 2,
// brightness and contrast in mode 3; every other word of the block is kept.
void writeValues(const AdjustValues& values, int mode, std::uint8_t block[48],
                 std::uint32_t* intent);

// One sample of the preview after the adjustment: brightness moves it by 6 levels a step,
// contrast scales its distance from mid-gray by (20 + contrast) / 20.
std::uint8_t adjustSample(std::uint8_t sample, int brightness, int contrast);

} // namespace orvia::tintlab
