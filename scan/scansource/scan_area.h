// The scan area of the source dialog: the area in inches on the page and its figure on the
// preview (frame, selection, eight handles), the zones a mouse press can start a drag in, the
// limits a drag step is held to, and the corrections of typed values. Pure arithmetic, so the
// dialog's handlers stay thin and tests can check the rules without a window.
#pragma once

#include "platform/base/types.h"

#include <string>

namespace orvia::scan {

struct SCAN_AREA {
    float left{0}, top{0}, width{0}, height{0}; // inches on the page
    int frameLeft{0}, frameTop{0}, frameRight{0}, frameBottom{0};
    int selLeft{0}, selTop{0}, selRight{0}, selBottom{0};
    RECT handles[8]{}; // 0 top-left, then clockwise to 7 left middle
    int centerX{0}, centerY{0};
    int anchorX{0}, anchorY{0};
};

inline constexpr int kZoneNone = -1;
inline constexpr int kZoneInside = 8;

// The edges each zone moves and the limits they keep (see ZoneFlags in scan_area.cpp).
BYTE ZoneFlags(int zone);

// Lays the frame out in a preview control of the client width; the control's new height.
int LayoutPreviewFrame(SCAN_AREA& a, int clientWidth, float pageWidth, float pageHeight);
// The selection, centre and handles from the inch values.
void PlaceSelection(SCAN_AREA& a, float pageWidth, float pageHeight);
// The inch values from the selection (unrounded), then the centre and handles.
void TrackSelectionValues(SCAN_AREA& a, float pageWidth, float pageHeight);
// The zone under a point in the preview control's client coordinates.
int HitTestZone(const SCAN_AREA& a, POINT p);
// Holds a drag step of the zone to the frame and to the opposite edges, then moves the edges
// the zone names; dx and dy come back as applied.
void DragSelection(SCAN_AREA& a, int zone, int& dx, int& dy);
// Where the mouse may go during a drag that starts at p in the zone (control coordinates).
RECT DragClip(const SCAN_AREA& a, int zone, POINT p);

// A typed position or size (already divided by the unit factor) held to the page: the
// position and the size as they are stored. `sizeEdit` says which of the two was typed.
void CorrectAreaEdit(bool sizeEdit, float page, float& position, float& size);

// The file size text of a scan: "%.1f MB" from 1 MB on, else "%.1f KB".
std::string FileSizeText(DWORD dpi, float widthInches, float heightInches, int bitsPerPixel);

} // namespace orvia::scan
