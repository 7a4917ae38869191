// The driver's bitmap operations against the engine's: pattern raster operations emulated on
// bands equal one engine blit of the whole page with the enlarged pattern; stretches,
// transparent blits and gradients on the device surface, read back by the token renderer, equal
// the engine's drawing of the same call on a bitmap.
#include "driver/rendercore/blt_ops.h"
#include "driver/rendercore/tests/pdev_fixture.h"

#include "driver/tools/jobdump/vector_page.h"
#include "platform/ddi/engine.h"
#include "platform/ddi/engine_objects.h"

#include <gtest/gtest.h>

#include <memory>

using namespace orvia::rendercore;
namespace ddi = orvia::ddi;

namespace {

using Bytes = std::vector<BYTE>;

using Surface = EngBitmap;

Surface bitmap(LONG w, LONG h, ULONG format) {
    return makeEngBitmap(w, h, format);
}

// A pixel value of the format from a running number.
ULONG valueFor(ULONG format, unsigned n) {
    switch (format) {
    case BMF_1BPP:
        return n & 1;
    case BMF_4BPP:
        return n & 15;
    case BMF_8BPP:
        return n & 0xFF;
    default:
        return (n * 2654435761u) & 0xFFFFFF;
    }
}

Surface filled(LONG w, LONG h, ULONG format, unsigned seed) {
    Surface s = bitmap(w, h, format);
    for (LONG y = 0; y < h; ++y) {
        for (LONG x = 0; x < w; ++x) {
            ddi::writePixel(s.get(), x, y, valueFor(format, unsigned(x * 7 + y * 13) + seed));
        }
    }
    return s;
}

std::unique_ptr<PDEV> makePdev(bool raster) {
    return rendertest::drawingPdev(raster);
}

Bytes bltTokens(PDEV& p) {
    return rendertest::takeOutput(p);
}

// The device surface's page as grey levels.
orvia::jobdump::GreyPage render(PDEV& p, LONG w, LONG h) {
    Bytes tokens = bltTokens(p);
    std::vector<orvia::jobdump::TokenOp> ops;
    std::size_t at = 0;
    std::string error;
    EXPECT_TRUE(orvia::jobdump::readTokens(tokens, at, 1, ops, error)) << error;
    return orvia::jobdump::renderPage(ops, 1, w, h, 3);
}

ULONG grey(unsigned v) {
    return ULONG(v | v << 8 | v << 16);
}

// A pattern brush of the engine in the target's format.
struct PatternBrush {
    ddi::EngBrush b;
    Surface pattern;
};

std::unique_ptr<PatternBrush> patternBrush(SURFOBJ* target, Surface pattern) {
    auto pb = std::make_unique<PatternBrush>();
    pb->b.bo.iSolidColor = 0xFFFFFFFF;
    pb->b.target = target;
    pb->b.pattern = pattern->hsurf;
    pb->b.colors[0] = 0;
    pb->b.colors[1] = 1;
    pb->pattern = std::move(pattern);
    return pb;
}

// Every code that uses a pattern, drawn band by band through the driver's emulation, against
// one engine blit of the whole page whose brush is the pattern enlarged four times (600 dpi) and
// aligned to the page. Band edges fall inside the blit and inside pattern tiles.
TEST(RasterPattern, EveryPatternCodeAcrossBandEdgesEqualsTheEngineBlit) {
    constexpr LONG W = 45, H = 40, BandRows = 17, PW = 3, PH = 5;
    struct Target {
        const char* name;
        ULONG format;
        bool hatch;
    } targets[] = {{"1 bit", BMF_1BPP, false},
                   {"8 bits", BMF_8BPP, false},
                   {"24 bits", BMF_24BPP, false},
                   {"24 bits, hatch", BMF_24BPP, true}};
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        Surface src = filled(W, H, t.format, 3);
        Surface back = filled(W, H, t.format, 11);
        Surface small = filled(PW, PH, t.format, 5);
        // The page's reference brush: the pattern enlarged four times, or the hatch itself.
        Surface big = bitmap(PW * 4, PH * 4, t.format);
        for (LONG y = 0; y < PH * 4; ++y) {
            for (LONG x = 0; x < PW * 4; ++x) {
                ddi::writePixel(big.get(), x, y, ddi::readPixel(small.get(), x / 4, y / 4));
            }
        }
        auto p = makePdev(true);
        const RECTL pageRect{3, 5, 41, 37};
        POINTL srcAt{2, 1};
        int wrong = 0;
        for (int code = 0; code < 256; ++code) {
            if (!patternRopSteps(BYTE(code))[0]) {
                continue;
            }
            SCOPED_TRACE(code);
            Surface page = bitmap(W, H, t.format);
            RECTL whole{0, 0, W, H};
            POINTL zero{0, 0};
            ASSERT_TRUE(EngCopyBits(page.get(), back.get(), nullptr, nullptr, &whole, &zero));
            Surface refPattern = bitmap(PW * 4, PH * 4, t.format);
            RECTL bigRect{0, 0, PW * 4, PH * 4};
            EngCopyBits(refPattern.get(), big.get(), nullptr, nullptr, &bigRect, &zero);
            auto ref = patternBrush(page.get(), std::move(refPattern));
            if (t.hatch) {
                ref->b.pattern = ddi::hatchSurface(2);
                ref->b.hatch = 2;
                ref->b.colors[0] = 0x00A0B0;
                ref->b.colors[1] = 0x302010;
            }
            RECTL r = pageRect;
            ASSERT_TRUE(EngBitBlt(page.get(), src.get(), nullptr, nullptr, nullptr, &r, &srcAt,
                                  nullptr, &ref->b.bo, &zero, ROP4(code | code << 8)));
            for (LONG top = 0; top < H; top += BandRows) {
                Surface band = bitmap(W, BandRows, t.format);
                band->dhpdev = reinterpret_cast<DHPDEV>(p.get());
                RECTL bandRect{0, 0, W, BandRows};
                POINTL from{0, top};
                EngCopyBits(band.get(), back.get(), nullptr, nullptr, &bandRect, &from);
                p->bandLeft = 0;
                p->bandTop = top;
                Surface own = bitmap(PW, PH, t.format);
                RECTL smallRect{0, 0, PW, PH};
                EngCopyBits(own.get(), small.get(), nullptr, nullptr, &smallRect, &zero);
                auto brush = patternBrush(band.get(), std::move(own));
                ULONG style = HS_DDI_MAX;
                if (t.hatch) {
                    brush->b.pattern = ddi::hatchSurface(2);
                    brush->b.hatch = style = 2;
                    brush->b.colors[0] = 0x00A0B0;
                    brush->b.colors[1] = 0x302010;
                }
                ASSERT_TRUE(vecRealizeBrush(&brush->b.bo, band.get(),
                                            EngLockSurface(brush->b.pattern), nullptr, nullptr,
                                            style));
                // The engine gives each band the call moved to the band's rows and clipped to them.
                RECTL inBand{pageRect.left, pageRect.top - top, pageRect.right,
                             pageRect.bottom - top};
                ddi::EngClip clip;
                clip.co.iDComplexity = DC_RECT;
                clip.co.rclBounds = bandRect;
                ASSERT_TRUE(vecBitBlt(band.get(), src.get(), nullptr, &clip.co, nullptr, &inBand,
                                      &srcAt, nullptr, &brush->b.bo, &zero,
                                      ROP4(code | code << 8)));
                for (LONG y = 0; y < BandRows && top + y < H; ++y) {
                    for (LONG x = 0; x < W; ++x) {
                        ULONG want = ddi::readPixel(page.get(), x, top + y);
                        ULONG got = ddi::readPixel(band.get(), x, y);
                        if (want != got && wrong++ < 5) {
                            ADD_FAILURE() << "code " << code << " at " << x << "," << top + y
                                          << ": " << got << " instead of " << want;
                        }
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// A device surface of the given size whose drawing goes to the PDEV's buffer.
SURFOBJ bltDeviceSurface(PDEV& p, LONG w, LONG h) {
    SURFOBJ device{};
    device.dhpdev = reinterpret_cast<DHPDEV>(&p);
    device.iType = STYPE_DEVICE;
    device.sizlBitmap = {w, h};
    device.iBitmapFormat = BMF_24BPP;
    return device;
}

// A grey source of the format: 16 and 24-bit pixels hold grey levels, indexed ones go through
// a grey table.
struct GreySource {
    Surface so;
    std::vector<ULONG> table;
    XLATEOBJ xlate{};
    XLATEOBJ* xo{nullptr};
};

std::unique_ptr<GreySource> greySource(LONG w, LONG h, ULONG format) {
    auto g = std::make_unique<GreySource>();
    g->so = bitmap(w, h, format);
    unsigned entries = format == BMF_1BPP   ? 2
                       : format == BMF_4BPP ? 16
                       : format == BMF_8BPP ? 256
                                            : 0;
    for (unsigned i = 0; i < entries; ++i) {
        g->table.push_back(grey(entries == 2 ? (i ? 0xFF : 0) : (i * 97 + 13) & 0xFF));
    }
    for (LONG y = 0; y < h; ++y) {
        for (LONG x = 0; x < w; ++x) {
            unsigned n = unsigned(x * 5 + y * 3);
            // 16-bit pixels hold five bits a colour: grey levels that survive the round trip.
            ULONG v = entries ? n % entries
                              : grey(format == BMF_16BPP ? (n % 32) * 255 / 31 : (n * 11) & 0xFF);
            ddi::writePixel(g->so.get(), x, y, v);
        }
    }
    if (entries) {
        g->xlate.flXlate = XO_TABLE;
        g->xlate.cEntries = entries;
        g->xlate.pulXlate = g->table.data();
        g->xo = &g->xlate;
    }
    return g;
}

// The destination's grey levels before the call.
unsigned backdrop(LONG x, LONG y) {
    return unsigned((x * 37 + y * 11 + 5) & 0xFF);
}

Surface backdropBitmap(LONG w, LONG h) {
    Surface b = bitmap(w, h, BMF_24BPP);
    for (LONG y = 0; y < h; ++y) {
        for (LONG x = 0; x < w; ++x) {
            ddi::writePixel(b.get(), x, y, grey(backdrop(x, y)));
        }
    }
    return b;
}

int compareGrey(const orvia::jobdump::GreyPage& page, SURFOBJ* ref, int tolerance) {
    EXPECT_TRUE(page.error.empty()) << page.error;
    int wrong = 0;
    for (LONG y = 0; y < ref->sizlBitmap.cy; ++y) {
        for (LONG x = 0; x < ref->sizlBitmap.cx; ++x) {
            int want = int(ddi::readPixel(ref, x, y) & 0xFF);
            int got = page.pixels[std::size_t(y * ref->sizlBitmap.cx + x)];
            if (std::abs(want - got) > tolerance && wrong++ < 5) {
                ADD_FAILURE() << "at " << x << "," << y << ": " << got << " instead of " << want;
            }
        }
    }
    return wrong;
}

TEST(VectorStretch, ImagesAtTheDestinationSizeEqualTheEngineStretch) {
    constexpr LONG W = 40, H = 30;
    struct Case {
        const char* name;
        ULONG format;
        RECTL dst, src;
    } cases[] = {
        {"8 bits enlarged", BMF_8BPP, {2, 3, 38, 27}, {1, 1, 10, 9}},
        {"24 bits reduced", BMF_24BPP, {5, 5, 15, 12}, {0, 0, 30, 21}},
        {"16 bits copied", BMF_16BPP, {0, 0, 20, 20}, {3, 2, 23, 22}},
        {"1 bit enlarged", BMF_1BPP, {4, 1, 36, 29}, {0, 0, 8, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = greySource(32, 32, c.format);
        Surface ref = backdropBitmap(W, H);
        RECTL d = c.dst, s = c.src;
        ASSERT_TRUE(EngStretchBlt(ref.get(), g->so.get(), nullptr, nullptr, g->xo, nullptr, nullptr,
                                  &d, &s, nullptr, 3));
        auto p = makePdev(false);
        SURFOBJ device = bltDeviceSurface(*p, W, H);
        Surface back = backdropBitmap(W, H);
        RECTL whole{0, 0, W, H};
        POINTL zero{0, 0};
        ASSERT_TRUE(vecCopyBits(&device, back.get(), nullptr, nullptr, &whole, &zero));
        ASSERT_TRUE(vecStretchBlt(&device, g->so.get(), nullptr, nullptr, g->xo, nullptr, nullptr,
                                  &d, &s, nullptr, 3));
        EXPECT_EQ(compareGrey(render(*p, W, H), ref.get(), 0), 0);
    }
}

TEST(VectorStretch, ARopStretchSendsTheCallsCode) {
    constexpr LONG W = 24, H = 16;
    auto g = greySource(12, 8, BMF_24BPP);
    BRUSHOBJ brush{grey(0x5C), nullptr, 0};
    for (BYTE code : {BYTE(0x66), BYTE(0x88), BYTE(0xEE), BYTE(0xB8), BYTE(0x1D)}) {
        SCOPED_TRACE(int(code));
        Surface ref = backdropBitmap(W, H);
        RECTL d{0, 0, W, H}, s{0, 0, 12, 8};
        ASSERT_TRUE(EngStretchBltROP(ref.get(), g->so.get(), nullptr, nullptr, nullptr, nullptr,
                                     nullptr, &d, &s, nullptr, 3, &brush, ROP4(code | code << 8)));
        auto p = makePdev(false);
        SURFOBJ device = bltDeviceSurface(*p, W, H);
        Surface back = backdropBitmap(W, H);
        POINTL zero{0, 0};
        ASSERT_TRUE(vecCopyBits(&device, back.get(), nullptr, nullptr, &d, &zero));
        ASSERT_TRUE(vecStretchBltROP(&device, g->so.get(), nullptr, nullptr, nullptr, nullptr,
                                     nullptr, &d, &s, nullptr, 3, &brush, ROP4(code | code << 8)));
        EXPECT_EQ(compareGrey(render(*p, W, H), ref.get(), 0), 0);
    }
}

TEST(VectorTransparent, TheTransparentColourKeepsTheDestination) {
    constexpr LONG W = 30, H = 20;
    struct Case {
        const char* name;
        ULONG format;
        ULONG transparent; // a value of the source's format
        RECTL dst, src;
    } cases[] = {
        {"8 bits", BMF_8BPP, 13, {1, 2, 21, 14}, {0, 0, 20, 12}},
        {"16 bits", BMF_16BPP, 0, {0, 0, 30, 20}, {0, 0, 15, 10}},
        {"24 bits", BMF_24BPP, grey((3 * 11) & 0xFF), {4, 4, 26, 18}, {0, 0, 22, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = greySource(24, 16, c.format);
        Surface ref = backdropBitmap(W, H);
        RECTL d = c.dst, s = c.src;
        ASSERT_TRUE(
            EngTransparentBlt(ref.get(), g->so.get(), nullptr, g->xo, &d, &s, c.transparent, 0));
        auto p = makePdev(false);
        p->flQualityFeatures |= 0x40;
        SURFOBJ device = bltDeviceSurface(*p, W, H);
        Surface back = backdropBitmap(W, H);
        RECTL whole{0, 0, W, H};
        POINTL zero{0, 0};
        ASSERT_TRUE(vecCopyBits(&device, back.get(), nullptr, nullptr, &whole, &zero));
        ASSERT_TRUE(
            vecTransparentBlt(&device, g->so.get(), nullptr, g->xo, &d, &s, c.transparent, 0));
        EXPECT_EQ(compareGrey(render(*p, W, H), ref.get(), 0), 0);
    }
}

TRIVERTEX vertex(LONG x, LONG y, unsigned level) {
    COLOR16 c = COLOR16(level << 8);
    return TRIVERTEX{x, y, c, c, c, 0};
}

TEST(Gradient, TrianglesAndRectanglesShadeLikeTheEngine) {
    constexpr LONG W = 40, H = 30;
    std::vector<TRIVERTEX> v = {vertex(2, 3, 0), vertex(37, 6, 250), vertex(12, 27, 120),
                                vertex(30, 28, 40)};
    GRADIENT_TRIANGLE tris[] = {{0, 1, 2}, {1, 3, 2}};
    GRADIENT_RECT rects[] = {{0, 3}};
    struct Case {
        const char* name;
        ULONG mode;
        void* mesh;
        ULONG count;
    } cases[] = {{"triangles", GRADIENT_FILL_TRIANGLE, tris, 2},
                 {"across", GRADIENT_FILL_RECT_H, rects, 1},
                 {"down", GRADIENT_FILL_RECT_V, rects, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RECTL bounds{2, 3, 38, 29};
        Surface ref = backdropBitmap(W, H);
        ASSERT_TRUE(EngGradientFill(ref.get(), nullptr, nullptr, v.data(), ULONG(v.size()), c.mesh,
                                    c.count, &bounds, nullptr, c.mode));
        for (bool raster : {false, true}) {
            SCOPED_TRACE(raster ? "banding surface" : "device surface");
            auto p = makePdev(raster);
            if (raster) {
                Surface band = backdropBitmap(W, H);
                band->dhpdev = reinterpret_cast<DHPDEV>(p.get());
                ASSERT_TRUE(vecGradientFill(band.get(), nullptr, nullptr, v.data(), ULONG(v.size()),
                                            c.mesh, c.count, &bounds, nullptr, c.mode));
                int wrong = 0;
                for (LONG y = 0; y < H; ++y) {
                    for (LONG x = 0; x < W; ++x) {
                        int want = int(ddi::readPixel(ref.get(), x, y) & 0xFF);
                        int got = int(ddi::readPixel(band.get(), x, y) & 0xFF);
                        if (std::abs(want - got) > 2 && wrong++ < 5) {
                            ADD_FAILURE() << x << "," << y << ": " << got << " for " << want;
                        }
                    }
                }
                EXPECT_EQ(wrong, 0);
                continue;
            }
            SURFOBJ device = bltDeviceSurface(*p, W, H);
            Surface back = backdropBitmap(W, H);
            RECTL whole{0, 0, W, H};
            POINTL zero{0, 0};
            ASSERT_TRUE(vecCopyBits(&device, back.get(), nullptr, nullptr, &whole, &zero));
            ASSERT_TRUE(vecGradientFill(&device, nullptr, nullptr, v.data(), ULONG(v.size()),
                                        c.mesh, c.count, &bounds, nullptr, c.mode));
            EXPECT_EQ(compareGrey(render(*p, W, H), ref.get(), 2), 0);
        }
    }
}

// Corners on one line make a triangle of no area: nothing is drawn and nothing divides by it.
TEST(Gradient, ACollinearTriangleDrawsNothing) {
    constexpr LONG W = 20, H = 20;
    TRIVERTEX v[] = {vertex(1, 1, 0), vertex(10, 10, 200), vertex(19, 19, 90)};
    GRADIENT_TRIANGLE tri{0, 1, 2};
    RECTL bounds{1, 1, 20, 20};
    auto p = makePdev(true);
    Surface band = backdropBitmap(W, H);
    band->dhpdev = reinterpret_cast<DHPDEV>(p.get());
    EXPECT_TRUE(vecGradientFill(band.get(), nullptr, nullptr, v, 3, &tri, 1, &bounds, nullptr,
                                GRADIENT_FILL_TRIANGLE));
    Surface untouched = backdropBitmap(W, H);
    for (LONG y = 0; y < H; ++y) {
        for (LONG x = 0; x < W; ++x) {
            ASSERT_EQ(ddi::readPixel(band.get(), x, y), ddi::readPixel(untouched.get(), x, y));
        }
    }
    EXPECT_EQ(triangleArea2({1, 1}, {10, 10}, {19, 19}), 0);
    EXPECT_EQ(triangleArea2({0, 0}, {4, 0}, {0, 3}), 12);
}

} // namespace
