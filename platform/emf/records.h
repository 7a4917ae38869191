// Record kinds and the fixed parts of the records the layer reads and writes, as the EMF format
// lays them out (little-endian, 4-byte aligned). Variable parts are found through the offsets
// and counts of the fixed part, which the reader checks against the record's size.
#pragma once

#include "platform/emf/emf.h"

#include <cstdint>
#include <cstring>
#include <span>

namespace orvia::emf {

enum Emr : DWORD {
    EMR_HEADER = 1,
    EMR_POLYBEZIER = 2,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6,
    EMR_POLYPOLYLINE = 7,
    EMR_POLYPOLYGON = 8,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_SETVIEWPORTORGEX = 12,
    EMR_SETBRUSHORGEX = 13,
    EMR_EOF = 14,
    EMR_SETPIXELV = 15,
    EMR_SETMAPPERFLAGS = 16,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETROP2 = 20,
    EMR_SETSTRETCHBLTMODE = 21,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_OFFSETCLIPRGN = 26,
    EMR_MOVETOEX = 27,
    EMR_SETMETARGN = 28,
    EMR_EXCLUDECLIPRECT = 29,
    EMR_INTERSECTCLIPRECT = 30,
    EMR_SCALEVIEWPORTEXTEX = 31,
    EMR_SCALEWINDOWEXTEX = 32,
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35,
    EMR_MODIFYWORLDTRANSFORM = 36,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44,
    EMR_ANGLEARC = 41,
    EMR_ARC = 45,
    EMR_CHORD = 46,
    EMR_PIE = 47,
    EMR_LINETO = 54,
    EMR_ARCTO = 55,
    EMR_POLYDRAW = 56,
    EMR_SETMITERLIMIT = 58,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62,
    EMR_STROKEANDFILLPATH = 63,
    EMR_STROKEPATH = 64,
    EMR_FLATTENPATH = 65,
    EMR_WIDENPATH = 66,
    EMR_SELECTCLIPPATH = 67,
    EMR_ABORTPATH = 68,
    EMR_GDICOMMENT = 70,
    EMR_FILLRGN = 71,
    EMR_FRAMERGN = 72,
    EMR_INVERTRGN = 73,
    EMR_PAINTRGN = 74,
    EMR_EXTSELECTCLIPRGN = 75,
    EMR_BITBLT = 76,
    EMR_STRETCHBLT = 77,
    EMR_MASKBLT = 78,
    EMR_PLGBLT = 79,
    EMR_SETDIBITSTODEVICE = 80,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTA = 83,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91,
    EMR_POLYDRAW16 = 92,
    EMR_CREATEMONOBRUSH = 93,
    EMR_CREATEDIBPATTERNBRUSHPT = 94,
    EMR_EXTCREATEPEN = 95,
    EMR_TRANSPARENTBLT = 116,
    EMR_GRADIENTFILL = 118,
};

inline constexpr DWORD STOCK_OBJECT_FLAG = 0x80000000u;

// Fixed parts (after type and size).
struct EmrText {
    POINT reference;
    DWORD chars;
    DWORD offString; // from the record's start
    DWORD options;
    RECT rect;
    DWORD offDx;
};
static_assert(sizeof(EmrText) == 40);

struct EmrExtTextOut {
    RECT bounds;
    DWORD graphicsMode;
    float exScale;
    float eyScale;
    EmrText text;
};
static_assert(sizeof(EmrExtTextOut) == 68);

// The bitmap part shared by the raster records: where the source header and bits lie.
struct EmrDibRef {
    DWORD offBmi;
    DWORD cbBmi;
    DWORD offBits;
    DWORD cbBits;
};

struct EmrBitBlt {
    RECT bounds;
    LONG xDest, yDest, cxDest, cyDest;
    DWORD rop;
    LONG xSrc, ySrc;
    XFORM xformSrc;
    COLORREF bkColorSrc;
    DWORD usageSrc;
    EmrDibRef dib;
};
static_assert(sizeof(EmrBitBlt) == 92); // 100 with type and size

struct EmrStretchBlt {
    EmrBitBlt blt;
    LONG cxSrc, cySrc;
};
static_assert(sizeof(EmrStretchBlt) == 100);

// MASKBLT and PLGBLT: the destination, the source bitmap and its mask bitmap.
struct EmrSourceAndMask {
    XFORM xformSrc;
    COLORREF bkColorSrc;
    DWORD usageSrc;
    EmrDibRef dib;
    LONG xMask, yMask;
    DWORD usageMask;
    EmrDibRef mask;
};
static_assert(sizeof(EmrSourceAndMask) == 76);

struct EmrMaskBlt {
    RECT bounds;
    LONG xDest, yDest, cxDest, cyDest;
    DWORD rop; // the mask's two codes
    LONG xSrc, ySrc;
    EmrSourceAndMask source;
};
static_assert(sizeof(EmrMaskBlt) == 120); // 128 with type and size

struct EmrPlgBlt {
    RECT bounds;
    POINT dest[3]; // the corners of the source's top-left, top-right and bottom-left
    LONG xSrc, ySrc, cxSrc, cySrc;
    EmrSourceAndMask source;
};
static_assert(sizeof(EmrPlgBlt) == 132); // 140 with type and size

struct EmrStretchDiBits {
    RECT bounds;
    LONG xDest, yDest;
    LONG xSrc, ySrc, cxSrc, cySrc;
    EmrDibRef dib;
    DWORD usage;
    DWORD rop;
    LONG cxDest, cyDest;
};
static_assert(sizeof(EmrStretchDiBits) == 72); // 80 with type and size

struct EmrSetDiBitsToDevice {
    RECT bounds;
    LONG xDest, yDest;
    LONG xSrc, ySrc, cxSrc, cySrc;
    EmrDibRef dib;
    DWORD usage;
    DWORD iStartScan;
    DWORD cScans;
};
static_assert(sizeof(EmrSetDiBitsToDevice) == 68);

// The logical font of the font record: LOGFONT with a UTF-16 face name.
struct LogFontW {
    LONG height, width, escapement, orientation, weight;
    BYTE italic, underline, strikeOut, charSet, outPrecision, clipPrecision, quality,
        pitchAndFamily;
    WCHAR faceName[32];
};
static_assert(sizeof(LogFontW) == 92);

struct EmrCreatePen {
    DWORD index;
    LOGPEN pen;
};
static_assert(sizeof(EmrCreatePen) == 20);

struct EmrCreateBrush {
    DWORD index;
    DWORD style;
    COLORREF color;
    DWORD hatch;
};
static_assert(sizeof(EmrCreateBrush) == 16);

struct EmrExtCreatePen {
    DWORD index;
    EmrDibRef dib;
    DWORD style;
    DWORD width;
    DWORD brushStyle;
    COLORREF color;
    DWORD hatch;
    DWORD numEntries;
};
static_assert(sizeof(EmrExtCreatePen) == 44);

struct EmrPatternBrush {
    DWORD index;
    DWORD usage;
    EmrDibRef dib;
};
static_assert(sizeof(EmrPatternBrush) == 24);

struct EmrTransparentBlt {
    RECT bounds;
    LONG xDest, yDest, cxDest, cyDest;
    COLORREF transparent;
    LONG xSrc, ySrc;
    XFORM xformSrc;
    COLORREF bkColorSrc;
    DWORD usageSrc;
    EmrDibRef dib;
    LONG cxSrc, cySrc;
};
static_assert(sizeof(EmrTransparentBlt) == 100); // 108 with type and size

struct EmrGradientFill {
    RECT bounds;
    DWORD vertices;
    DWORD meshes;
    DWORD mode; // 0 rectangles left to right, 1 top to bottom, 2 triangles
};
static_assert(sizeof(EmrGradientFill) == 28);

struct TriVertex {
    LONG x, y;
    WORD red, green, blue, alpha;
};
static_assert(sizeof(TriVertex) == 16);

// Little-endian values at byte offsets; the caller has checked the size.
template <class T> T readAt(const BYTE* p, std::size_t offset) {
    T v;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
}

// One record seen through its bytes: every access is checked against the record's size.
class RecordView {
public:
    RecordView(const BYTE* bytes, std::size_t size) : p_(bytes), size_(size) {}
    DWORD type() const { return readAt<DWORD>(p_, 0); }
    std::size_t size() const { return size_; }
    const BYTE* data() const { return p_; }
    // The fixed part after type and size, or false when the record is too short.
    template <class T> bool fixed(T& out) const {
        if (size_ < 8 + sizeof(T)) {
            return false;
        }
        std::memcpy(&out, p_ + 8, sizeof(T));
        return true;
    }
    // `count` items of `item` bytes at `offset` from the record's start, inside the record.
    bool holds(std::uint64_t offset, std::uint64_t count, std::uint64_t item) const {
        return offset <= size_ && count <= (size_ - offset) / (item ? item : 1);
    }
    const BYTE* at(std::size_t offset) const { return p_ + offset; }

private:
    const BYTE* p_;
    std::size_t size_;
};

// Checks the metafile's bytes: a header record with the signature and every record inside the
// bytes, at least 8 bytes and a multiple of 4, up to the end record (missing: the bytes end).
// Returns the header's size or 0.
std::size_t checkMetafile(std::span<const BYTE> bytes);

} // namespace orvia::emf
