// Drawing semantics programs rely on: exclusive right and bottom edges, line end points, ROP2,
// clipping, mapping modes, text extents and metrics that agree with Qt's for the same font.
#include "platform/gdi/gdi.h"
#include "platform/gdi/qt_bridge.h"

#include <gtest/gtest.h>

#include <limits>

#include <QFontMetricsF>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A memory DC with a bitmap of its own, painted white, on which tests draw through the GDI calls
// and read the result back, mostly with GetPixel. It owns both handles and frees them at the end
// of the scope, so a font, pen or brush a test selects should be selected out again before the
// test deletes it. Tests that need a certain bit depth build a DIB section instead.
struct MemDc {
    HDC dc{};
    HBITMAP bmp{};
    MemDc(int w, int h) {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        // Made from the screen DC, not from dc: a new memory DC holds a 1 x 1 monochrome bitmap,
        // and a bitmap compatible with that would be monochrome too.
        bmp = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        SelectObject(dc, bmp);
        RECT r{0, 0, w, h};
        // A new bitmap's contents are not defined, and the tests take every untouched pixel to be
        // white.
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~MemDc() {
        // The DC goes first, so the bitmap is no longer selected anywhere when it is deleted.
        DeleteDC(dc);
        DeleteObject(bmp);
    }
};

TEST(Drawing, RectanglesAndLinesLeaveOutTheirLastPixels) {
    MemDc m(20, 20);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    // Covers x 2 to 5 and y 3 to 7, so (5, 7) is the last pixel filled and the checks at x 6 and y
    // 8 must find white.
    RECT r{2, 3, 6, 8};
    FillRect(m.dc, &r, black);
    EXPECT_EQ(GetPixel(m.dc, 2, 3), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(m.dc, 5, 7), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(m.dc, 6, 7), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(m.dc, 5, 8), RGB(255, 255, 255));

    MoveToEx(m.dc, 0, 12, nullptr);
    LineTo(m.dc, 10, 12);
    EXPECT_EQ(GetPixel(m.dc, 9, 12), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(m.dc, 10, 12), RGB(255, 255, 255));
    POINT cur{};
    // MoveToEx hands back the position it replaces: the line ended at x 10 although pixel 10
    // itself was left out.
    MoveToEx(m.dc, 0, 0, &cur);
    EXPECT_EQ(cur.x, 10);

    SelectObject(m.dc, GetStockObject(NULL_BRUSH));
    // With the right and bottom edges exclusive, the frame's last column is x 17 and its last row
    // y 5.
    Rectangle(m.dc, 12, 2, 18, 6); // frame only: inside pixel stays white
    EXPECT_EQ(GetPixel(m.dc, 12, 2), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(m.dc, 17, 5), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(m.dc, 14, 4), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(m.dc, 18, 5), RGB(255, 255, 255));
}

TEST(Drawing, XorPenDrawnTwiceRestoresTheSurface) {
    MemDc m(16, 16);
    SetPixel(m.dc, 5, 5, RGB(10, 200, 30));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    SelectObject(m.dc, pen);
    SetROP2(m.dc, R2_XORPEN);
    // Numbers that are no mix mode (a metafile's) are refused and keep the mode.
    for (int bad : {0, 17, -1, INT_MIN, INT_MAX}) {
        EXPECT_EQ(SetROP2(m.dc, bad), 0) << bad;
        EXPECT_EQ(GetROP2(m.dc), R2_XORPEN) << bad;
    }
    MoveToEx(m.dc, 0, 5, nullptr);
    // The end point 16 is left out, so the line covers the whole row, pixels 0 to 15.
    LineTo(m.dc, 16, 5);
    // XOR with white inverts each channel: 255 - 10 = 245, 255 - 200 = 55, 255 - 30 = 225. The
    // white background turns black the same way, and the second pass inverts both back.
    EXPECT_EQ(GetPixel(m.dc, 5, 5), RGB(245, 55, 225));
    EXPECT_EQ(GetPixel(m.dc, 1, 5), RGB(0, 0, 0));
    MoveToEx(m.dc, 0, 5, nullptr);
    LineTo(m.dc, 16, 5);
    EXPECT_EQ(GetPixel(m.dc, 5, 5), RGB(10, 200, 30));
    EXPECT_EQ(GetPixel(m.dc, 1, 5), RGB(255, 255, 255));
    // The pen is selected out before it is deleted, since deleting a selected object only takes
    // effect once it is released.
    SelectObject(m.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST(Drawing, ClipRegionsLimitEveryOperation) {
    MemDc m(20, 20);
    HRGN clip = CreateRectRgn(5, 5, 10, 10);
    EXPECT_EQ(SelectClipRgn(m.dc, clip), SIMPLEREGION);
    PatBlt(m.dc, 0, 0, 20, 20, BLACKNESS);
    EXPECT_EQ(GetPixel(m.dc, 4, 5), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(m.dc, 5, 5), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(m.dc, 9, 9), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(m.dc, 10, 9), RGB(255, 255, 255));
    // Takes x and y 5 to 6 out of the clip, leaving an L shape. The white fill that follows
    // therefore misses (5, 5), which stays black, and reaches (8, 8).
    ExcludeClipRect(m.dc, 5, 5, 7, 7);
    PatBlt(m.dc, 0, 0, 20, 20, WHITENESS);
    EXPECT_EQ(GetPixel(m.dc, 5, 5), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(m.dc, 8, 8), RGB(255, 255, 255));
    RECT box{};
    // The box bounds what is left of the clip: the L still touches x 5 lower down and ends before
    // 10, so the cut corner does not shrink it.
    GetClipBox(m.dc, &box);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.right, 10);
    SelectClipRgn(m.dc, nullptr);
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15);
    // CombineRgn writes into a region that already exists, so an empty one is made to receive the
    // result.
    HRGN c = CreateRectRgn(0, 0, 0, 0);
    // XOR keeps what lies in just one square: (2, 2) is in a alone, while (7, 7) is in the shared
    // part, 5 to 9, and drops out.
    EXPECT_EQ(CombineRgn(c, a, b, RGN_XOR), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(c, 2, 2));
    EXPECT_FALSE(PtInRegion(c, 7, 7));
    for (HRGN h : {clip, a, b, c}) {
        DeleteObject(h);
    }
}

TEST(Drawing, ShapesReachingTheCoordinatesEndsAreDrawn) {
    // A metafile's path or line may run to the last coordinate: the room left around it for the
    // pen stops there instead of running past the int range.
    MemDc m(8, 8);
    PatBlt(m.dc, 0, 0, 8, 8, WHITENESS);
    ASSERT_TRUE(BeginPath(m.dc));
    MoveToEx(m.dc, 0, 0, nullptr);
    LineTo(m.dc, std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
    ASSERT_TRUE(EndPath(m.dc));
    EXPECT_TRUE(StrokePath(m.dc));
    EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(0, 0, 0));

    // Spans and lines whose ends lie at opposite ends of the coordinates, drawn plainly and
    // scaled up, cover the surface instead of wrapping round to nothing.
    constexpr int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    for (bool scaled : {false, true}) {
        SCOPED_TRACE(scaled ? "scaled" : "plain");
        SetMapMode(m.dc, scaled ? MM_ANISOTROPIC : MM_TEXT);
        // The extents count only in the anisotropic pass, where one logical unit becomes 1000
        // device pixels; MM_TEXT keeps its fixed scale of one to one.
        SetWindowExtEx(m.dc, 1, 1, nullptr);
        SetViewportExtEx(m.dc, 1000, 1000, nullptr);
        PatBlt(m.dc, 0, 0, 8, 8, WHITENESS);
        // Starts at -2147483648 and is 2147483647 wide, so it ends at -1 and misses the surface.
        // The next call starts at the far end and runs further out. Both must still succeed.
        EXPECT_TRUE(PatBlt(m.dc, lo, lo, hi, hi, BLACKNESS));
        EXPECT_TRUE(PatBlt(m.dc, hi, hi, hi, hi, BLACKNESS));
        // The one that paints the surface: the negative extent runs back from 2147483647 by
        // 2147483648 to -1, so pixel 0 lies inside.
        EXPECT_TRUE(PatBlt(m.dc, hi, hi, lo, lo, BLACKNESS));
        EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(0, 0, 0));
        PatBlt(m.dc, 0, 0, 8, 8, WHITENESS);
        // One line along row 0 and one up column 0, each spanning the full int range. Their
        // lengths do not fit an int, and both cross (0, 0).
        MoveToEx(m.dc, lo, 0, nullptr);
        EXPECT_TRUE(LineTo(m.dc, hi, 0));
        MoveToEx(m.dc, 0, hi, nullptr);
        EXPECT_TRUE(LineTo(m.dc, 0, lo));
        EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(0, 0, 0));
        MemDc src(2, 2);
        EXPECT_TRUE(StretchBlt(m.dc, hi, hi, lo, lo, src.dc, 0, 0, 2, 2, SRCCOPY));
        // Inside an open path the shapes are recorded rather than drawn, so this exercises the
        // path's handling of the extremes. AbortPath then drops the path, so that the next pass
        // starts without one.
        ASSERT_TRUE(BeginPath(m.dc));
        EXPECT_TRUE(Rectangle(m.dc, lo, lo, hi, hi));
        EXPECT_TRUE(Ellipse(m.dc, hi, hi, lo, lo));
        ASSERT_TRUE(EndPath(m.dc));
        AbortPath(m.dc);
    }
    SetMapMode(m.dc, MM_TEXT);
    // Regions at the ends hold the pixels they can; one moved past them is refused unchanged.
    HRGN whole = CreateRectRgn(lo, lo, hi, hi);
    EXPECT_TRUE(PtInRegion(whole, 0, 0));
    // Moving right by the largest int would push the right edge past the range. The call reports
    // ERROR, and the next check shows that the region did not move.
    EXPECT_EQ(OffsetRgn(whole, hi, 0), ERROR);
    EXPECT_TRUE(PtInRegion(whole, 0, 0));
    HRGN other = CreateRectRgn(0, 0, 1, 1);
    // Replaces the 1 x 1 rectangle in place, which takes a different route to the full range than
    // creating the region with it.
    EXPECT_TRUE(SetRectRgn(other, lo, lo, hi, hi));
    EXPECT_TRUE(PtInRegion(other, 0, 0));
    RECT all{lo, lo, hi, hi};
    EXPECT_TRUE(RectInRegion(whole, &all));
    EXPECT_TRUE(InvertRect(m.dc, &all));
    for (HRGN h : {whole, other}) {
        DeleteObject(h);
    }
}

TEST(Drawing, MappingModesAndOrigins) {
    MemDc m(200, 200);
    // 100 dpi memory DC would be unusual; the screen's 96 dpi gives 0.1 mm = 96/254 pixels.
    SetMapMode(m.dc, MM_LOMETRIC);
    // 254 units of 0.1 mm make one inch, so the point must land at the device's dots per inch on
    // each axis. The y is negative because this mode's y axis points up.
    POINT p{254, -254};
    LPtoDP(m.dc, &p, 1);
    EXPECT_EQ(p.x, GetDeviceCaps(m.dc, LOGPIXELSX));
    EXPECT_EQ(p.y, GetDeviceCaps(m.dc, LOGPIXELSY));
    SetMapMode(m.dc, MM_TEXT);
    SetViewportOrgEx(m.dc, 50, 60, nullptr);
    SetWindowOrgEx(m.dc, 10, 10, nullptr);
    // Device = logical - window origin + viewport origin, so (10, 10) lands on (10 - 10 + 50, 10 -
    // 10 + 60) = (50, 60).
    PatBlt(m.dc, 10, 10, 1, 1, BLACKNESS);
    // GetPixel takes logical coordinates, so both origins go back to zero before the device pixel
    // (50, 60) is read.
    SetViewportOrgEx(m.dc, 0, 0, nullptr);
    SetWindowOrgEx(m.dc, 0, 0, nullptr);
    EXPECT_EQ(GetPixel(m.dc, 50, 60), RGB(0, 0, 0));
    // The mode is set before the extents, which the fixed-scale modes ignore. The scales are 20/10
    // and 40/10, so (3, 3) becomes (6, 12).
    SetMapMode(m.dc, MM_ANISOTROPIC);
    SetWindowExtEx(m.dc, 10, 10, nullptr);
    SetViewportExtEx(m.dc, 20, 40, nullptr);
    POINT q{3, 3};
    LPtoDP(m.dc, &q, 1);
    EXPECT_EQ(q.x, 6);
    EXPECT_EQ(q.y, 12);
    SetMapMode(m.dc, MM_ISOTROPIC);
    // In the isotropic mode the window extent must be set before the viewport's, because setting
    // the viewport extent fits it to the window's shape. The scales asked for are 2 and 4; the
    // smaller, 2, gives 20 x 20.
    SetWindowExtEx(m.dc, 10, 10, nullptr);
    SetViewportExtEx(m.dc, 20, 40, nullptr);
    SIZE ext{};
    GetViewportExtEx(m.dc, &ext);
    EXPECT_EQ(ext.cx, 20);
    EXPECT_EQ(ext.cy, 20); // the smaller scale on both axes
}

TEST(Drawing, SaveAndRestoreKeepTheState) {
    MemDc m(8, 8);
    SetTextColor(m.dc, RGB(1, 2, 3));
    int saved = SaveDC(m.dc);
    SetTextColor(m.dc, RGB(4, 5, 6));
    SetMapMode(m.dc, MM_TWIPS);
    EXPECT_TRUE(RestoreDC(m.dc, saved));
    EXPECT_EQ(GetTextColor(m.dc), RGB(1, 2, 3));
    EXPECT_EQ(GetMapMode(m.dc), MM_TEXT);
    // The first restore removed the saved level, so the same number no longer names one.
    EXPECT_FALSE(RestoreDC(m.dc, saved));
}

TEST(Text, ExtentsAndMetricsAgreeWithQt) {
    MemDc m(300, 60);
    const struct {
        const char* face;
        LONG height;
        LONG weight;
    } cases[] = {{"DejaVu Sans", -13, FW_NORMAL},
                 {"DejaVu Sans", -24, FW_BOLD},
                 {"DejaVu Sans Mono", -16, FW_NORMAL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        LOGFONT lf{};
        // A negative height asks for the character height rather than the cell height, which is
        // what Qt's pixel size means, so the two fonts match.
        lf.lfHeight = c.height;
        lf.lfWeight = c.weight;
        std::strcpy(lf.lfFaceName, c.face);
        HFONT f = CreateFontIndirect(&lf);
        HGDIOBJ old = SelectObject(m.dc, f);
        QFont q(c.face);
        q.setPixelSize(int(-c.height));
        q.setBold(c.weight >= FW_BOLD);
        QImage probe(1, 1, QImage::Format_RGB32);
        // Measured against an image, so that Qt's metrics do not depend on the screen's
        // resolution.
        QFontMetricsF qm(q, &probe);
        const char* text = "Fax page 12 of 30";
        SIZE sz{};
        ASSERT_TRUE(GetTextExtentPoint32(m.dc, text, int(std::strlen(text)), &sz));
        // Qt's metrics are fractional and GDI's are whole numbers, so each is rounded before it is
        // compared.
        EXPECT_EQ(sz.cx, std::lround(qm.horizontalAdvance(text)));
        EXPECT_EQ(sz.cy, std::lround(qm.height()));
        TEXTMETRIC tm{};
        ASSERT_TRUE(GetTextMetrics(m.dc, &tm));
        EXPECT_EQ(tm.tmAscent, std::lround(qm.ascent()));
        EXPECT_EQ(tm.tmDescent, std::lround(qm.descent()));
        EXPECT_EQ(tm.tmAveCharWidth, std::lround(qm.averageCharWidth()));
        SelectObject(m.dc, old);
        DeleteObject(f);
    }
}

TEST(Text, DrawTextCentresAndMeasures) {
    MemDc m(200, 60);
    LOGFONT lf{};
    lf.lfHeight = -16;
    std::strcpy(lf.lfFaceName, "DejaVu Sans");
    HFONT f = CreateFontIndirect(&lf);
    SelectObject(m.dc, f);
    RECT calc{0, 0, 0, 0};
    // DT_CALCRECT draws nothing: it sets the rectangle to the text's size and returns the height.
    int h = DrawText(m.dc, "&Open", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    SIZE sz{};
    GetTextExtentPoint32(m.dc, "Open", 4, &sz);
    EXPECT_EQ(calc.right, sz.cx); // the prefix mark is not drawn
    EXPECT_EQ(h, sz.cy);
    RECT r{0, 0, 200, 60};
    DrawText(m.dc, "Open", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    QImage img = orvia::gdi::imageOfDc(m.dc);
    // Starts as an empty range: if no dark pixel is found, maxX stays -1 and the assertion below
    // stops the test before a centre is computed.
    int minX = 200, maxX = -1;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 200; ++x) {
            if (qGray(img.pixel(x, y)) < 128) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
        }
    }
    ASSERT_GE(maxX, 0);
    // The dark pixels need not be centred exactly, since the blank space beside the first and last
    // letters differs; hence the tolerance of 3 pixels.
    EXPECT_NEAR((minX + maxX) / 2.0, 100.0, 3.0);
    RECT wrap{0, 0, 60, 0};
    int two = DrawText(m.dc, "one two three four", -1, &wrap, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_GE(two, 2 * sz.cy);
    SelectObject(m.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST(Text, TabbedTextPutsEachPieceOnItsStop) {
    LOGFONT lf{};
    lf.lfHeight = -16;
    std::strcpy(lf.lfFaceName, "DejaVu Sans");
    HFONT f = CreateFontIndirect(&lf);
    // Each case drawn tabbed must equal its pieces drawn where the stops put them.
    struct Case {
        const char* name;
        const char* text;
        std::vector<INT> stops;
        int origin;
        std::vector<std::pair<const char*, int>> pieces; // text, x
    };
    // Stops count from the origin, not from the text's start: 10 + 40 = 50 and 10 + 90 = 100.
    // Twelve letters already run past 20, so the z goes to 150. A single stop of 30 repeats at 30
    // and 60.
    const Case cases[] = {
        {"given stops from the origin",
         "ab\tc\td",
         {40, 90},
         10,
         {{"ab", 5}, {"c", 50}, {"d", 100}}},
        {"a piece past its stop takes the next",
         "abcdefghijkl\tz",
         {20, 150},
         0,
         {{"abcdefghijkl", 0}, {"z", 150}}},
        {"one stop is a spacing", "a\tb\tc", {30}, 0, {{"a", 0}, {"b", 30}, {"c", 60}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemDc tabbed(200, 30), pieces(200, 30);
        SelectObject(tabbed.dc, f);
        SelectObject(pieces.dc, f);
        const int x = c.pieces.front().second;
        LONG extent = TabbedTextOut(tabbed.dc, x, 5, c.text, int(std::strlen(c.text)),
                                    int(c.stops.size()), c.stops.data(), c.origin);
        for (const auto& [piece, at] : c.pieces)
            TextOut(pieces.dc, at, 5, piece, int(std::strlen(piece)));
        EXPECT_TRUE(orvia::gdi::imageOfDc(tabbed.dc) == orvia::gdi::imageOfDc(pieces.dc));
        SIZE last{};
        // The length of 1 is right because the last piece in each case is a single letter.
        GetTextExtentPoint32(pieces.dc, c.pieces.back().first, 1, &last);
        // The low word is the width from the start to the end of the last piece: in the first
        // case, 100 plus the width of "d", less 5.
        EXPECT_EQ(LOWORD(extent), c.pieces.back().second + last.cx - x);
        SelectObject(tabbed.dc, GetStockObject(SYSTEM_FONT));
        SelectObject(pieces.dc, GetStockObject(SYSTEM_FONT));
    }
    DeleteObject(f);
}

// Fonts of metafiles and applications carry any LONG: the extremes draw without overflowing
// (the sanitizers stop the test where they would) and measure as a font of some size.
TEST(Text, FontsOfExtremeSizesAndAnglesDraw) {
    MemDc m(64, 32);
    struct Case {
        LONG height, width, escapement;
    };
    // The lowest LONG has no positive counterpart, so negating it to get a size would overflow.
    // The last two cases keep an ordinary height and put the extreme in the width or the angle
    // instead.
    const Case cases[] = {{LONG(0x80000000u), 0, 0},
                          {0x7fffffff, 0, 0},
                          {1262896372, 0, 0},
                          {-12, 0x7fffffff, 0},
                          {-12, 0, LONG(0x80000000u)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        LOGFONT lf{};
        lf.lfHeight = c.height;
        lf.lfWidth = c.width;
        lf.lfEscapement = c.escapement;
        std::strcpy(lf.lfFaceName, "DejaVu Sans");
        HFONT f = CreateFontIndirect(&lf);
        HGDIOBJ old = SelectObject(m.dc, f);
        SIZE size{};
        EXPECT_TRUE(GetTextExtentPoint32(m.dc, "Ag", 2, &size));
        EXPECT_GE(size.cy, 1);
        TextOut(m.dc, 2, 2, "Ag", 2);
        SelectObject(m.dc, old);
        DeleteObject(f);
    }
}

// Dark pixels of an "H" drawn at `em` pixels on a DIB section of `bitsPerPixel`.
long inkOfLetter(int bitsPerPixel, LONG em) {
    // The height leaves a quarter more than the em, 1250 rows for 1000, so that the letter's foot
    // is not cut off.
    const int w = int(em), h = int(em * 5 / 4);
    // The colour table has to follow the header directly. Entry 0 stays black and entry 1 is made
    // white; only the 1-bit picture looks colours up in it.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
    } info{};
    // The negative height stores the top row first, so row y of the picture starts at y * stride.
    info.header = {sizeof(BITMAPINFOHEADER), w, -h, 1, WORD(bitsPerPixel), BI_RGB, 0, 0, 0, 0, 0};
    info.colours[1] = {255, 255, 255, 0};
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                   &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, bmp);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    LOGFONT lf{};
    lf.lfHeight = -em;
    std::strcpy(lf.lfFaceName, "DejaVu Sans");
    HFONT f = CreateFontIndirect(&lf);
    HGDIOBJ oldFont = SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 0, 0, "H", 1);
    // Drawing may be batched, so it is flushed before the bits are read straight from memory.
    GdiFlush();
    // Rows are padded to 32 bits: 1000 pixels take 128 bytes at 1 bit each and 3000 bytes at 24.
    const int stride = ((w * bitsPerPixel + 31) / 32) * 4;
    long ink = 0;
    for (int y = 0; y < h; ++y) {
        const auto* row = static_cast<const BYTE*>(bits) + std::size_t(y) * stride;
        for (int x = 0; x < w; ++x) {
            // At 1 bit the leftmost pixel is the highest bit, and a clear bit is black. At 24 bits
            // a pixel counts as dark when its three channels average below 128, which is a sum
            // below 384.
            if (bitsPerPixel == 1)
                ink += (row[x / 8] & (0x80 >> (x % 8))) == 0;
            else
                ink += row[x * 3] + row[x * 3 + 1] + row[x * 3 + 2] < 384;
        }
    }
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(f);
    DeleteDC(dc);
    DeleteObject(bmp);
    return ink;
}

// Characters larger than the glyph images are filled from their outlines (a glyph image of a
// huge character would take gigabytes): they still draw as the same letter, a tenth larger
// each way than one just under that size.
TEST(Text, CharactersLargerThanTheGlyphImagesAreFilledFromTheirOutlines) {
    for (int bitsPerPixel : {1, 24}) {
        SCOPED_TRACE(bitsPerPixel);
        const long under = inkOfLetter(bitsPerPixel, 1000);
        const long over = inkOfLetter(bitsPerPixel, 1100);
        // The letter must cover more than a twentieth of the em square, 50000 pixels, so a blank
        // or nearly blank drawing cannot pass on the ratio alone.
        ASSERT_GT(under, 1000L * 1000 / 20);
        // A tenth larger each way gives 1.1 * 1.1 = 1.21 times the ink; the tolerance allows for
        // rounding at the edges.
        EXPECT_NEAR(double(over) / double(under), 1.21, 0.04);
    }
}

TEST(Objects, StockObjectsSurviveDeletionAndSelectedObjectsWait) {
    HGDIOBJ white = GetStockObject(WHITE_BRUSH);
    EXPECT_TRUE(DeleteObject(white));
    EXPECT_EQ(GetObjectType(white), OBJ_BRUSH);
    MemDc m(4, 4);
    HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
    SelectObject(m.dc, b);
    // Deleting a selected brush succeeds but is put off: the handle keeps its type until another
    // brush is selected in its place, after which its type reads 0.
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_EQ(GetObjectType(b), OBJ_BRUSH); // still selected
    SelectObject(m.dc, white);
    EXPECT_EQ(GetObjectType(b), 0u);
    LOGPEN lp{};
    HPEN pen = CreatePen(PS_DASH, 2, RGB(9, 8, 7));
    ASSERT_EQ(GetObject(pen, sizeof lp, &lp), int(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, UINT(PS_DASH));
    EXPECT_EQ(lp.lopnColor, RGB(9, 8, 7));
    DeleteObject(pen);
    HBITMAP bmp = CreateBitmap(10, 3, 1, 1, nullptr);
    BITMAP bm{};
    ASSERT_EQ(GetObject(bmp, sizeof bm, &bm), int(sizeof bm));
    // Ten pixels of 1 bit need 10 bits, and a bitmap's rows are padded to 16-bit words, which
    // makes 2 bytes.
    EXPECT_EQ(bm.bmWidthBytes, 2);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    DeleteObject(bmp);
}

TEST(Objects, HalftonePaletteHoldsTheColourCube) {
    HPALETTE pal = CreateHalftonePalette(nullptr);
    PALETTEENTRY e[256];
    ASSERT_EQ(GetPaletteEntries(pal, 0, 256, e), 256u);
    // Steps of 51 give the cube's six levels, 0 to 255, and 102 is one of them. Each of the 36
    // colours tried must therefore be in the palette exactly, and the nearest entry must be that
    // very colour.
    for (int r = 0; r <= 255; r += 51) {
        for (int b = 0; b <= 255; b += 51) {
            UINT i = GetNearestPaletteIndex(pal, RGB(r, 102, b));
            EXPECT_EQ(RGB(e[i].peRed, e[i].peGreen, e[i].peBlue), RGB(r, 102, b));
        }
    }
    DeleteObject(pal);
}

} // namespace
