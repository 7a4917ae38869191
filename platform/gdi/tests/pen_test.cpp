// Extended pens: what ExtCreatePen accepts, what GetObject gives back, and where the ends,
// joins, miter limit and dashes of a wide pen put ink.
#include "platform/base/errors.h"
#include "platform/gdi/gdi.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

// A white 120 x 120 canvas that owns its DC and bitmap. It does not own the pens selected into it,
// so the tests put a stock pen back before they delete theirs.
struct PenDc {
    HDC dc{};
    HBITMAP bmp{};
    PenDc() {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        // The screen DC decides the colour format; the new memory DC would give a monochrome
        // bitmap.
        bmp = CreateCompatibleBitmap(screen, 120, 120);
        ReleaseDC(nullptr, screen);
        SelectObject(dc, bmp);
        PatBlt(dc, 0, 0, 120, 120, WHITENESS);
    }
    ~PenDc() {
        // The DC goes first, so that the bitmap is no longer selected when it is deleted.
        DeleteDC(dc);
        DeleteObject(bmp);
    }
    // Just pure black counts as ink. A grey edge pixel or a coordinate outside the bitmap counts
    // as blank.
    bool inked(int x, int y) const { return GetPixel(dc, x, y) == RGB(0, 0, 0); }
};

// PS_SOLID, round ends and round joins are all zero bits, so this value alone means a solid pen
// with both round, and other style, end or join bits can be added to it.
constexpr DWORD kWide = PS_GEOMETRIC | PS_SOLID;

// Each case changes one thing about a plausible pen. A refused pen has to give null together with
// ERROR_INVALID_PARAMETER, so both the result and the error code are part of the contract.
TEST(ExtendedPens, RefusesWhatNoPenCanBe) {
    const LOGBRUSH solid{BS_SOLID, 0, 0};
    const LOGBRUSH hatched{BS_HATCHED, 0, HS_CROSS};
    // The hatch styles run from 0 to 5, so 6 is the first value outside the range.
    const LOGBRUSH badHatch{BS_HATCHED, 0, 6};
    const DWORD dashes[] = {4, 2};
    const DWORD zeros[] = {0, 0};
    // A user style takes up to 16 lengths; this is one more.
    const DWORD seventeen[17] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    struct Case {
        const char* what;
        DWORD style;
        DWORD width;
        const LOGBRUSH* brush;
        DWORD count;
        const DWORD* entries;
        bool made;
    };
    const Case cases[] = {
        {"cosmetic, one pixel", PS_COSMETIC | PS_DASH, 1, &solid, 0, nullptr, true},
        {"cosmetic, two pixels", PS_COSMETIC | PS_SOLID, 2, &solid, 0, nullptr, false},
        {"cosmetic, hatched", PS_COSMETIC | PS_SOLID, 1, &hatched, 0, nullptr, false},
        {"cosmetic alternate", PS_COSMETIC | PS_ALTERNATE, 1, &solid, 0, nullptr, true},
        {"geometric alternate", kWide | PS_ALTERNATE, 4, &solid, 0, nullptr, false},
        {"geometric, hatched", kWide | PS_JOIN_MITER, 9, &hatched, 0, nullptr, true},
        {"hatch beyond the six", kWide, 9, &badHatch, 0, nullptr, false},
        {"no brush", kWide, 9, nullptr, 0, nullptr, false},
        {"unknown end", kWide | 0x300, 9, &solid, 0, nullptr, false},
        {"unknown join", kWide | 0x3000, 9, &solid, 0, nullptr, false},
        {"unknown kind", 0x20000, 9, &solid, 0, nullptr, false},
        {"user style", PS_GEOMETRIC | PS_USERSTYLE, 3, &solid, 2, dashes, true},
        {"user style without lengths", PS_GEOMETRIC | PS_USERSTYLE, 3, &solid, 0, nullptr, false},
        {"user style of zeros", PS_GEOMETRIC | PS_USERSTYLE, 3, &solid, 2, zeros, false},
        {"user style of 17", PS_GEOMETRIC | PS_USERSTYLE, 3, &solid, 17, seventeen, false},
        {"lengths without user style", kWide, 3, &solid, 2, dashes, false},
    };
    for (const Case& c : cases) {
        // Reset for each case, so that an error left by an earlier one cannot pass for this one's.
        SetLastError(0);
        HPEN pen = ExtCreatePen(c.style, c.width, c.brush, c.count, c.entries);
        EXPECT_EQ(pen != nullptr, c.made) << c.what;
        if (pen) {
            // An extended pen has its own object type, distinct from the OBJ_PEN of CreatePen.
            EXPECT_EQ(GetObjectType(pen), OBJ_EXTPEN) << c.what;
            DeleteObject(pen);
        } else {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << c.what;
        }
    }
}

TEST(ExtendedPens, GetObjectGivesThePenBackWithItsLengths) {
    const LOGBRUSH brush{BS_SOLID, RGB(1, 2, 3), 77}; // a solid brush's hatch means nothing
    const DWORD dashes[] = {9, 4, 2};
    const DWORD style = PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT | PS_JOIN_BEVEL;
    HPEN pen = ExtCreatePen(style, 7, &brush, 3, dashes);
    ASSERT_NE(pen, nullptr);
    // With a null buffer GetObject returns the size needed, which depends on the number of
    // lengths.
    const int need = GetObject(pen, 0, nullptr);
    // EXTLOGPEN declares a single style entry, so the size is counted from the offset of that
    // array: three lengths add 12 bytes. Using sizeof would count the declared entry and any
    // padding too.
    ASSERT_EQ(need, int(offsetof(EXTLOGPEN, elpStyleEntry) + 3 * sizeof(DWORD)));
    // Rounded up to whole DWORDs, so the buffer is never shorter than the size asked for.
    std::vector<DWORD> buffer(std::size_t(need + 3) / 4);
    // One byte too few gives 0 and not a shortened copy.
    EXPECT_EQ(GetObject(pen, need - 1, buffer.data()), 0);
    ASSERT_EQ(GetObject(pen, need, buffer.data()), need);
    const auto* e = reinterpret_cast<const EXTLOGPEN*>(buffer.data());
    EXPECT_EQ(e->elpPenStyle, style);
    EXPECT_EQ(e->elpWidth, 7u);
    EXPECT_EQ(e->elpBrushStyle, UINT(BS_SOLID));
    EXPECT_EQ(e->elpColor, RGB(1, 2, 3));
    EXPECT_EQ(e->elpHatch, 0u);
    ASSERT_EQ(e->elpNumEntries, 3u);
    EXPECT_EQ(e->elpStyleEntry[0], 9u);
    // The array is declared with one element, so the third length is reached from the address of
    // the first.
    EXPECT_EQ((&e->elpStyleEntry[0])[2], 2u);
    DeleteObject(pen);
}

TEST(ExtendedPens, MiterLimitIsTheDcsAndSavedWithIt) {
    PenDc m;
    float limit = 0;
    ASSERT_TRUE(GetMiterLimit(m.dc, &limit));
    EXPECT_EQ(limit, 10.0f);
    // A miter limit below 1 is refused, and the old value read further down shows that the refusal
    // changed nothing.
    EXPECT_FALSE(SetMiterLimit(m.dc, 0.5f, nullptr));
    int saved = SaveDC(m.dc);
    float old = 0;
    ASSERT_TRUE(SetMiterLimit(m.dc, 2.5f, &old));
    EXPECT_EQ(old, 10.0f);
    // Restoring has to bring back the 10 that was current at SaveDC, not the 2.5 set since.
    ASSERT_TRUE(RestoreDC(m.dc, saved));
    GetMiterLimit(m.dc, &limit);
    EXPECT_EQ(limit, 10.0f);
}

// A 10-pixel line from (20, 20) to (60, 20) and a right-angled polyline (20, 60), (60, 60),
// (60, 100), each probed where the ends and joins differ: pixel centres beyond the end by
// 4.5 pixels (square and round ends reach them, a flat end does not), beside the end's corner
// (only a square end), and at the outer corner of the join (a miter covers it, a round join
// covers the nearer probe only, a bevel neither).
TEST(ExtendedPens, EndsJoinsAndMiterLimitPutInkWhereTheySay) {
    struct Probe {
        int x, y;
    };
    // Worked from pixel centres with a half width of 5. The end corner is 4.5 and 3.5 away from
    // the end point, 5.7 in all, so a round end misses it. The near corner is 3.5 and 2.5 from the
    // join, 4.3 in all, inside a round join; the far corner at 4.5 and 4.5 is 6.4 away, where just
    // a miter reaches.
    const Probe beyondEnd{15, 20}, endCorner{15, 16}, past{60, 20}, nearCorner{63, 57},
        farCorner{64, 55};
    struct Case {
        const char* what;
        DWORD style;
        float miterLimit;
        Probe probe;
        bool inked;
    };
    const Case cases[] = {
        {"flat end", kWide | PS_ENDCAP_FLAT, 10, beyondEnd, false},
        {"flat end, last pixel", kWide | PS_ENDCAP_FLAT, 10, past, false},
        {"square end", kWide | PS_ENDCAP_SQUARE, 10, beyondEnd, true},
        {"square end, corner", kWide | PS_ENDCAP_SQUARE, 10, endCorner, true},
        {"round end", kWide | PS_ENDCAP_ROUND, 10, beyondEnd, true},
        {"round end, corner", kWide | PS_ENDCAP_ROUND, 10, endCorner, false},
        {"miter", kWide | PS_JOIN_MITER, 10, farCorner, true},
        {"miter within 1.5", kWide | PS_JOIN_MITER, 1.5f, farCorner, true},
        {"miter over 1.2: bevel", kWide | PS_JOIN_MITER, 1.2f, farCorner, false},
        {"miter over 1.2, near", kWide | PS_JOIN_MITER, 1.2f, nearCorner, false},
        {"round join", kWide | PS_JOIN_ROUND, 10, nearCorner, true},
        {"round join, far", kWide | PS_JOIN_ROUND, 10, farCorner, false},
        {"bevel", kWide | PS_JOIN_BEVEL, 10, nearCorner, false},
        {"bevel, inside", kWide | PS_JOIN_BEVEL, 10, Probe{62, 58}, true},
    };
    const LOGBRUSH black{BS_SOLID, 0, 0};
    for (const Case& c : cases) {
        PenDc m;
        HPEN pen = ExtCreatePen(c.style, 10, &black, 0, nullptr);
        ASSERT_NE(pen, nullptr) << c.what;
        SelectObject(m.dc, pen);
        SetMiterLimit(m.dc, c.miterLimit, nullptr);
        MoveToEx(m.dc, 20, 20, nullptr);
        LineTo(m.dc, 60, 20);
        const POINT corner[] = {{20, 60}, {60, 60}, {60, 100}};
        // Drawn as one figure, because separate lines would meet with two ends instead of a join.
        Polyline(m.dc, corner, 3);
        // The middle of the line has to be inked in each case; without this, a pen that draws
        // nothing would pass the cases that expect a blank.
        EXPECT_TRUE(m.inked(40, 20)) << c.what;
        EXPECT_EQ(m.inked(c.probe.x, c.probe.y), c.inked) << c.what;
        SelectObject(m.dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
}

// Dash lengths of a user style: logical units for a geometric pen (doubled by a 2:1 mapping),
// pixels for a cosmetic one; an odd count repeats with dashes and gaps swapped.
TEST(ExtendedPens, UserStylesDashInLogicalUnitsOrPixels) {
    const LOGBRUSH black{BS_SOLID, 0, 0};
    const DWORD even[] = {10, 10};
    const DWORD odd[] = {10};
    struct Case {
        const char* what;
        DWORD style;
        DWORD width;
        DWORD count;
        const DWORD* entries;
        bool doubled;
        std::vector<int> inkedAt, blankAt;
    };
    const Case cases[] = {
        {"geometric",
         PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT,
         4,
         2,
         even,
         false,
         {5, 25, 45},
         {15, 35}},
        {"geometric, mapped 2:1",
         PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT,
         2,
         2,
         even,
         true,
         {5, 15, 45},
         {25, 35}},
        {"cosmetic", PS_COSMETIC | PS_USERSTYLE, 1, 2, even, false, {5, 25}, {15, 35}},
        {"cosmetic, mapped 2:1", PS_COSMETIC | PS_USERSTYLE, 1, 2, even, true, {5, 25}, {15, 35}},
        {"odd count",
         PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT,
         4,
         1,
         odd,
         false,
         {5, 25},
         {15, 35}},
        {"alternate", PS_COSMETIC | PS_ALTERNATE, 1, 0, nullptr, false, {0, 2, 4}, {1, 3, 5}},
    };
    for (const Case& c : cases) {
        PenDc m;
        HPEN pen = ExtCreatePen(c.style, c.width, &black, c.count, c.entries);
        ASSERT_NE(pen, nullptr) << c.what;
        SelectObject(m.dc, pen);
        if (c.doubled) {
            // The mode comes first, since the extents have no effect in MM_TEXT. The pen is
            // already selected here, so its width and lengths have to follow the mapping in force
            // when the line is drawn.
            SetMapMode(m.dc, MM_ANISOTROPIC);
            SetWindowExtEx(m.dc, 1, 1, nullptr);
            SetViewportExtEx(m.dc, 2, 2, nullptr);
        }
        // Both variants end up on device row 40 and 120 pixels long: 20 * 2 = 40 and 60 * 2 = 120.
        const int y = c.doubled ? 20 : 40;
        MoveToEx(m.dc, 0, y, nullptr);
        LineTo(m.dc, c.doubled ? 60 : 120, y);
        // GetPixel takes logical coordinates, so under the 2:1 mapping a probe at 5 would read
        // pixel 10.
        SetMapMode(m.dc, MM_TEXT); // probes in device pixels
        for (int x : c.inkedAt) {
            EXPECT_TRUE(m.inked(x, 40)) << c.what << " at " << x;
        }
        for (int x : c.blankAt) {
            EXPECT_FALSE(m.inked(x, 40)) << c.what << " at " << x;
        }
        SelectObject(m.dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
}

// A hatched geometric pen strokes with its hatch: inside a wide stroke some pixels take the
// hatch's colour and, in transparent mode, the rest stay as they were.
TEST(ExtendedPens, AHatchedPenStrokesWithItsHatch) {
    PenDc m;
    const LOGBRUSH hatch{BS_HATCHED, RGB(0, 0, 0), HS_HORIZONTAL};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT, 16, &hatch, 0, nullptr);
    ASSERT_NE(pen, nullptr);
    SelectObject(m.dc, pen);
    SetBkMode(m.dc, TRANSPARENT);
    MoveToEx(m.dc, 20, 40, nullptr);
    LineTo(m.dc, 100, 40);
    int inked = 0, blank = 0;
    // A width of 16 centred on y = 40 covers rows 32 to 47. Sixteen rows in a row hold two lines
    // of a hatch with period 8 wherever the pattern starts, so the counts do not depend on the
    // brush origin.
    for (int y = 32; y < 48; ++y) { // the stroke's 16 rows
        (m.inked(60, y) ? inked : blank) += 1;
    }
    EXPECT_EQ(inked, 2); // one hatch line in every 8 rows
    EXPECT_EQ(blank, 14);
    SelectObject(m.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

} // namespace
