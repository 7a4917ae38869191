// The layer's own side of the graphics objects: what a handle points at, and the surfaces
// drawing lands on. Qt's raster engine is used here and in the .cpp files only.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/gdi/halftone.h"
#include "platform/gdi/recorder.h"
#include "platform/gdi/rop.h"

#include <QImage>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QPainter;
class QPen;
class QBrush;
class QFont;

namespace orvia::gdi {

enum class Kind { Pen, Brush, Font, Bitmap, Palette, Region };

struct GdiObject {
    explicit GdiObject(Kind k) : kind(k) {}
    virtual ~GdiObject() = default;
    Kind kind;
    bool stock{false};
    int selections{0}; // DCs that hold it now
    bool deletePending{false};
};

struct PenObject : GdiObject {
    PenObject() : GdiObject(Kind::Pen) {}
    LOGPEN pen{};
    bool dcPen{false}; // DC_PEN: the DC's pen colour
    // ExtCreatePen's pens: the whole style word, the brush and the user's dash lengths.
    bool extended{false};
    DWORD extStyle{0};
    LOGBRUSH extBrush{};
    std::vector<DWORD> userStyle;
};

struct BrushObject : GdiObject {
    BrushObject() : GdiObject(Kind::Brush) {}
    LOGBRUSH brush{};
    bool dcBrush{false};
    // BS_PATTERN / BS_DIBPATTERNPT: the pattern's pixels. A 1-bit pattern takes the DC's text
    // (0) and background (1) colours, as a monochrome bitmap does.
    std::vector<std::uint32_t> pattern;
    int patternWidth{0};
    int patternHeight{0};
    bool patternMono{false};
};

struct FontObject : GdiObject {
    FontObject() : GdiObject(Kind::Font) {}
    LOGFONT logFont{};
};

struct PaletteObject : GdiObject {
    PaletteObject() : GdiObject(Kind::Palette) {}
    std::vector<PALETTEENTRY> entries;
};

struct RegionObject : GdiObject {
    RegionObject() : GdiObject(Kind::Region) {}
    QRegion region;
};

// How a 1-bit printer page shows the colours its driver wants halftoned: the device's matrix,
// tiled from the page's origin, and the driver's answer for each colour (asked once a colour;
// text colours apart, since a driver may want text solid). Black and white are never halftoned.
struct PageHalftone {
    std::shared_ptr<const Halftone> matrix;
    std::function<bool(COLORREF, bool text)> asks;
    bool halftoned(QRgb c, bool text = false) const {
        c &= 0xFFFFFF;
        if (c == 0 || c == 0xFFFFFF || !matrix) {
            return false;
        }
        auto& known = answers[text ? 1 : 0];
        auto it = known.find(c);
        if (it == known.end()) {
            it = known.emplace(c, asks && asks(toColorRefOf(c), text)).first;
        }
        return it->second;
    }

private:
    static COLORREF toColorRefOf(QRgb c) {
        return COLORREF(((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16));
    }
    mutable std::unordered_map<std::uint32_t, bool> answers[2];
};

// Pixels of a bitmap, a window or a printer page. Colour surfaces keep RGB in a 32-bit image;
// surfaces of 1, 4 or 8 bits keep the same image with every pixel one of `colors`, and raster
// operations work on the colour indices as the device does. A printer page whose driver takes
// 1-bit bands keeps 1-bit rows instead (bit 0 black, 1 white: `colors`), a 32nd of the memory and
// the driver's own format. A DIB section also has the bits the program sees; they are read before
// and written after every drawing call.
struct Surface {
    QImage image; // Format_RGB32; Format_Mono for a 1-bit printer page
    int bpp{32};
    std::vector<QRgb> colors;
    // A 1-bit printer page whose driver halftones colours.
    std::shared_ptr<PageHalftone> halftone;
    // DIB section
    std::unique_ptr<BYTE[]> dibBits;
    std::vector<BYTE> dibInfo; // header and colour table
    bool isDib() const { return dibBits != nullptr; }
    bool indexed() const { return bpp <= 8; }
    int width() const { return image.width(); }
    int height() const { return image.height(); }
    bool mono() const { return image.format() == QImage::Format_Mono; }
    // Pixels as colours whatever the image keeps; written colours become the nearest of `colors`.
    void readRow(int y, int x, int count, QRgb* out) const;
    void writeRow(int y, int x, int count, const QRgb* in);

    void pull();                         // DIB bits -> image
    void push();                         // image -> DIB bits
    std::uint32_t indexOf(QRgb c) const; // nearest colour index
    // The colour drawing keeps: the nearest of `colors`, but a colour a halftoning page
    // halftones stays itself until its pixels are set (bitAt).
    QRgb nearest(QRgb c) const {
        if (halftone && halftone->halftoned(c)) {
            return c | 0xFF000000u;
        }
        return indexed() ? colors[indexOf(c)] : (c | 0xFF000000u);
    }
    // A text colour: halftoned only when the driver takes halftoned text.
    QRgb nearestText(QRgb c) const {
        if (halftone && !halftone->halftoned(c, true)) {
            return colors[indexOf(c)];
        }
        return nearest(c);
    }
    // The colour index of a colour set at pixel (x, y): halftoned where the page halftones it.
    std::uint32_t bitAt(QRgb c, int x, int y) const {
        if (halftone && halftone->halftoned(c)) {
            return halftone->matrix->whiteRgb(c, x, y) ? 1 : 0;
        }
        return indexOf(c);
    }
};

struct BitmapObject : GdiObject {
    BitmapObject() : GdiObject(Kind::Bitmap) {}
    Surface surface;
    HDC selectedIn{nullptr};
};

enum class DcKind { Memory, Window, Screen, Printer, Info, Recording };

struct DcState {
    HGDIOBJ pen{};
    HGDIOBJ brush{};
    HGDIOBJ font{};
    HGDIOBJ palette{};
    COLORREF textColor{0};
    COLORREF bkColor{0xFFFFFF};
    COLORREF dcBrushColor{0xFFFFFF};
    COLORREF dcPenColor{0};
    int bkMode{OPAQUE};
    int rop2{R2_COPYPEN};
    int stretchMode{BLACKONWHITE};
    int polyFillMode{ALTERNATE};
    float miterLimit{10.0f};
    UINT textAlign{0};
    POINT brushOrg{0, 0};
    int mapMode{MM_TEXT};
    POINT windowOrg{0, 0};
    SIZE windowExt{1, 1};
    POINT viewportOrg{0, 0};
    SIZE viewportExt{1, 1};
    int graphicsMode{GM_COMPATIBLE};
    QTransform world;
    std::optional<QRegion> clip; // device pixels; none = the whole surface
    POINT current{0, 0};
};

struct PrintJob;

struct DeviceContext {
    DeviceContext();
    ~DeviceContext(); // the print job is complete only in printer.cpp
    DcKind kind{DcKind::Memory};
    DcState st;
    std::vector<DcState> saved;
    HBITMAP bitmap{}; // memory DC
    HWND hwnd{};      // window DC
    int dpiX{96};
    int dpiY{96};
    int bitsPixel{32};
    bool paletteDevice{false};
    std::unique_ptr<PrintJob> job;        // printer DC
    std::unique_ptr<DcRecorder> recorder; // a recording DC
    SIZE recordingSize{0, 0};
    // Paths
    bool pathOpen{false};
    std::optional<QPainterPath> path;

    Surface* surface();               // what drawing lands on; nullptr for an information DC
    QTransform pageTransform() const; // logical -> device
    int widthPx() const;
    int heightPx() const;
};

// Handles
DeviceContext* dcOf(HDC hdc);
GdiObject* objectOf(HGDIOBJ h);
template <class T> T* objectAs(HGDIOBJ h, Kind k) {
    GdiObject* o = objectOf(h);
    return o && o->kind == k ? static_cast<T*>(o) : nullptr;
}
HGDIOBJ addObject(std::unique_ptr<GdiObject> object);
HDC addDc(std::unique_ptr<DeviceContext> dc);
void removeDc(HDC hdc);
void releaseSelection(HGDIOBJ h);
void initDcDefaults(DeviceContext& dc);

// Colours
inline QRgb toQRgb(COLORREF c) {
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}
inline COLORREF toColorRef(QRgb c) {
    return RGB(BYTE(qRed(c)), BYTE(qGreen(c)), BYTE(qBlue(c)));
}

// Surfaces
bool makeSurface(Surface& s, int width, int height, int bpp, const std::vector<QRgb>& colors);
// A 1-bit printer page, white.
bool makeMonoSurface(Surface& s, int width, int height);
// The bit of a 1-bit row (the colour index), and its setting.
inline std::uint32_t monoBit(const uchar* row, int x) {
    return (row[x >> 3] >> (7 - (x & 7))) & 1u;
}
inline void setMonoBit(uchar* row, int x, std::uint32_t v) {
    const uchar m = uchar(0x80 >> (x & 7));
    row[x >> 3] = (v & 1) ? uchar(row[x >> 3] | m) : uchar(row[x >> 3] & ~m);
}
// Eight bits of a 1-bit row from bit x on, MSB first; bits past rowBytes read as 0.
inline uchar monoBitsAt(const uchar* row, int rowBytes, int x) {
    const int byte = x >> 3;
    const unsigned hi = row[byte];
    const unsigned lo = byte + 1 < rowBytes ? row[byte + 1] : 0u;
    return uchar(((hi << 8 | lo) << (x & 7)) >> 8);
}
// Spans of a 1-bit row: n bits from x set to `bit`; or set from n bits of a 1-bit source row
// (srcBytes long, MSB first) from srcX, a source 0 becoming map[0] and a 1 map[1].
void fillMonoBits(uchar* row, int x, int n, std::uint32_t bit);
void copyMonoBits(uchar* row, int x, const uchar* src, int srcBytes, int srcX, int n,
                  const std::uint8_t map[2]);
// Paints on a 1-bit surface the way the painter would, within `area` and `vis`: through a 32-bit
// layer (mono_paint.cpp), since the painter's threads lose bits when they paint a 1-bit image.
// `paint` may be called more than once, each time on a fresh painter.
void paintOnMono(Surface& s, const QRegion& vis, QRect area,
                 const std::function<void(QPainter&)>& paint);
// The surface of a window (client area), made or resized to the window's client size.
Surface* windowSurface(HWND hwnd);
Surface* screenSurface();

// A coordinate made wide stops at the ends of an int: a metafile may put starts and extents at
// both ends of the coordinates, so their sums are made in 64 bits and fitted back.
inline int fitInt(long long v) {
    return int(
        std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
// Device and region coordinates hold 28 bits, as the system's own do: beyond, a coordinate
// stops at the ends, which leaves sums and widths made from them room within an int.
constexpr int kCoordMin = -(1 << 27), kCoordMax = (1 << 27) - 1;
inline int fitCoord(long long v) {
    return int(std::clamp<long long>(v, kCoordMin, kCoordMax));
}
// The rectangle of the pixels from (left, top) up to, not including, (right, bottom).
inline QRect spanRect(int left, int top, int right, int bottom) {
    const int l = fitCoord(left), t = fitCoord(top), r = fitCoord(right), b = fitCoord(bottom);
    return QRect(l, t, r - l, b - t);
}
// The far edge of a span that starts at `start`.
inline int farEdge(int start, int extent) {
    return fitInt((long long)start + extent);
}
// Device-space rectangle of a logical one (normalised).
QRect deviceRect(DeviceContext& dc, int left, int top, int right, int bottom);
QPoint devicePoint(DeviceContext& dc, int x, int y);
QRect mirroredRect(DeviceContext& dc, int x, int y, int width, int height);
// Device pixels of a logical length along x (for pen widths and font heights).
double deviceScale(DeviceContext& dc);

// The visible part of the surface for drawing: clip region and surface bounds.
QRegion visibleRegion(DeviceContext& dc);
// The pixels inside a polygon in device coordinates, under the fill rule; parts no surface
// can show may be left out. Given a reach, only the pixels within it are sure to be kept (the
// toolkit's work grows with the rows it converts).
QRegion polygonRegion(const QPolygonF& polygon, Qt::FillRule rule);
QRegion polygonRegion(const QPolygonF& polygon, Qt::FillRule rule, const QRect& reach);
// How far beyond the pixels that show a region made for them keeps its own (for a clip moved
// afterwards, and so that cutting an outline moves no edge pixel that shows).
constexpr int kClipPathSlack = 1024;

// Raster transfers. A block of pixels in one representation: indices into `colors` (bpp <= 8)
// or RGB.
struct PixelBlock {
    int width{0};
    int height{0};
    int bpp{32};
    std::vector<QRgb> colors;
    std::vector<std::uint32_t> px; // row-major, top row first
    COLORREF bkColor{0xFFFFFF};    // of the source DC: the colour that becomes 1 on a mono target
    bool monoBitmap{false};        // a monochrome bitmap: 0 and 1 take the target DC's colours
    bool dibData{false};           // DIB bits handed in: colours go to the nearest on any target
};
// Source rows of width w from any source, on demand.
struct RowSource {
    int width{0};
    int height{0};
    int bpp{32};
    std::vector<QRgb> colors;
    COLORREF bkColor{0xFFFFFF};
    bool monoBitmap{false};
    bool dibData{false};
    std::function<void(int y, std::uint32_t* out)> row; // top row = 0
    // True when rows a and b give the same values; false when they differ or the answer is not
    // known cheaply (no function: never known). Lets a reduction weight a run of equal rows (an
    // enlarged picture's rows come in runs) instead of reading each row again.
    std::function<bool(int a, int b)> sameRows;
};
RowSource surfaceRows(Surface& s, COLORREF bkColor);
// Scales the source rectangle (sx, sy, sw, sh) to dw x dh with the stretch mode; negative sizes
// mirror.
PixelBlock stretchBlock(const RowSource& src, int sx, int sy, int sw, int sh, int dw, int dh,
                        int mode, bool flipX = false, bool flipY = false);
// The part of a destination rectangle that can be seen. A transfer works out only that part,
// so a destination far larger than the surface (a damaged metafile's) costs what is seen.
QRect seenPart(DeviceContext& dc, const QRect& r);
// Only the part `window` (in destination pixels, 0..dw x 0..dh) of that stretch.
PixelBlock stretchBlock(const RowSource& src, int sx, int sy, int sw, int sh, int dw, int dh,
                        QRect window, int mode, bool flipX, bool flipY);
// Combines a block (or only the pattern when block is null) into the DC's surface at the
// device rectangle with a ternary raster operation.
// The block's pixels are converted in place (the block is used up).
bool combine(DeviceContext& dc, const QRect& dest, PixelBlock* block, BYTE rop3,
             const PixelBlock* mask = nullptr, BYTE backRop3 = 0);
// Pixel buffers of page-sized transfers are reused per thread rather than allocated (and
// faulted in) anew for every call.
std::vector<std::uint32_t> takeScratch(std::size_t size);
void giveScratch(std::vector<std::uint32_t>&& buffer);

// The rectangle grown by `by` on every side, its edges held to the int range: shapes of a
// metafile may reach to its ends.
inline QRect grownBy(const QRect& r, int by) {
    auto edge = [](long long v) {
        return int(std::clamp<long long>(v, std::numeric_limits<int>::min(),
                                         std::numeric_limits<int>::max()));
    };
    return QRect(QPoint(edge((long long)r.left() - by), edge((long long)r.top() - by)),
                 QPoint(edge((long long)r.right() + by), edge((long long)r.bottom() + by)));
}

// How far the DC's pen can reach beyond the points it strokes, in device pixels.
int penMargin(DeviceContext& dc);
// Drawing with the DC's pen and brush. The painter works in device pixels with the page and
// world transforms set; `bounds` is a device rectangle that holds everything drawn.
void drawShape(DeviceContext& dc, const QRect& bounds, bool usePen, bool useBrush,
               const std::function<void(QPainter&)>& draw);
// Fills the device region with a brush (FillRect, FillRgn, ExtTextOut's background).
void fillDeviceRegion(DeviceContext& dc, const QRegion& region, HBRUSH brush);
void fillDeviceRegionColor(DeviceContext& dc, const QRegion& region, COLORREF color);

// A line of text on a 1-bit page (text_mono.cpp): pieces of text each drawn from its own start
// on one baseline, over the backgrounds; colours are the page's bits. False, with nothing
// drawn, for text it leaves to the painter.
struct MonoText {
    struct Piece {
        QString text;
        double x{0};
    };
    const QFont* font{nullptr};
    std::vector<Piece> pieces;
    double baseline{0};
    std::optional<QRect> opaqueRect; // ETO_OPAQUE's rectangle
    std::optional<QRectF> cell;      // the opaque background of the text
    std::uint32_t ink{0};
    std::uint32_t back{1};
};
bool drawTextOnMonoPage(Surface& s, const QRegion& vis, QRect area, const MonoText& text);

// Glyphs up to this size in pixels are drawn from glyph images (the painter's cache, the 1-bit
// masks); larger ones are filled from their outlines, since a glyph image of a character as
// tall as a metafile may ask for would take gigabytes.
constexpr int kLargestCachedGlyph = 1024;
// Whether the font's glyphs are larger than that (its pixel size widened by its stretch).
bool drawnFromOutlines(const QFont& f);

// Fonts
// Qt's fonts need a QGuiApplication; a program without one gets one (offscreen without a display).
void ensureGuiApplication();
QFont qfontFor(const LOGFONT& lf, double scale);
LOGFONT stockLogFont(int index);

// DIBs
bool dibInfoValid(const BITMAPINFO* info);
std::vector<QRgb> dibColors(const BITMAPINFO* info, UINT usage, DeviceContext* dc);
RowSource dibRows(const BITMAPINFO* info, const void* bits, UINT usage, DeviceContext* dc);

// Printer pages
bool printerBeginPage(DeviceContext& dc);
Surface* printerSurface(DeviceContext& dc);
int printerPageWidth(DeviceContext& dc);
int printerPageHeight(DeviceContext& dc);
void printerDestroy(DeviceContext& dc);
// A printer DC with a rendering driver answers these device capabilities from the driver's
// GDIINFO; *answered is false for the others.
int printerDriverCaps(DeviceContext& dc, int index, bool* answered);

// A printer DC whose rendering driver hooks the call hands it over: true when the driver drew
// it. Shapes are what `draw` paints with the pen and brush; a line is a one-pixel solid line
// without its end point; text starts at `start` on its baseline.
bool printerRouteShape(DeviceContext& dc, const QRect& bounds, const QPen& pen, const QBrush& brush,
                       const std::function<void(QPainter&)>& draw);
bool printerRouteLine(DeviceContext& dc, QPoint from, QPoint to);
// A transfer onto `dest`: `src` holds the destination-sized source in the surface's values
// (null for a code without a source); a mask's 1 takes `rop3`, its 0 `backRop3`.
bool printerRouteBlit(DeviceContext& dc, const QRect& dest, const QRegion& vis,
                      const std::uint32_t* src, BYTE rop3, const PixelBlock* mask, BYTE backRop3);
// Whether the DC's printer driver takes transfers onto a surface without bits (one that records
// drawing commands): a transfer cut in parts would go out as several pictures there.
bool printerRecordsBlits(DeviceContext& dc);
// A source copy of `block` (its own size, in the surface's values) stretched onto `dest`.
bool printerRouteStretch(DeviceContext& dc, const QRect& dest, const PixelBlock& block);
// TransparentBlt and GradientFill to a driver that hooks them: the source at its own size as
// RGB colours; vertices in device coordinates.
bool printerRouteTransparent(DeviceContext& dc, const QRect& dest, int width, int height,
                             const std::vector<QRgb>& source, COLORREF transparent);
bool printerRouteGradient(DeviceContext& dc, const std::vector<TRIVERTEX>& vertices,
                          const void* mesh, ULONG meshCount, ULONG mode, const QRect& bounds);
// The source's pixels of a blit, stretched to dw x dh in the stretching mode (only the part
// `window` of it, in destination pixels).
bool sourceBlock(HDC src, int xSrc, int ySrc, int wSrc, int hSrc, int dw, int dh,
                 const QRect& window, int mode, bool flipX, bool flipY, PixelBlock& out);
// The same for a block in the source's values (converted here).
bool printerStretchOwnSize(DeviceContext& dc, const QRect& dest, PixelBlock& own);
// Text goes with the per-character advances of ExtTextOut, or with the glyphs and the points
// (device pixels) the layout gave them.
struct RoutedText {
    QPointF start;
    double angleDeg{0};
    std::vector<LONG> advances;
    std::vector<ULONG> glyphs;
    std::vector<QPointF> positions;
};
bool printerRouteText(DeviceContext& dc, const QFont& font, const RoutedText& run,
                      const QString& text, const QRegion& clip, const QRect* opaque, COLORREF back);

// Window surfaces: drawing through a window DC has finished (the window shows it).
void windowSurfaceChanged(HWND hwnd);

// Screen settings
int screenBits();
int screenDpi();

} // namespace orvia::gdi
