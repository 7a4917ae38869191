// The edited values of the adjustment block (see adjust_values.h).
#include "platform/driverhelpers/tintlab64/adjust_values.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvia::tintlab {

namespace {

int clampValue(int v) {
    return std::clamp(v, kLowest, kHighest);
}

// The field is a signed 16-bit word in host byte order; memcpy reads it at any alignment, and the
// caller keeps at + 2 within 48.
int wordAt(const std::uint8_t block[48], std::size_t at) {
    std::int16_t v = 0;
    std::memcpy(&v, block + at, sizeof v);
    return clampValue(v);
}

void setWord(std::uint8_t block[48], std::size_t at, int value) {
    // Clamped before narrowing, since 65536 cast directly would become 0.
    const auto v = static_cast<std::int16_t>(clampValue(value));
    std::memcpy(block + at, &v, sizeof v);
}

} // namespace

AdjustValues readValues(const std::uint8_t block[48], std::uint32_t intent) {
    AdjustValues v;
    v.brightness = wordAt(block, kBrightnessAt);
    v.contrast = wordAt(block, kContrastAt);
    v.grayBrightness = wordAt(block, kGrayBrightnessAt);
    // An intent out of range becomes the second one, whereas writeValues clamps to the nearest
    // end.
    v.intent = intent >= kFirstIntent && intent <= kLastIntent ? intent : kFirstIntent + 1;
    return v;
}

// Writes only the given mode's values; an unlisted mode changes nothing, and intent is
// dereferenced in ICM mode alone.
void writeValues(const AdjustValues& values, int mode, std::uint8_t block[48],
                 std::uint32_t* intent) {
    if (mode == kColourAdjustIcm) {
        *intent = std::clamp(values.intent, kFirstIntent, kLastIntent);
    } else if (mode == kColourAdjustGray) {
        setWord(block, kGrayBrightnessAt, values.grayBrightness);
    } else if (mode == kColourAdjustDevice) {
        setWord(block, kBrightnessAt, values.brightness);
        setWord(block, kContrastAt, values.contrast);
    }
}

std::uint8_t adjustSample(std::uint8_t sample, int brightness, int contrast) {
    // Contrast scales the distance from 128: sample 148 at contrast 10 (after clamping) gives 20 *
    // 30 / 20 = 30; brightness 2 then yields 30 + 128 + 12 = 170.
    const double scaled = (double(sample) - 128.0) * double(20 + clampValue(contrast)) / 20.0;
    const long v = std::lround(scaled + 128.0 + 6.0 * clampValue(brightness));
    return static_cast<std::uint8_t>(std::clamp(v, 0L, 255L));
}

} // namespace orvia::tintlab
