// Window pictures, BeginPaint/EndPaint and the system colours. A window's client area has a
// picture that its DCs draw into; the MFC layer shows it when the window paints (qt_bridge.h).
#include "platform/base/errors.h"
#include "platform/gdi/internal.h"
#include "platform/gdi/qt_bridge.h"
#include "platform/window/window.h"

#include <QPainter>
#include <map>
#include <mutex>

namespace orvia::gdi {

namespace {

// Keeps one 32-bit picture per window, made on first use and refitted when the client size
// changes, and copies DC and bitmap pixels out as images. windowSurface creates or resizes an
// entry, windowPicture only looks one up, and forgetWindow destroys it along with any pointer
// handed out earlier. This lock guards the picture map and the change hook, but not drawing into a
// picture.
std::mutex g_lock;
std::map<HWND, std::unique_ptr<Surface>>& pictures() {
    // Never deleted, so code running during static destruction can still use the map.
    static auto* m = new std::map<HWND, std::unique_ptr<Surface>>;
    return *m;
}
std::function<void(HWND)>& changedHook() {
    static auto* h = new std::function<void(HWND)>;
    return *h;
}

} // namespace

Surface* windowSurface(HWND hwnd) {
    RECT rc{};
    if (!GetClientRect(hwnd, &rc)) {
        return nullptr;
    }
    // An empty client area still gets a 1 by 1 picture, because a QImage without pixels is null.
    int w = std::max<LONG>(1, rc.right - rc.left), h = std::max<LONG>(1, rc.bottom - rc.top);
    std::lock_guard g(g_lock);
    auto& s = pictures()[hwnd];
    if (!s) {
        s = std::make_unique<Surface>();
        makeSurface(*s, w, h, 32, {});
        s->image.fill(QColor::fromRgb(toQRgb(GetSysColor(COLOR_BTNFACE))));
    } else if (s->width() != w || s->height() != h) {
        // Holds on to the old pixels while the surface is rebuilt. The Surface object itself
        // stays, so pointers to it survive a resize.
        QImage old = s->image;
        makeSurface(*s, w, h, 32, {});
        s->image.fill(QColor::fromRgb(toQRgb(GetSysColor(COLOR_BTNFACE))));
        // Only the overlap is kept: going from 100x50 to 80x60 copies 50 rows of 320 bytes, and
        // the 10 new rows keep the face colour.
        for (int y = 0; y < std::min(h, old.height()); ++y) {
            std::memcpy(s->image.scanLine(y), old.constScanLine(y),
                        size_t(std::min(w, old.width())) * 4);
        }
    }
    return s.get();
}

void windowSurfaceChanged(HWND hwnd) {
    std::function<void(HWND)> hook;
    {
        std::lock_guard g(g_lock);
        // The hook is copied and called after the lock is released, since a hook that calls
        // windowPicture would otherwise deadlock on this non-recursive mutex.
        hook = changedHook();
    }
    if (hook) {
        hook(hwnd);
    }
}

const QImage* windowPicture(HWND hwnd) {
    std::lock_guard g(g_lock);
    auto it = pictures().find(hwnd);
    return it == pictures().end() ? nullptr : &it->second->image;
}

void setWindowChangedHook(std::function<void(HWND)> hook) {
    std::lock_guard g(g_lock);
    changedHook() = std::move(hook);
}

void forgetWindow(HWND hwnd) {
    std::lock_guard g(g_lock);
    pictures().erase(hwnd);
}

QImage imageOfDc(HDC hdc) {
    DeviceContext* dc = dcOf(hdc);
    Surface* s = dc ? dc->surface() : nullptr;
    if (!s) {
        return {};
    }
    s->pull();
    // A deep copy, so later drawing on the surface does not show in the returned image.
    return s->image.copy();
}

QImage imageOfBitmap(HBITMAP bitmap) {
    auto* b = objectAs<BitmapObject>(bitmap, Kind::Bitmap);
    if (!b) {
        return {};
    }
    b->surface.pull();
    return b->surface.image.copy();
}

bool drawImage(HDC hdc, const QRect& rect, const QImage& picture) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !dc->surface()) {
        return false;
    }
    drawShape(*dc, rect, false, false, [&](QPainter& p) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(rect, picture);
    });
    return true;
}

QFont qfontOf(HFONT font) {
    auto* f = objectAs<FontObject>(font, Kind::Font);
    if (!f) {
        f = objectAs<FontObject>(GetStockObject(DEFAULT_GUI_FONT), Kind::Font);
    }
    return qfontFor(f->logFont, 1.0);
}

} // namespace orvia::gdi

using namespace orvia::gdi;

DWORD GetSysColor(int index) {
    switch (index) {
    case COLOR_WINDOW:
    case COLOR_HIGHLIGHTTEXT:
    case COLOR_BTNHIGHLIGHT:
        return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
    case COLOR_WINDOWFRAME:
        return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT:
        return RGB(0, 120, 215);
    case COLOR_BTNSHADOW:
    case COLOR_GRAYTEXT:
        return RGB(160, 160, 160);
    case COLOR_BACKGROUND:
        return RGB(0, 99, 177);
    case COLOR_SCROLLBAR:
        return RGB(200, 200, 200);
    default:
        // COLOR_BTNFACE and unlisted indexes end here, so the call has no failure result.
        return RGB(240, 240, 240);
    }
}

HBRUSH GetSysColorBrush(int index) {
    static std::mutex lock;
    static auto* brushes = new std::map<int, HBRUSH>;
    std::lock_guard g(lock);
    // A new index starts as a null handle. Once made, the same brush goes to every caller, hence
    // the stock mark; a failed creation is tried again next time.
    HBRUSH& b = (*brushes)[index];
    if (!b) {
        b = CreateSolidBrush(GetSysColor(index));
        if (auto* o = objectOf(b)) {
            o->stock = true;
        }
    }
    return b;
}
