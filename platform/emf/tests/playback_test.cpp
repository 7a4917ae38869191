// Playback draws with the graphics layer's own rules: a picture recorded through the layer and
// played onto a DC of the reference's size gives the pixels of drawing directly; enumeration
// lets a filter change or stop records; the target keeps its own state.
#include "platform/emf/records.h"
#include "platform/emf/tests/fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace emftest;
using namespace orvia::emf;

namespace {

// Sizes whose frame in 0.01 mm at 96 dpi is a whole number, so the mapping is exact.
constexpr int W = 192, H = 144;

// Takes over `object`: the previous object is selected back before the delete, because GDI objects
// must not be deleted while a DC still has them selected. A caller therefore hands in a fresh
// object and must not use it afterwards. Calls nest, as in a pen around a brush, and unwind in
// reverse.
void withObject(HDC dc, HGDIOBJ object, const std::function<void()>& draw) {
    HGDIOBJ old = SelectObject(dc, object);
    draw();
    SelectObject(dc, old);
    DeleteObject(object);
}

std::vector<BYTE> testDib(int w, int h) {
    // A 24-bit bottom-up bitmap with a gradient, packed header then bits.
    std::size_t stride = (std::size_t(w) * 3 + 3) / 4 * 4;
    // DIB rows are padded to a multiple of 4 bytes: 20 pixels take 60 bytes as they are, 5 pixels
    // would take 16 instead of 15. A 20 x 10 bitmap thus needs 40 + 60 * 10 = 640 bytes, and the
    // padding stays zero.
    std::vector<BYTE> out(sizeof(BITMAPINFOHEADER) + stride * std::size_t(h));
    BITMAPINFOHEADER bh{};
    bh.biSize = sizeof bh;
    bh.biWidth = w;
    bh.biHeight = h;
    bh.biPlanes = 1;
    bh.biBitCount = 24;
    std::memcpy(out.data(), &bh, sizeof bh);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            BYTE* p = out.data() + sizeof bh + std::size_t(y) * stride + std::size_t(x) * 3;
            // The bytes of a pixel lie in the order blue, green, red. Blue grows to the right (242
            // at x = 19 of 20). Green grows with y, which means upwards in the picture, since a
            // positive height puts row 0 at the bottom.
            p[0] = BYTE(x * 255 / w), p[1] = BYTE(y * 255 / h), p[2] = BYTE(128);
        }
    }
    return out;
}

// `draw` runs once straight onto a DC and once under the recorder, so it has to draw the same
// thing each time and depend on nothing but the DC. `name` labels failures and goes into the names
// of the saved images.
struct Scene {
    const char* name;
    Drawing draw;
};

const Scene kScenes[] = {
    {"rectangle, pen and brush",
     [](HDC dc) {
         withObject(dc, CreatePen(PS_SOLID, 3, RGB(0, 0, 200)), [&] {
             withObject(dc, CreateSolidBrush(RGB(250, 200, 0)),
                        [&] { Rectangle(dc, 10, 12, 90, 70); });
         });
     }},
    {"lines and polylines",
     [](HDC dc) {
         withObject(dc, CreatePen(PS_DASH, 1, RGB(200, 0, 0)), [&] {
             MoveToEx(dc, 5, 5, nullptr);
             LineTo(dc, 150, 100);
             LineTo(dc, 20, 110);
             POINT pts[] = {{10, 60}, {60, 20}, {110, 60}, {150, 20}};
             Polyline(dc, pts, 4);
         });
     }},
    {"polygons in both fill modes",
     [](HDC dc) {
         POINT star[] = {{40, 10}, {60, 70}, {10, 30}, {70, 30}, {20, 70}};
         withObject(dc, CreateSolidBrush(RGB(0, 128, 0)), [&] {
             Polygon(dc, star, 5);
             // The star crosses itself, so the modes differ: the default alternate mode leaves its
             // centre empty, winding fills it. The mode stays set for the PolyPolygon below.
             SetPolyFillMode(dc, WINDING);
             for (POINT& p : star) {
                 p.x += 80;
             }
             Polygon(dc, star, 5);
         });
         POINT two[] = {{10, 80}, {50, 80}, {50, 110}, {60, 80}, {100, 80}, {80, 110}};
         INT counts[] = {3, 3};
         PolyPolygon(dc, two, counts, 2);
     }},
    {"ellipse, round rectangle, arc and pie",
     [](HDC dc) {
         withObject(dc, CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 255)), [&] {
             Ellipse(dc, 5, 5, 70, 50);
             RoundRect(dc, 80, 5, 150, 50, 20, 20);
             Pie(dc, 5, 60, 70, 115, 70, 90, 5, 60);
         });
         Arc(dc, 80, 60, 150, 115, 150, 90, 80, 60);
     }},
    {"text with a font, colours and spacing",
     [](HDC dc) {
         LOGFONT lf{};
         // A negative height asks for the height of the characters, not of the cell with its
         // internal leading.
         lf.lfHeight = -18;
         lf.lfWeight = FW_BOLD;
         std::strcpy(lf.lfFaceName, "DejaVu Sans");
         withObject(dc, CreateFontIndirect(&lf), [&] {
             SetTextColor(dc, RGB(120, 0, 120));
             SetBkColor(dc, RGB(220, 220, 255));
             TextOut(dc, 8, 10, "Metafile", 8);
             SetBkMode(dc, TRANSPARENT);
             INT dx[] = {20, 20, 20, 20};
             ExtTextOut(dc, 8, 60, 0, nullptr, "Wide", 4, dx);
             RECT clip{8, 90, 60, 105};
             // ETO_OPAQUE fills the rectangle with the background colour even though the mode is
             // now TRANSPARENT. The text starts at y = 88, above the rectangle's top at 90, and
             // runs past its right edge, so clipping shows on both sides.
             ExtTextOut(dc, 8, 88, ETO_CLIPPED | ETO_OPAQUE, &clip, "Clipped text", 12, nullptr);
         });
     }},
    {"bitmaps from bits and from a memory DC",
     [](HDC dc) {
         std::vector<BYTE> dib = testDib(20, 10);
         // A 24-bit DIB has no colour table here, so the pixels follow the header directly. `info`
         // points into `dib`, which must outlive both calls.
         auto* info = reinterpret_cast<BITMAPINFO*>(dib.data());
         StretchDIBits(dc, 5, 5, 60, 30, 0, 0, 20, 10, dib.data() + sizeof(BITMAPINFOHEADER), info,
                       DIB_RGB_COLORS, SRCCOPY);
         SetDIBitsToDevice(dc, 80, 5, 20, 10, 0, 0, 0, 10, dib.data() + sizeof(BITMAPINFOHEADER),
                           info, DIB_RGB_COLORS);
         // This DC is gone when the scene returns, before playback starts, so the recording has to
         // carry the copied pixels itself.
         MemDc source(30, 30);
         withObject(source.dc, CreateSolidBrush(RGB(0, 90, 180)),
                    [&] { Ellipse(source.dc, 0, 0, 30, 30); });
         BitBlt(dc, 10, 60, 30, 30, source.dc, 0, 0, SRCCOPY);
         StretchBlt(dc, 60, 60, 60, 45, source.dc, 0, 0, 30, 30, SRCCOPY);
         // PATINVERT XORs the brush with what is there: red over the white ground gives cyan.
         withObject(dc, CreateSolidBrush(RGB(255, 0, 0)),
                    [&] { PatBlt(dc, 130, 60, 20, 50, PATINVERT); });
         RECT r{130, 5, 150, 40};
         FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
     }},
    {"clipping, saved states and paths",
     [](HDC dc) {
         int saved = SaveDC(dc);
         IntersectClipRect(dc, 20, 20, 120, 90);
         ExcludeClipRect(dc, 50, 40, 70, 60);
         withObject(dc, CreateSolidBrush(RGB(0, 160, 160)), [&] { Rectangle(dc, 0, 0, W, H); });
         // Drops both clip changes at once; otherwise the clip's right edge at 120 would cut the
         // triangle below, which reaches x = 155.
         RestoreDC(dc, saved);
         BeginPath(dc);
         MoveToEx(dc, 130, 10, nullptr);
         LineTo(dc, 155, 60);
         LineTo(dc, 105, 60);
         CloseFigure(dc);
         EndPath(dc);
         // The path only collects the lines, so the brush selected now, after EndPath, is the one
         // that fills it.
         withObject(dc, CreateSolidBrush(RGB(90, 0, 0)), [&] { StrokeAndFillPath(dc); });
     }},
    {"mapping mode and world transform",
     [](HDC dc) {
         // The mode comes first because MM_TEXT ignores extents. 100 units then map to 50 pixels
         // across and 80 down, from origin (10, 10): the rectangle's corner (100, 60) lands on
         // (60, 58).
         SetMapMode(dc, MM_ANISOTROPIC);
         SetWindowExtEx(dc, 100, 100, nullptr);
         SetViewportExtEx(dc, 50, 80, nullptr);
         SetViewportOrgEx(dc, 10, 10, nullptr);
         withObject(dc, CreateSolidBrush(RGB(200, 100, 0)), [&] { Rectangle(dc, 0, 0, 100, 60); });
         SetMapMode(dc, MM_TEXT);
         // MM_TEXT resets the scale but not the origin, which would otherwise shift the turned
         // rectangle.
         SetViewportOrgEx(dc, 0, 0, nullptr);
         // World transforms are accepted only in advanced graphics mode.
         SetGraphicsMode(dc, GM_ADVANCED);
         // A pure rotation, as 0.8² + 0.6² = 1, then a shift: the corner (30, 0) goes to (24 +
         // 110, 18 + 40) = (134, 58).
         XFORM turn{0.8f, 0.6f, -0.6f, 0.8f, 110, 40};
         SetWorldTransform(dc, &turn);
         withObject(dc, CreateSolidBrush(RGB(0, 0, 0)), [&] { Rectangle(dc, 0, 0, 30, 20); });
     }},
};

TEST(Playback, ARecordedPictureDrawsLikeTheCallsThemselves) {
    for (const Scene& s : kScenes) {
        MemDc direct(W, H);
        s.draw(direct.dc);
        HENHMETAFILE emf = record(W, H, s.draw);
        ASSERT_NE(emf, nullptr) << s.name;
        MemDc played(W, H);
        RECT r{0, 0, W, H};
        EXPECT_TRUE(PlayEnhMetaFile(played.dc, emf, &r)) << s.name;
        QImage a = direct.image(), b = played.image();
        QImage white(W, H, QImage::Format_RGB32);
        white.fill(Qt::white);
        // Two blank pictures would also be equal, so the scene must first prove that it leaves
        // ink.
        EXPECT_GT(differingPixels(a, white, 0), 100) << s.name << ": the scene draws";
        EXPECT_EQ(differingPixels(a, b, 0), 0) << s.name;
        if (differingPixels(a, b, 0)) {
            a.save(QString::fromStdString(testing::TempDir() + s.name + "-direct.png"));
            b.save(QString::fromStdString(testing::TempDir() + s.name + "-played.png"));
        }
        DeleteEnhMetaFile(emf);
    }
}

TEST(Playback, ThePictureIsScaledOntoTheRectangleAndTheTargetKeepsItsState) {
    HENHMETAFILE emf = record(W, H, [](HDC dc) {
        withObject(dc, CreateSolidBrush(RGB(0, 0, 0)), [&] { Rectangle(dc, 10, 10, 50, 30); });
        // These two changes follow the rectangle, so they do not affect it; they are there to show
        // up on the target if playback leaked the picture's state.
        SetTextColor(dc, RGB(255, 0, 0));
        IntersectClipRect(dc, 0, 0, 5, 5);
    });
    MemDc target(2 * W, 2 * H);
    SetTextColor(target.dc, RGB(0, 0, 255));
    RECT r{0, 0, 2 * W, 2 * H};
    ASSERT_TRUE(PlayEnhMetaFile(target.dc, emf, &r));
    // At twice the size the rectangle (10, 10)-(50, 30) covers (20, 20)-(100, 60); the four probes
    // lie just inside and just outside two opposite corners.
    EXPECT_EQ(GetPixel(target.dc, 21, 21), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(target.dc, 97, 57), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(target.dc, 101, 61), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(target.dc, 19, 19), RGB(255, 255, 255));
    EXPECT_EQ(GetTextColor(target.dc), RGB(0, 0, 255));
    RECT box;
    GetClipBox(target.dc, &box);
    EXPECT_EQ(box.right, 2 * W);
    XFORM x{};
    GetWorldTransform(target.dc, &x);
    EXPECT_EQ(x.eM11, 1.0f);
    EXPECT_EQ(x.eDx, 0.0f);
    DeleteEnhMetaFile(emf);
}

// Reaches the callback through its `data` argument. A `stopAt` of 0 matches no record, as record
// types start at 1.
struct FilterState {
    std::vector<DWORD> seen;
    DWORD stopAt{0};
};

// Plays every record; a brush record is played as a copy with another colour.
int recolour(HDC dc, HANDLETABLE* table, const ENHMETARECORD* rec, int objects, LPARAM data) {
    auto* st = reinterpret_cast<FilterState*>(data);
    // Noted before the stop check, so the record that ends the enumeration is the last one in
    // `seen`.
    st->seen.push_back(rec->iType);
    if (st->stopAt && rec->iType == st->stopAt) {
        return 0;
    }
    if (rec->iType == EMR_CREATEBRUSHINDIRECT) {
        // The record is const, so the change goes into a copy of all its `nSize` bytes.
        std::vector<BYTE> copy(reinterpret_cast<const BYTE*>(rec),
                               reinterpret_cast<const BYTE*>(rec) + rec->nSize);
        COLORREF green = RGB(0, 255, 0);
        // The colour lies at byte 16, after type, size, handle index and brush style, 4 bytes
        // each.
        std::memcpy(copy.data() + 16, &green, 4);
        // Playing the copy with the same handle table puts the green brush in the slot that the
        // later select record names.
        return PlayEnhMetaFileRecord(dc, table, reinterpret_cast<ENHMETARECORD*>(copy.data()),
                                     UINT(objects));
    }
    return PlayEnhMetaFileRecord(dc, table, rec, UINT(objects));
}

TEST(Playback, AnEnumerationFilterChangesAndStopsRecords) {
    HENHMETAFILE emf = record(W, H, [](HDC dc) {
        withObject(dc, CreateSolidBrush(RGB(255, 0, 0)), [&] { Rectangle(dc, 10, 10, 50, 30); });
        withObject(dc, GetStockObject(BLACK_BRUSH), [&] { Ellipse(dc, 60, 60, 100, 100); });
    });
    MemDc target(W, H);
    RECT r{0, 0, W, H};
    FilterState st;
    ASSERT_TRUE(EnumEnhMetaFile(target.dc, emf, recolour, &st, &r));
    ASSERT_GE(st.seen.size(), 3u);
    EXPECT_EQ(st.seen.front(), DWORD(EMR_HEADER));
    EXPECT_EQ(st.seen.back(), DWORD(EMR_EOF));
    EXPECT_EQ(GetPixel(target.dc, 30, 20), RGB(0, 255, 0));
    // A stock brush is selected without a create record, so the filter has nothing to recolour and
    // the ellipse stays black.
    EXPECT_EQ(GetPixel(target.dc, 80, 80), RGB(0, 0, 0));

    MemDc stopped(W, H);
    FilterState stop;
    stop.stopAt = EMR_ELLIPSE;
    // The callback's 0 ends the enumeration and becomes its result. The rectangle comes earlier
    // and is drawn; the ellipse is not, so its centre stays white.
    EXPECT_FALSE(EnumEnhMetaFile(stopped.dc, emf, recolour, &stop, &r));
    EXPECT_EQ(stop.seen.back(), DWORD(EMR_ELLIPSE));
    EXPECT_EQ(GetPixel(stopped.dc, 30, 20), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(stopped.dc, 80, 80), RGB(255, 255, 255));
    DeleteEnhMetaFile(emf);
}

} // namespace
