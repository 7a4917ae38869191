// The graphics layer as Qt sees it, for the MFC layer and tests only: the pictures behind
// windows, DCs and bitmaps, and the Qt font of a font handle. The suite's code never includes
// this header.
#pragma once

#include "platform/gdi/gdi.h"

#include <QFont>
#include <QImage>
#include <QRegion>
#include <functional>

namespace orvia::gdi {

// A copy of what a DC's surface holds now (a printer DC: the current page).
QImage imageOfDc(HDC hdc);
QImage imageOfBitmap(HBITMAP bitmap);
// The Qt font of a font handle at one device pixel per logical unit (the default GUI font
// for an unknown handle).
QFont qfontOf(HFONT font);
// Draws a picture with its transparency into the device rectangle `rect` (device pixels) of
// the DC, within its clipping (icons drawn by DrawIconEx). False for an unknown DC.
bool drawImage(HDC hdc, const QRect& rect, const QImage& picture);
// The region of a region handle in device pixels (empty for an unknown handle).
QRegion qregionOf(HRGN region);

// Window pictures: what GDI drew through the window's DCs, kept between paints. None until
// something was drawn.
const QImage* windowPicture(HWND hwnd);
// Called (on the drawing thread) when a window DC is released or a paint ends, so the window
// shows the new picture.
void setWindowChangedHook(std::function<void(HWND)> hook);
void forgetWindow(HWND hwnd);

} // namespace orvia::gdi
