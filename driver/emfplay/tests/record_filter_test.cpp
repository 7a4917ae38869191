// The record filter on played pages: thin bars and clip rectangles widened on reduced pages and
// left alone at full size, the device default font replaced per save level, clip resets and
// regions kept to the page's place and the reference device, bitmaps of turned pages through a
// memory bitmap in strips.
#include "driver/emfplay/record_filter.h"

#include "platform/emf/records.h"
#include "platform/emf/writer.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

using namespace orvia::emfplay;
using orvia::emf::EmfWriter;

namespace {

// At 96 dots per inch this is 2 x 1.5 inches, small enough for the tests to read every pixel.
constexpr int W = 192, H = 144;

// A white memory bitmap that stands for the printed page; the tests judge a playback by counting
// its black pixels.
struct Page {
    HDC dc{};
    HBITMAP bmp{};
    HGDIOBJ old{};
    Page() {
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateCompatibleBitmap(dc, W, H);
        old = SelectObject(dc, bmp);
        // Counting black pixels only means something on a known white background.
        PatBlt(dc, 0, 0, W, H, WHITENESS);
    }
    ~Page() {
        // A bitmap can't be deleted while it is selected, so the old one goes back first.
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    // A copy would free the same handles twice.
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;
    // The mask drops the high byte. GetPixel's error value outside the bitmap becomes 0xFFFFFF and
    // so counts as not black.
    bool black(int x, int y) const { return (GetPixel(dc, x, y) & 0xFFFFFF) == 0; }
    // Gives a horizontal bar's thickness, as long as no other black crosses the column.
    int blackRowsAt(int x) const {
        int n = 0;
        for (int y = 0; y < H; ++y) {
            n += black(x, y);
        }
        return n;
    }
    int blackPixels() const {
        int n = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                n += black(x, y);
            }
        }
        return n;
    }
};

// Builds a metafile whose frame covers its whole reference device: 192 pixels are 50800
// micrometres, or 5080 hundredths of a millimetre. Played into a W x H rectangle, one record unit
// falls on one pixel, so tests can state results in pixels. The caller deletes the returned
// handle.
HENHMETAFILE metafile(const std::function<void(EmfWriter&)>& body) {
    EmfWriter w({W, H}, {W * 25400 / 96, H * 25400 / 96}, {0, 0, W * 2540 / 96, H * 2540 / 96},
                u"");
    // Index 0 of a metafile's handle table stands for the metafile itself, so objects are numbered
    // from 1.
    w.setHandles(4);
    body(w);
    std::vector<BYTE> b = w.finish();
    return SetEnhMetaFileBits(UINT(b.size()), b.data());
}

// A black solid brush selected as object 1.
void blackBrush(EmfWriter& w) {
    w.record(orvia::emf::EMR_CREATEBRUSHINDIRECT, {1, 0, 0, 0});
    w.record(orvia::emf::EMR_SELECTOBJECT, {1});
}

// A bit-block transfer without source: PATCOPY of (x, y, cx, cy).
void patBlt(EmfWriter& w, LONG x, LONG y, LONG cx, LONG cy) {
    // The bounds are inclusive, hence the -1: a bar at y 60 of height 1 has 60 as both top and
    // bottom. 0x3F800000 is the bit pattern of 1.0f, which makes the source transform the
    // identity, and the zero offsets and sizes at the end say that no bitmap follows.
    w.record(orvia::emf::EMR_BITBLT,
             {x, y, x + cx - 1, y + cy - 1, x, y,          cx, cy, std::int32_t(0x00F00021),
              0, 0, 0x3F800000, 0,          0, 0x3F800000, 0,  0,  0,
              0, 0, 0,          0,          0});
}

// Plays at the metafile's own size, so any change in thickness comes from the filter and not from
// stretching.
int play(Page& page, HENHMETAFILE emf, const FilterSetup& setup) {
    RECT r{0, 0, W, H};
    return playPage(page.dc, emf, r, setup);
}

// A bar one pixel high must come out 4 rows thick at 50 % and 8 at 25 %, but stay at 1 row at full
// size.
TEST(RecordFilter, HairlineBarsAreWidenedOnlyOnReducedPages) {
    struct Case {
        const char* name;
        SHORT scale;
        DWORD kind;
        int rows;
    } cases[] = {
        {"4-up at 50 %", 50, 2, 4},
        {"the same page at 100 %", 100, 2, 1},
        {"reduced to 25 %", 25, 2, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HENHMETAFILE emf = metafile([](EmfWriter& w) {
            blackBrush(w);
            patBlt(w, 20, 60, 100, 1);
        });
        ASSERT_NE(emf, nullptr);
        Page page;
        FilterSetup s;
        s.scale = c.scale;
        s.kind = c.kind;
        EXPECT_EQ(play(page, emf, s), 1);
        // The bar runs from x 20 to 119, so column 60 crosses it well inside its ends.
        EXPECT_EQ(page.blackRowsAt(60), c.rows);
        DeleteEnhMetaFile(emf);
    }
}

// Checks the numbers behind the widening. With a line base of 200 the minimum is 4 at 50 % and 8
// at 25 %. At 99 % it is already 4, not the 2 that 200 / 99 would suggest. Full size still yields
// a minimum of 2, although the test above sees a one-pixel bar left alone there, so the choice to
// widen does not rest on this value alone.
TEST(RecordFilter, MinimumSizesFollowTheScaleAndTheLineBase) {
    struct Case {
        SHORT scale, lineBase;
        LONG m;
    } cases[] = {{50, 200, 4}, {100, 200, 2}, {25, 200, 8}, {50, 400, 8}, {99, 200, 4}};
    for (const auto& c : cases) {
        FilterState s;
        s.setup.scale = c.scale;
        s.setup.lineBase = c.lineBase;
        EXPECT_EQ(minimumSize(s), c.m) << c.scale << " " << c.lineBase;
    }
    // The reduced page gets 200 x 600 / 300 = 400. Full size keeps 200, and so does a last
    // argument of 0, which could not serve as a divisor.
    EXPECT_EQ(lineBaseFor(50, 600, 300), 400);
    EXPECT_EQ(lineBaseFor(100, 600, 300), 200);
    EXPECT_EQ(lineBaseFor(50, 600, 0), 200);
    // Under a world transform: round((396 x 0.005 + 1) x 2 / axis length) per direction.
    FilterState s;
    s.setup.scale = 50;
    // Doubles the x axis only: 5.96 / 2 = 2.98 rounds to 3 across, while 5.96 / 1 rounds to 6
    // down.
    trackWorldTransform(s, {2, 0, 0, 1, 0, 0}, MWT_LEFTMULTIPLY);
    EXPECT_EQ(minimumAcross(s), 3);
    EXPECT_EQ(minimumDown(s), 6);
    // The identity mode ignores the matrix and drops the tracked transform. The result is the
    // plain 4 for 50 % again, not the 6 that the transform formula gives for an axis of length 1.
    trackWorldTransform(s, {1, 0, 0, 1, 0, 0}, MWT_IDENTITY);
    EXPECT_EQ(minimumAcross(s), 4);
}

// Ten points are 10/72 inch, expressed in each mode's units with 600 dots per inch. MM_TEXT gives
// 6000 / 72 = 83, MM_LOMETRIC 2540 / 72 = 35 and MM_TWIPS 200. The anisotropic case doubles the
// value before rounding, 166.7 to 167, where doubling 83 would give 166. A viewport extent of zero
// falls back to the MM_TEXT height.
TEST(RecordFilter, TheDeviceFontIsReplacedByATenPointFontOfTheMapping) {
    struct Case {
        int mapMode;
        SIZE window, viewport;
        LONG height;
    } cases[] = {
        {MM_TEXT, {0, 0}, {0, 0}, -83},
        {MM_LOMETRIC, {0, 0}, {0, 0}, -35},
        {MM_HIMETRIC, {0, 0}, {0, 0}, -353},
        {MM_TWIPS, {0, 0}, {0, 0}, -200},
        {MM_ANISOTROPIC, {0, 1000}, {0, 500}, -167},
        {MM_ISOTROPIC, {0, 10}, {0, 0}, -83},
    };
    for (const auto& c : cases) {
        LOGFONT lf = replacementLogFont(c.mapMode, c.window, c.viewport, 600);
        // Negative because GDI then takes the height as the character height, without internal
        // leading.
        EXPECT_EQ(lf.lfHeight, c.height) << c.mapMode;
        EXPECT_EQ(lf.lfWeight, 400);
        EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
    }
}

// The filter's current font after each record, and its height while it lives.
struct Watch {
    // Lives through the whole enumeration, since the filter carries its fonts and saved levels
    // from one record to the next.
    FilterState state;
    std::vector<std::pair<DWORD, HFONT>> fonts;
    // Each font once, in order of first appearance; a font's place here is its column in every
    // later row of heights.
    std::vector<HFONT> seen;
    std::vector<std::vector<LONG>> heights; // per record: each font seen, 0 once deleted
};

// Runs the real filter with the embedded state as its data, then notes what the record did to the
// fonts. The filter's own result is passed on, so it still decides whether the enumeration
// continues.
int watchNT(HDC hdc, HANDLETABLE* t, const ENHMETARECORD* r, int n, LPARAM data) {
    auto* w = reinterpret_cast<Watch*>(data);
    int result = filterRecordNT(hdc, t, r, n, reinterpret_cast<LPARAM>(&w->state));
    HFONT f = w->state.current.font;
    w->fonts.push_back({r->iType, f});
    if (f && std::find(w->seen.begin(), w->seen.end(), f) == w->seen.end()) {
        w->seen.push_back(f);
    }
    std::vector<LONG> h;
    for (HFONT s : w->seen) {
        LOGFONT lf{};
        // GetObject fails for a deleted handle, so 0 here means that the filter has freed the
        // font.
        h.push_back(GetObject(s, sizeof lf, &lf) == int(sizeof lf) ? lf.lfHeight : 0);
    }
    w->heights.push_back(h);
    return result;
}

// Selects the device font, saves, changes the mapping and selects the font again, so that each
// level owns a replacement of its own. Restoring must bring the outer font back and delete only
// the inner one, or fonts would leak or be used after deletion.
TEST(RecordFilter, ASavedLevelsReplacementFontGoesWithItsLevel) {
    HENHMETAFILE emf = metafile([](EmfWriter& w) {
        // The high bit marks a stock object and the rest, 14, is the device default font. No entry
        // of the handle table is involved.
        w.record(orvia::emf::EMR_SELECTOBJECT, {std::int32_t(0x8000000E)});
        w.record(orvia::emf::EMR_SAVEDC, std::initializer_list<std::int32_t>{});
        w.record(orvia::emf::EMR_SETMAPMODE, {MM_LOMETRIC});
        w.record(orvia::emf::EMR_SELECTOBJECT, {std::int32_t(0x8000000E)});
        w.record(orvia::emf::EMR_RESTOREDC, {-1});
    });
    ASSERT_NE(emf, nullptr);
    Page page;
    Watch watch;
    RECT r{0, 0, W, H};
    ASSERT_TRUE(EnumEnhMetaFile(page.dc, emf, watchNT, &watch, &r));
    std::vector<HFONT> at;
    // Keeps the font after the two selections and after the restore, in that order.
    for (auto [type, font] : watch.fonts) {
        if (type == orvia::emf::EMR_SELECTOBJECT || type == orvia::emf::EMR_RESTOREDC) {
            at.push_back(font);
        }
    }
    ASSERT_EQ(at.size(), 3u);
    ASSERT_NE(at[0], nullptr);
    ASSERT_NE(at[1], nullptr);
    EXPECT_NE(at[0], at[1]);
    EXPECT_EQ(at[2], at[0]); // the outer level's font again
    // Heights while they live: 10 points at 600 dpi, then at 0.1 mm; the inner one is deleted
    // at RESTOREDC, the outer one at the end record.
    ASSERT_EQ(watch.heights.size(), 7u); // header, five records, end
    // Row 4 follows the second selection, when both fonts are alive. Adding 36, half of 72, rounds
    // the quotient: 6036 / -72 is cut to -83 and 2576 / -72 to -35.
    EXPECT_EQ(watch.heights[4], (std::vector<LONG>{(600 * 10 + 36) / -72, (254 * 10 + 36) / -72}));
    EXPECT_EQ(watch.heights[5], (std::vector<LONG>{-83, 0}));
    EXPECT_EQ(watch.heights[6], (std::vector<LONG>{0, 0}));
    // The state must not keep a handle to the font deleted at the end record.
    EXPECT_EQ(watch.state.current.font, nullptr);
    DeleteEnhMetaFile(emf);
}

// With a 50 x 50 base region, a clip reset and then a 100 x 100 fill, the 9x reader may blacken
// only 2500 pixels, while the NT reader fills all 10000.
TEST(RecordFilter, AClipResetKeepsThePagesPlaceOnlyForThe9xReader) {
    struct Case {
        const char* name;
        DWORD kind;
        int black;
    } cases[] = {{"9x reader", FILTER_KIND_9X, 50 * 50}, {"NT reader", 2, 100 * 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HENHMETAFILE emf = metafile([](EmfWriter& w) {
            blackBrush(w);
            // No region data together with mode 5, RGN_COPY, is how a metafile takes its clipping
            // away.
            w.record(orvia::emf::EMR_EXTSELECTCLIPRGN, {0, 5});
            patBlt(w, 0, 0, 100, 100);
        });
        Page page;
        FilterSetup s;
        s.kind = c.kind;
        s.base = CreateRectRgn(0, 0, 50, 50);
        play(page, emf, s);
        EXPECT_EQ(page.blackPixels(), c.black);
        // The region stays the test's own, so it is deleted here once playing is over.
        DeleteObject(s.base);
        DeleteEnhMetaFile(emf);
    }
}

// Lays out region data: a 32-byte head with size, type, rectangle count and byte count, then the
// bounds, then 16 bytes for each rectangle. One rectangle makes 48 bytes. The bounds are taken as
// given and not worked out from the rectangles.
std::vector<BYTE> region(std::initializer_list<RECT> rects, RECT bound) {
    std::vector<BYTE> b(32 + 16 * rects.size());
    DWORD head[4] = {32, 1, DWORD(rects.size()), DWORD(16 * rects.size())};
    std::memcpy(b.data(), head, 16);
    std::memcpy(b.data() + 16, &bound, 16);
    std::size_t at = 32;
    for (const RECT& r : rects) {
        std::memcpy(b.data() + at, &r, 16);
        at += 16;
    }
    return b;
}

// The device is 192 x 144 and only enlarged pages are cut. A right edge of 500 is pulled in to
// 192. A rectangle wholly beyond the device becomes a sliver from -2 to -1, off the page, so the
// rectangle count still holds. A result of 0 means that nothing was replaced.
TEST(RecordFilter, ClipRegionsOfEnlargedPagesAreCutToTheReferenceDevice) {
    struct Case {
        const char* name;
        SHORT scale;
        std::vector<BYTE> data;
        int result;
        std::vector<RECT> cut;
    } cases[] = {
        {"within the device", 200, region({{10, 10, 50, 50}}, {10, 10, 50, 50}), 0, {}},
        {"at 100 %", 100, region({{10, 10, 500, 50}}, {10, 10, 500, 50}), 0, {}},
        {"beyond the device",
         200,
         region({{10, 10, 500, 50}, {300, 0, 400, 20}}, {10, 0, 500, 50}),
         1,
         {{10, 10, 192, 50}, {-2, 0, -1, 20}}},
        {"shorter than its count", 200, region({{10, 10, 500, 50}}, {10, 10, 500, 50}), 0, {}},
    };
    // One rectangle needs 32 + 16 = 48 bytes, so at 40 the data ends before the rectangle that its
    // head announces.
    cases[3].data.resize(40);
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        FilterState s;
        s.setup.scale = c.scale;
        s.device = {0, 0, W, H};
        std::vector<BYTE> copy(c.data.size());
        EXPECT_EQ(clipRegionToDevice(c.data.data(), copy.data(), DWORD(c.data.size()), s),
                  c.result);
        // Cases with result 0 list no rectangles, so the output buffer is looked at only when a
        // cut took place.
        for (std::size_t i = 0; i < c.cut.size(); ++i) {
            RECT r;
            std::memcpy(&r, copy.data() + 32 + 16 * i, 16);
            EXPECT_EQ(r.left, c.cut[i].left);
            EXPECT_EQ(r.top, c.cut[i].top);
            EXPECT_EQ(r.right, c.cut[i].right);
            EXPECT_EQ(r.bottom, c.cut[i].bottom);
        }
    }
}

// Strips advance by 3668 rows at this width but are drawn taller, so neighbours overlap: by 5 rows
// for a plain copy (3673) and by 1 when the operation uses the destination (3669). The last one
// takes the rest, 10000 - 7336 = 2664. However wide the bitmap, a strip advances by at least one
// row, and a negative height starts at its far end, -4000.
TEST(RecordFilter, StripsCoverTheBitmapWhateverItsWidth) {
    struct Case {
        const char* name;
        int cx, cy;
        DWORD rop;
        std::vector<int> starts, rows;
    } cases[] = {
        {"source copy", 1000, 10000, 0x00CC0020, {0, 3668, 7336}, {3673, 3673, 2664}},
        {"a raster operation with the destination",
         1000,
         5000,
         0x008800C6,
         {0, 3668},
         {3669, 1332}},
        {"wider than one strip's budget", 4000000, 3, 0x00CC0020, {0, 1, 2}, {3, 2, 1}},
        {"upwards", 1000, -4000, 0x00CC0020, {-4000, -332}, {3673, 332}},
        {"empty", 0, 100, 0x00CC0020, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto plan = planStrips(0, 0, c.cx, c.cy, c.rop);
        ASSERT_EQ(plan.size(), c.starts.size());
        for (std::size_t i = 0; i < plan.size(); ++i) {
            EXPECT_EQ(plan[i].y, c.starts[i]);
            EXPECT_EQ(plan[i].cy, c.rows[i]);
            // The source row is the distance from the first strip's start, so it begins at 0 even
            // when the destination starts at a negative row.
            EXPECT_EQ(plan[i].srcY, c.starts[i] - c.starts[0]);
        }
    }
    // A destination at the end of the coordinates: the sums do not wrap, and a strip past the
    // end stops there with its source row kept.
    constexpr int kEnd = 2147483647;
    // The negative width moves x back by 1000, to kEnd - 1100. The second strip would start at
    // kEnd - 100 + 3668, so it is held at kEnd, while its source row remains 3668.
    auto plan = planStrips(kEnd - 100, kEnd - 100, -1000, 5000, 0x00CC0020);
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0].x, kEnd - 1100);
    EXPECT_EQ(plan[0].y, kEnd - 100);
    EXPECT_EQ(plan[1].y, kEnd);
    EXPECT_EQ(plan[1].srcY, 3668);
}

// Where a picture is stretched to: origin and extents, either of which may be negative.
struct Destination {
    LONG x, y, cx, cy;
};

// A STRETCHDIBITS record of a 24-bit (or 1-bit black and white) 4 x 4 picture, over 80 x 60
// unless told.
void stretchPicture(EmfWriter& w, int bits, Destination to = {10, 10, 80, 60}) {
    // A 1-bit picture needs two palette entries of 4 bytes after the 40-byte header; a 24-bit one
    // has no palette.
    std::vector<BYTE> header(40 + (bits == 1 ? 8 : 0), 0);
    const std::int32_t width = 4, height = 4;
    const DWORD headerSize = 40;
    std::memcpy(header.data(), &headerSize, 4);
    std::memcpy(header.data() + 4, &width, 4);
    std::memcpy(header.data() + 8, &height, 4);
    // Planes and bit count are 16-bit fields whose high bytes are already zero, so setting the low
    // byte is enough.
    header[12] = 1;
    header[14] = BYTE(bits);
    if (bits == 1) {
        const DWORD white = 0xFFFFFF;
        // Entry 0, at offset 40, stays black; this makes entry 1 white.
        std::memcpy(header.data() + 44, &white, 4);
    }
    // Bitmap rows are padded to four bytes: four 1-bit pixels take 4 bytes, and four 24-bit pixels
    // take exactly 12.
    const std::size_t row = bits == 1 ? 4 : 12;
    std::vector<BYTE> pixels(row * 4, 0);
    for (std::size_t y = 0; y < 4; ++y) {
        if (bits == 1) {
            // The top four bits are the pixels, 0101 on even rows and 1010 on odd ones. That is
            // the same checkerboard as in the 24-bit branch, black where x + y is even.
            pixels[y * row] = y % 2 ? 0xA0 : 0x50;
        } else {
            for (std::size_t x = 0; x < 4; ++x) {
                const BYTE v = (x + y) % 2 ? 0xFF : 0;
                std::memset(&pixels[y * row + 3 * x], v, 3);
            }
        }
    }
    orvia::emf::EmrStretchDiBits f{};
    f.bounds = {to.x, to.y, to.x + to.cx - 1, to.y + to.cy - 1};
    f.xDest = to.x, f.yDest = to.y, f.cxSrc = 4, f.cySrc = 4, f.cxDest = to.cx, f.cyDest = to.cy;
    // Offsets count from the start of the record, whose fixed part is 80 bytes with its type and
    // size. For 24 bits the header lies at 80 and the pixels at 120; for 1 bit the palette moves
    // them to 128.
    f.dib = {80, DWORD(header.size()), DWORD(80 + header.size()), DWORD(pixels.size())};
    f.rop = 0x00CC0020;
    std::vector<BYTE> body(reinterpret_cast<BYTE*>(&f), reinterpret_cast<BYTE*>(&f) + sizeof f);
    body.insert(body.end(), header.begin(), header.end());
    body.insert(body.end(), pixels.begin(), pixels.end());
    w.record(orvia::emf::EMR_STRETCHDIBITS, body);
}

// Plays the same picture with and without the memory bitmap and wants identical pages. Only the
// 24-bit picture is expected to need the detour; the 1-bit one must be reported as not needing it.
TEST(RecordFilter, BitmapsOfTurnedPagesDrawThroughAMemoryBitmapAsTheyWouldDirectly) {
    for (int bits : {24, 1}) {
        SCOPED_TRACE(bits);
        HENHMETAFILE emf = metafile([&](EmfWriter& w) { stretchPicture(w, bits); });
        ASSERT_NE(emf, nullptr);
        // The first call, with no buffer, only returns the size needed.
        std::vector<BYTE> bytes(GetEnhMetaFileBits(emf, 0, nullptr));
        GetEnhMetaFileBits(emf, UINT(bytes.size()), bytes.data());
        // The header is itself a record, so its size is the offset of the first drawing record,
        // here the picture.
        std::size_t off = reinterpret_cast<const ENHMETAHEADER*>(bytes.data())->nSize;
        const auto* rec = reinterpret_cast<const ENHMETARECORD*>(bytes.data() + off);
        EXPECT_EQ(needsMemoryBitmap(rec), bits == 24 ? 1 : 0);
        Page direct, through;
        FilterSetup plain, memory;
        memory.memoryBitmaps = true;
        play(direct, emf, plain);
        play(through, emf, memory);
        int differing = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                differing += direct.black(x, y) != through.black(x, y);
            }
        }
        // Two blank pages would match as well, so this proves that something was drawn; the
        // picture covers 80 x 60 pixels, about half of them black.
        EXPECT_GT(direct.blackPixels(), 1000);
        EXPECT_EQ(differing, 0);
        DeleteEnhMetaFile(emf);
    }
}

// In the first case a cell is 10000 x 1500, so a corner falls at (-9904 + 10000, -1428 + 1500) =
// (96, 72), the middle of the page. The case larger than any bitmap reaches the same point with
// cells of 15000. The picture beside the page ends at x -10000 and must leave it white.
TEST(RecordFilter, ADestinationFarBeyondThePageDrawsWhatThePageShows) {
    // The picture's cells are a quarter of the destination: the cases put cell corners on the
    // page, so a wrong part of the picture shows as wrong cells. The memory bitmap of a whole
    // destination of these sizes would take gigabytes.
    struct Case {
        const char* name;
        Destination to;
        bool throughMemory; // false: larger than any bitmap, played directly
        bool someBlack, someWhite;
        // Strips of a destination that runs back from its origin start at origin + extent: the
        // picture lies one pixel up or left of the direct draw, so cell edges are not compared.
        int edge;
    } cases[] = {
        {"cell corners in the middle of the page",
         {-9904, -1428, 40000, 6000},
         true,
         true,
         true,
         0},
        {"mirrored both ways", {10095, 1571, -40000, -6000}, true, true, true, 1},
        {"thin and reaching far up", {-296, 36, 1576, -65310}, true, true, true, 1},
        {"wholly beside the page", {-50000, 0, 40000, 6000}, true, false, true, 0},
        {"larger than any bitmap", {-14904, -14928, 60000, 60000}, false, true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HENHMETAFILE emf = metafile([&](EmfWriter& w) { stretchPicture(w, 24, c.to); });
        ASSERT_NE(emf, nullptr);
        std::vector<BYTE> bytes(GetEnhMetaFileBits(emf, 0, nullptr));
        GetEnhMetaFileBits(emf, UINT(bytes.size()), bytes.data());
        std::size_t off = reinterpret_cast<const ENHMETAHEADER*>(bytes.data())->nSize;
        const auto* rec = reinterpret_cast<const ENHMETARECORD*>(bytes.data() + off);
        Page direct, through;
        play(direct, emf, FilterSetup{});
        // Called directly and not through playPage, because the return value tells whether the
        // detour was taken.
        EXPECT_EQ(drawThroughMemoryBitmap(through.dc, rec), c.throughMemory);
        if (!c.throughMemory) {
            // The record refers to no objects, so it can be played without a handle table.
            PlayEnhMetaFileRecord(through.dc, nullptr, rec, 0);
        }
        // Tells whether a pixel of another colour lies within c.edge of this one on the direct
        // page. With an edge of 0 it looks only at the pixel itself, so no pixel is left out.
        auto nearEdge = [&](int x, int y) {
            for (int dy = -c.edge; dy <= c.edge; ++dy) {
                for (int dx = -c.edge; dx <= c.edge; ++dx) {
                    // Keeps the lookup on the page. Beyond it GetPixel reports an error that reads
                    // as not black, and black pixels along the border would wrongly count as
                    // edges.
                    const int nx = std::clamp(x + dx, 0, W - 1), ny = std::clamp(y + dy, 0, H - 1);
                    if (direct.black(nx, ny) != direct.black(x, y)) {
                        return true;
                    }
                }
            }
            return false;
        };
        int differing = 0, black = 0, white = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                // Black and white are counted from the memory bitmap's page, so a detour that
                // draws nothing fails even where few pixels differ.
                if (!nearEdge(x, y)) {
                    differing += direct.black(x, y) != through.black(x, y);
                    (through.black(x, y) ? black : white) += 1;
                }
            }
        }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(black > 0, c.someBlack);
        EXPECT_EQ(white > 0, c.someWhite);
        DeleteEnhMetaFile(emf);
    }
}

} // namespace
