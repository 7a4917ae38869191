// Pattern brushes on the banding surface: their realization, and blits whose raster operation
// uses a pattern, emulated in steps with the pattern enlarged for the device and tiled from the
// page's origin, so that the pattern lines up across bands. The steps use only operations of
// source and destination, which the engine draws exactly.
#include "driver/rendercore/blt_ops.h"

#include "platform/base/errors.h"
#include "platform/ddi/engine.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace orvia::rendercore {

namespace {

// kind << 8 | op for each step, in order.
constexpr std::uint16_t kSteps[256][6] = {
    {},                                  // 00
    {0x1EE, 0x211},                      // 01
    {0x222, 0x122},                      // 02
    {0x233, 0x122},                      // 03
    {0x111, 0x288},                      // 04
    {0x111},                             // 05
    {0x299, 0x111},                      // 06
    {0x277, 0x122},                      // 07
    {0x122, 0x288},                      // 08
    {0x299, 0x122},                      // 09
    {0x122},                             // 0A
    {0x244, 0x111},                      // 0B
    {0x133, 0x288},                      // 0C
    {0x222, 0x111},                      // 0D
    {0x2EE, 0x122},                      // 0E
    {0x133},                             // 0F
    {0x211, 0x188},                      // 10
    {},                                  // 11
    {0x166, 0x222},                      // 12
    {0x177, 0x222},                      // 13
    {0x4CC, 0x399, 0x611},               // 14
    {0x4CC, 0x388, 0x611},               // 15
    {0x3CC, 0x477, 0x688, 0x266, 0x166}, // 16
    {0x3CC, 0x466, 0x266, 0x688, 0x299}, // 17
    {0x4CC, 0x366, 0x166, 0x688},        // 18
    {0x5CC, 0x377, 0x488, 0x699},        // 19
    {0x4CC, 0x388, 0x6EE, 0x166},        // 1A
    {0x3CC, 0x466, 0x688, 0x299},        // 1B
    {0x188, 0x2EE, 0x166},               // 1C
    {0x3CC, 0x566, 0x488, 0x699},        // 1D
    {0x2EE, 0x166},                      // 1E
    {0x211, 0x1BB},                      // 1F
    {0x222, 0x188},                      // 20
    {0x199, 0x222},                      // 21
    {},                                  // 22
    {0x144, 0x211},                      // 23
    {0x3CC, 0x466, 0x266, 0x688},        // 24
    {0x3CC, 0x477, 0x688, 0x199},        // 25
    {0x4CC, 0x388, 0x6EE, 0x266},        // 26
    {0x4CC, 0x399, 0x6EE, 0x266},        // 27
    {0x4CC, 0x366, 0x688},               // 28
    {0x3CC, 0x488, 0x6EE, 0x266, 0x199}, // 29
    {0x4CC, 0x377, 0x688},               // 2A
    {0x3CC, 0x466, 0x166, 0x688, 0x299}, // 2B
    {0x2EE, 0x188, 0x266},               // 2C
    {0x2DD, 0x166},                      // 2D
    {0x166, 0x2EE, 0x166},               // 2E
    {0x2DD, 0x177},                      // 2F
    {0x233, 0x188},                      // 30
    {0x1DD, 0x222},                      // 31
    {0x4CC, 0x3EE, 0x6EE, 0x266},        // 32
    {},                                  // 33
    {0x288, 0x1EE, 0x266},               // 34
    {0x266, 0x1DD, 0x266},               // 35
    {0x1EE, 0x266},                      // 36
    {0x111, 0x2BB},                      // 37
    {0x1EE, 0x288, 0x166},               // 38
    {0x1DD, 0x266},                      // 39
    {0x266, 0x1EE, 0x266},               // 3A
    {0x1DD, 0x277},                      // 3B
    {0x2CC, 0x166},                      // 3C
    {0x2EE, 0x1DD, 0x266},               // 3D
    {0x222, 0x1EE, 0x266},               // 3E
    {0x2CC, 0x177},                      // 3F
    {0x144, 0x288},                      // 40
    {0x4CC, 0x366, 0x611},               // 41
    {0x4CC, 0x566, 0x166, 0x688},        // 42
    {0x277, 0x188, 0x299},               // 43
    {},                                  // 44
    {0x433, 0x388, 0x611},               // 45
    {0x3CC, 0x588, 0x4EE, 0x666},        // 46
    {0x166, 0x288, 0x199},               // 47
    {0x166, 0x288},                      // 48
    {0x3CC, 0x588, 0x4EE, 0x666, 0x199}, // 49
    {0x4CC, 0x5EE, 0x388, 0x666},        // 4A
    {0x2BB, 0x166},                      // 4B
    {0x177, 0x288},                      // 4C
    {0x4CC, 0x366, 0x266, 0x6EE, 0x299}, // 4D
    {0x4CC, 0x366, 0x6EE, 0x166},        // 4E
    {0x2BB, 0x177},                      // 4F
    {0x144},                             // 50
    {0x4CC, 0x322, 0x611},               // 51
    {0x5CC, 0x488, 0x3EE, 0x666},        // 52
    {0x266, 0x188, 0x299},               // 53
    {0x4CC, 0x311, 0x611},               // 54
    {},                                  // 55
    {0x4CC, 0x3EE, 0x666},               // 56
    {0x4CC, 0x3EE, 0x677},               // 57
    {0x4CC, 0x3EE, 0x688, 0x166},        // 58
    {0x3CC, 0x4BB, 0x666},               // 59
    {0x166},                             // 5A
    {0x5CC, 0x411, 0x3EE, 0x666},        // 5B
    {0x5CC, 0x466, 0x3EE, 0x666},        // 5C
    {0x3CC, 0x4BB, 0x677},               // 5D
    {0x5CC, 0x444, 0x3EE, 0x666},        // 5E
    {0x177},                             // 5F
    {0x266, 0x188},                      // 60
    {0x5CC, 0x488, 0x3EE, 0x466, 0x699}, // 61
    {0x3CC, 0x5EE, 0x488, 0x666},        // 62
    {0x1BB, 0x266},                      // 63
    {0x4CC, 0x3EE, 0x688, 0x266},        // 64
    {0x3CC, 0x4DD, 0x666},               // 65
    {},                                  // 66
    {0x3CC, 0x411, 0x6EE, 0x266},        // 67
    {0x5CC, 0x411, 0x3EE, 0x466, 0x699}, // 68
    {0x266, 0x199},                      // 69
    {0x4CC, 0x388, 0x666},               // 6A
    {0x3CC, 0x4EE, 0x688, 0x266, 0x199}, // 6B
    {0x188, 0x266},                      // 6C
    {0x3CC, 0x5EE, 0x488, 0x666, 0x199}, // 6D
    {0x3CC, 0x4BB, 0x688, 0x266},        // 6E
    {0x299, 0x177},                      // 6F
    {0x277, 0x188},                      // 70
    {0x4CC, 0x566, 0x166, 0x688, 0x299}, // 71
    {0x4CC, 0x366, 0x6EE, 0x266},        // 72
    {0x1BB, 0x277},                      // 73
    {0x3CC, 0x566, 0x4EE, 0x666},        // 74
    {0x3CC, 0x4DD, 0x677},               // 75
    {0x3CC, 0x422, 0x6EE, 0x266},        // 76
    {},                                  // 77
    {0x288, 0x166},                      // 78
    {0x5CC, 0x4EE, 0x388, 0x466, 0x699}, // 79
    {0x5CC, 0x4DD, 0x388, 0x666},        // 7A
    {0x199, 0x277},                      // 7B
    {0x2BB, 0x188, 0x266},               // 7C
    {0x3CC, 0x499, 0x677},               // 7D
    {0x4CC, 0x366, 0x266, 0x6EE},        // 7E
    {0x3CC, 0x488, 0x677},               // 7F
    {0x3CC, 0x488, 0x688},               // 80
    {0x4CC, 0x366, 0x266, 0x611},        // 81
    {0x3CC, 0x499, 0x688},               // 82
    {0x2BB, 0x188, 0x299},               // 83
    {0x199, 0x288},                      // 84
    {0x3CC, 0x4DD, 0x688, 0x199},        // 85
    {0x4CC, 0x5EE, 0x388, 0x466, 0x666}, // 86
    {0x288, 0x199},                      // 87
    {},                                  // 88
    {0x3CC, 0x422, 0x6EE, 0x299},        // 89
    {0x3CC, 0x4DD, 0x688},               // 8A
    {0x3CC, 0x566, 0x4EE, 0x699},        // 8B
    {0x1BB, 0x288},                      // 8C
    {0x3CC, 0x466, 0x6EE, 0x299},        // 8D
    {0x4CC, 0x566, 0x166, 0x688, 0x266}, // 8E
    {0x277, 0x177},                      // 8F
    {0x299, 0x188},                      // 90
    {0x3CC, 0x4BB, 0x688, 0x299},        // 91
    {0x3CC, 0x5EE, 0x488, 0x366, 0x666}, // 92
    {0x188, 0x299},                      // 93
    {0x3CC, 0x4EE, 0x688, 0x266, 0x166}, // 94
    {0x3CC, 0x488, 0x699},               // 95
    {0x3CC, 0x466, 0x666},               // 96
    {0x3CC, 0x4EE, 0x6BB, 0x266, 0x166}, // 97
    {0x3CC, 0x4EE, 0x6BB, 0x299},        // 98
    {},                                  // 99
    {0x3CC, 0x422, 0x666},               // 9A
    {0x3CC, 0x4EE, 0x688, 0x299},        // 9B
    {0x144, 0x266},                      // 9C
    {0x3CC, 0x5EE, 0x488, 0x699},        // 9D
    {0x4CC, 0x588, 0x3EE, 0x466, 0x666}, // 9E
    {0x266, 0x177},                      // 9F
    {0x188},                             // A0
    {0x3CC, 0x444, 0x6EE, 0x199},        // A1
    {0x3CC, 0x4BB, 0x688},               // A2
    {0x5CC, 0x466, 0x3EE, 0x699},        // A3
    {0x3CC, 0x411, 0x6EE, 0x199},        // A4
    {0x199},                             // A5
    {0x4CC, 0x322, 0x666},               // A6
    {0x3CC, 0x4EE, 0x688, 0x199},        // A7
    {0x3CC, 0x4EE, 0x688},               // A8
    {0x3CC, 0x4EE, 0x699},               // A9
    {},                                  // AA
    {0x3CC, 0x411, 0x6EE},               // AB
    {0x266, 0x188, 0x266},               // AC
    {0x5CC, 0x488, 0x3EE, 0x699},        // AD
    {0x3CC, 0x444, 0x6EE},               // AE
    {0x1BB},                             // AF
    {0x2BB, 0x188},                      // B0
    {0x3CC, 0x466, 0x6EE, 0x199},        // B1
    {0x3CC, 0x466, 0x266, 0x6EE, 0x266}, // B2
    {0x177, 0x277},                      // B3
    {0x244, 0x166},                      // B4
    {0x5CC, 0x4EE, 0x388, 0x699},        // B5
    {0x5CC, 0x388, 0x4EE, 0x366, 0x666}, // B6
    {0x166, 0x277},                      // B7
    {0x166, 0x288, 0x166},               // B8
    {0x3CC, 0x588, 0x4EE, 0x699},        // B9
    {0x3CC, 0x422, 0x6EE},               // BA
    {},                                  // BB
    {0x277, 0x188, 0x266},               // BC
    {0x3CC, 0x566, 0x266, 0x677},        // BD
    {0x3CC, 0x466, 0x6EE},               // BE
    {0x3CC, 0x477, 0x6EE},               // BF
    {0x1CC, 0x288},                      // C0
    {0x222, 0x1EE, 0x299},               // C1
    {0x211, 0x1EE, 0x299},               // C2
    {0x1CC, 0x299},                      // C3
    {0x1DD, 0x288},                      // C4
    {0x266, 0x1EE, 0x299},               // C5
    {0x122, 0x266},                      // C6
    {0x1EE, 0x288, 0x199},               // C7
    {0x1EE, 0x288},                      // C8
    {0x1EE, 0x299},                      // C9
    {0x5CC, 0x466, 0x388, 0x666},        // CA
    {0x288, 0x1EE, 0x299},               // CB
    {},                                  // CC
    {0x111, 0x2EE},                      // CD
    {0x122, 0x2EE},                      // CE
    {0x1CC, 0x2DD},                      // CF
    {0x2DD, 0x188},                      // D0
    {0x166, 0x2EE, 0x199},               // D1
    {0x222, 0x166},                      // D2
    {0x2EE, 0x188, 0x299},               // D3
    {0x3CC, 0x466, 0x166, 0x688, 0x266}, // D4
    {0x3CC, 0x477, 0x677},               // D5
    {0x3CC, 0x488, 0x6EE, 0x266, 0x166}, // D6
    {0x3CC, 0x466, 0x677},               // D7
    {0x3CC, 0x466, 0x688, 0x166},        // D8
    {0x3CC, 0x488, 0x6EE, 0x299},        // D9
    {0x5CC, 0x477, 0x388, 0x666},        // DA
    {0x3CC, 0x466, 0x266, 0x677},        // DB
    {0x144, 0x2EE},                      // DC
    {},                                  // DD
    {0x166, 0x2EE},                      // DE
    {0x177, 0x2EE},                      // DF
    {0x2EE, 0x188},                      // E0
    {0x2EE, 0x199},                      // E1
    {0x3CC, 0x566, 0x488, 0x666},        // E2
    {0x188, 0x2EE, 0x199},               // E3
    {0x3CC, 0x466, 0x688, 0x266},        // E4
    {0x3CC, 0x488, 0x6EE, 0x199},        // E5
    {0x3CC, 0x477, 0x688, 0x266},        // E6
    {0x3CC, 0x466, 0x166, 0x677},        // E7
    {0x4CC, 0x366, 0x266, 0x688, 0x266}, // E8
    {0x5CC, 0x477, 0x388, 0x466, 0x699}, // E9
    {0x3CC, 0x488, 0x6EE},               // EA
    {0x3CC, 0x499, 0x6EE},               // EB
    {0x188, 0x2EE},                      // EC
    {0x199, 0x2EE},                      // ED
    {},                                  // EE
    {0x1BB, 0x2EE},                      // EF
    {0x1CC},                             // F0
    {0x211, 0x1EE},                      // F1
    {0x222, 0x1EE},                      // F2
    {0x1CC, 0x2BB},                      // F3
    {0x244, 0x1EE},                      // F4
    {0x1DD},                             // F5
    {0x266, 0x1EE},                      // F6
    {0x277, 0x1EE},                      // F7
    {0x288, 0x1EE},                      // F8
    {0x299, 0x1EE},                      // F9
    {0x1EE},                             // FA
    {0x2BB, 0x1EE},                      // FB
    {0x1CC, 0x2EE},                      // FC
    {0x2DD, 0x1EE},                      // FD
    {0x1EE, 0x2EE},                      // FE
    {},                                  // FF
};

// The two bytes of a ROP4 serve the mask's set and clear pixels. Giving both the same operation
// makes the result independent of a mask, which is what the mask-less steps need: 0x66 becomes
// 0x6666.
ROP4 both(BYTE op) {
    return ROP4(op) << 8 | op;
}

// A raster code is a truth table indexed by pattern (4), source (2) and destination (1), so the
// bits 2 apart differ in the source alone. Shifting by 2 lays the source-set answers over the
// source-clear ones, and any difference means that the source matters. For 0xCC this compares 0x33
// with 0x00, which is true; for 0xF0 it compares 0x30 with 0x30, which is false.
bool usesSource(BYTE code) {
    return ((code >> 2) & 0x33) != (code & 0x33);
}

// The pattern in the target's format, each pixel repeated scale x scale times.
EngBitmap buildPatternSurface(const PDEV& p, const SURFOBJ* target, BRUSHOBJ* brush, LONG w,
                              LONG h) {
    // At 600 dpi the scale is 4, so an 8 x 8 pattern becomes a 32 x 32 surface. Both bitmaps take
    // the target's pixel format, because later steps blit the pattern without a colour
    // translation.
    const LONG b = brushScale(p);
    EngBitmap small = makeEngBitmap(w, h, target->iBitmapFormat);
    EngBitmap big = makeEngBitmap(w * b, h * b, target->iBitmapFormat);
    if (!small || !big) {
        return nullptr;
    }
    RECTL r{0, 0, w, h};
    POINTL origin{0, 0};
    // 0xF0 is the pure pattern copy: the engine paints the brush once at its own size, from its
    // first pixel, with no source involved.
    if (!EngBitBlt(small.get(), nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, brush,
                   &origin, 0xF0F0)) {
        return nullptr;
    }
    RECTL bigRect{0, 0, w * b, h * b};
    // The factor is a whole number and COLORONCOLOR does not blend, so every pattern pixel turns
    // into a solid square of b x b pixels. An averaging mode would bring in colours that the
    // pattern does not have.
    if (!EngStretchBlt(big.get(), small.get(), nullptr, nullptr, nullptr, nullptr, nullptr,
                       &bigRect, &r, nullptr, 3 /* COLORONCOLOR */)) {
        return nullptr;
    }
    return big;
}

// Tiles the pattern over `area` of the canvas with an SD operation; `page` is the page position
// of the canvas's pixel (0, 0), so tiles start on whole multiples of the pattern's size.
bool tile(SURFOBJ* canvas, CLIPOBJ* clip, const RECTL& area, POINTL page, SURFOBJ* pattern,
          BYTE op) {
    // Both sizes are divisors below and must not be zero. rasterRealizeBrush keeps this by
    // refusing brushes with an empty width or height, and brushScale is at least 1.
    const LONG pw = pattern->sizlBitmap.cx, ph = pattern->sizlBitmap.cy;
    // Rounds down to a multiple of m for negative positions too, where plain division would round
    // towards zero and start the tiling one tile late. With m = 32, 70 gives 64 and -5 gives -32.
    auto floorTo = [](LONG v, LONG m) { return (v >= 0 ? v / m : -((-v + m - 1) / m)) * m; };
    // The first tile may start left of or above the area. For a canvas at page column 100, an area
    // starting at 10 and a 32 pixel pattern, page column 110 rounds down to 96, so the first tile
    // starts at canvas column -4.
    const LONG firstX = floorTo(page.x + area.left, pw) - page.x;
    const LONG firstY = floorTo(page.y + area.top, ph) - page.y;
    for (LONG ty = firstY; ty < area.bottom; ty += ph) {
        for (LONG tx = firstX; tx < area.right; tx += pw) {
            // Tiles at the edges are cut to the area, since the canvas may hold pixels around it
            // that the operation must not touch.
            RECTL r{std::max(tx, area.left), std::max(ty, area.top), std::min(tx + pw, area.right),
                    std::min(ty + ph, area.bottom)};
            if (r.left >= r.right || r.top >= r.bottom) {
                continue;
            }
            // A tile cut on its left or top starts further inside the pattern. In the example
            // above, the tile at -4 is drawn from column 10, so reading begins at pattern column
            // 14, which is 110 modulo 32.
            POINTL at{r.left - tx, r.top - ty};
            // The pattern surface goes in as the blit's source, so here an operation of source and
            // destination combines pattern and destination. No brush and no brush origin are
            // involved.
            if (!EngBitBlt(canvas, pattern, nullptr, clip, nullptr, &r, &at, nullptr, nullptr,
                           nullptr, both(op))) {
                return false;
            }
        }
    }
    return true;
}

// Runs the steps of the code on the canvas's `area` (source at `sp`). The canvas is the target
// under the call's clip, or a copy of the target's area when a mask decides afterwards.
bool runSteps(const std::uint16_t* steps, SURFOBJ* canvas, CLIPOBJ* clip, const RECTL& area,
              POINTL page, SURFOBJ* pattern, SURFOBJ* src, XLATEOBJ* xlate, POINTL sp, BOOL& last) {
    // Step kinds 1 and 2 change the canvas directly, with the pattern and with the source. Kinds
    // 3, 4 and 5 change a scratch bitmap t with the pattern, the source and the canvas, and kind 6
    // brings t back to the canvas. Code 0xB8 needs no scratch: xor with the pattern, and with the
    // source, xor with the pattern again. The destination stays where the source is set, and the
    // pattern appears where it is clear.
    const LONG w = area.right - area.left, h = area.bottom - area.top;
    bool needT = false;
    // A zero entry ends the row. Rows have six slots and hold at most five steps, so the zero is
    // there for each code. Kind 6 does not ask for the scratch bitmap here, which works because
    // the rows that use it also have a step of kind 3, 4 or 5; a new row has to keep to that.
    for (const std::uint16_t* s = steps; *s; ++s) {
        needT = needT || (*s >> 8) == 3 || (*s >> 8) == 4 || (*s >> 8) == 5;
    }
    EngBitmap t;
    RECTL whole{0, 0, w, h};
    POINTL areaAt{area.left, area.top}, zero{0, 0};
    // Pixel (0, 0) of t lies at the corner of the area, so its page position is moved by that
    // corner. Without this, a pattern tiled into t would be out of step with one tiled straight
    // onto the canvas.
    const POINTL tPage{page.x + area.left, page.y + area.top};
    if (needT) {
        // The scratch bitmap covers just the area and starts as a copy of it, before any step has
        // changed the canvas.
        t = makeEngBitmap(w, h, canvas->iBitmapFormat);
        if (!t || !EngBitBlt(t.get(), canvas, nullptr, nullptr, nullptr, &whole, &areaAt, nullptr,
                             nullptr, nullptr, 0xCCCC)) {
            return false;
        }
    }
    last = TRUE;
    RECTL a = area;
    // Steps run strictly in table order, as each works on what the one before left. For 0xCA, t
    // takes the canvas (0x5CC), is xored with the source (0x466) and masked by the pattern
    // (0x388), and is then xored into the canvas (0x666). The source shows where the pattern is
    // set, and the destination is kept elsewhere.
    for (const std::uint16_t* s = steps; *s; ++s) {
        // The low byte is the operation and the high byte the kind. The cast drops the kind: 0x2EE
        // is operation 0xEE with the source.
        const BYTE op = BYTE(*s);
        switch (*s >> 8) {
        case 1:
            last = tile(canvas, clip, area, page, pattern, op);
            break;
        case 2:
            // The colour translation belongs to the source, so it is passed in the steps that read
            // the source and nowhere else. The pattern and t already have the canvas's format.
            last = EngBitBlt(canvas, src, nullptr, clip, xlate, &a, &sp, nullptr, nullptr, nullptr,
                             both(op));
            break;
        case 3:
            // Steps that write t go without the clip: its coordinates start at zero, while the
            // clip is in those of the canvas. The clip takes effect when kind 6 writes to the
            // canvas.
            last = tile(t.get(), nullptr, whole, tPage, pattern, op);
            break;
        case 4:
            last = EngBitBlt(t.get(), src, nullptr, nullptr, xlate, &whole, &sp, nullptr, nullptr,
                             nullptr, both(op));
            break;
        case 5:
            // This reads the canvas as it is at this point, including what earlier steps of kind 1
            // and 2 drew, not as it was when t was made.
            last = EngBitBlt(t.get(), canvas, nullptr, nullptr, nullptr, &whole, &areaAt, nullptr,
                             nullptr, nullptr, both(op));
            break;
        case 6:
            last = EngBitBlt(canvas, t.get(), nullptr, clip, nullptr, &a, &zero, nullptr, nullptr,
                             nullptr, both(op));
            break;
        default:
            return false;
        }
        // A step that fails ends the run, because the ones after it would combine with a wrong
        // intermediate value. When the function returns true, `last` is therefore TRUE.
        if (!last) {
            return false;
        }
    }
    return true;
}

// The emulation of a pattern brush of kind 1; false when it could not run (the caller goes on
// with the engine's blit).
bool emulatePattern(PDEV& p, SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip,
                    XLATEOBJ* xlate, const RECTL& dstRect, POINTL sp, POINTL* maskPoint,
                    BRUSHOBJ* brush, const RasterBrush& rb, ROP4 rop4, BOOL& result) {
    // The low byte applies where the mask is set and the high byte where it is clear. Two cases
    // are handled: the same operation on both sides, where a mask makes no difference, and 0xAA as
    // the high byte, which leaves the destination alone where the mask is clear.
    const BYTE low = BYTE(rop4), high = BYTE(rop4 >> 8);
    if (high != low && high != 0xAA) {
        return false; // other background operations: the engine's blit
    }
    EngBitmap pattern = buildPatternSurface(p, dst, brush, rb.width, rb.height);
    if (!pattern) {
        return false;
    }
    RECTL r = dstRect;
    // The rectangle may come with its edges swapped. The cuts and size calculations below need
    // left <= right and top <= bottom.
    if (r.right < r.left) {
        std::swap(r.left, r.right);
    }
    if (r.bottom < r.top) {
        std::swap(r.top, r.bottom);
    }
    RECTL cut = r;
    // The clip's bounds only reduce the work. The clip object is still handed to the blits that
    // write the destination, as a complex clip can leave out pixels inside its bounds.
    if (clip && clip->iDComplexity != DC_TRIVIAL) {
        cut = {std::max(r.left, clip->rclBounds.left), std::max(r.top, clip->rclBounds.top),
               std::min(r.right, clip->rclBounds.right),
               std::min(r.bottom, clip->rclBounds.bottom)};
    }
    // Limiting the area to the surface also keeps the scratch bitmaps, which are sized from it, no
    // larger than the band.
    cut = {std::max<LONG>(cut.left, 0), std::max<LONG>(cut.top, 0),
           std::min(cut.right, dst->sizlBitmap.cx), std::min(cut.bottom, dst->sizlBitmap.cy)};
    // Nothing visible counts as done, with a TRUE result. The caller then returns at once and does
    // not repeat the call through the engine.
    if (cut.left >= cut.right || cut.top >= cut.bottom) {
        result = TRUE;
        return true;
    }
    // The source moves with the part of the rectangle cut off.
    sp = {sp.x + (cut.left - r.left), sp.y + (cut.top - r.top)};
    POINTL mp = maskPoint ? *maskPoint : POINTL{0, 0};
    // The mask moves by the same amount as the source. If the rectangle starts at column -20 and
    // is cut to 0, both are read 20 pixels further right.
    mp = {mp.x + (cut.left - r.left), mp.y + (cut.top - r.top)};
    // The steps follow the low byte alone. When the high byte is 0xAA, its half of the work is
    // done by the final masked blit.
    const std::uint16_t* steps = patternRopSteps(low);
    // The band's place on the page is the page position of the destination's pixel (0, 0). This
    // keeps the tiles in step from one band to the next.
    const POINTL page{p.bandLeft, p.bandTop};

    // A mask, the call's or the brush's own tiled from the page, decides at the end: the steps
    // run on a copy of the area, which goes back through the mask.
    EngBitmap tiledMask;
    // A mask given with the call goes before the one kept in the brush. The brush's mask is used
    // when the call has none and the operation keeps the destination where the mask is clear.
    if (high == 0xAA && !mask && rb.maskBits && rb.maskSize > 0) {
        // This has to be the scale that rasterRealizeBrush used when it enlarged the mask. It
        // agrees because rasterBitBlt comes here only while bit 2 of flRasterHooks is clear, the
        // case in which the mask was enlarged by brushScale.
        const LONG b = brushScale(p);
        EngBitmap own = makeEngBitmap(rb.width * b, rb.height * b, BMF_1BPP, rb.maskRowBytes);
        tiledMask = makeEngBitmap(cut.right - cut.left, cut.bottom - cut.top, BMF_1BPP);
        if (!own || !tiledMask ||
            std::size_t(rb.maskRowBytes) * std::size_t(own->sizlBitmap.cy) >
                std::size_t(rb.maskSize)) {
            return false;
        }
        std::memcpy(own->pvScan0, rb.maskBits, std::size_t(rb.maskSize));
        RECTL whole{0, 0, cut.right - cut.left, cut.bottom - cut.top};
        // The mask is tiled from the same page position as the pattern, so that each mask pixel
        // stays over its pattern pixel in every band.
        if (!tile(tiledMask.get(), nullptr, whole, POINTL{page.x + cut.left, page.y + cut.top},
                  own.get(), 0xCC)) {
            return false;
        }
        mask = tiledMask.get();
        // The tiled mask was made for exactly the cut area, so it is read from its own corner and
        // the call's mask point no longer applies.
        mp = {0, 0};
    }
    if (high == 0xAA && mask) {
        const LONG w = cut.right - cut.left, h = cut.bottom - cut.top;
        // The steps pass through intermediate values, and these must not show where the mask is
        // clear. Working on a copy keeps the destination untouched until the final blit.
        EngBitmap copy = makeEngBitmap(w, h, dst->iBitmapFormat);
        RECTL whole{0, 0, w, h};
        POINTL at{cut.left, cut.top}, zero{0, 0};
        if (!copy || !EngBitBlt(copy.get(), dst, nullptr, nullptr, nullptr, &whole, &at, nullptr,
                                nullptr, nullptr, 0xCCCC)) {
            return false;
        }
        BOOL last = TRUE;
        // No clip is passed, since the copy has its own coordinates. The page position moves with
        // the corner of the area for the same reason, and the source point already belongs to that
        // corner.
        if (!runSteps(steps, copy.get(), nullptr, whole,
                      POINTL{page.x + cut.left, page.y + cut.top}, pattern.get(), src, xlate, sp,
                      last)) {
            return false;
        }
        // 0xAACC copies the finished pixels where the mask is set and keeps the destination where
        // it is clear. The clip is applied here, and no colour translation is needed between two
        // surfaces of one format.
        result = EngBitBlt(dst, copy.get(), mask, clip, nullptr, &cut, &zero, &mp, nullptr, nullptr,
                           0xAACC);
        return result != FALSE;
    }
    // Without a mask to decide, the steps work on the destination itself, under the call's clip.
    BOOL last = TRUE;
    if (!runSteps(steps, dst, clip, cut, page, pattern.get(), src, xlate, sp, last)) {
        return false;
    }
    result = last;
    return true;
}

// On a 1-bit band: the source halftoned into a 1-bit copy, then the raster operation with it.
BOOL halftoneRopBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                    RECTL r, POINTL srcAt, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin,
                    ROP4 rop4) {
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    // `saved` keeps the destination's pixels while the destination serves as the place to halftone
    // in, and `toned` takes the halftoned source from there. The rectangle has to lie within the
    // destination, which the caller sees to by cutting it first.
    EngBitmap saved = makeEngBitmap(w, h, BMF_1BPP), toned = makeEngBitmap(w, h, BMF_1BPP);
    if (!saved || !toned) {
        return FALSE;
    }
    // The source rectangle has the size of the target, so the stretch call scales nothing and is
    // used for its conversion to halftone. The caller's source point is the one that belongs to
    // the corner of the cut rectangle.
    RECTL whole{0, 0, w, h}, srcRect{srcAt.x, srcAt.y, srcAt.x + w, srcAt.y + h};
    POINTL at{r.left, r.top}, zero{0, 0};
    EngBitBlt(saved.get(), dst, nullptr, nullptr, nullptr, &whole, &at, nullptr, nullptr, nullptr,
              0xCCCC);
    // Halftoning runs without mask and clip, over the whole rectangle. The halftone's origin is
    // fixed at the surface's (0, 0) and not at the rectangle, so neighbouring blits in a band
    // share one dot grid.
    if (!EngStretchBlt(dst, src, nullptr, nullptr, xlate, nullptr, &zero, &r, &srcRect, nullptr,
                       4 /* HALFTONE */)) {
        return FALSE;
    }
    EngBitBlt(toned.get(), dst, nullptr, nullptr, nullptr, &whole, &at, nullptr, nullptr, nullptr,
              0xCCCC);
    // The old pixels must be back before the raster operation runs, because it may combine them
    // with the source, and because the halftone also covered pixels outside the mask and clip.
    EngBitBlt(dst, saved.get(), nullptr, nullptr, nullptr, &r, &zero, nullptr, nullptr, nullptr,
              0xCCCC);
    // The halftoned copy now stands in for the source, read from its corner. Its colours were
    // translated during the stretch, so the translation is not passed a second time.
    return EngBitBlt(dst, toned.get(), mask, clip, nullptr, &r, &zero, maskPoint, brush,
                     brushOrigin, rop4);
}

} // namespace

// Returns the zero-terminated row for a raster code. It points into a constant table and is not to
// be freed. The row is empty for codes with two equal hex digits, such as 0xCC or 0x55: their
// result does not depend on the pattern, so there is nothing to emulate.
const std::uint16_t* patternRopSteps(BYTE rop) {
    return kSteps[rop];
}

// Patterns grow with the resolution so that they keep about the same size on paper: 300 dpi gives
// 2, 600 gives 4 and 1200 gives 8. The division rounds down, and 100 dpi would give 0, hence the
// minimum of 1. A print quality that is zero or negative is not a resolution in dpi and gets 4.
int brushScale(const PDEV& p) {
    const LONG dpi = p.devmode.pub.dmPrintQuality;
    return dpi > 0 ? std::max<int>(1, int(dpi * 4 / 600)) : 4;
}

// Records the kind, the size and any enlarged mask of a brush in memory attached to the brush,
// where rasterBitBlt finds them again. The pattern's pixels are not stored: buildPatternSurface
// has the engine draw them from the brush when they are needed.
BOOL rasterRealizeBrush(PDEV& p, BRUSHOBJ* brush, SURFOBJ*, SURFOBJ* pattern, SURFOBJ* mask,
                        ULONG hatch) {
    if (!brush || !pattern) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RasterBrush rb{};
    rb.width = pattern->sizlBitmap.cx;
    rb.height = pattern->sizlBitmap.cy;
    // The order of the tests matters little, as `hatch` is unsigned: values with the top bit set
    // are large here and are caught by the signed test that follows. Those brushes are recorded as
    // 32 x 32, whatever the size of the pattern surface.
    if (hatch < HS_DDI_MAX) {
        rb.kind = RASTER_BRUSH_HATCH;
    } else if (LONG(hatch) < 0) {
        rb.kind = RASTER_BRUSH_ENGINE;
        rb.width = rb.height = 32;
    } else {
        rb.kind = RASTER_BRUSH_PATTERN;
    }
    // Besides refusing unusable brushes, this protects later divisions: tile divides by the
    // enlarged size, and rasterBitBlt takes the band position modulo the width and height.
    if (rb.width <= 0 || rb.height <= 0 || rb.width > 4096 || rb.height > 4096) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A pattern's mask, enlarged as the pattern will be.
    EngBitmap big;
    if (rb.kind == RASTER_BRUSH_PATTERN && mask && mask->pvScan0) {
        // With bit 2 of flRasterHooks set, rasterBitBlt does not emulate patterns, so the mask
        // keeps its own size.
        const LONG b = (p.flRasterHooks & 2) ? 1 : brushScale(p);
        big = makeEngBitmap(mask->sizlBitmap.cx * b, mask->sizlBitmap.cy * b, BMF_1BPP);
        RECTL from{0, 0, mask->sizlBitmap.cx, mask->sizlBitmap.cy};
        RECTL to{0, 0, from.right * b, from.bottom * b};
        if (big && EngStretchBlt(big.get(), mask, nullptr, nullptr, nullptr, nullptr, nullptr, &to,
                                 &from, nullptr, 2 /* WHITEONBLACK */)) {
            rb.maskRowBytes = LONG(std::abs(big->lDelta));
            rb.maskSize = rb.maskRowBytes * big->sizlBitmap.cy;
        } else {
            // A mask that could not be enlarged is dropped and the brush is realized without it.
            // maskSize is then still 0, which emulatePattern reads as no mask.
            big.reset();
        }
    }
    // One allocation holds the record and, right behind it, the mask bits. The engine owns it
    // together with the brush, so the driver does not free it.
    auto* out = static_cast<BYTE*>(
        BRUSHOBJ_pvAllocRbrush(brush, ULONG(sizeof(RasterBrush) + std::size_t(rb.maskSize))));
    if (!out) {
        return FALSE;
    }
    if (big) {
        rb.maskBits = out + sizeof(RasterBrush);
        // Rows are copied one at a time from the topmost, following the signed row stride. The
        // stored mask is thus top-down with a positive stride, whichever way the bitmap lies in
        // memory.
        for (LONG y = 0; y < big->sizlBitmap.cy; ++y) {
            std::memcpy(rb.maskBits + std::size_t(y) * std::size_t(rb.maskRowBytes),
                        static_cast<const BYTE*>(big->pvScan0) + std::ptrdiff_t(y) * big->lDelta,
                        std::size_t(rb.maskRowBytes));
        }
    }
    // The record is copied last because maskBits is set only once the allocation's address is
    // known.
    std::memcpy(out, &rb, sizeof rb);
    return TRUE;
}

// Tries the special routes first and ends with the engine's own blit. Brushes that are not solid
// go by their recorded kind; after that, bit 0x10000000 of flRasterHooks selects the halftoning
// routes. A pattern emulation that did not succeed falls through to these later routes.
BOOL rasterBitBlt(PDEV& p, SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip,
                  XLATEOBJ* xlate, RECTL* dstRect, POINTL* srcPoint, POINTL* maskPoint,
                  BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4) {
    if (!dstRect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const BYTE low = BYTE(rop4);
    // The engine sets iSolidColor to 0xFFFFFFFF for a brush that is not one plain colour. Solid
    // brushes need no tiling or alignment and skip the whole block below.
    const bool patternBrush = brush && brush->iSolidColor == 0xFFFFFFFF;
    const POINTL sp = srcPoint ? *srcPoint : POINTL{0, 0};
    // An empty step row means that the foreground operation ignores the pattern, so the brush need
    // not even be realized for it.
    if (patternBrush && !(p.flRasterHooks & 2) && kSteps[low][0]) {
        if (const auto* rb = static_cast<const RasterBrush*>(BRUSHOBJ_pvGetRbrush(brush))) {
            if (rb->kind == RASTER_BRUSH_HATCH) {
                // The hatch lines up across bands.
                POINTL origin{rb->width - p.bandLeft % rb->width,
                              rb->height - p.bandTop % rb->height};
                // With a hatch 8 rows high and a band starting at page row 100, the origin is 8 -
                // 4 = 4. Band row 4 is page row 104, a multiple of 8, so the hatch starts there
                // just as it does at the top of the page.
                return EngBitBlt(dst, src, mask, clip, xlate, dstRect, srcPoint, maskPoint, brush,
                                 &origin, rop4);
            }
            if (rb->kind == RASTER_BRUSH_ENGINE) {
                return EngBitBlt(dst, src, mask, clip, xlate, dstRect, srcPoint, maskPoint, brush,
                                 brushOrigin, rop4);
            }
            BOOL result = FALSE;
            if (emulatePattern(p, dst, src, mask, clip, xlate, *dstRect, sp, maskPoint, brush, *rb,
                               rop4, result) &&
                result) {
                return result;
            }
        }
    }
    if (p.flRasterHooks & 0x10000000) {
        const LONG w = dstRect->right - dstRect->left, h = dstRect->bottom - dstRect->top;
        if (rop4 == 0xCCCC || rop4 == 0xCCAA) {
            // The source rectangle is as large as the destination's, so nothing is scaled.
            // EngStretchBlt is used because it takes a halftone mode, which EngBitBlt has no
            // parameter for.
            RECTL s{sp.x, sp.y, sp.x + w, sp.y + h};
            POINTL zero{0, 0};
            return EngStretchBlt(dst, src, mask, clip, xlate, nullptr, &zero, dstRect, &s,
                                 maskPoint, 4 /* HALFTONE */);
        }
        // This route is for operations in which either half reads the source, with a source of
        // more than one bit that is read from its corner. Other calls go to the engine's blit at
        // the end.
        if ((usesSource(low) || usesSource(BYTE(rop4 >> 8))) && src &&
            src->iBitmapFormat != BMF_1BPP && sp.x == 0 && sp.y == 0) {
            // halftoneRopBlt copies the rectangle to bitmaps of its size and back, so the
            // rectangle is cut to the surface here. A left edge of -30 becomes 0 and the source is
            // then read from column 30. The caller's rectangle stays unchanged, as a copy is cut.
            RECTL r = *dstRect;
            POINTL moved{0, 0};
            if (r.left < 0) {
                moved.x = -r.left;
                r.left = 0;
            }
            if (r.top < 0) {
                moved.y = -r.top;
                r.top = 0;
            }
            r.right = std::min(r.right, dst->sizlBitmap.cx);
            r.bottom = std::min(r.bottom, dst->sizlBitmap.cy);
            if (r.left >= r.right || r.top >= r.bottom) {
                // A rectangle wholly outside the band is a success with nothing drawn, not an
                // error.
                return TRUE;
            }
            return halftoneRopBlt(dst, src, mask, clip, xlate, r, moved, maskPoint, brush,
                                  brushOrigin, rop4);
        }
    }
    // A brush that is not solid is anchored at the band's own corner here, in place of the
    // caller's origin. Solid brushes, and calls without a brush, pass the caller's origin on.
    POINTL zero{0, 0};
    return EngBitBlt(dst, src, mask, clip, xlate, dstRect, srcPoint, maskPoint, brush,
                     patternBrush ? &zero : brushOrigin, rop4);
}

} // namespace orvia::rendercore
