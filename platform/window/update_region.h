// A window's update region: the part of its client area that needs painting. It gathers every
// InvalidateRect until BeginPaint takes it; the graphics layer turns it into the paint
// rectangle and clip region and supplies the default erase and paint.
#pragma once

#include "platform/window/message_ids.h"

#include <functional>
#include <vector>

namespace orvia::window {

// Disjoint rectangles in client coordinates, and whether the background needs erasing.
struct UpdateArea {
    std::vector<RECT> rects;
    bool erase{false};
    bool empty() const { return rects.empty(); }
};

// The update region as it stands (clipped to the client area), or taken away (validated).
UpdateArea updateArea(HWND hwnd);
UpdateArea takeUpdateArea(HWND hwnd);
// Adds rectangles (client coordinates) to the update region; InvalidateRgn's way in.
void invalidateRects(HWND hwnd, const std::vector<RECT>& rects, bool erase);
void validateRects(HWND hwnd, const std::vector<RECT>& rects);
// Whether the background still needed erasing; it no longer does.
bool takeErase(HWND hwnd);

// The bounding rectangle of disjoint rectangles; empty for none.
RECT boundsOf(const std::vector<RECT>& rects);
// `rects` without the part covered by `cut`; the pieces stay disjoint.
std::vector<RECT> subtractRect(const std::vector<RECT>& rects, const RECT& cut);

// DefWindowProc's WM_ERASEBKGND (fill with the class brush) and WM_PAINT (BeginPaint/EndPaint),
// given by the graphics layer. Without them WM_PAINT only validates.
struct PaintDefaults {
    std::function<LRESULT(HWND, HDC)> eraseBackground;
    std::function<void(HWND)> paint;
};
void setPaintDefaults(PaintDefaults defaults);
LRESULT defaultEraseBackground(HWND hwnd, HDC hdc);
void defaultPaint(HWND hwnd);

} // namespace orvia::window
