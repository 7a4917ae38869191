// The scan area's geometry (see scan_area.h). [x] below is x + 0.5 truncated toward zero.
#include "scan/scansource/scan_area.h"

#include <cmath>
#include <cstdio>

namespace orvia::scan {
namespace {

int half(double x) {
    return int(x + 0.5);
}

// Centre and handles derive from the selection edges alone, so this must run again after the edges
// change. Each handle covers 7 pixels around its point, since inside() leaves the right and bottom
// edges out: a point at 24 gives 21 to 28, which takes in 21 to 27.
void placeHandles(SCAN_AREA& a) {
    a.centerX = a.selLeft + half((a.selRight - a.selLeft) / 2.0);
    a.centerY = a.selTop + half((a.selBottom - a.selTop) / 2.0);
    const int xs[8] = {a.selLeft,  a.centerX, a.selRight, a.selRight,
                       a.selRight, a.centerX, a.selLeft,  a.selLeft};
    const int ys[8] = {a.selTop,    a.selTop,    a.selTop,    a.centerY,
                       a.selBottom, a.selBottom, a.selBottom, a.centerY};
    for (int i = 0; i < 8; ++i) {
        a.handles[i] = {xs[i] - 3, ys[i] - 3, xs[i] + 4, ys[i] + 4};
    }
}

bool inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

} // namespace

// An edge moves when either of its two bits is set. Zone 8 has 0x99, one frame limit for each
// edge, so all four edges move together and the size is kept. A zone outside 0 to 8 gets 0 and
// moves nothing.
BYTE ZoneFlags(int zone) {
    // 0x01 left stays in the frame, 0x02 left stays left of the right edge, 0x04 right stays
    // right of the left edge, 0x08 right stays in the frame; 0x10 to 0x80 the same for the
    // top and the bottom. 0x03 moves the left edge, 0x0C the right, 0x30 the top, 0xC0 the
    // bottom.
    static const BYTE flags[9] = {0x33, 0x30, 0x3C, 0x0C, 0xCC, 0xC0, 0xC3, 0x03, 0x99};
    return zone >= 0 && zone <= 8 ? flags[zone] : 0;
}

int LayoutPreviewFrame(SCAN_AREA& a, int clientWidth, float pageWidth, float pageHeight) {
    // The margins are 4 pixels on the left and 5 on the right: a client width of 179 leaves 170,
    // so an 8.5 x 11 page gets a frame 170 * 11 / 8.5 = 220 high and the control 229.
    int frameHeight = pageWidth > 0 ? half((clientWidth - 9) * double(pageHeight) / pageWidth) : 0;
    a.frameLeft = 4;
    a.frameTop = 4;
    a.frameRight = clientWidth - 5;
    a.frameBottom = 4 + frameHeight;
    return frameHeight + 9;
}

void PlaceSelection(SCAN_AREA& a, float pageWidth, float pageHeight) {
    if (pageWidth <= 0 || pageHeight <= 0) {
        return;
    }
    double fw = a.frameRight - a.frameLeft, fh = a.frameBottom - a.frameTop;
    a.selLeft = a.frameLeft + half(fw * a.left / pageWidth);
    // The right edge is rounded once from left + width; rounding the width by itself would add a
    // second error to that of the left edge.
    a.selRight = a.frameLeft + half(fw * (a.left + a.width) / pageWidth);
    a.selTop = a.frameTop + half(fh * a.top / pageHeight);
    a.selBottom = a.frameTop + half(fh * (a.top + a.height) / pageHeight);
    placeHandles(a);
}

void TrackSelectionValues(SCAN_AREA& a, float pageWidth, float pageHeight) {
    float fw = float(a.frameRight - a.frameLeft), fh = float(a.frameBottom - a.frameTop);
    if (fw > 0 && fh > 0) {
        a.left = float(a.selLeft - a.frameLeft) / fw * pageWidth;
        a.width = float(a.selRight - a.frameLeft) / fw * pageWidth - a.left;
        a.top = float(a.selTop - a.frameTop) / fh * pageHeight;
        a.height = float(a.selBottom - a.frameTop) / fh * pageHeight - a.top;
    }
    placeHandles(a);
}

int HitTestZone(const SCAN_AREA& a, POINT p) {
    // Handles come before the inside because they overlap it; where the handles of a tiny
    // selection overlap each other, the lowest zone wins.
    for (int zone = 0; zone < 8; ++zone) {
        if (inside(a.handles[zone], p)) {
            return zone;
        }
    }
    RECT sel{a.selLeft, a.selTop, a.selRight, a.selBottom};
    return inside(sel, p) ? kZoneInside : kZoneNone;
}

// All limits are applied before anything moves, so each test sees the edges as they stood before
// the step. With edges at 24 and 64, dragging zone 7 by 50 is cut to 39, which leaves one pixel of
// width. Centre, handles and inch values are not updated here; TrackSelectionValues does that.
void DragSelection(SCAN_AREA& a, int zone, int& dx, int& dy) {
    BYTE f = ZoneFlags(zone);
    if (f & 0x01 && a.selLeft + dx < a.frameLeft) {
        dx = a.frameLeft - a.selLeft;
    }
    if (f & 0x02 && a.selLeft + dx > a.selRight - 1) {
        dx = a.selRight - 1 - a.selLeft;
    }
    if (f & 0x10 && a.selTop + dy < a.frameTop) {
        dy = a.frameTop - a.selTop;
    }
    if (f & 0x20 && a.selTop + dy > a.selBottom - 1) {
        dy = a.selBottom - 1 - a.selTop;
    }
    if (f & 0x04 && a.selRight + dx < a.selLeft + 1) {
        dx = a.selLeft + 1 - a.selRight;
    }
    if (f & 0x08 && a.selRight + dx > a.frameRight) {
        dx = a.frameRight - a.selRight;
    }
    if (f & 0x40 && a.selBottom + dy < a.selTop + 1) {
        dy = a.selTop + 1 - a.selBottom;
    }
    if (f & 0x80 && a.selBottom + dy > a.frameBottom) {
        dy = a.frameBottom - a.selBottom;
    }
    if (f & 0x03) {
        a.selLeft += dx;
    }
    if (f & 0x0C) {
        a.selRight += dx;
    }
    if (f & 0x30) {
        a.selTop += dy;
    }
    if (f & 0xC0) {
        a.selBottom += dy;
    }
}

RECT DragClip(const SCAN_AREA& a, int zone, POINT p) {
    RECT r{a.frameLeft - 1, a.frameTop - 1, a.frameRight + 1, a.frameBottom + 1};
    if (zone == kZoneInside) {
        // The frame is shifted by the distance from p to the selection's edges, so the selection
        // meets the frame as the mouse meets the clip. Frame 4 to 174, selection 24 to 64 and p.x
        // 34 give 13 to 145.
        return {a.frameLeft + p.x - a.selLeft - 1, a.frameTop + p.y - a.selTop - 1,
                a.frameRight + p.x - a.selRight + 1, a.frameBottom + p.y - a.selBottom + 1};
    }
    if (zone == 0 || zone == 1 || zone == 2) {
        r.bottom = a.selBottom;
    }
    if (zone == 4 || zone == 5 || zone == 6) {
        r.top = a.selTop;
    }
    if (zone == 2 || zone == 3 || zone == 4) {
        r.left = a.selLeft;
    }
    if (zone == 6 || zone == 7 || zone == 0) {
        r.right = a.selRight;
    }
    return r;
}

// The position wins over the size: on a page of 8.5, typing position 9 beside a size of 2 stores
// about 8.49 and 0.01, while typing size 7 at position 3 stores 5.5 and leaves the position alone.
void CorrectAreaEdit(bool sizeEdit, float page, float& position, float& size) {
    if (!sizeEdit) {
        if (!(position >= 0)) {
            position = 0; // also what is no number
        }
        if (position >= page - 0.01f) {
            position = page - 0.01f;
        }
    } else if (!(size > 0)) {
        size = 0.01f;
    }
    if (position + size > page) {
        size = page - position;
    }
}

std::string FileSizeText(DWORD dpi, float widthInches, float heightInches, int bitsPerPixel) {
    double r = dpi;
    // Computed in doubles, as high resolutions would overflow 32 bits. 200 dpi, 8.5 x 11 inches
    // and 24 bits give 11,220,000 bytes, shown as 10.7 MB.
    double bytes = r * (r * widthInches * heightInches) * bitsPerPixel / 8.0;
    char text[64];
    if (bytes >= 1048576.0) {
        std::snprintf(text, sizeof text, "%.1f MB", bytes / 1048576.0);
    } else {
        std::snprintf(text, sizeof text, "%.1f KB", bytes / 1024.0);
    }
    return text;
}

} // namespace orvia::scan
