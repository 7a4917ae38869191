// The ternary and binary raster operations, evaluated from the code's bits. The graphics layer
// and the driver engine (platform/ddi) both link this one implementation.
#include "platform/gdi/rop.h"

namespace orvia::gdi {

std::uint32_t rop3Apply(BYTE code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    switch (code) { // the frequent ones directly
    case 0xCC:
        return s;
    case 0xF0:
        return p;
    case 0xAA:
        return d;
    case 0x88:
        return s & d;
    case 0xEE:
        return s | d;
    case 0x66:
        return s ^ d;
    case 0x5A:
        return p ^ d;
    case 0x00:
        return 0;
    case 0xFF:
        return ~0u;
    default:
        break;
    }
    // Bit i of the code is the result for pattern bit (i>>2)&1, source (i>>1)&1, dest i&1.
    std::uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if ((code >> i) & 1) {
            r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        }
    }
    return r;
}

std::uint32_t rop2Apply(int rop2, std::uint32_t p, std::uint32_t d) {
    // R2 codes minus one are the truth table over (pen, dest) with the pen as the high bit.
    const unsigned table = (unsigned(rop2) - 1u) & 15u;
    std::uint32_t r = 0;
    for (int i = 0; i < 4; ++i) {
        if ((table >> i) & 1) {
            r |= ((i & 2) ? p : ~p) & ((i & 1) ? d : ~d);
        }
    }
    return r;
}

} // namespace orvia::gdi
