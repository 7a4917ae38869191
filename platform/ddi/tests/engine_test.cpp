// The engine's raster transfers give the bits the graphics layer gives for the same ternary
// code on monochrome bitmaps; a clip rectangle and a colour translation table are honoured.
#include "platform/ddi/engine.h"
#include "platform/ddi/engine_objects.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/halftone.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kW = 37, kH = 19;

std::vector<int> randomPixels(unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<int> v(kW * kH);
    for (int& p : v)
        p = int(rng() % 2);
    return v;
}

SURFOBJ* engineBitmap(const std::vector<int>& px) {
    auto h = reinterpret_cast<HSURF>(EngCreateBitmap({kW, kH}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
    SURFOBJ* so = EngLockSurface(h);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (px[y * kW + x])
                static_cast<BYTE*>(so->pvScan0)[y * so->lDelta + x / 8] |= BYTE(0x80 >> (x % 8));
    return so;
}

int enginePixel(SURFOBJ* so, int x, int y) {
    return (static_cast<BYTE*>(so->pvScan0)[y * so->lDelta + x / 8] >> (7 - x % 8)) & 1;
}

HBITMAP gdiBitmap(const std::vector<int>& px) {
    const int stride = ((kW + 15) / 16) * 2;
    std::vector<BYTE> bits(std::size_t(stride * kH), 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (px[y * kW + x])
                bits[std::size_t(y * stride + x / 8)] |= BYTE(0x80 >> (x % 8));
    return CreateBitmap(kW, kH, 1, 1, bits.data());
}

TEST(EngineBlt, TernaryCodesGiveTheGraphicsLayersBits) {
    const BYTE codes[] = {0xCC, 0xEE, 0x88, 0x66, 0x33, 0x5A, 0x55, 0xB8, 0xE2, 0x1D, 0x00, 0xFF};
    auto src = randomPixels(1), dst = randomPixels(2);
    for (BYTE code : codes) {
        SCOPED_TRACE(int(code));
        SURFOBJ* s = engineBitmap(src);
        SURFOBJ* d = engineBitmap(dst);
        BRUSHOBJ brush{0, nullptr, 0}; // index 0: black
        RECTL rect{0, 0, kW, kH};
        POINTL origin{0, 0};
        ASSERT_TRUE(EngBitBlt(d, s, nullptr, nullptr, nullptr, &rect, &origin, nullptr, &brush,
                              nullptr, ROP4(code) | ROP4(code) << 8));

        HDC sdc = CreateCompatibleDC(nullptr), ddc = CreateCompatibleDC(nullptr);
        HBITMAP sb = gdiBitmap(src), db = gdiBitmap(dst);
        HGDIOBJ os = SelectObject(sdc, sb), od = SelectObject(ddc, db);
        HGDIOBJ ob = SelectObject(ddc, GetStockObject(BLACK_BRUSH));
        ASSERT_TRUE(BitBlt(ddc, 0, 0, kW, kH, sdc, 0, 0, DWORD(code) << 16));
        int differing = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                differing += (GetPixel(ddc, x, y) == 0 ? 0 : 1) != enginePixel(d, x, y);
        EXPECT_EQ(differing, 0);
        SelectObject(ddc, ob);
        SelectObject(sdc, os);
        SelectObject(ddc, od);
        DeleteObject(sb);
        DeleteObject(db);
        DeleteDC(sdc);
        DeleteDC(ddc);
        EngDeleteSurface(s->hsurf);
        EngDeleteSurface(d->hsurf);
    }
}

TEST(EngineBlt, ClipRectangleAndColourTable) {
    // A 1-bit source copied onto a 24-bit surface through a two-entry table, inside a clip.
    auto src = randomPixels(3);
    SURFOBJ* s = engineBitmap(src);
    auto h = reinterpret_cast<HSURF>(EngCreateBitmap({kW, kH}, 0, BMF_24BPP, 0, nullptr));
    SURFOBJ* d = EngLockSurface(h);
    RECTL all{0, 0, kW, kH};
    EngEraseSurface(d, &all, 0x00FF00);
    ULONG table[2] = {0x112233, 0xFFFFFF};
    XLATEOBJ xlate{0, XO_TABLE, 0, 0, 2, table};
    CLIPOBJ clip{};
    clip.iDComplexity = DC_RECT;
    clip.rclBounds = {5, 3, 20, 11};
    POINTL origin{0, 0};
    ASSERT_TRUE(EngCopyBits(d, s, &clip, &xlate, &all, &origin));
    auto pixel = [&](int x, int y) {
        const BYTE* p = static_cast<BYTE*>(d->pvScan0) + y * d->lDelta + 3 * x;
        return ULONG(p[2]) << 16 | ULONG(p[1]) << 8 | p[0];
    };
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            bool inside = x >= 5 && x < 20 && y >= 3 && y < 11;
            ULONG want = inside ? table[src[y * kW + x]] : 0x00FF00;
            wrong += pixel(x, y) != want;
        }
    EXPECT_EQ(wrong, 0);
    // Bottom-up bitmaps keep their first row last in memory.
    EXPECT_EQ(d->lDelta < 0, true);
    EngDeleteSurface(s->hsurf);
    EngDeleteSurface(h);
}

// 16-bit (5-5-5) pixels: a source of that depth blits its colours, each 5-bit level widened to
// 8 bits, and a 16-bit destination keeps the nearest 5-bit level.
TEST(EngineBlt, SixteenBitPixelsCarryTheirColours) {
    struct Case {
        const char* name;
        unsigned r, g, b; // 5-bit levels
        ULONG widened;    // 0x00RRGGBB
    } cases[] = {{"white", 31, 31, 31, 0xFFFFFF},
                 {"black", 0, 0, 0, 0},
                 {"red", 31, 0, 0, 0xFF0000},
                 {"mixed", 16, 8, 1, ULONG(16 * 255 / 31) << 16 | ULONG(8 * 255 / 31) << 8 | 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto hs =
            reinterpret_cast<HSURF>(EngCreateBitmap({3, 2}, 0, BMF_16BPP, BMF_TOPDOWN, nullptr));
        auto hd =
            reinterpret_cast<HSURF>(EngCreateBitmap({3, 2}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
        auto hb =
            reinterpret_cast<HSURF>(EngCreateBitmap({3, 2}, 0, BMF_16BPP, BMF_TOPDOWN, nullptr));
        SURFOBJ *s = EngLockSurface(hs), *d = EngLockSurface(hd), *back = EngLockSurface(hb);
        const unsigned v = c.r << 10 | c.g << 5 | c.b;
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                BYTE* px = static_cast<BYTE*>(s->pvScan0) + y * s->lDelta + 2 * x;
                px[0] = BYTE(v);
                px[1] = BYTE(v >> 8);
            }
        }
        RECTL all{0, 0, 3, 2};
        POINTL origin{0, 0};
        ASSERT_TRUE(EngCopyBits(d, s, nullptr, nullptr, &all, &origin));
        const BYTE* p = static_cast<BYTE*>(d->pvScan0) + d->lDelta + 3 * 2;
        EXPECT_EQ(ULONG(p[2]) << 16 | ULONG(p[1]) << 8 | p[0], c.widened);
        // And back into 16 bits: the same 5-bit levels.
        ASSERT_TRUE(EngCopyBits(back, d, nullptr, nullptr, &all, &origin));
        const BYTE* q = static_cast<BYTE*>(back->pvScan0) + back->lDelta + 2 * 2;
        EXPECT_EQ(unsigned(q[0] | q[1] << 8), v);
        EngDeleteSurface(hs);
        EngDeleteSurface(hd);
        EngDeleteSurface(hb);
    }
}

// A mask picks the foreground code where its bit is set and the background code elsewhere.
TEST(EngineBlt, AMaskChoosesBetweenTheTwoCodes) {
    auto src = randomPixels(4), dst = randomPixels(5), mask = randomPixels(6);
    SURFOBJ* s = engineBitmap(src);
    SURFOBJ* d = engineBitmap(dst);
    SURFOBJ* m = engineBitmap(mask);
    RECTL all{0, 0, kW, kH};
    POINTL origin{0, 0};
    // Where the mask is 1 the source is copied, where it is 0 the destination is inverted.
    ASSERT_TRUE(
        EngBitBlt(d, s, m, nullptr, nullptr, &all, &origin, &origin, nullptr, nullptr, 0x55CC));
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            int i = y * kW + x;
            int want = mask[i] ? src[i] : 1 - dst[i];
            wrong += enginePixel(d, x, y) != want;
        }
    EXPECT_EQ(wrong, 0);
    EngDeleteSurface(s->hsurf);
    EngDeleteSurface(d->hsurf);
    EngDeleteSurface(m->hsurf);
}

} // namespace

// Clip outlines: the engine's outline of a clip region, filled by the engine under either fill
// rule, covers exactly the region's pixels, with one loop per separate piece or hole.
namespace {

struct OutlineCase {
    const char* name;
    std::vector<RECTL> rects;
    int loops;  // closed figures of the outline
    int points; // corners in all, or 0 when not checked
};

// The region's pixels as the graphics layer answers for them, as rectangles one row high.
std::vector<RECTL> rowsOf(HRGN region, int w, int h) {
    std::vector<RECTL> out;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w;) {
            if (!PtInRegion(region, x, y)) {
                ++x;
                continue;
            }
            int from = x;
            while (x < w && PtInRegion(region, x, y)) {
                ++x;
            }
            out.push_back({from, y, x, y + 1});
        }
    }
    return out;
}

std::vector<RECTL> ringRects() {
    HRGN outer = CreateEllipticRgn(2, 2, 58, 46);
    HRGN inner = CreateEllipticRgn(16, 12, 44, 36);
    CombineRgn(outer, outer, inner, RGN_DIFF);
    auto rects = rowsOf(outer, 64, 48);
    DeleteObject(outer);
    DeleteObject(inner);
    return rects;
}

std::vector<RECTL> ellipseRects() {
    HRGN e = CreateEllipticRgn(3, 1, 61, 47);
    auto rects = rowsOf(e, 64, 48);
    DeleteObject(e);
    return rects;
}

} // namespace

TEST(ClipOutline, FillsExactlyTheRegionWithOneLoopPerEdge) {
    const OutlineCase cases[] = {
        {"two stacked of equal width", {{4, 4, 20, 10}, {4, 10, 20, 30}}, 1, 4},
        {"side by side, touching", {{4, 4, 20, 30}, {20, 10, 40, 20}}, 1, 8},
        {"apart", {{1, 1, 5, 5}, {30, 30, 40, 44}}, 2, 8},
        {"touching at one corner", {{4, 4, 20, 20}, {20, 20, 36, 36}}, 2, 8},
        {"frame round a hole",
         {{4, 4, 40, 10}, {4, 10, 10, 30}, {34, 10, 40, 30}, {4, 30, 40, 36}},
         2,
         8},
        {"ellipse in rows", ellipseRects(), 1, 0},
        {"elliptic ring in rows", ringRects(), 2, 0},
    };
    constexpr int W = 64, H = 48;
    for (const OutlineCase& c : cases) {
        orvia::ddi::EngClip clip;
        clip.rects = c.rects;
        clip.co.iDComplexity = DC_COMPLEX;
        clip.co.rclBounds = c.rects[0];
        PATHOBJ* outline = CLIPOBJ_ppoGetPath(&clip.co);
        ASSERT_NE(outline, nullptr) << c.name;
        int loops = 0, points = 0;
        PATHOBJ_vEnumStart(outline);
        PATHDATA pd{};
        BOOL more = TRUE;
        while (more) {
            more = PATHOBJ_bEnum(outline, &pd);
            loops += (pd.flags & PD_BEGINSUBPATH) ? 1 : 0;
            points += int(pd.count);
            EXPECT_FALSE(pd.flags & PD_BEZIERS) << c.name;
            for (ULONG i = 0; i < pd.count; ++i) {
                EXPECT_EQ(pd.pptfx[i].x % 16, 0) << c.name << ": corners lie on pixel edges";
                EXPECT_EQ(pd.pptfx[i].y % 16, 0) << c.name;
            }
        }
        EXPECT_EQ(loops, c.loops) << c.name;
        if (c.points) {
            EXPECT_EQ(points, c.points) << c.name;
        }
        for (FLONG mode : {FLONG(FP_ALTERNATEMODE), FLONG(FP_WINDINGMODE)}) {
            auto h =
                reinterpret_cast<HSURF>(EngCreateBitmap({W, H}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
            SURFOBJ* so = EngLockSurface(h);
            BRUSHOBJ black{1, nullptr, 0}; // index 1 sets the bit
            ASSERT_TRUE(EngFillPath(so, outline, nullptr, &black, nullptr, MIX_COPYPEN, mode));
            int wrong = 0;
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x) {
                    bool in = false;
                    for (const RECTL& r : c.rects) {
                        in = in || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
                    }
                    if ((enginePixel(so, x, y) == 1) != in && wrong++ < 3) {
                        ADD_FAILURE() << c.name << " mode " << mode << " at " << x << "," << y;
                    }
                }
            }
            EngUnlockSurface(so);
            EngDeleteSurface(h);
        }
        EngDeletePath(outline);
    }
}

// The halftone mode halftones a colour source onto a 1-bit surface: black and white stay solid,
// a grey covers its share of the area in black, a reduced picture shows its mean, and the
// pattern is laid from the halftone origin, so bands drawn apart line up.
namespace {

SURFOBJ* filled(HSURF& h, LONG w, LONG hgt, ULONG format,
                const std::function<ULONG(LONG, LONG)>& c) {
    h = reinterpret_cast<HSURF>(EngCreateBitmap({w, hgt}, 0, format, BMF_TOPDOWN, nullptr));
    SURFOBJ* so = EngLockSurface(h);
    for (LONG y = 0; y < hgt; ++y) {
        for (LONG x = 0; x < w; ++x) {
            orvia::ddi::writePixel(so, x, y, c(x, y));
        }
    }
    return so;
}

double blackShare(SURFOBJ* so, LONG w, LONG h) {
    int black = 0;
    for (LONG y = 0; y < h; ++y) {
        for (LONG x = 0; x < w; ++x) {
            black += enginePixel(so, int(x), int(y)) == 0;
        }
    }
    return double(black) / double(w * h);
}

} // namespace

TEST(EngineHalftone, GreysCoverTheirShareInEveryColourFormat) {
    struct Source {
        const char* name;
        ULONG format;
    } formats[] = {{"16-bit", BMF_16BPP}, {"24-bit", BMF_24BPP}, {"32-bit", BMF_32BPP}};
    for (const Source& f : formats) {
        for (int level : {0, 64, 128, 192, 255}) {
            SCOPED_TRACE(std::string(f.name) + " level " + std::to_string(level));
            const ULONG grey = ULONG(level) << 16 | ULONG(level) << 8 | ULONG(level);
            HSURF hs, hd;
            SURFOBJ* src = filled(hs, 8, 8, f.format, [&](LONG, LONG) { return grey; });
            SURFOBJ* dst = filled(hd, 64, 64, BMF_1BPP, [](LONG, LONG) { return 1; });
            RECTL d{0, 0, 64, 64}, s{0, 0, 8, 8};
            POINTL origin{0, 0};
            ASSERT_TRUE(EngStretchBlt(dst, src, nullptr, nullptr, nullptr, nullptr, &origin, &d, &s,
                                      nullptr, HALFTONE_MODE));
            // 16-bit pixels keep 5 bits a colour: their level is the widened one.
            const int stored = int(orvia::ddi::readPixel(src, 0, 0) & 0xFF);
            const double want = (255 - stored) / 255.0;
            const double tolerance = stored == 0 || stored == 255 ? 0 : 0.03;
            EXPECT_NEAR(blackShare(dst, 64, 64), want, tolerance);
            EngDeleteSurface(hs);
            EngDeleteSurface(hd);
        }
    }
}

TEST(EngineHalftone, AReducedPictureShowsItsMeanFromTheOrigin) {
    // Black and white columns: reduced to a quarter they are grey at half, not the stripes'
    // nearest pixels.
    HSURF hs, hd, ho;
    SURFOBJ* src =
        filled(hs, 256, 256, BMF_32BPP, [](LONG x, LONG) { return (x % 2) ? 0xFFFFFFu : 0u; });
    SURFOBJ* dst = filled(hd, 64, 64, BMF_1BPP, [](LONG, LONG) { return 1; });
    SURFOBJ* moved = filled(ho, 64, 64, BMF_1BPP, [](LONG, LONG) { return 1; });
    RECTL d{0, 0, 64, 64}, s{0, 0, 256, 256};
    POINTL origin{0, 0}, shifted{3, 5};
    ASSERT_TRUE(EngStretchBltROP(dst, src, nullptr, nullptr, nullptr, nullptr, &origin, &d, &s,
                                 nullptr, HALFTONE_MODE, nullptr, 0xCCCC));
    EXPECT_NEAR(blackShare(dst, 64, 64), 0.5, 0.03);
    ASSERT_TRUE(EngStretchBltROP(moved, src, nullptr, nullptr, nullptr, nullptr, &shifted, &d, &s,
                                 nullptr, HALFTONE_MODE, nullptr, 0xCCCC));
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            ASSERT_EQ(enginePixel(moved, (x + 3) % 64, (y + 5) % 64), enginePixel(dst, x, y))
                << x << ", " << y;
        }
    }
    EngDeleteSurface(hs);
    EngDeleteSurface(hd);
    EngDeleteSurface(ho);
}

// A driver's own threshold matrix: a pixel is white where its level is above the threshold, and
// black stays black and white white even where the bytes are 0 or 255.
TEST(EngineHalftone, ADriversMatrixKeepsBlackAndWhiteSolid) {
    const std::uint8_t bytes[4] = {0, 100, 200, 255};
    auto m = orvia::gdi::Halftone::fromThresholds(2, 2, bytes);
    ASSERT_NE(m, nullptr);
    struct Case {
        int level;
        bool white[4];
    } cases[] = {{0, {false, false, false, false}},  {1, {true, false, false, false}},
                 {100, {true, false, false, false}}, {101, {true, true, false, false}},
                 {201, {true, true, true, false}},   {255, {true, true, true, true}}};
    for (const Case& c : cases) {
        for (int i = 0; i < 4; ++i) {
            // The matrix repeats across the page, also at negative places.
            EXPECT_EQ(m->white(c.level, i % 2 - 4, i / 2 + 6), c.white[i])
                << "level " << c.level << " cell " << i;
        }
    }
    EXPECT_EQ(orvia::gdi::Halftone::fromThresholds(0, 2, bytes), nullptr);
}
