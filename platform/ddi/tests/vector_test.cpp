// The engine's vector road: paths enumerate as they were built; the engine's fills, strokes
// and lines give the graphics layer's bits; glyph sets and fonts answer as drivers read them;
// and a printer DC whose driver hooks paths, lines and text hands them over, the driver's page
// being the page a 1-bit memory DC draws.
#include "platform/base/sysroot.h"
#include "platform/ddi/engine.h"
#include "platform/ddi/font_objects.h"
#include "platform/gdi/gdi.h"
#include "platform/spool/job_log.h"
#include "platform/spool/spooler_link.h"
#include "platform/spool/winspool.h"
#include "platform/testing/pnm.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <bit>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

POINTFIX fx(int x, int y) {
    return POINTFIX{x * 16, y * 16};
}

TEST(EnginePath, EnumeratesRunsAsBuilt) {
    PATHOBJ* po = EngCreatePath();
    ASSERT_NE(po, nullptr);
    // A closed figure of lines then a curve, and an open polyline.
    ASSERT_TRUE(PATHOBJ_bMoveTo(po, fx(10, 10)));
    POINTFIX lines[2] = {fx(50, 10), fx(50, 40)};
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(po, lines, 2));
    POINTFIX curve[3] = {fx(40, 60), fx(20, 60), fx(10, 40)};
    ASSERT_TRUE(PATHOBJ_bPolyBezierTo(po, curve, 3));
    ASSERT_TRUE(PATHOBJ_bCloseFigure(po));
    ASSERT_TRUE(PATHOBJ_bMoveTo(po, POINTFIX{100 * 16 + 8, 5 * 16}));
    POINTFIX more[1] = {fx(120, 30)};
    ASSERT_TRUE(PATHOBJ_bPolyLineTo(po, more, 1));
    EXPECT_FALSE(PATHOBJ_bPolyBezierTo(po, more, 1)); // Beziers come in threes

    EXPECT_EQ(po->fl & (PO_BEZIERS | PO_ALL_INTEGERS), PO_BEZIERS);
    EXPECT_EQ(po->cCurves, 4u); // three lines and a curve

    struct Run {
        FLONG flags;
        ULONG count;
        POINTFIX first;
    };
    const Run expected[] = {
        {PD_BEGINSUBPATH, 3, fx(10, 10)},
        {PD_BEZIERS | PD_ENDSUBPATH | PD_CLOSEFIGURE, 3, fx(40, 60)},
        {PD_BEGINSUBPATH | PD_ENDSUBPATH, 2, POINTFIX{100 * 16 + 8, 5 * 16}},
    };
    PATHOBJ_vEnumStart(po);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        PATHDATA pd{};
        BOOL more = PATHOBJ_bEnum(po, &pd);
        EXPECT_EQ(more, i + 1 < std::size(expected));
        EXPECT_EQ(pd.flags, expected[i].flags);
        ASSERT_EQ(pd.count, expected[i].count);
        EXPECT_EQ(pd.pptfx[0].x, expected[i].first.x);
        EXPECT_EQ(pd.pptfx[0].y, expected[i].first.y);
    }
    RECTFX b{};
    PATHOBJ_vGetBounds(po, &b);
    EXPECT_EQ(b.xLeft, 10 * 16);
    EXPECT_EQ(b.yTop, 5 * 16);
    EXPECT_EQ(b.xRight, 120 * 16);
    EXPECT_EQ(b.yBottom, 60 * 16);
    EngDeletePath(po);
}

// An engine 1-bit bitmap (index 0 black, 1 white) and a 1-bit memory DC of the same size.
constexpr int kW = 96, kH = 64;

struct Pair {
    HBM hbm{EngCreateBitmap({kW, kH}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr)};
    SURFOBJ* so{EngLockSurface(reinterpret_cast<HSURF>(hbm))};
    HDC dc{CreateCompatibleDC(nullptr)};
    HBITMAP bmp{CreateBitmap(kW, kH, 1, 1, nullptr)};
    HGDIOBJ old{SelectObject(dc, bmp)};
    Pair() {
        std::memset(so->pvBits, 0xFF, so->cjBits);
        PatBlt(dc, 0, 0, kW, kH, WHITENESS);
    }
    ~Pair() {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
        EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
    }
    // Pixels where the two differ, and black pixels of the engine's bitmap.
    std::pair<int, int> compare() const {
        int stride = ((kW + 15) / 16) * 2;
        std::vector<BYTE> bits(std::size_t(stride * kH));
        GetBitmapBits(bmp, LONG(bits.size()), bits.data());
        int differ = 0, black = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                int g = (bits[std::size_t(y * stride + x / 8)] >> (7 - x % 8)) & 1;
                int e =
                    (static_cast<const BYTE*>(so->pvScan0)[y * so->lDelta + x / 8] >> (7 - x % 8)) &
                    1;
                differ += g != e;
                black += e == 0;
            }
        }
        return {differ, black};
    }
};

PATHOBJ* polygon(std::initializer_list<POINT> pts) {
    PATHOBJ* po = EngCreatePath();
    auto it = pts.begin();
    PATHOBJ_bMoveTo(po, fx(it->x, it->y));
    for (++it; it != pts.end(); ++it) {
        POINTFIX p = fx(it->x, it->y);
        PATHOBJ_bPolyLineTo(po, &p, 1);
    }
    PATHOBJ_bCloseFigure(po);
    return po;
}

TEST(EnginePaint, FillsStrokesAndLinesGiveTheGraphicsLayersBits) {
    const POINT star[] = {{48, 4}, {60, 60}, {10, 22}, {86, 22}, {36, 60}};
    BRUSHOBJ black{0, nullptr, 0};
    struct Case {
        const char* name;
        std::function<void(HDC)> gdi;
        std::function<BOOL(SURFOBJ*)> engine;
    };
    const Case cases[] = {
        {"star, alternate",
         [&](HDC dc) {
             SelectObject(dc, GetStockObject(NULL_PEN));
             SelectObject(dc, GetStockObject(BLACK_BRUSH));
             SetPolyFillMode(dc, ALTERNATE);
             Polygon(dc, star, 5);
         },
         [&](SURFOBJ* so) {
             PATHOBJ* po = polygon({star[0], star[1], star[2], star[3], star[4]});
             BOOL ok = EngFillPath(so, po, nullptr, &black, nullptr, MIX_COPYPEN, FP_ALTERNATEMODE);
             EngDeletePath(po);
             return ok;
         }},
        {"star, winding",
         [&](HDC dc) {
             SelectObject(dc, GetStockObject(NULL_PEN));
             SelectObject(dc, GetStockObject(BLACK_BRUSH));
             SetPolyFillMode(dc, WINDING);
             Polygon(dc, star, 5);
         },
         [&](SURFOBJ* so) {
             PATHOBJ* po = polygon({star[0], star[1], star[2], star[3], star[4]});
             BOOL ok = EngFillPath(so, po, nullptr, &black, nullptr, MIX_COPYPEN, FP_WINDINGMODE);
             EngDeletePath(po);
             return ok;
         }},
        {"cosmetic outline",
         [&](HDC dc) {
             SelectObject(dc, GetStockObject(BLACK_PEN));
             SelectObject(dc, GetStockObject(NULL_BRUSH));
             Polygon(dc, star, 5);
         },
         [&](SURFOBJ* so) {
             PATHOBJ* po = polygon({star[0], star[1], star[2], star[3], star[4]});
             LINEATTRS la{};
             la.elWidth.l = 1;
             BOOL ok = EngStrokePath(so, po, nullptr, nullptr, &black, nullptr, &la, MIX_COPYPEN);
             EngDeletePath(po);
             return ok;
         }},
        {"lines without their end points",
         [&](HDC dc) {
             SelectObject(dc, GetStockObject(BLACK_PEN));
             MoveToEx(dc, 3, 3, nullptr);
             LineTo(dc, 90, 40);
             MoveToEx(dc, 80, 60, nullptr);
             LineTo(dc, 70, 2);
             MoveToEx(dc, 5, 50, nullptr);
             LineTo(dc, 6, 50);
         },
         [&](SURFOBJ* so) {
             return EngLineTo(so, nullptr, &black, 3, 3, 90, 40, nullptr, MIX_COPYPEN) &&
                    EngLineTo(so, nullptr, &black, 80, 60, 70, 2, nullptr, MIX_COPYPEN) &&
                    EngLineTo(so, nullptr, &black, 5, 50, 6, 50, nullptr, MIX_COPYPEN);
         }},
        {"inverting fill",
         [&](HDC dc) {
             PatBlt(dc, 0, 0, kW / 2, kH, BLACKNESS);
             SelectObject(dc, GetStockObject(NULL_PEN));
             SelectObject(dc, GetStockObject(BLACK_BRUSH));
             SetROP2(dc, R2_NOT);
             Polygon(dc, star, 5);
             SetROP2(dc, R2_COPYPEN);
         },
         [&](SURFOBJ* so) {
             RECTL left{0, 0, kW / 2, kH};
             EngEraseSurface(so, &left, 0);
             PATHOBJ* po = polygon({star[0], star[1], star[2], star[3], star[4]});
             BOOL ok = EngFillPath(so, po, nullptr, &black, nullptr, 0x0606, FP_ALTERNATEMODE);
             EngDeletePath(po);
             return ok;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair pair;
        c.gdi(pair.dc);
        ASSERT_TRUE(c.engine(pair.so));
        auto [differ, black] = pair.compare();
        EXPECT_GT(black, 20);
        EXPECT_EQ(differ, 0);
    }
}

TEST(EnginePaint, HatchBrushBlitsGiveTheGraphicsLayersBits) {
    // The engine's hatch with lines black (index 0) on white, as a DC's hatch brush draws them
    // with an opaque background; brush origins move the pattern alike.
    for (int style = HS_HORIZONTAL; style <= HS_DIAGCROSS; ++style) {
        for (POINT org : {POINT{0, 0}, POINT{3, 5}}) {
            SCOPED_TRACE(style * 100 + org.x);
            Pair pair;
            HBRUSH hatch = CreateHatchBrush(style, RGB(0, 0, 0));
            HGDIOBJ old = SelectObject(pair.dc, hatch);
            SetBrushOrgEx(pair.dc, org.x, org.y, nullptr);
            PatBlt(pair.dc, 5, 7, 70, 40, PATCOPY);
            SelectObject(pair.dc, old);
            DeleteObject(hatch);

            orvia::ddi::EngBrush brush;
            brush.bo.iSolidColor = 0xFFFFFFFF;
            brush.target = pair.so;
            brush.hatch = ULONG(style);
            brush.pattern = orvia::ddi::hatchSurface(ULONG(style));
            brush.colors[0] = 1; // background white
            brush.colors[1] = 0; // lines black
            RECTL r{5, 7, 75, 47};
            POINTL origin{org.x, org.y};
            ASSERT_TRUE(EngBitBlt(pair.so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr,
                                  &brush.bo, &origin, 0xF0F0));
            auto [differ, black] = pair.compare();
            EXPECT_GT(black, 100);
            EXPECT_EQ(differ, 0);
        }
    }
}

TEST(EngineText, GlyphSetsFontsAndStrings) {
    // The code page's bytes map to their characters; holes of the code page are left out.
    FD_GLYPHSET* latin = EngComputeGlyphSet(1252, 0, 255);
    ASSERT_NE(latin, nullptr);
    auto lookup = [](FD_GLYPHSET* set, WCHAR wc) -> long {
        const WCRUN* runs = set->awcrun;
        for (ULONG r = 0; r < set->cRuns; ++r) {
            if (wc >= runs[r].wcLow && wc < runs[r].wcLow + runs[r].cGlyphs) {
                return long(runs[r].phg[wc - runs[r].wcLow]);
            }
        }
        return -1;
    };
    EXPECT_EQ(lookup(latin, u'A'), 0x41);
    EXPECT_EQ(lookup(latin, u'\u20AC'), 0x80); // euro sign
    EXPECT_EQ(lookup(latin, u'\u00E9'), 0xE9);
    EXPECT_EQ(lookup(latin, u'\u00FF'), -1); // 255 is past the 255 characters from 0
    EXPECT_GE(latin->cGlyphsSupported, 240u);
    EngFreeMem(latin);
    FD_GLYPHSET* cyrillic = EngComputeGlyphSet(1251, 1024, 1279);
    ASSERT_NE(cyrillic, nullptr);
    EXPECT_EQ(lookup(cyrillic, u'\u0416'), 0x416);
    EngFreeMem(cyrillic);
    EXPECT_EQ(EngComputeGlyphSet(1252, 0, 0), nullptr);

    // A font from the system's files: metrics, transform, glyph images and outlines.
    const char* file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    ASSERT_TRUE(fs::exists(file));
    orvia::ddi::EngFont* font = orvia::ddi::createFont(file, 0, 40, 0, 0, 300);
    ASSERT_NE(font, nullptr);
    FONTOBJ* fo = &font->fo;
    EXPECT_TRUE(fo->flFontType & FO_TYPE_TRUETYPE);
    IFIMETRICS* ifi = FONTOBJ_pifi(fo);
    EXPECT_EQ(ifi->fwdUnitsPerEm, 2048);
    EXPECT_STREQ(ifi->familyName, "DejaVu Sans");
    FLOATOBJ_XFORM m{};
    XFORMOBJ_iGetFloatObjXform(FONTOBJ_pxoGetXform(fo), &m);
    EXPECT_NEAR(m.eM11 * 2048, 40.0, 1e-3); // the em square is 40 pixels
    ULONG size = 0;
    auto* bytes = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(fo, &size));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, fs::file_size(file));
    HGLYPH h = orvia::ddi::glyphForChar(*font, u'H');
    void* out = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(fo, FO_GLYPHBITS, 1, &h, &out), 1u);
    const auto* gd = static_cast<GLYPHDATA*>(out);
    const GLYPHBITS* gb = gd->gdf.pgb;
    // An H stands on the baseline, about 0.73 em high, its stems black from top to bottom.
    EXPECT_EQ(gb->ptlOrigin.y + gb->sizlBitmap.cy, 0);
    EXPECT_NEAR(gb->sizlBitmap.cy, 29, 1);
    EXPECT_GT(gd->fxD, 16 * 20);
    std::size_t rowBytes = std::size_t(gb->sizlBitmap.cx + 7) / 8;
    for (LONG y = 0; y < gb->sizlBitmap.cy; ++y) {
        EXPECT_TRUE(gb->aj[std::size_t(y) * rowBytes] & 0x80) << y;
    }
    ASSERT_EQ(FONTOBJ_cGetGlyphs(fo, FO_PATHOBJ, 1, &h, &out), 1u);
    PATHOBJ* outline = static_cast<GLYPHDATA*>(out)->gdf.ppo;
    RECTFX b{};
    PATHOBJ_vGetBounds(outline, &b);
    EXPECT_NEAR(b.yTop / 16.0, -29.2, 1.0); // above the baseline: negative in device space
    EXPECT_NEAR(b.yBottom / 16.0, 0, 0.5);

    // The string hands out every glyph once, with its image.
    std::vector<HGLYPH> glyphs = {h, h};
    std::vector<POINTL> at = {{10, 50}, {40, 50}};
    orvia::ddi::EngString* str = orvia::ddi::createString(font, glyphs, at, u"HH", {});
    ULONG n = 0;
    GLYPHPOS* gp = nullptr;
    STROBJ_vEnumStart(&str->so);
    EXPECT_FALSE(STROBJ_bEnum(&str->so, &n, &gp));
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(gp[1].ptl.x, 40);
    EXPECT_EQ(gp[1].pgdf->pgb, gb);
    STROBJ_bEnum(&str->so, &n, &gp);
    EXPECT_EQ(n, 0u);

    // EngTextOut puts the images at their points.
    Pair pair;
    BRUSHOBJ black{0, nullptr, 0};
    ASSERT_TRUE(EngTextOut(pair.so, &str->so, fo, nullptr, nullptr, nullptr, &black, nullptr,
                           nullptr, MIX_COPYPEN));
    auto pixel = [&](int x, int y) {
        return (static_cast<const BYTE*>(pair.so->pvScan0)[y * pair.so->lDelta + x / 8] >>
                (7 - x % 8)) &
               1;
    };
    int stemX = 10 + gb->ptlOrigin.x;
    EXPECT_EQ(pixel(stemX, 49), 0);
    EXPECT_EQ(pixel(stemX, 50 - gb->sizlBitmap.cy), 0);
    EXPECT_EQ(pixel(stemX, 50), 1); // nothing below the baseline
    EXPECT_EQ(pixel(stemX + 30, 49), 0);
    orvia::ddi::deleteString(str);
    orvia::ddi::deleteFont(font);
}

// A printer whose driver is the test driver, on a FILE: port.
class VectorDriver : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        fs::path dir = orvia::base::systemDirectory() / "spool" / "drivers" / "x64" / "3";
        fs::create_directories(dir);
        fs::create_symlink(orvia::testing::binDirectory() / "libvecdrv.so", dir / "libvecdrv.so");
        DRIVER_INFO_3A d{};
        d.cVersion = 3;
        d.pName = const_cast<LPSTR>("Vector Test");
        d.pDriverPath = const_cast<LPSTR>("vecdrv.DLL");
        d.pDataFile = const_cast<LPSTR>("vecdrv.DLL");
        d.pConfigFile = const_cast<LPSTR>("vecdrv.DLL");
        d.pDefaultDataType = const_cast<LPSTR>("RAW");
        ASSERT_TRUE(AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&d)));
        PRINTER_INFO_2A i{};
        i.pPrinterName = const_cast<LPSTR>("Vector");
        i.pPortName = const_cast<LPSTR>("FILE:");
        i.pDriverName = const_cast<LPSTR>("Vector Test");
        i.pDatatype = const_cast<LPSTR>("RAW");
        HANDLE h = AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&i));
        ASSERT_NE(h, nullptr);
        ClosePrinter(h);
        m_dir = orvia::testing::makeTempDirectory("vecdrv");
    }
    void TearDown() override { orvia::spool::stopSpooler(); }

    static std::string waitJob(const std::string& document) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            for (const auto& e : orvia::spool::readJobLog()) {
                if (e.document == document) {
                    return e.outcome;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }

    fs::path m_dir;
};

// Paths, lines, hatches, a complex clip, a blit over a shape and a shape over a blit, then
// text in the strip below y = 440.
void drawShapes(HDC dc) {
    HPEN thick = CreatePen(PS_SOLID, 5, 0);
    HGDIOBJ oldPen = SelectObject(dc, thick);
    Rectangle(dc, 20, 20, 200, 120);
    Ellipse(dc, 220, 20, 400, 160);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    MoveToEx(dc, 10, 200, nullptr);
    LineTo(dc, 780, 260);
    HPEN dash = CreatePen(PS_DASH, 1, 0);
    SelectObject(dc, dash);
    const POINT zig[] = {{420, 30}, {500, 140}, {580, 30}, {660, 140}, {760, 30}};
    Polyline(dc, zig, 5);
    SelectObject(dc, oldPen);
    DeleteObject(thick);
    DeleteObject(dash);
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, 0);
    HGDIOBJ oldBrush = SelectObject(dc, hatch);
    SetBkMode(dc, TRANSPARENT);
    const POINT tri[] = {{40, 420}, {200, 280}, {360, 420}};
    Polygon(dc, tri, 3);
    SetBkMode(dc, OPAQUE);
    // Two rectangles of clip: the fill is cut to them.
    HRGN a = CreateRectRgn(400, 280, 520, 340);
    HRGN b = CreateRectRgn(560, 300, 700, 430);
    CombineRgn(a, a, b, RGN_OR);
    SelectClipRgn(dc, a);
    RECT big{380, 270, 760, 440};
    FillRect(dc, &big, hatch);
    SelectClipRgn(dc, nullptr);
    DeleteObject(a);
    DeleteObject(b);
    // A blit drawn by the layer over a shape the driver drew, then a shape over the blit.
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Ellipse(dc, 600, 160, 700, 250);
    PatBlt(dc, 640, 180, 80, 40, WHITENESS);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    Ellipse(dc, 660, 190, 700, 215);
    SelectObject(dc, oldBrush);
    DeleteObject(hatch);
}

void drawText(HDC dc) {
    HFONT font = CreateFont(-40, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, NONANTIALIASED_QUALITY, 0x22,
                            "DejaVu Sans");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    const char* text = "Hooked text 123";
    TextOut(dc, 30, 470, text, int(std::strlen(text)));
    SelectObject(dc, old);
    DeleteObject(font);
}

// The engine enables a driver once while it is loaded, however many DCs use it, and disables
// it after the last of them is deleted.
TEST_F(VectorDriver, DriverIsEnabledOnceAndDisabledAfterItsLastDc) {
    auto* counts = static_cast<int*>(
        dlsym(dlopen((orvia::testing::binDirectory() / "libvecdrv.so").c_str(), RTLD_NOW),
              "g_vecdrvCounts"));
    ASSERT_NE(counts, nullptr);
    int& enabled = counts[12];
    int& disabled = counts[13];
    const int enabledBefore = enabled, disabledBefore = disabled;
    HDC first = CreateDC("WINSPOOL", "Vector", nullptr, nullptr);
    HDC second = CreateDC("WINSPOOL", "Vector", nullptr, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(enabled - enabledBefore, 1);
    DeleteDC(first);
    EXPECT_EQ(disabled - disabledBefore, 0);
    DeleteDC(second);
    EXPECT_EQ(disabled - disabledBefore, 1);
    // Loaded again, it is enabled again.
    HDC third = CreateDC("WINSPOOL", "Vector", nullptr, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(enabled - enabledBefore, 2);
    DeleteDC(third);
    EXPECT_EQ(disabled - disabledBefore, 2);
}

TEST_F(VectorDriver, HookedCallsReachTheDriverAndDrawTheMemoryDcsPage) {
    auto* counts = static_cast<int*>(
        dlsym(dlopen((orvia::testing::binDirectory() / "libvecdrv.so").c_str(), RTLD_NOW),
              "g_vecdrvCounts"));
    ASSERT_NE(counts, nullptr);
    HDC dc = CreateDC("WINSPOOL", "Vector", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    ASSERT_EQ(GetDeviceCaps(dc, HORZRES), 800);
    std::string out = (m_dir / "page.pbm").string();
    DOCINFO di{sizeof(DOCINFO), "vector page", out.c_str(), nullptr, 0};
    ASSERT_GT(StartDoc(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    drawShapes(dc);
    drawText(dc);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    ASSERT_EQ(waitJob("vector page"), "printed");
    orvia::testing::PnmImage printed = orvia::testing::readPnm(out);
    ASSERT_EQ(printed.width, 800);
    ASSERT_EQ(printed.height, 600);

    // strokes, fills, stroke-and-fills, lines, texts, realized, runs, Beziers, glyph images,
    // glyph outlines, scaled fonts, complex clips
    const char* names[] = {"strokes",     "fills",         "strokeAndFills", "lines",
                           "texts",       "realized",      "pathRuns",       "beziers",
                           "glyphImages", "glyphOutlines", "scaledFonts",    "clipsComplex"};
    for (int i = 0; i < 12; ++i) {
        EXPECT_GT(counts[i], 0) << names[i];
    }

    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateBitmap(800, 600, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(mem, bmp);
    PatBlt(mem, 0, 0, 800, 600, WHITENESS);
    drawShapes(mem);
    drawText(mem);
    std::vector<BYTE> bits(100 * 600);
    GetBitmapBits(bmp, LONG(bits.size()), bits.data());
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    int differ = 0, black = 0, textDiffer = 0, textBlackMem = 0, textBlackJob = 0;
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            int m = !((bits[std::size_t(y * 100 + x / 8)] >> (7 - x % 8)) & 1);
            int j = printed.samples[std::size_t(y * 800 + x)];
            if (y < 440) {
                differ += m != j;
                black += j;
            } else {
                textDiffer += m != j;
                textBlackMem += m;
                textBlackJob += j;
            }
        }
    }
    EXPECT_GT(black, 5000);
    EXPECT_EQ(differ, 0);
    // Text: the driver's glyphs come from the font file itself; the layer's from its own font
    // engine. The same ink in the same place, give or take the odd pixel of hinting.
    EXPECT_GT(textBlackJob, 2000);
    EXPECT_NEAR(double(textBlackJob) / textBlackMem, 1.0, 0.1);
    EXPECT_LT(textDiffer, textBlackMem / 4);
}

// The engine keeps its fonts for the driver from call to call; a deleted font object leaves
// its font for a later object of the same face and size, a few such fonts at most, and every
// font the engine made goes to DrvDestroyFont by the time the DC is deleted.
TEST_F(VectorDriver, FontsAreKeptBetweenCallsAndDestroyedThroughTheDriver) {
    auto* counts = static_cast<int*>(
        dlsym(dlopen((orvia::testing::binDirectory() / "libvecdrv.so").c_str(), RTLD_NOW),
              "g_vecdrvCounts"));
    ASSERT_NE(counts, nullptr);
    int& destroyed = counts[14];
    int& made = counts[15];
    const int destroyedBefore = destroyed, madeBefore = made;
    HDC dc = CreateDC("WINSPOOL", "Vector", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    std::string out = (m_dir / "fonts.pbm").string();
    DOCINFO di{sizeof(DOCINFO), "fonts", out.c_str(), nullptr, 0};
    ASSERT_GT(StartDoc(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    auto write = [&](int size, int times) {
        HFONT font = CreateFont(-size, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, NONANTIALIASED_QUALITY, 0x22,
                                "DejaVu Sans");
        HGDIOBJ old = SelectObject(dc, font);
        for (int i = 0; i < times; ++i) {
            TextOut(dc, 10 + 30 * i, size * 10, "Ab", 2);
        }
        SelectObject(dc, old);
        DeleteObject(font);
    };
    write(20, 3); // one font for three calls
    EXPECT_EQ(made - madeBefore, 1);
    EXPECT_EQ(destroyed - destroyedBefore, 0);
    for (int size = 21; size < 40; ++size) {
        write(size, 1);
    }
    // Twenty fonts made; of the twenty left by deleted objects the four oldest went.
    EXPECT_EQ(made - madeBefore, 20);
    EXPECT_EQ(destroyed - destroyedBefore, 4);
    write(39, 1); // a new object of a kept font's face and size takes it up
    EXPECT_EQ(made - madeBefore, 20);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    EXPECT_EQ(destroyed - destroyedBefore, 20);
}

} // namespace

namespace {

// A checker of black and the key colour stretched over a black bar, a black triangle and a
// collinear one.
void drawKeyedAndGradients(HDC dc) {
    HDC src = CreateCompatibleDC(nullptr);
    HBITMAP bits = CreateBitmap(8, 8, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(src, bits);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            SetPixel(src, x, y, (x + y) % 2 ? RGB(255, 0, 255) : RGB(0, 0, 0));
        }
    }
    PatBlt(dc, 90, 150, 200, 20, BLACKNESS);
    TransparentBlt(dc, 100, 100, 160, 160, src, 0, 0, 8, 8, RGB(255, 0, 255));
    SelectObject(src, old);
    DeleteObject(bits);
    DeleteDC(src);
    TRIVERTEX v[] = {{400, 100, 0, 0, 0, 0}, {700, 120, 0, 0, 0, 0}, {500, 400, 0, 0, 0, 0},
                     {300, 450, 0, 0, 0, 0}, {500, 500, 0, 0, 0, 0}, {700, 550, 0, 0, 0, 0}};
    GRADIENT_TRIANGLE tris[] = {{0, 1, 2}, {3, 4, 5}};
    GradientFill(dc, v, 6, tris, 2, GRADIENT_FILL_TRIANGLE);
}

} // namespace

// Keyed copies and gradients go to the driver's own entries and print as the layer draws them.
TEST_F(VectorDriver, KeyedCopiesAndGradientsReachTheDriver) {
    auto* counts = static_cast<int*>(
        dlsym(dlopen((orvia::testing::binDirectory() / "libvecdrv.so").c_str(), RTLD_NOW),
              "g_vecdrvCounts"));
    ASSERT_NE(counts, nullptr);
    int& transparentBlts = counts[16];
    int& gradientFills = counts[17];
    int& gradientMeshes = counts[18];
    const int blitsBefore = transparentBlts, fillsBefore = gradientFills,
              meshesBefore = gradientMeshes;
    HDC dc = CreateDC("WINSPOOL", "Vector", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    std::string out = (m_dir / "keyed.pbm").string();
    DOCINFO di{sizeof(DOCINFO), "keyed page", out.c_str(), nullptr, 0};
    ASSERT_GT(StartDoc(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    drawKeyedAndGradients(dc);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    ASSERT_EQ(waitJob("keyed page"), "printed");
    EXPECT_EQ(transparentBlts - blitsBefore, 1);
    EXPECT_EQ(gradientFills - fillsBefore, 1);
    EXPECT_EQ(gradientMeshes - meshesBefore, 2);
    orvia::testing::PnmImage printed = orvia::testing::readPnm(out);
    ASSERT_EQ(printed.width, 800);
    ASSERT_EQ(printed.height, 600);

    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateBitmap(800, 600, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(mem, bmp);
    PatBlt(mem, 0, 0, 800, 600, WHITENESS);
    drawKeyedAndGradients(mem);
    std::vector<BYTE> bits(100 * 600);
    GetBitmapBits(bmp, LONG(bits.size()), bits.data());
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    int differ = 0, black = 0, belowTriangles = 0;
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            int m = !((bits[std::size_t(y * 100 + x / 8)] >> (7 - x % 8)) & 1);
            int j = printed.samples[std::size_t(y * 800 + x)];
            differ += m != j;
            black += j;
            belowTriangles += y > 460 && j;
        }
    }
    EXPECT_GT(black, 12000);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(belowTriangles, 0); // the collinear triangle draws nothing
}

namespace {

// Wide pens with every end and join, a miter limit that cuts the sharp turns of a zigzag but
// not its right angles, user-style dashes and a cosmetic alternate line.
void drawPens(HDC dc) {
    const LOGBRUSH black{BS_SOLID, 0, 0};
    const DWORD wide = PS_GEOMETRIC | PS_SOLID;
    struct Pen {
        DWORD style;
        int y;
    };
    const Pen pens[] = {{wide | PS_ENDCAP_FLAT | PS_JOIN_MITER, 40},
                        {wide | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 160},
                        {wide | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 280}};
    SetMiterLimit(dc, 3.0f, nullptr);
    for (const Pen& p : pens) {
        HPEN pen = ExtCreatePen(p.style, 14, &black, 0, nullptr);
        HGDIOBJ old = SelectObject(dc, pen);
        const POINT square[] = {{40, p.y}, {160, p.y}, {160, p.y + 80}, {60, p.y + 80}};
        Polyline(dc, square, 4);
        const POINT zig[] = {
            {220, p.y + 80}, {260, p.y}, {300, p.y + 80}, {340, p.y}, {380, p.y + 80}};
        Polyline(dc, zig, 5);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    const DWORD dashes[] = {30, 12, 6, 12};
    HPEN dashed = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 8, &black, 4, dashes);
    HGDIOBJ old = SelectObject(dc, dashed);
    MoveToEx(dc, 440, 60, nullptr); // dash ends on whole pixels
    LineTo(dc, 760, 60);
    HPEN alternate = ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &black, 0, nullptr);
    SelectObject(dc, alternate);
    MoveToEx(dc, 440, 300, nullptr);
    LineTo(dc, 760, 300);
    SelectObject(dc, old);
    DeleteObject(dashed);
    DeleteObject(alternate);
}

} // namespace

// A driver's stroke entry gets each pen's ends, joins and the DC's miter limit, and its page is
// the page the layer draws with the same pens.
TEST_F(VectorDriver, WidePensReachTheDriverWithTheirEndsJoinsAndMiterLimit) {
    auto* counts = static_cast<int*>(
        dlsym(dlopen((orvia::testing::binDirectory() / "libvecdrv.so").c_str(), RTLD_NOW),
              "g_vecdrvCounts"));
    ASSERT_NE(counts, nullptr);
    int* joins = counts + 19;
    int* caps = counts + 22;
    const int& miterTenths = counts[25];
    const std::vector<int> joinsBefore(joins, joins + 3), capsBefore(caps, caps + 3);
    HDC dc = CreateDC("WINSPOOL", "Vector", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    std::string out = (m_dir / "pens.pbm").string();
    DOCINFO di{sizeof(DOCINFO), "pens page", out.c_str(), nullptr, 0};
    ASSERT_GT(StartDoc(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    drawPens(dc);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    ASSERT_EQ(waitJob("pens page"), "printed");
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(joins[i] - joinsBefore[std::size_t(i)], 0) << "join " << i;
        EXPECT_GT(caps[i] - capsBefore[std::size_t(i)], 0) << "end " << i;
    }
    EXPECT_EQ(miterTenths, 30);
    orvia::testing::PnmImage printed = orvia::testing::readPnm(out);
    ASSERT_EQ(printed.width, 800);
    ASSERT_EQ(printed.height, 600);

    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateBitmap(800, 600, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(mem, bmp);
    PatBlt(mem, 0, 0, 800, 600, WHITENESS);
    drawPens(mem);
    std::vector<BYTE> bits(100 * 600);
    GetBitmapBits(bmp, LONG(bits.size()), bits.data());
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    int differ = 0, black = 0;
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            int m = !((bits[std::size_t(y * 100 + x / 8)] >> (7 - x % 8)) & 1);
            int j = printed.samples[std::size_t(y * 800 + x)];
            differ += m != j;
            black += j;
        }
    }
    EXPECT_GT(black, 20000);
    EXPECT_EQ(differ, 0);
}
