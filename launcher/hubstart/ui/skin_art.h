// The launcher's pictures: resource ids of its strips, buttons, images and icons, and drawing a
// bitmap resource straight from its packed DIB.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/mfc/resources.h"

namespace orvia::launcher {

// Strips, all 322 pixels wide.
inline constexpr UINT IDB_STRIP_HEADER = 470; // 28 high
inline constexpr UINT IDB_STRIP_ROW = 471;    // 36 high
inline constexpr UINT IDB_STRIP_BOTTOM = 472; // 36 high
// Title strips (26 high), active / inactive, by application language.
struct TitleStrips {
    UINT active;
    UINT inactive;
};
TitleStrips titleStrips(DWORD appLanguage);

inline constexpr UINT IDB_SPLASH = 143; // 306 x 266
inline constexpr UINT IDB_ABOUT = 144;  // 306 x 326
inline constexpr UINT IDI_MAINFRAME = 120;
inline constexpr UINT IDI_FOCUS_FRAME = 287; // 34 x 34, over a focused program icon
inline constexpr UINT IDI_PROGRAM = 289;     // a program's own icon, 33 x 33
inline constexpr UINT IDI_OPEN_FOLDER = 297;
inline constexpr UINT IDI_CLOSE = 299;
inline constexpr COLORREF kClassicMask = RGB(255, 0, 255);
inline constexpr COLORREF kMenuMask = RGB(255, 48, 192);

// The bitmap resource's packed DIB in the program's bundle, or null when there is none.
const BITMAPINFOHEADER* lockDib(UINT id);
SIZE dibSize(const BITMAPINFOHEADER* dib);
// Copies the DIB 1:1 with its top-left corner at (x, y).
void drawDib(HDC dc, int x, int y, const BITMAPINFOHEADER* dib);
// The bitmap drawn with the pixels of `mask` left out (classic images, menu icons), scaled to
// `size` when it is given.
void drawMasked(HDC dc, int x, int y, UINT id, COLORREF mask, SIZE size = {0, 0});

} // namespace orvia::launcher
