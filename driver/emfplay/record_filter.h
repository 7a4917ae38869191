// The record filter every played page and overlay goes through: thin bars and clip rectangles
// widened when the page is reduced, the device's default font replaced by a real 10-point font,
// clip records kept inside the page's place (Windows 9x reader) or cut to the reference device
// when the page is enlarged, and source bitmaps of a turned page on a 1-bit printer drawn
// through a memory bitmap and copied in strips.
#pragma once

#include "platform/emf/emf.h"

#include <vector>

namespace orvia::emfplay {

inline constexpr DWORD FILTER_KIND_9X = 0x80000001;
inline constexpr DWORD FILTER_KIND_NT4 = 1;

// What a playback is set up with.
struct FilterSetup {
    HRGN base{};               // the clip of the page's place; none for poster tiles
    DWORD kind{2};             // the reader kind
    SHORT scale{100};          // the page's scale in percent
    SHORT lineBase{200};       // see lineBaseFor
    int dpi{600};              // the page's dmPrintQuality
    bool memoryBitmaps{false}; // see usesMemoryBitmaps
};

// 200, or for a reduced page 200 x the printer's resolution / the layout resolution (private
// offset 258) when both are known and the result is not 0.
SHORT lineBaseFor(SHORT scale, int dcDpi, int layoutResolution);
// A turned page on a 1-bit printer (not with the 9x reader) unless the page's private field at
// offset 374 is 2.
bool usesMemoryBitmaps(bool rotated, int printerBitsPerPixel, WORD halftone374, DWORD kind);

// The part of the filter state that SAVEDC saves.
struct FilterSaved {
    bool valid{false};
    int rop2{-1};
    bool hasXform{false};
    XFORM xform{1, 0, 0, 1, 0, 0};
    bool hasFont{false};
    int mapMode{1};
    SIZE windowExt{0, 0}, viewportExt{0, 0};
    int fontMapMode{0};
    SIZE fontWindowExt{0, 0}, fontViewportExt{0, 0};
    HFONT font{};
};

struct FilterState {
    FilterSetup setup;
    RECT device{0, 0, 0, 0}; // the reference device of the metafile, pixels
    FilterSaved current;
    std::vector<FilterSaved> saved;
    int depth{0};
};

void combineXforms(XFORM& out, const XFORM& a, const XFORM& b); // out = a x b
void trackWorldTransform(FilterState& s, const XFORM& xf, DWORD mode);

// The minimum size of reduced bars and clip rectangles in device units, across (x) and down (y).
LONG minimumSize(const FilterState& s);
LONG minimumAcross(const FilterState& s);
LONG minimumDown(const FilterState& s);
// A rectangle thinner than `m` in either direction widened about its centre, keeping its
// orientation.
void widenRect(RECT& r, LONG mx, LONG my);
// An origin and extent (of either sign) widened about the centre to at least `m`.
void widenExtent(LONG& origin, LONG& extent, LONG m);

// The logical font that stands in for the device's default font at the DC's mapping.
LOGFONT replacementLogFont(int mapMode, SIZE windowExt, SIZE viewportExt, int dpi);
HFONT replacementFont(HDC hdc, FilterState& s);

// 1 when the region data of an EXTSELECTCLIPRGN reaches beyond the reference device of an
// enlarged page; then `copy` (when given) gets the rectangles cut to the device.
int clipRegionToDevice(const BYTE* region, BYTE* copy, DWORD size, const FilterState& s);
// 1 when a blit record's source bitmap must go through a memory bitmap.
int needsMemoryBitmap(const ENHMETARECORD* record);
// Draws a BITBLT, STRETCHBLT or STRETCHDIBITS record's source bitmap into a memory bitmap with
// SRCCOPY and HALFTONE and copies it to the page in strips with the record's raster operation.
// False (the caller plays the record itself) when the record's bitmap is not whole in the record
// or the destination is larger than any bitmap can be.
bool drawThroughMemoryBitmap(HDC hdc, const ENHMETARECORD* record);

// The blits of a bitmap copied in strips: rows per strip 3,668,000 / |cx| (at least 1).
struct StripBlt {
    int x, y, cx, cy, srcY;
};
std::vector<StripBlt> planStrips(int x, int y, int cx, int cy, DWORD rop);
BOOL blitInStrips(HDC hdc, int x, int y, int cx, int cy, HDC src, DWORD rop);

int filterRecord9x(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record, int objects,
                   LPARAM data);
int filterRecordNT(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record, int objects,
                   LPARAM data);

// Plays the metafile onto `rect` record by record through the filter of the reader kind.
int playPage(HDC hdc, HENHMETAFILE emf, const RECT& rect, const FilterSetup& setup);

} // namespace orvia::emfplay
