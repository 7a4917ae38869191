// Page layout as tables: the order of the pages on the sheet sides, the side counts, and the
// places of pages on a sheet, for n-up, booklet, poster, zoom, fit, reverse order, duplex
// padding and copies; and which page changes start a new collection.
#include "driver/emfplay/tests/job_writer.h"

#include <gtest/gtest.h>

#include <functional>

using namespace emfplaytest;
using namespace orvia::emfplay;

namespace {

// One row of the page order table. settings edits a devmode fresh from makeDevmode, and order
// lists the page expected at each position. sides is compared with nSheets, which counts sheet
// sides and not pieces of paper: the 8-page duplex booklet below needs two pieces and expects 4.
// copies is compared with nCopies.
struct OrderCase {
    const char* name;
    std::function<void(DRVDEVMODEA&)> settings;
    UINT pages;
    std::vector<UINT> order; // 0: an empty position
    UINT sides;
    WORD copies = 1;
};

// Converts the collection's order to page numbers counted from 1 inside the collection. The raw
// entries count from 1 over the whole document, and nFirstPage is the number of pages before the
// collection: with nFirstPage 2 and nPages 2, the entries 3 and 4 become 1 and 2, and 5 becomes 0.
std::vector<UINT> relativeOrder(const PageCollection& c) {
    std::vector<UINT> out;
    for (UINT v : c.order) {
        // A raw 0 ends the list, while an empty position is held as a number past the last page.
        // The two have to be told apart here, because the result uses 0 for the empty position.
        if (v == 0) {
            break;
        }
        out.push_back(v > c.nFirstPage + c.nPages ? 0 : v - c.nFirstPage);
    }
    return out;
}

TEST(Layout, PageOrderOnSheetSides) {
    // Positions on a side run row by row from the top left, and the last side is filled up with
    // empty ones. Five pages 2-up therefore take six positions, and six divided by two gives the 3
    // sides.
    const OrderCase cases[] = {
        {"normal", [](DRVDEVMODEA&) {}, 3, {1, 2, 3}, 3},
        {"2-up of 5 pages",
         [](DRVDEVMODEA& d) {
             d.priv.wLayout = 1;
             d.priv.wNupPages = 2;
         },
         5,
         {1, 2, 3, 4, 5, 0},
         3},
        {"4-up, columns from the right",
         [](DRVDEVMODEA& d) {
             d.priv.wLayout = 1;
             d.priv.wNupPages = 4;
             // Read as two rows, the expected order is 3 1 over 4 2: page 1 sits at the top right,
             // page 2 below it, and the left column follows.
             d.priv.wNupOrder = 2;
         },
         4,
         {3, 1, 4, 2},
         1},
        {"4-up, rows from the right",
         [](DRVDEVMODEA& d) {
             d.priv.wLayout = 1;
             d.priv.wNupPages = 4;
             // The rows here are 2 1 over 4 3, so the pages still advance row by row, but each row
             // starts at its right end.
             d.priv.wNupOrder = 3;
         },
         4,
         {2, 1, 4, 3},
         1},
        {"4-up, an order the settings cannot hold fills row by row",
         [](DRVDEVMODEA& d) {
             d.priv.wLayout = 1;
             d.priv.wNupPages = 4;
             d.priv.wNupOrder = 9;
         },
         4,
         {1, 2, 3, 4},
         1},
        {"booklet of 8 pages, short-edge duplex",
         [](DRVDEVMODEA& d) {
             // The two pages of a side add up to 9, one more than the page count: 8 and 1, 2 and
             // 7, 6 and 3, 4 and 5. Folding the two sheets together then brings the pages into
             // reading order.
             d.priv.wLayout = 2;
             d.priv.wBookletBinding = 1;
             d.dm.dmDuplex = DMDUP_HORIZONTAL;
         },
         8,
         {8, 1, 2, 7, 6, 3, 4, 5},
         4},
        {"booklet of 6 pages: 7 and 8 empty",
         [](DRVDEVMODEA& d) {
             // The page count is first rounded up to a multiple of four, so the order is that of 8
             // pages. Entries 8 and 7 lie past the last page and come back from relativeOrder as
             // 0.
             d.priv.wLayout = 2;
             d.priv.wBookletBinding = 1;
             d.dm.dmDuplex = DMDUP_HORIZONTAL;
         },
         6,
         {0, 1, 2, 0, 6, 3, 4, 5},
         4},
        {"booklet type 2, signatures of one sheet",
         [](DRVDEVMODEA& d) {
             // Each sheet is a signature of its own with four consecutive pages, 1 to 4 and then 5
             // to 8, so the pairs of the first sheet add up to 5. Page 1 is on the left of its
             // side, where the type 1 booklet has it on the right.
             d.priv.wLayout = 2;
             d.priv.wBookletBinding = 2;
             d.priv.wBookletSheets = 1;
             d.dm.dmDuplex = DMDUP_HORIZONTAL;
         },
         8,
         {1, 4, 3, 2, 5, 8, 7, 6},
         4},
        {"poster 2 x 2",
         [](DRVDEVMODEA& d) {
             // A poster repeats its page once for each tile, and each tile takes a side of its
             // own: 2 x 2 tiles turn one page into four entries.
             d.priv.wLayout = 4;
             d.priv.wPosterColumns = 2;
         },
         1,
         {1, 1, 1, 1},
         4},
        {"reverse order, 2-up",
         [](DRVDEVMODEA& d) {
             d.priv.wLayout = 1;
             d.priv.wNupPages = 2;
             // Reversal works on whole sides. The side with pages 3 and 4 comes first, but the two
             // pages keep their places on it.
             d.priv.wReverseOrder = 1;
         },
         4,
         {3, 4, 1, 2},
         2},
        {"reverse order, one page per side",
         [](DRVDEVMODEA& d) { d.priv.wReverseOrder = 1; },
         3,
         {3, 2, 1},
         3},
        {"duplex padding, 3 pages",
         [](DRVDEVMODEA& d) {
             // Three sides are padded to an even four, so that the document ends on a full sheet.
             // The padding needs the caps bit 0x8000 and copy mode 1 besides duplex; the next case
             // sets duplex alone and stays at three.
             d.dm.dmDuplex = DMDUP_VERTICAL;
             d.priv.dwCaps1 = 0x8000;
             d.priv.wCopyMode = 1;
         },
         3,
         {1, 2, 3, 0},
         4},
        {"duplex without the driver's copies: no padding",
         [](DRVDEVMODEA& d) { d.dm.dmDuplex = DMDUP_VERTICAL; },
         3,
         {1, 2, 3},
         3},
        {"2-up with duplex padding groups of 4",
         [](DRVDEVMODEA& d) {
             // The padding unit is a whole duplex sheet, here two pages on each of two sides. Five
             // pages round up to 8 positions, which make 4 sides, the last of them entirely empty.
             d.priv.wLayout = 1;
             d.priv.wNupPages = 2;
             d.dm.dmDuplex = DMDUP_VERTICAL;
             d.priv.dwCaps1 = 0x8000;
             d.priv.wCopyMode = 1;
         },
         5,
         {1, 2, 3, 4, 5, 0, 0, 0},
         4},
        {"collated copies made by the player",
         [](DRVDEVMODEA& d) {
             // Copies do not lengthen the order or the side count; they are carried in nCopies
             // alone. Collated, the 3 arrives there; uncollated, as in the next case, nCopies
             // stays 1.
             d.dm.dmCopies = 3;
             d.dm.dmCollate = 1;
         },
         2,
         {1, 2},
         2,
         3},
        {"uncollated copies left to the device",
         [](DRVDEVMODEA& d) {
             d.dm.dmCopies = 3;
             d.dm.dmCollate = 0;
         },
         2,
         {1, 2},
         2,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryReader reader;
        Devmode d = makeDevmode();
        c.settings(drv(d));
        for (UINT i = 0; i < c.pages; ++i) {
            // Only the first page brings a devmode. The later pages pass null and go on under the
            // same settings, which keeps the document in one collection.
            reader.addPage(i == 0 ? d : nullptr);
        }
        ASSERT_TRUE(reader.buildCollections());
        ASSERT_EQ(reader.collections().items.size(), 1u);
        const PageCollection& col = *reader.collections().items[0];
        EXPECT_EQ(relativeOrder(col), c.order);
        EXPECT_EQ(col.nSheets, c.sides);
        EXPECT_EQ(col.nCopies, c.copies);
    }
}

// One row of the placement table. slot is the position on the side, counted from 1. target is the
// rectangle the whole page is scaled to, and cell is the part of the sheet that belongs to the
// slot. target can reach beyond cell, as the poster tiles show.
struct PlaceCase {
    const char* name;
    std::function<void(DRVDEVMODEA&)> settings;
    int slot;
    RECT target;
    RECT cell;
};

TEST(Layout, PlacesOnTheSheet) {
    const PlaceCase cases[] = {
        {"normal page fills the printable area",
         [](DRVDEVMODEA&) {},
         1,
         {0, 0, 4800, 6800},
         {0, 0, 4800, 6800}},
        {"2-up left",
         [](DRVDEVMODEA& d) {
             // The sheet is turned to 6800 x 4800 and halved into cells 3400 wide. The page keeps
             // 3 % of that free on either side, 102, which leaves 3196; its own proportions then
             // give a height of 4528, centred with 136 above and below. The right-hand case is the
             // same shifted by 3400.
             d.priv.wLayout = 1;
             d.priv.wNupPages = 2;
         },
         1,
         {102, 136, 3298, 4664},
         {0, 0, 3400, 4800}},
        {"2-up right",
         [](DRVDEVMODEA& d) {
             d.priv.wLayout = 1;
             d.priv.wNupPages = 2;
         },
         2,
         {3502, 136, 6698, 4664},
         {3400, 0, 6800, 4800}},
        {"zoom 50 %, anchor 4: the central quarter",
         [](DRVDEVMODEA& d) {
             // Half of 4800 x 6800 is 2400 x 3400. Centring leaves 1200 and 1700 on each side;
             // anchor 8 in the next case puts all the free space, 2400 and 3400, to the left and
             // above.
             d.priv.wLayout = 16;
             d.priv.wZoom = 50;
             d.priv.wZoomAnchor = 4;
         },
         1,
         {1200, 1700, 3600, 5100},
         {0, 0, 4800, 6800}},
        {"zoom 50 %, anchor 8: bottom right",
         [](DRVDEVMODEA& d) {
             d.priv.wLayout = 16;
             d.priv.wZoom = 50;
             d.priv.wZoomAnchor = 8;
         },
         1,
         {2400, 3400, 4800, 6800},
         {0, 0, 4800, 6800}},
        {"poster 2 x 2, tile 1",
         [](DRVDEVMODEA& d) {
             d.priv.wLayout = 4;
             d.priv.wPosterColumns = 2;
         },
         1,
         {0, 0, 9600, 13600},
         {0, 0, 4800, 6800}},
        {"poster 2 x 2, tile 4",
         [](DRVDEVMODEA& d) {
             // The target is the full 9600 x 13600 poster, moved so that the tile wanted lands on
             // the sheet. Tile 4 is one column and one row in, hence the offset of -4800 and
             // -6800.
             d.priv.wLayout = 4;
             d.priv.wPosterColumns = 2;
         },
         4,
         {-4800, -6800, 4800, 6800},
         {0, 0, 4800, 6800}},
        {"poster 2 x 2 with overlap, tile 2",
         [](DRVDEVMODEA& d) {
             // An overlap of 100 makes neighbouring tiles start 4700 apart and leaves 9500 x 13500
             // for the poster. The page, 9456 x 13396, is centred in that with 22 and 52 to spare,
             // and tile 2 moves it left by one step of 4700.
             d.priv.wLayout = 4;
             d.priv.wPosterColumns = 2;
             d.priv.wPosterOverlap = 100;
         },
         2,
         {22 - 4700, 52, 22 - 4700 + 9456, 52 + 13396},
         {0, 0, 4800, 6800}},
        {"fit to paper on the same paper",
         [](DRVDEVMODEA& d) { d.priv.wLayout = 8; },
         1,
         {0, 0, 4800, 6800},
         {0, 0, 4800, 6800}},
        {"booklet printed one page per side fills the sheet",
         [](DRVDEVMODEA& d) {
             // Without short-edge duplex the booklet setting leaves one page to a side at full
             // size; the next case adds the duplex and gets two.
             d.priv.wLayout = 2;
             d.priv.wBookletBinding = 1;
         },
         1,
         {0, 0, 4800, 6800},
         {0, 0, 4800, 6800}},
        {"booklet 2 per side, left page with a gutter",
         [](DRVDEVMODEA& d) {
             // The gutter comes off the inner edge of the half sheet: 3400 - 200 leaves 3200, of
             // which 3 % is 96. The page is then 3008 wide and 4261 high. Unlike 2-up, the cell
             // here is the page's own rectangle.
             d.priv.wLayout = 2;
             d.priv.wBookletBinding = 1;
             d.priv.wBookletMargin = 200;
             d.dm.dmDuplex = DMDUP_HORIZONTAL;
         },
         1,
         {96, 270, 3104, 4531},
         {96, 270, 3104, 4531}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryReader reader;
        Devmode d = makeDevmode();
        c.settings(drv(d));
        reader.addPage(d);
        ASSERT_TRUE(reader.buildCollections());
        PageCollection& col = *reader.collections().items[0];
        // A page has to be selected before place is asked for a position.
        ASSERT_TRUE(col.selectPage(1));
        const Placement p = col.place(c.slot);
        EXPECT_EQ(p.target.left, c.target.left);
        EXPECT_EQ(p.target.top, c.target.top);
        EXPECT_EQ(p.target.right, c.target.right);
        EXPECT_EQ(p.target.bottom, c.target.bottom);
        EXPECT_EQ(p.cell.left, c.cell.left);
        EXPECT_EQ(p.cell.top, c.cell.top);
        EXPECT_EQ(p.cell.right, c.cell.right);
        EXPECT_EQ(p.cell.bottom, c.cell.bottom);
    }
}

// One row of the grouping table. Two pages start from equal devmodes and second edits only the
// later one; split tells whether that edit must open a second collection.
struct GroupCase {
    const char* name;
    std::function<void(DRVDEVMODEA&)> second;
    bool olderForm;
    bool split;
};

TEST(Layout, PageChangesThatStartANewCollection) {
    const GroupCase cases[] = {
        {"same settings", [](DRVDEVMODEA&) {}, false, false},
        {"paper change without layout", [](DRVDEVMODEA& d) { d.dm.dmPaperSize = DMPAPER_LETTER; },
         false, false},
        {"layout change, current form",
         [](DRVDEVMODEA& d) {
             d.priv.wLayout = 1;
             d.priv.wNupPages = 2;
         },
         false, true},
        {"layout change, older form",
         [](DRVDEVMODEA& d) {
             d.priv.wLayout = 1;
             d.priv.wNupPages = 2;
         },
         true, true},
        {"overlay switched on, current form",
         [](DRVDEVMODEA& d) {
             d.priv.dwOverlayFlags = 2;
             std::strcpy(d.priv.szOverlayName, "Form");
         },
         false, true},
        {"watermark text, current form",
         [](DRVDEVMODEA& d) {
             d.priv.dwWatermarkFlags = 2;
             // Watermark is a plain byte array, and the text is written at offset 68 in it.
             std::strcpy(reinterpret_cast<char*>(d.priv.Watermark + 68), "DRAFT");
         },
         false, true},
        {"reverse order switched on", [](DRVDEVMODEA& d) { d.priv.wReverseOrder = 1; }, false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryReader reader;
        Devmode first = makeDevmode();
        Devmode second = makeDevmode();
        c.second(drv(second));
        // Both devmodes are converted, so that the setting under test stays the only difference
        // between the pages.
        if (c.olderForm) {
            first = toOlderForm(first);
            second = toOlderForm(second);
        }
        reader.addPage(first);
        reader.addPage(second);
        ASSERT_TRUE(reader.buildCollections());
        EXPECT_EQ(reader.collections().items.size(), c.split ? 2u : 1u);
    }
}

TEST(Layout, MidDocumentPaperChangeUnderNupStartsACollection) {
    MemoryReader reader;
    Devmode first = makeDevmode();
    drv(first).priv.wLayout = 1;
    drv(first).priv.wNupPages = 2;
    drv(first).priv.wOutputPaper = DMPAPER_A4;
    // Devmode is a shared pointer. The bytes are copied into a new block, because editing through
    // a second pointer to the same block would change the first page's paper too.
    Devmode second = std::make_shared<DevmodeBytes>(*first);
    drv(second).priv.wOutputPaper = DMPAPER_LETTER;
    // The null pages belong to the devmode before them, so the groups are pages 1 and 2, then 3
    // and 4. Each fills one 2-up side, which gives the total of 2.
    for (Devmode d : {first, Devmode(), second, Devmode()}) {
        reader.addPage(d);
    }
    ASSERT_TRUE(reader.buildCollections());
    ASSERT_EQ(reader.collections().items.size(), 2u);
    EXPECT_EQ(reader.collections().items[0]->nPages, 2u);
    EXPECT_EQ(reader.collections().items[1]->nFirstPage, 2u);
    EXPECT_EQ(reader.collections().nTotalSheets, 2u);
}

TEST(Layout, SideDevmodeOfTheReplayJob) {
    MemoryReader reader;
    Devmode d = makeDevmode();
    drv(d).priv.wLayout = 1;
    drv(d).priv.wNupPages = 2;
    drv(d).priv.dwOverlayFlags = 2;
    drv(d).priv.dwWatermarkFlags = 2;
    drv(d).priv.wReverseOrder = 1;
    drv(d).priv.dwJobFlags = DRVJOB_RECORD_EMF;
    for (int i = 0; i < 3; ++i) {
        reader.addPage(i ? nullptr : d);
    }
    ASSERT_TRUE(reader.buildCollections());
    PageCollection& c = *reader.collections().items[0];
    ASSERT_TRUE(c.selectPage(1));
    // The devmode for printing one finished side. Settings already worked into the side come back
    // cleared, so the replay job does not ask for them again, and the job flag changes from
    // recording to replay.
    Devmode side = c.buildDevmode();
    ASSERT_TRUE(side);
    const DRVDEVMODEA& s = drv(side);
    EXPECT_EQ(s.priv.dwJobFlags, DRVJOB_EMF_REPLAY);
    EXPECT_EQ(s.priv.wMetafileSpooling, 1);
    EXPECT_EQ(s.dm.dmOrientation, DMORIENT_LANDSCAPE) << "2-up turns the sheet";
    EXPECT_EQ(s.priv.dwOverlayFlags, 0u);
    EXPECT_EQ(s.priv.dwWatermarkFlags, 0u);
    EXPECT_EQ(s.priv.wReverseOrder, 0);
    // Three pages 2-up fill two sides.
    EXPECT_EQ(s.priv.dwSidesPerCopy, 2u);
}

} // namespace

namespace {

// Cover sheets: a printed front cover fed from the front cover tray with its media, a blank
// back sheet from the back cover tray.
TEST(Layout, CoverSheetsFromTheirTrays) {
    MemoryReader reader;
    Devmode d = makeDevmode();
    DRVDEVMODEA& dm = drv(d);
    // The cover settings below are given together with these caps bits and copy mode 1.
    dm.priv.dwCaps1 = 0x200000 | 0x400000 | 0x800000 | 0x8000;
    dm.priv.wCopyMode = 1;
    dm.dm.dmCopies = 2;
    dm.priv.wCoverFlags = 3;
    dm.priv.wFrontCoverPrinted = 1;
    dm.priv.wFrontCoverSource = 4;
    dm.priv.dwFrontCoverMedia = 9;
    dm.priv.wBackCoverPrinted = 0;
    dm.priv.wBackCoverSource = 5;
    for (int i = 0; i < 3; ++i) {
        reader.addPage(i ? nullptr : d);
    }
    ASSERT_TRUE(reader.buildCollections());
    PageCollection& c = *reader.collections().items[0];
    EXPECT_TRUE(c.bFrontCover);
    EXPECT_TRUE(c.bBackBlank);
    EXPECT_EQ(c.coverSides(false), 1);
    EXPECT_EQ(reader.collections().nTotalSheets, 4u) << "3 sides and the blank back sheet";
    ASSERT_TRUE(c.selectPage(1));
    // Sides count from 0. Side 0 takes the front cover's tray and media, and sides 1 and 2 expect
    // 0 in both fields, so the cover's choice must not carry over. Number 4 asks for the back
    // sheet: its tray is the 5 set above, its media 1 although the test sets none.
    struct Side {
        UINT sheet;
        short source;
        DWORD media;
    } sides[] = {{0, 4, 9}, {1, 0, 0}, {2, 0, 0}, {4, 5, 1}};
    for (const auto& s : sides) {
        SCOPED_TRACE(s.sheet);
        // The side is chosen by writing nSheet directly, which buildDevmode reads; the assignment
        // has to come first.
        c.nSheet = s.sheet;
        Devmode side = c.buildDevmode();
        EXPECT_EQ(drv(side).dm.dmDefaultSource, s.source);
        EXPECT_EQ(drv(side).dm.dmMediaType, s.media);
    }
}

} // namespace
