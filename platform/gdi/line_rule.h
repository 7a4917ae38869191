// Where a one-pixel line really ends: GDI leaves a line's end point out, so the line stops one
// step short along its major axis. One rule for the graphics layer and the driver engine.
#pragma once

#include <cmath>
#include <cstdlib>

namespace orvia::gdi {

// Moves (ex, ey) back one step towards (px, py); false when nothing is left to draw.
inline bool openLineEnd(int px, int py, int& ex, int& ey) {
    int dx = ex - px, dy = ey - py;
    if (std::abs(dx) >= std::abs(dy) && dx != 0) {
        ex -= dx > 0 ? 1 : -1;
        ey = py + int(std::lround(double(dy) * (std::abs(dx) - 1) / std::abs(dx)));
    } else if (dy != 0) {
        ey -= dy > 0 ? 1 : -1;
        ex = px + int(std::lround(double(dx) * (std::abs(dy) - 1) / std::abs(dy)));
    }
    return !(ex == px && ey == py);
}

} // namespace orvia::gdi
