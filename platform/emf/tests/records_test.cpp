// Records other writers use that have no single function in the graphics layer: transparent
// blits, gradient fills, clip offsets and text given as glyph indices, each written by hand and
// played onto a memory DC.
#include "platform/emf/records.h"
#include "platform/emf/tests/fixture.h"
#include "platform/emf/writer.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QRawFont>

#include <cstring>

using namespace emftest;
using namespace orvia::emf;

namespace {

// At 96 dpi the canvas is 2 x 1.5 inches: 50800 x 38100 micrometres, or 5080 x 3810 in the frame's
// 0.01 mm. Both divide without a remainder, so playing onto a rectangle of the same size keeps one
// record unit to one pixel, and the tests can name pixels by record coordinates.
constexpr int kCanvasWidth = 192, kCanvasHeight = 144;

// The static type of `v` decides how many bytes go out: an array is taken by reference and written
// whole, and a bare number must be cast to DWORD to take four bytes.
template <class T> void appendBytes(std::vector<BYTE>& out, const T& v) {
    const BYTE* p = reinterpret_cast<const BYTE*>(&v);
    out.insert(out.end(), p, p + sizeof v);
}

// Plays the records `body` writes after a white background onto a kCanvasWidth x kCanvasHeight
// memory DC.
QImage play(const std::function<void(EmfWriter&)>& body, MemDc& target) {
    EmfWriter w({kCanvasWidth, kCanvasHeight},
                {kCanvasWidth * 25400 / 96, kCanvasHeight * 25400 / 96},
                {0, 0, kCanvasWidth * 2540 / 96, kCanvasHeight * 2540 / 96}, u"");
    // Slot 0 of the handle table belongs to the metafile itself, so the records may create objects
    // at indices 1 to 3.
    w.setHandles(4);
    body(w);
    std::vector<BYTE> b = w.finish();
    HENHMETAFILE emf = SetEnhMetaFileBits(UINT(b.size()), b.data());
    // An ASSERT would not compile here, because it returns void from a function that returns an
    // image.
    EXPECT_NE(emf, nullptr);
    RECT r{0, 0, kCanvasWidth, kCanvasHeight};
    PlayEnhMetaFile(target.dc, emf, &r);
    DeleteEnhMetaFile(emf);
    return target.image();
}

// Vertex colours are 16 bits a channel with the 8-bit value in the high byte, so 255 becomes
// 0xFF00. The last field, alpha, stays 0.
TriVertex vertex(LONG x, LONG y, int r, int g, int b) {
    return {x, y, WORD(r << 8), WORD(g << 8), WORD(b << 8), 0};
}

TEST(Records, TransparentBlitLeavesTheKeyColour) {
    MemDc target(kCanvasWidth, kCanvasHeight);
    RECT all{0, 0, kCanvasWidth, kCanvasHeight};
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    // Painted before playing, so that pixels the blit skips show blue and cannot be mistaken for
    // the white background.
    FillRect(target.dc, &all, blue);
    DeleteObject(blue);
    QImage out = play(
        [](EmfWriter& w) {
            // A 2 x 2 bitmap: red and the key (magenta) on each row, stretched over 40 x 40.
            BITMAPINFOHEADER bh{};
            bh.biSize = sizeof bh;
            bh.biWidth = 2;
            bh.biHeight = 2;
            bh.biPlanes = 1;
            bh.biBitCount = 32;
            std::uint32_t px[4] = {0xFF0000, 0xFF00FF, 0xFF0000, 0xFF00FF};
            EmrTransparentBlt t{};
            t.xDest = 20, t.yDest = 20, t.cxDest = 40, t.cyDest = 40;
            // A COLORREF keeps red in the low byte while the 32-bit pixels keep blue there;
            // magenta reads 0xFF00FF in both orders, so the key matches either way.
            t.transparent = RGB(255, 0, 255);
            t.xformSrc = {1, 0, 0, 1, 0, 0};
            // Offsets count from the start of the record, including its 8 bytes of type and size.
            // The fixed part ends at 108, the 40-byte header follows, and the 16 bytes of pixels
            // start at 148.
            t.dib = {108, sizeof bh, 108 + sizeof bh, sizeof px};
            t.cxSrc = 2, t.cySrc = 2;
            std::vector<BYTE> body;
            appendBytes(body, t);
            appendBytes(body, bh);
            appendBytes(body, px);
            w.record(EMR_TRANSPARENTBLT, body);
        },
        target);
    // Each source pixel covers 20 x 20, so red fills x 20 to 39 and the key x 40 to 59. The last
    // point, x 70, lies right of the whole blit.
    EXPECT_EQ(out.pixel(25, 25), qRgb(255, 0, 0));
    EXPECT_EQ(out.pixel(55, 50), qRgb(0, 0, 255)) << "the key colour shows the background";
    EXPECT_EQ(out.pixel(70, 30), qRgb(0, 0, 255));
}

TEST(Records, GradientRectanglesRunBetweenTheirVertexColours) {
    for (bool vertical : {false, true}) {
        MemDc target(kCanvasWidth, kCanvasHeight);
        QImage out = play(
            [&](EmfWriter& w) {
                std::vector<BYTE> body;
                // Two vertices and one rectangle; mode 1 runs the gradient from top to bottom,
                // mode 0 from left to right.
                EmrGradientFill g{{10, 10, 110, 110}, 2, 1, vertical ? 1u : 0u};
                appendBytes(body, g);
                appendBytes(body, vertex(10, 10, 0, 0, 0));
                // The second corner is exclusive, so 111 makes 110 the last pixel filled.
                appendBytes(body, vertex(111, 111, 255, 255, 255));
                // A rectangle uses only the first two entries, the indices of its corner vertices;
                // the two zeros after them are padding.
                DWORD mesh[4] = {0, 1, 0, 0};
                appendBytes(body, mesh);
                w.record(EMR_GRADIENTFILL, body);
            },
            target);
        // Reads along the gradient's own axis with the other coordinate held at 50, so both
        // directions share the checks. Over 101 pixels, pixel 60 is 50 steps in: 255 * 50 / 101 is
        // about 126, within 4 of 128.
        auto at = [&](int i) { return vertical ? out.pixel(50, i) : out.pixel(i, 50); };
        EXPECT_LE(qRed(at(10)), 3);
        EXPECT_GE(qRed(at(110)), 252);
        EXPECT_NEAR(qRed(at(60)), 128, 4);
        EXPECT_EQ(qRed(at(60)), qBlue(at(60)));
        EXPECT_EQ(out.pixel(150, 130), qRgb(255, 255, 255)) << "outside the rectangle";
    }
}

TEST(Records, GradientTrianglesFillOnlyTheTriangle) {
    MemDc target(kCanvasWidth, kCanvasHeight);
    QImage out = play(
        [](EmfWriter& w) {
            std::vector<BYTE> body;
            // Three vertices and one triangle; mode 2 selects triangles, whose mesh entry is three
            // vertex indices.
            EmrGradientFill g{{10, 10, 130, 130}, 3, 1, 2};
            appendBytes(body, g);
            appendBytes(body, vertex(10, 10, 255, 0, 0));
            appendBytes(body, vertex(130, 10, 0, 255, 0));
            appendBytes(body, vertex(10, 130, 0, 0, 255));
            DWORD mesh[3] = {0, 1, 2};
            appendBytes(body, mesh);
            w.record(EMR_GRADIENTFILL, body);
        },
        target);
    // Two pixels in on each axis from the red vertex, green and blue weigh 2/120 each and red
    // 116/120, which gives red about 246 and green about 4.
    QRgb corner = out.pixel(12, 12);
    EXPECT_GT(qRed(corner), 240);
    EXPECT_LT(qGreen(corner), 15);
    // At (50, 50) each vertex weighs 40/120, one third, so the channels are nearly equal.
    QRgb mid = out.pixel(50, 50);
    EXPECT_NEAR(qRed(mid), qGreen(mid), 12);
    // The slanted edge is x + y = 140. This point sums to 240, so it is inside the record's bounds
    // but beyond the edge.
    EXPECT_EQ(out.pixel(120, 120), qRgb(255, 255, 255)) << "outside the triangle";
}

TEST(Records, ClipOffsetMovesTheClip) {
    MemDc target(kCanvasWidth, kCanvasHeight);
    QImage out = play(
        [](EmfWriter& w) {
            w.record(EMR_INTERSECTCLIPRECT, {0, 0, 20, 20});
            // Moves the clip from (0,0)-(20,20) to (30,10)-(50,30). Of the points checked below,
            // the first is only in the old clip, the second only in the new one, and the third
            // just right of it.
            w.record(EMR_OFFSETCLIPRGN, {30, 10});
            // The stock flag is the top bit, so the value does not fit a signed 32-bit integer and
            // needs the cast inside braces.
            w.record(EMR_SELECTOBJECT, {std::int32_t(STOCK_OBJECT_FLAG | BLACK_BRUSH)});
            w.record(EMR_RECTANGLE, {0, 0, 100, 100});
        },
        target);
    EXPECT_EQ(out.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(out.pixel(40, 20), qRgb(0, 0, 0));
    EXPECT_EQ(out.pixel(55, 20), qRgb(255, 255, 255));
}

TEST(Records, RegionFillsDrawTheRegionsRectangles) {
    MemDc target(kCanvasWidth, kCanvasHeight);
    QImage out = play(
        [](EmfWriter& w) {
            // Two rectangles: (10,10)-(30,30) and (50,10)-(70,30).
            auto region = [](std::vector<BYTE>& body) {
                // The region header: its own size of 32 bytes including the bounds, type 1 for
                // rectangles, two of them, and 32 bytes of rectangle data. Header and rectangles
                // make the 64 bytes that each record states before its region.
                DWORD header[4] = {32, 1, 2, 32};
                RECT bounds{10, 10, 70, 30};
                RECT rects[2] = {{10, 10, 30, 30}, {50, 10, 70, 30}};
                appendBytes(body, header);
                appendBytes(body, bounds);
                appendBytes(body, rects);
            };
            std::vector<BYTE> fill;
            // Record bounds include their last pixel, while region rectangles exclude their right
            // and bottom edges; hence 69 and 29 here against 70 and 30 there.
            RECT b{10, 10, 69, 29};
            appendBytes(fill, b);
            appendBytes(fill, DWORD(64));
            appendBytes(fill, DWORD(STOCK_OBJECT_FLAG | BLACK_BRUSH));
            region(fill);
            w.record(EMR_FILLRGN, fill);
            std::vector<BYTE> invert;
            appendBytes(invert, b);
            appendBytes(invert, DWORD(64));
            region(invert);
            w.record(EMR_INVERTRGN, invert);
            // A second inversion undoes the first, so the rectangles must end up black again, as
            // the fill left them.
            w.record(EMR_INVERTRGN, invert);
            // A fill whose brush index names nothing draws nothing.
            std::vector<BYTE> bad;
            appendBytes(bad, b);
            appendBytes(bad, DWORD(64));
            // Index 3 is within the four slots `play` asks for, but no record creates an object
            // there.
            appendBytes(bad, DWORD(3));
            region(bad);
            // Shifts the last fill down by 60, to y 70 to 89, clear of the rectangles already
            // drawn. The check at (20, 80) looks there.
            w.record(EMR_SETVIEWPORTORGEX, {0, 60});
            w.record(EMR_FILLRGN, bad);
        },
        target);
    EXPECT_EQ(out.pixel(20, 20), qRgb(0, 0, 0));
    EXPECT_EQ(out.pixel(60, 20), qRgb(0, 0, 0));
    EXPECT_EQ(out.pixel(40, 20), qRgb(255, 255, 255));
    EXPECT_EQ(out.pixel(20, 80), qRgb(255, 255, 255));
}

TEST(Records, GlyphIndexTextDrawsTheCharactersOfTheGlyphs) {
    {
        // Qt's fonts need the application object the graphics layer makes on first use.
        MemDc first(1, 1);
        SIZE size;
        GetTextExtentPoint32(first.dc, "x", 1, &size);
    }
    LogFontW lf{};
    // A negative height asks for an em size of 24 units rather than a line cell of that height.
    lf.height = -24;
    lf.weight = 400;
    std::u16string face = u"DejaVu Sans";
    // Only the 11 letters are copied; the terminator comes from the zeroed structure.
    std::memcpy(lf.faceName, face.data(), face.size() * 2);
    // Glyph indices belong to the font face and not to a size, so Qt's default size serves here.
    QFont qf("DejaVu Sans");
    QRawFont raw = QRawFont::fromFont(qf);
    if (!raw.isValid()) {
        GTEST_SKIP() << "no DejaVu Sans";
    }
    QList<quint32> glyphs = raw.glyphIndexesForString("Ab");
    ASSERT_EQ(glyphs.size(), 2);
    auto text = [&](EmfWriter& w, bool asGlyphs) {
        std::vector<BYTE> font;
        appendBytes(font, DWORD(1));
        appendBytes(font, lf);
        // The record carries an extended font structure of 320 bytes. The 92 of the plain one are
        // written, and the full name, style and remaining fields are left zero.
        font.resize(font.size() + 228, 0);
        w.record(EMR_EXTCREATEFONTINDIRECTW, font);
        w.record(EMR_SELECTOBJECT, {1});
        // 24 is baseline alignment, so the text's y of 60 is the baseline.
        w.record(EMR_SETTEXTALIGN, {24});
        EmrExtTextOut t{};
        t.bounds = {0, 0, -1, -1};
        t.graphicsMode = 1;
        t.exScale = t.eyScale = 1;
        // The string starts at 76, after the 8 bytes of type and size and the 68 of the fixed
        // part; two 16-bit units take 4 bytes, which puts the advances at 80. Option 0x10 marks
        // the units as glyph indices.
        t.text = {{20, 60}, 2, 76, asGlyphs ? 0x10u : 0u, {0, 0, -1, -1}, 80};
        std::vector<BYTE> body;
        appendBytes(body, t);
        char16_t chars[2] = {asGlyphs ? char16_t(glyphs[0]) : u'A',
                             asGlyphs ? char16_t(glyphs[1]) : u'b'};
        appendBytes(body, chars);
        // Explicit advances put the second character at x 40 in both pictures, so font spacing
        // cannot make them differ.
        INT dx[2] = {20, 0};
        appendBytes(body, dx);
        w.record(EMR_EXTTEXTOUTW, body);
    };
    MemDc a(kCanvasWidth, kCanvasHeight), b(kCanvasWidth, kCanvasHeight);
    QImage chars = play([&](EmfWriter& w) { text(w, false); }, a);
    QImage byGlyph = play([&](EmfWriter& w) { text(w, true); }, b);
    QImage white(kCanvasWidth, kCanvasHeight, QImage::Format_RGB32);
    white.fill(Qt::white);
    // Without this, two blank pictures would pass the comparison below.
    EXPECT_GT(differingPixels(chars, white, 128), 30);
    EXPECT_EQ(differingPixels(chars, byGlyph, 0), 0);
}

// A 4 x 4 32-bit bitmap of four colour quarters, and its DIB header.
struct QuarterDib {
    BITMAPINFOHEADER bh{};
    std::uint32_t px[16];
    QuarterDib() {
        bh.biSize = sizeof bh;
        bh.biWidth = 4;
        // A negative height stores the top row first, so `px` reads as the picture is seen.
        bh.biHeight = -4;
        bh.biPlanes = 1;
        bh.biBitCount = 32;
        const std::uint32_t c[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0x000000};
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                // Integer halves pick the quarter: x 3, y 1 gives 0 * 2 + 1, green; x 0, y 2 gives
                // 1 * 2 + 0, blue.
                px[y * 4 + x] = c[(y / 2) * 2 + x / 2];
            }
        }
    }
};

// MASKBLT: where the mask is 1 the source is copied, where it is 0 the destination inverted;
// as the layer's MaskBlt does with the same bitmaps.
TEST(Records, MaskBlitChoosesTheCodeByTheMask) {
    QuarterDib q;
    // A 1-bit mask, 4 x 4: the left half set.
    BITMAPINFOHEADER mh{};
    mh.biSize = sizeof mh;
    mh.biWidth = 4;
    mh.biHeight = -4;
    mh.biPlanes = 1;
    mh.biBitCount = 1;
    const std::uint32_t maskColours[2] = {0x000000, 0xFFFFFF};
    // DIB rows are padded to 4 bytes, and the highest bit is the leftmost pixel: 0xC0 sets the
    // first two of four.
    const BYTE maskRows[16] = {0xC0, 0, 0, 0, 0xC0, 0, 0, 0, 0xC0, 0, 0, 0, 0xC0, 0, 0, 0};
    const DWORD rop = MAKEROP4(SRCCOPY, DSTINVERT);
    MemDc target(kCanvasWidth, kCanvasHeight);
    QImage out = play(
        [&](EmfWriter& w) {
            EmrMaskBlt m{};
            m.xDest = 20, m.yDest = 20, m.cxDest = 4, m.cyDest = 4;
            m.rop = rop;
            m.source.xformSrc = {1, 0, 0, 1, 0, 0};
            const DWORD base = 8 + sizeof m;
            m.source.dib = {base, sizeof q.bh, base + sizeof q.bh, sizeof q.px};
            const DWORD maskAt = base + sizeof q.bh + sizeof q.px;
            // A 1-bit bitmap needs its two-entry colour table, so the mask's header part is 40 + 8
            // bytes and its bits come after both.
            m.source.mask = {maskAt, sizeof mh + sizeof maskColours,
                             maskAt + sizeof mh + sizeof maskColours, sizeof maskRows};
            std::vector<BYTE> body;
            appendBytes(body, m);
            appendBytes(body, q.bh);
            appendBytes(body, q.px);
            appendBytes(body, mh);
            appendBytes(body, maskColours);
            appendBytes(body, maskRows);
            w.record(EMR_MASKBLT, body);
        },
        target);
    // The same with the layer's own calls.
    MemDc direct(kCanvasWidth, kCanvasHeight);
    HDC src = CreateCompatibleDC(direct.dc);
    HBITMAP bits = CreateDIBitmap(direct.dc, &q.bh, CBM_INIT, q.px,
                                  reinterpret_cast<const BITMAPINFO*>(&q.bh), DIB_RGB_COLORS);
    HGDIOBJ old = SelectObject(src, bits);
    // CreateBitmap rows are padded to 2 bytes, not 4. The low byte of each word is first in
    // memory, so 0xC0 again sets the two left pixels.
    const WORD monoRows[4] = {0xC0, 0xC0, 0xC0, 0xC0};
    HBITMAP mask = CreateBitmap(4, 4, 1, 1, monoRows);
    MaskBlt(direct.dc, 20, 20, 4, 4, src, 0, 0, mask, 0, 0, rop);
    SelectObject(src, old);
    DeleteObject(bits);
    DeleteObject(mask);
    DeleteDC(src);
    EXPECT_EQ(differingPixels(out, direct.image(), 0), 0);
    EXPECT_EQ(out.pixel(20, 20), qRgb(255, 0, 0)); // copied
    // The source is green here, so black can come only from inverting the white background.
    EXPECT_EQ(out.pixel(23, 20), qRgb(0, 0, 0));   // white inverted
}

// PLGBLT onto an upright parallelogram: the source stretched onto it.
TEST(Records, ParallelogramBlitOfAnUprightRectangleStretchesTheSource) {
    QuarterDib q;
    MemDc target(kCanvasWidth, kCanvasHeight);
    QImage out = play(
        [&](EmfWriter& w) {
            EmrPlgBlt g{};
            // The points are the images of the source's upper-left, upper-right and lower-left
            // corners, which here span 80 x 40. Each source pixel therefore covers 20 x 10 and
            // each colour quarter 40 x 20.
            g.dest[0] = {20, 30};
            g.dest[1] = {100, 30};
            g.dest[2] = {20, 70};
            g.cxSrc = 4, g.cySrc = 4;
            g.source.xformSrc = {1, 0, 0, 1, 0, 0};
            const DWORD base = 8 + sizeof g;
            g.source.dib = {base, sizeof q.bh, base + sizeof q.bh, sizeof q.px};
            std::vector<BYTE> body;
            appendBytes(body, g);
            appendBytes(body, q.bh);
            appendBytes(body, q.px);
            w.record(EMR_PLGBLT, body);
        },
        target);
    MemDc direct(kCanvasWidth, kCanvasHeight);
    StretchDIBits(direct.dc, 20, 30, 80, 40, 0, 0, 4, 4, q.px,
                  reinterpret_cast<const BITMAPINFO*>(&q.bh), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(differingPixels(out, direct.image(), 0), 0);
    EXPECT_EQ(out.pixel(30, 35), qRgb(255, 0, 0));
    EXPECT_EQ(out.pixel(90, 65), qRgb(0, 0, 0));
}

// MaskBlt through the recording DC: played back, the picture of the same call drawn directly.
TEST(Records, AMaskBlitIsRecordedAndPlaysAsDrawn) {
    QuarterDib q;
    const WORD monoRows[4] = {0x90, 0x60, 0x60, 0x90}; // bits 0 and 3, then 1 and 2
    // The first operation applies where the mask is 1, the second where it is 0: source copied, or
    // the selected green brush painted.
    const DWORD rop = MAKEROP4(SRCCOPY, PATCOPY);
    // One function draws into both the recording DC and the direct one, so a difference can come
    // only from recording and playing.
    auto draw = [&](HDC dc) {
        HDC src = CreateCompatibleDC(dc);
        HBITMAP bits = CreateDIBitmap(dc, &q.bh, CBM_INIT, q.px,
                                      reinterpret_cast<const BITMAPINFO*>(&q.bh), DIB_RGB_COLORS);
        HGDIOBJ old = SelectObject(src, bits);
        HBITMAP mask = CreateBitmap(4, 4, 1, 1, monoRows);
        HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
        HGDIOBJ oldBrush = SelectObject(dc, green);
        MaskBlt(dc, 30, 40, 4, 4, src, 0, 0, mask, 0, 0, rop);
        // Objects are deselected before they are deleted, since GDI does not delete a bitmap or
        // brush properly while a DC holds it.
        SelectObject(dc, oldBrush);
        SelectObject(src, old);
        DeleteObject(green);
        DeleteObject(bits);
        DeleteObject(mask);
        DeleteDC(src);
    };
    HENHMETAFILE emf = record(kCanvasWidth, kCanvasHeight, draw);
    ASSERT_NE(emf, nullptr);
    // The call without a buffer returns the size needed; the second call fills it.
    std::vector<BYTE> bytes(GetEnhMetaFileBits(emf, 0, nullptr));
    GetEnhMetaFileBits(emf, UINT(bytes.size()), bytes.data());
    bool hasMaskBlt = false;
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
        DWORD type = 0, size = 0;
        std::memcpy(&type, &bytes[at], 4);
        std::memcpy(&size, &bytes[at + 4], 4);
        hasMaskBlt = hasMaskBlt || type == EMR_MASKBLT;
        // A size below the 8 bytes of type and size cannot be a record, and a size of 0 would keep
        // the loop in place for ever.
        if (size < 8) {
            break;
        }
        at += size;
    }
    EXPECT_TRUE(hasMaskBlt);
    MemDc played(kCanvasWidth, kCanvasHeight);
    RECT r{0, 0, kCanvasWidth, kCanvasHeight};
    ASSERT_TRUE(PlayEnhMetaFile(played.dc, emf, &r));
    DeleteEnhMetaFile(emf);
    MemDc direct(kCanvasWidth, kCanvasHeight);
    draw(direct.dc);
    EXPECT_EQ(differingPixels(played.image(), direct.image(), 0), 0);
    EXPECT_EQ(played.image().pixel(30, 40), qRgb(255, 0, 0));
    // The source is red at this pixel too, so green shows that the mask chose the brush.
    EXPECT_EQ(played.image().pixel(31, 40), qRgb(0, 160, 0));
}

// Deleting an object the picture created records its deletion; the next object takes its index.
TEST(Records, DeletedObjectsAreRecordedAndTheirIndexReused) {
    HENHMETAFILE emf = record(kCanvasWidth, kCanvasHeight, [](HDC dc) {
        HBRUSH first = CreateSolidBrush(RGB(200, 0, 0));
        HGDIOBJ old = SelectObject(dc, first);
        Rectangle(dc, 10, 10, 50, 50);
        SelectObject(dc, old);
        DeleteObject(first);
        HBRUSH second = CreateSolidBrush(RGB(0, 0, 200));
        SelectObject(dc, second);
        Rectangle(dc, 60, 10, 100, 50);
        SelectObject(dc, old);
        DeleteObject(second);
    });
    ASSERT_NE(emf, nullptr);
    std::vector<BYTE> bytes(GetEnhMetaFileBits(emf, 0, nullptr));
    GetEnhMetaFileBits(emf, UINT(bytes.size()), bytes.data());
    std::vector<std::pair<DWORD, DWORD>> brushes, deletions; // (record order, index)
    DWORD order = 0;
    // Needs 12 bytes rather than 8, because the word after type and size is read as well; in both
    // record types looked for, it is the object's index.
    for (std::size_t at = 0; at + 12 <= bytes.size(); ++order) {
        DWORD type = 0, size = 0, first = 0;
        std::memcpy(&type, &bytes[at], 4);
        std::memcpy(&size, &bytes[at + 4], 4);
        std::memcpy(&first, &bytes[at + 8], 4);
        if (type == EMR_CREATEBRUSHINDIRECT) {
            brushes.push_back({order, first});
        } else if (type == EMR_DELETEOBJECT) {
            deletions.push_back({order, first});
        }
        if (size < 8) {
            break;
        }
        at += size;
    }
    ASSERT_EQ(brushes.size(), 2u);
    ASSERT_GE(deletions.size(), 1u);
    EXPECT_EQ(deletions[0].second, brushes[0].second);
    EXPECT_GT(deletions[0].first, brushes[0].first);
    // The deletion has to come between the two creations, or the index would still be taken when
    // the second brush is recorded.
    EXPECT_LT(deletions[0].first, brushes[1].first);
    EXPECT_EQ(brushes[1].second, brushes[0].second); // the freed index again
    MemDc played(kCanvasWidth, kCanvasHeight);
    RECT r{0, 0, kCanvasWidth, kCanvasHeight};
    ASSERT_TRUE(PlayEnhMetaFile(played.dc, emf, &r));
    DeleteEnhMetaFile(emf);
    EXPECT_EQ(played.image().pixel(30, 30), qRgb(200, 0, 0));
    EXPECT_EQ(played.image().pixel(80, 30), qRgb(0, 0, 200));
}

} // namespace

namespace {

// A 10-pixel flat, mitered pen made by EXTCREATEPEN as written, a miter limit record holding
// `limitField`, and a right-angled polyline: whether the miter's tip at (64, 55) is inked.
bool miterTipInked(DWORD brushStyle, DWORD limitField, DWORD styleCount) {
    // The line runs right to (60, 60), then down. At 10 wide, the miter's corner reaches (65, 55),
    // making (64, 55) its last pixel. That pixel's centre is about 6.4 from the joint, beyond the
    // 5 a round join reaches.
    MemDc target(kCanvasWidth, kCanvasHeight);
    QImage out = play(
        [&](EmfWriter& w) {
            EmrExtCreatePen pen{};
            pen.index = 1;
            pen.style = PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER |
                        (styleCount ? DWORD(PS_USERSTYLE) : 0);
            pen.width = 10;
            pen.brushStyle = brushStyle;
            pen.color = RGB(0, 0, 0);
            pen.numEntries = styleCount; // more than the record holds: no lengths are read
            std::vector<BYTE> body;
            appendBytes(body, pen);
            // Only this one word follows the pen structure, so a count of 1000 lengths runs past
            // the record.
            appendBytes(body, DWORD(0));
            w.record(EMR_EXTCREATEPEN, body);
            w.record(EMR_SELECTOBJECT, {1});
            w.record(EMR_SETMITERLIMIT, {std::int32_t(limitField)});
            std::vector<BYTE> line;
            appendBytes(line, RECT{0, 0, 100, 120});
            appendBytes(line, DWORD(3));
            const std::int16_t pts[] = {20, 60, 60, 60, 60, 100};
            appendBytes(line, pts);
            w.record(EMR_POLYLINE16, line);
        },
        target);
    return out.pixel(64, 55) == qRgb(0, 0, 0);
}

// The miter limit's field holds a whole number or a float's bits; either is read as the limit
// (a right angle's miter needs 1.42 widths). A pen whose brush the layer cannot make, or whose
// dash lengths run past its record, is the plain pen of its width and colour (round joins).
TEST(Records, MiterLimitsAndExtendedPensAsOtherWritersWriteThem) {
    struct Case {
        const char* what;
        DWORD brushStyle;
        DWORD limit;
        DWORD styleCount;
        bool tipInked;
    };
    // A right angle needs a limit of about 1.414, so 1.4 and 1.5 fall on either side. Read as
    // whole numbers, the float patterns would be enormous limits and ink the tip, so "float 1.0"
    // and "float 1.4" also check the decoding. The last two cases use limit 3, which a mitered pen
    // would ink.
    const Case cases[] = {
        {"whole 1", BS_SOLID, 1, 0, false},
        {"whole 3", BS_SOLID, 3, 0, true},
        {"float 1.0", BS_SOLID, 0x3F800000, 0, false},
        {"float 1.5", BS_SOLID, 0x3FC00000, 0, true},
        {"float 1.4", BS_SOLID, 0x3FB33333, 0, false},
        {"pattern brush", BS_DIBPATTERNPT, 3, 0, false},
        {"lengths past the record", BS_SOLID, 3, 1000, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(miterTipInked(c.brushStyle, c.limit, c.styleCount), c.tipInked) << c.what;
    }
}

} // namespace
