// Painting of the layer's plain windows: a paint event of the widget sends WM_PAINT when the
// window was invalidated, then shows the window's picture (what its DCs drew).
#pragma once

#include "platform/window/message_ids.h"

class QWidget;

namespace orvia::mfc {

// Makes the widget paint as the window's WM_PAINT says.
void installPainting(HWND hwnd, QWidget* widget);
// The window needs WM_PAINT at its next paint (InvalidateRect, a new size).
void markNeedsPaint(HWND hwnd);

// While alive, drawing into the window's picture does not ask its widget to paint again: the
// paint in progress shows it.
class PaintingScope {
public:
    explicit PaintingScope(HWND hwnd);
    ~PaintingScope();
    PaintingScope(const PaintingScope&) = delete;
    PaintingScope& operator=(const PaintingScope&) = delete;

private:
    HWND m_hwnd;
};

} // namespace orvia::mfc
