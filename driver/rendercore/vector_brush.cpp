// Pattern brushes on the device surface: the realization the engine keeps in the brush, and
// its download as a raster pattern (ids 10 to 19 in turn within a page) that fills then use.
#include "driver/rendercore/blt_ops.h"

#include "platform/base/errors.h"
#include "platform/ddi/engine.h"
#include "platform/ddi/engine_objects.h"

#include <algorithm>

namespace orvia::rendercore {

namespace {

// Turns a brush pattern into a DeviceBrush record that the engine keeps with the brush, and later
// sends that record to the device as a raster pattern. vecRealizeBrush lays out header, bits and
// palette in one allocation; selectFillBrush fetches the record when a fill needs it and passes it
// to downloadBrushPattern. The two sides share the record's layout, so offsets and row padding
// must change in both together. Pattern ids come from a slot counter in the PDEV, and each
// selection of a pattern brush downloads it again.
constexpr WORD kHatch[6][16] = {
    {0, 0, 0, 0, 0, 0, 0, 0xFFFF, 0xFFFF, 0, 0, 0, 0, 0, 0, 0},
    {0x0180, 0x0180, 0x0180, 0x0180, 0x0180, 0x0180, 0x0180, 0x0180, 0x0180, 0x0180, 0x0180, 0x0180,
     0x0180, 0x0180, 0x0180, 0x0180},
    {0xC000, 0x6000, 0x3000, 0x1800, 0x0C00, 0x0600, 0x0300, 0x0180, 0x00C0, 0x0060, 0x0030, 0x0018,
     0x000C, 0x0006, 0x0003, 0x8001},
    {0x0003, 0x0006, 0x000C, 0x0018, 0x0030, 0x0060, 0x00C0, 0x0180, 0x0300, 0x0600, 0x0C00, 0x1800,
     0x3000, 0x6000, 0xC000, 0x8001},
    {0x0180, 0x0180, 0x0180, 0x0180, 0x0180, 0x0180, 0x0180, 0xFFFF, 0xFFFF, 0x0180, 0x0180, 0x0180,
     0x0180, 0x0180, 0x0180, 0x0180},
    {0xC003, 0x6006, 0x300C, 0x1818, 0x0C30, 0x0660, 0x03C0, 0x0180, 0x03C0, 0x0660, 0x0C30, 0x1818,
     0x300C, 0x6006, 0xC003, 0x8001},
};

int bitsPerPixelOf(int format) {
    return format == 1 ? 1 : format == 2 ? 4 : format == 3 ? 8 : 24;
}

// Bytes of a device pattern row: 4-byte aligned.
std::size_t deviceRowBytes(const DeviceBrush& b, bool colour) {
    std::size_t w = std::size_t(b.width);
    switch (b.format) {
    case 1:
        return (w + 31) / 32 * 4;
    case 2:
        return (w + 7) / 8 * 4;
    case 3:
        return (w + 3) / 4 * 4;
    default:
        return colour ? (3 * w + 3) / 4 * 4 : (w + 3) / 4 * 4;
    }
}

} // namespace

// The row size in the stored record, rounded up to 2 bytes; five 4-bit pixels fill 3 bytes and
// take 4. Realization and download both step through the bits by it.
int DeviceBrush::rowBytes() const {
    int w = width;
    switch (format) {
    case 1:
        return (w + 15) / 16 * 2;
    case 2:
        return (w + 3) / 4 * 2;
    case 3:
        return (w + 1) / 2 * 2;
    default:
        return (3 * w + 1) / 2 * 2;
    }
}

BOOL vecRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                     XLATEOBJ* xlate, ULONG hatch) {
    PDEV* p = pdevOf(target);
    if (!p || !brush || !pattern) {
        return FALSE;
    }
    if (p->bRaster) {
        return rasterRealizeBrush(*p, brush, target, pattern, mask, hatch);
    }
    DeviceBrush h{};
    // Values 0 to 5 pick a row of kHatch and the pattern surface's bits are not read; any other
    // value means the surface is the pattern.
    const bool isHatch = hatch < 6;
    ULONG fmt = pattern->iBitmapFormat;
    if (isHatch) {
        h.width = h.height = 16;
        h.format = 1;
        h.paletteCount = 2;
    } else {
        if (fmt < BMF_1BPP || fmt > BMF_32BPP || !pattern->pvScan0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        h.width = pattern->sizlBitmap.cx;
        h.height = pattern->sizlBitmap.cy;
        // 16, 24 and 32-bit patterns are all stored as 24-bit RGB; the smaller formats keep their
        // number and their packed pixels.
        h.format = fmt >= BMF_16BPP ? 5 : int(fmt);
        h.paletteCount =
            fmt <= BMF_8BPP && xlate && (xlate->flXlate & XO_TABLE) ? int(xlate->cEntries) : 0;
        // The limit also keeps the int sizes below in range: 4096 by 4096 at 3 bytes a pixel is
        // about 50 million bytes.
        if (h.width <= 0 || h.height <= 0 || h.width > 4096 || h.height > 4096) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    h.paletteCount = std::min(h.paletteCount, 256);
    h.hatchStyle = int(hatch);
    h.bitsSize = h.rowBytes() * h.height;
    // The bits start at kDeviceBrushHeader (48), not at the struct's own 44 bytes. A hatch has 16
    // rows of 2 bytes, so its palette starts at 80 and the record takes 88 bytes.
    h.paletteOffset = kDeviceBrushHeader + h.bitsSize;
    h.id = int(p->brushCounter++);
    // Height and width are stored high byte first, unlike the little-endian values in Tokens; both
    // fit because they are at most 4096.
    const BYTE preset[8] = {
        0, 0, 1, 0, BYTE(h.height >> 8), BYTE(h.height), BYTE(h.width >> 8), BYTE(h.width)};
    std::copy(std::begin(preset), std::end(preset), h.preset);
    ULONG size = ULONG(h.paletteOffset + 4 * h.paletteCount);
    auto* b = static_cast<DeviceBrush*>(BRUSHOBJ_pvAllocRbrush(brush, size));
    if (!b) {
        return FALSE;
    }
    *b = h;
    BYTE* bits = reinterpret_cast<BYTE*>(b) + kDeviceBrushHeader;
    auto* palette = reinterpret_cast<DWORD*>(reinterpret_cast<BYTE*>(b) + h.paletteOffset);
    const std::size_t rb = std::size_t(h.rowBytes());
    if (isHatch) {
        for (int y = 0; y < 16; ++y) {
            // The leftmost pixel is the highest bit, so the high byte goes first. The diagonals
            // end in 0x8001, which joins the line across the edges of neighbouring tiles.
            bits[std::size_t(y) * rb] = BYTE(kHatch[hatch][y] >> 8);
            bits[std::size_t(y) * rb + 1] = BYTE(kHatch[hatch][y]);
        }
        // The line colour is entry 1 of the engine's translation, the background entry 0.
        palette[0] =
            xlate && xlate->pulXlate && xlate->cEntries > 0 ? xlate->pulXlate[0] : 0xFFFFFF;
        palette[1] = xlate && xlate->pulXlate && xlate->cEntries > 1 ? xlate->pulXlate[1] : 0;
    } else {
        const BYTE* src = static_cast<const BYTE*>(pattern->pvScan0);
        for (int y = 0; y < h.height; ++y) {
            // lDelta is negative for a bottom-up bitmap, so the row offset is computed as a signed
            // value from the top row.
            const BYTE* in = src + std::ptrdiff_t(y) * pattern->lDelta;
            BYTE* out = bits + std::size_t(y) * rb;
            if (h.format == 5) {
                for (int x = 0; x < h.width; ++x) {
                    const ULONG v = ddi::readPixel(pattern, x, y); // 0x00RRGGBB
                    // Stored red, green, blue.
                    out[3 * x] = BYTE(v >> 16);
                    out[3 * x + 1] = BYTE(v >> 8);
                    out[3 * x + 2] = BYTE(v);
                }
            } else {
                std::copy(in, in + std::min<std::size_t>(rb, rowBytes(fmt, h.width)), out);
            }
        }
        for (int i = 0; i < h.paletteCount; ++i) {
            palette[i] = xlate->pulXlate[i];
        }
    }
    b->uniform = 1;
    const int bpp = bitsPerPixelOf(h.format);
    // Reads a stored pixel, highest bits first. At 4 bits, x = 3 starts at bit 12, so byte 1 is
    // shifted by 0 and its low half is taken.
    auto value = [&](int x, int y) -> unsigned {
        const BYTE* row = bits + std::size_t(y) * rb;
        if (bpp == 24) {
            return unsigned(row[3 * x] << 16 | row[3 * x + 1] << 8 | row[3 * x + 2]);
        }
        int bit = x * bpp;
        return (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
    };
    for (int y = 0; y < h.height && b->uniform; ++y) {
        for (int x = 0; x < h.width; ++x) {
            // Stored values are compared, not colours, so two palette entries of the same colour
            // still count as different. The break leaves only the inner loop; the outer one stops
            // on the cleared flag.
            if (value(x, y) != value(0, 0)) {
                b->uniform = 0;
                break;
            }
        }
    }
    return TRUE;
}

bool downloadBrushPattern(PDEV& p, const DeviceBrush& b) {
    // Ids run from 10 to 19 and then start over, so an eleventh download reuses the id of the
    // first. The record's own id plays no part here.
    DWORD id = p.patterns.patternSlot + 10;
    p.patterns.patternSlot = (p.patterns.patternSlot + 1) % 10;
    p.patterns.lastPatternId = id;
    if (b.width <= 0 || b.height <= 0) {
        return true;
    }
    const bool colour = isColorOutput(p);
    const std::size_t rowOut = deviceRowBytes(b, colour);
    LONG dpi = p.devmode.pub.dmPrintQuality > 0 ? p.devmode.pub.dmPrintQuality : 600;
    LONG k;
    const DRVPRIVATE& pr = p.devmode.p();
    if ((pr.dwCaps2 & (1u << 29)) && pr.wFinePatterns) {
        k = 1;
    } else if (b.format == 1 && b.hatchStyle < 6) {
        // k is how many device pixels one pattern pixel covers each way. A hatch at 600 dpi gets
        // (30 + 5) / 10 = 3, so its 16 pixels cover 48; at 1200 dpi k is 6.
        k = (dpi * 30 / 600 + 5) / 10;
    } else if (b.format == 1 && b.uniform) {
        // A pattern of one value looks the same at any scale, so it is not enlarged.
        k = 1;
    } else {
        k = dpi * 4 / 600;
    }
    // Low resolutions round down to 0 (100 * 4 / 600), which would give the pattern no size.
    k = std::max<LONG>(k, 1);
    Tokens t;
    t.ubyte(b.format == 5 ? 0 : 1).attr(0x64);
    t.ubyte(b.format == 1 ? 0 : b.format == 2 ? 1 : 2).attr(0x62);
    t.uint16(unsigned(b.width)).attr(0x6C).uint16(unsigned(b.height)).attr(0x6B);
    // The size is sent in 16 bits: 4096 pixels at k = 16 make 65536, which would wrap to 0 without
    // the limit.
    t.tag(0xD1)
        .le16(unsigned(std::min<LONG>(b.width * k, 65535)))
        .le16(unsigned(std::min<LONG>(b.height * k, 65535)))
        .attr(0x67);
    t.sint16(int(id)).attr(0x69).ubyte(colour ? 0 : 1).attr(0x68);
    t.op(0xB3).uint16(0).attr(0x6D).uint16(unsigned(b.height)).attr(0x63).ubyte(0).attr(0x65);
    t.op(0xB4);
    // Zero-filled so that the bytes between the stored row's end and the longer device row are
    // defined.
    std::vector<BYTE> rows(rowOut * std::size_t(b.height), 0);
    const std::size_t rb = std::size_t(b.rowBytes());
    const BYTE* bits = reinterpret_cast<const BYTE*>(&b) + kDeviceBrushHeader;
    for (int y = 0; y < b.height; ++y) {
        const BYTE* in = bits + std::size_t(y) * rb;
        BYTE* out = rows.data() + std::size_t(y) * rowOut;
        if (b.format == 5 && !colour) {
            for (int x = 0; x < b.width; ++x) {
                // grayOf takes red in the lowest byte, so the stored red, green and blue are
                // packed in that order.
                DWORD c = DWORD(in[3 * x]) | DWORD(in[3 * x + 1]) << 8 | DWORD(in[3 * x + 2]) << 16;
                out[x] = grayOf(p, c);
            }
        } else {
            std::copy(in, in + std::min(rb, rowOut), out);
        }
    }
    t.embedded(rows);
    // The pattern's definition ends here and the same id is selected at once, so definition and
    // selection go out in one send.
    t.op(0xB5).sint16(int(id)).attr(0x08).op(0x63);
    if (!t.send(p)) {
        return false;
    }
    // Only the brush bits change, and only after a successful send, so the mirror does not claim a
    // pattern the device never received.
    p.gs.flSources = WORD((p.gs.flSources & ~SRC_BRUSH_MASK) | SRC_BRUSH_PATTERN);
    return true;
}

bool selectFillBrush(PDEV& p, BRUSHOBJ* brush, bool) {
    if (!brush) {
        return false;
    }
    if (brush->iSolidColor != 0xFFFFFFFF) {
        return selectSolidBrush(p, brush->iSolidColor);
    }
    auto* b = static_cast<const DeviceBrush*>(BRUSHOBJ_pvGetRbrush(brush));
    // vecRealizeBrush caps the palette at 256 entries, so a larger count means the record is not
    // usable.
    if (!b || b->paletteCount > 256) {
        return false;
    }
    return downloadBrushPattern(p, *b);
}

} // namespace orvia::rendercore
