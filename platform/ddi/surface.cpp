// Engine-managed surfaces and palettes: the memory a driver's bands and page bitmaps live in.
#include "platform/base/errors.h"
#include "platform/ddi/engine.h"
#include "platform/ddi/engine_objects.h"

#include <atomic>
#include <cstring>
#include <new>

namespace orvia::ddi {

namespace {
std::atomic<ULONG> g_uniq{1};
}

// The handle is the EngSurface pointer itself, so it is valid only until EngDeleteSurface, and
// nothing here detects a stale one.
EngSurface* surfaceOf(HSURF h) {
    return reinterpret_cast<EngSurface*>(h);
}

// Zero marks a format without a fixed pixel size here; EngCreateBitmap refuses such formats.
int bitsPerPixel(ULONG format) {
    switch (format) {
    case BMF_1BPP:
        return 1;
    case BMF_4BPP:
        return 4;
    case BMF_8BPP:
        return 8;
    case BMF_16BPP:
        return 16;
    case BMF_24BPP:
        return 24;
    case BMF_32BPP:
        return 32;
    default:
        return 0;
    }
}

// Gives the stored index for 1, 4 and 8 bits and 0x00RRGGBB for the deeper formats. Coordinates
// are not checked, so callers must clip first.
ULONG readPixel(const SURFOBJ* so, LONG x, LONG y) {
    // lDelta is negative for bottom-up bitmaps, so the same sum finds row y in either order.
    const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + std::ptrdiff_t(y) * so->lDelta;
    switch (so->iBitmapFormat) {
    case BMF_1BPP:
        // The leftmost pixel is the top bit: x = 10 is in byte 1, shifted right by 5.
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case BMF_4BPP:
        return (x & 1) ? row[x >> 1] & 0xF : row[x >> 1] >> 4;
    case BMF_8BPP:
        return row[x];
    case BMF_16BPP: {
        // 5-5-5: each colour widened to 8 bits, as the deeper formats hold it.
        unsigned v = unsigned(row[2 * x] | row[2 * x + 1] << 8);
        // Level 31 gives 255 and level 16 gives 131, rounded down.
        auto c = [&](int shift) { return ULONG(((v >> shift) & 0x1F) * 255 / 31); };
        return c(10) << 16 | c(5) << 8 | c(0);
    }
    case BMF_24BPP: {
        const BYTE* p = row + 3 * std::ptrdiff_t(x);
        return ULONG(p[2]) << 16 | ULONG(p[1]) << 8 | p[0];
    }
    case BMF_32BPP: {
        const BYTE* p = row + 4 * std::ptrdiff_t(x);
        return ULONG(p[2]) << 16 | ULONG(p[1]) << 8 | p[0];
    }
    default:
        return 0;
    }
}

// Turns a raw value as stored in the given format into the form readPixel returns. For 16 bits it
// runs readPixel on a one-pixel surface, so the widening exists in one place; lDelta can stay 0
// because only row 0 is read.
ULONG pixelValue(ULONG format, ULONG raw) {
    if (format == BMF_16BPP) {
        BYTE px[2] = {BYTE(raw), BYTE(raw >> 8)};
        SURFOBJ one{};
        one.pvScan0 = px;
        one.iBitmapFormat = BMF_16BPP;
        one.sizlBitmap = {1, 1};
        return readPixel(&one, 0, 0);
    }
    return bitsPerPixel(format) >= 24 ? raw & 0xFFFFFF : raw;
}

// The inverse of readPixel, taking the same kind of value and likewise not checking coordinates.
// Pixels sharing a byte keep their bits, and the fourth byte of a 32-bit pixel is left as it was.
void writePixel(SURFOBJ* so, LONG x, LONG y, ULONG v) {
    BYTE* row = static_cast<BYTE*>(so->pvScan0) + std::ptrdiff_t(y) * so->lDelta;
    switch (so->iBitmapFormat) {
    case BMF_1BPP: {
        BYTE bit = BYTE(0x80 >> (x & 7));
        row[x >> 3] = (v & 1) ? BYTE(row[x >> 3] | bit) : BYTE(row[x >> 3] & ~bit);
        break;
    }
    case BMF_4BPP:
        row[x >> 1] = (x & 1) ? BYTE((row[x >> 1] & 0xF0) | (v & 0xF))
                              : BYTE((row[x >> 1] & 0x0F) | ((v & 0xF) << 4));
        break;
    case BMF_8BPP:
        row[x] = BYTE(v);
        break;
    case BMF_16BPP: {
        // Adding 127 rounds to the nearest level, which makes up for the rounding down in
        // readPixel: level 16 is read as 131, and (131 * 31 + 127) / 255 is 16 again.
        auto c = [&](int shift) { return unsigned(((v >> shift) & 0xFF) * 31 + 127) / 255; };
        unsigned w = c(16) << 10 | c(8) << 5 | c(0);
        row[2 * x] = BYTE(w);
        row[2 * x + 1] = BYTE(w >> 8);
        break;
    }
    case BMF_24BPP:
    case BMF_32BPP: {
        BYTE* p = row + (so->iBitmapFormat == BMF_24BPP ? 3 : 4) * std::ptrdiff_t(x);
        p[0] = BYTE(v);
        p[1] = BYTE(v >> 8);
        p[2] = BYTE(v >> 16);
        break;
    }
    default:
        break;
    }
}

} // namespace orvia::ddi

using namespace orvia::ddi;

// width is the row length in bytes, not pixels; zero or less picks the default from strideOf. When
// the caller passes bits, they stay the caller's and must outlive the surface. The returned HBM is
// the same pointer as the surface's HSURF, so either can be cast to the other.
HBM EngCreateBitmap(SIZEL size, LONG width, ULONG format, FLONG flags, void* bits) {
    int bpp = bitsPerPixel(format);
    if (bpp == 0 || size.cx <= 0 || size.cy <= 0 || size.cx > 0x7FFF * 4 || size.cy > 0x7FFF * 4) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    LONG stride = width > 0 ? width : strideOf(size.cx, bpp);
    // A shorter row would let the last pixels of one row overlap the next.
    if (stride < strideOf(size.cx, bpp)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto s = new (std::nothrow) EngSurface;
    if (!s) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::size_t bytes = std::size_t(stride) * std::size_t(size.cy);
    if (!bits) {
        // calloc: a large bitmap comes zeroed from the system and takes memory only where it is
        // written (a page bitmap a driver does not use costs nothing).
        s->owned.reset(static_cast<BYTE*>((flags & BMF_NOZEROINIT) ? std::malloc(bytes)
                                                                   : std::calloc(bytes, 1)));
        if (!s->owned) {
            delete s;
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        bits = s->owned.get();
    }
    s->bpp = bpp;
    SURFOBJ& so = s->so;
    so.hsurf = reinterpret_cast<HSURF>(s);
    so.sizlBitmap = size;
    so.cjBits = ULONG(bytes);
    so.pvBits = bits;
    so.iBitmapFormat = format;
    so.iType = STYPE_BITMAP;
    so.iUniq = g_uniq++;
    if (flags & BMF_TOPDOWN) {
        so.pvScan0 = bits;
        so.lDelta = stride;
        so.fjBitmap = BMF_TOPDOWN;
    } else {
        // Row 0 is the last in memory. With a stride of 8 and 19 rows, pvScan0 is 144 bytes in and
        // row 18 lands on byte 0.
        so.pvScan0 = static_cast<BYTE*>(bits) + bytes - std::size_t(stride);
        so.lDelta = -stride;
    }
    return reinterpret_cast<HBM>(s);
}

// Only the description is kept and no pixel memory is allocated. The format is not checked, so one
// unknown to bitsPerPixel leaves bpp at 0.
HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL size, ULONG formatCompat) {
    auto s = new (std::nothrow) EngSurface;
    if (!s) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    s->bpp = bitsPerPixel(formatCompat);
    s->so.dhsurf = dhsurf;
    s->so.hsurf = reinterpret_cast<HSURF>(s);
    s->so.sizlBitmap = size;
    s->so.iBitmapFormat = formatCompat;
    s->so.iType = STYPE_DEVICE;
    // Shares its counter with the bitmaps, so the two kinds do not draw the same number until it
    // wraps.
    s->so.iUniq = g_uniq++;
    return reinterpret_cast<HSURF>(s);
}

BOOL EngDeleteSurface(HSURF surface) {
    if (!surface) {
        return FALSE;
    }
    delete surfaceOf(surface);
    return TRUE;
}

// Takes no lock and counts nothing: the SURFOBJ lives inside the EngSurface and stays valid until
// the surface is deleted, which is why unlocking is empty.
SURFOBJ* EngLockSurface(HSURF surface) {
    return surface ? &surfaceOf(surface)->so : nullptr;
}

void EngUnlockSurface(SURFOBJ*) {}

BOOL EngAssociateSurface(HSURF surface, HDEV hdev, FLONG hooks) {
    if (!surface) {
        return FALSE;
    }
    EngSurface* s = surfaceOf(surface);
    s->so.hdev = hdev;
    s->hooks = hooks;
    return TRUE;
}

BOOL EngMarkBandingSurface(HSURF surface) {
    if (!surface) {
        return FALSE;
    }
    surfaceOf(surface)->banding = true;
    return TRUE;
}

BOOL EngEraseSurface(SURFOBJ* so, RECTL* rect, ULONG color) {
    if (!so || !so->pvScan0) {
        return FALSE;
    }
    // A null rect means the whole surface. The loops cut the rectangle to the bitmap, right and
    // bottom excluded, which writePixel relies on; an empty one writes nothing and still returns
    // TRUE.
    RECTL r = rect ? *rect : RECTL{0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy};
    for (LONG y = std::max(r.top, LONG(0)); y < std::min(r.bottom, so->sizlBitmap.cy); ++y) {
        for (LONG x = std::max(r.left, LONG(0)); x < std::min(r.right, so->sizlBitmap.cx); ++x) {
            writePixel(so, x, y, color);
        }
    }
    return TRUE;
}

HPALETTE EngCreatePalette(ULONG mode, ULONG count, ULONG* colors, FLONG, FLONG, FLONG) {
    auto p = new (std::nothrow) EngPalette;
    if (!p) {
        return nullptr;
    }
    p->mode = mode;
    // The colours are copied, so the caller's array can go afterwards. In other modes they are
    // ignored.
    if ((mode & PAL_INDEXED) && colors) {
        p->colors.assign(colors, colors + count);
    }
    return reinterpret_cast<HPALETTE>(p);
}

BOOL EngDeletePalette(HPALETTE palette) {
    if (!palette) {
        return FALSE;
    }
    delete reinterpret_cast<EngPalette*>(palette);
    return TRUE;
}

void* EngAllocMem(ULONG flags, ULONG size, ULONG) {
    // One byte is asked for when size is 0, as malloc(0) may return null and would look like a
    // failure.
    void* p = std::malloc(size ? size : 1);
    if (p && (flags & FL_ZERO_MEMORY)) {
        std::memset(p, 0, size);
    }
    return p;
}

void EngFreeMem(void* memory) {
    std::free(memory);
}
