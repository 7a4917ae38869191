// State commands of the device surface: raster operation, transparency, colour, pen, brush,
// fill rule and line attributes, each written only when the device does not have it already.
#include "driver/rendercore/vector.h"

#include "platform/ddi/engine.h"

#include <bit>
#include <cmath>
#include <cstdlib>

namespace orvia::rendercore {

// Sends the bit pattern of the float, not a converted number: 1.0f goes out as 0x3F800000.
Tokens& Tokens::real32(float v) {
    return tag(0xC5).le32(std::bit_cast<std::uint32_t>(v));
}

// An empty list succeeds without a write, so the setters can collect what changed and call this
// even when nothing did.
bool Tokens::send(PDEV& p) {
    return m_bytes.empty() || writeSpoolData(p, m_bytes.data(), m_bytes.size());
}

// Makes the cache match a device whose state has started afresh. 255 and -1 are values that
// setLineAttributes does not produce, so the next geometric pen sends its join and cap, and its
// miter limit if the join is mitred. Clearing chars.valid forces the font and character attributes
// out again.
void resetGraphicsState(PDEV& p) {
    GraphicsStateCache& g = p.gs;
    g.flSources = WORD((g.flSources & ~0xFFFu) | SRC_CLIP_PAGE);
    g.bLineJoin = 255;
    g.bLineCap = 255;
    g.lMiterLimit = -1;
    g.lPenWidth = 0;
    g.ulClipId = 0;
    // 252 is taken as already in force, so a setRop with 252 right after a reset writes nothing.
    g.ulRop = 252;
    p.chars.valid = 0;
    p.patterns = PatternCycle{};
    p.brushCounter = 1;
}

// Widens a two-operand pen operation to the ternary code that combines pattern and destination.
// The mask brings 16 to entry 0: operation 16 gives 0xFF, and 13, copy pen, gives 0xF0.
BYTE rop2ToRop3(unsigned rop2) {
    static constexpr BYTE kTable[16] = {0xFF, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A,
                                        0x5F, 0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA};
    return kTable[rop2 & 0xF];
}

// Rewrites an operation on the pattern as the same operation on the source: 0xF0 becomes 0xCC and
// 0x5A becomes 0x66. Codes in kSame stay as they are and still count as convertible. Others come
// back unchanged with convertible false, so the flag is the way to tell the two apart. The pointer
// may be null.
BYTE patternRopToSourceRop(BYTE rop, bool* convertible) {
    static constexpr std::pair<BYTE, BYTE> kMap[] = {
        {0x05, 0x11}, {0x0A, 0x22}, {0x0F, 0x33}, {0x50, 0x44}, {0x5A, 0x66}, {0x5F, 0x77},
        {0xA0, 0x88}, {0xA5, 0x99}, {0xAF, 0xBB}, {0xF0, 0xCC}, {0xF5, 0xDD}, {0xFA, 0xEE}};
    static constexpr BYTE kSame[] = {0x03, 0x0C, 0x30, 0x3C, 0x3F, 0xC0, 0xC3, 0xCF, 0xF3, 0xFC};
    bool ok = false;
    BYTE out = rop;
    for (auto [from, to] : kMap) {
        if (from == rop) {
            out = to;
            ok = true;
        }
    }
    for (BYTE s : kSame) {
        ok = ok || s == rop;
    }
    if (convertible) {
        *convertible = ok;
    }
    return out;
}

// Length of the vector, rounded up to a whole number without floating point. For 3 and 4 it starts
// at r = 4 with square 16, and one step brings the square to 25 and r to 5. For 1 and 1 the result
// is 2.
LONG integerHypot(LONG a, LONG b) {
    // 64 bits are needed because the square of 50000 already exceeds a LONG.
    std::int64_t x = std::llabs(a), y = std::llabs(b);
    if (x == 0) {
        return LONG(y);
    }
    if (y == 0) {
        return LONG(x);
    }
    std::int64_t r = std::max(x, y), lo = std::min(x, y);
    std::int64_t sq = r * r, want = r * r + lo * lo;
    while (sq < want) {
        // The next square follows from the last, (r + 1)² = r² + 2r + 1, so r has to be raised
        // after this line and not before.
        sq += 2 * r + 1;
        ++r;
    }
    return LONG(r);
}

// Scales a length by the size of the transformed vertical unit vector. One direction is enough
// when conformal holds; otherwise the result fits the vertical direction alone. A null transform
// leaves the scale at 1.
LONG transformLength(XFORMOBJ* xform, float length) {
    FLOATOBJ_XFORM m{1, 0, 0, 1, 0, 0};
    if (xform) {
        XFORMOBJ_iGetFloatObjXform(xform, &m);
    }
    // (0, 10000) minus (0, 0) through the matrix.
    LONG dx = LONG(std::lround(m.eM21 * 10000.0));
    LONG dy = LONG(std::lround(m.eM22 * 10000.0));
    double l = integerHypot(dx, dy);
    // l carries a factor of 10000, and adding 5000 rounds to the nearest unit: a length of 2.4 at
    // scale 1 gives 29000, hence 2.
    return LONG((l * length + 5000.0) * 0.0001);
}

bool setTransparency(PDEV& p, WORD paint, WORD source) {
    Tokens t;
    if (p.gs.wPaintTxMode != paint) {
        t.ubyte(paint).attr(0x2D).op(0x78);
        p.gs.wPaintTxMode = paint;
    }
    if (p.gs.wSourceTxMode != source) {
        t.ubyte(source).attr(0x2D).op(0x7C);
        p.gs.wSourceTxMode = source;
    }
    return t.send(p);
}

bool setRop(PDEV& p, BYTE rop) {
    if (p.gs.ulRop == rop) {
        return true;
    }
    p.gs.ulRop = rop;
    return Tokens().ubyte(rop).attr(0x2C).op(0x7B).send(p);
}

// Weighted mean of the three channels, with red in the low byte. With weights 30, 59 and 11, pure
// red gives 7650 / 100 = 76. Weights that add up to zero give 0 and avoid the division.
BYTE grayOf(const PDEV& p, DWORD color) {
    int wr = p.awGreyWeights[0], wg = p.awGreyWeights[1], wb = p.awGreyWeights[2];
    int sum = wr + wg + wb;
    if (sum == 0) {
        return 0;
    }
    int r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    return BYTE(std::clamp((wr * r + wg * g + wb * b) / sum, 0, 255));
}

namespace {

// Adds the colour operand alone; the caller appends the operator that makes it the pen or the
// brush. Colour output takes three bytes, other output one grey level.
void colorTokens(const PDEV& p, Tokens& t, DWORD color) {
    if (isColorOutput(p)) {
        t.tag(0xC8)
            .ubyte(3)
            .byte(color & 0xFF)
            .byte((color >> 8) & 0xFF)
            .byte((color >> 16) & 0xFF);
        t.attr(0x0B);
    } else {
        t.ubyte(grayOf(p, color)).attr(0x09);
    }
}

} // namespace

bool writeColor(PDEV& p, DWORD color) {
    Tokens t;
    colorTokens(p, t, color);
    return t.send(p);
}

bool setNullPen(PDEV& p) {
    if ((p.gs.flSources & SRC_PEN_MASK) == SRC_PEN_NULL) {
        return true;
    }
    p.gs.flSources = WORD((p.gs.flSources & ~SRC_PEN_MASK) | SRC_PEN_NULL);
    return Tokens().ubyte(0).attr(0x05).op(0x79).send(p);
}

bool setNullBrush(PDEV& p) {
    if ((p.gs.flSources & SRC_BRUSH_MASK) == SRC_BRUSH_NULL) {
        return true;
    }
    p.gs.flSources = WORD((p.gs.flSources & ~SRC_BRUSH_MASK) | SRC_BRUSH_NULL);
    return Tokens().ubyte(0).attr(0x04).op(0x63).send(p);
}

bool setPenColor(PDEV& p, DWORD color) {
    // The colour counts only while the pen is solid: setNullPen leaves crPen untouched, so an
    // equal colour alone does not prove that the device still has it.
    if ((p.gs.flSources & SRC_PEN_MASK) == SRC_PEN_SOLID && p.gs.crPen == color) {
        return true;
    }
    Tokens t;
    colorTokens(p, t, color);
    t.op(0x79);
    if (!t.send(p)) {
        return false;
    }
    // The cache changes after the write has succeeded, so a failed write is repeated at the next
    // call.
    p.gs.crPen = color;
    p.gs.flSources = WORD((p.gs.flSources & ~SRC_PEN_MASK) | SRC_PEN_SOLID);
    return true;
}

bool selectSolidBrush(PDEV& p, DWORD color) {
    if ((p.gs.flSources & SRC_BRUSH_MASK) == SRC_BRUSH_SOLID && p.gs.crBrush == color) {
        return true;
    }
    Tokens t;
    colorTokens(p, t, color);
    t.op(0x63);
    if (!t.send(p)) {
        return false;
    }
    p.gs.crBrush = color;
    p.gs.flSources = WORD((p.gs.flSources & ~SRC_BRUSH_MASK) | SRC_BRUSH_SOLID);
    return true;
}

bool setFillRule(PDEV& p, FLONG options) {
    BYTE v = (options & FP_WINDINGMODE) ? 0 : 1;
    if (p.gs.bFillRule == v) {
        return true;
    }
    p.gs.bFillRule = v;
    return Tokens().ubyte(v).attr(0x46).op(0x6E).send(p);
}

// Collects the changes of join, cap, miter limit, width and dashes and sends them in one write.
// Geometric pens give lengths as floats in world units, cosmetic pens as integers, so the two
// kinds are read differently throughout.
bool setLineAttributes(PDEV& p, XFORMOBJ* xform, const LINEATTRS& line) {
    Tokens t;
    LONG width;
    const bool geometric = line.fl & LA_GEOMETRIC;
    if (geometric) {
        BYTE join = line.iJoin == JOIN_ROUND ? 1 : line.iJoin == JOIN_BEVEL ? 2 : 0;
        BYTE cap = line.iEndCap == ENDCAP_ROUND ? 1 : line.iEndCap == ENDCAP_SQUARE ? 2 : 0;
        if (p.gs.bLineJoin != join) {
            t.ubyte(join).attr(0x48).op(0x72);
            p.gs.bLineJoin = join;
        }
        if (p.gs.bLineCap != cap) {
            t.ubyte(cap).attr(0x47).op(0x71);
            p.gs.bLineCap = cap;
        }
        // The miter limit matters to mitred joins only. Infinity and NaN become 0, because a NaN
        // would pass through the clamp and has no integer value.
        if (join == 0) {
            float miter = std::bit_cast<float>(line.eMiterLimit);
            LONG m = std::isfinite(miter) ? LONG(std::clamp(miter, 0.0f, 65535.0f)) : 0;
            if (p.gs.lMiterLimit != m) {
                t.uint16(unsigned(m)).attr(0x49).op(0x73);
                p.gs.lMiterLimit = m;
            }
        }
        width = transformLength(xform, std::bit_cast<float>(line.elWidth.l));
    } else {
        if (p.gs.bLineJoin != 3) {
            t.ubyte(3).attr(0x48).op(0x72);
            p.gs.bLineJoin = 3;
        }
        width = line.elWidth.l;
    }
    if (width != p.gs.lPenWidth) {
        // The device gets at least 1, while the cache keeps the width that was asked for, since
        // that is what the next call compares.
        t.uint16(unsigned(std::clamp<LONG>(width, 1, 65535))).attr(0x4B).op(0x7A);
        p.gs.lPenWidth = width;
    }
    if (line.cstyle > 0 && line.pstyle) {
        std::vector<LONG> lengths;
        if (geometric) {
            for (ULONG i = 0; i < line.cstyle; ++i) {
                float f = std::bit_cast<float>(line.pstyle[i].l);
                lengths.push_back(xform ? transformLength(xform, f) : LONG(f));
            }
        } else {
            // A cosmetic style has no device size of its own, so the pattern is stretched to a
            // fixed total that depends on the resolution. At 600 the total is about 189 units: a
            // style of 3 and 1 becomes 141 and 47. A style that adds up to zero gets lengths of 1.
            double sum = 0;
            for (ULONG i = 0; i < line.cstyle; ++i) {
                sum += line.pstyle[i].l;
            }
            // dmPrintQuality may hold a negative quality constant instead of a resolution; 600
            // then stands in.
            double dpi = p.devmode.pub.dmPrintQuality > 0 ? p.devmode.pub.dmPrintQuality : 600;
            for (ULONG i = 0; i < line.cstyle; ++i) {
                lengths.push_back(sum > 0 ? LONG(line.pstyle[i].l * (dpi * 8 * 0.03937008 / sum))
                                          : 1);
            }
        }
        t.tag(0xC9).uint16(unsigned(lengths.size()));
        for (LONG l : lengths) {
            t.le16(unsigned(std::clamp<LONG>(l, 1, 65535)));
        }
        t.attr(0x4A).op(0x70);
        // Dash lengths are not cached and go out with each styled pen. The flag records that a
        // pattern is in force, so the next plain pen knows it has to end it.
        p.gs.flSources |= SRC_DASHED;
    } else if (p.gs.flSources & SRC_DASHED) {
        t.ubyte(0).attr(0x4E).op(0x70);
        p.gs.flSources &= WORD(~SRC_DASHED);
    }
    return t.send(p);
}

} // namespace orvia::rendercore
