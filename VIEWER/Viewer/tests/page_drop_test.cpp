// Where dropped pages go, as tables: the thumbnail grid's neighbours of a point, the position
// that follows, the correction for moved pages, and the drag data read back from blocks that
// may come from anywhere.
#include "VIEWER/Viewer/page_drop.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvia::viewer {
namespace {

TEST(ThumbnailGridTest, NeighboursOfADropPoint) {
    // Two items a row: the pictures sit at x 8..144 and 160..296.
    ThumbnailGrid grid{2 * ThumbnailGrid::kColumn + ThumbnailGrid::kMargin, 0};
    ASSERT_EQ(grid.PerRow(), 2);
    struct Case {
        const char* what;
        POINT point;
        int count;
        int left, right, item;
    };
    const int row2 = ThumbnailGrid::kMargin + ThumbnailGrid::kRow + 40;
    const Case cases[] = {
        {"before the first", {2, 40}, 5, -1, 0, -1},
        {"between 1 and 2", {150, 40}, 5, 0, 1, -1},
        {"behind 2", {300, 40}, 5, 1, -1, -1},
        {"on 2", {200, 40}, 5, 0, -1, 1},
        {"before 3 in row two", {2, row2}, 5, -1, 2, -1},
        {"between 3 and 4", {150, row2}, 5, 2, 3, -1},
        {"beside the last, 5 in row three", {200, row2 + ThumbnailGrid::kRow}, 5, 4, -1, -1},
        {"below every row", {100, 2000}, 5, 4, -1, -1},
        {"above the first row", {100, 2}, 5, -1, 0, -1},
        {"no items", {100, 40}, 0, -1, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grid.NearestLeft(c.point, c.count), c.left) << c.what;
        EXPECT_EQ(grid.NearestRight(c.point, c.count), c.right) << c.what;
        EXPECT_EQ(grid.ItemAt(c.point, c.count), c.item) << c.what;
    }
    // Scrolled down one row, the second row is at the top.
    grid.scrollY = ThumbnailGrid::kRow;
    EXPECT_EQ(grid.NearestLeft(POINT{150, 40}, 5), 2);
    EXPECT_EQ(grid.ItemAt(POINT{20, 40}, 5), 2);
}

TEST(DropPositionTest, MovedAndCopiedPagesLandInTheGap) {
    struct Case {
        const char* what;
        int left, right;
        std::vector<DWORD> pages;
        bool move;
        int position; // 1-based; 0 refused
    };
    const Case cases[] = {
        {"2 and 3 behind 5", 4, -1, {2, 3}, true, 4},
        {"2 and 3 copied behind 5", 4, -1, {2, 3}, false, 6},
        {"before the first", -1, 0, {4, 5}, true, 1},
        {"3 into its own gap after 2", 1, 2, {3}, true, 3},
        {"3 into the gap after itself", 2, 3, {3}, true, 3},
        {"1 behind 2", 1, 2, {1}, true, 2},
        {"nowhere", -1, -1, {1}, true, 0},
    };
    for (const Case& c : cases) {
        int position = DropPosition(c.left, c.right);
        if (c.move && position > 0)
            position = MovedDropPosition(position, c.pages);
        EXPECT_EQ(position, c.position) << c.what;
    }
}

TEST(PageDragDataTest, RoundTripAndForeignBlocks) {
    const auto bytes = PackPageDrag({2, 3, 7}, 41);
    ASSERT_EQ(bytes.size(), 4000u);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[3996], 41);
    auto drag = UnpackPageDrag(bytes);
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->pages, (std::vector<DWORD>{2, 3, 7}));
    EXPECT_EQ(drag->fileNo, 41);

    // Too short: nothing. Numbers beyond a page count of 999 end the list.
    EXPECT_FALSE(UnpackPageDrag(std::span(bytes.data(), 3999)));
    auto hostile = bytes;
    hostile[8] = 0xff; // page 3 becomes a large number
    hostile[9] = 0xff;
    drag = UnpackPageDrag(hostile);
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->pages, (std::vector<DWORD>{2, 3}));
    // More than 998 pages are not carried: the list keeps its terminating 0.
    std::vector<DWORD> many(1200, 1);
    drag = UnpackPageDrag(PackPageDrag(many, 1));
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->pages.size(), 998u);
}

} // namespace
} // namespace orvia::viewer

#include "VIEWER/Viewer/check_doc_attr.h"
#include "VIEWER/Viewer/tests/viewer_fixture.h"

namespace orvia::viewer {
namespace {

TEST(CheckDocAttrTest, NamesAnEntryMayHave) {
    struct Case {
        const char* name;
        BOOL ok;
        DWORD code; // the refusal's message, 0 none
    };
    const std::string longest(100, 'n'), tooLong(101, 'n');
    const Case cases[] = {{"Invoice.tif", TRUE, 0},       {longest.c_str(), TRUE, 0},
                          {tooLong.c_str(), FALSE, 1023}, {"a*b.tif", FALSE, 2},
                          {"../up.tif", FALSE, 2},        {"", TRUE, 0}};
    for (const Case& c : cases) {
        test::ScriptedHost host;
        CCheckDocAttr rule(host);
        EXPECT_EQ(rule.Check(c.name, TRUE), c.ok) << c.name;
        if (c.code == 0) {
            EXPECT_TRUE(host.reports.empty()) << c.name;
        } else {
            ASSERT_EQ(host.reports.size(), 1u) << c.name;
            EXPECT_EQ(host.reports[0], std::make_pair(2, c.code)) << c.name;
        }
        // Without the report flag nothing is shown.
        test::ScriptedHost quiet;
        EXPECT_EQ(CCheckDocAttr(quiet).Check(c.name, FALSE), c.ok);
        EXPECT_TRUE(quiet.reports.empty());
    }
}

} // namespace
} // namespace orvia::viewer
