// Draws a test picture through libEMF's metafile writer, an implementation of the format by
// another hand: emf_tests play the file it writes. Usage: emf_libemf_writer OUT.emf
#include <libEMF/emf.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    // A 60 x 40 mm picture; libEMF's reference device is 300 dpi-like, coordinates in its pixels.
    RECT frame = {0, 0, 6000, 4000};
    HDC dc = CreateEnhMetaFileA(0, argv[1], &frame, "emf_tests\0picture\0");
    if (!dc) {
        return 1;
    }
    HPEN none = (HPEN)GetStockObject(NULL_PEN);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HPEN green = CreatePen(PS_SOLID, 8, RGB(0, 160, 0));
    SelectObject(dc, none);
    SelectObject(dc, red);
    Rectangle(dc, 40, 40, 300, 200);
    SelectObject(dc, blue);
    Ellipse(dc, 360, 60, 640, 300);
    POINT tri[3] = {{80, 300}, {300, 300}, {190, 440}};
    Polygon(dc, tri, 3);
    SelectObject(dc, green);
    MoveToEx(dc, 400, 380, 0);
    LineTo(dc, 680, 380);
    SelectObject(dc, GetStockObject(BLACK_PEN));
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
