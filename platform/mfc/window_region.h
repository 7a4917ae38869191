// A window's region: the part of a top-level window that is shown and takes the mouse (a
// skinned window with cut corners). The window owns the region once it is set.
#pragma once

#include "platform/gdi/gdi.h"

// The region is in window coordinates; null shows the whole window again.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
