// Device contexts: memory, screen, window and information DCs, their attributes, capabilities,
// saved states and the logical-to-device mapping.
#include "platform/base/errors.h"
#include "platform/gdi/internal.h"
#include "platform/window/window.h"

#include <QFont>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>

namespace orvia::gdi {

namespace {
// Creates device contexts, answers questions about them and keeps the attributes drawing code
// reads from them. Callers hold an HDC; the exported functions turn it into a DeviceContext with
// dcOf and then read or change its current state st. SaveDC and RestoreDC move copies of st on and
// off a per-DC stack. Coordinates pass through pageTransform, which joins the window, viewport and
// world settings, and pixels are reached through surface(), which picks a target by DC kind. The
// screen depth and resolution below are shared by the process and copied into a DC when it is
// created. Plain RECT helpers close the code.
int g_screenBits = 32;
int g_screenDpi = 96;
} // namespace

int screenBits() {
    return g_screenBits;
}
int screenDpi() {
    return g_screenDpi;
}
// Two depths exist afterwards: 8 bits or less becomes 8, the rest becomes 32, so 4 gives 8 and 16
// gives 32. A DC already created keeps its own bitsPixel and paletteDevice, because newDc copies
// them once.
void setScreenBitsPerPixel(int bits) {
    g_screenBits = bits <= 8 ? 8 : 32;
}
// Zero or a negative value falls back to 96, so later divisions by this resolution have a positive
// divisor.
void setScreenLogPixels(int dpi) {
    g_screenDpi = dpi > 0 ? dpi : 96;
}

// Null is a normal answer here: a memory DC without a bitmap, an information DC and a recording DC
// have no pixels. Callers must test for it.
Surface* DeviceContext::surface() {
    switch (kind) {
    case DcKind::Memory: {
        auto* b = objectAs<BitmapObject>(bitmap, Kind::Bitmap);
        return b ? &b->surface : nullptr;
    }
    case DcKind::Window:
        return windowSurface(hwnd);
    case DcKind::Screen:
        return screenSurface();
    case DcKind::Printer:
        // Asking a printer DC for its surface calls printerBeginPage first, so this is more than a
        // lookup. Code that needs only the page size should use widthPx and heightPx, which avoid
        // this path.
        return printerBeginPage(*this) ? printerSurface(*this) : nullptr;
    case DcKind::Info:
    case DcKind::Recording:
        return nullptr;
    }
    return nullptr;
}

// The size comes from the cheapest source for the kind. Recording, printer and screen DCs are
// answered before surface() is tried, so measuring a printer page does not go through
// printerBeginPage. A memory or window DC without a surface measures 0. The const_cast is needed
// because surface() and printerPageWidth take a non-const DC.
int DeviceContext::widthPx() const {
    auto* self = const_cast<DeviceContext*>(this);
    if (kind == DcKind::Recording) {
        return recordingSize.cx;
    }
    if (kind == DcKind::Printer || kind == DcKind::Info) {
        return printerPageWidth(*self);
    }
    if (kind == DcKind::Screen) {
        return GetSystemMetrics(0);
    }
    Surface* s = self->surface();
    return s ? s->width() : 0;
}

int DeviceContext::heightPx() const {
    auto* self = const_cast<DeviceContext*>(this);
    if (kind == DcKind::Recording) {
        return recordingSize.cy;
    }
    if (kind == DcKind::Printer || kind == DcKind::Info) {
        return printerPageHeight(*self);
    }
    if (kind == DcKind::Screen) {
        return GetSystemMetrics(1);
    }
    Surface* s = self->surface();
    return s ? s->height() : 0;
}

// Builds the mapping device = (logical - windowOrg) * scale + viewportOrg on each axis, where
// scale is viewport extent over window extent. With a window extent of 100 and a viewport extent
// of -96, the scale is -0.96, and with both origins 0 a logical y of -100 lands on device y 96.
QTransform DeviceContext::pageTransform() const {
    // A zero window extent is replaced by 1 so the division stays defined.
    double sx = double(st.viewportExt.cx) / (st.windowExt.cx ? st.windowExt.cx : 1);
    double sy = double(st.viewportExt.cy) / (st.windowExt.cy ? st.windowExt.cy : 1);
    if (st.mapMode == MM_TEXT) {
        sx = sy = 1;
    }
    QTransform page(sx, 0, 0, sy, st.viewportOrg.x - st.windowOrg.x * sx,
                    st.viewportOrg.y - st.windowOrg.y * sy);
    // Qt multiplies row vectors, so the left matrix acts first: a point goes through the world
    // transform and then the page mapping. In compatible mode the stored world transform is
    // ignored.
    return st.graphicsMode == GM_ADVANCED ? st.world * page : page;
}

QPoint devicePoint(DeviceContext& dc, int x, int y) {
    QPointF p = dc.pageTransform().map(QPointF(x, y));
    // A point beyond the device coordinates stops at their ends (fitCoord).
    auto fit = [](double v) {
        // NaN needs its own test, because clamping compares values and would let it through to the
        // int conversion, which is undefined for NaN. Rounding goes half away from zero, so 0.5
        // becomes 1 and -0.5 becomes -1.
        return std::isnan(v) ? 0 : int(std::clamp<double>(std::round(v), kCoordMin, kCoordMax));
    };
    return QPoint(fit(p.x()), fit(p.y()));
}

// Maps two opposite corners and sorts them, since a negative scale swaps top and bottom. The right
// and bottom edges are exclusive: device x from 10 to 20 gives a width of 10. Under a rotating
// world transform the result spans just these two mapped corners, not the whole rotated shape.
QRect deviceRect(DeviceContext& dc, int left, int top, int right, int bottom) {
    QPoint a = devicePoint(dc, left, top);
    QPoint b = devicePoint(dc, right, bottom);
    int l = std::min(a.x(), b.x()), r = std::max(a.x(), b.x());
    int t = std::min(a.y(), b.y()), btm = std::max(a.y(), b.y());
    // Corners a metafile puts at both ends of the coordinates are wider apart than an int holds.
    auto span = [](int from, int to) {
        // The subtraction is done in long long before the limit is applied, because in int it
        // could overflow first.
        return int(std::min<long long>((long long)to - from, std::numeric_limits<int>::max()));
    };
    return QRect(l, t, span(l, r), span(t, btm));
}

// Gives one factor for lengths that have no direction: the square root of the absolute
// determinant, which is the geometric mean of the axis scales. Scales of 2 and -8 give 4; the
// absolute value removes the sign of a flipped axis.
double deviceScale(DeviceContext& dc) {
    QTransform t = dc.pageTransform();
    return std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
}

// The clip is intersected with the surface bounds in device pixels, so the result never reaches
// outside the surface. No surface gives an empty region, while no clip gives the full surface.
QRegion visibleRegion(DeviceContext& dc) {
    Surface* s = dc.surface();
    if (!s) {
        return {};
    }
    QRegion all(0, 0, s->width(), s->height());
    return dc.st.clip ? all.intersected(*dc.st.clip) : all;
}

// Built on first use and kept for the rest of the process, so screen DCs share one 32-bit image
// that starts white. Its size is fixed at that moment; 1024 by 768 stands in when the system
// metrics are not positive.
Surface* screenSurface() {
    static Surface* s = nullptr;
    if (!s) {
        s = new Surface;
        int w = GetSystemMetrics(0) > 0 ? GetSystemMetrics(0) : 1024;
        int h = GetSystemMetrics(1) > 0 ? GetSystemMetrics(1) : 768;
        makeSurface(*s, w, h, 32, {});
        s->image.fill(qRgb(255, 255, 255));
    }
    return s;
}

static void applyMapMode(DeviceContext& dc, int mode) {
    DcState& st = dc.st;
    st.mapMode = mode;
    // Expresses a physical unit as a pair of extents: unitsPerInch logical units cover one inch of
    // dpi device pixels. For MM_LOMETRIC at 96 dpi that is 254 units to 96 pixels. The flip makes
    // the y extent negative, so logical y grows upwards.
    auto metric = [&](int unitsPerInch, bool flip) {
        st.windowExt = {unitsPerInch, unitsPerInch};
        st.viewportExt = {dc.dpiX, flip ? -dc.dpiY : dc.dpiY};
    };
    switch (mode) {
    case MM_TEXT:
        st.windowExt = st.viewportExt = {1, 1};
        break;
    case MM_LOMETRIC:
        metric(254, true);
        break;
    case MM_HIMETRIC:
        metric(2540, true);
        break;
    case MM_LOENGLISH:
        metric(100, true);
        break;
    case MM_HIENGLISH:
        metric(1000, true);
        break;
    case MM_TWIPS:
        metric(1440, true);
        break;
    default: // the isotropic and anisotropic modes keep the extents until the program sets them
        if (st.windowExt.cx == 1 && st.windowExt.cy == 1 && st.viewportExt.cx == 1 &&
            st.viewportExt.cy == 1) {
            break;
        }
    }
}

// Makes one logical unit equally long on both axes by shrinking the viewport extent of the axis
// with the larger scale. With a window of 100 by 100 and a viewport of 200 by -100, the scales are
// 2 and -1, so the viewport becomes 100 by -100. Zero window extents return early, as they would
// be divisors.
static void fixIsotropic(DcState& st) {
    if (st.mapMode != MM_ISOTROPIC || !st.windowExt.cx || !st.windowExt.cy) {
        return;
    }
    double sx = double(st.viewportExt.cx) / st.windowExt.cx;
    double sy = double(st.viewportExt.cy) / st.windowExt.cy;
    // The smaller scale wins on both axes; signs stay.
    if (std::abs(sx) > std::abs(sy)) {
        st.viewportExt.cx = LONG(std::lround(std::abs(sy) * st.windowExt.cx * (sx < 0 ? -1 : 1)));
    } else if (std::abs(sy) > std::abs(sx)) {
        st.viewportExt.cy = LONG(std::lround(std::abs(sx) * st.windowExt.cy * (sy < 0 ? -1 : 1)));
    }
}

} // namespace orvia::gdi

using namespace orvia::gdi;

// Common start for the DCs made here. The kind, resolution and depth are filled in before
// initDcDefaults sees the DC. Ownership then passes to addDc, and callers get back to the object
// through dcOf with the returned handle.
static HDC newDc(DcKind kind) {
    auto dc = std::make_unique<DeviceContext>();
    dc->kind = kind;
    dc->dpiX = dc->dpiY = screenDpi();
    dc->bitsPixel = screenBits();
    dc->paletteDevice = screenBits() <= 8;
    initDcDefaults(*dc);
    return addDc(std::move(dc));
}

// The 1 by 1 monochrome bitmap is made once, on the first call, and the same handle is returned
// afterwards.
static HBITMAP stockBitmap() {
    static HBITMAP h = [] {
        HBITMAP b = CreateBitmap(1, 1, 1, 1, nullptr);
        if (auto* o = objectOf(b)) {
            o->stock = true;
        }
        return b;
    }();
    return h;
}

HDC CreateCompatibleDC(HDC hdc) {
    // A null handle is valid and leaves the screen values from newDc in place; a handle that is
    // not null but unknown is an error.
    DeviceContext* like = hdc ? dcOf(hdc) : nullptr;
    if (hdc && !like) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HDC h = newDc(DcKind::Memory);
    DeviceContext* dc = dcOf(h);
    if (like) {
        dc->dpiX = like->dpiX;
        dc->dpiY = like->dpiY;
        dc->paletteDevice = like->paletteDevice;
    }
    // Selecting a bitmap at once gives the new DC something to draw on before the program selects
    // its own.
    SelectObject(h, stockBitmap());
    return h;
}

namespace orvia::gdi {
// The DC takes ownership of the recorder. Since surface() has nothing to offer for this kind, the
// size must be supplied in pixels, and widthPx and heightPx answer from it. A resolution that is
// not positive falls back to the screen's, separately for each axis.
HDC createRecordingDc(std::unique_ptr<DcRecorder> recorder, SIZE pixels, int dpiX, int dpiY) {
    HDC h = newDc(DcKind::Recording);
    DeviceContext* dc = dcOf(h);
    dc->recorder = std::move(recorder);
    dc->recordingSize = pixels;
    dc->dpiX = dpiX > 0 ? dpiX : screenDpi();
    dc->dpiY = dpiY > 0 ? dpiY : screenDpi();
    dc->bitsPixel = 32;
    dc->paletteDevice = false;
    return h;
}
// The pointer is borrowed: the DC still owns the recorder, so it must not be deleted or kept
// beyond the DC. Null means an unknown handle or a DC without a recorder.
DcRecorder* recorderOf(HDC hdc) {
    DeviceContext* dc = dcOf(hdc);
    return dc ? dc->recorder.get() : nullptr;
}
} // namespace orvia::gdi

// A null window selects the shared screen surface; any other value must be a live window. Each
// successful call registers a new DC, to be given back through ReleaseDC.
HDC GetDC(HWND hwnd) {
    if (hwnd && !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HDC h = newDc(hwnd ? DcKind::Window : DcKind::Screen);
    dcOf(h)->hwnd = hwnd;
    return h;
}

HDC GetWindowDC(HWND hwnd) {
    return GetDC(hwnd);
}

// The window argument is ignored, because the DC remembers its own. Only window and screen DCs are
// accepted; the others return 0 and stay registered.
int ReleaseDC(HWND, HDC hdc) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || (dc->kind != DcKind::Window && dc->kind != DcKind::Screen)) {
        return 0;
    }
    // Read before removeDc, since dc must not be used after its handle is removed.
    HWND hwnd = dc->hwnd;
    removeDc(hdc);
    if (hwnd) {
        windowSurfaceChanged(hwnd);
    }
    return 1;
}

BOOL DeleteDC(HDC hdc) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (dc->kind == DcKind::Printer || dc->kind == DcKind::Info) {
        // Must come before removeDc, as it works on the DC object itself.
        printerDestroy(*dc);
    }
    removeDc(hdc);
    return TRUE;
}

// Pushes a copy of the current state and returns the stack depth, which RestoreDC accepts as a
// level number. The first save returns 1; 0 means failure.
int SaveDC(HDC hdc) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc) {
        return 0;
    }
    dc->saved.push_back(dc->st);
    // The saved copy holds the same handles as the current state, so each object is counted once
    // more. Without this, selecting another pen could leave the saved pen looking unused while a
    // restore still needs it.
    for (HGDIOBJ o : {dc->st.pen, dc->st.brush, dc->st.font, dc->st.palette}) {
        if (GdiObject* g = objectOf(o)) {
            ++g->selections;
        }
    }
    return int(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc) {
        return FALSE;
    }
    int n = int(dc->saved.size());
    // A positive number names a level from the bottom, a negative one counts back from the top.
    // With three saved states, -1 gives index 2 and 2 gives index 1. Zero gives -1 and is refused.
    int index = saved < 0 ? n + saved : saved - 1;
    if (index < 0 || index >= n) {
        return FALSE;
    }
    // Collects the handles of the state being replaced and of the levels above the target. The
    // target's own handles are left out: the count taken by SaveDC passes to the current state
    // along with them.
    std::vector<HGDIOBJ> drop{dc->st.pen, dc->st.brush, dc->st.font, dc->st.palette};
    for (int i = n - 1; i > index; --i) {
        const DcState& s = dc->saved[size_t(i)];
        drop.insert(drop.end(), {s.pen, s.brush, s.font, s.palette});
    }
    dc->st = dc->saved[size_t(index)];
    // The restored level is removed as well, so it cannot be restored twice. Restoring index 1
    // leaves one saved state.
    dc->saved.resize(size_t(index));
    for (HGDIOBJ o : drop) {
        releaseSelection(o);
    }
    return TRUE;
}

// A printer or information DC asks its driver first, and the values below serve only for what the
// driver leaves unanswered. An unknown handle or index gives 0.
int GetDeviceCaps(HDC hdc, int index) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc) {
        return 0;
    }
    bool printer = dc->kind == DcKind::Printer || dc->kind == DcKind::Info;
    if (printer) {
        bool answered = false;
        int v = printerDriverCaps(*dc, index, &answered);
        if (answered) {
            return v;
        }
    }
    int w = dc->widthPx(), h = dc->heightPx();
    // A memory DC reports its own depth, while window and screen DCs follow the current global
    // setting, even if it changed after they were created.
    int bits = printer ? 24 : (dc->kind == DcKind::Memory ? dc->bitsPixel : screenBits());
    switch (index) {
    case DRIVERVERSION:
        return 0x400;
    case TECHNOLOGY:
        return printer ? DT_RASPRINTER : DT_RASDISPLAY;
    case HORZSIZE:
        // Pixels to millimetres: 1920 pixels at 96 dpi are 20 inches, or 508 mm.
        return int(std::lround(w * 25.4 / dc->dpiX));
    case VERTSIZE:
        return int(std::lround(h * 25.4 / dc->dpiY));
    case HORZRES:
    case PHYSICALWIDTH:
    case DESKTOPHORZRES:
        return w;
    case VERTRES:
    case PHYSICALHEIGHT:
    case DESKTOPVERTRES:
        return h;
    case BITSPIXEL:
        // Depths above 24 are reported as 32, while the printer's 24 passes unchanged.
        return bits > 24 ? 32 : bits;
    case PLANES:
        return 1;
    case NUMCOLORS:
        // -1 says there are too many colours to count; a display of 8 bits or less reports the
        // same 20 that NUMRESERVED gives for palette devices.
        return bits <= 8 ? 20 : -1;
    case NUMBRUSHES:
    case NUMPENS:
        return -1;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT |
               RC_STRETCHDIB | (dc->paletteDevice && !printer ? RC_PALETTE : 0);
    case CURVECAPS:
    case LINECAPS:
    case POLYGONALCAPS:
        return 0xFF;
    case TEXTCAPS:
        return 0x7FFF;
    case CLIPCAPS:
        return 1;
    case ASPECTX:
    case ASPECTY:
        return 36;
    case ASPECTXY:
        // The diagonal of the 36 by 36 aspect above: the square root of 2592 is about 50.9,
        // rounded to 51.
        return 51;
    case LOGPIXELSX:
        return dc->dpiX;
    case LOGPIXELSY:
        return dc->dpiY;
    case SIZEPALETTE:
        // The palette answers depend on paletteDevice and not on the depth, and they agree with
        // the RC_PALETTE bit in RASTERCAPS.
        return dc->paletteDevice && !printer ? 256 : 0;
    case NUMRESERVED:
        return dc->paletteDevice && !printer ? 20 : 0;
    case COLORRES:
        return 24;
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY:
    case SCALINGFACTORX:
    case SCALINGFACTORY:
        return 0;
    case VREFRESH:
        return 60;
    default:
        return 0;
    }
}

BOOL GdiFlush() {
    return TRUE;
}

// Generates a setter and getter pair for one field of the state. The setter stores the value
// unchecked and returns the previous one; both return bad for an unknown handle. Attributes that
// need range checks are written out by hand below.
#define DC_ATTR(Type, Get, Set, field, bad)                                                        \
    Type Set(HDC hdc, Type value) {                                                                \
        DeviceContext* dc = dcOf(hdc);                                                             \
        if (!dc)                                                                                   \
            return bad;                                                                            \
        Type old = dc->st.field;                                                                   \
        dc->st.field = value;                                                                      \
        return old;                                                                                \
    }                                                                                              \
    Type Get(HDC hdc) {                                                                            \
        DeviceContext* dc = dcOf(hdc);                                                             \
        return dc ? dc->st.field : bad;                                                            \
    }

DC_ATTR(COLORREF, GetTextColor, SetTextColor, textColor, CLR_INVALID)
DC_ATTR(COLORREF, GetBkColor, SetBkColor, bkColor, CLR_INVALID)
DC_ATTR(UINT, GetTextAlign, SetTextAlign, textAlign, UINT(GDI_ERROR))
#undef DC_ATTR

int GetROP2(HDC hdc) {
    DeviceContext* dc = dcOf(hdc);
    return dc ? dc->st.rop2 : 0;
}

// A mix mode from a metafile may be any number: only the sixteen codes are taken.
int SetROP2(HDC hdc, int rop2) {
    DeviceContext* dc = dcOf(hdc);
    // The accepted codes start at 1, so a return of 0 cannot be mistaken for a previous mode. The
    // other mode setters below use the same convention.
    if (!dc || rop2 < R2_BLACK || rop2 > R2_WHITE) {
        return 0;
    }
    int old = dc->st.rop2;
    dc->st.rop2 = rop2;
    return old;
}

int SetBkMode(HDC hdc, int mode) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || (mode != OPAQUE && mode != TRANSPARENT)) {
        return 0;
    }
    int old = dc->st.bkMode;
    dc->st.bkMode = mode;
    return old;
}
int GetBkMode(HDC hdc) {
    DeviceContext* dc = dcOf(hdc);
    return dc ? dc->st.bkMode : 0;
}
int SetStretchBltMode(HDC hdc, int mode) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || mode < BLACKONWHITE || mode > HALFTONE) {
        return 0;
    }
    int old = dc->st.stretchMode;
    dc->st.stretchMode = mode;
    return old;
}
int GetStretchBltMode(HDC hdc) {
    DeviceContext* dc = dcOf(hdc);
    return dc ? dc->st.stretchMode : 0;
}
int SetPolyFillMode(HDC hdc, int mode) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || (mode != ALTERNATE && mode != WINDING)) {
        return 0;
    }
    int old = dc->st.polyFillMode;
    dc->st.polyFillMode = mode;
    return old;
}
BOOL SetMiterLimit(HDC hdc, float limit, float* old) {
    DeviceContext* dc = dcOf(hdc);
    // Written as a negated comparison so that NaN fails too; infinity passes that test and is
    // caught by isfinite. The smallest accepted limit is 1.
    if (!dc || !(limit >= 1.0f) || !std::isfinite(limit)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (old) {
        *old = dc->st.miterLimit;
    }
    dc->st.miterLimit = limit;
    return TRUE;
}
BOOL GetMiterLimit(HDC hdc, float* limit) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !limit) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *limit = dc->st.miterLimit;
    return TRUE;
}
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* old) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc) {
        return FALSE;
    }
    if (old) {
        *old = dc->st.brushOrg;
    }
    dc->st.brushOrg = {x, y};
    return TRUE;
}
COLORREF SetDCBrushColor(HDC hdc, COLORREF color) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc) {
        return CLR_INVALID;
    }
    COLORREF old = dc->st.dcBrushColor;
    dc->st.dcBrushColor = color;
    return old;
}
COLORREF SetDCPenColor(HDC hdc, COLORREF color) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc) {
        return CLR_INVALID;
    }
    COLORREF old = dc->st.dcPenColor;
    dc->st.dcPenColor = color;
    return old;
}

// Selecting a fixed-unit mode or MM_TEXT overwrites both extents, so custom extents do not survive
// a trip through one of them. The origins are left as they were.
int SetMapMode(HDC hdc, int mode) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC) {
        return 0;
    }
    int old = dc->st.mapMode;
    applyMapMode(*dc, mode);
    return old;
}
int GetMapMode(HDC hdc) {
    DeviceContext* dc = dcOf(hdc);
    return dc ? dc->st.mapMode : 0;
}

// Shared body of the origin functions: it resolves the handle and lets fn do the work. The result
// reports only whether the handle was valid, so fn must cope with a null old pointer itself. The
// getters use it too, with old as their output.
template <class T, class F> static BOOL change(HDC hdc, T* old, F&& fn) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc) {
        return FALSE;
    }
    fn(*dc, old);
    return TRUE;
}

// The window origin is in logical units and is subtracted by pageTransform. In MM_TEXT with an
// origin of 50, logical x 60 lands on device x 10.
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* old) {
    return change(hdc, old, [&](DeviceContext& dc, POINT* o) {
        if (o)
            *o = dc.st.windowOrg;
        dc.st.windowOrg = {x, y};
    });
}
BOOL GetWindowOrgEx(HDC hdc, POINT* org) {
    return change(hdc, org, [](DeviceContext& dc, POINT* o) {
        if (o)
            *o = dc.st.windowOrg;
    });
}
// The viewport origin is in device units and is added after scaling, so raising it moves the
// output right and down whatever the mapping mode.
BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* old) {
    return change(hdc, old, [&](DeviceContext& dc, POINT* o) {
        if (o)
            *o = dc.st.viewportOrg;
        dc.st.viewportOrg = {x, y};
    });
}
BOOL GetViewportOrgEx(HDC hdc, POINT* org) {
    return change(hdc, org, [](DeviceContext& dc, POINT* o) {
        if (o)
            *o = dc.st.viewportOrg;
    });
}
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* old) {
    return change(hdc, old, [&](DeviceContext& dc, POINT* o) {
        if (o)
            *o = dc.st.viewportOrg;
        dc.st.viewportOrg.x += dx;
        dc.st.viewportOrg.y += dy;
    });
}
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, POINT* old) {
    return change(hdc, old, [&](DeviceContext& dc, POINT* o) {
        if (o)
            *o = dc.st.windowOrg;
        dc.st.windowOrg.x += dx;
        dc.st.windowOrg.y += dy;
    });
}
// The old extents are written before the checks, so the caller receives them even when nothing
// changes. In isotropic mode, set the window extents before the viewport: each call runs
// fixIsotropic, which trims the viewport to the window extents in force at that time.
BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* old) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc) {
        return FALSE;
    }
    if (old) {
        *old = dc->st.windowExt;
    }
    if (dc->st.mapMode != MM_ISOTROPIC && dc->st.mapMode != MM_ANISOTROPIC) {
        return TRUE; // fixed by the mode
    }
    // Zero is refused because the extents become divisors, here or when the mapping is inverted.
    if (x == 0 || y == 0) {
        return FALSE;
    }
    dc->st.windowExt = {x, y};
    fixIsotropic(dc->st);
    return TRUE;
}
BOOL GetWindowExtEx(HDC hdc, SIZE* ext) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !ext) {
        return FALSE;
    }
    *ext = dc->st.windowExt;
    return TRUE;
}
BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* old) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc) {
        return FALSE;
    }
    if (old) {
        *old = dc->st.viewportExt;
    }
    if (dc->st.mapMode != MM_ISOTROPIC && dc->st.mapMode != MM_ANISOTROPIC) {
        return TRUE;
    }
    if (x == 0 || y == 0) {
        return FALSE;
    }
    dc->st.viewportExt = {x, y};
    fixIsotropic(dc->st);
    return TRUE;
}
BOOL GetViewportExtEx(HDC hdc, SIZE* ext) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !ext) {
        return FALSE;
    }
    *ext = dc->st.viewportExt;
    return TRUE;
}

// The world transform is kept when leaving advanced mode. It stops affecting the mapping and
// applies again, unchanged, once the mode returns.
int SetGraphicsMode(HDC hdc, int mode) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || (mode != GM_COMPATIBLE && mode != GM_ADVANCED)) {
        return 0;
    }
    int old = dc->st.graphicsMode;
    dc->st.graphicsMode = mode;
    return old;
}
BOOL SetWorldTransform(HDC hdc, const XFORM* x) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !x || dc->st.graphicsMode != GM_ADVANCED) {
        return FALSE;
    }
    // XFORM lists its elements in the same order as the QTransform constructor, so they pass
    // straight across without transposing.
    dc->st.world = QTransform(x->eM11, x->eM12, x->eM21, x->eM22, x->eDx, x->eDy);
    return TRUE;
}
BOOL GetWorldTransform(HDC hdc, XFORM* x) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !x) {
        return FALSE;
    }
    const QTransform& w = dc->st.world;
    *x = {float(w.m11()), float(w.m12()), float(w.m21()),
          float(w.m22()), float(w.dx()),  float(w.dy())};
    return TRUE;
}
BOOL ModifyWorldTransform(HDC hdc, const XFORM* x, DWORD mode) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || dc->st.graphicsMode != GM_ADVANCED) {
        return FALSE;
    }
    // Handled before the null check because a reset does not need a matrix.
    if (mode == MWT_IDENTITY) {
        dc->st.world = QTransform();
        return TRUE;
    }
    if (!x) {
        return FALSE;
    }
    QTransform t(x->eM11, x->eM12, x->eM21, x->eM22, x->eDx, x->eDy);
    // The left operand acts first. With a world that moves by 10 and a new matrix that doubles, x
    // 3 becomes 16 for a left multiply (6, then 16) and 26 for a right one (13, then 26).
    dc->st.world = mode == MWT_LEFTMULTIPLY ? t * dc->st.world : dc->st.world * t;
    return TRUE;
}

// Converts in place through devicePoint, so results are rounded and held to the coordinate limits.
// A null array is accepted only with a count of 0.
BOOL LPtoDP(HDC hdc, POINT* points, int count) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || (!points && count)) {
        return FALSE;
    }
    for (int i = 0; i < count; ++i) {
        QPoint p = devicePoint(*dc, points[i].x, points[i].y);
        points[i] = {p.x(), p.y()};
    }
    return TRUE;
}

BOOL DPtoLP(HDC hdc, POINT* points, int count) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || (!points && count)) {
        return FALSE;
    }
    bool ok = false;
    // The inverse is found before any point is touched, so a mapping that cannot be inverted, such
    // as a world transform with zero scale, fails with the array unchanged.
    QTransform inv = dc->pageTransform().inverted(&ok);
    if (!ok) {
        return FALSE;
    }
    for (int i = 0; i < count; ++i) {
        QPointF p = inv.map(QPointF(points[i].x, points[i].y));
        points[i] = {LONG(std::lround(p.x())), LONG(std::lround(p.y()))};
    }
    return TRUE;
}

// Colours are converted both ways because COLORREF keeps red in the low byte and QRgb keeps blue
// there. A DC without a surface has nothing to match against and returns the colour as given.
COLORREF GetNearestColor(HDC hdc, COLORREF color) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc) {
        return CLR_INVALID;
    }
    Surface* s = dc->surface();
    return s ? toColorRef(s->nearest(toQRgb(color))) : color;
}

// Rectangles

BOOL SetRect(RECT* r, int left, int top, int right, int bottom) {
    if (!r)
        return FALSE;
    *r = {left, top, right, bottom};
    return TRUE;
}
BOOL SetRectEmpty(RECT* r) {
    return SetRect(r, 0, 0, 0, 0);
}
// Null, zero-sized and inverted rectangles count as empty; the intersection and union below rely
// on this.
BOOL IsRectEmpty(const RECT* r) {
    return !r || r->right <= r->left || r->bottom <= r->top;
}
BOOL OffsetRect(RECT* r, int dx, int dy) {
    if (!r)
        return FALSE;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    return TRUE;
}
BOOL InflateRect(RECT* r, int dx, int dy) {
    if (!r)
        return FALSE;
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
    return TRUE;
}
BOOL IntersectRect(RECT* d, const RECT* a, const RECT* b) {
    if (!d || !a || !b)
        return FALSE;
    // Computed into a local first, so d may point to a or b. Rectangles that only touch, such as x
    // 0 to 10 and 10 to 20, give zero width; d is then cleared and the result is FALSE.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        SetRectEmpty(d);
        return FALSE;
    }
    *d = r;
    return TRUE;
}
BOOL UnionRect(RECT* d, const RECT* a, const RECT* b) {
    if (!d || !a || !b)
        return FALSE;
    // An empty rectangle is left out of the union, otherwise one at the origin would stretch the
    // result to 0,0. If both are empty, d receives b and the result is FALSE.
    if (IsRectEmpty(a)) {
        *d = *b;
    } else if (IsRectEmpty(b)) {
        *d = *a;
    } else {
        *d = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
              std::max(a->bottom, b->bottom)};
    }
    return !IsRectEmpty(d);
}
// The left and top edges are inside, the right and bottom edges outside. Two rectangles sharing an
// edge therefore never both claim a point on it.
BOOL PtInRect(const RECT* r, POINT p) {
    return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL EqualRect(const RECT* a, const RECT* b) {
    // Comparing bytes works because RECT is four LONG values without padding. Two empty rectangles
    // with different coordinates are not equal.
    return a && b && std::memcmp(a, b, sizeof(RECT)) == 0;
}
BOOL CopyRect(RECT* d, const RECT* s) {
    if (!d || !s)
        return FALSE;
    *d = *s;
    return TRUE;
}
