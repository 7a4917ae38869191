// Draws test pictures through libEMF's metafile writer, an implementation of the format by
// another hand: emf_tests play the files it writes. Usage: emf_libemf_writer OUT.emf [scene]
#include <libEMF/emf.h>

#define SCENE_CREATE_FONT(lf) CreateFontIndirectA(lf)
#define SCENE_TEXT_OUT(dc, x, y, text, n) TextOutA(dc, x, y, text, n)
#include "scene.inc"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        return 2;
    }
    // A 60 x 40 mm picture.
    RECT frame = {0, 0, 6000, 4000};
    HDC dc = CreateEnhMetaFileA(0, argv[1], &frame, "emf_tests\0picture\0");
    if (!dc) {
        return 1;
    }
    if (argc == 3) {
        drawScene(dc);
        HENHMETAFILE emf = CloseEnhMetaFile(dc);
        DeleteEnhMetaFile(emf);
        return emf ? 0 : 1;
    }
    // Coordinates are pixels of libEMF's reference device (3.2 pixels per millimetre), so the
    // frame is 192 x 128 pixels.
    HPEN none = (HPEN)GetStockObject(NULL_PEN);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HPEN green = CreatePen(PS_SOLID, 1, RGB(0, 160, 0));
    SelectObject(dc, none);
    SelectObject(dc, red);
    Rectangle(dc, 8, 8, 80, 60);
    SelectObject(dc, blue);
    Ellipse(dc, 100, 10, 180, 70);
    POINT tri[3] = {{20, 75}, {90, 75}, {55, 120}};
    Polygon(dc, tri, 3);
    SelectObject(dc, green);
    MoveToEx(dc, 110, 100, 0);
    LineTo(dc, 180, 100);
    // Curves: a stroked Bézier and a filled figure closed by one.
    POINT wave[4] = {{100, 120}, {120, 80}, {160, 130}, {185, 90}};
    PolyBezier(dc, wave, 4);
    SelectObject(dc, none);
    SelectObject(dc, red);
    BeginPath(dc);
    MoveToEx(dc, 8, 70, 0);
    POINT bulge[3] = {{8, 40}, {60, 120}, {8, 120}};
    PolyBezierTo(dc, bulge, 3);
    CloseFigure(dc);
    EndPath(dc);
    FillPath(dc);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
    DeleteObject(blue);
    DeleteObject(green);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    if (!emf) {
        return 1;
    }
    DeleteEnhMetaFile(emf);
    return 0;
}
