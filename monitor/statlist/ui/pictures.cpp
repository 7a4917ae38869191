/*
 * Draws statlist's pictures with plain GDI calls, so no bitmap files are needed. The image-list
 * makers hand addStrip a callback that paints one cell; addStrip paints the cells side by side on
 * a strip filled with the mask colour and adds the strip to the list in one call. Each picture is
 * given in fractions of the cell size, so the same code serves 16 and 32 pixels. The icon and the
 * search animation use the same helpers but draw straight into their own target. No state is kept
 * between calls except the icon handle.
 */
#include "monitor/statlist/ui/pictures.h"

#include <cmath>
#include <functional>

namespace orvia::monitor::statlist {

namespace {

// Pixels of exactly this colour become transparent in the image lists, so no visible part of a
// picture may use it.
constexpr COLORREF kMaskColour = RGB(255, 0, 255);

// FillRect leaves out the right and bottom edges, so {0, 0, w, h} covers exactly w by h pixels.
void fill(HDC dc, RECT r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// Runs draw with a one-pixel pen and a solid brush selected. The old objects go back before the
// deletes, because GDI does not delete a pen or brush that is still selected into a DC.
void shape(HDC dc, COLORREF pen, COLORREF brush, const std::function<void()>& draw) {
    HPEN p = CreatePen(PS_SOLID, 1, pen);
    HBRUSH b = CreateSolidBrush(brush);
    HGDIOBJ oldPen = SelectObject(dc, p);
    HGDIOBJ oldBrush = SelectObject(dc, b);
    draw();
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(b);
    DeleteObject(p);
}

// A small printer: body, paper and a panel light of the given colour.
void printer(HDC dc, int x, int s, COLORREF light) {
    // Turns a fraction of the cell into whole pixels: 0.05 gives 1 at 16 pixels (0.8 rounded) and
    // 2 at 32 (1.6 rounded).
    const auto u = [s](double f) { return int(std::lround(f * s)); };
    shape(dc, RGB(60, 60, 60), RGB(255, 255, 255),
          [&] { Rectangle(dc, x + u(0.25), u(0.05), x + u(0.75), u(0.4)); });
    // Drawn after the paper, so that at 32 pixels the body (from 11) covers the paper's lower edge
    // (down to 13) and the sheet seems to stick out of it.
    shape(dc, RGB(60, 60, 60), RGB(170, 175, 185),
          [&] { Rectangle(dc, x + u(0.05), u(0.35), x + u(0.95), u(0.8)); });
    shape(dc, RGB(60, 60, 60), light,
          [&] { Ellipse(dc, x + u(0.7), u(0.45), x + u(0.88), u(0.63)); });
}

// Draws `count` cells of s pixels side by side into one strip and adds them to the list.
bool addStrip(CImageList& list, int s, int count, const std::function<void(HDC, int, int)>& cell) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC: a new memory DC holds a monochrome bitmap, and a bitmap compatible
    // with it would lose the colours.
    HBITMAP strip = CreateCompatibleBitmap(screen, s * count, s);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, strip);
    fill(dc, RECT{0, 0, s * count, s}, kMaskColour);
    for (int i = 0; i < count; ++i) {
        cell(dc, i, i * s);
    }
    // The strip must leave the DC before the list reads it, as a bitmap can be selected into one
    // DC at a time.
    SelectObject(dc, old);
    DeleteDC(dc);
    CBitmap bitmap;
    // The CBitmap now owns the strip and deletes it on return; the list keeps its own copy of the
    // pixels.
    bitmap.Attach(strip);
    return list.Add(&bitmap, kMaskColour) >= 0;
}

} // namespace

bool makeToolbarImages(CImageList& list, int s) {
    if (!list.Create(s, s, ILC_COLOR24 | ILC_MASK, 4, 0)) {
        return false;
    }
    const auto u = [s](double f) { return int(std::lround(f * s)); };
    return addStrip(list, s, 4, [&](HDC dc, int i, int x) {
        switch (i) {
        case 0: // open the monitor: a printer with a green light
            printer(dc, x, s, RGB(40, 170, 60));
            break;
        case 1: // search settings: a list with ticks
            shape(dc, RGB(60, 60, 60), RGB(255, 255, 240),
                  [&] { Rectangle(dc, x + u(0.15), u(0.1), x + u(0.85), u(0.9)); });
            for (double y : {0.3, 0.5, 0.7}) {
                shape(dc, RGB(30, 80, 160), RGB(30, 80, 160), [&] {
                    // The bar is 1 pixel high at 16 and 2 at 32; the max keeps it from vanishing
                    // at sizes below 16, where s / 16 is 0.
                    Rectangle(dc, x + u(0.3), u(y), x + u(0.7), u(y) + std::max(1, s / 16));
                });
            }
            break;
        case 2: // search: a magnifier
            shape(dc, RGB(40, 40, 40), RGB(190, 220, 255),
                  [&] { Ellipse(dc, x + u(0.1), u(0.1), x + u(0.65), u(0.65)); });
            shape(dc, RGB(40, 40, 40), RGB(90, 60, 30), [&] {
                POINT handle[] = {{x + u(0.55), u(0.62)},
                                  {x + u(0.62), u(0.55)},
                                  {x + u(0.92), u(0.85)},
                                  {x + u(0.85), u(0.92)}};
                Polygon(dc, handle, 4);
            });
            break;
        default: // refresh: two arrows round a circle
            shape(dc, RGB(20, 120, 40), RGB(80, 190, 100), [&] {
                // Pie runs counterclockwise from its first point to its second: this one fills the
                // upper right quarter, the next the lower left.
                Pie(dc, x + u(0.1), u(0.1), x + u(0.9), u(0.9), x + u(0.9), u(0.5), x + u(0.5),
                    u(0.1));
                Pie(dc, x + u(0.1), u(0.1), x + u(0.9), u(0.9), x + u(0.1), u(0.5), x + u(0.5),
                    u(0.9));
            });
            // Drawn last in the mask colour, it punches a transparent hole that turns the two
            // quarters into ring pieces.
            shape(dc, kMaskColour, kMaskColour,
                  [&] { Ellipse(dc, x + u(0.3), u(0.3), x + u(0.7), u(0.7)); });
            break;
        }
    });
}

void useToolbarImages(CToolBar& bar, CImageList& images, bool large) {
    bar.SetImageList(&images);
    bar.SetSizes(large ? SIZE{39, 38} : SIZE{23, 22}, large ? SIZE{32, 32} : SIZE{16, 16});
    // The image number moves on only at entries with an id: button, separator, button get 0, -1,
    // 1. The bar must already have its buttons, since the loop changes existing entries.
    for (int i = 0, image = 0; i < bar.GetCount(); ++i) {
        UINT id = 0, style = 0;
        int old = 0;
        bar.GetButtonInfo(i, id, style, old);
        bar.SetButtonInfo(i, id, style, id ? image++ : -1);
    }
}

bool makeStatusImages(CImageList& list) {
    constexpr int s = 16;
    if (!list.Create(s, s, ILC_COLOR24 | ILC_MASK, 7, 0)) {
        return false;
    }
    // Image 0 is the row's device; 1 to 6 carry the status colour.
    const COLORREF lights[] = {RGB(200, 200, 200), RGB(40, 170, 60),  RGB(240, 190, 0),
                               RGB(210, 40, 40),   RGB(60, 110, 220), RGB(150, 150, 150),
                               RGB(40, 40, 40)};
    // The cell number indexes lights directly, so the count passed here, the seven colours and the
    // size given to Create must change together.
    return addStrip(list, s, 7, [&](HDC dc, int i, int x) { printer(dc, x, s, lights[i]); });
}

void drawSearchFrame(HDC dc, int x, int y, int frame) {
    constexpr int s = 32;
    // Wipes the previous frame with the dialog's face colour, so the caller need not erase the
    // background.
    fill(dc, RECT{x, y, x + s, y + s}, GetSysColor(COLOR_BTNFACE));
    // Eight dots round a circle; the lit one walks on with each frame.
    for (int d = 0; d < 6; ++d) {
        // Dots sit 60 degrees apart at radius 11 from the centre: dot 0 at (27, 16), dot 1 near
        // (22, 26). As y grows downwards, the lit dot walks clockwise. With a dot radius of 4 the
        // ring reaches 15 pixels from the centre and stays inside the 32-pixel square.
        const double a = d * 2 * 3.14159265 / 6;
        const int cx = x + s / 2 + int(std::lround(11 * std::cos(a)));
        const int cy = y + s / 2 + int(std::lround(11 * std::sin(a)));
        const COLORREF c = d == frame % 6 ? RGB(30, 90, 200) : RGB(190, 200, 215);
        shape(dc, c, c, [&] { Ellipse(dc, cx - 4, cy - 4, cx + 4, cy + 4); });
    }
}

HICON programIcon() {
    // Built on the first call and kept; later calls return the same handle, so a caller must not
    // destroy it.
    static const HICON icon = [] {
        constexpr int kSize = 32;
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP picture = CreateCompatibleBitmap(screen, kSize, kSize);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, picture);
        fill(dc, RECT{0, 0, kSize, kSize}, RGB(255, 255, 255));
        printer(dc, 0, kSize, RGB(40, 170, 60));
        SelectObject(dc, old);
        DeleteDC(dc);
        ICONINFO info{TRUE, 0, 0, nullptr, picture};
        HICON made = CreateIconIndirect(&info);
        DeleteObject(picture);
        return made;
    }();
    return icon;
}

} // namespace orvia::monitor::statlist
