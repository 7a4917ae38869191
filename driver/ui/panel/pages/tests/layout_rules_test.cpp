// The rules of the Basic page and its dialogs that need no window, the preview's picture and
// icon choice, and the help table, each as a table of the cases that matter.
#include "driver/ui/panel/pages/context_help.h"
#include "driver/ui/panel/pages/layout_rules.h"
#include "driver/ui/panel/pages/preview_panel.h"
#include "driver/ui/panel/pages/ui_session.h"

#include <gtest/gtest.h>

namespace orvia::panel {
namespace {

// The structure starts zeroed, so a test sets only the private fields it needs. The paper is A4,
// its size in tenths of a millimetre.
DRVDEVMODEW devmode(short orientation = DMORIENT_PORTRAIT) {
    DRVDEVMODEW dm{};
    dm.dm.dmOrientation = orientation;
    dm.dm.dmDuplex = DMDUP_SIMPLEX;
    dm.dm.dmPaperSize = 9;
    dm.dm.dmPaperWidth = 2100;
    dm.dm.dmPaperLength = 2970;
    return dm;
}

TEST(Sheet, KeepAboveTaskbarMovesOnlyASheetReachingUnderTheBar) {
    // The bottom bar leaves 728 usable rows; the side bar spans the full height and takes none
    // from the bottom.
    const RECT desktop{0, 0, 1024, 768}, bar{0, 728, 1024, 768}, sideBar{0, 0, 60, 768};
    struct Case {
        const char* name;
        RECT window;
        const RECT* taskbar;
        bool moved;
        LONG top;
    } cases[] = {
        {"inside the usable area", {100, 100, 600, 700}, &bar, false, 100},
        {"ending on the bar's top", {100, 128, 600, 728}, &bar, false, 128},
        {"reaching under the bar", {100, 200, 600, 760}, &bar, true, 728 - 560 - 2},
        {"no bar: the desktop's bottom", {100, 300, 600, 800}, nullptr, true, 768 - 500 - 2},
        {"a bar at the side does not count", {100, 200, 600, 760}, &sideBar, false, 200},
        {"taller than the usable area: at the top", {100, 50, 600, 850}, &bar, true, 0},
        {"its top above the desktop's", {100, -10, 600, 790}, &bar, false, -10},
    };
    // A sheet that is moved ends 2 pixels above the limit: 728 - 560 - 2 = 166 for the new top.
    // The sheet 800 high would land at -74 and is held at 0. One whose top is already above the
    // desktop is left alone, although its bottom reaches under the bar.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RECT r = c.window;
        EXPECT_EQ(KeepAboveTaskbar(r, desktop, c.taskbar), c.moved);
        EXPECT_EQ(r.top, c.top);
        EXPECT_EQ(r.bottom - r.top, c.window.bottom - c.window.top) << "the height stays";
        EXPECT_EQ(r.left, c.window.left);
    }
}

TEST(PagesPerSheet, CountButtonsKeepOrResetTheOrder) {
    struct Case {
        int fromPages, fromOrder, pages, order;
    } cases[] = {
        {4, 2, 2, 0},  // down, then left becomes 0 when switching to 2 up
        {2, 3, 4, 0},  // right to left becomes 0 when switching to 4 up
        {2, 3, 2, 3},  // 2 up again keeps right to left
        {2, 1, 2, 0},  // an order 2 up does not offer becomes 0
        {2, 2, 2, 3},  // ... or 3
        {4, 2, 16, 2}, // between counts of 4 and more the order stays
        {9, 1, 6, 1},
    };
    // The result depends on the count stored before the click: going to 2 up, order 2 becomes 0
    // when coming from 4 up but 3 when 2 up was already chosen. The old count and order must
    // therefore be in the devmode before the call.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.fromPages << "/" << c.fromOrder << " -> " << c.pages);
        DRVDEVMODEW dm = devmode();
        dm.priv.wNupPages = WORD(c.fromPages);
        dm.priv.wNupOrder = WORD(c.fromOrder);
        ChoosePagesPerSheet(dm, c.pages);
        EXPECT_EQ(dm.priv.wNupPages, c.pages);
        EXPECT_EQ(dm.priv.wNupOrder, c.order);
    }
}

TEST(LayoutClamps, TypedLengthsZoomAndSpin) {
    struct Length {
        double typed, minimum, maximum, expected;
    } lengths[] = {
        {3.7, 0, 2, 2}, {-1, 0, 2, 0}, {1.5, 0, 2, 1.50001}, {60, 0, 50, 50}, {0, 0, 50, 0.00001}};
    // A length inside the range gains 0.00001, so 1.5 becomes 1.50001 and 0 becomes 0.00001, while
    // a length beyond a limit becomes exactly that limit.
    for (const Length& l : lengths) {
        SCOPED_TRACE(l.typed);
        // The tolerance is far below 0.00001, so a missing addition would fail the test.
        EXPECT_NEAR(ClampTypedLength(l.typed, l.minimum, l.maximum), l.expected, 1e-9);
    }
    struct Zoom {
        int typed, minimum, maximum, expected;
    } zooms[] = {{999, 25, 400, 400},
                 {0, 25, 400, 25},
                 {120, 25, 400, 120},
                 {300, 40, 250, 250},
                 {-5, 30, 200, 30}};
    // The limits come from the caller: 300 is cut to 250 in the fourth row, though 400 would be
    // allowed in the first.
    for (const Zoom& z : zooms) {
        SCOPED_TRACE(z.typed);
        EXPECT_EQ(ClampZoom(z.typed, z.minimum, z.maximum), z.expected);
    }
    // A tenth of an inch read back as 0.09999 still gives the spin position 1.
    EXPECT_EQ(SpinPositionOf(0.09999999, 10), 1);
    // The second argument is the number of spin steps in one unit: 1.5 x 10 = 15.
    EXPECT_EQ(SpinPositionOf(1.5, 10), 15);
    EXPECT_EQ(SpinPositionOf(12, 1), 12);
    // The largest gutter or overlap: the model's words, else 50 mm or 2 in.; a limit below one
    // unit keeps its fraction instead of becoming 0.
    EXPECT_DOUBLE_EQ(MaximumLength(true, 254, 100), 25.4);
    // The limits come in tenths of a millimetre and hundredths of an inch: 254 gives 25.4 mm and
    // 100 gives 1 in. Only the one for the unit asked for counts, so the 0 beside 20 does no harm.
    EXPECT_DOUBLE_EQ(MaximumLength(false, 254, 100), 1.0);
    EXPECT_DOUBLE_EQ(MaximumLength(false, 0, 20), 0.2);
    EXPECT_DOUBLE_EQ(MaximumLength(true, 0, 0), 50);
    EXPECT_DOUBLE_EQ(MaximumLength(false, 0, 0), 2);
}

TEST(Poster, TheLimitEnablesTheGridsAndOk) {
    struct Case {
        bool known;
        int columns, rows;
        POSTERBUTTONS expected;
    } cases[] = {
        {true, 3, 3, {true, true, true, false, true}},
        {true, 1, 2, {true, false, false, false, false}},
        {true, 2, 1, {false, false, false, false, false}},
        {true, 4, 5, {true, true, true, true, true}},
        {false, 0, 0, {true, true, true, true, true}},
    };
    // An unknown limit enables all the buttons. A limit of 1 x 2 leaves the first grid but not OK,
    // while 2 x 1 leaves nothing: columns and rows are not interchangeable here.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.columns << " x " << c.rows);
        const POSTERBUTTONS b = PosterButtons(c.known, c.columns, c.rows);
        EXPECT_EQ(b.first, c.expected.first);
        EXPECT_EQ(b.twoByTwo, c.expected.twoByTwo);
        EXPECT_EQ(b.threeByThree, c.expected.threeByThree);
        EXPECT_EQ(b.fourByFour, c.expected.fourByFour);
        EXPECT_EQ(b.ok, c.expected.ok);
    }
    struct Grid {
        short orientation;
        int columns, rows, button, wantColumns, wantRows;
    } grids[] = {
        {DMORIENT_PORTRAIT, 2, 2, 812, 1, 2},
        {DMORIENT_LANDSCAPE, 2, 2, 812, 2, 1},
        {DMORIENT_PORTRAIT, 1, 2, 815, 4, 4},
    };
    // Button 812 means two sheets and follows the paper, 1 x 2 in portrait and 2 x 1 in landscape.
    // Button 815 gives 4 x 4. The stored grid differs from the wanted one in each row, so a call
    // that did nothing would fail.
    for (const Grid& g : grids) {
        DRVDEVMODEW dm = devmode(g.orientation);
        dm.priv.wPosterColumns = WORD(g.columns);
        dm.priv.wPosterRows = WORD(g.rows);
        ChoosePosterGrid(dm, g.button);
        EXPECT_EQ(dm.priv.wPosterColumns, g.wantColumns);
        EXPECT_EQ(dm.priv.wPosterRows, g.wantRows);
    }
    // Opening in landscape with a stored 1 x 2 grid turns it into 2 x 2.
    DRVDEVMODEW dm = devmode(DMORIENT_LANDSCAPE);
    dm.priv.wPosterColumns = 1;
    dm.priv.wPosterRows = 2;
    // Opening differs from turning the paper: here 1 x 2 grows to 2 x 2, while ChooseOrientation
    // swaps it to 2 x 1.
    FitPosterGridToOrientation(dm);
    EXPECT_EQ(dm.priv.wPosterColumns, 2);
    EXPECT_EQ(dm.priv.wPosterRows, 2);
}

TEST(BasicPage, OutputPaperTurnsTheLayoutBetweenNoneAndFit) {
    struct Case {
        int layout, paper, wantLayout;
    } cases[] = {{0, 11, 8}, {8, 0, 0}, {1, 11, 1}, {16, 0, 16}, {8, 11, 8}};
    // Only layouts 0 and 8 react: a paper turns 0 into 8, and removing the paper turns 8 back into
    // 0. Layouts 1 and 16 stay as they are.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.layout << " with " << c.paper);
        DRVDEVMODEW dm = devmode();
        dm.priv.wLayout = WORD(c.layout);
        // Bit 6 and the width are what a paper with its own size leaves behind, as
        // TakePaperAsOutputPaper does. Both must be cleared, or the new paper would keep the old
        // size.
        dm.priv.dwCaps1 = 1u << 6;
        dm.priv.wOutputPaperWidth = 100;
        ChooseOutputPaperOnPage(dm, c.paper, nullptr);
        EXPECT_EQ(dm.priv.wLayout, c.wantLayout);
        EXPECT_EQ(dm.priv.wOutputPaper, c.paper);
        EXPECT_EQ(dm.priv.wOutputPaperWidth, 0) << "a model paper carries no size of its own";
        EXPECT_EQ(dm.priv.dwCaps1 & (1u << 6), 0u);
    }
}

TEST(BasicPage, TurningThePaperResetsTheTwoUpOrderAndTurnsThePoster) {
    DRVDEVMODEW dm = devmode();
    dm.priv.wNupPages = 2;
    dm.priv.wNupOrder = 3;
    dm.priv.wPosterColumns = 1;
    dm.priv.wPosterRows = 2;
    // The high word is the orientation, 2 for landscape, and the low word the turn by 180 degrees.
    // So 0x20001 is landscape turned, and 0x20000 below is landscape without the turn.
    ChooseOrientation(dm, 0x20001);
    EXPECT_EQ(dm.dm.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(dm.priv.wRotate180, 1);
    EXPECT_EQ(dm.priv.wNupOrder, 0);
    EXPECT_EQ(dm.priv.wPosterColumns, 2);
    EXPECT_EQ(dm.priv.wPosterRows, 1);
    // The same orientation turned by 180 degrees keeps the order.
    dm.priv.wNupOrder = 3;
    ChooseOrientation(dm, 0x20000);
    EXPECT_EQ(dm.priv.wNupOrder, 3);
    EXPECT_EQ(dm.priv.wRotate180, 0);
}

TEST(FitDialog, WithoutAnOutputPaperThePaperBecomesIt) {
    DRVDEVMODEW dm = devmode();
    // The paper carries its own size here, so width, length and the flag in bit 6 must go along
    // with the number.
    dm.dm.dmPaperSize = 600;
    dm.dm.dmFields = DM_PAPERWIDTH | DM_PAPERLENGTH;
    TakePaperAsOutputPaper(dm);
    EXPECT_EQ(dm.priv.wOutputPaper, 600);
    EXPECT_EQ(dm.priv.wOutputPaperWidth, 2100);
    EXPECT_EQ(dm.priv.wOutputPaperLength, 2970);
    EXPECT_NE(dm.priv.dwCaps1 & (1u << 6), 0u);
    // Another paper is set as well, so the second call would show if it took the paper over.
    dm.priv.wOutputPaper = 11;
    dm.dm.dmPaperSize = 9;
    TakePaperAsOutputPaper(dm);
    EXPECT_EQ(dm.priv.wOutputPaper, 11) << "a chosen output paper stays";
}

TEST(Preview, ThePictureOfEachLayout) {
    struct Case {
        const char* name;
        short orientation;
        WORD layout, pages, order, zoom, columns, rows, color;
        short duplex;
        UINT frame, content, orderPicture, duplexSheet;
        double scale;
        bool turned;
    } cases[] = {
        {"plain", 1, 0, 0, 0, 0, 0, 0, 2, 1, 2551, 2562, 0, 0, 1, false},
        {"2 up portrait turns", 1, 1, 2, 0, 0, 0, 0, 2, 1, 2550, 2564, 2602, 0, 1, true},
        {"2 up landscape does not", 2, 1, 2, 3, 0, 0, 0, 2, 1, 2551, 2566, 2601, 0, 1, false},
        {"4 up order 2", 1, 1, 4, 2, 0, 0, 0, 2, 1, 2551, 2570, 2606, 0, 1, false},
        {"booklet turns", 1, 2, 0, 0, 0, 0, 0, 2, 2, 2550, 2564, 0, 2540, 1, true},
        {"zoom 120", 1, 16, 0, 0, 120, 0, 0, 2, 1, 2551, 2562, 0, 0, 1.2, false},
        {"zoom 20", 1, 16, 0, 0, 20, 0, 0, 2, 1, 2551, 2653, 0, 0, 0.8, false},
        {"zoom 400", 1, 16, 0, 0, 400, 0, 0, 2, 1, 2551, 2673, 0, 0, 400.0 / 350, false},
        {"poster 3 x 2 has no picture", 1, 4, 0, 0, 0, 3, 2, 2, 1, 2551, 2562, 0, 0, 1, false},
        {"poster 2 x 2", 1, 4, 0, 0, 0, 2, 2, 2, 1, 2636, 0, 0, 0, 1, false},
        {"black and white", 1, 0, 0, 0, 0, 0, 0, 1, 3, 2551, 2563, 0, 2541, 1, false},
        {"black and white landscape", 2, 1, 4, 0, 0, 0, 0, 1, 1, 2550, 2569, 2608, 0, 1, true},
    };
    // Layout 1 with 2 pages and the booklet flip the frame against the paper's orientation: 2 up
    // is turned in portrait but not in landscape, while 4 up in landscape is turned. The scale is
    // the zoom divided by its step: 120 / 100 = 1.2, 20 / 25 = 0.8 and 400 / 350. An unset zoom
    // gives 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DRVDEVMODEW dm = devmode(c.orientation);
        dm.priv.wLayout = c.layout;
        dm.priv.wNupPages = c.pages;
        dm.priv.wNupOrder = c.order;
        dm.priv.wZoom = c.zoom;
        dm.priv.wPosterColumns = c.columns;
        dm.priv.wPosterRows = c.rows;
        dm.priv.wColorMode = c.color;
        dm.dm.dmDuplex = c.duplex;
        // The second argument is the number of holes the finisher makes; 0 keeps punch marks out
        // of this test.
        const PREVIEWPICTURE p = DescribePreview(dm, 0);
        EXPECT_EQ(p.frame, c.frame);
        EXPECT_EQ(p.content, c.content);
        EXPECT_EQ(p.order, c.orderPicture);
        EXPECT_EQ(p.duplexSheet, c.duplexSheet);
        EXPECT_NEAR(p.scale, c.scale, 1e-9);
        EXPECT_EQ(p.turned, c.turned);
    }
    // Zoom steps at their edges.
    const int steps[][2] = {{0, 25},    {40, 25},   {41, 50},   {61, 75},   {86, 100},
                            {124, 100}, {125, 150}, {191, 250}, {301, 350}, {999, 350}};
    // The pairs sit on both sides of an edge: 40 still gives 25 and 41 gives 50, 124 gives 100 and
    // 125 gives 150. Anything as large as 999 stays at the last step, 350.
    for (const auto& s : steps) {
        EXPECT_EQ(ZoomStep(s[0]), s[1]) << s[0];
    }
}

TEST(Preview, StapleAndPunchMarksFollowTheirCapabilities) {
    DRVDEVMODEW dm = devmode();
    dm.priv.wStaple = 2;
    dm.priv.wPunch = 3;
    // The staple setting is stored but its capability bit is not, so no mark may be drawn.
    EXPECT_EQ(DescribePreview(dm, 2).staple, 0u) << "without the stapler's capability";
    dm.priv.dwCaps1 = (1u << 16) | (1u << 18);
    const PREVIEWPICTURE p = DescribePreview(dm, 4);
    EXPECT_EQ(p.staple, 2805u);
    EXPECT_EQ(p.punch, 2868u);
    // The capability bit alone is not enough for a punch mark; the hole count must be there too.
    EXPECT_EQ(DescribePreview(dm, 0).punch, 0u) << "no holes the finisher makes";
}

TEST(Preview, SettingIconsAreCappedAndPlacedInTwoRows) {
    UISESSION session;
    DRVDEVMODEW dm = devmode();
    // An icon may need a capability bit besides the setting itself, so the bits are set together
    // with the values below.
    dm.priv.dwCaps1 = (1u << 22) | (1u << 23) | (1u << 12) | (1u << 25);
    dm.priv.dwCaps2 = (1u << 16) | (1u << 17) | (1u << 5) | (1u << 14);
    dm.priv.wLayout = 16;
    dm.priv.wZoomAnchor = 8;
    dm.priv.wCoverFlags = 3;
    dm.dm.dmCopies = 3;
    dm.dm.dmCollate = 1;
    dm.priv.wReverseOrder = 1;
    dm.priv.wJobType = 2;
    dm.priv.wGraphicsMode = 1;
    dm.priv.wHalftone = 8;
    dm.priv.wQuality = 3;
    dm.priv.wColorMode = 2;
    dm.priv.wTonerSave = 1;
    dm.priv.dwWatermarkFlags = 2;
    dm.priv.dwOverlayFlags = 1;
    const std::vector<UINT> icons = PreviewSettingIcons(session, dm);
    const std::vector<UINT> expected = {2248, 2190, 2191, 2101, 2270, 2130,
                                        2167, 2172, 2152, 2163, 2181, 2170};
    // The duplex icon leads when the layout icon answers one; the rest follow in order.
    ASSERT_GE(icons.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.rbegin(), expected.rend(), icons.rbegin()));
    // A row holds seven icons. With icons of 32 pixels the columns are 35 apart and the second row
    // is 37 lower, so slot 13 is the seventh of the second row, at 8 + 6 x 35 = 218.
    EXPECT_EQ(PreviewIconSlot(0, 32).x, 8);
    EXPECT_EQ(PreviewIconSlot(7, 32).y, 253 + 37);
    EXPECT_EQ(PreviewIconSlot(13, 32).x, 8 + 6 * 35);
}

TEST(ContextHelp, FilesIdsAndControls) {
    struct Chm {
        const char* path;
        bool chm;
    } files[] = {
        {"driver.chm", true}, {"X.CHM", true}, {".chm", false}, {"a.hlp", false}, {"", false}};
    // The extension is compared without regard to case and needs a name before it, so .chm alone
    // is no help file.
    for (const Chm& f : files) {
        EXPECT_EQ(IsChmFile(f.path), f.chm) << f.path;
    }
    const unsigned ids[][2] = {{100, 2},   {750, 9},  {1100, 20}, {401, 25}, {366, 31},
                               {123, 570}, {130, 20}, {142, 553}, {999, 0}};
    // Different ids may share a help id, as 1100 and 130 do with 20; the unknown 999 gives 0.
    for (const auto& i : ids) {
        EXPECT_EQ(HelpIdOf(i[0]), i[1]) << i[0];
    }
    const int controls[][2] = {{0, 0}, {1, 0}, {2, 0}, {11, 0}, {23, 0}, {112, 501}, {4242, 645}};
    // Here 0 means that a control has no help of its own, as for OK and Cancel with their ids 1
    // and 2.
    for (const auto& c : controls) {
        EXPECT_EQ(ControlHelpContext(c[0]), std::uint32_t(c[1])) << c[0];
    }
}

} // namespace
} // namespace orvia::panel
