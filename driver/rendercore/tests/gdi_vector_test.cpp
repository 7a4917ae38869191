// Pages on the device surface: a page of lines, shapes, curves and clipped fills printed in
// vector mode is read back by the job reader, drawn from its tokens, and compared with the same
// page printed in raster mode (1-bit JBIG pictures decoded by jbgtopbm).
#include "driver/rendercore/tests/driver_fixture.h"

#include "driver/include/drvdevmode.h"
#include "driver/tools/jobdump/vector_page.h"
#include "platform/gdi/gdi.h"
#include "platform/spool/devmode.h"

using namespace rendertest;
using orvia::testing::PnmImage;

namespace {

struct Devmode {
    DEVMODEA pub;
    DRVPRIVATE priv;
};

Devmode devmodeFor(int graphicsMode) {
    Devmode d{};
    d.pub.dmSpecVersion = DM_SPECVERSION;
    d.pub.dmSize = sizeof(DEVMODEA);
    d.pub.dmDriverExtra = sizeof(DRVPRIVATE);
    d.pub.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY;
    d.pub.dmOrientation = 1;
    d.pub.dmPaperSize = DMPAPER_A4;
    d.pub.dmCopies = 1;
    d.pub.dmScale = 100;
    d.pub.dmPrintQuality = 300;
    d.priv.dwSignature = DRVPRIVATE_SIGNATURE;
    d.priv.dwPrivVersion = DRVPRIVATE_VERSION64;
    d.priv.wQuality = 2;
    d.priv.wGraphicsMode = WORD(graphicsMode);
    return d;
}

// Black on white: thick and thin lines, outlined and filled shapes, curves, both fill rules,
// and fills under a rectangle clip and under a clip of several rectangles.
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
    SelectClipRgn(dc, nullptr);
    // After the clips, a fill that reaches beyond both.
    Rectangle(dc, 1100, 1800, 1900, 1850);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(thick);
    DeleteObject(box);
    DeleteObject(two);
    DeleteObject(second);
}

class VectorDc : public DriverTest {
protected:
    orvia::jobdump::JobStream print(const std::string& doc, int graphicsMode, int* bitsPerPixel) {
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
        drawShapes(dc);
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
    auto page = orvia::jobdump::renderPage(vector.ops, 1, printed.width, printed.height,
                                           bits == 24 ? 3 : 1);
    ASSERT_TRUE(page.error.empty()) << page.error;
    // Edges may fall on either side of a pixel: a pixel counts as wrong only when the other page
    // has no pixel of its colour within one pixel of it.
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
    long black = 0, differing = 0, wrong = 0;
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
    EXPECT_GT(black, 100000);
    EXPECT_EQ(wrong, 0);
    EXPECT_LT(differing, black / 50) << "of " << black << " black pixels";
}

} // namespace
