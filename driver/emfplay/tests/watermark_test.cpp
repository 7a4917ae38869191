// Watermarks drawn on a page: the text centred on the page rectangle for every style (filled,
// outlined, transparent, framed), also when the page is turned on an n-up sheet, and only on
// the pages and in the pass the record asks for.
#include "driver/emfplay/tests/job_writer.h"

#include "platform/gdi/gdi.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

using namespace emfplaytest;
using namespace orvia::emfplay;

namespace {

// The page size in pixels. The expected centre, the tolerances and the starting bounds in Ink all
// derive from it.
constexpr int kW = 480, kH = 680;

// One set of watermark choices. The cases below fill it by position, so the field order matters:
// {0, 0, 0, 1, 0} is level text in front on every page. The defaults give filled, unframed text at
// 45 degrees, as escapement counts tenths of a degree.
struct Mark {
    WORD style = 0; // bit 0 outline, bit 1 transparent
    WORD frame = 0;
    WORD pages = 0;
    WORD front = 1;
    int escapement = 450;
};

Devmode watermarked(const Mark& m) {
    Devmode d = makeDevmode(60);
    DRVDEVMODEA& dm = drv(d);
    // Bit 2 switches the watermark on. Bit 0x40 stays clear, so drawWatermark takes the position
    // offsets as percentages of the page.
    dm.priv.dwWatermarkFlags = 2;
    BYTE* r = dm.priv.Watermark;
    std::strcpy(reinterpret_cast<char*>(r + 68), "SAMPLE");
    LOGFONT lf{};
    lf.lfEscapement = m.escapement;
    lf.lfWeight = 700;
    std::strcpy(lf.lfFaceName, "DejaVu Sans");
    std::memcpy(r + 132, &lf, sizeof lf);
    const int points = 40;
    std::memcpy(r + 192, &points, 4);
    std::memcpy(r + 208, &m.frame, 2);
    std::memcpy(r + 210, &m.style, 2);
    std::memcpy(r + 212, &m.pages, 2);
    std::memcpy(r + 214, &m.front, 2);
    return d;
}

struct Ink {
    long count = 0;
    double cx = 0, cy = 0;
    // The bounds start inside out, so the first inked pixel replaces all four.
    int left = kW, right = -1, top = kH, bottom = -1;
};

// Draws the watermark of page `page` in `pass` on a white page; the black pixels found.
Ink draw(const Mark& m, UINT page, UINT pass) {
    MemoryReader reader;
    Devmode d = watermarked(m);
    // Only the first page brings a devmode. The rest pass null and are there so that selectPage
    // can reach the page under test.
    for (UINT i = 0; i < std::max(page, 1u); ++i) {
        reader.addPage(i ? nullptr : d);
    }
    EXPECT_TRUE(reader.buildCollections());
    PageCollection& c = *reader.collections().items[0];
    EXPECT_TRUE(c.selectPage(page));
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC, because a new memory DC holds a monochrome bitmap and would yield
    // another one.
    HBITMAP bmp = CreateCompatibleBitmap(screen, kW, kH);
    HGDIOBJ old = SelectObject(dc, bmp);
    RECT all{0, 0, kW, kH};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Full size in percent. It must be set before the call, which scales the font height and line
    // width by it.
    c.wScale = 100;
    c.drawWatermark(dc, all, pass);
    Ink ink;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            // Anything but pure white counts, so smoothed glyph edges are measured too.
            if ((GetPixel(dc, x, y) & 0xFFFFFF) != 0xFFFFFF) {
                ++ink.count;
                ink.cx += x;
                ink.cy += y;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
    }
    if (ink.count) {
        ink.cx /= double(ink.count);
        ink.cy /= double(ink.count);
    }
    // A bitmap can't be deleted while it is selected, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return ink;
}

TEST(Watermark, CentredForEveryStyle) {
    struct Case {
        const char* name;
        Mark mark;
    } cases[] = {
        {"filled", {}},
        {"outline", {1, 0}},
        {"transparent", {2, 0}},
        {"circle", {0, 1}},
        {"rectangle turned 45 degrees", {0, 2}},
        {"level text", {0, 0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Ink ink = draw(c.mark, 1, 8);
        // Stops here when almost nothing was drawn, since the centre and the ratio below would
        // mean nothing.
        ASSERT_GT(ink.count, 100);
        // The tolerance is 5 percent of each side, 24 pixels across and 34 down.
        EXPECT_NEAR(ink.cx, kW / 2.0, kW * 0.05);
        EXPECT_NEAR(ink.cy, kH / 2.0, kH * 0.05);
        if (c.mark.escapement == 450) {
            // Turned by 45 degrees: about as tall as it is wide.
            const double w = ink.right - ink.left, h = ink.bottom - ink.top;
            // At 45 degrees a text w wide and h high spans about 0.707 * (w + h) both ways, so the
            // ratio is near 1.
            EXPECT_NEAR(w / h, 1.0, 0.25);
        }
    }
}

// Page and pass are independent conditions and both must hold. Pass 8 is the one in front of the
// page content, pass 0 the one behind it.
TEST(Watermark, PagesAndPasses) {
    struct Case {
        const char* name;
        Mark mark;
        UINT page;
        UINT pass;
        bool drawn;
    } cases[] = {
        {"in front, front pass", {}, 1, 8, true},
        {"in front, behind pass", {}, 1, 0, false},
        {"behind, behind pass", {0, 0, 0, 0}, 1, 0, true},
        {"only the first page, page 2", {0, 0, 2}, 2, 8, false},
        {"all but the first, page 2", {0, 0, 1}, 2, 8, true},
        {"odd pages, page 3", {0, 0, 3}, 3, 8, true},
        {"even pages, page 3", {0, 0, 4}, 3, 8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(draw(c.mark, c.page, c.pass).count > 0, c.drawn);
    }
}

} // namespace
