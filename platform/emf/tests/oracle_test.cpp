// Checks against metafile software of other hands: emf2svg reads what the layer records (its
// SVG, rendered by rsvg-convert, shows the picture the layer plays), and a metafile written by
// libEMF plays like emf2svg's rendering of it.
#include "platform/emf/tests/fixture.h"
#include "platform/emf/writer.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <functional>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace emftest;

namespace {

#define SCENE_CREATE_FONT(lf) CreateFontIndirect(lf)
#define SCENE_TEXT_OUT(dc, x, y, text, n) TextOut(dc, x, y, text, n)
#include "platform/emf/tests/scene.inc"

// emf2svg's rendering of a metafile file, or a null image when the tools are missing or fail.
QImage rendered(const std::string& emfPath, int* status) {
    std::string svg = emfPath + ".svg", png = emfPath + ".png";
    *status = run({"emf2svg-conv", "-i", emfPath, "-o", svg});
    if (*status != 0) {
        return {};
    }
    if (run({"rsvg-convert", "-b", "white", "-o", png, svg}) != 0) {
        *status = -1;
        return {};
    }
    QImage out(QString::fromStdString(png));
    return out.convertToFormat(QImage::Format_RGB32);
}

bool toolsThere() {
    return run({"emf2svg-conv", "--version"}) == 0 && run({"rsvg-convert", "--version"}) == 0;
}

// The tolerance: every pixel we play has a pixel of a colour within half the scale per channel
// within one pixel in emf2svg's rendering, and the other way round, but for 0.5 % of the
// picture. Shapes one pixel apart (the graphics layer leaves out right and bottom edges, SVG
// strokes lie half a pixel off the pixel grid) and smoothed edges (blends of the two sides)
// pass; a missing or misplaced shape, a wrong colour or a wrong mapping does not, and inside
// each shape the colours must agree exactly.
constexpr int kLevel = 128;
int allowedPixels(const QImage& image) {
    return image.width() * image.height() / 200;
}

TEST(Oracle, Emf2svgReadsARecordedPictureAsTheLayerPlaysIt) {
    if (!toolsThere()) {
        GTEST_SKIP() << "emf2svg-conv or rsvg-convert missing (scripts/setup installs them)";
    }
    constexpr int W = 192, H = 144;
    auto scene = [](HDC dc) {
        HGDIOBJ pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 160));
        HGDIOBJ yellow = CreateSolidBrush(RGB(250, 200, 0));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, yellow);
        Rectangle(dc, 10, 10, 90, 60);
        SelectObject(dc, GetStockObject(NULL_PEN));
        HGDIOBJ green = CreateSolidBrush(RGB(0, 150, 0));
        SelectObject(dc, green);
        Ellipse(dc, 100, 10, 180, 70);
        POINT tri[] = {{20, 80}, {90, 80}, {55, 130}};
        Polygon(dc, tri, 3);
        // A bitmap of 4 x 2 blocks of 20 x 20 pixels, drawn at its size (an SVG renderer
        // smooths a stretched image).
        constexpr int bw = 80, bh = 40;
        std::vector<std::uint32_t> px(std::size_t(bw) * bh);
        const std::uint32_t colours[8] = {0xFF0000, 0x00FF00, 0x0000FF, 0x000000,
                                          0xFFFF00, 0x00FFFF, 0xFF00FF, 0x808080};
        for (int y = 0; y < bh; ++y) {
            for (int x = 0; x < bw; ++x) {
                px[std::size_t(y) * bw + std::size_t(x)] = colours[(y / 20) * 4 + x / 20];
            }
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = bw;
        info.bmiHeader.biHeight = bh;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        StretchDIBits(dc, 100, 80, bw, bh, 0, 0, bw, bh, px.data(), &info, DIB_RGB_COLORS, SRCCOPY);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(pen);
        DeleteObject(yellow);
        DeleteObject(green);
    };
    HENHMETAFILE emf = record(W, H, scene);
    ASSERT_NE(emf, nullptr);
    std::string path = testing::TempDir() + "emf_oracle_recorded.emf";
    HENHMETAFILE saved = CopyEnhMetaFile(emf, path.c_str());
    ASSERT_NE(saved, nullptr);
    DeleteEnhMetaFile(saved);
    int status = 0;
    QImage theirs = rendered(path, &status);
    ASSERT_EQ(status, 0) << "emf2svg-conv refused the recorded metafile";
    ASSERT_FALSE(theirs.isNull());

    MemDc played(W, H);
    RECT r{0, 0, W, H};
    ASSERT_TRUE(PlayEnhMetaFile(played.dc, emf, &r));
    // emf2svg draws the bounds of the picture: its origin is the bounds' top-left corner.
    ENHMETAHEADER h{};
    GetEnhMetaFileHeader(emf, sizeof h, &h);
    QImage ours =
        played.image().copy(h.rclBounds.left, h.rclBounds.top, theirs.width(), theirs.height());
    int differing = unmatchedPixels(ours, theirs, kLevel);
    int allowed = allowedPixels(theirs);
    EXPECT_LE(differing, allowed) << "of " << theirs.width() * theirs.height();
    EXPECT_LE(unmatchedPixels(theirs, ours, kLevel), allowed);
    // Inside each shape the colours agree exactly.
    for (QPoint p : {QPoint(50, 35), QPoint(140, 40), QPoint(55, 95), QPoint(110, 90),
                     QPoint(170, 110), QPoint(150, 85)}) {
        QPoint q = p - QPoint(h.rclBounds.left, h.rclBounds.top);
        EXPECT_EQ(ours.pixel(q), theirs.pixel(q)) << p.x() << "," << p.y();
    }
    if (differing > allowed) {
        ours.save(QString::fromStdString(path + ".ours.png"));
    }
    DeleteEnhMetaFile(emf);
}

TEST(Oracle, AMetafileWrittenByLibemfPlaysLikeEmf2svgRendersIt) {
    const char* writer = std::getenv("EMF_LIBEMF_WRITER");
    if (!writer || !toolsThere()) {
        GTEST_SKIP() << "libEMF's writer or emf2svg-conv missing (scripts/setup installs them)";
    }
    std::string path = testing::TempDir() + "emf_oracle_libemf.emf";
    ASSERT_EQ(run({writer, path}), 0);
    HENHMETAFILE emf = GetEnhMetaFile(path.c_str());
    ASSERT_NE(emf, nullptr) << "the layer refused libEMF's metafile";
    int status = 0;
    QImage theirs = rendered(path, &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(theirs.size(), QSize(192, 128));
    MemDc played(192, 128);
    RECT r{0, 0, 192, 128};
    ASSERT_TRUE(PlayEnhMetaFile(played.dc, emf, &r));
    QImage ours = played.image();
    int differing = unmatchedPixels(ours, theirs, kLevel);
    int allowed = allowedPixels(theirs);
    EXPECT_LE(differing, allowed);
    EXPECT_LE(unmatchedPixels(theirs, ours, kLevel), allowed);
    for (QPoint p : {QPoint(40, 30), QPoint(140, 40), QPoint(55, 90), QPoint(18, 95)}) {
        EXPECT_EQ(ours.pixel(p), theirs.pixel(p)) << p.x() << "," << p.y();
    }
    EXPECT_EQ(ours.pixel(40, 30), qRgb(255, 0, 0));
    if (differing > allowed) {
        ours.save(QString::fromStdString(path + ".ours.png"));
    }
    DeleteEnhMetaFile(emf);
}

// libEMF records a picture drawn by the same code that the graphics layer draws directly: the
// layer's playback of libEMF's records gives the pixels of the direct drawing.
TEST(Oracle, LibemfsRecordingPlaysLikeTheSameCallsDrawnDirectly) {
    const char* writer = std::getenv("EMF_LIBEMF_WRITER");
    if (!writer) {
        GTEST_SKIP() << "libEMF's writer missing (scripts/setup installs libemf-dev)";
    }
    std::string path = testing::TempDir() + "emf_oracle_libemf_scene.emf";
    ASSERT_EQ(run({writer, path, "scene"}), 0);
    HENHMETAFILE emf = GetEnhMetaFile(path.c_str());
    ASSERT_NE(emf, nullptr) << "the layer refused libEMF's metafile";
    MemDc played(192, 128);
    RECT r{0, 0, 192, 128};
    ASSERT_TRUE(PlayEnhMetaFile(played.dc, emf, &r));
    MemDc direct(192, 128);
    drawScene(direct.dc);
    QImage a = direct.image(), b = played.image();
    EXPECT_EQ(differingPixels(a, b, 0), 0);
    if (differingPixels(a, b, 0)) {
        a.save(QString::fromStdString(path + ".direct.png"));
        b.save(QString::fromStdString(path + ".played.png"));
    }
    DeleteEnhMetaFile(emf);
}

template <class T> void append(std::vector<BYTE>& out, const T& v) {
    const BYTE* p = reinterpret_cast<const BYTE*>(&v);
    out.insert(out.end(), p, p + sizeof v);
}

// The shape records written by hand, played onto a memory DC.
QImage playWritten(const std::function<void(orvia::emf::EmfWriter&)>& body, int w, int h,
                   std::vector<BYTE>* bytesOut = nullptr) {
    orvia::emf::EmfWriter writer({w, h}, {w * 25400 / 96, h * 25400 / 96},
                                 {0, 0, w * 2540 / 96, h * 2540 / 96}, u"");
    writer.setHandles(3);
    body(writer);
    writer.touch(RECT{0, 0, w - 1, h - 1});
    std::vector<BYTE> bytes = writer.finish();
    HENHMETAFILE emf = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
    EXPECT_NE(emf, nullptr);
    MemDc played(w, h);
    RECT r{0, 0, w, h};
    EXPECT_TRUE(PlayEnhMetaFile(played.dc, emf, &r));
    DeleteEnhMetaFile(emf);
    if (bytesOut) {
        *bytesOut = bytes;
    }
    return played.image();
}

void penAndBrush(orvia::emf::EmfWriter& w) {
    using namespace orvia::emf;
    w.record(EMR_CREATEPEN, {1, PS_SOLID, 1, 0, int(RGB(0, 0, 160))});
    w.record(EMR_SELECTOBJECT, {1});
    w.record(EMR_CREATEBRUSHINDIRECT, {2, BS_SOLID, int(RGB(250, 200, 0)), 0});
    w.record(EMR_SELECTOBJECT, {2});
}

// A chord, played like emf2svg renders it.
TEST(Oracle, AChordPlaysLikeEmf2svgRendersIt) {
    if (!toolsThere()) {
        GTEST_SKIP() << "emf2svg-conv or rsvg-convert missing (scripts/setup installs them)";
    }
    constexpr int W = 120, H = 90;
    std::vector<BYTE> bytes;
    QImage ours = playWritten(
        [](orvia::emf::EmfWriter& w) {
            penAndBrush(w);
            w.record(orvia::emf::EMR_CHORD, {10, 10, 110, 80, 110, 45, 10, 30});
        },
        W, H, &bytes);
    std::string path = testing::TempDir() + "emf_oracle_chord.emf";
    {
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    int status = 0;
    QImage theirs = rendered(path, &status);
    ASSERT_EQ(status, 0) << "emf2svg-conv refused the metafile";
    ASSERT_FALSE(theirs.isNull());
    ours = ours.copy(0, 0, theirs.width(), theirs.height()); // emf2svg draws the bounds
    const int allowed = allowedPixels(theirs);
    EXPECT_LE(unmatchedPixels(ours, theirs, kLevel), allowed);
    EXPECT_LE(unmatchedPixels(theirs, ours, kLevel), allowed);
    for (QPoint p : {QPoint(60, 20), QPoint(60, 70), QPoint(5, 5)}) {
        EXPECT_EQ(ours.pixel(p), theirs.pixel(p)) << p.x() << "," << p.y();
    }
}

// An arc to a point, an arc by angles and a framed region play like the layer draws the same:
// a line to the arc's start and the arc, and the region's frame. (emf2svg leaves out the lines,
// draws angle arcs of more than half a turn short and no framed regions.)
TEST(Oracle, ArcsToAPointByAngleAndFramedRegionsPlayLikeTheLayerDrawsThem) {
    constexpr int W = 192, H = 144;
    QImage ours = playWritten(
        [](orvia::emf::EmfWriter& w) {
            using namespace orvia::emf;
            penAndBrush(w);
            w.record(EMR_MOVETOEX, {100, 90});
            w.record(EMR_ARCTO, {100, 10, 180, 70, 180, 40, 140, 10});
            w.record(EMR_MOVETOEX, {20, 130});
            std::vector<BYTE> angle;
            append(angle, std::int32_t(55));
            append(angle, std::int32_t(100));
            append(angle, std::uint32_t(25));
            append(angle, 0.0f);
            append(angle, 270.0f);
            w.record(EMR_ANGLEARC, angle);
            std::vector<BYTE> frame;
            append(frame, RECT{110, 90, 170, 130});
            append(frame, std::uint32_t(48)); // region data
            append(frame, std::uint32_t(2));  // the brush
            append(frame, std::int32_t(4));
            append(frame, std::int32_t(3));
            for (std::uint32_t v : {32u, 1u, 1u, 16u}) {
                append(frame, v);
            }
            append(frame, RECT{110, 90, 170, 130});
            append(frame, RECT{110, 90, 170, 130});
            w.record(EMR_FRAMERGN, frame);
        },
        W, H);
    MemDc direct(W, H);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 160));
    HBRUSH brush = CreateSolidBrush(RGB(250, 200, 0));
    HGDIOBJ oldPen = SelectObject(direct.dc, pen);
    MoveToEx(direct.dc, 100, 90, nullptr);
    LineTo(direct.dc, 180, 40);
    Arc(direct.dc, 100, 10, 180, 70, 180, 40, 140, 10);
    MoveToEx(direct.dc, 20, 130, nullptr);
    LineTo(direct.dc, 80, 100);
    Arc(direct.dc, 30, 75, 80, 125, 80, 100, 55, 125); // from 0 degrees anticlockwise to 270
    HRGN region = CreateRectRgn(110, 90, 170, 130);
    FrameRgn(direct.dc, region, brush, 4, 3);
    SelectObject(direct.dc, oldPen);
    DeleteObject(region);
    DeleteObject(pen);
    DeleteObject(brush);
    QImage theirs = direct.image();
    const int allowed = W * H / 400;
    EXPECT_LE(unmatchedPixels(ours, theirs, kLevel), allowed);
    EXPECT_LE(unmatchedPixels(theirs, ours, kLevel), allowed);
    // The frame's band and its inside, the line to the arc.
    EXPECT_EQ(ours.pixel(111, 110), qRgb(250, 200, 0));
    EXPECT_EQ(ours.pixel(140, 110), qRgb(255, 255, 255));
    EXPECT_EQ(ours.pixel(140, 65), theirs.pixel(140, 65));
}

} // namespace

namespace {

TRIVERTEX corner(LONG x, LONG y, COLORREF c) {
    return {
        x, y, COLOR16(GetRValue(c) << 8), COLOR16(GetGValue(c) << 8), COLOR16(GetBValue(c) << 8),
        0};
}

// Gradients and a keyed copy from a memory DC of 16 x 8 pixels (magenta is the key).
void gradientsAndKeyedCopy(HDC dc) {
    TRIVERTEX v[] = {corner(10, 10, RGB(255, 0, 0)), corner(90, 50, RGB(0, 0, 255)),
                     corner(100, 10, RGB(0, 200, 0)), corner(180, 20, RGB(255, 255, 0)),
                     corner(130, 70, RGB(0, 0, 0))};
    GRADIENT_RECT rect{0, 1};
    GradientFill(dc, v, 5, &rect, 1, GRADIENT_FILL_RECT_H);
    GRADIENT_TRIANGLE tri{2, 3, 4};
    GradientFill(dc, v, 5, &tri, 1, GRADIENT_FILL_TRIANGLE);
    MemDc src(16, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            SetPixel(src.dc, x, y, (x / 4 + y / 4) % 2 ? RGB(255, 0, 255) : RGB(0, 90, 0));
        }
    }
    TransparentBlt(dc, 20, 80, 64, 32, src.dc, 0, 0, 16, 8, RGB(255, 0, 255));
}

} // namespace

// TRANSPARENTBLT and GRADIENTFILL records: emf2svg reads them, and the layer plays them as it
// draws the calls directly.
TEST(Oracle, KeyedCopiesAndGradientsAreRecordedAndPlayedAsDrawn) {
    constexpr int W = 192, H = 144;
    HENHMETAFILE emf = record(W, H, gradientsAndKeyedCopy);
    ASSERT_NE(emf, nullptr);
    int gradients = 0, keyed = 0;
    for (const RecordAt& r : recordsOf(bitsOf(emf))) {
        gradients += r.type == orvia::emf::EMR_GRADIENTFILL;
        keyed += r.type == orvia::emf::EMR_TRANSPARENTBLT;
    }
    EXPECT_EQ(gradients, 2);
    EXPECT_EQ(keyed, 1);

    MemDc played(W, H), direct(W, H);
    RECT r{0, 0, W, H};
    ASSERT_TRUE(PlayEnhMetaFile(played.dc, emf, &r));
    gradientsAndKeyedCopy(direct.dc);
    EXPECT_EQ(differingPixels(played.image(), direct.image(), 0), 0);

    if (!toolsThere()) {
        DeleteEnhMetaFile(emf);
        GTEST_SKIP() << "emf2svg-conv or rsvg-convert missing (scripts/setup installs them)";
    }
    std::string path = testing::TempDir() + "emf_oracle_gradients.emf";
    HENHMETAFILE saved = CopyEnhMetaFile(emf, path.c_str());
    ASSERT_NE(saved, nullptr);
    DeleteEnhMetaFile(saved);
    int status = 0;
    QImage theirs = rendered(path, &status);
    EXPECT_EQ(status, 0) << "emf2svg-conv refused the recorded metafile";
    // The picture's bounds, which emf2svg draws: the two fills and the copy together.
    ENHMETAHEADER h{};
    GetEnhMetaFileHeader(emf, sizeof h, &h);
    EXPECT_EQ(h.rclBounds.left, 10);
    EXPECT_EQ(h.rclBounds.top, 10);
    EXPECT_EQ(h.rclBounds.right, 180);
    EXPECT_EQ(h.rclBounds.bottom, 112); // a transfer's bounds reach its far edge
    EXPECT_FALSE(theirs.isNull());
    DeleteEnhMetaFile(emf);
}

namespace {

// Wide pens of every end and join under miter limits 3 and 1, a user-style dashed pen and a
// cosmetic alternate line.
void widePens(HDC dc) {
    const LOGBRUSH blue{BS_SOLID, RGB(0, 0, 160), 0};
    const DWORD wide = PS_GEOMETRIC | PS_SOLID;
    const DWORD styles[] = {wide | PS_ENDCAP_FLAT | PS_JOIN_MITER,
                            wide | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL,
                            wide | PS_ENDCAP_ROUND | PS_JOIN_ROUND};
    SetMiterLimit(dc, 3.0f, nullptr);
    int y = 14;
    for (DWORD style : styles) {
        HPEN pen = ExtCreatePen(style, 8, &blue, 0, nullptr);
        HGDIOBJ old = SelectObject(dc, pen);
        const POINT zig[] = {{14, y + 26}, {34, y}, {54, y + 26}, {74, y}, {94, y + 26}};
        Polyline(dc, zig, 5);
        SelectObject(dc, old);
        DeleteObject(pen);
        y += 40;
    }
    const DWORD dashes[] = {16, 6, 4, 6};
    HPEN dashed = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 4, &blue, 4, dashes);
    HGDIOBJ old = SelectObject(dc, dashed);
    MoveToEx(dc, 110, 20, nullptr);
    LineTo(dc, 180, 20);
    SetMiterLimit(dc, 1.0f, nullptr);
    HPEN cut = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER, 10, &blue, 0, nullptr);
    SelectObject(dc, cut);
    const POINT corner[] = {{120, 50}, {170, 50}, {170, 100}};
    Polyline(dc, corner, 3);
    HPEN alternate = ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &blue, 0, nullptr);
    SelectObject(dc, alternate);
    MoveToEx(dc, 110, 125, nullptr);
    LineTo(dc, 180, 125);
    SelectObject(dc, old);
    DeleteObject(dashed);
    DeleteObject(cut);
    DeleteObject(alternate);
}

DWORD penRecordField(const std::vector<BYTE>& bytes, std::size_t at) {
    DWORD v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

} // namespace

// Extended pens are recorded as EXTCREATEPEN with their whole style and dash lengths, the miter
// limit as SETMITERLIMIT; the picture plays as the calls draw, and emf2svg reads it.
TEST(Oracle, WidePensAreRecordedWithTheirStylesAndPlayedAsDrawn) {
    constexpr int W = 192, H = 144;
    HENHMETAFILE emf = record(W, H, widePens);
    ASSERT_NE(emf, nullptr);
    const std::vector<BYTE> bytes = bitsOf(emf);
    std::vector<DWORD> styles, widths, limits;
    for (const RecordAt& r : recordsOf(bytes)) {
        if (r.type == orvia::emf::EMR_EXTCREATEPEN) {
            const DWORD style = penRecordField(bytes, r.offset + 28);
            styles.push_back(style);
            widths.push_back(penRecordField(bytes, r.offset + 32));
            EXPECT_EQ(penRecordField(bytes, r.offset + 36), DWORD(BS_SOLID));
            EXPECT_EQ(penRecordField(bytes, r.offset + 40), RGB(0, 0, 160));
            const DWORD n = penRecordField(bytes, r.offset + 48);
            if ((style & PS_STYLE_MASK) == DWORD(PS_USERSTYLE)) {
                ASSERT_EQ(n, 4u);
                EXPECT_EQ(r.size, 52u + 16u);
                EXPECT_EQ(penRecordField(bytes, r.offset + 52), 16u);
                EXPECT_EQ(penRecordField(bytes, r.offset + 64), 6u);
            } else {
                EXPECT_EQ(n, 0u);
                EXPECT_EQ(r.size, 56u); // one zero entry
            }
        } else if (r.type == orvia::emf::EMR_SETMITERLIMIT) {
            limits.push_back(penRecordField(bytes, r.offset + 8));
        }
    }
    const std::vector<DWORD> expectedStyles = {PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER,
                                               PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL,
                                               PS_GEOMETRIC,
                                               PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT,
                                               PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER,
                                               PS_COSMETIC | PS_ALTERNATE};
    EXPECT_EQ(styles, expectedStyles);
    EXPECT_EQ(widths, (std::vector<DWORD>{8, 8, 8, 4, 10, 1}));
    EXPECT_EQ(limits, (std::vector<DWORD>{3, 1}));

    MemDc played(W, H), direct(W, H);
    RECT r{0, 0, W, H};
    ASSERT_TRUE(PlayEnhMetaFile(played.dc, emf, &r));
    widePens(direct.dc);
    EXPECT_EQ(differingPixels(played.image(), direct.image(), 0), 0);

    if (!toolsThere()) {
        DeleteEnhMetaFile(emf);
        GTEST_SKIP() << "emf2svg-conv or rsvg-convert missing (scripts/setup installs them)";
    }
    std::string path = testing::TempDir() + "emf_oracle_pens.emf";
    HENHMETAFILE saved = CopyEnhMetaFile(emf, path.c_str());
    ASSERT_NE(saved, nullptr);
    DeleteEnhMetaFile(saved);
    int status = 0;
    QImage theirs = rendered(path, &status);
    ASSERT_EQ(status, 0) << "emf2svg-conv refused the recorded metafile";
    ENHMETAHEADER h{};
    GetEnhMetaFileHeader(emf, sizeof h, &h);
    QImage ours =
        played.image().copy(h.rclBounds.left, h.rclBounds.top, theirs.width(), theirs.height());
    int allowed = allowedPixels(theirs);
    EXPECT_LE(unmatchedPixels(ours, theirs, kLevel), allowed);
    EXPECT_LE(unmatchedPixels(theirs, ours, kLevel), allowed);
    // emf2svg names each zigzag's end and join as recorded (it leaves dashes and the miter
    // limit out).
    std::ifstream svgFile(path + ".svg");
    const std::string svg((std::istreambuf_iterator<char>(svgFile)), {});
    for (const char* attributes : {"stroke-linecap=\"butt\"  stroke-linejoin=\"miter\"",
                                   "stroke-linecap=\"square\"  stroke-linejoin=\"bevel\"",
                                   "stroke-linecap=\"round\"  stroke-linejoin=\"round\""}) {
        EXPECT_NE(svg.find(attributes), std::string::npos) << attributes;
    }
    DeleteEnhMetaFile(emf);
}

namespace {

// Curves of every kind: PolyBezier (two curves), PolyBezierTo from the current position,
// PolyDraw's lines, curves and a closed figure (when asked: emf2svg leaves it out), and curves
// inside a path that is filled.
void drawCurves(HDC dc, bool polyDraw) {
    // A white ground over the whole picture: emf2svg's drawing covers the picture's bounds.
    const RECT all{0, 0, 240, 192};
    HBRUSH ground = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &all, ground);
    DeleteObject(ground);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 160));
    HBRUSH brush = CreateSolidBrush(RGB(250, 200, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    const POINT two[7] = {{10, 60}, {30, 5}, {60, 5}, {80, 60}, {100, 115}, {130, 115}, {150, 60}};
    PolyBezier(dc, two, 7);
    MoveToEx(dc, 10, 130, nullptr);
    const POINT to[3] = {{50, 90}, {90, 170}, {140, 130}};
    PolyBezierTo(dc, to, 3);
    const POINT drawn[7] = {{160, 20}, {185, 20}, {200, 10}, {200, 50},
                            {170, 60}, {165, 90}, {185, 110}};
    const BYTE types[7] = {PT_MOVETO,
                           PT_LINETO,
                           PT_BEZIERTO,
                           PT_BEZIERTO,
                           PT_BEZIERTO,
                           PT_LINETO,
                           PT_LINETO | PT_CLOSEFIGURE};
    if (polyDraw) {
        PolyDraw(dc, drawn, types, 7);
    }
    BeginPath(dc);
    const POINT leaf[4] = {{40, 100}, {50, 40}, {120, 60}, {40, 100}};
    PolyBezier(dc, leaf, 4);
    CloseFigure(dc);
    EndPath(dc);
    StrokeAndFillPath(dc);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

} // namespace

// Curves are recorded as curves, play as the same calls draw them (pixel for pixel), and
// emf2svg reads the recording and shows the same curves.
TEST(Oracle, CurvesAreRecordedAndPlayedAsDrawn) {
    constexpr int W = 240, H = 192;
    MemDc direct(W, H);
    drawCurves(direct.dc, true);
    HENHMETAFILE emf = record(W, H, [](HDC dc) { drawCurves(dc, true); });
    ASSERT_NE(emf, nullptr);
    std::vector<BYTE> bytes = bitsOf(emf);
    std::vector<DWORD> kinds;
    for (const RecordAt& r : recordsOf(bytes)) {
        kinds.push_back(r.type);
    }
    for (DWORD kind : {orvia::emf::EMR_POLYBEZIER16, orvia::emf::EMR_POLYBEZIERTO16,
                       orvia::emf::EMR_POLYDRAW16}) {
        EXPECT_NE(std::find(kinds.begin(), kinds.end(), kind), kinds.end()) << "record " << kind;
    }
    MemDc played(W, H);
    RECT r{0, 0, W, H};
    ASSERT_TRUE(PlayEnhMetaFile(played.dc, emf, &r));
    DeleteEnhMetaFile(emf);
    const QImage a = direct.image(), b = played.image();
    EXPECT_EQ(differingPixels(a, b, 0), 0);
    // The curves are there: the first one's top, the inside of the leaf and the figure
    // PolyDraw closed.
    auto inked = [&](int x, int y, QRgb colour) {
        for (int dy = -2; dy <= 2; ++dy) {
            if ((a.pixel(x, y + dy) & 0xFFFFFF) == colour) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(inked(45, 19, 0x0000A0u));
    EXPECT_TRUE(inked(62, 72, 0xFAC800u));
    EXPECT_TRUE(inked(172, 20, 0x0000A0u));

    if (!toolsThere()) {
        GTEST_SKIP() << "emf2svg-conv or rsvg-convert missing (scripts/setup installs them)";
    }
    auto written = [](const std::string& name, const std::vector<BYTE>& content) {
        const std::string path = testing::TempDir() + name;
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
        return path;
    };
    int status = 0;
    rendered(written("emf_oracle_polydraw.emf", bytes), &status);
    EXPECT_EQ(status, 0) << "emf2svg-conv refused the metafile with PolyDraw";
    // Without PolyDraw, which emf2svg does not draw, the two show the same curves.
    MemDc curves(W, H);
    drawCurves(curves.dc, false);
    HENHMETAFILE plain = record(W, H, [](HDC dc) { drawCurves(dc, false); });
    ASSERT_NE(plain, nullptr);
    QImage theirs = rendered(written("emf_oracle_curves.emf", bitsOf(plain)), &status);
    DeleteEnhMetaFile(plain);
    ASSERT_EQ(status, 0) << "emf2svg-conv refused the metafile";
    ASSERT_FALSE(theirs.isNull());
    QImage ours = curves.image().copy(0, 0, theirs.width(), theirs.height());
    const int allowed = allowedPixels(theirs);
    EXPECT_LE(unmatchedPixels(ours, theirs, kLevel), allowed);
    EXPECT_LE(unmatchedPixels(theirs, ours, kLevel), allowed);
}
