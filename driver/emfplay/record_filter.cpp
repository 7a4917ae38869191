// The record filter of played pages (see record_filter.h). Every record is played, unchanged or
// as a changed copy; a record too short for the fields the filter reads is played unchanged.
#include "driver/emfplay/record_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace orvia::emfplay {

namespace {

// Plays a page's metafile record by record, widening thin shapes and clips, replacing the default
// font and drawing some bitmaps by another route. playPage makes a FilterState for one page and
// picks filterRecord9x or filterRecordNT as the callback; each treats its own cases and passes the
// rest to common. The state shadows the DC's mapping, extents, transform, save levels and fonts,
// and the size helpers read it, so it must follow the records in their order. Changes are made on
// copies, leaving the metafile's own records as they are.
constexpr DWORD kDefaultFont = 0x8000000E;
constexpr BYTE kFixedModern = 0x01 | 0x30; // FIXED_PITCH | FF_MODERN
constexpr DWORD kPatCopy = 0x00F00021;
constexpr DWORD kRgnCopy = 5, kRgnAnd = 1;

// A point of the 16-bit poly records.
struct Point16 {
    SHORT x, y;
};
static_assert(sizeof(Point16) == 4);

// Copies bytes instead of casting, so the offset needs no alignment. It does not check the range:
// callers compare nSize with the end of the field first.
template <class T> T get(const ENHMETARECORD* r, std::size_t off) {
    T v{};
    std::memcpy(&v, reinterpret_cast<const BYTE*>(r) + off, sizeof v);
    return v;
}
template <class T> void put(std::vector<BYTE>& b, std::size_t off, T v) {
    std::memcpy(b.data() + off, &v, sizeof v);
}
template <class T> T get(const std::vector<BYTE>& b, std::size_t off) {
    T v{};
    std::memcpy(&v, b.data() + off, sizeof v);
    return v;
}

std::vector<BYTE> copyOf(const ENHMETARECORD* r) {
    const auto* p = reinterpret_cast<const BYTE*>(r);
    return std::vector<BYTE>(p, p + r->nSize);
}

BOOL play(HDC hdc, HANDLETABLE* table, const std::vector<BYTE>& rec, int objects) {
    return PlayEnhMetaFileRecord(hdc, table, reinterpret_cast<const ENHMETARECORD*>(rec.data()),
                                 UINT(objects));
}

// Tells whether the operation's result depends on the source, by comparing the halves of its truth
// table where the source is 0 and 1. For SRCCOPY, CC against 33 differs, giving true; for PATCOPY,
// F0 against 3C agrees in the masked bits, giving false.
bool usesSource(DWORD rop) {
    return (((rop >> 2) ^ rop) & 0x330000) != 0;
}
// The same test for the destination: 55, which inverts it, gives true, and CC, a plain source
// copy, gives false.
bool usesDestination(DWORD rop) {
    return (((rop >> 1) ^ rop) & 0x550000) != 0;
}

// Cuts the clip a record has just set down to the base region, so that the page cannot draw beyond
// it. Without a base the clip stays as set.
void intersectBase(HDC hdc, const FilterState& s) {
    if (s.setup.base) {
        ExtSelectClipRgn(hdc, s.setup.base, int(kRgnAnd));
    }
}

// The default font back in the DC and the filter's own font gone.
void dropFont(HDC hdc, HFONT& font) {
    if (font) {
        // A font cannot be deleted properly while it is selected, so the stock font takes its
        // place first.
        SelectObject(hdc, GetStockObject(DEVICE_DEFAULT_FONT));
        DeleteObject(font);
        font = nullptr;
    }
}

// Updates the shadow state, plays the record, then does the font work. The last part has to follow
// the playing, or the record's own selection would replace the filter's font in the DC.
void common(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* r, int objects, FilterState& s) {
    FilterSaved& c = s.current;
    const DWORD n = r->nSize;
    switch (r->iType) {
    case 9:
        if (n >= 16) {
            c.windowExt = {get<LONG>(r, 8), get<LONG>(r, 12)};
        }
        break;
    case 11:
        if (n >= 16) {
            c.viewportExt = {get<LONG>(r, 8), get<LONG>(r, 12)};
        }
        break;
    case 17:
        if (n >= 12) {
            c.mapMode = int(get<DWORD>(r, 8));
        }
        break;
    case 20:
        if (n >= 12) {
            c.rop2 = int(get<DWORD>(r, 8));
        }
        break;
    case 33: {
        // Grows by 16 levels at a time. If memory runs out, the depth still counts but the level
        // is not stored, and a later restore to it finds no valid entry and keeps the current
        // values.
        if (s.depth >= 0 && std::size_t(s.depth) >= s.saved.size()) {
            try {
                s.saved.resize(s.saved.size() + 16);
            } catch (...) {
            }
        }
        if (std::size_t(s.depth) < s.saved.size()) {
            s.saved[std::size_t(s.depth)] = c;
            s.saved[std::size_t(s.depth)].valid = true;
        }
        ++s.depth;
        // Giving the font away here means a replacement made inside the new level does not delete
        // the one the outer level returns to.
        c.font = nullptr; // it stays with the saved entry
        c.hasFont = false;
        break;
    }
    case 34: {
        // A negative count goes back that many levels, and a record without one counts as -1. At
        // depth 3 a count of -2 makes entry 1 current, frees the fonts of the entries above it and
        // sets the depth to 1. Counts reaching past the bottom stop at 0; positive ones leave the
        // shadow alone.
        const int rel = n >= 12 ? get<LONG>(r, 8) : -1;
        const int target = std::max(0, s.depth + rel);
        if (rel < 0 && target < s.depth) {
            if (std::size_t(target) < s.saved.size() && s.saved[std::size_t(target)].valid) {
                dropFont(hdc, c.font);
                c = s.saved[std::size_t(target)];
                c.valid = false;
                s.saved[std::size_t(target)].valid = false;
            }
            for (std::size_t i = std::size_t(target) + 1; i < s.saved.size(); ++i) {
                if (s.saved[i].font && s.saved[i].font != c.font) {
                    DeleteObject(s.saved[i].font);
                }
                s.saved[i].font = nullptr;
                s.saved[i].valid = false;
            }
            s.depth = target;
        }
        break;
    }
    case 36:
        if (n >= 36) {
            trackWorldTransform(s, get<XFORM>(r, 8), get<DWORD>(r, 32));
        }
        break;
    default:
        break;
    }
    PlayEnhMetaFileRecord(hdc, table, r, UINT(objects));
    // The record has just put the default font in the DC, and the filter's own replaces it. The
    // previous replacement is deleted only once the new one is selected, and not at all when
    // replacementFont hands the same one back.
    if (r->iType == 37 && n >= 12 && get<DWORD>(r, 8) == kDefaultFont) {
        HFONT previous = c.font;
        HFONT f = replacementFont(hdc, s);
        if (f) {
            SelectObject(hdc, f);
        }
        if (previous && previous != f) {
            DeleteObject(previous);
        }
    }
    if (r->iType == 34 && c.font) {
        SelectObject(hdc, c.font);
    }
    if (r->iType == 14) {
        dropFont(hdc, c.font);
        for (FilterSaved& e : s.saved) {
            if (e.font) {
                DeleteObject(e.font);
                e.font = nullptr;
            }
        }
    }
}

// False means nothing had to change, and the caller then plays the original record.
bool widenedClipRect(const ENHMETARECORD* r, const FilterState& s, std::vector<BYTE>& out) {
    if (r->nSize < 24) {
        return false;
    }
    RECT rc = get<RECT>(r, 8);
    const RECT before = rc;
    const LONG m = minimumSize(s);
    widenRect(rc, m, m);
    if (std::memcmp(&rc, &before, sizeof rc) == 0) {
        return false;
    }
    out = copyOf(r);
    put(out, 8, rc);
    return true;
}

// Where a blit record keeps its destination and raster operation.
struct BlitFields {
    // Byte offsets from the start of the record; minSize covers them all, so one size check lets
    // widenedPatBlt read both layouts.
    std::size_t minSize, x, y, cx, cy, rop;
    bool bounds; // the bounds are widened too
};
constexpr BlitFields kBitBltFields{100, 24, 28, 32, 36, 40, true};
constexpr BlitFields kStretchDibFields{80, 24, 28, 72, 76, 68, false};

// A PATCOPY blit whose destination is thinner than the minimum, widened about its centre.
bool widenedPatBlt(const ENHMETARECORD* r, const FilterState& s, std::vector<BYTE>& out,
                   const BlitFields& f = kBitBltFields) {
    if (r->nSize < f.minSize || get<DWORD>(r, f.rop) != kPatCopy) {
        return false;
    }
    LONG x = get<LONG>(r, f.x), y = get<LONG>(r, f.y), cx = get<LONG>(r, f.cx),
         cy = get<LONG>(r, f.cy);
    const LONG ox = x, oy = y, ocx = cx, ocy = cy;
    widenExtent(x, cx, minimumAcross(s));
    widenExtent(y, cy, minimumDown(s));
    if (ox == x && oy == y && ocx == cx && ocy == cy) {
        return false;
    }
    out = copyOf(r);
    put(out, f.x, x);
    put(out, f.y, y);
    put(out, f.cx, cx);
    put(out, f.cy, cy);
    if (f.bounds) {
        RECT b = get<RECT>(r, 8);
        const LONG m = minimumSize(s);
        widenRect(b, m, m);
        put(out, 8, b);
    }
    return true;
}

// Accepts corners in drawing order whichever side comes first: (0,0), (0,5), (9,5), (9,0) passes
// the first test, and the same rectangle begun along its top passes the second.
bool isAxisRectangle(const std::vector<Point16>& q) {
    return (q[0].x == q[1].x && q[1].y == q[2].y && q[2].x == q[3].x && q[3].y == q[0].y) ||
           (q[0].y == q[1].y && q[1].x == q[2].x && q[2].y == q[3].y && q[3].x == q[0].x);
}

// Handles only a rectangle of four points, or five with the last repeating the first; any other
// polygon gives false and is played as it is. Five points need a record of at least 28 + 20 bytes.
bool widenedPolygon16(const ENHMETARECORD* r, const FilterState& s, std::vector<BYTE>& out) {
    if (s.setup.scale > 99 || s.current.rop2 == 7 || r->nSize < 28) {
        return false;
    }
    const DWORD count = get<DWORD>(r, 24);
    if ((count != 4 && count != 5) || r->nSize < 28 + 4 * count) {
        return false;
    }
    std::vector<Point16> q(count);
    std::memcpy(q.data(), reinterpret_cast<const BYTE*>(r) + 28, 4 * count);
    if ((count == 5 && (q[4].x != q[0].x || q[4].y != q[0].y)) || !isAxisRectangle(q)) {
        return false;
    }
    const LONG m = minimumSize(s);
    SHORT minX = std::min({q[0].x, q[1].x, q[2].x, q[3].x});
    SHORT maxX = std::max({q[0].x, q[1].x, q[2].x, q[3].x});
    SHORT minY = std::min({q[0].y, q[1].y, q[2].y, q[3].y});
    SHORT maxY = std::max({q[0].y, q[1].y, q[2].y, q[3].y});
    RECT box{minX, minY, maxX, maxY};
    RECT bounds = get<RECT>(r, 8);
    const RECT oldBox = box, oldBounds = bounds;
    widenRect(box, m, m);
    widenRect(bounds, m, m);
    if (std::memcmp(&box, &oldBox, sizeof box) == 0 &&
        std::memcmp(&bounds, &oldBounds, sizeof bounds) == 0) {
        return false;
    }
    // The widened box is in 32 bits but the points hold 16, so edges pushed past the range stop at
    // its ends.
    auto clamp16 = [](LONG v) { return SHORT(std::clamp<LONG>(v, -32768, 32767)); };
    for (Point16& p : q) {
        // Each point follows the edge it lay on, which keeps the drawing order. With x from 10 to
        // 11 and a minimum of 4, points at 10 move to 9 and those at 11 move to 13.
        p.x = clamp16(p.x == minX ? box.left : box.right);
        p.y = clamp16(p.y == minY ? box.top : box.bottom);
    }
    if (count == 5) {
        q[4] = q[0];
    }
    out = copyOf(r);
    put(out, 8, bounds);
    std::memcpy(out.data() + 28, q.data(), 4 * count);
    return true;
}

} // namespace

// Scales the base of 200 by the ratio of DC to layout resolution: 600 over 1200 gives 100. Pages
// at full size or larger, unusable resolutions and results outside a SHORT get the plain 200.
SHORT lineBaseFor(SHORT scale, int dcDpi, int layoutResolution) {
    if (scale >= 100 || dcDpi <= 0 || layoutResolution <= 0) {
        return 200;
    }
    const int v = 200 * dcDpi / layoutResolution;
    return SHORT(v > 0 && v < 32768 ? v : 200);
}

bool usesMemoryBitmaps(bool rotated, int printerBitsPerPixel, WORD halftone374, DWORD kind) {
    return rotated && printerBitsPerPixel == 1 && halftone374 != 2 && kind != FILTER_KIND_9X;
}

// The result applies a first and then b: doubling followed by a shift of 10 takes 3 to 16, while
// the other order would give 26. The local r is needed because trackWorldTransform passes the same
// matrix as input and output.
void combineXforms(XFORM& out, const XFORM& a, const XFORM& b) {
    XFORM r;
    r.eM11 = a.eM11 * b.eM11 + a.eM12 * b.eM21;
    r.eM12 = a.eM11 * b.eM12 + a.eM12 * b.eM22;
    r.eM21 = a.eM21 * b.eM11 + a.eM22 * b.eM21;
    r.eM22 = a.eM21 * b.eM12 + a.eM22 * b.eM22;
    r.eDx = a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx;
    r.eDy = a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy;
    out = r;
}

void trackWorldTransform(FilterState& s, const XFORM& xf, DWORD mode) {
    FilterSaved& c = s.current;
    if (mode == MWT_IDENTITY) {
        c.hasXform = false;
        c.xform = {1, 0, 0, 1, 0, 0};
    } else if (mode == MWT_LEFTMULTIPLY || mode == MWT_RIGHTMULTIPLY) {
        if (!c.hasXform) {
            c.xform = xf;
        } else if (mode == MWT_LEFTMULTIPLY) {
            combineXforms(c.xform, xf, c.xform);
        } else {
            combineXforms(c.xform, c.xform, xf);
        }
        c.hasXform = true;
    }
}

// Gives an even size that grows as the page shrinks. With a base of 200, scale 100 gives 198/200 =
// 0 and so 2, scale 50 gives 396/200 = 1 and so 4, and scale 25 gives 792/200 = 3 and so 8. A
// scale of zero or less counts as 100.
LONG minimumSize(const FilterState& s) {
    const LONG scale = s.setup.scale > 0 ? s.setup.scale : 100;
    return (LONG(s.setup.lineBase) * 99 / scale / 200) * 2 + 2;
}

namespace {

LONG minimumAlong(const FilterState& s, float a, float b) {
    const FilterSaved& c = s.current;
    const double len = std::sqrt(double(a) * a + double(b) * b);
    // A transform with no length, or none a number can give (a record's NaN), keeps the size.
    if (!c.hasXform || !(len > 0) || !std::isfinite(len)) {
        return minimumSize(s);
    }
    const LONG scale = s.setup.scale > 0 ? s.setup.scale : 100;
    const double v = (double((long long)LONG(s.setup.lineBase) * 99 / scale) * 0.005 + 1) * 2 / len;
    // A transform that all but collapses the line asks for more than any coordinate can hold.
    return LONG(std::clamp(std::floor(v + 0.5), double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

LONG minimumAcross(const FilterState& s) {
    // The first matrix row is where a unit step along x ends up, so its length is the x stretch
    // even on a turned page.
    return minimumAlong(s, s.current.xform.eM11, s.current.xform.eM12);
}
LONG minimumDown(const FilterState& s) {
    return minimumAlong(s, s.current.xform.eM21, s.current.xform.eM22);
}

namespace {

// A record may put its coordinates at the ends of the range: the sums are made wide and a
// widened span stops at the ends.
LONG fitLong(long long v) {
    return LONG(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// Widens about the middle and keeps the direction: origin 100 with extent -1 and a minimum of 4
// becomes origin 101 with extent -4. A span already long enough, or a minimum of zero or less,
// changes nothing.
void widenWide(long long& origin, long long& extent, LONG m) {
    const long long size = extent < 0 ? -extent : extent;
    if (size >= m) {
        return;
    }
    const long long sign = extent < 0 ? -1 : 1;
    origin -= sign * ((m - size) / 2);
    extent = sign * m;
}

} // namespace

void widenExtent(LONG& origin, LONG& extent, LONG m) {
    long long o = origin, e = extent;
    widenWide(o, e, m);
    origin = fitLong(o);
    extent = fitLong(e);
}

void widenRect(RECT& r, LONG mx, LONG my) {
    // Works on edge and extent, so a rectangle with its edges swapped is widened too and stays
    // swapped.
    auto side = [](LONG& a, LONG& b, LONG m) {
        long long from = a, e = (long long)b - a;
        widenWide(from, e, m);
        a = fitLong(from);
        b = fitLong(from + e);
    };
    side(r.left, r.right, mx);
    side(r.top, r.bottom, my);
}

// Works out u, the logical units per inch in the mapping mode, and asks for ten points of it; the
// negative height means character height, not cell height. At 600 units this is 6036 / -72 = -83,
// where the 36 rounds to the nearest unit.
LOGFONT replacementLogFont(int mapMode, SIZE windowExt, SIZE viewportExt, int dpi) {
    // Wide: a record's extents may ask for a unit no LONG holds; the height stops at the ends.
    long long u;
    switch (mapMode) {
    case MM_LOMETRIC:
        u = 254;
        break;
    case MM_HIMETRIC:
        u = 2540;
        break;
    case MM_LOENGLISH:
        u = 100;
        break;
    case MM_HIENGLISH:
        u = 1000;
        break;
    case MM_TWIPS:
        u = 1440;
        break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
        // At 600 dpi a window of 1000 on a viewport of 2000 gives 300 units per inch. The absolute
        // value covers flipped axes, and a zero viewport falls back to the dpi.
        u = viewportExt.cy ? std::llabs(std::int64_t(dpi) * windowExt.cy / viewportExt.cy) : dpi;
        break;
    default:
        u = dpi;
        break;
    }
    LOGFONT lf{};
    lf.lfHeight = fitLong((std::min<long long>(u, INT32_MAX) * 10 + 36) / -72);
    lf.lfWeight = 400;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = kFixedModern;
    return lf;
}

// Reuses the current font while the mapping that sized it still holds; extents matter only in the
// two scaled modes. A new font overwrites c.font without deleting the old one, which the caller
// must have kept and must delete after selecting the new. If creation fails the old font, perhaps
// null, is returned.
HFONT replacementFont(HDC, FilterState& s) {
    FilterSaved& c = s.current;
    const bool scaled = c.mapMode == MM_ISOTROPIC || c.mapMode == MM_ANISOTROPIC;
    if (c.font && c.fontMapMode == c.mapMode &&
        (!scaled ||
         (c.fontWindowExt.cx == c.windowExt.cx && c.fontWindowExt.cy == c.windowExt.cy &&
          c.fontViewportExt.cx == c.viewportExt.cx && c.fontViewportExt.cy == c.viewportExt.cy))) {
        return c.font;
    }
    LOGFONT lf = replacementLogFont(c.mapMode, c.windowExt, c.viewportExt, s.setup.dpi);
    HFONT f = CreateFontIndirect(&lf);
    if (!f) {
        return c.font;
    }
    c.font = f;
    c.hasFont = true;
    c.fontMapMode = c.mapMode;
    c.fontWindowExt = c.windowExt;
    c.fontViewportExt = c.viewportExt;
    return f;
}

// Returns 1 if the region reaches outside the device and has to be cut, and writes the cut version
// when copy is given. The data is a 32-byte header, with the count at 8 and the bounds at 16,
// followed by 16-byte rectangles. Pages at scale 100 or less, an all-zero device and empty regions
// give 0.
int clipRegionToDevice(const BYTE* region, BYTE* copy, DWORD size, const FilterState& s) {
    const RECT& d = s.device;
    if ((d.left | d.top | d.right | d.bottom) == 0 || s.setup.scale <= 100 || !region ||
        size < 32) {
        return 0;
    }
    DWORD count = 0;
    std::memcpy(&count, region + 8, 4);
    // Dividing the room instead of multiplying the count keeps a huge count from wrapping round
    // and passing.
    if (count == 0 || (size - 32) / 16 < count) {
        return 0;
    }
    RECT bound;
    std::memcpy(&bound, region + 16, 16);
    if (bound.left >= d.left && bound.top >= d.top && bound.right <= d.right &&
        bound.bottom <= d.bottom) {
        return 0;
    }
    if (copy) {
        std::memcpy(copy, region, 32 + 16 * std::size_t(count));
        RECT all{0, 0, 0, 0};
        for (DWORD i = 0; i < count; ++i) {
            RECT r;
            std::memcpy(&r, copy + 32 + 16 * i, 16);
            if (r.left > r.right) {
                std::swap(r.left, r.right);
            }
            if (r.top > r.bottom) {
                std::swap(r.top, r.bottom);
            }
            r.left = std::max(r.left, d.left);
            r.right = std::min(r.right, d.right);
            r.top = std::max(r.top, d.top);
            r.bottom = std::min(r.bottom, d.bottom);
            // A rectangle wholly outside would come out reversed: 1200 to 1300 on a device 1000
            // wide is cut to 1200 and 1000. It becomes a sliver just off the device instead, so
            // the count and the record's size stay right.
            if (r.left >= r.right) {
                r.left = -2, r.right = -1;
            }
            if (r.top >= r.bottom) {
                r.top = -2, r.bottom = -1;
            }
            std::memcpy(copy + 32 + 16 * i, &r, 16);
            if (i == 0) {
                all = r;
            } else {
                all = {std::min(all.left, r.left), std::min(all.top, r.top),
                       std::max(all.right, r.right), std::max(all.bottom, r.bottom)};
            }
        }
        std::memcpy(copy + 16, &all, 16);
    }
    return 1;
}

// Says whether a bitmap record should be drawn by way of a memory bitmap: it must use its source
// and carry bits. One-bit pictures in pure black and white, in either order, do not need it.
int needsMemoryBitmap(const ENHMETARECORD* r) {
    DWORD rop, offBmi, cbBmi, cbBits;
    if (r->iType == 81 && r->nSize >= 80) {
        rop = get<DWORD>(r, 68), offBmi = get<DWORD>(r, 48), cbBmi = get<DWORD>(r, 52);
        cbBits = get<DWORD>(r, 60);
    } else if ((r->iType == 76 || r->iType == 77) && r->nSize >= 100) {
        rop = get<DWORD>(r, 40), offBmi = get<DWORD>(r, 84), cbBmi = get<DWORD>(r, 88);
        cbBits = get<DWORD>(r, 96);
    } else {
        return 0;
    }
    // The sum is made in 64 bits so that a large offset cannot wrap, and the 40 bytes cover the
    // header fields read below.
    if (!usesSource(rop) || cbBmi < 40 || cbBits == 0 || std::uint64_t(offBmi) + cbBmi > r->nSize) {
        return 0;
    }
    const BYTE* bmi = reinterpret_cast<const BYTE*>(r) + offBmi;
    WORD bits = 0;
    DWORD used = 0;
    std::memcpy(&bits, bmi + 14, 2);
    std::memcpy(&used, bmi + 32, 4);
    // A used count of 0 means the full table, two colours at one bit, which needs 40 + 8 bytes.
    // The fourth byte of a colour is masked off as it holds no colour.
    if (bits == 1 && (used == 0 || used == 2) && cbBmi >= 48) {
        DWORD c0 = 0, c1 = 0;
        std::memcpy(&c0, bmi + 40, 4);
        std::memcpy(&c1, bmi + 44, 4);
        c0 &= 0xFFFFFF, c1 &= 0xFFFFFF;
        if ((c0 == 0 && c1 == 0xFFFFFF) || (c0 == 0xFFFFFF && c1 == 0)) {
            return 0;
        }
    }
    return 1;
}

// Cuts a blit into strips of limited area. For SRCCOPY at 4000 by 2000 from row 0, a strip moves
// on by 917 rows, so strips start at 0, 917 and 1834 with heights of 922, 922 and 166. Negative
// sizes are first turned into positive ones from the opposite corner, and a zero size gives no
// strips.
std::vector<StripBlt> planStrips(int x, int y, int cx, int cy, DWORD rop) {
    std::vector<StripBlt> out;
    // Wide sums: a record may put the destination at the ends of the coordinates.
    long long top = y, rows = cy;
    if (rows < 0) {
        top += rows;
        rows = -rows;
    }
    const long long w = std::llabs(cx);
    if (w == 0 || rows == 0) {
        return out;
    }
    // A bitmap wider than the strip budget still moves on by one row per strip.
    const long long s = std::max(1LL, 3668000 / w);
    const long long overlap = usesDestination(rop) ? 1 : 5;
    const long long left = cx < 0 ? (long long)x + cx : x;
    for (long long start = top; start < top + rows; start += s) {
        const long long remaining = top + rows - start;
        out.push_back({fitLong(left), fitLong(start), fitLong(w),
                       fitLong(std::min(remaining, s + overlap)), fitLong(start - top)});
    }
    return out;
}

BOOL blitInStrips(HDC hdc, int x, int y, int cx, int cy, HDC src, DWORD rop) {
    BOOL result = TRUE;
    for (const StripBlt& b : planStrips(x, y, cx, cy, rop)) {
        result = BitBlt(hdc, b.x, b.y, b.cx, b.cy, src, 0, b.srcY, rop);
    }
    return result;
}

// Every path returns 1, as 0 would stop the enumeration and lose the rest of the page.
int filterRecord9x(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* r, int objects, LPARAM data) {
    auto& s = *reinterpret_cast<FilterState*>(data);
    std::vector<BYTE> copy;
    switch (r->iType) {
    case 1:
        PlayEnhMetaFileRecord(hdc, table, r, UINT(objects));
        // The page starts out clipped to the base region; later clip records are cut down to it by
        // intersectBase.
        if (s.setup.base) {
            SelectClipRgn(hdc, s.setup.base);
        }
        return 1;
    case 26:
    case 29:
    case 67:
        PlayEnhMetaFileRecord(hdc, table, r, UINT(objects));
        intersectBase(hdc, s);
        return 1;
    case 28:
        return 1; // the page's own meta region would replace the place it is drawn in
    case 30:
        if (s.setup.scale < 100 && widenedClipRect(r, s, copy)) {
            play(hdc, table, copy, objects);
        } else {
            PlayEnhMetaFileRecord(hdc, table, r, UINT(objects));
        }
        intersectBase(hdc, s);
        return 1;
    case 35:
        PlayEnhMetaFileRecord(hdc, table, r, UINT(objects));
        if (r->nSize >= 32) {
            s.current.xform = get<XFORM>(r, 8);
            s.current.hasXform = true;
        }
        return 1;
    case 75: {
        const DWORD cb = r->nSize >= 16 ? get<DWORD>(r, 8) : 0;
        const DWORD mode = r->nSize >= 16 ? get<DWORD>(r, 12) : 0;
        // Copying no region would take the clip away altogether, so the base region is selected in
        // its place.
        if (mode == kRgnCopy && cb == 0) {
            SelectClipRgn(hdc, s.setup.base);
            return 1;
        }
        const DWORD room = r->nSize >= 16 ? r->nSize - 16 : 0;
        const BYTE* region = reinterpret_cast<const BYTE*>(r) + 16;
        copy = copyOf(r);
        // The size is held to what the record really contains, whatever its own count claims; a
        // record too short for the region header is then played unchanged.
        if (clipRegionToDevice(region, copy.data() + 16, std::min(cb, room), s)) {
            play(hdc, table, copy, objects);
        } else {
            PlayEnhMetaFileRecord(hdc, table, r, UINT(objects));
        }
        intersectBase(hdc, s);
        return 1;
    }
    case 77:
        if (s.setup.scale < 100 && widenedPatBlt(r, s, copy)) {
            play(hdc, table, copy, objects);
            return 1;
        }
        break;
    case 86:
        if (widenedPolygon16(r, s, copy)) {
            play(hdc, table, copy, objects);
            return 1;
        }
        break;
    default:
        break;
    }
    common(hdc, table, r, objects, s);
    return 1;
}

// Works like the 9x filter but leaves the base region alone and may draw bitmaps through memory.
// Widening of records 81 and 86 is kept to the NT4 kind.
int filterRecordNT(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* r, int objects, LPARAM data) {
    auto& s = *reinterpret_cast<FilterState*>(data);
    std::vector<BYTE> copy;
    const bool nt4 = s.setup.kind == FILTER_KIND_NT4;
    switch (r->iType) {
    case 35:
        if (r->nSize >= 32) {
            // Tracked here because common plays this record without noting it; common itself
            // follows only the multiplying kind.
            s.current.xform = get<XFORM>(r, 8);
            s.current.hasXform = true;
        }
        break;
    case 30:
        if (s.setup.scale <= 99 && widenedClipRect(r, s, copy)) {
            play(hdc, table, copy, objects);
            return 1;
        }
        break;
    case 76:
    case 77:
        // If the memory route reports failure, the record goes on to the ordinary handling and is
        // still played.
        if (s.setup.memoryBitmaps && needsMemoryBitmap(r) && drawThroughMemoryBitmap(hdc, r)) {
            return 1;
        }
        if (r->iType == 76 && s.setup.scale <= 99 && widenedPatBlt(r, s, copy)) {
            play(hdc, table, copy, objects);
            return 1;
        }
        break;
    case 81:
        if (s.setup.memoryBitmaps && needsMemoryBitmap(r) && drawThroughMemoryBitmap(hdc, r)) {
            return 1;
        }
        if (nt4 && s.setup.scale < 100 && widenedPatBlt(r, s, copy, kStretchDibFields)) {
            play(hdc, table, copy, objects);
            return 1;
        }
        break;
    case 86:
        if (nt4 && widenedPolygon16(r, s, copy)) {
            play(hdc, table, copy, objects);
            return 1;
        }
        break;
    default:
        break;
    }
    common(hdc, table, r, objects, s);
    return 1;
}

// The state lives for this one enumeration, so nothing tracked on one page reaches the next. The
// device rectangle from the header is what clipRegionToDevice cuts against.
int playPage(HDC hdc, HENHMETAFILE emf, const RECT& rect, const FilterSetup& setup) {
    FilterState s;
    s.setup = setup;
    ENHMETAHEADER h{};
    if (GetEnhMetaFileHeader(emf, sizeof h, &h)) {
        s.device = {0, 0, h.szlDevice.cx, h.szlDevice.cy};
    }
    const ENHMFENUMPROC proc = setup.kind == FILTER_KIND_9X ? filterRecord9x : filterRecordNT;
    const int result = EnumEnhMetaFile(hdc, emf, proc, &s, &rect) ? 1 : 0;
    // Fonts of levels a page saved and never restored.
    if (s.current.font) {
        SelectObject(hdc, GetStockObject(DEVICE_DEFAULT_FONT));
        DeleteObject(s.current.font);
    }
    for (FilterSaved& e : s.saved) {
        // A restored level leaves the same handle in the current state and in its saved entry; the
        // comparison keeps this loop from deleting it again.
        if (e.font && e.font != s.current.font) {
            DeleteObject(e.font);
        }
    }
    return result;
}

} // namespace orvia::emfplay
