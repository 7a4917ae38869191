// Text as glyph images: each glyph's 1-bit image from the engine, cut to the clip, sent as a
// one-bit image (white and black, white left transparent) at its place, so that the brush's
// colour paints the ink.
#include "driver/rendercore/vector_text.h"

#include "platform/ddi/engine.h"

#include <algorithm>

namespace orvia::rendercore {

namespace {

// One glyph; false when it has no image or nothing of it is on the page.
bool writeGlyphImage(PDEV& p, FONTOBJ* font, const GLYPHPOS& gp, const RECTL& bounds) {
    HGLYPH hg = gp.hg;
    void* out = nullptr;
    if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &hg, &out) != 1 || !out) {
        return false;
    }
    const GLYPHBITS* gb = static_cast<const GLYPHDATA*>(out)->gdf.pgb;
    if (!gb || gb->sizlBitmap.cx <= 0 || gb->sizlBitmap.cy <= 0) {
        return false;
    }
    const LONG gw = gb->sizlBitmap.cx, gh = gb->sizlBitmap.cy;
    const LONG left = gp.ptl.x + gb->ptlOrigin.x, top = gp.ptl.y + gb->ptlOrigin.y;
    const RECTL cut{std::max(left, bounds.left), std::max(top, bounds.top),
                    std::min(left + gw, bounds.right), std::min(top + gh, bounds.bottom)};
    if (cut.left >= cut.right || cut.top >= cut.bottom || cut.right - cut.left > 65535 ||
        cut.bottom - cut.top > 65535) {
        return false;
    }
    const RECTL& a = p.rclBandArea;
    if ((a.left || a.top || a.right || a.bottom) &&
        (cut.left > a.right || cut.right < a.left || cut.top > a.bottom || cut.bottom < a.top)) {
        return false;
    }
    const LONG w = cut.right - cut.left, h = cut.bottom - cut.top;
    const std::size_t srcRow = (std::size_t(gw) + 7) / 8;
    const std::size_t rowBytes = (std::size_t(w) + 31) / 32 * 4;
    const bool delta = p.dwLanguageVersion == 0x20001;
    std::vector<BYTE> rows, row(rowBytes), seed(rowBytes, 0);
    for (LONG y = 0; y < h; ++y) {
        const BYTE* in = gb->aj + std::size_t(cut.top - top + y) * srcRow;
        std::fill(row.begin(), row.end(), 0);
        // The row from the cut's first pixel on, bits past its width clear.
        for (LONG x = 0; x < w; ++x) {
            const LONG sx = cut.left - left + x;
            if ((in[sx >> 3] >> (7 - (sx & 7))) & 1) {
                row[std::size_t(x) >> 3] |= BYTE(0x80 >> (x & 7));
            }
        }
        std::vector<BYTE> coded = delta ? deltaRow(row, seed) : packBits(row);
        rows.insert(rows.end(), coded.begin(), coded.end());
    }
    if (!writeCursorPosition(p, cut.left, cut.top)) {
        return false;
    }
    Tokens t;
    t.ubyte(1).attr(0x64).ubyte(0).attr(0x62);
    t.uint16(unsigned(w)).attr(0x6C).uint16(unsigned(h)).attr(0x6B);
    t.tag(0xD1).le16(unsigned(w)).le16(unsigned(h)).attr(0x67).op(0xB0);
    t.uint16(0).attr(0x6D).uint16(unsigned(h)).attr(0x63).ubyte(delta ? 3 : 1).attr(0x65);
    t.op(0xB1).embedded(rows).op(0xB2);
    return t.send(p);
}

} // namespace

bool drawGlyphImages(PDEV& p, FONTOBJ* font, const GLYPHPOS* gp, ULONG count, CLIPOBJ* clip) {
    RECTL bounds{0, 0, 65535, 65535};
    if (clip && clip->iDComplexity != DC_TRIVIAL) {
        bounds = clip->rclBounds;
    }
    for (ULONG i = 0; i < count; ++i) {
        if (p.flState & STATE_ABORTED) {
            return false;
        }
        writeGlyphImage(p, font, gp[i], bounds); // a glyph without ink writes nothing
    }
    return !(p.flState & STATE_ABORTED);
}

} // namespace orvia::rendercore
