// Raster operations on whole words of pixels: one implementation for the graphics layer and the
// driver engine. Bit i of a ternary code is the result for pattern bit (i>>2)&1, source bit
// (i>>1)&1 and destination bit i&1.
#pragma once

#include "platform/base/types.h"

#include <cstdint>

namespace orvia::gdi {

std::uint32_t rop3Apply(BYTE code, std::uint32_t p, std::uint32_t s, std::uint32_t d);
std::uint32_t rop2Apply(int rop2, std::uint32_t p, std::uint32_t d);

} // namespace orvia::gdi
