/*
 * Draws pictures pixel by pixel with one colour skipped, and lets a window paint itself.
 * DrawBitmapTransparent selects the bitmap into a temporary memory DC and passes its full size to
 * BlitTransparentCentered, which copies from there.
 */
#include "driver/ui/panel/pages/draw_helpers.h"

#include "platform/mfc/control.h"
#include "platform/mfc/paint.h"
#include "platform/window/window.h"

namespace orvia::panel {

void BlitTransparentCentered(HDC dc, int x, int y, int width, int height, HDC source,
                             COLORREF transparent) {
    if (!dc || !source)
        return;
    // Integer halving: a width of 5 at x 10 starts at 8 and covers 8 to 12.
    const int left = x - width / 2, top = y - height / 2;
    // The pictures are small; pixel by pixel keeps the colour test exact on every surface.
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            if (const COLORREF c = GetPixel(source, i, j); c != transparent && c != CLR_INVALID)
                SetPixel(dc, left + i, top + j, c);
}

void DrawBitmapTransparent(HDC dc, int x, int y, HBITMAP bitmap, COLORREF transparent) {
    BITMAP info{};
    if (!dc || !bitmap || !GetObject(bitmap, sizeof info, &info))
        return;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return;
    HGDIOBJ old = SelectObject(memory, bitmap);
    BlitTransparentCentered(dc, x, y, int(info.bmWidth), int(info.bmHeight), memory, transparent);
    // A bitmap still selected into a DC cannot be deleted by its owner, so the old one goes back
    // first.
    SelectObject(memory, old);
    DeleteDC(memory);
}

void PaintThroughWmPaint(HWND window) {
    static constexpr const char* kPainted = "DrvPanelPaints";
    // The property marks the window itself, so a repeated call returns here.
    if (!window || GetProp(window, kPainted)) {
        return;
    }
    if (QWidget* widget = mfc::widgetOf(window)) {
        SetProp(window, kPainted, reinterpret_cast<HANDLE>(1));
        mfc::installPainting(window, widget);
    }
}

} // namespace orvia::panel
