// The image header a device sends before each page: values that cannot belong to the page
// asked for are refused before anything is sized by them; sound ones set up the raw lines.
#include "scan/scansource/device_if.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using orvia::scan::ApplyScanImageHeader;
using orvia::scan::TWIF_IMAGEPARAM;
using orvia::scan::TWIF_SCANPARAM;

// The defaults are a sound page for the request below: at 300 dpi a frame starting at 0.5 inch
// gives left 150, and one inch gives 300 pixels and 300 lines.
struct Header {
    DWORD xRes{300}, yRes{300}, left{150}, ppl{300}, lines{300};
};

TEST(ScanImageHeader, RefusesValuesNoPageOfTheRequestHas) {
    TWIF_IMAGEPARAM req{};
    req.xRes = req.yRes = 300;
    req.imageWidth = req.imageLength = 300;
    req.frameLeft = 0.5f;
    req.frameTop = 0.25f;
    req.frameRight = 1.5f;
    req.frameBottom = 1.25f;
    struct Case {
        const char* name;
        Header h;
        DWORD kind;
        bool accepted;
        DWORD rawLine;
        LONG shift;
    } cases[] = {
        {"the request's page, colour", {}, 3, true, 900, 0},
        {"grey, width not a multiple of 8", {300, 300, 150, 301, 300}, 2, true, 301, 0},
        {"black and white, 301 pixels take 38 bytes", {300, 300, 150, 301, 300}, 0, true, 38, 0},
        {"lines start 10 pixels left of the frame", {300, 300, 140, 310, 300}, 3, true, 930, 10},
        {"zero sizes take the request's", {300, 300, 150, 0, 0}, 2, true, 300, 0},
        {"X resolution 50", {50, 300, 150, 300, 300}, 3, false, 0, 0},
        {"Y resolution 0 (it divides)", {300, 0, 150, 300, 300}, 3, false, 0, 0},
        {"Y resolution 20000", {300, 20000, 150, 300, 300}, 3, false, 0, 0},
        {"a line longer than the frame allows", {300, 300, 150, 4396, 300}, 3, false, 0, 0},
        {"lines without end", {300, 300, 150, 300, 0x7FFFFFFF}, 3, false, 0, 0},
        {"a page over 4 GB at the highest resolution",
         {9600, 9600, 0, 134400, 124800},
         3,
         false,
         0,
         0},
        {"a left position far right of the frame",
         {300, 300, 0xFFFFFFF0, 300, 300},
         3,
         false,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bytes no field is copied into, such as the word at 24 between left and ppl, stay zero.
        BYTE h[128] = {};
        std::memcpy(h + 12, &c.h.xRes, 4);
        std::memcpy(h + 16, &c.h.yRes, 4);
        std::memcpy(h + 20, &c.h.left, 4);
        std::memcpy(h + 28, &c.h.ppl, 4);
        std::memcpy(h + 32, &c.h.lines, 4);
        TWIF_SCANPARAM sp{};
        sp.imageKind = c.kind;
        ULONGLONG expected = 0;
        DWORD status = 0;
        // A fresh copy for each case, so the frame widened below does not carry over to the next
        // row.
        TWIF_IMAGEPARAM r = req;
        // 14 by 13 inches at 9600 dpi is 134400 by 124800 pixels, so this header fits its frame
        // and the total, about 50 GB in colour, is what remains to refuse.
        if (c.h.xRes == 9600) {
            r.frameRight = 14.0f;
            r.frameBottom = 13.0f;
        }
        bool ok = ApplyScanImageHeader(h, r, sp, &expected, &status);
        EXPECT_EQ(ok, c.accepted);
        // A refused row's rawLine and shift are placeholders and are not compared.
        if (!c.accepted) {
            EXPECT_EQ(status, orvia::scan::IF_ERR_STS_DEVICE_ERR);
            continue;
        }
        EXPECT_EQ(sp.bytesPerRawLine, c.rawLine);
        // The frame starts at pixel 150, so lines starting at 140 carry 10 extra pixels on the
        // left.
        EXPECT_EQ(sp.horizontalShift, c.shift);
        // Uses sp.lines because a header with zero lines takes the request's 300; the cast keeps
        // the product in 64 bits.
        EXPECT_EQ(expected, ULONGLONG(c.rawLine) * sp.lines);
    }
}

} // namespace
