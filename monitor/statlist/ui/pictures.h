// The pictures of statlist, drawn at start: the toolbar's four buttons (open, search settings,
// search, refresh) in 16 and 32 pixels, the seven status images of the list, and the six frames
// of the search animation.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/mfc/image_list.h"
#include "platform/mfc/toolbar.h"
#include "platform/mfc/tray.h"

namespace orvia::monitor::statlist {

// Images 0 to 3 of the toolbar at that size.
bool makeToolbarImages(CImageList& list, int size);
// Shows the toolbar's buttons with the images of `images` (made at 32 pixels for large, at 16
// otherwise), one a button in order, the separators passed over.
void useToolbarImages(CToolBar& bar, CImageList& images, bool large);
// Images 0 to 6 of the list: a device, then ready, warning, error, power save, unknown and no
// response.
bool makeStatusImages(CImageList& list);
// The program's icon (a printer with a green light, 32 pixels), made once.
HICON programIcon();
// Draws frame 0 to 5 of the search animation at (x, y), 32 pixels square.
void drawSearchFrame(HDC dc, int x, int y, int frame);

} // namespace orvia::monitor::statlist
