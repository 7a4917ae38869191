// The device surface's commands byte by byte: paths in their smallest point type, rectangles,
// clip boxes, pens and dashes, pattern downloads; image rows coded by PackBits (decoded back by
// libtiff through tifftopnm) and by delta rows (decoded back by the job reader).
#include "driver/rendercore/vector.h"
#include "driver/rendercore/vector_text.h"

#include "driver/tools/jobdump/vector_page.h"
#include "platform/ddi/engine.h"
#include "platform/ddi/engine_objects.h"
#include "platform/testing/child_process.h"
#include "platform/testing/pnm.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <fstream>
#include <memory>
#include <random>

using namespace orvia::rendercore;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<BYTE>;

// A PDEV with an open page whose output stays in its buffer.
std::unique_ptr<PDEV> openPage(bool colour = true) {
    auto p = std::make_unique<PDEV>();
    initSpoolBuffer(*p);
    p->flState = STATE_PAGE_OPEN;
    p->devmode.pub.dmPrintQuality = 600;
    p->awGreyWeights[0] = 30;
    p->awGreyWeights[1] = 59;
    p->awGreyWeights[2] = 11;
    p->rclClipLimit = {-32767, -32767, 32767, 32767};
    // These two fields are all that sets a grey page apart from a colour one. The rectangle cases
    // show the effect: for the same corners the colour page expects 0x85 in front and 0xA1, 0x86
    // at the end, the grey page a single 0xA0.
    if (!colour) {
        p->halftoneMatrix.assign(16, 0);
        p->flMatrix = 0x6;
    }
    // Gives every test the same known starting state. Expectations lean on it: setRop with 252 may
    // stay silent later only because this reset already left that value in place.
    resetGraphicsState(*p);
    return p;
}

// A 24-bit device surface drawing into the PDEV, which becomes a valid one.
SURFOBJ deviceSurface(PDEV& p, LONG w, LONG h) {
    // The surface keeps a bare pointer to the PDEV, so the PDEV must outlive it. The two
    // signatures are set here because only the tests that go through a SURFOBJ use them; those
    // that call the writers directly do without.
    p.dwSignature = p.dwSignature2 = kPdevSignature;
    SURFOBJ device{};
    device.dhpdev = reinterpret_cast<DHPDEV>(&p);
    device.iType = STYPE_DEVICE;
    device.sizlBitmap = {w, h};
    device.iBitmapFormat = BMF_24BPP;
    return device;
}

// Hands over the bytes gathered so far and empties the buffer, so each expectation sees only what
// was written since the previous call. The copy has to come first, as initSpoolBuffer starts the
// buffer afresh. Tests also call it just to throw away output they do not want to search.
Bytes written(PDEV& p) {
    Bytes out(p.abBuffer, p.abBuffer + p.cbBufferUsed);
    initSpoolBuffer(p);
    return out;
}

struct PathPoint {
    LONG x, y;
};

// Builds an engine path from whole device units. POINTFIX holds 28.4 fixed point, hence the factor
// 16: 10 becomes 160. The list needs at least one point, because the first is read unconditionally
// as the start, and the caller has to release the path with EngDeletePath.
PATHOBJ* polyline(std::initializer_list<PathPoint> pts, bool close = false) {
    PATHOBJ* path = EngCreatePath();
    auto it = pts.begin();
    PATHOBJ_bMoveTo(path, POINTFIX{it->x * 16, it->y * 16});
    std::vector<POINTFIX> rest;
    for (++it; it != pts.end(); ++it) {
        rest.push_back({it->x * 16, it->y * 16});
    }
    PATHOBJ_bPolyLineTo(path, rest.data(), ULONG(rest.size()));
    if (close) {
        PATHOBJ_bCloseFigure(path);
    }
    return path;
}

// The steps between points decide the form, not the positions. In the second case the coordinates
// reach 300, but the steps are -128 and 28, so signed bytes do. From -30000 to 30000 the step is
// 60000, past the 32767 of a signed 16-bit value, while both ends fit, so absolute points are
// expected.
TEST(VectorPath, RunsUseTheSmallestPointTypeOfTheirSteps) {
    struct Case {
        const char* name;
        // The points live exactly as long as the cases array. A Case copied out of this test would
        // carry a list whose storage is gone.
        std::initializer_list<PathPoint> points;
        Bytes want;
    } cases[] = {
        {"small positive steps",
         {{10, 20}, {15, 25}, {20, 30}},
         {0x85, 0xD0, 0x0A, 0x14, 0xF8, 0x4C, 0x6B, 0xC0, 0x02, 0xF8, 0x4D, 0xC0, 0x00,
          0xF8, 0x50, 0x9D, 0xFA, 0x04, 0,    0,    0,    5,    5,    5,    5,    0x86}},
        {"a step of -128 stays one signed byte",
         {{300, 300}, {172, 300}, {200, 300}},
         {0x85, 0xD1, 0x2C, 0x01, 0x2C, 0x01, 0xF8, 0x4C, 0x6B, 0xC0, 0x02, 0xF8, 0x4D, 0xC0,
          0x01, 0xF8, 0x50, 0x9D, 0xFA, 0x04, 0,    0,    0,    0x80, 0,    28,   0,    0x86}},
        {"a step of -129 takes sint16",
         {{300, 300}, {171, 300}},
         {0x85, 0xD1, 0x2C, 0x01, 0x2C, 0x01, 0xF8, 0x4C, 0x6B, 0xD3, 0xAB, 0x00, 0x2C, 0x01, 0xF8,
          0x45, 0x9B, 0x86}},
        {"a step above 127 with a negative one takes sint16",
         {{0, 0}, {200, 0}, {190, 0}},
         {0x85, 0xD0, 0,    0, 0xF8, 0x4C, 0x6B, 0xC0, 0x02, 0xF8, 0x4D, 0xC0, 0x03, 0xF8, 0x50,
          0x9D, 0xFA, 0x08, 0, 0,    0,    200,  0,    0,    0,    0xF6, 0xFF, 0,    0,    0x86}},
        {"steps beyond 16 bits go out as absolute points",
         {{-30000, 0}, {30000, 0}, {30000, 10}},
         {0x85, 0xD3, 0xD0, 0x8A, 0,    0,    0xF8, 0x4C, 0x6B, 0xC0, 0x02,
          0xF8, 0x4D, 0xC0, 0x02, 0xF8, 0x50, 0x9B, 0xFA, 0x08, 0,    0,
          0,    0x30, 0x75, 0,    0,    0x30, 0x75, 10,   0,    0x86}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = openPage();
        PATHOBJ* path = polyline(c.points);
        ASSERT_TRUE(writeAndPaintPath(*p, path));
        EngDeletePath(path);
        // Where a path has a single further point, the expected bytes hold the point itself and
        // not its step: 171, 300 appears as 0xAB, 0x00, 0x2C, 0x01, although it was the step of
        // -129 that ruled out a signed byte.
        EXPECT_EQ(written(*p), c.want);
    }
}

TEST(VectorPath, BeziersAreRelativeToTheirCurveStartUnlessAPointWasClamped) {
    auto p = openPage();
    PATHOBJ* path = EngCreatePath();
    PATHOBJ_bMoveTo(path, {100 * 16, 100 * 16});
    // The second curve begins where the first ends, at 130, 100. Its first control point 140, 110
    // is therefore expected as 10, 10; measured from the start of the path it would be 40, 10. The
    // values -10 of the first curve appear as 0xF6.
    POINTFIX curve[6] = {{110 * 16, 90 * 16},  {120 * 16, 90 * 16},  {130 * 16, 100 * 16},
                         {140 * 16, 110 * 16}, {150 * 16, 110 * 16}, {160 * 16, 100 * 16}};
    PATHOBJ_bPolyBezierTo(path, curve, 6);
    PATHOBJ_bCloseFigure(path);
    // writePath leaves the path unpainted, so the expected bytes lack the 0x86 with which the
    // writeAndPaintPath cases end.
    ASSERT_TRUE(writePath(*p, path));
    EXPECT_EQ(written(*p),
              (Bytes{0x85, 0xD0, 100,  100,  0xF8, 0x4C, 0x6B, 0xC0, 0x06, 0xF8, 0x4D, 0xC0,
                     0x01, 0xF8, 0x50, 0x95, 0xFA, 0x0C, 0,    0,    0,    10,   0xF6, 20,
                     0xF6, 30,   0,    10,   10,   20,   10,   30,   0,    0x84}));
    EngDeletePath(path);
    // A control point past the limit: the curve is written with absolute, clamped points.
    PATHOBJ* far = EngCreatePath();
    PATHOBJ_bMoveTo(far, {0, 0});
    // 40000 is cut to 32767, expected as 0xFF, 0x7F. A step taken from a clamped point would no
    // longer lead to the true one, so the two points that fit go out absolute as well, each in its
    // own smallest type: 10, 300 unsigned, and -5, 5 signed with -5 as 0xFB, 0xFF.
    POINTFIX out[3] = {{40000 * 16, 0}, {10 * 16, 300 * 16}, {-5 * 16, 5 * 16}};
    PATHOBJ_bPolyBezierTo(far, out, 3);
    ASSERT_TRUE(writePath(*p, far));
    EXPECT_EQ(written(*p), (Bytes{0x85, 0xD0, 0,    0,    0xF8, 0x4C, 0x6B, 0xD1, 0xFF, 0x7F,
                                  0,    0,    0xF8, 0x51, 0xD1, 10,   0,    0x2C, 0x01, 0xF8,
                                  0x52, 0xD3, 0xFB, 0xFF, 5,    0,    0xF8, 0x45, 0x93}));
    EngDeletePath(far);
}

// Whether a rectangle has zero size is a matter of the corners as passed. 7, 7, 7, 7 is widened to
// 7, 7, 8, 8, but -9 to -3 is six units wide and collapses only when both corners are clamped to
// 0. Widening that one too would paint a pixel at the origin, which the rectangle never covered.
TEST(VectorRectangle, ZeroSizesPaintOnePixelAndClampedCornersThatMeetNothing) {
    struct Case {
        const char* name;
        bool colour;
        RECTL r;
        Bytes want;
    } cases[] = {
        {"colour",
         true,
         {1, 2, 3, 4},
         {0x85, 0xE1, 1, 0, 2, 0, 3, 0, 4, 0, 0xF8, 0x42, 0xA1, 0x86}},
        {"grey", false, {1, 2, 3, 4}, {0xE1, 1, 0, 2, 0, 3, 0, 4, 0, 0xF8, 0x42, 0xA0}},
        {"zero width and height",
         false,
         {7, 7, 7, 7},
         {0xE1, 7, 0, 7, 0, 8, 0, 8, 0, 0xF8, 0x42, 0xA0}},
        {"both corners clamped to 0", false, {-9, -9, -3, -3}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = openPage(c.colour);
        // Success is also expected when nothing is written: the fully clamped case returns true
        // with an empty buffer.
        ASSERT_TRUE(writeRectangle(*p, c.r.left, c.r.top, c.r.right, c.r.bottom));
        EXPECT_EQ(written(*p), c.want);
    }
}

TEST(VectorState, CommandsAreWrittenOnlyWhenTheValueChanges) {
    auto p = openPage(false);
    // The grey of a colour by the weights; the second selection of the same colour says nothing.
    ASSERT_TRUE(selectSolidBrush(*p, 0x0000FF));
    // Only the low byte of 0x0000FF is set, and awGreyWeights[0] weighs it: 255 x 30 / 100 is
    // 76.5, and the fraction is dropped to give 76.
    EXPECT_EQ(written(*p), (Bytes{0xC0, 76, 0xF8, 0x09, 0x63}));
    ASSERT_TRUE(selectSolidBrush(*p, 0x0000FF));
    ASSERT_TRUE(setNullPen(*p));
    ASSERT_TRUE(setNullPen(*p));
    ASSERT_TRUE(setRop(*p, 252)); // the page's own
    ASSERT_TRUE(setTransparency(*p, 1, 1));
    ASSERT_TRUE(setTransparency(*p, 1, 1));
    // Of the six calls since the last read, only the first setNullPen and the first
    // setTransparency leave bytes. The latter writes two commands, one for each of its arguments.
    // A setter that stopped remembering its value would show up here as a repeated group.
    EXPECT_EQ(written(*p), (Bytes{0xC0, 0, 0xF8, 0x05, 0x79, 0xC0, 1, 0xF8, 0x2D, 0x78, 0xC0, 1,
                                  0xF8, 0x2D, 0x7C}));
    // A clip rectangle keeps two units each way; a request for the whole page after it tells
    // the device so.
    RECTL tiny{10, 10, 11, 11};
    ASSERT_TRUE(setDeviceClip(*p, &tiny));
    ASSERT_TRUE(setDeviceClip(*p, nullptr));
    ASSERT_TRUE(setDeviceClip(*p, nullptr));
    // The rectangle 10, 10, 11, 11 is expected as 10, 10, 12, 12. The closing 0x69 appears once
    // for the two requests without a rectangle, since the second finds the whole page already in
    // force.
    EXPECT_EQ(written(*p), (Bytes{0xC0, 0, 0xF8, 0x53, 0xE3, 10, 0, 10, 0, 12, 0, 12, 0, 0xF8, 0x42,
                                  0x68, 0x69}));
}

TEST(VectorState, PenWidthsAndDashes) {
    // The geometric width and the miter limit travel as the bit pattern of a float inside an
    // integer field, so 3.0f must not be converted to the integer 3. The cast also refuses to
    // compile where LONG and float differ in size. The cosmetic case passes a plain integer 1
    // instead.
    auto floatBits = [](float f) { return std::bit_cast<LONG>(f); };
    struct Case {
        const char* name;
        LONG previousWidth;
        LINEATTRS line;
        std::vector<FLOAT_LONG> style;
        Bytes want;
        Bytes again; // the dash pattern is not kept: it goes out with every styled line
    } cases[] = {
        {"geometric width rounding to 0 after another width",
         5,
         {LA_GEOMETRIC, JOIN_ROUND, ENDCAP_ROUND, {floatBits(0.3f)}, 0, 0, nullptr, {}},
         {},
         {0xC0, 1, 0xF8, 0x48, 0x72, 0xC0, 1, 0xF8, 0x47, 0x71, 0xC1, 1, 0, 0xF8, 0x4B, 0x7A}},
        {"geometric width rounding to 0 after page set-up",
         0,
         {LA_GEOMETRIC, JOIN_BEVEL, ENDCAP_SQUARE, {floatBits(0.3f)}, 0, 0, nullptr, {}},
         {},
         {0xC0, 2, 0xF8, 0x48, 0x72, 0xC0, 2, 0xF8, 0x47, 0x71}},
        {"miter join with its limit",
         0,
         {LA_GEOMETRIC,
          JOIN_MITER,
          ENDCAP_BUTT,
          {floatBits(3.0f)},
          ULONG(floatBits(10.5f)),
          0,
          nullptr,
          {}},
         {},
         {0xC0, 0, 0xF8, 0x48, 0x72, 0xC0, 0, 0xF8, 0x47, 0x71, 0xC1,
          10,   0, 0xF8, 0x49, 0x73, 0xC1, 3, 0,    0xF8, 0x4B, 0x7A}},
        {"cosmetic dotted line: one pattern is 8 mm",
         1,
         {LA_STYLED, 0, 0, {1}, 0, 2, nullptr, {}},
         {{1}, {1}},
         {0xC0, 3, 0xF8, 0x48, 0x72, 0xC9, 0xC1, 2, 0, 94, 0, 94, 0, 0xF8, 0x4A, 0x70},
         {0xC9, 0xC1, 2, 0, 94, 0, 94, 0, 0xF8, 0x4A, 0x70}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = openPage();
        // Sets the remembered width directly, without a command. The first two cases turn on it:
        // 0.3 rounds to 0, which after a width of 5 is a change and goes out as 1, but after the 0
        // of page set-up equals the remembered value, so no width is sent.
        p->gs.lPenWidth = c.previousWidth;
        // The pointer is filled in here because the table cannot point at a vector beside it in
        // the same entry; cstyle in the table has to match the vector's size. In the dotted case 8
        // mm at 600 dots per inch are about 189 dots, and the two equal style entries get 94 each.
        c.line.pstyle = c.style.empty() ? nullptr : c.style.data();
        ASSERT_TRUE(setLineAttributes(*p, nullptr, c.line));
        EXPECT_EQ(written(*p), c.want);
        // The same attributes again change nothing else.
        ASSERT_TRUE(setLineAttributes(*p, nullptr, c.line));
        EXPECT_EQ(written(*p), c.again);
    }
    EXPECT_EQ(integerHypot(3, 4), 5);
    EXPECT_EQ(integerHypot(0, -7), 7);
    // The root of 2 is 1.41, yet 2 is expected: the fraction goes up, not to the nearest integer.
    EXPECT_EQ(integerHypot(1, 1), 2);
}

// A brush record as the realization lays it out: header, rows padded to 2 bytes.
std::vector<BYTE> brushRecord(int width, int height, int format, int hatch,
                              const std::vector<BYTE>& rows) {
    // The rows must come already padded to rowBytes() each and hold no more than bitsSize bytes,
    // as the copy below does not check the length. The record ends where its palette would begin.
    // Callers view the vector's memory as a DeviceBrush, so the vector has to outlive that use.
    DeviceBrush h{};
    h.width = width;
    h.height = height;
    h.format = format;
    h.hatchStyle = hatch;
    h.bitsSize = h.rowBytes() * height;
    h.paletteOffset = kDeviceBrushHeader + h.bitsSize;
    std::vector<BYTE> out(std::size_t(h.paletteOffset), 0);
    std::memcpy(out.data(), &h, sizeof h);
    std::copy(rows.begin(), rows.end(), out.begin() + kDeviceBrushHeader);
    return out;
}

TEST(VectorBrush, PatternsGoOutWithFourByteRowsAndCycleTenIds) {
    auto p = openPage(false);
    // 16 x 2, one bit: two bytes of pattern and two of zeros per device row.
    auto rec = brushRecord(16, 2, 1, 6, {0xF0, 0x0F, 0xAA, 0x55});
    // A pattern that is not a hatch is enlarged four times here: 16 x 2 is expected with a
    // destination of 64 x 8. Its four bytes of rows become eight through the padding.
    ASSERT_TRUE(downloadBrushPattern(*p, *reinterpret_cast<const DeviceBrush*>(rec.data())));
    EXPECT_EQ(written(*p),
              (Bytes{0xC0, 1,    0xF8, 0x64, 0xC0, 0,    0xF8, 0x62, 0xC1, 16,   0,    0xF8,
                     0x6C, 0xC1, 2,    0,    0xF8, 0x6B, 0xD1, 64,   0,    8,    0,    0xF8,
                     0x67, 0xC3, 10,   0,    0xF8, 0x69, 0xC0, 1,    0xF8, 0x68, 0xB3, 0xC1,
                     0,    0,    0xF8, 0x6D, 0xC1, 2,    0,    0xF8, 0x63, 0xC0, 0,    0xF8,
                     0x65, 0xB4, 0xFA, 8,    0,    0,    0,    0xF0, 0x0F, 0,    0,    0xAA,
                     0x55, 0,    0,    0xB5, 0xC3, 10,   0,    0xF8, 0x08, 0x63}));
    // The download also selects the new pattern, which the state must record; otherwise a later
    // brush selection would be compared with the wrong source.
    EXPECT_EQ(p->gs.flSources & SRC_BRUSH_MASK, SRC_BRUSH_PATTERN);
    // A hatch is enlarged three times at 600 dots per inch.
    auto hatch = brushRecord(16, 16, 1, 2, std::vector<BYTE>(32, 0x81));
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(downloadBrushPattern(*p, *reinterpret_cast<const DeviceBrush*>(hatch.data())));
        auto bytes = written(*p);
        // Guards the fixed positions read next. They hold because the header in front of them has
        // the same layout as in the full byte list above.
        ASSERT_GT(bytes.size(), 30u);
        EXPECT_EQ(bytes[19], 48); // destination width 16 x 3
        // The first pattern of this page took id 10, so the hatches run from 11 to 19 for i up to
        // 8. At i = 9 the next number would be 20, and the ids start again at 10.
        EXPECT_EQ(bytes[26], 11 + i == 20 ? 10 : 11 + i);
    }
    EXPECT_EQ(p->patterns.lastPatternId, 10u); // the eleventh download of the page took id 10
}

TEST(ImageRows, RunLengthAndDeltaRowExamples) {
    // In PackBits a count byte n above 128 repeats the next byte 257 - n times: 0xFE gives three
    // ones, and 0 introduces a single literal. A run ends at 128 bytes, so 130 sevens need 0x81
    // for 128 and 0xFF for the other two.
    EXPECT_EQ(packBits(Bytes{1, 1, 1, 2}), (Bytes{0xFE, 1, 0, 2}));
    EXPECT_EQ(packBits(Bytes(130, 7)), (Bytes{0x81, 7, 0xFF, 7}));
    Bytes seed(64, 0), row(64, 0);
    row[40] = 0x11;
    row[41] = 0x22;
    // The first two bytes are the length, 4. In 0x3F the upper three bits hold the number of
    // replaced bytes less one, so two, and the lower five hold 31, the largest offset that fits;
    // the following 9 is added to it, giving position 40.
    EXPECT_EQ(deltaRow(row, seed), (Bytes{4, 0, 0x3F, 9, 0x11, 0x22}));
    // deltaRow leaves the row it coded in the seed, ready for the next one. That is why the same
    // row coded again yields just a length of zero.
    EXPECT_EQ(seed, row);
    EXPECT_EQ(deltaRow(row, seed), (Bytes{0, 0}));
}

// Rows of several shapes through both coders: PackBits rows read back by libtiff (a TIFF strip
// turned into a PGM by tifftopnm), delta rows by the job reader's decoder.
TEST(ImageRows, CodedRowsDecodeToTheSameBytes) {
    // The fixed seed makes the noise the same on every run, so a failure can be repeated. The
    // width of 301 is odd and longer than two full PackBits runs, so the plain white and black
    // rows need three each: 128, 128 and 45.
    std::mt19937 rng(7);
    const int width = 301;
    std::vector<Bytes> rows;
    rows.push_back(Bytes(width, 255));
    rows.push_back(Bytes(width, 0));
    Bytes noise(width);
    for (auto& b : noise) {
        b = BYTE(rng());
    }
    rows.push_back(noise);
    Bytes runs(width);
    for (int i = 0; i < width; ++i) {
        // Runs of 37 equal bytes, with a last one of five bytes from 296 to 300. Its value 320
        // wraps to 64, which still differs from its neighbour's 24.
        runs[std::size_t(i)] = BYTE((i / 37) * 40);
    }
    rows.push_back(runs);
    Bytes mixed = noise;
    // A run of 200 between stretches of noise makes the coder pass from literals to repeats and
    // back, and the run itself exceeds the 128 bytes of one count.
    std::fill(mixed.begin() + 50, mixed.begin() + 250, 9);
    rows.push_back(mixed);
    rows.push_back(mixed); // equal to the previous row
    Bytes sparse = mixed;
    // Only bytes 3 and 290 differ from the row before. The 286 unchanged bytes between them are
    // far more than the five-bit offset holds, so the longer offset form is exercised.
    sparse[3] ^= 1;
    sparse[290] ^= 0xFF;
    rows.push_back(sparse);

    Bytes strip, deltas, seed(width, 0);
    for (const auto& r : rows) {
        // Each row is packed on its own, because TIFF does not allow a PackBits run to cross a row
        // boundary. The delta rows, by contrast, depend on their order: every call leaves its row
        // in the seed for the next.
        Bytes c = packBits(r);
        strip.insert(strip.end(), c.begin(), c.end());
        Bytes d = deltaRow(r, seed);
        deltas.insert(deltas.end(), d.begin(), d.end());
    }
    // The delta rows through the reader.
    std::size_t at = 0;
    // The reader has to start from the same row of zeros as the coder's seed, or the first row
    // would already decode wrongly and carry the error on.
    Bytes back(width, 0);
    for (const auto& r : rows) {
        ASSERT_TRUE(orvia::jobdump::applyDeltaRow(deltas, at, back));
        EXPECT_EQ(back, r);
    }
    // The reader moves this position past each row it takes. Ending exactly at the size shows that
    // no row was read too short or too long.
    EXPECT_EQ(at, deltas.size());

    // A one-strip 8-bit grey TIFF with the PackBits rows.
    fs::path dir = orvia::testing::makeTempDirectory("packbits");
    const std::uint32_t height = std::uint32_t(rows.size());
    Bytes tif{'I', 'I', 42, 0, 8, 0, 0, 0};
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    };
    // The strip follows the 8-byte file header, the 2-byte entry count, nine entries of 12 bytes
    // and the 4-byte offset of a next directory: 122 in all. The number of entries stands here, in
    // the table and in the count written below, and the three must agree.
    const std::uint32_t dataAt = 8 + 2 + 9 * 12 + 4;
    // TIFF wants the entries in ascending order of their tags, so a new one has to go in at its
    // place. The compression value 32773 is the one that makes libtiff decode the strip as
    // PackBits.
    const Entry entries[] = {
        {256, 3, 1, std::uint32_t(width)},
        {257, 3, 1, height},
        {258, 3, 1, 8},
        {259, 3, 1, 32773},
        {262, 3, 1, 1},
        {273, 4, 1, dataAt},
        {277, 3, 1, 1},
        {278, 3, 1, height},
        {279, 4, 1, std::uint32_t(strip.size())},
    };
    auto put16 = [&](std::uint32_t v) {
        tif.push_back(BYTE(v));
        tif.push_back(BYTE(v >> 8));
    };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    put16(9);
    for (const auto& e : entries) {
        put16(e.tag);
        put16(e.type);
        put32(e.count);
        // A 16-bit value occupies the first half of the four-byte value field, and the other half
        // is filled with zeros.
        if (e.type == 3) {
            put16(e.value);
            put16(0);
        } else {
            put32(e.value);
        }
    }
    put32(0);
    // Stops the test if the entry table and the count of nine have drifted apart, since the strip
    // offset in the directory would then point at the wrong byte.
    ASSERT_EQ(tif.size(), dataAt);
    tif.insert(tif.end(), strip.begin(), strip.end());
    {
        // The block closes the stream, so the whole file is on disk before tifftopnm opens it.
        std::ofstream f(dir / "rows.tif", std::ios::binary);
        f.write(reinterpret_cast<const char*>(tif.data()), std::streamsize(tif.size()));
    }
    auto r = orvia::testing::runProgram({"/bin/sh", "-c",
                                         "/usr/bin/tifftopnm " + (dir / "rows.tif").string() +
                                             " > " + (dir / "rows.pgm").string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto pgm = orvia::testing::readPnm(dir / "rows.pgm");
    ASSERT_EQ(pgm.width, width);
    ASSERT_EQ(pgm.height, int(height));
    for (std::size_t y = 0; y < rows.size(); ++y) {
        SCOPED_TRACE(y);
        EXPECT_TRUE(std::equal(rows[y].begin(), rows[y].end(),
                               pgm.samples.begin() + std::ptrdiff_t(y * std::size_t(width))));
    }
}

} // namespace

namespace {

// Every ternary raster operation of a blit onto the device surface, read back by the token
// renderer, against the graphics layer's own blit of the same source, brush and destination
// (grey values, so that each of red, green and blue carries the same bits). The destination is
// put on the page first with a copy, as an image.
TEST(VectorBlt, EveryRasterOperationEqualsTheEngineBlit) {
    // Neither the width of 23 nor the height of 7 fills whole bytes evenly: at one bit a row ends
    // seven bits into its third byte, and at four bits halfway into its twelfth. This brings the
    // row ends and their padding into the comparison.
    constexpr LONG W = 23, H = 7;
    auto grey = [](unsigned v) { return ULONG(v | v << 8 | v << 16); };
    auto destination = [](LONG x, LONG y) { return unsigned((x * 37 + y * 11 + 5) & 0xFF); };
    struct Format {
        const char* name;
        ULONG format;
        unsigned entries;
    } formats[] = {{"1 bit", BMF_1BPP, 2},
                   {"4 bits", BMF_4BPP, 16},
                   {"8 bits", BMF_8BPP, 256},
                   {"24 bits", BMF_24BPP, 0}};
    for (const Format& f : formats) {
        SCOPED_TRACE(f.name);
        HSURF srcH =
            reinterpret_cast<HSURF>(EngCreateBitmap({W, H}, 0, f.format, BMF_TOPDOWN, nullptr));
        SURFOBJ* src = EngLockSurface(srcH);
        ASSERT_NE(src, nullptr);
        std::vector<ULONG> table(f.entries);
        for (unsigned i = 0; i < f.entries; ++i) {
            // The table must not map an index to itself as a grey, or a blit that ignored it would
            // pass unnoticed: index 0 becomes 13 and index 1 becomes 110. As 97 is odd, the 256
            // entries give 256 different greys.
            table[i] = grey(f.entries == 2 ? (i ? 0xFF : 0x00) : (i * 97 + 13) & 0xFF);
        }
        for (LONG y = 0; y < H; ++y) {
            // Rows are stepped by lDelta, not by the width, because bitmap rows are padded.
            BYTE* row = static_cast<BYTE*>(src->pvScan0) + y * src->lDelta;
            for (LONG x = 0; x < W; ++x) {
                unsigned v = unsigned(x * 5 + y * 3);
                switch (f.format) {
                case BMF_1BPP:
                    // Several pixels share a byte here and in the four-bit case, so bits are added
                    // with OR. The leftmost pixel takes the highest bit, or the upper half of the
                    // byte.
                    row[x / 8] = BYTE(row[x / 8] | ((v & 1) << (7 - x % 8)));
                    break;
                case BMF_4BPP:
                    row[x / 2] = BYTE(row[x / 2] | ((v & 15) << (x % 2 ? 0 : 4)));
                    break;
                case BMF_8BPP:
                    row[x] = BYTE(v * 7);
                    break;
                default:
                    row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = BYTE(v * 11);
                }
            }
        }
        XLATEOBJ xlate{};
        xlate.flXlate = XO_TABLE;
        xlate.cEntries = f.entries;
        xlate.pulXlate = table.data();
        // A 24-bit source has no colour table, so both blits get a null translation and take its
        // pixels as colours.
        XLATEOBJ* xo = f.entries ? &xlate : nullptr;

        HSURF backH =
            reinterpret_cast<HSURF>(EngCreateBitmap({W, H}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
        SURFOBJ* back = EngLockSurface(backH);
        for (LONG y = 0; y < H; ++y) {
            for (LONG x = 0; x < W; ++x) {
                BYTE* px = static_cast<BYTE*>(back->pvScan0) + y * back->lDelta + 3 * x;
                px[0] = px[1] = px[2] = BYTE(destination(x, y));
            }
        }
        auto p = openPage();
        SURFOBJ device = deviceSurface(*p, W, H);
        RECTL rect{0, 0, W, H};
        POINTL origin{0, 0};
        BRUSHOBJ brush{grey(0xC6), nullptr, 0};
        int wrong = 0;
        for (int code = 0; code < 256; ++code) {
            SCOPED_TRACE(code);
            // The graphics layer's result.
            HSURF refH = reinterpret_cast<HSURF>(
                EngCreateBitmap({W, H}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
            SURFOBJ* ref = EngLockSurface(refH);
            ASSERT_TRUE(EngCopyBits(ref, back, nullptr, nullptr, &rect, &origin));
            // The same code goes into both bytes of the ROP4, foreground and background, which
            // makes it a plain three-operand operation: 0xCC becomes 0xCCCC, a source copy.
            ASSERT_TRUE(EngBitBlt(ref, src, nullptr, nullptr, xo, &rect, &origin, nullptr, &brush,
                                  &origin, ROP4(code | code << 8)));
            // The device's.
            resetGraphicsState(*p);
            // The destination has to be on the page before the blit, because many of the
            // operations combine the source or brush with what is already there.
            ASSERT_TRUE(vecCopyBits(&device, back, nullptr, nullptr, &rect, &origin));
            ASSERT_TRUE(vecBitBlt(&device, src, nullptr, nullptr, xo, &rect, &origin, nullptr,
                                  &brush, &origin, ROP4(code | code << 8)));
            ASSERT_FALSE(p->flState & STATE_ABORTED);
            Bytes tokens = written(*p);
            std::vector<orvia::jobdump::TokenOp> ops;
            std::size_t at = 0;
            std::string error;
            ASSERT_TRUE(orvia::jobdump::readTokens(tokens, at, 1, ops, error)) << error;
            auto page = orvia::jobdump::renderPage(ops, 1, W, H, 3);
            ASSERT_TRUE(page.error.empty()) << page.error;
            for (LONG y = 0; y < H; ++y) {
                for (LONG x = 0; x < W; ++x) {
                    // One of the three colour bytes is enough, since the source, the brush and the
                    // destination are all grey. The rendered page likewise is read with one byte
                    // per pixel.
                    BYTE want = static_cast<BYTE*>(ref->pvScan0)[y * ref->lDelta + 3 * x];
                    BYTE got = page.pixels[std::size_t(y * W + x)];
                    // The counter grows with every mismatch, but only the first five of a format
                    // are described, because it is declared outside the loop over the codes. The
                    // check after that loop still reports the total.
                    if (want != got && wrong++ < 5) {
                        ADD_FAILURE() << "code " << code << " at " << x << "," << y << ": "
                                      << int(got) << " instead of " << int(want);
                    }
                }
            }
            EngDeleteSurface(refH);
        }
        EXPECT_EQ(wrong, 0);
        EngDeleteSurface(backH);
        EngDeleteSurface(srcH);
    }
}

// A complex clip goes out as its outline and SetClipReplace, once while it stays the same; the
// job reader's renderer then paints only inside it.
TEST(VectorClip, AComplexClipGoesOutAsItsOutlineOnce) {
    constexpr LONG W = 48, H = 40;
    auto p = openPage();
    SURFOBJ device = deviceSurface(*p, W, H);
    // A frame round a hole, and a second clip of two blocks.
    orvia::ddi::EngClip frame;
    // The four rectangles leave a hole from 10, 10 to 34, 30. A driver that sent only the bounds
    // 4, 4, 40, 36 would fill it, and the pixel comparison below would fail.
    frame.rects = {{4, 4, 40, 10}, {4, 10, 10, 30}, {34, 10, 40, 30}, {4, 30, 40, 36}};
    frame.co = CLIPOBJ{7, {4, 4, 40, 36}, DC_COMPLEX, FC_RECT, TC_RECTANGLES, 0};
    orvia::ddi::EngClip blocks;
    blocks.rects = {{0, 0, 8, 8}, {20, 20, 30, 30}};
    // The first member, iUniq, is what the DDI offers a driver to recognise a clip it has seen.
    // The clips here carry 7, 8 and 9, and a further one needs a number of its own.
    blocks.co = CLIPOBJ{8, {0, 0, 30, 30}, DC_COMPLEX, FC_RECT, TC_RECTANGLES, 0};
    BRUSHOBJ black{0, nullptr, 0};
    std::vector<orvia::jobdump::TokenOp> ops;
    // Fills the whole page in black through the given clip, so that the clip alone shapes the
    // result. The tokens of the call are counted by themselves, outlines sent (0x62) and paints
    // (0x86), and then appended to ops, because a later call may rely on a clip that only an
    // earlier one sent.
    auto fill = [&](orvia::ddi::EngClip& clip) {
        PATHOBJ* all = polyline({{0, 0}, {W, 0}, {W, H}, {0, H}}, true);
        EXPECT_EQ(vecFillPath(&device, all, &clip.co, &black, nullptr, MIX_COPYPEN, FP_WINDINGMODE),
                  TRUE);
        EngDeletePath(all);
        Bytes tokens = written(*p);
        std::vector<orvia::jobdump::TokenOp> call;
        std::size_t at = 0;
        std::string error;
        EXPECT_TRUE(orvia::jobdump::readTokens(tokens, at, 1, call, error)) << error;
        ops.insert(ops.end(), call.begin(), call.end());
        auto count = [&](std::uint8_t code) {
            return std::count_if(call.begin(), call.end(),
                                 [&](const auto& op) { return op.code == code; });
        };
        return std::pair{count(0x62), count(0x86)};
    };
    EXPECT_EQ(fill(frame), std::pair(1L, 1L)) << "outline sent, one paint";
    EXPECT_EQ(fill(frame), std::pair(0L, 1L)) << "the same clip is not sent again";
    auto page = orvia::jobdump::renderPage(ops, 1, W, H, 3);
    ASSERT_TRUE(page.error.empty()) << page.error;
    auto inside = [](const std::vector<RECTL>& rects, LONG x, LONG y) {
        return std::any_of(rects.begin(), rects.end(), [&](const RECTL& r) {
            // Left and top belong to a rectangle, right and bottom do not, as usual for a RECTL.
            // An inclusive test would report a false mismatch along the edges.
            return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        });
    };
    int wrong = 0;
    for (LONG y = 0; y < H; ++y) {
        for (LONG x = 0; x < W; ++x) {
            bool black = page.pixels[std::size_t(y * W + x)] == 0;
            if (black != inside(frame.rects, x, y) && wrong++ < 5) {
                ADD_FAILURE() << "frame at " << x << "," << y;
            }
        }
    }
    EXPECT_EQ(fill(blocks), std::pair(1L, 1L)) << "another clip is sent";
    // A clip rectangle afterwards replaces the outline on the device and in the renderer.
    orvia::ddi::EngClip box;
    // For DC_RECT the bounds say everything, so the list of rectangles stays empty. The rectangle
    // does not go out as an outline, hence the expected count of zero next to one paint.
    box.co = CLIPOBJ{9, {40, 0, 48, 4}, DC_RECT, FC_RECT, TC_RECTANGLES, 0};
    EXPECT_EQ(fill(box), std::pair(0L, 1L));
    // The blocks were the last outline sent, but the rectangle has replaced them on the device
    // since. Remembering the last outline alone would wrongly skip this one.
    EXPECT_EQ(fill(blocks), std::pair(1L, 1L)) << "sent again after the rectangle";
    page = orvia::jobdump::renderPage(ops, 1, W, H, 3);
    ASSERT_TRUE(page.error.empty()) << page.error;
    EXPECT_EQ(page.pixels[std::size_t(2 * W + 44)], 0) << "inside the rectangle";
    // This point also lies in the frame's hole, so it can be black only through the blocks. The
    // point 12, 12 is in the hole and outside both blocks, and must have stayed white through all
    // five fills.
    EXPECT_EQ(page.pixels[std::size_t(25 * W + 25)], 0) << "inside a block";
    EXPECT_EQ(page.pixels[std::size_t(12 * W + 12)], 255) << "in the frame's hole";
}

} // namespace

namespace {

// The length goes into the low byte of a 16-bit count and the high byte is fixed at 0, so names
// must stay below 256 characters.
Bytes fontName(const std::string& name) {
    Bytes b{0xC8, 0xC1, BYTE(name.size()), 0};
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0xF8);
    b.push_back(0xA8);
    return b;
}

orvia::rendercore::TextContext bitmapContext(const std::string& face, unsigned glyphs,
                                             std::uint64_t realization) {
    orvia::rendercore::TextContext tc;
    tc.mode = 2;
    tc.trueType = true;
    tc.faceName = face;
    tc.glyphCount = glyphs;
    // The slot tests give all their fonts the face F and tell them apart by this number alone. A
    // second context with the same face and number is expected to find the existing record.
    tc.realization = realization;
    return tc;
}

TEST(VectorText, RunsWriteCodesAndAdvancesInTheirSmallestForm) {
    struct Case {
        const char* name;
        // One code above 255 widens the whole list: with 0x141 in the run, 0x42 is also expected
        // in two bytes.
        std::vector<unsigned> codes;
        // These are absolute positions, and the advances are their differences: 100, 130, 160 give
        // 30, 30 and a final 0, so the list is as long as the codes. Advances that are zero
        // throughout one direction are left out, and a single glyph has none at all.
        std::vector<POINTL> positions;
        Bytes want;
    } cases[] = {
        {"three glyphs, advances of 30",
         {0x41, 0x42, 0x43},
         {{100, 200}, {130, 200}, {160, 200}},
         {0xD3, 100,  0,    200,  0,    0xF8, 0x4C, 0x6B, 0xC8, 0xC1, 3,    0,    0x41, 0x42,
          0x43, 0xF8, 0xAB, 0xC8, 0xC1, 3,    0,    30,   30,   0,    0xF8, 0xAF, 0xA8}},
        {"a negative advance and a wide code",
         {0x141, 0x42},
         {{10, 20}, {5, 20}},
         {0xD3, 10,   0,    20,   0,    0xF8, 0x4C, 0x6B, 0xC9, 0xC1, 2, 0,    0x41, 0x01, 0x42,
          0,    0xF8, 0xAB, 0xCB, 0xC1, 2,    0,    0xFB, 0xFF, 0,    0, 0xF8, 0xAF, 0xA8}},
        {"one glyph at a negative x", {7}, {{-3, 40}}, {0xD3, 0,    0,    0,  0, 0xF8, 0x4C, 0x6B,
                                                        0xD3, 0xFD, 0xFF, 40, 0, 0xF8, 0x4C, 0x6B,
                                                        0xC8, 0xC1, 1,    0,  7, 0xF8, 0xAB, 0xA8}},
        {"vertical advances only",
         {1, 2},
         {{0, 0}, {0, 300}},
         {0xD3, 0,    0,    0,    0, 0xF8, 0x4C, 0x6B, 0xC8, 0xC1, 2,    0,    1,   2,
          0xF8, 0xAB, 0xC9, 0xC1, 2, 0,    0x2C, 0x01, 0,    0,    0xF8, 0xB0, 0xA8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = openPage();
        ASSERT_TRUE(writeTextRun(*p, c.codes, c.positions));
        EXPECT_EQ(written(*p), c.want);
    }
}

TEST(FontDownload, BitmapFontHeaderAtTheDeviceResolution) {
    auto p = openPage();
    auto tc = bitmapContext("Arial", 200, 1);
    ASSERT_TRUE(downloadFontHeader(*p, tc, 5));
    Bytes want = fontName("NArial:0");
    // The numbers inside the font header are big-endian, unlike those of the commands around it:
    // 0, 0xC8 is the glyph count 200, and 2, 0x58, given twice, is the 600 of dmPrintQuality.
    Bytes rest{0xC0, 0, 0xF8, 0xA9, 0x4F, 0xC1, 0x18, 0,    0xF8, 0xA7, 0x50, 0xFA, 0x18, 0,
               0,    0, 0,    0,    0,    0,    0xFE, 0,    0,    0xC8, 0x42, 0x52, 0,    0,
               0,    4, 2,    0x58, 2,    0x58, 0xFF, 0xFF, 0,    0,    0,    0,    0x51};
    want.insert(want.end(), rest.begin(), rest.end());
    EXPECT_EQ(written(*p), want);
    // The same font again: nothing more.
    auto again = bitmapContext("Arial", 200, 1);
    ASSERT_TRUE(downloadFontHeader(*p, again, 5));
    // The second context is a separate object, yet it must end up pointing at the record made for
    // the first. That shared record is what keeps the header from being sent twice.
    EXPECT_EQ(again.record, tc.record);
    EXPECT_TRUE(written(*p).empty());
}

TEST(FontDownload, GlyphCountsTheHeaderCannotHoldAreRefused) {
    // The count has to fit 16 bits and must not be zero. A refusal leaves no trace, neither bytes
    // in the output nor a record in the context, while 65535, tried below, is the largest count
    // accepted.
    for (unsigned glyphs : {0u, 65536u, 70000u}) {
        SCOPED_TRACE(glyphs);
        auto p = openPage();
        auto tc = bitmapContext("Big", glyphs, 9);
        EXPECT_FALSE(downloadFontHeader(*p, tc, 1));
        EXPECT_TRUE(written(*p).empty());
        EXPECT_EQ(tc.record, nullptr);
    }
    auto p = openPage();
    auto tc = bitmapContext("Big", 65535, 9);
    EXPECT_TRUE(downloadFontHeader(*p, tc, 1));
}

// With every slot taken, the font used longest ago leaves the device (then the one with the
// fewest glyphs, then the lowest id); with 30 slots a bitmap font is sent afresh once its glyphs
// would pass 1,024.
TEST(FontDownload, FullSlotTablesAndTheBitmapRefresh) {
    for (DWORD caps : {0u, 0x20u}) {
        SCOPED_TRACE(caps);
        auto p = openPage();
        p->flFontCaps = caps;
        const unsigned slots = caps ? 30 : 3;
        std::vector<orvia::rendercore::TextContext> fonts;
        for (unsigned i = 0; i < slots; ++i) {
            // Fonts with an even index are last used on page 1, the others on page 2. Fonts 0 and
            // 2 therefore tie on the page and were downloaded alike, so the lowest id has to
            // decide, and it picks font 0.
            p->cPagesStarted = 1 + i % 2; // every second font was used on a later page
            fonts.push_back(bitmapContext("F", 10, 100 + i));
            ASSERT_TRUE(downloadFontHeader(*p, fonts.back(), 1));
        }
        // Throws away the headers of the first fonts, so the searches below can match only what
        // the extra font causes.
        written(*p);
        p->cPagesStarted = 5;
        auto extra = bitmapContext("F", 10, 999);
        ASSERT_TRUE(downloadFontHeader(*p, extra, 1));
        Bytes out = written(*p);
        // The first font (page 1, id 0) is removed before the new header.
        Bytes removal = fontName("NF:0");
        removal.push_back(0x55);
        // Ids keep counting up and a freed one is not taken again at once: with three slots the
        // fourth font is named NF:3, although id 0 has just left the device.
        Bytes header = fontName("NF:" + std::to_string(slots));
        auto at = std::search(out.begin(), out.end(), removal.begin(), removal.end());
        auto headerAt = std::search(out.begin(), out.end(), header.begin(), header.end());
        EXPECT_NE(at, out.end());
        // In the stream the new header's name stands ahead of the removal. This line also proves
        // that the header was found, since a failed search would return the end of the output.
        EXPECT_LT(headerAt, at);
        // The record outlives its font on the device and is only marked as gone, so a context that
        // still points at it stays readable. A lookup no longer returns it.
        EXPECT_FALSE(fonts[0].record->onDevice);
        EXPECT_EQ(orvia::rendercore::findDownloadFont(*p, fonts[0]), nullptr);
        EXPECT_NE(orvia::rendercore::findDownloadFont(*p, fonts[1]), nullptr);
        // A font that reaches 1,024 glyphs.
        extra.record->glyphs = 1000;
        auto more = bitmapContext("F", 10, 999);
        // The last argument counts the glyphs about to be added: 1000 + 30 passes 1,024. With 30
        // slots this must give a new record and remove the old name; with three slots the font
        // keeps its record however many glyphs it has.
        ASSERT_TRUE(downloadFontHeader(*p, more, 30));
        if (caps) {
            EXPECT_NE(more.record, extra.record);
            Bytes gone = fontName("NF:" + std::to_string(slots));
            gone.push_back(0x55);
            Bytes o = written(*p);
            EXPECT_NE(std::search(o.begin(), o.end(), gone.begin(), gone.end()), o.end());
        } else {
            EXPECT_EQ(more.record, extra.record);
        }
    }
}

// A file that cannot be opened yields an empty vector, not an error, so the caller has to check
// for that.
Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}

// Two faces in one collection file: each face's table offsets moved by where it now starts.
Bytes collectionOf(const std::vector<Bytes>& faces) {
    auto be32at = [](const Bytes& d, std::size_t at) {
        return std::uint32_t(d[at]) << 24 | std::uint32_t(d[at + 1]) << 16 |
               std::uint32_t(d[at + 2]) << 8 | d[at + 3];
    };
    Bytes out{'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, BYTE(faces.size())};
    // The faces begin after the 12-byte header and one 4-byte offset per face, which puts the
    // first of two at 20. Each start is rounded up to a multiple of four, and the padding added
    // below must follow the same rounding or the later starts would be wrong.
    std::size_t base = 12 + 4 * faces.size();
    std::vector<std::size_t> starts;
    for (const Bytes& f : faces) {
        starts.push_back(base);
        base += (f.size() + 3) & ~std::size_t(3);
    }
    for (std::size_t s : starts) {
        for (int k = 3; k >= 0; --k) {
            out.push_back(BYTE(s >> (8 * k)));
        }
    }
    for (std::size_t i = 0; i < faces.size(); ++i) {
        Bytes f = faces[i];
        unsigned n = unsigned(f[4] << 8 | f[5]);
        for (unsigned t = 0; t < n; ++t) {
            std::size_t rec = 12 + std::size_t(t) * 16 + 8;
            // Table offsets in a collection count from the start of the file, not of the face, so
            // every record is moved by the face's start. A record is 16 bytes long after a 12-byte
            // directory header and holds its offset at byte 8.
            std::uint32_t off = be32at(f, rec) + std::uint32_t(starts[i]);
            for (int k = 0; k < 4; ++k) {
                f[rec + std::size_t(k)] = BYTE(off >> (8 * (3 - k)));
            }
        }
        f.resize((f.size() + 3) & ~std::size_t(3), 0);
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

TEST(TrueTypeFile, CollectionFaceAndTablesBeyondTheFile) {
    const fs::path dir = "/usr/share/fonts/truetype/dejavu";
    Bytes regular = readFile(dir / "DejaVuSans.ttf"), bold = readFile(dir / "DejaVuSans-Bold.ttf");
    ASSERT_FALSE(regular.empty());
    ASSERT_FALSE(bold.empty());
    Bytes ttc = collectionOf({regular, bold});
    TrueTypeFile boldFace, alone;
    ASSERT_TRUE(alone.open(bold));
    auto os2 = alone.table("OS/2");
    ASSERT_GE(os2.size(), 42u);
    std::uint8_t panose[10];
    // The ten PANOSE bytes stand at offset 32 of the OS/2 table, hence the size check for 42. They
    // come from the bold font alone and are what selectCollectionFace uses to find it as face 1.
    std::copy(os2.begin() + 32, os2.begin() + 42, panose);
    EXPECT_EQ(TrueTypeFile::faceCount(ttc), 2u);
    EXPECT_EQ(TrueTypeFile::selectCollectionFace(ttc, panose, 0), 1u);
    ASSERT_TRUE(boldFace.open(ttc, 1));
    auto a = boldFace.table("head"), b = alone.table("head");
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));
    // The font header's segment for the collection's face carries that face's tables.
    for (bool classOne : {false, true}) {
        Bytes gt = orvia::rendercore::trueTypeSegment(boldFace, classOne);
        auto head = alone.table("head"), hmtx = alone.table("hmtx");
        EXPECT_NE(std::search(gt.begin(), gt.end(), head.begin(), head.end()), gt.end());
        EXPECT_EQ(std::search(gt.begin(), gt.end(), hmtx.begin(), hmtx.end()) != gt.end(),
                  !classOne);
        EXPECT_EQ(gt[5], classOne ? 6 : 8); // gdir, cvt, fpgm, head, (hhea, hmtx,) maxp, prep
    }
    // A table record that reaches beyond the file refuses the face.
    Bytes cut = regular;
    // The table directory at the front survives the cut, so the refusal has to come from comparing
    // its records with the shortened size.
    cut.resize(cut.size() / 2);
    TrueTypeFile broken;
    EXPECT_FALSE(broken.open(cut));
    Bytes tooFar = regular;
    // This is the highest byte of a big-endian length, so the table now claims about two thousand
    // million bytes while its offset remains valid.
    tooFar[12 + 12] = 0x7F; // the first table's length
    EXPECT_FALSE(broken.open(tooFar));
    // The header promises nine faces, but the data ends before their offsets, so face 3 must be
    // refused without reading past the end.
    EXPECT_FALSE(broken.open(Bytes{'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 9}, 3));
    // A glyph id beyond the count has no glyph; the cmap finds the face's glyph of 'A'.
    EXPECT_FALSE(alone.glyph(alone.glyphCount()).has_value());
    auto a1 = alone.cmapLookup('A');
    ASSERT_TRUE(a1.has_value());
    EXPECT_TRUE(alone.glyph(*a1).has_value());
}

} // namespace
