// Handle types of the graphics layer: device contexts and the objects selected into them.
// One home for them, so the window layer, the MFC layer and the suite agree on one type each.
#pragma once

using HGDIOBJ = void*;
using HDC = struct HDC__*;
using HBITMAP = struct HBITMAP__*;
using HPEN = struct HPEN__*;
using HBRUSH = struct HBRUSH__*;
using HFONT = struct HFONT__*;
using HPALETTE = struct HPALETTE__*;
using HRGN = struct HRGN__*;
