// The status page's picture: the file a status message names, drawn unscaled at the top-left
// corner of the picture frame. A file that is missing, empty, unreadable or not a picture
// draws nothing.
#pragma once

#include "platform/gdi/gdi.h"

#include <string>

namespace orvia::monitor::statwatch {

// Draws into dc, clipped to frame (in dc's coordinates); true when a picture was drawn.
bool drawStatusPicture(HDC dc, const RECT& frame, const std::string& file);

} // namespace orvia::monitor::statwatch
