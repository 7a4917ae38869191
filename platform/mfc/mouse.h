// Mouse events of the layer's plain windows become the window's mouse messages: buttons, moves
// and the wheel, in the window's client coordinates (the wheel in screen coordinates), sent to
// the window holding the capture when one does.
#pragma once

#include "platform/window/mouse.h"

class QWidget;

// The pointer's position in screen coordinates.
BOOL GetCursorPos(POINT* point);

namespace orvia::mfc {
void installMouse(HWND hwnd, QWidget* widget);
// Only the pointer's moves, left to the widget as well (an owner-drawn button that the
// toolkit still presses and clicks).
void installMouseMoves(HWND hwnd, QWidget* widget);
} // namespace orvia::mfc
