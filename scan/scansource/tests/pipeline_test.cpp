// The line procedures, the line queue and the pipeline's assembly, driven directly: the
// worked examples of the procedures as tables, and the stages a request builds.
#include "scan/scansource/image_if.h"
#include "scan/scansource/line_procs.h"
#include "scan/scansource/line_queue.h"
#include "scan/scansource/pattern_if.h"
#include "scan/scansource/tests/quiet_image_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <thread>
#include <vector>

using namespace orvia::scan;

namespace {

using TestHost = orvia::scantest::QuietImageHost;

// Checks the image pipeline from its smallest part upwards: single line procedures on tiny
// buffers, the queue that hands lines between threads, whole scans on the pattern device, and the
// bitmaps built for the preview. The line procedure tests fill a pair of LINEPROC_IO descriptors
// and pass them to run, which supplies the buffers and a fresh CTwainImageIF. The pipeline tests
// follow the order a scan needs: PrepareScan, StartScan, ReadLine for each row, EndScan. There the
// request lives in the host, so host and device work from the same values.
struct Stage {
    TestHost host;
    // Must stay below host: members are constructed in declaration order, and this constructor is
    // given host.
    CTwainImageIF imageIF{host, "test"};
    LINEPROC_IO in{};
    LINEPROC_IO out{};
};

// Both descriptors and the input come by value, so a test can reuse its own for the next call: the
// advanced line counter and the buffer pointers stay in the copies. That also lets one descriptor
// serve as input and output, as the negative procedures' checks do.
std::vector<BYTE> run(LINEPROC proc, LINEPROC_IO in, LINEPROC_IO out, std::vector<BYTE> input,
                      size_t outBytes) {
    Stage s;
    // The 0xAA start value makes a byte the procedure fails to write show up in the comparison,
    // since it differs from both fills, 0xFF and 0.
    std::vector<BYTE> output(outBytes, 0xAA);
    in.buffer = input.data();
    out.buffer = output.data();
    // The destination descriptor comes first, then the source. A result of 0 means success.
    EXPECT_EQ(proc(&out, &in, &s.imageIF), 0);
    // The procedure itself advances the source's counter, by one for each line it handles, and the
    // count starts at zero in the tests' cleared descriptors.
    EXPECT_EQ(in.lineCounter, 1u);
    return output;
}

// Values wrap at 256 through the BYTE cast. With step 1 and at most 256 pixels each value equals
// its own index, so an expected line shows directly which source pixels were taken.
std::vector<BYTE> ramp(size_t n, int step = 1) {
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; ++i) {
        v[i] = BYTE(i * step);
    }
    return v;
}

// A window of outWidth pixels is taken from the input line, and what the input can't supply is
// filled with 0xFF. A negative shift moves the image right: -5 gives five fill pixels, then pixels
// 0 to 2. Mode 1 aligns right, so 24 pixels into 8 start at 24 - 8 = 16. Mode 2 with offset 4
// leaves 10 - 4 = 6 pixels and two of fill.
TEST(LineProcedures, CopyWindows) {
    struct Case {
        const char* name;
        LONG shift;
        WORD mode;
        WORD offset;
        DWORD inWidth;
        DWORD outWidth;
        std::vector<BYTE> expect;
    };
    const Case cases[] = {
        {"shift -5 fills five pixels first",
         -5,
         0,
         0,
         10,
         8,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 2}},
        {"shift 3 skips three pixels", 3, 0, 0, 10, 8, {3, 4, 5, 6, 7, 0xFF, 0xFF, 0xFF}},
        {"mode 1 takes the line's right end", 0, 1, 0, 24, 8, {16, 17, 18, 19, 20, 21, 22, 23}},
        {"mode 2 starts at the offset", 0, 2, 4, 10, 8, {4, 5, 6, 7, 8, 9, 0xFF, 0xFF}},
        {"a short input leaves fill", 0, 0, 0, 5, 8, {0, 1, 2, 3, 4, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LINEPROC_IO in{}, out{};
        in.width = c.inWidth;
        in.shift = c.shift;
        in.alignMode = c.mode;
        in.alignOffset = c.offset;
        out.width = c.outWidth;
        EXPECT_EQ(run(CopyGrayLine, in, out, ramp(c.inWidth), c.outWidth), c.expect);
    }
}

TEST(LineProcedures, ColourOrderAndMirror) {
    LINEPROC_IO in{}, out{};
    in.width = out.width = 2;
    in.channelOrder = kChannelOrders[0];
    out.channelOrder = kChannelOrders[5];
    std::vector<BYTE> rgb = {1, 2, 3, 4, 5, 6};
    // Orders 0 and 5 are each other's reverse, so the bytes swap within each pixel while the
    // pixels keep their places.
    EXPECT_EQ(run(CopyColorLine, in, out, rgb, 6), (std::vector<BYTE>{3, 2, 1, 6, 5, 4}));
    // Mirroring swaps whole pixels, giving 4 5 6 1 2 3; the reversed channel order then turns each
    // one round, which together reverses all six bytes.
    EXPECT_EQ(run(MirrorColorLine, in, out, rgb, 6), (std::vector<BYTE>{6, 5, 4, 3, 2, 1}));
    out.channelOrder = kChannelOrders[0];
    EXPECT_EQ(run(CopyColorLine, in, out, rgb, 6), rgb);
    LINEPROC_IO gin{}, gout{};
    gin.width = 6;
    gout.width = 6;
    gin.shift = -2;
    // The shift applies to the mirrored line: two fill pixels, then 5 4 3 2, and the last two
    // mirrored pixels fall off the end.
    EXPECT_EQ(run(MirrorGrayLine, gin, gout, ramp(6), 6),
              (std::vector<BYTE>{0xFF, 0xFF, 5, 4, 3, 2}));
}

TEST(LineProcedures, MonoLines) {
    // 13 pixels: 2 bytes; the 3 spare bits take the fill value (white, or 0 when negative).
    LINEPROC_IO in{}, out{};
    in.width = out.width = 13;
    EXPECT_EQ(run(CopyMonoLine, in, out, {0x00, 0x00}, 2), (std::vector<BYTE>{0x00, 0x07}));
    in.negative = 1;
    EXPECT_EQ(run(CopyMonoLine, in, out, {0xFF, 0xFF}, 2), (std::vector<BYTE>{0xFF, 0xF8}));
    in.negative = 0;
    in.shift = 4;
    // Dropping 4 of the 13 pixels leaves 1111 0000 0. Four white pixels fill the window and three
    // white bits the spare places, so the second byte is 0 1111 111, or 0x7F.
    EXPECT_EQ(run(CopyMonoLine, in, out, {0x0F, 0x00}, 2), (std::vector<BYTE>{0xF0, 0x7F}));
    in.shift = 0;
    // Pixel 0 moves to pixel 12, which is bit 0x08 of the second byte; the three spare bits add
    // 0x07.
    EXPECT_EQ(run(MirrorMonoLine, in, out, {0x80, 0x00}, 2), (std::vector<BYTE>{0x00, 0x0F}));
    // Thresholds: the scan parameters' value, 0 meaning 170; spare bits 0.
    LINEPROC_IO g{}, m{};
    g.width = m.width = 13;
    std::vector<BYTE> grey = {170, 169, 0, 255, 171, 0, 0, 0, 0, 0, 0, 0, 200};
    // The comparison includes the threshold itself: 170 becomes 1 and 169 becomes 0. The first
    // eight pixels give 1001 1000, and the 200 in pixel 12 sets 0x08 in the second byte.
    EXPECT_EQ(run(BitReduceMonoLine, g, m, grey, 2), (std::vector<BYTE>{0x98, 0x08}));
    // Whole bytes are inverted, spare bits included: 0x08 becomes 0xF7, not 0xF0.
    EXPECT_EQ(run(NegativeMonoLine, m, m, {0x98, 0x08}, 2), (std::vector<BYTE>{0x67, 0xF7}));
    EXPECT_EQ(run(NegativeGrayLine, g, g, grey, 13)[0], 85);
}

// The line is shifted in place by drop bits, across byte borders, and the freed bits at the end
// become 1, or 0 when negative. Dropping 12 of 0x1234 leaves the digit 4 followed by twelve 1
// bits. A drop beyond the width, 9 of 8, must leave only fill.
TEST(LineProcedures, ShiftBitsLeft) {
    struct Case {
        DWORD width, drop;
        WORD negative;
        std::vector<BYTE> in, out;
    };
    const Case cases[] = {
        {16, 8, 0, {0x12, 0x34}, {0x34, 0xFF}},
        {16, 4, 0, {0x12, 0x34}, {0x23, 0x4F}},
        {16, 4, 1, {0x12, 0x34}, {0x23, 0x40}},
        {16, 12, 0, {0x12, 0x34}, {0x4F, 0xFF}},
        {8, 9, 0, {0x12}, {0xFF}},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> line = c.in;
        ShiftBitsLeft(line.data(), c.width, c.drop, c.negative);
        EXPECT_EQ(line, c.out) << c.width << " " << c.drop;
    }
}

TEST(LineProcedures, WidthResizing) {
    // 100 -> 200: the ends are copies, pixel 1 mixes 0 and 1 with t = 99/199 on pixel 1.
    std::vector<BYTE> in(100);
    for (int i = 0; i < 100; ++i) {
        in[i] = BYTE(i * 2);
    }
    std::vector<BYTE> out(200, 0);
    InterpolateLine(out.data(), in.data(), 200, 100, 1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[199], 198);
    float t = 99.0f / 199.0f;
    // Output pixel i lies at input position i x 99/199, so the first and last pixels of both lines
    // coincide. For i = 1 that is 0.497 of the way from 0 to 2: 0.995, plus 0.5 for rounding, cut
    // to 1.
    EXPECT_EQ(out[1], BYTE(0 * (1 - t) + 2 * t + 0.5f));
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[2], BYTE(2.0f * (2 * 99.0f / 199.0f - 0) + 0.5f)); // between 0 and 2: 2 x 0.995
    // One pixel to one pixel: that pixel, nothing after it.
    BYTE one[2] = {0, 0x5A};
    BYTE src = 77;
    InterpolateLine(one, &src, 1, 1, 1);
    EXPECT_EQ(one[0], 77);
    // The second byte is a sentinel that catches a write past the single output pixel.
    EXPECT_EQ(one[1], 0x5A);
    // 200 -> 100: white stays white; a ramp becomes the tent-weighted means.
    std::vector<BYTE> white(200, 255), half(100, 0);
    ReduceLine(half.data(), white.data(), 100, 200, 1);
    EXPECT_EQ(half, std::vector<BYTE>(100, 255));
    std::vector<BYTE> r = ramp(200);
    ReduceLine(half.data(), r.data(), 100, 200, 1);
    EXPECT_EQ(half[0], 0);    // window {0}
    EXPECT_EQ(half[99], 199); // window {199}
    for (int i = 1; i < 99; ++i) {
        // Input pixel i x 199/99 is the centre of output pixel i, and on a ramp the value there
        // equals the position. The tolerance of 1 leaves room for rounding.
        EXPECT_NEAR(half[i], i * 199.0 / 99.0, 1.0) << i;
    }
}

TEST(LineProcedures, DibHeaderAndPalette) {
    BITMAPINFOHEADER h{};
    BuildDibHeader(&h, 1700, 2200, 24, 200.0f, 300.0f);
    EXPECT_EQ(h.biSize, 40u);
    // 1700 pixels of 3 bytes make 5100, already a multiple of 4, so this row has no padding.
    EXPECT_EQ(h.biSizeImage, 5100u * 2200);
    // Dots per inch become pixels per metre: 200 / 0.0254 = 7874.
    EXPECT_EQ(h.biXPelsPerMeter, 7874);
    EXPECT_EQ(h.biYPelsPerMeter, 11811);
    EXPECT_EQ(h.biClrUsed, 0u);
    BuildDibHeader(&h, 13, 2, 1, 200.0f, 200.0f);
    // 13 bits need 2 bytes, padded to the 4-byte row of a DIB, times 2 rows.
    EXPECT_EQ(h.biSizeImage, 8u);
    EXPECT_EQ(h.biClrUsed, 2u);
    RGBQUAD pal[256];
    BuildDibPalette(pal, 2, TWPT_BW, 0);
    EXPECT_EQ(pal[0].rgbRed, 0);
    EXPECT_EQ(pal[1].rgbRed, 255);
    BuildDibPalette(pal, 2, TWPT_BW, 1);
    EXPECT_EQ(pal[0].rgbGreen, 255);
    EXPECT_EQ(pal[1].rgbGreen, 0);
    BuildDibPalette(pal, 256, TWPT_GRAY, 0);
    EXPECT_EQ(pal[77].rgbBlue, 77);
}

// MonoBoxIndex takes the pixels in a box and how many of them are white. The exact values matter
// because no single rounding yields them: half white is 128 for a box of 2 but 127 for a box of
// 20.
TEST(PreviewReductions, MonoBoxesAndGrey) {
    // Rows of the table: falling from 255 (all black) to 0 (all white).
    EXPECT_EQ(MonoBoxIndex(1, 0), 255);
    EXPECT_EQ(MonoBoxIndex(1, 1), 0);
    EXPECT_EQ(MonoBoxIndex(2, 1), 128);
    EXPECT_EQ(MonoBoxIndex(3, 1), 170);
    EXPECT_EQ(MonoBoxIndex(3, 2), 85);
    EXPECT_EQ(MonoBoxIndex(4, 1), 192);
    EXPECT_EQ(MonoBoxIndex(4, 3), 64);
    EXPECT_EQ(MonoBoxIndex(8, 1), 223);
    EXPECT_EQ(MonoBoxIndex(8, 8), 0);
    EXPECT_EQ(MonoBoxIndex(20, 0), 255);
    EXPECT_EQ(MonoBoxIndex(20, 20), 0);
    EXPECT_EQ(MonoBoxIndex(20, 10), 127);
    // A 1-bit 16 x 4 image, left half white, to 4 x 2: 4 x 2 boxes.
    BITMAPINFOHEADER src{}, dst{};
    BuildDibHeader(&src, 16, 4, 1, 0, 0);
    BuildDibHeader(&dst, 4, 2, 8, 0, 0);
    // 16 pixels take 2 bytes, but DIB rows are padded to 4, so each row starts 4 bytes after the
    // last.
    std::vector<BYTE> bits(4 * 4, 0);
    for (int row = 0; row < 4; ++row) {
        bits[row * 4] = 0xFF;
    }
    std::vector<BYTE> out(4 * 2, 0x11);
    ASSERT_TRUE(ReduceMonoImage(&src, bits.data(), &dst, out.data()));
    // White boxes give 0 and black ones 255, the reverse of grey values; the preview's inverted
    // palette turns them back.
    EXPECT_EQ(out, (std::vector<BYTE>{0, 0, 255, 255, 0, 0, 255, 255}));
    // Grey 4 x 2 to 2 x 1: box means.
    BuildDibHeader(&src, 4, 2, 8, 0, 0);
    BuildDibHeader(&dst, 2, 1, 8, 0, 0);
    std::vector<BYTE> grey = {10, 20, 30, 40, 50, 60, 70, 80};
    std::vector<BYTE> g(4, 0);
    ASSERT_TRUE(ReduceGrayImage(&src, grey.data(), &dst, g.data()));
    // The left 2 x 2 box holds 10, 20, 50 and 60, a mean of 35. The output row is padded to 4
    // bytes, hence the size of g.
    EXPECT_EQ(g[0], 35);
    EXPECT_EQ(g[1], 55);
}

// An index names a line by its place since the last reset, not by its place in the list, so it
// stays valid while earlier lines are removed. RemoveLine hands the buffer to the caller, who
// frees it with delete[]; GetLine only lends it.
TEST(LineQueue, IndexesCountTheRemovedLines) {
    CLineQueue q;
    for (int i = 0; i < 7; ++i) {
        q.AddLine(new BYTE[1]{BYTE(i)});
    }
    for (int i = 0; i < 3; ++i) {
        delete[] q.RemoveLine();
    }
    EXPECT_EQ(q.GetRemovedCount(), 3u);
    EXPECT_EQ(q.GetCount(), 4u);
    ASSERT_NE(q.GetLine(5), nullptr);
    EXPECT_EQ(q.GetLine(5)[0], 5); // the third line in the list
    EXPECT_EQ(q.GetLine(2), nullptr);
    EXPECT_EQ(q.GetLine(7), nullptr);
    delete[] q.RemoveLine();
    q.AddLine(new BYTE[1]{7});
    q.AddLine(new BYTE[1]{8});
    q.AddLine(new BYTE[1]{9});
    q.AddLine(new BYTE[1]{10});
    // 4 removed and 7 in the list: line 10 is there.
    EXPECT_TRUE(q.WaitForLineIndex(10, 0));
    EXPECT_FALSE(q.WaitForLineIndex(11, 20));
    q.Reset();
    EXPECT_EQ(q.GetRemovedCount(), 0u);
    EXPECT_EQ(q.GetLine(0), nullptr);
}

// A consumer waiting without a limit must return null once the end is signalled on an empty queue,
// or it would hang. The start time is taken before the thread exists, so the 50 ms lower bound
// holds however the threads are scheduled.
TEST(LineQueue, TheEndWakesAWaitingConsumer) {
    CLineQueue q;
    auto started = std::chrono::steady_clock::now();
    std::thread producer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        q.SignalEnd();
    });
    int pumps = 0;
    // The callback runs while the wait lasts, so the waiting thread can do other work meanwhile.
    EXPECT_EQ(q.WaitForLine(INFINITE, [&] { ++pumps; }), nullptr);
    producer.join();
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(50));
    EXPECT_GT(pumps, 0);
    // Lines before the end are still handed out.
    q.Reset();
    q.AddLine(new BYTE[1]{42});
    q.SignalEnd();
    ASSERT_NE(q.WaitForLine(INFINITE), nullptr);
    EXPECT_TRUE(q.WaitForEnd(0));
}

// The stages a request builds on the pattern device.
struct PipelineCase {
    const char* name;
    const char* device;
    WORD pixelType;
    WORD reduction;
    float dpi;
    // The result expected from StartScan; the stage count below is compared only when this is
    // TRUE.
    BOOL starts;
    int stages;
};

TEST(Pipeline, StagesByRequest) {
    const PipelineCase cases[] = {
        {"device resolution and kind: read and copy", "dpi=300", TWPT_RGB, 0, 300, TRUE, 2},
        {"1200 colour on a 600 device: both expansions", "dpi=600", TWPT_RGB, 0, 1200, TRUE, 4},
        {"grey reduced from 300 to 250", "dpi=300", TWPT_GRAY, 0, 250, TRUE, 4},
        {"thresholded mono resized scans grey", "dpi=600", TWPT_BW, TWBR_THRESHOLD, 1200, TRUE, 5},
        {"diffused mono cannot be resized", "dpi=600", TWPT_BW, TWBR_DIFFUSION, 1200, FALSE, 0},
        {"a negative device adds the inversion", "dpi=300,negative=1", TWPT_GRAY, 0, 300, TRUE, 3},
    };
    for (const PipelineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the device is constructed, so the settings are in place whenever it reads
        // them.
        setenv("ORVIA_SCAN_PATTERN", c.device, 1);
        TestHost host;
        CTwImgIFPattern device(host, "pattern", 0);
        TWIF_IMAGEPARAM& r = host.request;
        r.xRes = r.yRes = c.dpi;
        r.frameRight = 0.5f;
        r.frameBottom = 0.25f;
        // Adding 0.5 rounds to the nearest pixel: a length of 0.25 inch at 250 dpi is 62.5 and
        // becomes 63.
        r.imageWidth = DWORD(0.5f * c.dpi + 0.5f);
        r.imageLength = DWORD(0.25f * c.dpi + 0.5f);
        r.pixelType = c.pixelType;
        r.bitDepthReduction = c.reduction;
        r.bitsPerPixel = c.pixelType == TWPT_RGB ? 24 : c.pixelType == TWPT_GRAY ? 8 : 1;
        r.bytesPerLine = DibRowBytes(r.imageWidth, r.bitsPerPixel);
        ASSERT_TRUE(device.PrepareScan(r, 1, FALSE));
        // A request that can't be met is refused here, not in PrepareScan, which succeeds for the
        // diffused case as well.
        EXPECT_EQ(device.StartScan(FALSE), c.starts);
        if (c.starts) {
            // Reading and copying account for two stages; resizing both directions adds two more,
            // an inversion one.
            EXPECT_EQ(device.GetStageCount(), c.stages);
            std::vector<BYTE> line(r.bytesPerLine);
            // Reading every requested row shows that the resizing stages deliver the full length,
            // not just the device's own number of lines.
            for (DWORD y = 0; y < r.imageLength; ++y) {
                ASSERT_EQ(device.ReadLine(line.data()), 0) << y;
            }
        }
        // Must succeed after a refused start too.
        EXPECT_TRUE(device.EndScan());
    }
    // The environment belongs to the whole process; without this the next test's device would run
    // with the last case's negative setting.
    unsetenv("ORVIA_SCAN_PATTERN");
}

TEST(Pipeline, AbortIsConsumedByTheTestThatSeesIt) {
    TestHost host;
    CTwImgIFPattern device(host, "pattern", 0);
    TWIF_IMAGEPARAM& r = host.request;
    r.xRes = r.yRes = 300;
    r.frameRight = 1;
    r.frameBottom = 1;
    r.imageWidth = r.imageLength = 300;
    r.pixelType = TWPT_GRAY;
    r.bitsPerPixel = 8;
    r.bytesPerLine = 300;
    EXPECT_FALSE(device.Abort()); // no scan prepared: no event
    ASSERT_TRUE(device.PrepareScan(r, 1, FALSE));
    ASSERT_TRUE(device.StartScan(FALSE));
    EXPECT_TRUE(device.EndScan()); // right after the start, without lines
    // The same device object is prepared again, so EndScan must have left it reusable.
    ASSERT_TRUE(device.PrepareScan(r, 1, FALSE));
    ASSERT_TRUE(device.StartScan(FALSE));
    std::vector<BYTE> line(300);
    ASSERT_EQ(device.ReadLine(line.data()), 0);
    // As the source's AbortScan does: the event for the stages, the flag for later callers
    // (the read stage may be the one that consumes the event).
    EXPECT_TRUE(device.Abort());
    host.cancelled = TRUE;
    // 3 is the result for a cancelled scan, distinct from the 0 of a delivered line.
    EXPECT_EQ(device.ReadLine(line.data()), 3);
    // Seeing the abort has used up the event, so it can't stop a later scan; only the host's flag
    // still records the cancellation.
    EXPECT_FALSE(device.IsAborted());
    EXPECT_TRUE(device.EndScan());
}

} // namespace

#include "scan/scansource/preview_dib.h"

namespace {

// Lays out one block as header, palette and rows, so the pixels begin at 40 + 4 x entries: 40 for
// 24 bits, 48 for 1 bit, 104 for 4 bits. Pixel bytes are all 0xFF and palette entries all zero.
std::vector<BYTE> packedDib(LONG w, LONG h, WORD bits) {
    DWORD entries = bits == 24 ? 0 : (1u << bits);
    std::vector<BYTE> dib(40 + 4 * entries + DibRowBytes(DWORD(w), bits) * DWORD(h), 0xFF);
    BuildDibHeader(reinterpret_cast<BITMAPINFOHEADER*>(dib.data()), w, h, bits, 0, 0);
    std::memset(dib.data() + 40, 0, 4 * entries);
    return dib;
}

TEST(PreviewDib, BuiltOnceAtItsSizeOrReduced) {
    auto colour = packedDib(400, 300, 24);
    auto* info = reinterpret_cast<const BITMAPINFO*>(colour.data());
    const BYTE* bits = colour.data() + 40;
    CPreviewDib own;
    ASSERT_TRUE(own.Build(info, bits));
    // One object holds one picture: a second Build is refused and the first stays, as the width
    // below confirms.
    EXPECT_FALSE(own.Build(info, bits));
    EXPECT_EQ(own.GetHeader()->bmiHeader.biWidth, 400);
    CPreviewDib scaled;
    ASSERT_TRUE(scaled.BuildScaled(info, bits, 200, 150));
    EXPECT_EQ(scaled.GetHeader()->bmiHeader.biWidth, 200);
    EXPECT_EQ(scaled.GetHeader()->bmiHeader.biSizeImage, 600u * 150);
    EXPECT_NE(scaled.GetBitmap(), nullptr);
    // Black and white: an 8-bit picture with the inverted grey palette.
    auto mono = packedDib(800, 1120, 1);
    CPreviewDib m;
    ASSERT_TRUE(m.BuildScaled(reinterpret_cast<const BITMAPINFO*>(mono.data()), mono.data() + 48,
                              200, 280));
    EXPECT_EQ(m.GetHeader()->bmiHeader.biBitCount, 8);
    // Index 0 is white here because the mono reduction gives 0 to an all-white box.
    EXPECT_EQ(m.GetHeader()->bmiColors[0].rgbRed, 255);
    EXPECT_EQ(m.GetHeader()->bmiColors[255].rgbRed, 0);
    // 4 bits a pixel: kept as it is.
    auto four = packedDib(64, 32, 4);
    CPreviewDib f;
    ASSERT_TRUE(f.BuildScaled(reinterpret_cast<const BITMAPINFO*>(four.data()),
                              four.data() + 40 + 64, 16, 8));
    // The requested 16 x 8 is ignored for this depth, so callers must take the size from the
    // header.
    EXPECT_EQ(f.GetHeader()->bmiHeader.biWidth, 64);
    EXPECT_EQ(f.GetHeader()->bmiHeader.biBitCount, 4);
}

} // namespace
