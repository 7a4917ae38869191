// The update region seen through the graphics layer: BeginPaint's paint rectangle and clip,
// WM_ERASEBKGND, and the region forms of invalidation. The window layer keeps the region.
#include "platform/base/errors.h"
#include "platform/gdi/internal.h"
#include "platform/window/message.h"
#include "platform/window/update_region.h"
#include "platform/window/window.h"

namespace orvia::gdi {
namespace {

// Turns the window layer's lists of RECTs into regions and clips, and regions back into lists.
// BeginPaint takes the pending area, clips a DC to it and has the background erased through that
// DC; EndPaint gives the DC back, so the two must be paired. GetUpdateRect and GetUpdateRgn work
// on a copy of the area and take at most its erase request. The default erase and paint handlers
// are registered during static initialisation, and the paint one goes through BeginPaint itself.
std::vector<RECT> rectsOf(HRGN region) {
    std::vector<RECT> out;
    auto* r = objectAs<RegionObject>(region, Kind::Region);
    if (!r) {
        return out;
    }
    for (const QRect& q : r->region) {
        // QRect's right() and bottom() are the last pixels inside, a RECT ends one past them: x 0
        // to 9 becomes left 0, right 10.
        out.push_back({q.left(), q.top(), q.right() + 1, q.bottom() + 1});
    }
    return out;
}

HRGN regionOfRects(const std::vector<RECT>& rects) {
    // An empty list gives an empty region, not a null handle, so a clip made from it lets nothing
    // through. The caller deletes the result.
    HRGN all = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& r : rects) {
        HRGN piece = CreateRectRgnIndirect(&r);
        CombineRgn(all, all, piece, RGN_OR);
        DeleteObject(piece);
    }
    return all;
}

// DefWindowProc's erase: the class brush (or the dialog face colour) over what the DC may
// paint.
LRESULT eraseWithClassBrush(HWND hwnd, HDC hdc) {
    if (!hdc) {
        return 0;
    }
    WNDCLASS wc{};
    char name[256] = {};
    HBRUSH brush = nullptr;
    if (GetClassName(hwnd, name, sizeof name) && GetClassInfo(nullptr, name, &wc)) {
        brush = wc.hbrBackground;
    }
    if (!brush) {
        brush = GetSysColorBrush(COLOR_BTNFACE);
    }
    RECT client{};
    GetClientRect(hwnd, &client);
    // Fills the whole client area and relies on the DC's clip to confine it to the part being
    // updated.
    FillRect(hdc, &client, brush);
    return 1;
}

// DefWindowProc's WM_PAINT: the region is erased as asked and validated.
void paintNothing(HWND hwnd) {
    PAINTSTRUCT ps{};
    if (BeginPaint(hwnd, &ps)) {
        EndPaint(hwnd, &ps);
    }
}

[[maybe_unused]] const bool g_defaultsSet = [] {
    window::setPaintDefaults({eraseWithClassBrush, paintNothing});
    return true;
}();

} // namespace
} // namespace orvia::gdi

using namespace orvia::gdi;

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    if (!paint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HDC hdc = GetDC(hwnd);
    if (!hdc) {
        return nullptr;
    }
    // Taken only once a DC is in hand, so a failed GetDC leaves the area pending for a later
    // paint.
    orvia::window::UpdateArea area = orvia::window::takeUpdateArea(hwnd);
    *paint = {};
    paint->hdc = hdc;
    paint->rcPaint = orvia::window::boundsOf(area.rects);
    HRGN clip = regionOfRects(area.rects);
    // The clip must be in place before WM_ERASEBKGND is sent, as the handler draws through this
    // DC. SelectClipRgn copies the region, so it can be deleted at once.
    SelectClipRgn(hdc, clip);
    DeleteObject(clip);
    // A handler that answers 0 leaves the erasing to the painter (fErase).
    if (area.erase) {
        paint->fErase =
            SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
    }
    return hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    if (!paint) {
        return FALSE;
    }
    return ReleaseDC(hwnd, paint->hdc) ? TRUE : FALSE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    orvia::window::UpdateArea area = orvia::window::updateArea(hwnd);
    if (rect) {
        *rect = orvia::window::boundsOf(area.rects);
    }
    // takeErase comes last in the test, so the request is used up only when the caller wants the
    // erase done.
    if (erase && area.erase && orvia::window::takeErase(hwnd)) {
        HDC hdc = GetDC(hwnd);
        HRGN clip = regionOfRects(area.rects);
        SelectClipRgn(hdc, clip);
        DeleteObject(clip);
        SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
        ReleaseDC(hwnd, hdc);
    }
    return area.empty() ? FALSE : TRUE;
}

int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase) {
    if (!IsWindow(hwnd) || !objectAs<RegionObject>(region, Kind::Region)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    orvia::window::UpdateArea area = orvia::window::updateArea(hwnd);
    HRGN now = regionOfRects(area.rects);
    int kind = CombineRgn(region, now, nullptr, RGN_COPY);
    DeleteObject(now);
    if (erase) {
        // Runs after the copy, so the caller's region holds the area as it was before the erase
        // handler ran.
        GetUpdateRect(hwnd, nullptr, TRUE);
    }
    return kind;
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
    if (!region) {
        return InvalidateRect(hwnd, nullptr, erase);
    }
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    orvia::window::invalidateRects(hwnd, rectsOf(region), erase != FALSE);
    return TRUE;
}

BOOL ValidateRgn(HWND hwnd, HRGN region) {
    if (!region) {
        return ValidateRect(hwnd, nullptr);
    }
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    orvia::window::validateRects(hwnd, rectsOf(region));
    return TRUE;
}
