// Pages on the device surface: a page of lines, shapes, curves and clipped fills printed in
// vector mode is read back by the job reader, drawn from its tokens, and compared with the same
// page printed in raster mode (1-bit JBIG pictures decoded by jbgtopbm).
#include "driver/rendercore/tests/devmode_fixture.h"
#include "driver/rendercore/tests/driver_fixture.h"

#include "driver/include/drvdevmode.h"
#include "driver/tools/jobdump/font_rebuild.h"
#include "driver/tools/jobdump/vector_page.h"
#include "platform/emf/emf.h"
#include "platform/gdi/gdi.h"
#include "platform/spool/devmode.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>

using namespace rendertest;
using orvia::testing::PnmImage;

namespace {

Devmode devmodeFor(int graphicsMode) {
    Devmode d = rasterDevmode(300);
    d.priv.wGraphicsMode = WORD(graphicsMode);
    return d;
}

// Black on white: thick and thin lines, outlined and filled shapes, curves, both fill rules,
// and fills under a rectangle clip, a clip of several rectangles and an elliptic clip.
void drawShapes(HDC dc) {
    HPEN thick = CreatePen(PS_SOLID, 5, 0);
    HGDIOBJ oldPen = SelectObject(dc, thick);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    MoveToEx(dc, 40, 40, nullptr);
    LineTo(dc, 900, 700);
    Rectangle(dc, 100, 800, 500, 1000);
    Ellipse(dc, 600, 800, 1000, 1100);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    MoveToEx(dc, 1200, 100, nullptr);
    LineTo(dc, 1200, 600);
    MoveToEx(dc, 1250, 100, nullptr);
    LineTo(dc, 2000, 100);
    Arc(dc, 1300, 200, 1700, 500, 1700, 350, 1300, 350);
    RoundRect(dc, 1750, 200, 2050, 500, 80, 80);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    const POINT star[5] = {{300, 1200}, {420, 1560}, {110, 1340}, {490, 1340}, {180, 1560}};
    SetPolyFillMode(dc, ALTERNATE);
    Polygon(dc, star, 5);
    POINT star2[5];
    for (int i = 0; i < 5; ++i) {
        star2[i] = {star[i].x + 500, star[i].y};
    }
    SetPolyFillMode(dc, WINDING);
    Polygon(dc, star2, 5);
    // A filled ellipse under a rectangle clip, and a filled block under two rectangles.
    HRGN box = CreateRectRgn(1200, 800, 1500, 1000);
    SelectClipRgn(dc, box);
    Ellipse(dc, 1100, 700, 1700, 1200);
    HRGN two = CreateRectRgn(1200, 1300, 1400, 1400);
    HRGN second = CreateRectRgn(1500, 1350, 1700, 1600);
    CombineRgn(two, two, second, RGN_OR);
    SelectClipRgn(dc, two);
    Rectangle(dc, 1150, 1250, 1800, 1700);
    // A block and a line under an elliptic clip, which the device takes as its outline.
    HRGN oval = CreateEllipticRgn(200, 1900, 900, 2400);
    SelectClipRgn(dc, oval);
    Rectangle(dc, 150, 1850, 950, 2150);
    MoveToEx(dc, 150, 2380, nullptr);
    LineTo(dc, 950, 2200);
    SelectClipRgn(dc, nullptr);
    DeleteObject(oval);
    // After the clips, a fill that reaches beyond both.
    Rectangle(dc, 1100, 1800, 1900, 1850);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(thick);
    DeleteObject(box);
    DeleteObject(two);
    DeleteObject(second);
}

// The raster page against the page drawn from the tokens. Edges may fall on either side of a
// pixel: a pixel counts as wrong only when the other page has no pixel of its colour within one
// pixel of it.
struct PageComparison {
    long black{0}, differing{0}, wrong{0};
};
PageComparison comparePages(const PnmImage& printed, const orvia::jobdump::GreyPage& page) {
    auto rasterBlack = [&](int x, int y) {
        return printed.samples[std::size_t(y) * std::size_t(printed.width) + std::size_t(x)] != 0;
    };
    auto vectorBlack = [&](int x, int y) {
        return page.pixels[std::size_t(y) * std::size_t(page.width) + std::size_t(x)] < 128;
    };
    auto near = [&](auto black, int x, int y, bool want) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < printed.width && ny < printed.height &&
                    black(nx, ny) == want) {
                    return true;
                }
            }
        }
        return false;
    };
    PageComparison c;
    long& black = c.black;
    long& differing = c.differing;
    long& wrong = c.wrong;
    for (int y = 0; y < printed.height; ++y) {
        for (int x = 0; x < printed.width; ++x) {
            bool r = rasterBlack(x, y), v = vectorBlack(x, y);
            black += r;
            if (r != v) {
                ++differing;
                wrong += !near(vectorBlack, x, y, r) || !near(rasterBlack, x, y, v);
            }
        }
    }
    if (const char* dump = std::getenv("VECTOR_DUMP")) {
        PnmImage v;
        v.width = page.width;
        v.height = page.height;
        v.maxval = 255;
        v.samples = page.pixels;
        orvia::testing::writePnm(std::string(dump) + "-vector.pgm", v);
        orvia::testing::writePnm(std::string(dump) + "-raster.pbm", printed);
    }
    return c;
}

class VectorDc : public DriverTest {
protected:
    orvia::jobdump::JobStream print(const std::string& doc, int graphicsMode, int* bitsPerPixel,
                                    void (*draw)(HDC) = drawShapes) {
        Devmode dm = devmodeFor(graphicsMode);
        HDC dc = CreateDC("WINSPOOL", "Office", nullptr, &dm.pub);
        EXPECT_NE(dc, nullptr);
        if (bitsPerPixel) {
            *bitsPerPixel = GetDeviceCaps(dc, BITSPIXEL);
        }
        std::string out = (m_dir / (doc + ".prn")).string();
        DOCINFO di{sizeof(DOCINFO), doc.c_str(), out.c_str(), nullptr, 0};
        EXPECT_GT(StartDoc(dc, &di), 0);
        EXPECT_GT(StartPage(dc), 0);
        draw(dc);
        EXPECT_GT(EndPage(dc), 0);
        EXPECT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
        return readJob(doc);
    }
};

TEST_F(VectorDc, ShapesPageDrawnFromItsTokensEqualsTheRasterPage) {
    auto raster = print("shapes-raster", 1, nullptr);
    ASSERT_TRUE(raster.error.empty()) << raster.error;
    PnmImage printed = stackPage(raster, 1, m_dir);
    ASSERT_GT(printed.width, 0);
    int bits = 0;
    auto vector = print("shapes-vector", 0, &bits);
    ASSERT_TRUE(vector.error.empty()) << vector.error;
    EXPECT_TRUE(vector.pictures.empty());
    ASSERT_FALSE(vector.ops.empty());
    EXPECT_TRUE(std::any_of(vector.ops.begin(), vector.ops.end(), [](const auto& op) {
        return op.code == 0x62;
    })) << "the elliptic clip goes out as a clip path";
    auto page = orvia::jobdump::renderPage(vector.ops, 1, printed.width, printed.height,
                                           bits == 24 ? 3 : 1);
    ASSERT_TRUE(page.error.empty()) << page.error;
    const PageComparison c = comparePages(printed, page);
    EXPECT_GT(c.black, 100000);
    EXPECT_EQ(c.wrong, 0);
    EXPECT_LT(c.differing, c.black / 50) << "of " << c.black << " black pixels";
}

// Wide pens of every end and join under a miter limit of 3 (the zigzags' sharp turns are cut,
// the square's right angles kept), and a miter limit of 1 that cuts right angles too.
void drawWidePens(HDC dc) {
    const LOGBRUSH black{BS_SOLID, 0, 0};
    const DWORD wide = PS_GEOMETRIC | PS_SOLID;
    const DWORD styles[] = {wide | PS_ENDCAP_FLAT | PS_JOIN_MITER,
                            wide | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL,
                            wide | PS_ENDCAP_ROUND | PS_JOIN_ROUND};
    SetMiterLimit(dc, 3.0f, nullptr);
    int y = 150;
    for (DWORD style : styles) {
        HPEN pen = ExtCreatePen(style, 40, &black, 0, nullptr);
        HGDIOBJ old = SelectObject(dc, pen);
        const POINT zig[] = {{200, y + 300}, {400, y}, {600, y + 300}, {800, y}, {1000, y + 300}};
        Polyline(dc, zig, 5);
        const POINT square[] = {{1300, y}, {1900, y}, {1900, y + 300}, {1400, y + 300}};
        Polyline(dc, square, 4);
        SelectObject(dc, old);
        DeleteObject(pen);
        y += 600;
    }
    SetMiterLimit(dc, 1.0f, nullptr);
    HPEN cut = ExtCreatePen(wide | PS_ENDCAP_FLAT | PS_JOIN_MITER, 60, &black, 0, nullptr);
    HGDIOBJ old = SelectObject(dc, cut);
    const POINT corner[] = {{300, 2000}, {1000, 2000}, {1000, 2600}};
    Polyline(dc, corner, 3);
    SelectObject(dc, old);
    DeleteObject(cut);
}

// The device gets each pen's end, join and miter length as line attributes, and the page drawn
// from its tokens is the raster page.
TEST_F(VectorDc, WidePensGoOutWithTheirEndsJoinsAndMiterLength) {
    auto raster = print("pens-raster", 1, nullptr, drawWidePens);
    ASSERT_TRUE(raster.error.empty()) << raster.error;
    PnmImage printed = stackPage(raster, 1, m_dir);
    ASSERT_GT(printed.width, 0);
    int bits = 0;
    auto vector = print("pens-vector", 0, &bits, drawWidePens);
    ASSERT_TRUE(vector.error.empty()) << vector.error;
    std::vector<int> caps, joins, miters;
    for (const auto& op : vector.ops) {
        if (op.code == 0x71) {
            caps.push_back(int(op.number(0x47, 0, -1)));
        } else if (op.code == 0x72) {
            joins.push_back(int(op.number(0x48, 0, -1)));
        } else if (op.code == 0x73) {
            miters.push_back(int(op.number(0x49, 0, -1)));
        }
    }
    // Each written when it changes: butt, square, round ends; miter, bevel, round joins, then
    // the last pen's butt end and miter join; miter lengths 3 and 1.
    EXPECT_EQ(caps, (std::vector<int>{0, 2, 1, 0}));
    EXPECT_EQ(joins, (std::vector<int>{0, 2, 1, 0}));
    EXPECT_EQ(miters, (std::vector<int>{3, 1}));
    auto page = orvia::jobdump::renderPage(vector.ops, 1, printed.width, printed.height,
                                           bits == 24 ? 3 : 1);
    ASSERT_TRUE(page.error.empty()) << page.error;
    // The token renderer takes a device coordinate as a pixel's centre, the layer as its
    // corner: a wide stroke comes out a pixel wider along its edges, and the point of a sharp
    // miter (five of them here) a pixel longer.
    const PageComparison c = comparePages(printed, page);
    EXPECT_GT(c.black, 100000);
    EXPECT_LE(c.wrong, 5);
    EXPECT_LT(c.differing, c.black / 25) << "of " << c.black << " black pixels";
}

} // namespace

namespace {

struct FaceDeleter {
    void operator()(FT_Face f) const { FT_Done_Face(f); }
};
using Face = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter>;

// The glyph in font units as FreeType loads it: its outline and its advance.
struct GlyphShape {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> contours;
    FT_Pos advance{0};
    bool operator==(const GlyphShape& o) const {
        auto eq = [](const FT_Vector& a, const FT_Vector& b) { return a.x == b.x && a.y == b.y; };
        return std::equal(points.begin(), points.end(), o.points.begin(), o.points.end(), eq) &&
               tags == o.tags && contours == o.contours && advance == o.advance;
    }
};

std::optional<GlyphShape> shapeOf(FT_Face face, unsigned id) {
    if (FT_Load_Glyph(face, id, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) {
        return std::nullopt;
    }
    const FT_Outline& o = face->glyph->outline;
    GlyphShape s;
    s.points.assign(o.points, o.points + o.n_points);
    for (int i = 0; i < o.n_points; ++i) {
        s.tags.push_back(char(o.tags[i] & 3));
    }
    s.contours.assign(o.contours, o.contours + o.n_contours);
    s.advance = face->glyph->metrics.horiAdvance;
    return s;
}

void printText(HDC dc) {
    HFONT font = CreateFont(-60, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x22, "DejaVu Sans");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    const char* line = "Printed through the driver: 0123456789 (Qj) \xc3\x84\xc3\xa9\xc3\xa5";
    TextOut(dc, 120, 300, line, int(std::strlen(line)));
    const INT advances[5] = {40, 45, 50, 55, 60};
    ExtTextOut(dc, 120, 500, 0, nullptr, "Wider", 5, advances);
    HFONT small = CreateFont(-30, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0x22, "DejaVu Sans");
    SelectObject(dc, small);
    TextOut(dc, 120, 700, "Same face, another size", 23);
    SelectObject(dc, old);
    DeleteObject(small);
    DeleteObject(font);
}

TEST_F(VectorDc, DownloadedTrueTypeFontRebuiltFromTheJobHasTheSourceGlyphs) {
    Devmode dm = devmodeFor(0);
    HDC dc = CreateDC("WINSPOOL", "Office", nullptr, &dm.pub);
    ASSERT_NE(dc, nullptr);
    std::string out = (m_dir / "text.prn").string();
    DOCINFO di{sizeof(DOCINFO), "text", out.c_str(), nullptr, 0};
    ASSERT_GT(StartDoc(dc, &di), 0);
    for (int page = 0; page < 2; ++page) {
        ASSERT_GT(StartPage(dc), 0);
        printText(dc);
        ASSERT_GT(EndPage(dc), 0);
    }
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    auto js = readJob("text");
    ASSERT_TRUE(js.error.empty()) << js.error;
    std::string error;
    auto fonts = orvia::jobdump::downloadedFonts(js.ops, error);
    ASSERT_TRUE(error.empty()) << error;
    // One outline font serves both sizes and both pages: its header and each glyph go out once.
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_TRUE(fonts[0].outline);
    EXPECT_EQ(fonts[0].name, "NDejaVu Sans:0");
    EXPECT_EQ(fonts[0].removals, 0);
    int texts = 0, selects = 0;
    for (const auto& op : js.ops) {
        texts += op.code == 0xA8;
        selects += op.code == 0x6F;
    }
    EXPECT_EQ(texts, 6);
    EXPECT_EQ(selects, 4); // a size change, and again at the next page
    FT_Library lib = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face raw = nullptr;
    ASSERT_EQ(FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &raw), 0);
    Face source(raw);
    ASSERT_EQ(FT_New_Memory_Face(lib, fonts[0].sfnt.data(), FT_Long(fonts[0].sfnt.size()), 0, &raw),
              0);
    Face rebuilt(raw);
    EXPECT_EQ(rebuilt->units_per_EM, source->units_per_EM);
    EXPECT_GE(fonts[0].characters.size(), 30u);
    for (const auto& [code, data] : fonts[0].characters) {
        SCOPED_TRACE(code);
        auto want = shapeOf(source.get(), code);
        auto got = shapeOf(rebuilt.get(), code);
        ASSERT_TRUE(want && got);
        EXPECT_TRUE(*want == *got);
    }
    // Every character of the text came as its face's glyph (the space has no outline to send).
    for (char16_t c : std::u16string(u"Printedhrougv:0123456789(Qj)\u00c4\u00e9\u00e5")) {
        FT_UInt id = FT_Get_Char_Index(source.get(), c);
        EXPECT_TRUE(fonts[0].characters.count(id)) << char(c);
    }
    source.reset();
    rebuilt.reset();
    FT_Done_FreeType(lib);
}

} // namespace

namespace {

// Blits, stretches and patterned fills of a printer DC go to the driver's entries: the page
// drawn from the job's tokens shows the images the same page shows on a memory DC, and the
// patterned areas with the same share of ink (the device enlarges patterns).
void drawBlits(HDC dc, HDC image) {
    BitBlt(dc, 100, 100, 64, 48, image, 0, 0, SRCCOPY);
    StretchBlt(dc, 300, 100, 256, 192, image, 0, 0, 64, 48, SRCCOPY);
    BitBlt(dc, 132, 120, 64, 48, image, 0, 0, SRCINVERT);
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, hatch);
    PatBlt(dc, 100, 400, 300, 200, PATCOPY);
    const WORD rows[8] = {0x0F, 0x0F, 0x0F, 0x0F, 0xF0, 0xF0, 0xF0, 0xF0};
    HBITMAP bits = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH pattern = CreatePatternBrush(bits);
    SelectObject(dc, pattern);
    PatBlt(dc, 500, 400, 300, 200, PATCOPY);
    SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 100, 700, 501, 901);
    SelectObject(dc, old);
    DeleteObject(pattern);
    DeleteObject(bits);
    DeleteObject(hatch);
}

// A top-down 24-bit DIB section; its bits at *px.
HBITMAP dibSection24(int width, int height, void** px) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    return CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, px, nullptr, 0);
}

HDC greyImage(HBITMAP* bitmap) {
    void* px = nullptr;
    *bitmap = dibSection24(64, 48, &px);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, *bitmap);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const BYTE g = BYTE((x * 4 + y * 5) & 0xFF);
            SetPixel(dc, x, y, RGB(g, g, g));
        }
    }
    return dc;
}

TEST_F(VectorDc, BlitsStretchesAndPatternFillsReachTheDevice) {
    HBITMAP imageBits = nullptr;
    HDC image = greyImage(&imageBits);
    Devmode dm = devmodeFor(0);
    HDC dc = CreateDC("WINSPOOL", "Office", nullptr, &dm.pub);
    ASSERT_NE(dc, nullptr);
    const int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
    const int bits = GetDeviceCaps(dc, BITSPIXEL);
    std::string out = (m_dir / "blits.prn").string();
    DOCINFO di{sizeof(DOCINFO), "blits", out.c_str(), nullptr, 0};
    ASSERT_GT(StartDoc(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    drawBlits(dc, image);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);

    // The same calls on a memory DC of the page's size.
    HDC mem = CreateCompatibleDC(nullptr);
    void* px = nullptr;
    HBITMAP memBits = dibSection24(1000, 1000, &px);
    SelectObject(mem, memBits);
    PatBlt(mem, 0, 0, 1000, 1000, WHITENESS);
    drawBlits(mem, image);

    auto js = readJob("blits");
    ASSERT_TRUE(js.error.empty()) << js.error;
    auto page = orvia::jobdump::renderPage(js.ops, 1, w, h, bits == 24 ? 3 : 1);
    ASSERT_TRUE(page.error.empty()) << page.error;
    auto printed = [&](int x, int y) {
        return int(page.pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)]);
    };
    GdiFlush();
    const BYTE* memRows = static_cast<const BYTE*>(px);
    auto drawn = [&](int x, int y) {
        return int(memRows[std::size_t(y) * 3000 + 3 * std::size_t(x)]);
    };
    // Images: every pixel, edges allowed to fall one pixel either way.
    const RECT images[] = {{100, 100, 196, 168}, {300, 100, 556, 292}};
    for (const RECT& r : images) {
        int wrong = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy) {
                    for (int dx = -1; dx <= 1 && !near; ++dx) {
                        near = std::abs(printed(x, y) - drawn(x + dx, y + dy)) <= 2;
                    }
                }
                if (!near && wrong++ < 5) {
                    ADD_FAILURE() << "at " << x << "," << y << ": " << printed(x, y)
                                  << " instead of " << drawn(x, y);
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    // Patterned areas: the share of dark pixels.
    const RECT patterned[] = {{100, 400, 400, 600}, {500, 400, 800, 600}, {100, 700, 500, 900}};
    for (const RECT& r : patterned) {
        SCOPED_TRACE(r.left * 10000 + r.top);
        double darkPrinted = 0, darkDrawn = 0, n = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                darkPrinted += printed(x, y) < 128;
                darkDrawn += drawn(x, y) < 128;
                ++n;
            }
        }
        EXPECT_GT(darkDrawn / n, 0.2);
        EXPECT_NEAR(darkPrinted / n, darkDrawn / n, 0.06);
    }
    DeleteDC(mem);
    DeleteObject(memBits);
    DeleteDC(image);
    DeleteObject(imageBits);
}

} // namespace

namespace {

// Text as glyph images (the font setting's image mode): no font goes to the device, and the
// page drawn from its tokens has the raster page's ink in the same places.
TEST_F(VectorDc, TextAsGlyphImagesInksLikeTheRasterPage) {
    auto printWith = [&](const std::string& doc, int graphicsMode) {
        Devmode dm = devmodeFor(graphicsMode);
        dm.priv.wFontMode = 0x4;
        HDC dc = CreateDC("WINSPOOL", "Office", nullptr, &dm.pub);
        EXPECT_NE(dc, nullptr);
        std::string out = (m_dir / (doc + ".prn")).string();
        DOCINFO di{sizeof(DOCINFO), doc.c_str(), out.c_str(), nullptr, 0};
        EXPECT_GT(StartDoc(dc, &di), 0);
        EXPECT_GT(StartPage(dc), 0);
        printText(dc);
        EXPECT_GT(EndPage(dc), 0);
        EXPECT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
        return readJob(doc);
    };
    auto raster = printWith("glyphs-raster", 1);
    ASSERT_TRUE(raster.error.empty()) << raster.error;
    PnmImage printed = stackPage(raster, 1, m_dir);
    ASSERT_GT(printed.width, 0);
    auto vector = printWith("glyphs-vector", 0);
    ASSERT_TRUE(vector.error.empty()) << vector.error;
    std::string error;
    EXPECT_TRUE(orvia::jobdump::downloadedFonts(vector.ops, error).empty());
    int images = 0;
    for (const auto& op : vector.ops) {
        images += op.code == 0xB0;
    }
    EXPECT_GT(images, 30);
    auto page = orvia::jobdump::renderPage(vector.ops, 1, printed.width, printed.height, 3);
    ASSERT_TRUE(page.error.empty()) << page.error;
    long inkRaster = 0, inkVector = 0, both = 0;
    for (int y = 0; y < printed.height; ++y) {
        for (int x = 0; x < printed.width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(printed.width) + std::size_t(x);
            bool r = printed.samples[i] != 0, v = page.pixels[i] < 128;
            inkRaster += r;
            inkVector += v;
            both += r && v;
        }
    }
    EXPECT_GT(inkRaster, 5000);
    // The glyphs come from the font file here and from the layer's own font engine there.
    EXPECT_NEAR(double(inkVector) / double(inkRaster), 1.0, 0.15);
    EXPECT_GT(double(both) / double(inkRaster), 0.7);
}

} // namespace

namespace {

// Two documents on one printer DC: the device forgets a job's fonts at its end, so the second
// document downloads the font it uses again, with every glyph its text needs.
TEST_F(VectorDc, ASecondDocumentOnTheSameDcDownloadsItsFontsAgain) {
    Devmode dm = devmodeFor(0);
    HDC dc = CreateDC("WINSPOOL", "Office", nullptr, &dm.pub);
    ASSERT_NE(dc, nullptr);
    for (const char* doc : {"first", "second"}) {
        std::string out = (m_dir / (std::string(doc) + ".prn")).string();
        DOCINFO di{sizeof(DOCINFO), doc, out.c_str(), nullptr, 0};
        ASSERT_GT(StartDoc(dc, &di), 0);
        ASSERT_GT(StartPage(dc), 0);
        printText(dc);
        ASSERT_GT(EndPage(dc), 0);
        ASSERT_GT(EndDoc(dc), 0);
    }
    DeleteDC(dc);
    std::vector<std::vector<orvia::jobdump::DownloadedFont>> fonts;
    std::vector<int> texts;
    for (const char* doc : {"first", "second"}) {
        SCOPED_TRACE(doc);
        auto js = readJob(doc);
        ASSERT_TRUE(js.error.empty()) << js.error;
        std::string error;
        fonts.push_back(orvia::jobdump::downloadedFonts(js.ops, error));
        EXPECT_TRUE(error.empty()) << error;
        texts.push_back(int(std::count_if(js.ops.begin(), js.ops.end(),
                                          [](const auto& op) { return op.code == 0xA8; })));
    }
    ASSERT_EQ(fonts[0].size(), 1u);
    ASSERT_EQ(fonts[1].size(), 1u);
    EXPECT_EQ(fonts[1][0].headers, 1);
    EXPECT_EQ(fonts[1][0].characters.size(), fonts[0][0].characters.size());
    EXPECT_EQ(texts[1], texts[0]);
}

} // namespace

namespace {

// Curves of PolyBezier, PolyBezierTo and PolyDraw with a thick pen, and a filled curved figure.
void drawCurves(HDC dc) {
    HPEN pen = CreatePen(PS_SOLID, 7, 0);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    const POINT wave[7] = {{100, 600},   {300, 100},   {700, 100}, {900, 600},
                           {1100, 1100}, {1500, 1100}, {1700, 600}};
    PolyBezier(dc, wave, 7);
    MoveToEx(dc, 100, 1400, nullptr);
    const POINT to[3] = {{600, 1000}, {1200, 1900}, {2000, 1300}};
    PolyBezierTo(dc, to, 3);
    const POINT drawn[6] = {{200, 2000},  {600, 2000}, {900, 1800},
                            {1000, 2500}, {500, 2600}, {300, 2300}};
    const BYTE types[6] = {PT_MOVETO,   PT_LINETO,   PT_BEZIERTO,
                           PT_BEZIERTO, PT_BEZIERTO, PT_LINETO | PT_CLOSEFIGURE};
    PolyDraw(dc, drawn, types, 6);
    BeginPath(dc);
    const POINT leaf[4] = {{1300, 2000}, {1400, 1500}, {2200, 1700}, {1300, 2000}};
    PolyBezier(dc, leaf, 4);
    CloseFigure(dc);
    EndPath(dc);
    FillPath(dc);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

// The curves recorded on the page's DC and played back onto it: the frame, 2460 x 3480 pixels
// at 300 dpi, is a whole number of 0.01 mm, so each point lands where it was drawn.
void playCurves(HDC dc) {
    const RECT frame{0, 0, 82 * 254, 116 * 254};
    HDC rec = CreateEnhMetaFile(dc, nullptr, &frame, nullptr);
    drawCurves(rec);
    HENHMETAFILE emf = CloseEnhMetaFile(rec);
    RECT r{0, 0, 82 * 30, 116 * 30};
    PlayEnhMetaFile(dc, emf, &r);
    DeleteEnhMetaFile(emf);
}

} // namespace

// A metafile of curves prints as the calls themselves print, and goes to the device as curves.
TEST_F(VectorDc, ARecordedPageOfCurvesPrintsAsTheCallsDraw) {
    auto direct = print("curves-direct", 1, nullptr, drawCurves);
    ASSERT_TRUE(direct.error.empty()) << direct.error;
    auto played = print("curves-played", 1, nullptr, playCurves);
    ASSERT_TRUE(played.error.empty()) << played.error;
    const PnmImage a = stackPage(direct, 1, m_dir), b = stackPage(played, 1, m_dir);
    ASSERT_GT(a.width, 0);
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    long black = 0, differing = 0;
    for (std::size_t i = 0; i < a.samples.size(); ++i) {
        black += a.samples[i];
        differing += a.samples[i] != b.samples[i];
    }
    EXPECT_GT(black, 20000);
    // The frame's mapping onto the page goes through the reference device's size in
    // micrometres, which may put a rare edge pixel one over.
    EXPECT_LE(differing, black / 10000);
    // On the device surface the curves are curves, drawn as the raster page shows them.
    int bits = 0;
    auto vector = print("curves-vector", 0, &bits, playCurves);
    ASSERT_TRUE(vector.error.empty()) << vector.error;
    EXPECT_TRUE(std::any_of(vector.ops.begin(), vector.ops.end(), [](const auto& op) {
        return op.code == 0x93 || op.code == 0x95;
    })) << "no Bezier path on the device";
    auto page = orvia::jobdump::renderPage(vector.ops, 1, a.width, a.height, bits == 24 ? 3 : 1);
    ASSERT_TRUE(page.error.empty()) << page.error;
    // The device flattens curves its own way: the same ink, give or take a few pixels' width
    // along the curves.
    long vectorBlack = 0;
    for (std::uint8_t v : page.pixels) {
        vectorBlack += v < 128;
    }
    EXPECT_NEAR(double(vectorBlack), double(black), 0.05 * double(black));
}
