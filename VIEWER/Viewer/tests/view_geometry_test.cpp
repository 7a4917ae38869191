// The full-page view's arithmetic as tables: typed ratios, zoom steps, the scroll-bar allowance,
// the ratio of a fit and its 400 % cap, unequal resolutions, centring, regions and the go-to-page
// key filter.
#include "VIEWER/Viewer/view_geometry.h"

#include <gtest/gtest.h>

#include <string>

namespace orvia::viewer {
namespace {

// A refused text yields -1, which cannot be mistaken for a ratio because accepted ones run from 2
// to 400 with both ends included.
TEST(ZoomRatioText, ParsesOrRefuses) {
    struct Case {
        const char* text;
        int ratio;
    };
    // Where a stray character stands decides the result: "40x" reads as 40, while "4x0" and "%50"
    // are refused. Leading zeros are not simply skipped either, since "0400" gives -1 but "00400"
    // gives 400. A rewrite with a plain number parser would change several of these rows.
    const Case cases[] = {
        {"150", 150},
        {"150%", 150},
        {"15%", 15},
        {"2", 2},
        {"1", -1},
        {"401", -1},
        {"1000", -1},
        {"0400", -1},
        {"00400", 400},
        {"40x", 40},
        {"4x0", -1},
        {"400x", -1},
        {"", -1},
        {"%", -1},
        {"400%", 400},
        {"2%", 2},
        {"%50", -1},
        {" 50", -1},
        {"99999999999999999999", -1},
        {"50 ", 50},
        {"3%%", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseZoomRatio(c.text), c.ratio) << '"' << c.text << '"';
}

// The step is clamped at the limits rather than refused: 395 plus 10 would be 405 and becomes 400,
// and 11 minus 10 would be 1 and becomes 2.
TEST(ZoomStep, StaysWithinTwoAndFourHundred) {
    struct Case {
        // The delta is a positive amount in both directions; the command alone decides whether it
        // is added or subtracted.
        int ratio, command, delta, result;
    };
    // The last row passes a command that is neither zoom in nor zoom out, and the ratio must come
    // back unchanged.
    const Case cases[] = {
        {395, kCmdZoomIn, 10, 400}, {390, kCmdZoomIn, 10, 400}, {100, kCmdZoomIn, 10, 110},
        {400, kCmdZoomIn, 1, 400},  {11, kCmdZoomOut, 10, 2},   {12, kCmdZoomOut, 10, 2},
        {100, kCmdZoomOut, 25, 75}, {3, kCmdZoomOut, 1, 2},     {2, kCmdZoomOut, 100, 2},
        {150, 21040, 10, 150},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepZoomRatio(c.ratio, c.command, c.delta), c.result)
            << c.ratio << " cmd " << c.command << " by " << c.delta;
}

// Whether a bar is present before the fit is judged from the previous shown size against the
// client, and whether one is needed afterwards from the page's proportions. Only a difference
// between the two changes the client, and then only along one axis.
TEST(ScrollBarAllowance, CorrectsTheClientForTheBarTheFitShowsOrHides) {
    struct Case {
        const char* what;
        int mode;
        // The size at which the page was shown before this fit; 900 high in a client 300 high
        // means a vertical bar was taking up width.
        CSize image, client, previous;
        CSize result;
        bool applied;
    };
    // The two directions use different amounts: a bar that leaves gives back 16 (400 becomes 416),
    // while one that comes takes 18 (400 becomes 382, or 300 becomes 282). In "height wide, bar
    // comes" the 1600 x 400 page fitted to a height of 300 would be 1200 wide, more than 400, so a
    // horizontal bar appears and the height drops to 282.
    const CSize client(400, 300);
    const Case cases[] = {
        // Wide page, the previous size overflowed vertically: the vertical bar goes away.
        {"window wide, bar leaves",
         kModeFitWindow,
         {1600, 400},
         client,
         {400, 900},
         {416, 300},
         true},
        {"window tall, bar leaves",
         kModeFitWindow,
         {400, 1600},
         client,
         {900, 300},
         {400, 316},
         true},
        {"window wide, no bar", kModeFitWindow, {1600, 400}, client, {400, 100}, client, false},
        // Tall page fitted to the width: a vertical bar appears and takes 18.
        {"width tall, bar comes", kModeFitWidth, {400, 1600}, client, {400, 300}, {382, 300}, true},
        {"width wide, bar leaves",
         kModeFitWidth,
         {1600, 400},
         client,
         {400, 900},
         {416, 300},
         true},
        {"width tall, bar stays", kModeFitWidth, {400, 1600}, client, {400, 900}, client, false},
        {"height wide, bar comes",
         kModeFitHeight,
         {1600, 400},
         client,
         {400, 300},
         {400, 282},
         true},
        {"height tall, bar leaves",
         kModeFitHeight,
         {400, 1600},
         client,
         {900, 300},
         {400, 316},
         true},
        {"zoom ratio untouched", kModeZoom, {400, 1600}, client, {400, 300}, client, false},
        {"actual size untouched", kModeActualSize, {1600, 400}, client, {400, 900}, client, false},
        {"empty client untouched", kModeFitWidth, {400, 1600}, {0, 0}, {400, 300}, {0, 0}, false},
    };
    for (const Case& c : cases) {
        FitClient got = ScrollBarAllowance(c.mode, c.image, c.client, c.previous);
        EXPECT_EQ(got.client.cx, c.result.cx) << c.what;
        EXPECT_EQ(got.client.cy, c.result.cy) << c.what;
        // The flag is checked apart from the size so that a caller can tell a corrected client
        // from one passed through.
        EXPECT_EQ(got.applied, c.applied) << c.what;
    }
}

// With unequal resolutions the two axes are scaled by different factors, so only one of them gives
// the true ratio. At 200 x 100 dpi, 864 of 1728 columns is 50 %, while 1100 of 1100 rows would
// wrongly say 100 %.
TEST(FitRatio, MeasuresAlongTheFinerAxisAndCapsAtFourHundred) {
    struct Case {
        const char* what;
        CSize image, shown;
        RESOLUTION res;
        int ratio;
        CSize result;
        // True only when the fit had to be reduced. The tiny page would need 300 / 10 = 3000 %, so
        // it is cut to 400 % and its size recomputed as 40 x 80; a fit that lands on exactly 400
        // leaves the flag false.
        bool capped;
    };
    const Case cases[] = {
        {"equal", {1000, 2000}, {500, 1000}, {200, 200, 2}, 50, {500, 1000}, false},
        // 200 x 100 dpi: shown twice as high, so the width tells the ratio.
        {"200x100 by width", {1728, 1100}, {864, 1100}, {200, 100, 2}, 50, {864, 1100}, false},
        {"100x200 by height", {864, 2200}, {864, 1100}, {100, 200, 2}, 50, {864, 1100}, false},
        {"tiny page capped", {10, 20}, {300, 600}, {72, 72, 2}, 400, {40, 80}, true},
        {"exactly 400", {10, 20}, {40, 80}, {72, 72, 2}, 400, {40, 80}, false},
        {"unknown resolution", {100, 100}, {150, 150}, {0, 0, 1}, 150, {150, 150}, false},
    };
    for (const Case& c : cases) {
        FitRatio got = RatioOfFit(c.image, c.shown, c.res);
        EXPECT_TRUE(got.valid) << c.what;
        EXPECT_EQ(got.ratio, c.ratio) << c.what;
        EXPECT_EQ(got.shown.cx, c.result.cx) << c.what;
        EXPECT_EQ(got.shown.cy, c.result.cy) << c.what;
        EXPECT_EQ(got.capped, c.capped) << c.what;
    }
    // A page without width or height has no ratio to measure, so the result is marked invalid;
    // each side is tried alone because either can be the divisor.
    EXPECT_FALSE(RatioOfFit({0, 10}, {10, 10}, {72, 72, 2}).valid);
    EXPECT_FALSE(RatioOfFit({10, 0}, {10, 10}, {72, 72, 2}).valid);
}

// The coarser axis is multiplied by the finer resolution over its own, so 1100 rows at 200 x 100
// dpi become 1100 * 200 / 100 = 2200.
TEST(ShownSize, StretchesTheCoarserAxis) {
    struct Case {
        const char* what;
        CSize image;
        int ratio;
        RESOLUTION res;
        CSize shown;
    };
    // The 204 x 98 row fixes the order of the integer steps: 1143 rows halved give 571, and 571 *
    // 204 / 98 gives 1188, whereas stretching first would end at 1189. In the large page row,
    // 30000 * 400 * 400 exceeds 32 bits if everything is multiplied before dividing.
    const Case cases[] = {
        {"200x100 at 100 twice as high", {1728, 1100}, 100, {200, 100, 2}, {1728, 2200}},
        {"100x200 at 100 twice as wide", {864, 2200}, 100, {100, 200, 2}, {1728, 2200}},
        {"204x98 at 50", {1728, 1143}, 50, {204, 98, 2}, {864, 1188}},
        {"equal at 25", {1000, 400}, 25, {300, 300, 2}, {250, 100}},
        {"at 400", {100, 50}, 400, {72, 72, 2}, {400, 200}},
        // A zero resolution must not divide: the page is shown unstretched.
        {"y resolution zero", {100, 50}, 100, {200, 0, 2}, {100, 50}},
        {"x resolution zero", {100, 50}, 100, {0, 200, 2}, {100, 50}},
        {"large page no overflow", {20000, 30000}, 400, {400, 200, 2}, {80000, 240000}},
    };
    for (const Case& c : cases) {
        CSize got = ShownSizeAtRatio(c.image, c.ratio, c.res);
        EXPECT_EQ(got.cx, c.shown.cx) << c.what;
        EXPECT_EQ(got.cy, c.shown.cy) << c.what;
    }
}

// Each axis is decided on its own: a page that overflows in one direction starts at 0 there and is
// still centred in the other.
TEST(Centring, CentresOnlyWhereTheImageIsSmaller) {
    struct Case {
        CSize client, shown;
        CPoint origin;
    };
    // An odd remainder rounds down: (401 - 200) / 2 gives 100.
    const Case cases[] = {
        {{400, 300}, {200, 100}, {100, 100}}, {{400, 300}, {800, 100}, {0, 100}},
        {{400, 300}, {200, 600}, {100, 0}},   {{400, 300}, {400, 300}, {0, 0}},
        {{401, 300}, {200, 300}, {100, 0}},
    };
    for (const Case& c : cases) {
        CPoint got = CentringOrigin(c.client, c.shown);
        EXPECT_EQ(got.x, c.origin.x);
        EXPECT_EQ(got.y, c.origin.y);
    }
}

// CheckRegionRect works in place: it clips the rectangle to the shown image, or sets it to zeros
// when it refuses it.
TEST(Region, ChecksClipsAndConverts) {
    struct Case {
        const char* what;
        CRect in;
        bool valid;
        CRect out;
    };
    const CSize shown(200, 100);
    // The edge itself still counts as inside. A left side of 200 on an image 200 wide is accepted
    // and clips to an empty rectangle, while 201 is refused, so a valid region may have no area.
    const Case cases[] = {
        {"inside", {10, 10, 50, 50}, true, {10, 10, 50, 50}},
        {"partly outside", {-20, -5, 250, 150}, true, {0, 0, 200, 100}},
        {"right of image", {201, 10, 300, 50}, false, {0, 0, 0, 0}},
        {"below image", {10, 101, 50, 150}, false, {0, 0, 0, 0}},
        {"left of image", {-50, 10, -1, 50}, false, {0, 0, 0, 0}},
        {"above image", {10, -50, 50, -1}, false, {0, 0, 0, 0}},
        {"touching edge", {200, 100, 210, 110}, true, {200, 100, 200, 100}},
    };
    for (const Case& c : cases) {
        CRect r = c.in;
        EXPECT_EQ(CheckRegionRect(r, shown), c.valid) << c.what;
        EXPECT_EQ(r, c.out) << c.what;
    }
    // Stored at 50 % of a 1728 x 1100 page, then shown at 100 %: the same part of the page.
    const CSize image(1728, 1100);
    const RESOLUTION fine{200, 200, 2};
    // The page is 1728 wide and shown 864 wide, so each view coordinate doubles on its way to
    // image pixels.
    CRect stored = ViewToImageRect({100, 50, 200, 150}, image, {864, 550});
    EXPECT_EQ(stored, CRect(200, 100, 400, 300));
    EXPECT_EQ(ImageToViewRect(stored, image, image, fine, fine), CRect(200, 100, 400, 300));
    // The page now has half the resolution of the stored one: the region shrinks with it.
    const RESOLUTION coarse{100, 100, 2};
    // 100 dpi now over 200 dpi when stored gives a factor of one half, although the image and
    // shown sizes passed are equal.
    EXPECT_EQ(ImageToViewRect(stored, image, image, fine, coarse), CRect(100, 50, 200, 150));
    // An unknown stored resolution falls back to the shown scale; an empty shown size to zeros.
    EXPECT_EQ(ImageToViewRect(stored, image, {864, 550}, {0, 0, 1}, fine),
              CRect(100, 50, 200, 150));
    // An empty shown size would be a division by zero in the scale, so it has to be caught first.
    EXPECT_EQ(ViewToImageRect({1, 1, 2, 2}, image, {0, 0}), CRect(0, 0, 0, 0));
}

// The filter judges the number that would result from appending the key: "1" and '3' make 13, over
// 12 pages, and are refused, while "99" and '9' make exactly 999 and pass. A leading zero is
// refused, since no page number starts with one.
TEST(GotoPageKeys, KeepTypedNumbersWithinThePageCount) {
    struct Case {
        const char* text;
        char digit;
        int pages;
        bool accepted;
    };
    const Case cases[] = {
        {"", '1', 12, true},     {"1", '3', 12, false},  {"", '0', 12, false},
        {"1", '2', 12, true},    {"12", '0', 999, true}, {"99", '9', 999, true},
        {"999", '1', 999, true}, {"", '5', 4, false},    {"", 'a', 12, false},
        {"", '9', 999, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GotoPageKeyAccepted(c.text, c.digit, c.pages), c.accepted)
            << '"' << c.text << "\" + " << c.digit << " of " << c.pages;
}

// Pixels are turned into a physical size through the resolution and its unit (2 for inches, 3 for
// centimetres) and matched with a tolerance. The fax page measures 1728 / 204 * 25.4, about 215
// mm, against 210 for A4; its height of about 297 mm rules out letter.
TEST(PaperSizeTest, StandardSizesUprightAndOnTheirSide) {
    struct Case {
        const char* what;
        RESOLUTION resolution;
        CSize pixels;
        UINT id; // 0: none
        bool landscape;
    };
    // The near row is about 219.96 x 306.8 mm, just under 10 mm too large on both sides of A4, so
    // tightening the tolerance breaks it.
    const Case cases[] = {
        {"A4 fine fax", {204, 196, 2}, {1728, 2290}, 3006, false},
        {"A4 at 200 dpi on its side", {200, 200, 2}, {2339, 1654}, 3006, true},
        {"letter at 300 dpi", {300, 300, 2}, {2550, 3300}, 3018, false},
        {"A5 in dots per centimetre", {80, 80, 3}, {1184, 1680}, 3007, false},
        {"9.9 mm off is near", {100, 100, 2}, {866, 1208}, 3006, false},
        {"a square is no paper", {200, 200, 2}, {1000, 1000}, 0, false},
        {"no resolution", {0, 0, 2}, {1728, 2290}, 0, false},
        {"no unit", {204, 196, 1}, {1728, 2290}, 0, false},
    };
    for (const Case& c : cases) {
        auto size = PaperSizeOf(c.resolution, c.pixels);
        EXPECT_EQ(size ? size->stringId : 0u, c.id) << c.what;
        // The orientation has a meaning only when a paper was found, so rows with id 0 leave it
        // unchecked.
        if (size)
            EXPECT_EQ(size->landscape, c.landscape) << c.what;
    }
}

// Horizontal sides use the x resolution and vertical ones the y resolution: 1200 at 200 dpi and
// 2400 at 100 dpi both become 200 pixels.
TEST(RectUnitsTest, TwelveHundredthsOfAnInchAndPixels) {
    struct Case {
        const char* what;
        bool toPixels;
        RESOLUTION resolution;
        RECT in, out;
        bool ok;
    };
    // Results are truncated, so a round trip can lose a little. At 80 dots per centimetre an inch
    // is 203.2 pixels, stored as 203; converted back, 203 * 1200 / 203.2 is about 1198.8 and gives
    // 1198, not 1200.
    const Case cases[] = {
        {"inch at 200 dpi",
         true,
         {200, 100, 2},
         {1200, 2400, 6000, 12000},
         {200, 200, 1000, 1000},
         true},
        {"back", false, {200, 100, 2}, {200, 200, 1000, 1000}, {1200, 2400, 6000, 12000}, true},
        {"an inch per centimetre", true, {80, 80, 3}, {1200, 0, 0, 0}, {203, 0, 0, 0}, true},
        {"and back", false, {80, 80, 3}, {203, 0, 0, 0}, {1198, 0, 0, 0}, true},
        {"zero resolution refused", false, {0, 100, 2}, {1, 1, 1, 1}, {}, false},
        {"unit 1 refused", true, {200, 200, 1}, {1, 1, 1, 1}, {}, false},
    };
    for (const Case& c : cases) {
        RECT out{};
        EXPECT_EQ(ConvertRectUnits(c.toPixels, c.resolution, c.in, out), c.ok) << c.what;
        // After a refusal only the return value is checked; the rectangle's content is left open.
        if (c.ok) {
            EXPECT_EQ(out.left, c.out.left) << c.what;
            EXPECT_EQ(out.top, c.out.top) << c.what;
            EXPECT_EQ(out.right, c.out.right) << c.what;
            EXPECT_EQ(out.bottom, c.out.bottom) << c.what;
        }
    }
}

} // namespace
} // namespace orvia::viewer
