// Where a one-pixel line really ends: GDI leaves a line's end point out, so the line stops one
// step short along its major axis. One rule for the graphics layer and the driver engine.
#pragma once

#include <cmath>
#include <cstdlib>

namespace orvia::gdi {

// Moves (ex, ey) back one step towards (px, py); false when nothing is left to draw.
inline bool openLineEnd(int px, int py, int& ex, int& ey) {
    // Wide differences: the two ends may lie at opposite ends of the coordinates. The moved end
    // stays between the two, so it fits an int again.
    long long dx = (long long)ex - px, dy = (long long)ey - py;
    if (std::llabs(dx) >= std::llabs(dy) && dx != 0) {
        ex -= dx > 0 ? 1 : -1;
        ey = int(py +
                 std::llround(double(dy) * double(std::llabs(dx) - 1) / double(std::llabs(dx))));
    } else if (dy != 0) {
        ey -= dy > 0 ? 1 : -1;
        ex = int(px +
                 std::llround(double(dx) * double(std::llabs(dy) - 1) / double(std::llabs(dy))));
    }
    return !(ex == px && ey == py);
}

} // namespace orvia::gdi
