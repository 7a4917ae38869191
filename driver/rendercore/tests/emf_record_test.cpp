// Recorded pages and the job's work files byte by byte: the page file's header and records, the
// object indexes, text records, the layout scale, strips, the text transform, the job file and
// its numbers, the print-to-file slots. Every page file is also opened by emf2svg-conv.
#include "driver/include/emfjob.h"
#include "driver/rendercore/emf_job.h"
#include "driver/rendercore/emf_record.h"
#include "driver/rendercore/emf_writer.h"

#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/profile.h"
#include "platform/ddi/engine.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <thread>

using namespace orvia::rendercore;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<BYTE>;

// Reads the whole file in binary mode, so offsets in the tests match the bytes on disk. A file
// that can't be opened gives an empty vector, which the size checks of the tests then catch.
Bytes readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}

// Copies with memcpy because a field may sit at an offset that isn't aligned for its type. A read
// that would pass the end of the buffer gives a zero value instead of touching foreign memory, so
// a short file shows up as a wrong number, not a crash.
template <class T> T at(const Bytes& b, std::size_t off) {
    T v{};
    if (off + sizeof v <= b.size()) {
        std::memcpy(&v, b.data() + off, sizeof v);
    }
    return v;
}

// The records of a metafile: (type, offset, size).
struct Rec {
    DWORD type;
    std::size_t offset;
    DWORD size;
};
// Walks the file by each record's own size field and doesn't check that the last record ends
// inside the buffer. A damaged file therefore yields a wrong list, which the count and type checks
// of the tests notice.
std::vector<Rec> records(const Bytes& b) {
    std::vector<Rec> out;
    std::size_t off = 0;
    while (off + 8 <= b.size()) {
        DWORD size = at<DWORD>(b, off + 4);
        out.push_back({at<DWORD>(b, off), off, size});
        // The type and size fields alone take 8 bytes. A smaller size, zero above all, would keep
        // the walk from moving on properly, so it ends here; the odd record is already in the list
        // and stays visible to the caller.
        if (size < 8) {
            break;
        }
        off += size;
    }
    return out;
}

// emf2svg-conv, a reader nobody here wrote, takes the file.
void expectOtherReaderOpens(const fs::path& emf) {
    // The SVG goes next to the input, with its suffix added to the full name, as in EMF1.DAT.svg.
    // The exit code alone isn't enough: the output must also exist and hold something. The checks
    // are non-fatal, so a loop over cases goes on after a failure.
    fs::path svg = emf;
    svg += ".svg";
    auto r = orvia::testing::runProgram({"emf2svg-conv", "-i", emf.string(), "-o", svg.string()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(fs::exists(svg) && fs::file_size(svg) > 0) << emf;
}

// A PDEV set up by hand as if a job had started and a page were open, so the recording functions
// can be called without the driver's own start of a document. Each Recorder has its own temporary
// folder, which keeps files of one case out of the next.
struct Recorder {
    fs::path dir = orvia::testing::makeTempDirectory("emfrec");
    std::unique_ptr<PDEV> p = std::make_unique<PDEV>();
    Recorder() {
        p->devmode.pub.dmPrintQuality = 600;
        p->devmode.pub.dmPaperSize = 1;
        p->devmode.pub.dmOrientation = 1;
        // Micrometres. The size gives 207433 * 600 / 25400 = 4899.99 pixels across and 270933 *
        // 600 / 25400 = 6399.99 down, so a whole 4900 by 6400 comes out only with rounding, not
        // with cutting off.
        p->rcPrintableUm = {4233, 4233, 4233 + 207433, 4233 + 270933};
        p->emf.spoolFolder = dir.string() + "/";
        p->dwJobId = 7;
        p->flJob = 1;
        p->dwNtVersion = 0x60001;
        p->bStartDocDone = 1;
        // The end-of-document test relies on this bit being set from the start and clears it for
        // the case whose page was finished.
        p->flState = STATE_PAGE_OPEN;
    }
    // Starts a page file and leaves its path in the PDEV, where close() looks for it. The checks
    // here are EXPECT because gtest's fatal ASSERT can't be used in a function that returns a
    // value.
    fs::path open(int page = 1) {
        p->emf.w.pageFile = (dir / ("EMF" + std::to_string(page) + ".DAT")).string();
        EXPECT_TRUE(emf::openPageFile(*p));
        p->emf.bPageFileOpen = 1;
        // Puts a clip reset right after the header. The tests count on it: record 0 is the header,
        // record 1 this reset, and what a test records itself starts at record 2.
        emf::recordNoClip(*p);
        return p->emf.w.pageFile;
    }
    // The file is read only after closePageFile, since the end record and the totals in the
    // header, such as file size and record count, can't be complete before that.
    Bytes close() {
        EXPECT_TRUE(emf::closePageFile(*p));
        p->emf.bPageFileOpen = 0;
        return readAll(p->emf.w.pageFile);
    }
};

TEST(EmfPageFile, AnEmptyPageHoldsHeaderDescriptionClipResetAndEnd) {
    Recorder r;
    fs::path file = r.open();
    Bytes b = r.close();
    // 124 bytes of header with its description, 16 of clip reset and 20 of end record.
    ASSERT_EQ(b.size(), 160u);
    EXPECT_EQ(at<DWORD>(b, 0), 1u);
    // The header record covers the 108 fixed bytes and the 16 bytes of description behind them,
    // which is why the description's offset below is 108.
    EXPECT_EQ(at<DWORD>(b, 4), 124u);
    EXPECT_EQ(at<DWORD>(b, 40), EMFPAGE_SIGNATURE);
    EXPECT_EQ(at<DWORD>(b, 48), 160u); // file size
    EXPECT_EQ(at<DWORD>(b, 52), 3u);   // header, clip reset, end
    // No object was created, yet the count is 1: index 0 is counted too, although the first
    // created object gets index 1.
    EXPECT_EQ(at<WORD>(b, 56), 1u);    // objects
    EXPECT_EQ(at<DWORD>(b, 60), 8u);   // the description in 16-bit units
    EXPECT_EQ(at<DWORD>(b, 64), 108u);
    // The text is stored with one byte per character. Its 16 bytes are therefore the 8 units that
    // the length field above gives.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 108), 16), "Tvk_EMF Ver 1.00");
    // 207,433 um at 600 dpi: 4,900 pixels; the frame in whole millimetres.
    EXPECT_EQ(at<LONG>(b, 16), 4900);
    EXPECT_EQ(at<LONG>(b, 72), 4900);
    // The size in micrometres is worked back from whole pixels: 4900 * 25400 / 600 is 207433 in
    // integer arithmetic.
    EXPECT_EQ(at<LONG>(b, 100), 4900 * 25400 / 600);
    // The frame counts in hundredths of a millimetre. The width is cut to 207 mm first, so it
    // reads 20700 and not 20743.
    EXPECT_EQ(at<LONG>(b, 32), 20700);
    EXPECT_EQ(at<LONG>(b, 80), 207);
    auto recs = records(b);
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[1].type, 75u);
    // Sixteen bytes leave no room for region data after the four fields. Copy mode with an empty
    // region is how a metafile takes the clipping away.
    EXPECT_EQ(recs[1].size, 16u);
    EXPECT_EQ(at<DWORD>(b, recs[1].offset + 12), 5u); // copy mode
    EXPECT_EQ(recs[2].type, 14u);
    EXPECT_EQ(recs[2].size, 20u);
    // The last DWORD of the end record repeats the record's size, so a reader can find the record
    // from the end of the file.
    EXPECT_EQ(at<DWORD>(b, recs[2].offset + 16), 20u);
    expectOtherReaderOpens(file);
}

TEST(EmfPageFile, TheIndexDeletedLastIsTakenFirstAndTheHeaderCountsEveryIndex) {
    Recorder r;
    fs::path file = r.open();
    DWORD idx[4];
    for (DWORD& i : idx) {
        // Brushes and pens draw on the same run of indexes, as the pens created further down show
        // by taking over indexes freed by brushes.
        i = emf::createBrush(*r.p, 0, 0x112233, 0);
    }
    EXPECT_EQ(idx[0], 1u);
    EXPECT_EQ(idx[3], 4u);
    // Index 2 is freed, then 3. The next two creations must give 3 and then 2, as from a stack,
    // and only with no freed index left does the count grow to 5.
    emf::deleteObject(*r.p, idx[1]);
    emf::deleteObject(*r.p, idx[2]);
    EXPECT_EQ(emf::createPen(*r.p, 0, 1, 0), idx[2]);
    EXPECT_EQ(emf::createPen(*r.p, 0, 1, 0), idx[1]);
    EXPECT_EQ(emf::createPen(*r.p, 0, 1, 0), 5u);
    Bytes b = r.close();
    // Highest index 5 plus the reserved index 0. Reusing 2 and 3 doesn't raise the number, because
    // the header gives the size of the table a player needs, not the number of creations.
    EXPECT_EQ(at<WORD>(b, 56), 6u);
    expectOtherReaderOpens(file);
}

// The fixed part is 76 bytes, then the UTF-16 text, then one LONG of spacing per character, and
// the whole is padded to a multiple of four. For "abc" that is 76 + 6 = 82, plus 12 is 94, padded
// to 96; without spacing 82 becomes 84. For "ab" it is 76 + 4 + 8 = 88, with nothing to pad.
TEST(EmfPageFile, TextRecordsArePaddedAndCarryTheirSpacing) {
    struct Case {
        const char* name;
        std::u16string text;
        bool spacing;
        DWORD size, spacingOffset;
    } cases[] = {
        {"three characters with spacing", u"abc", true, 96, 82},
        {"three characters without", u"abc", false, 84, 0},
        {"two characters with spacing", u"ab", true, 88, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        fs::path file = r.open();
        // One entry per character, as the record needs. A null pointer instead of the vector asks
        // for a record without spacing.
        std::vector<LONG> dx(c.text.size(), 30);
        emf::extTextOut(*r.p, 0, 0, 0x10, c.text, c.spacing ? &dx : nullptr);
        Bytes b = r.close();
        auto recs = records(b);
        ASSERT_EQ(recs.size(), 4u);
        const Rec& t = recs[2];
        EXPECT_EQ(t.type, 84u);
        EXPECT_EQ(t.size, c.size);
        // The spacing starts straight after the text, even at the unaligned offset 82; the padding
        // comes at the end of the record. Zero says that there is no spacing array.
        EXPECT_EQ(at<DWORD>(b, t.offset + 72), c.spacingOffset);
        EXPECT_EQ(at<DWORD>(b, t.offset + 44), c.text.size());
        EXPECT_EQ(at<DWORD>(b, t.offset + 48), 76u);
        expectOtherReaderOpens(file);
    }
}

// Takes whole pixels and multiplies by 16, because path points are fixed-point numbers with four
// fraction bits. The caller owns the path and must release it with EngDeletePath.
PATHOBJ* rectPath(LONG l, LONG t, LONG rr, LONG b) {
    PATHOBJ* path = EngCreatePath();
    PATHOBJ_bMoveTo(path, POINTFIX{l * 16, t * 16});
    POINTFIX rest[3] = {{rr * 16, t * 16}, {rr * 16, b * 16}, {l * 16, b * 16}};
    PATHOBJ_bPolyLineTo(path, rest, 3);
    PATHOBJ_bCloseFigure(path);
    return path;
}

TEST(EmfRecorder, ThinRectanglesKeepAnOutlineOnlyWhenThePlayerReducesThePage) {
    struct Case {
        const char* name;
        SHORT scale;
        MIX mix;
        DWORD paint;
    } cases[] = {
        {"reduced to 75 %", 75, 0x0D0D, 63},
        {"at 100 %", 100, 0x0D0D, 62},
        {"exclusive-or pen", 75, 0x0707, 62},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        fs::path file = r.open();
        // Set after the page was opened: the fill reads the scale when it is recorded.
        r.p->emf.wScalePercent = c.scale;
        // Three hundred pixels wide but a single pixel high, the kind of shape that can vanish
        // when a player shrinks the page.
        PATHOBJ* path = rectPath(100, 100, 400, 101);
        BRUSHOBJ brush{0x0000FF, nullptr, 0};
        EXPECT_TRUE(emf::recordFillPath(*r.p, path, nullptr, &brush, c.mix, FP_ALTERNATEMODE));
        EngDeletePath(path);
        Bytes b = r.close();
        std::vector<DWORD> paints;
        for (const Rec& x : records(b)) {
            // Types 62, 63 and 64 are fill, stroke-and-fill and stroke. All three are gathered so
            // that an extra paint record, such as a separate stroke after the fill, fails the
            // comparison as well.
            if (x.type >= 62 && x.type <= 64) {
                paints.push_back(x.type);
            }
        }
        EXPECT_EQ(paints, std::vector<DWORD>{c.paint});
        expectOtherReaderOpens(file);
    }
}

TEST(EmfRecorder, ALineWithoutASolidColourWritesOnlyItsStateAndDeclines) {
    Recorder r;
    r.open();
    // 0xFFFFFFFF in the colour field marks a brush that has no solid colour, so there is nothing
    // from which a pen could be made.
    BRUSHOBJ pattern{0xFFFFFFFF, nullptr, 0};
    EXPECT_FALSE(emf::recordLineTo(*r.p, nullptr, &pattern, 0, 0, 10, 10, nullptr, 0x0D0D));
    Bytes b = r.close();
    std::vector<DWORD> types;
    for (const Rec& x : records(b)) {
        types.push_back(x.type);
    }
    // Header, clip reset, background mode, end. The background mode was written before the call
    // gave up and stays in the file; no pen and no line follow it.
    EXPECT_EQ(types, (std::vector<DWORD>{1, 75, 18, 14}));
}

TEST(EmfRecorder, DestinationOnlyBlitsWriteNothing) {
    Recorder r;
    r.open();
    RECTL d{10, 10, 20, 20};
    // AA is the raster operation that leaves the destination as it is, here for both halves of the
    // mix. The call still reports success: the request is dealt with, there is just nothing to
    // draw.
    EXPECT_TRUE(emf::recordBitBlt(*r.p, nullptr, nullptr, nullptr, nullptr, nullptr, &d, nullptr,
                                  nullptr, nullptr, nullptr, 0xAAAA));
    Bytes b = r.close();
    EXPECT_EQ(records(b).size(), 4u); // header, clip reset, background mode, end
}

TEST(EmfRecorder, SourceBitmapsBecomeStretchRecordsOtherReadersDraw) {
    Recorder r;
    fs::path file = r.open();
    // Five pixels of 24 bits take 15 bytes, and scan lines are padded to 16. The bitmap is created
    // top-down, so pvScan0 points to the top row, which the conversion has to move to the end.
    HSURF bm = reinterpret_cast<HSURF>(EngCreateBitmap({5, 3}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
    SURFOBJ* so = EngLockSurface(bm);
    auto* px = static_cast<BYTE*>(so->pvScan0);
    px[0] = 0x11, px[1] = 0x22, px[2] = 0x33; // blue, green, red of pixel (0, 0)
    RECTL d{100, 200, 105, 203};
    POINTL s{0, 0};
    EXPECT_TRUE(emf::recordCopyBits(*r.p, so, nullptr, nullptr, &d, &s));
    auto dib = emf::surfaceToDib(so, nullptr, RECTL{0, 0, 5, 3});
    ASSERT_TRUE(dib);
    // Bottom-up: the top row is the last; pixels blue, green, red.
    EXPECT_EQ(dib->bits.size(), 3u * 16u);
    // Row 0 of three lands at 2 * 16 = 32 in the bottom-up copy. Blue stays first and red is two
    // bytes on.
    EXPECT_EQ(dib->bits[32], 0x11);
    EXPECT_EQ(dib->bits[34], 0x33);
    // The surface is unlocked before it is deleted, and only after surfaceToDib has read its
    // pixels.
    EngUnlockSurface(so);
    EngDeleteSurface(bm);
    Bytes b = r.close();
    auto recs = records(b);
    ASSERT_GE(recs.size(), 4u);
    // Counted from the end, where only the end record follows, so the check doesn't depend on how
    // many state records come before the bitmap.
    const Rec& sd = recs[recs.size() - 2];
    EXPECT_EQ(sd.type, 81u);
    EXPECT_EQ(at<LONG>(b, sd.offset + 24), 100);
    // The plain source copy operation.
    EXPECT_EQ(at<DWORD>(b, sd.offset + 68), 0x00CC0020u);
    expectOtherReaderOpens(file);
}

// The cases fix the bounds of the strip width: it never exceeds the bitmap's own width (100 stays
// 100), and it doesn't fall to zero however tall the target is, since a loop that steps by zero
// wouldn't end. A height of 2,000,000,000 times a width of 10 also no longer fits 32 bits.
TEST(EmfRecorder, OnePixelSourcesOnTurnedPagesGoInStrips) {
    struct Case {
        LONG height, width, strip;
    } cases[] = {{4000, 3000, 3000}, {40000, 3000, 307}, {40000, 100, 100}, {2000000000, 10, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        EXPECT_EQ(emf::stripWidth(50, c.height, c.width), c.strip);
    }
    // Ten strips for 3,000 pixels of width 307: nine whole ones and one of 237.
    LONG n = 0, last = 0;
    for (LONG x = 0; x < 3000; x += 307, ++n) {
        last = std::min<LONG>(307, 3000 - x);
    }
    EXPECT_EQ(n, 10);
    // Nine strips cover 9 * 307 = 2763 pixels, and 3000 - 2763 leaves 237.
    EXPECT_EQ(last, 237);
}

// A layout of 1 takes its scale from the page count, 16 uses the zoom value as it is, and 8 fits
// the page to the output paper. A count with no rule, such as 3, falls back to 100 instead of
// failing.
TEST(EmfRecorder, LayoutScaleFollowsTheLayoutRules) {
    struct Case {
        const char* name;
        WORD layout;
        SHORT nup, zoom;
        DWORD modelFlags;
        SHORT want;
    } cases[] = {
        {"4-up on the same paper", 1, 4, 0, 0, 46},
        {"2-up on the same paper", 1, 2, 0, 0, 61},
        {"zoom", 16, 0, 37, 0, 37},
        {"no layout", 0, 0, 0, 0, 100},
        {"an n-up count without a rule", 1, 3, 0, 0, 100},
        {"fit to the same paper", 8, 0, 0, 0, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        EmfLayoutCopy& l = r.p->emf.layout;
        l.wLayout = c.layout;
        l.wNupPages = c.nup;
        l.wZoom = c.zoom;
        l.dwLayoutModelFlags = c.modelFlags;
        // The same paper as the Recorder's devmode, which is why the fit case comes out at 100.
        l.wOutPaperSize = 1;
        l.wFirstOrientation = 1;
        EXPECT_EQ(emf::layoutScale(*r.p), c.want);
    }
}

// The matrix rows are given as m11, m12, m21, m22 and the offset. A negative x axis with an
// upright y axis must be reported as a mirror with no turn, not as a turn by 180 degrees.
TEST(EmfRecorder, FontTransformsSplitIntoTurnScaleAndMirror) {
    struct Case {
        const char* name;
        FLOATOBJ_XFORM xf;
        float rotation, xScale;
        int mirror;
    } cases[] = {
        {"upright", {1, 0, 0, 1, 0, 0}, 0, 1, 1},
        {"turned towards +y", {0, 1, -1, 0, 0, 0}, 270, 1, 1},
        {"mirrored in x", {-1, 0, 0, 1, 0, 0}, 0, 1, -1},
        {"twice as wide", {2, 0, 0, 1, 0, 0}, 0, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = emf::decomposeFontTransform(c.xf);
        EXPECT_NEAR(d.rotation, c.rotation, 1e-3);
        EXPECT_FLOAT_EQ(d.xScale, c.xScale);
        EXPECT_EQ(d.mirror, c.mirror);
    }
    // The table sine, linear between whole degrees.
    EXPECT_FLOAT_EQ(emf::sinDeg(30), 0.5f);
    // Halfway between the entries for 30 and 31 degrees the value is 0.5075. The true sine is
    // about 0.50754, which the tolerance of 1e-6 would reject, so this check tells the table from
    // the library function.
    EXPECT_NEAR(emf::sinDeg(30.5f), (0.5f + 0.5150f) / 2, 1e-6);
    // Negative angles are accepted, and the quarter turns come out without the small rest that a
    // computed sine or cosine leaves.
    EXPECT_FLOAT_EQ(emf::sinDeg(-90), -1.0f);
    EXPECT_FLOAT_EQ(emf::cosDeg(180), -1.0f);
    EXPECT_FLOAT_EQ(emf::cosDeg(270), 0.0f);
    // The way back: the parts found for the "turned towards +y" case build a matrix whose first
    // row is 0, 1 again.
    auto t = emf::buildTextTransform({270, 1, 1});
    EXPECT_NEAR(t.eM11, 0, 1e-6);
    EXPECT_NEAR(t.eM12, 1, 1e-6);
}

// A job file: header, devmode, start, per page its file and end, end of job.
std::vector<std::pair<DWORD, Bytes>> jobRecords(const Bytes& b) {
    std::vector<std::pair<DWORD, Bytes>> out;
    std::size_t off = 8;
    while (off + 8 <= b.size()) {
        DWORD type = at<DWORD>(b, off), size = at<DWORD>(b, off + 4);
        // Besides sizes that are too small, a record that runs past the end stops the walk here,
        // because its payload is copied and the copy would read outside the buffer.
        if (size < 8 || off + size > b.size()) {
            break;
        }
        out.push_back({type, Bytes(b.begin() + off + 8, b.begin() + off + size)});
        off += size;
    }
    return out;
}

TEST(EmfJobFile, AJobNumberWhoseFileExistsMovesOnAndTheRecordsFollowInOrder) {
    Recorder r;
    r.p->devmode.pub.dmDriverExtra = WORD(kPrivateBytes);
    // Job number 7 would become 50007, so this file blocks it and the next number has to be taken.
    // The new number is written back to the PDEV, and the later paths are built from it.
    std::ofstream(r.dir / "Qzl50007.SPL") << "another job";
    r.p->cPagesStarted = 1;
    ASSERT_TRUE(emf::createJobFile(*r.p, "Office printer"));
    EXPECT_EQ(r.p->dwJobId, 50008u);
    EXPECT_TRUE(fs::is_directory(r.dir / "Qzl50008"));
    for (DWORD page = 1; page <= 2; ++page) {
        // The page counter is set before the page's path and job records are made. The page file
        // is closed before writeJobPage lists it in the job.
        r.p->cPagesStarted = page;
        r.p->emf.w.pageFile = emf::pageFilePath(*r.p, page);
        ASSERT_TRUE(emf::openPageFile(*r.p));
        emf::closePageFile(*r.p);
        ASSERT_TRUE(emf::writeJobPage(*r.p));
    }
    ASSERT_TRUE(emf::finishJobFile(*r.p));
    Bytes b = readAll(r.dir / "Qzl50008.SPL");
    EXPECT_EQ(at<DWORD>(b, 0), 2u);
    auto recs = jobRecords(b);
    // Devmode and start, then a page file and an end of page for each of the two pages, then the
    // end of the job: 2 + 2 * 2 + 1.
    ASSERT_EQ(recs.size(), 7u);
    EXPECT_EQ(recs[0].first, EMFJOB_REC_DEVMODE);
    EXPECT_EQ(recs[0].second.size(), 156u + kPrivateBytes);
    // The size field in the devmode covers the public part only; the private bytes follow behind
    // it and are counted by the record's length.
    EXPECT_EQ(at<WORD>(recs[0].second, 36), 156u);
    EXPECT_EQ(recs[1].first, EMFJOB_REC_START);
    // No document name: the printer name, then one terminator and one more zero byte.
    const Bytes& s = recs[1].second;
    // The offsets count from the start of the record, with its 8-byte head: 8 plus three DWORDs
    // make 20. "Office printer" has 14 characters and a terminator, hence the 15. The + 8 on the
    // payload size below makes up for the head that jobRecords dropped.
    EXPECT_EQ(at<DWORD>(s, 0), 20u);
    EXPECT_EQ(at<DWORD>(s, 4), 20u + 15u);
    EXPECT_EQ(at<DWORD>(s, 8), 20u + 15u + 1u);
    EXPECT_EQ(s.size() + 8, 20u + 15u + 1u + 1u);
    EXPECT_EQ(recs[2].first, EMFJOB_REC_PAGEFILE);
    // The string is built from a bare pointer, which works because the path is stored with its
    // terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(recs[2].second.data())),
              (r.dir / "Qzl50008/EMF00001.DAT").string());
    EXPECT_EQ(recs[3].first, EMFJOB_REC_ENDPAGE);
    EXPECT_EQ(recs[6].first, EMFJOB_REC_END);
    // The existing file of the other job is left alone; this job's files all go.
    emf::deleteJobFiles(*r.p);
    EXPECT_FALSE(emf::deleteFontFiles(*r.p));
    EXPECT_FALSE(fs::exists(r.dir / "Qzl50008.SPL"));
    EXPECT_FALSE(fs::exists(r.dir / "Qzl50008"));
    EXPECT_TRUE(fs::exists(r.dir / "Qzl50007.SPL"));
}

TEST(EmfJobFile, AJobThatKeepsOnlyItsFirstPageCountsOnePage) {
    Recorder r;
    r.p->flOverlay = 1;
    // Four pages were started, but with the overlay flag set the count in the file header must
    // still be 1.
    r.p->cPagesStarted = 4;
    ASSERT_TRUE(emf::createJobFile(*r.p, "P"));
    ASSERT_TRUE(emf::finishJobFile(*r.p));
    EXPECT_EQ(at<DWORD>(readAll(emf::jobFilePath(*r.p)), 0), 1u);
}

TEST(EmfJobFile, PrintErrorsAreShownOncePerKind) {
    Recorder r;
    emf::showPrintError(*r.p, 0);
    EXPECT_TRUE(r.p->emf.lastPrintError.empty());
    // 112 and 39 are the two system codes for a full disk, and they count as one kind. Once 112
    // was shown, 39 stays silent, while 8, out of memory, is another kind and gets its own
    // message.
    emf::showPrintError(*r.p, 112);
    EXPECT_NE(r.p->emf.lastPrintError.find("not enough space"), std::string::npos);
    // Clearing the text only makes a new message visible to the test; what was already shown is
    // remembered elsewhere, or 39 would be shown below.
    r.p->emf.lastPrintError.clear();
    emf::showPrintError(*r.p, 39);
    EXPECT_TRUE(r.p->emf.lastPrintError.empty());
    emf::showPrintError(*r.p, 8);
    EXPECT_NE(r.p->emf.lastPrintError.find("Not enough memory"), std::string::npos);
}

} // namespace

namespace {

// A missing key gives an empty string, so an empty result means that the slot is free or was never
// used.
std::string slotValue(const fs::path& list, const std::string& key) {
    char v[300] = {};
    GetPrivateProfileString(EMFJOB_OUTFILE_SECTION, key.c_str(), "", v, sizeof v,
                            list.string().c_str());
    return v;
}

TEST(EmfOutputFile, SlotsGoToOneJobEachAndTheReplayFindsItsOwnPastAHole) {
    Recorder r;
    const fs::path list = r.dir / EMFJOB_OUTFILE_LIST;
    r.p->bOutputToDiskFile = 1;
    r.p->dwJobId = 50028;
    r.p->outputFile = u"/home/user/out.prn";
    ASSERT_TRUE(emf::registerOutputFile(*r.p));
    // Job numbers are stored as eight hexadecimal digits: 50028 is C36C.
    EXPECT_EQ(slotValue(list, "JobID_00000000"), "0000C36C");
    EXPECT_EQ(slotValue(list, "Dest_00000000"), "/home/user/out.prn");
    // Jobs of two threads at once take a slot each.
    constexpr int kJobs = 12;
    std::vector<std::unique_ptr<PDEV>> jobs;
    for (int i = 0; i < kJobs; ++i) {
        auto p = std::make_unique<PDEV>();
        p->emf.spoolFolder = r.p->emf.spoolFolder;
        p->bOutputToDiskFile = 1;
        p->dwJobId = 50100 + i;
        p->outputFile = u"/tmp/x";
        jobs.push_back(std::move(p));
    }
    // One thread takes the even jobs and the other the odd ones, so no PDEV is shared. What they
    // compete for is the list file, where finding a free slot and claiming it must not be split by
    // the other thread.
    std::thread a([&] {
        for (int i = 0; i < kJobs; i += 2) {
            EXPECT_TRUE(emf::registerOutputFile(*jobs[i]));
        }
    });
    std::thread b([&] {
        for (int i = 1; i < kJobs; i += 2) {
            EXPECT_TRUE(emf::registerOutputFile(*jobs[i]));
        }
    });
    a.join();
    b.join();
    std::set<std::string> ids;
    for (int slot = 0; slot <= kJobs; ++slot) {
        char key[32];
        std::snprintf(key, sizeof key, "JobID_%08X", slot);
        ids.insert(slotValue(list, key));
    }
    EXPECT_EQ(ids.size(), std::size_t(kJobs + 1));
    // Needed next to the size check. If two jobs took the same slot, one number would be lost and
    // the last slot left empty; twelve numbers and one empty string would still make 13 distinct
    // values.
    EXPECT_EQ(ids.count(""), 0u);
    // Slot 0 freed; the replay of a job in a later slot still finds it and moves its output.
    WritePrivateProfileString(EMFJOB_OUTFILE_SECTION, "JobID_00000000", nullptr,
                              list.string().c_str());
    PDEV& replay = *jobs[4];
    auto key = [](const char* name, int slot) {
        char k[32];
        std::snprintf(k, sizeof k, "%s_%08X", name, slot);
        return std::string(k);
    };
    int slot = 1;
    // 0000C3B8 is 50104, the number of jobs[4]. Its slot has to be looked up because the order of
    // the two threads decides which one it got.
    while (slot <= kJobs && slotValue(list, key("JobID", slot)) != "0000C3B8") {
        ++slot;
    }
    ASSERT_LE(slot, kJobs);
    const fs::path source = r.dir / "replay.prn", dest = r.dir / "wanted.prn";
    std::ofstream(source) << "pages";
    // The source is set to the file that the replay is printing to, and the destination changes
    // from /tmp/x to a file in the test folder, so the result of the move can be checked there.
    WritePrivateProfileString(EMFJOB_OUTFILE_SECTION, key("Source", slot).c_str(), source.c_str(),
                              list.string().c_str());
    WritePrivateProfileString(EMFJOB_OUTFILE_SECTION, key("Dest", slot).c_str(), dest.c_str(),
                              list.string().c_str());
    replay.outputFile = std::u16string(source.u16string());
    replay.flJob = 4;
    EXPECT_TRUE(emf::moveRegisteredOutput(replay, list.string()));
    EXPECT_TRUE(fs::exists(dest));
    EXPECT_FALSE(fs::exists(source));
    // After the move the entry is cleared, which makes the slot free for another job.
    EXPECT_EQ(slotValue(list, key("JobID", slot)), "");
    EXPECT_EQ(slotValue(list, key("Dest", slot)), "");
}

} // namespace

namespace {

// Both cases must end with the job file closed and the folder empty, but they differ in what they
// report: a page still open is no error and shows no message, while the lost record returns FALSE
// and tells the user.
TEST(EmfEndDoc, AnOpenPageOrALostRecordStopsTheHandOverAndRemovesTheJob) {
    struct Case {
        const char* name;
        bool pageOpen;
        DWORD sticky;
        BOOL result;
    } cases[] = {
        {"a page still open", true, 0, TRUE},
        {"a record lost to a full disk", false, ERROR_DISK_FULL, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        r.p->cPagesStarted = 1;
        ASSERT_TRUE(emf::createJobFile(*r.p, "P"));
        r.p->emf.w.pageFile = emf::pageFilePath(*r.p, 1);
        ASSERT_TRUE(emf::openPageFile(*r.p));
        r.p->emf.bPageFileOpen = 1;
        // This case finishes its page in the normal way, so that the sticky error is the only
        // thing left that can stop the job.
        if (!c.pageOpen) {
            emf::closePageFile(*r.p);
            r.p->emf.bPageFileOpen = 0;
            emf::writeJobPage(*r.p);
            r.p->flState &= ~STATE_PAGE_OPEN;
        }
        // Set last, so that the calls which prepare the job run without an error pending.
        r.p->dwStickyError = c.sticky;
        EXPECT_EQ(emf::endRecordedDoc(*r.p), c.result);
        EXPECT_EQ(r.p->emf.lastPrintError.empty(), c.sticky == 0);
        EXPECT_FALSE(r.p->emf.hJobFile);
        // The text after << is evaluated only when the check fails. The folder then has at least
        // one entry, so there is something for the iterator to point to.
        EXPECT_TRUE(fs::is_empty(r.dir)) << fs::directory_iterator(r.dir)->path();
    }
}

} // namespace

namespace {

TEST(EmfRecorder, TransparentBlitsCarryTheirKeyAsAColour) {
    HSURF bm8 = reinterpret_cast<HSURF>(EngCreateBitmap({4, 4}, 0, BMF_8BPP, BMF_TOPDOWN, nullptr));
    HSURF bm24 =
        reinterpret_cast<HSURF>(EngCreateBitmap({4, 4}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
    SURFOBJ* s8 = EngLockSurface(bm8);
    SURFOBJ* s24 = EngLockSurface(bm24);
    ULONG table[3] = {0x000000, 0x0000FF, 0xFFFFFF};
    // Three entries, so index 7 lies outside the table. The lookup must compare the key with this
    // count before it reads.
    XLATEOBJ x{0, XO_TABLE, 0, 0, 3, table};
    struct Case {
        const char* name;
        SURFOBJ* src;
        XLATEOBJ* xlate;
        ULONG key;
        DWORD colour;
    } cases[] = {
        {"an index of the table", s8, &x, 1, 0x0000FF},
        {"an index beyond the table", s8, &x, 7, 0xFFFFFF},
        {"an index without a table", s8, nullptr, 1, 0xFFFFFF},
        {"a direct pixel", s24, nullptr, 0x112233, 0x332211},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A key for an indexed bitmap goes through the table, and white stands in when that isn't
        // possible. A 24-bit key is already a colour and only has its red and blue bytes swapped:
        // 0x112233 becomes 0x332211.
        EXPECT_EQ(emf::transparentColour(c.src, c.xlate, c.key), c.colour);
    }
    Recorder r;
    fs::path file = r.open();
    RECTL d{10, 10, 50, 50}, s{0, 0, 4, 4};
    EXPECT_TRUE(emf::recordTransparentBlt(*r.p, s24, nullptr, nullptr, &d, &s, 0x112233));
    Bytes b = r.close();
    auto recs = records(b);
    ASSERT_GE(recs.size(), 4u);
    // The record just before the end record, as whatever state was written earlier doesn't matter
    // here.
    const Rec& t = recs[recs.size() - 2];
    EXPECT_EQ(t.type, 116u);
    EXPECT_EQ(at<LONG>(b, t.offset + 32), 40);         // destination width
    // This field holds a raster operation in other blit records; here it carries the transparent
    // colour, already in the swapped byte order.
    EXPECT_EQ(at<DWORD>(b, t.offset + 40), 0x332211u); // the key
    EXPECT_EQ(at<DWORD>(b, t.offset + 84), 108u);      // the header follows the fixed part
    expectOtherReaderOpens(file);
    EngUnlockSurface(s8);
    EngUnlockSurface(s24);
    EngDeleteSurface(bm8);
    EngDeleteSurface(bm24);
}

} // namespace

namespace {

// Digits are the exception within right-to-left scripts: U+0661, an Arabic-Indic digit, runs left
// to right, while the percent sign U+066A beside it doesn't. U+0780 and U+07C0 sit at the start of
// Thaana and just behind its block.
TEST(EmfRecorder, RightToLeftScriptsAndSimulatedBold) {
    struct Case {
        char16_t c;
        bool rtl;
    } cases[] = {{u'\u0627', true},  {u'\u0661', false}, {u'\u066A', true}, {u'\u05D0', true},
                 {u'\uFB50', true},  {u'\uFEFF', true},  {u'\u0780', true}, {u'A', false},
                 {u'\u07C0', false}, {u'\u0750', true}};
    for (const auto& c : cases) {
        EXPECT_EQ(emf::rightToLeft(c.c), c.rtl) << std::hex << unsigned(c.c);
    }
    struct Weight {
        LONG in, out;
    } weights[] = {{400, 600}, {599, 600}, {600, 700}, {700, 800}, {799, 800}, {800, 900}};
    // The weight is cut to a full hundred and raised by one hundred, but to no less than 600: 799
    // gives 700 + 100 = 800, and 400 would give 500 and is lifted to 600.
    for (const auto& w : weights) {
        EXPECT_EQ(emf::simulatedBoldWeight(w.in), w.out) << w.in;
    }
}

// Jobs whose player never ran are removed at the next job's first page; a job file another
// process still holds, and a recent one, stay.
TEST(EmfJobFile, StaleJobsGoAtTheNextJobAndHeldOrRecentOnesStay) {
    Recorder r;
    struct Job {
        DWORD n;
        bool old, held, removed;
    } jobs[] = {
        {50001, true, false, true}, {50002, false, false, false}, {50003, true, true, false}};
    std::vector<HANDLE> held;
    for (const auto& j : jobs) {
        const fs::path spl = r.dir / ("Qzl" + std::to_string(j.n) + ".SPL");
        const fs::path folder = r.dir / ("Qzl" + std::to_string(j.n));
        fs::create_directory(folder);
        std::ofstream(folder / "EMF00001.DAT") << "page";
        std::ofstream(spl) << "job";
        if (j.old) {
            // Only the job file is made older; the folder keeps its fresh time and must still go
            // together with it.
            fs::last_write_time(spl, fs::file_time_type::clock::now() - std::chrono::hours(30));
        }
        if (j.held) {
            // Share mode 0 keeps others from opening the file while the handle lives. Job 50003 is
            // as old as 50001, so this handle is its only protection, and it must stay open until
            // the checks are done.
            held.push_back(CreateFile(spl.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_NE(held.back(), INVALID_HANDLE_VALUE);
        }
    }
    // Shares the folder with the jobs but isn't one, so the clean-up must pass it over.
    std::ofstream(r.dir / "OutFile.INI") << "[OutputFileFlag]\n";
    emf::removeStaleJobs(*r.p);
    for (const auto& j : jobs) {
        SCOPED_TRACE(j.n);
        EXPECT_EQ(fs::exists(r.dir / ("Qzl" + std::to_string(j.n) + ".SPL")), !j.removed);
        EXPECT_EQ(fs::exists(r.dir / ("Qzl" + std::to_string(j.n))), !j.removed);
    }
    EXPECT_TRUE(fs::exists(r.dir / "OutFile.INI"));
    for (HANDLE h : held) {
        CloseHandle(h);
    }
}

} // namespace

namespace {

// The character set of a recorded font with a simulated style: the first set of the font's
// list that no installed face of the wanted style covers.
TEST(EmfRecorder, SimulatedStylesTakeACharacterSetNoRealFaceOfTheStyleHas) {
    using emf::InstalledFace;
    // The order matters, because the first suitable set wins: with Latin covered, 204 is taken
    // before 161.
    const std::vector<BYTE> latinCyrillicGreek{0, 204, 161};
    struct Case {
        const char* what;
        std::vector<BYTE> listed;
        bool italic, bold;
        std::vector<InstalledFace> installed;
        BYTE chosen;
    };
    const Case cases[] = {
        {"bold face for Latin only",
         latinCyrillicGreek,
         false,
         true,
         {{0, NTM_BOLD, true}, {0, NTM_REGULAR, true}, {204, NTM_REGULAR, true}},
         204},
        {"bold faces for Latin and Cyrillic",
         latinCyrillicGreek,
         false,
         true,
         {{0, NTM_BOLD, true}, {204, NTM_BOLD, true}},
         161},
        {"every set has a bold face",
         latinCyrillicGreek,
         false,
         true,
         {{0, NTM_BOLD, true}, {204, NTM_BOLD, true}, {161, NTM_BOLD, true}},
         7},
        {"no face of the style",
         latinCyrillicGreek,
         false,
         true,
         {{0, NTM_REGULAR, true}, {204, NTM_ITALIC, true}},
         7},
        {"bold italic wants both",
         latinCyrillicGreek,
         true,
         true,
         {{0, NTM_BOLD, true}, {0, NTM_ITALIC | NTM_BOLD, true}},
         204},
        {"faces that are no TrueType faces",
         latinCyrillicGreek,
         false,
         true,
         {{0, NTM_BOLD, false}},
         7},
    };
    for (const Case& c : cases) {
        // The last argument, 7, is the set to keep when there is nothing to choose. That holds
        // both when each listed set has a real face of the style and when no TrueType face has the
        // style at all: in the second case 0 would be uncovered too, yet 7 stays.
        EXPECT_EQ(emf::chooseFontCharset(c.listed, c.italic, c.bold, c.installed, 7), c.chosen)
            << c.what;
    }

    // Through the installed fonts: DejaVu Sans has bold faces for its Latin set, so a
    // simulated bold of it takes another set of its list; without simulation, or with one set
    // only, the metrics' own set stays.
    IFIMETRICS ifi{};
    std::strcpy(ifi.familyName, "DejaVu Sans");
    ifi.jWinCharSet = 0;
    // The value 1 ends the list and isn't a set of its own.
    const BYTE sets[] = {0, 204, 77, 1}; // 77: a set no face has
    std::memcpy(ifi.charSets, sets, sizeof sets);
    FONTOBJ font{};
    font.flFontType = FO_TYPE_TRUETYPE | FO_SIM_BOLD;
    // Sets 0 and 204 have real bold faces, so the choice falls on 77. This needs DejaVu Sans with
    // its bold faces installed on the machine that runs the test.
    EXPECT_EQ(emf::pickFontCharset(&font, ifi), 77);
    font.flFontType = FO_TYPE_TRUETYPE;
    EXPECT_EQ(emf::pickFontCharset(&font, ifi), 0);
    font.flFontType = FO_TYPE_TRUETYPE | FO_SIM_BOLD;
    const BYTE one[] = {0, 1};
    // Only two bytes are overwritten. The old 77 is still in the array, but behind the end mark,
    // so it must not be found.
    std::memcpy(ifi.charSets, one, sizeof one);
    EXPECT_EQ(emf::pickFontCharset(&font, ifi), 0);

    // Text goes glyph by glyph for a font of Arabic sets only.
    const BYTE arabic[] = {178, 1};
    std::memcpy(ifi.charSets, arabic, sizeof arabic);
    EXPECT_TRUE(emf::onlyArabicCharSets(ifi));
    const BYTE mixed[] = {178, 0, 1};
    std::memcpy(ifi.charSets, mixed, sizeof mixed);
    EXPECT_FALSE(emf::onlyArabicCharSets(ifi));
    // With the end mark in first place the list is empty, and an empty list doesn't count as
    // Arabic only.
    ifi.charSets[0] = 1;
    EXPECT_FALSE(emf::onlyArabicCharSets(ifi));
}

} // namespace
