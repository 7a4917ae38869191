// Drawing helpers of the pages: a picture drawn centred on a point with one colour left out
// (the binding and layout pictures on their page backgrounds).
#pragma once

#include "platform/gdi/gdi.h"

namespace orvia::panel {

// Copies width x height pixels of `source` centred on (x, y), leaving out `transparent`.
void BlitTransparentCentered(HDC dc, int x, int y, int width, int height, HDC source,
                             COLORREF transparent);
// The bitmap drawn centred on (x, y) without its transparent colour.
void DrawBitmapTransparent(HDC dc, int x, int y, HBITMAP bitmap, COLORREF transparent);
// A static of a template shows only its text: from now on its own WM_PAINT draws it (once per
// window, however often it is asked).
void PaintThroughWmPaint(HWND window);

} // namespace orvia::panel
