// Layout helpers the pages share: moving a control, closing the gaps of hidden rows, growing a
// control to a wanted size from an anchor and moving its edges by that growth, and the
// read-only state of a page.
#pragma once

#include "platform/mfc/mfc.h"

#include <cstdint>

namespace orvia::panel {

// One row of controls: up to four ids (0 = unused) and whether the row shows.
#pragma pack(push, 4)
struct CONTROLROW {
    std::uint32_t ids[4];
    std::uint32_t visible;
};
#pragma pack(pop)
static_assert(sizeof(CONTROLROW) == 20);

// Growth of a control on each side, in pixels.
struct GROWTH {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Moves the control in its parent's client coordinates, keeping its size.
void MoveControlBy(HWND parent, HWND control, int dx, int dy);
// Shows and enables visible rows, hides and disables the others, and moves later rows up (or
// left) into each gap a hidden row leaves.
void ArrangeControlRows(HWND dialog, const CONTROLROW* rows, int count, bool vertical);
// Anchor: 0 grows both sides evenly; 1 right and down, 2 left and down, 3 right and up, 4 left
// and up. 1 when the control grew.
int GrowControlToSize(HWND parent, HWND control, int width, int height, GROWTH* growth, int anchor);
// Edges bit 0: the left and right edges by the horizontal growth; bit 1: top and bottom.
int ShiftWindowRect(HWND parent, HWND control, const GROWTH& growth, std::uint32_t edges);
// The dialog units from the left edge of control `from` to that of `to`: pixels x 4 / the
// width of 4 horizontal dialog units (at least 4 pixels); 0 when either is missing.
int TabStopBetween(HWND dialog, int from, int to);
// Gives the list box the tab-stop style and these stops (dialog units).
void SetListTabStops(HWND list, const int* stops, int count);
// Disables every control of a page shown read-only (sheet kind 1 with flag 0x20, kind 2 with
// flag 0x1) but OK, Cancel and help (1, 2 and 23).
void DisableChildWindows(int sheetKind, std::uint32_t flags, HWND page);

} // namespace orvia::panel
