// Lines, shapes, paths and text of a printer DC whose rendering driver draws them itself. The
// shapes a drawing call makes are caught by a paint engine of our own (the same painter code
// that would draw them), turned into engine paths and handed to the driver's hooked entries.
// A surface with bits and the page stay the same: the call's area goes to the surface before
// the driver draws and comes back after.
#include "platform/ddi/engine.h"
#include "platform/gdi/internal.h"
#include "platform/gdi/print_job.h"

#include <QFontInfo>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPolygon>
#include <cmath>

#include <fontconfig/fontconfig.h>

namespace orvia::gdi {

namespace {

using orvia::ddi::BrushSpec;
using orvia::ddi::DriverHost;
using orvia::ddi::PenSpec;

// One shape the painter drew: a device path, and whether it was outlined and filled.
struct Shape {
    // In device pixels: add has already applied the painter's transform, so nothing downstream may
    // map it again.
    QPainterPath path;
    bool ellipse{false}; // drawn as the painter draws ellipses
    bool stroke{false};
    bool fill{false};
    // Its width is already scaled to device pixels for pens wider than 1; penSpec reads width,
    // dashes, joins and caps from here but takes the colour from the DC.
    QPen pen;
};

// Records what QPainter draws instead of rasterising it. Claiming all features keeps the painter
// from emulating transforms or brushes itself, so outlines arrive whole and the transform is left
// to updateState and add.
class CaptureEngine : public QPaintEngine {
public:
    CaptureEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    std::vector<Shape> shapes;
    // Set by pixmaps, images and text, which have no path form here. printerRouteShape then gives
    // up the whole call before the driver has drawn any of it.
    bool unsupported{false};

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    // The painter reports only what changed since the last update, so the values are kept in
    // members and only the parts flagged dirty are read.
    void updateState(const QPaintEngineState& st) override {
        if (st.state() & DirtyTransform) {
            m_xf = st.transform();
        }
        if (st.state() & DirtyPen) {
            m_pen = st.pen();
        }
        if (st.state() & DirtyBrush) {
            m_brush = st.brush();
        }
    }
    // An open path may still be filled: filling closes each subpath implicitly, so it counts as
    // closed here.
    void drawPath(const QPainterPath& path) override { add(path, true); }
    void drawEllipse(const QRectF& r) override {
        QPainterPath p;
        p.addEllipse(r);
        add(p, true);
        // Only translation and scaling keep an ellipse's axes upright; a rotated or sheared one
        // goes on as plain curves without the flag.
        if (!shapes.empty() && m_xf.type() <= QTransform::TxScale) {
            shapes.back().ellipse = true;
        }
    }
    // A polyline stays open and is never filled, even when a brush is set. The other modes are
    // closed, and only WindingMode selects the winding rule.
    void drawPolygon(const QPointF* pts, int n, PolygonDrawMode mode) override {
        if (n < 1) {
            return;
        }
        QPainterPath p;
        p.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        p.moveTo(pts[0]);
        for (int i = 1; i < n; ++i) {
            p.lineTo(pts[i]);
        }
        if (mode != PolylineMode) {
            p.closeSubpath();
        }
        add(p, mode != PolylineMode);
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { unsupported = true; }
    void drawTextItem(const QPointF&, const QTextItem&) override { unsupported = true; }
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
        unsupported = true;
    }

private:
    void add(const QPainterPath& p, bool closed) {
        Shape s;
        s.path = m_xf.map(p);
        s.stroke = m_pen.style() != Qt::NoPen;
        s.fill = closed && m_brush.style() != Qt::NoBrush;
        s.pen = m_pen;
        // The square root of the determinant is the mean scale of the two axes. A width of 3 under
        // a scale of 2 by 2 has determinant 4 and becomes 6; a scale of 4 by 1 gives the same 6.
        // Pens of width 1 or less stay as they are, so thin lines do not thicken.
        if (m_pen.widthF() > 1.0 && !m_xf.isIdentity()) {
            s.pen.setWidthF(m_pen.widthF() * std::sqrt(std::abs(m_xf.determinant())));
        }
        // With neither pen nor brush there is nothing to hand over, so the shape is not recorded.
        if (s.stroke || s.fill) {
            shapes.push_back(std::move(s));
        }
    }
    QTransform m_xf;
    QPen m_pen;
    QBrush m_brush;
};

// A paint device with the page's size and no pixels. The engine is mutable because QPaintDevice
// asks for it through a const method, while drawing adds shapes to it.
class CaptureDevice : public QPaintDevice {
public:
    CaptureDevice(int w, int h) : m_w(w), m_h(h) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    CaptureEngine& engine() const { return m_engine; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth:
            return m_w;
        case PdmHeight:
            return m_h;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 72;
        // A ratio of 1 makes the painter's coordinates page pixels, with no further scaling
        // between them and the captured paths.
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return 0;
        default:
            return 0;
        }
    }

private:
    int m_w, m_h;
    mutable CaptureEngine m_engine;
};

// Returns the driver only while a page is open on a printer DC and when it hooks at least one of
// the wanted entries; with several bits passed, one is enough. The job keeps ownership of the
// pointer.
DriverHost* routingHost(DeviceContext& dc, FLONG wanted) {
    if (dc.kind != DcKind::Printer || !dc.job || !dc.job->driver || !dc.job->pageOpen) {
        return nullptr;
    }
    DriverHost* host = dc.job->driver.get();
    return (host->drawingHooks() & wanted) ? host : nullptr;
}

std::vector<RECTL> clipOf(const QRegion& vis) {
    std::vector<RECTL> out;
    for (const QRect& r : vis) {
        // QRect's right and bottom are the last pixels inside, RECTL's are one past them. A
        // rectangle at 10,5 of size 3 by 2 has right 12 and bottom 6, and becomes 10,5,13,7.
        out.push_back(RECTL{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    }
    return out;
}

COLORREF pageColor(const Surface& s, COLORREF c) {
    return toColorRef(s.nearest(toQRgb(c)));
}

// Around a call the driver draws on a surface with bits: the page's area to the surface before,
// and the surface's area back to the page after.
class SurfaceSync {
public:
    // Construct it before the driver call and keep it in scope until after. In a return statement
    // the call is evaluated first and the destructor runs afterwards, so the page receives the
    // finished drawing.
    SurfaceSync(DeviceContext& dc, DriverHost& host, QRect area) : m_dc(dc), m_host(host) {
        SURFOBJ* so = host.surface();
        Surface& page = dc.job->page;
        // A surface without bits has nothing to copy: m_area stays empty, which also turns the
        // destructor into a no-op.
        if (!so || !so->pvScan0) {
            return;
        }
        // Page and surface share the same coordinates but may differ in size, so the area is cut
        // to the smaller of each side. Pixels outside it are neither sent nor fetched back.
        m_area = area.intersected(QRect(0, 0, std::min<int>(page.width(), so->sizlBitmap.cx),
                                        std::min<int>(page.height(), so->sizlBitmap.cy)));
        std::vector<COLORREF> row(std::size_t(std::max(m_area.width(), 0)));
        std::vector<QRgb> px(row.size());
        for (int y = m_area.top(); y <= m_area.bottom(); ++y) {
            page.readRow(y, m_area.left(), m_area.width(), px.data());
            for (int x = 0; x < m_area.width(); ++x) {
                row[std::size_t(x)] = toColorRef(px[std::size_t(x)]);
            }
            host.writeRow(y, m_area.left(), m_area.width(), row.data());
        }
    }
    // Runs on every way out of the scope, also when the driver declined, so the page then holds
    // whatever the surface holds in this area.
    ~SurfaceSync() {
        if (m_area.isEmpty()) {
            return;
        }
        Surface& page = m_dc.job->page;
        std::vector<COLORREF> row(std::size_t(m_area.width()));
        std::vector<QRgb> px(row.size());
        for (int y = m_area.top(); y <= m_area.bottom(); ++y) {
            m_host.readRow(y, m_area.left(), m_area.width(), row.data());
            for (int x = 0; x < m_area.width(); ++x) {
                px[std::size_t(x)] = toQRgb(row[std::size_t(x)]);
            }
            page.writeRow(y, m_area.left(), m_area.width(), px.data());
        }
    }

private:
    DeviceContext& m_dc;
    DriverHost& m_host;
    QRect m_area;
};

BrushSpec brushSpec(DeviceContext& dc, const Surface& s) {
    BrushSpec spec;
    auto* b = objectAs<BrushObject>(dc.st.brush, Kind::Brush);
    // A missing brush and the stock DC brush both take the DC's brush colour, with the style left
    // at its default.
    if (!b || b->dcBrush) {
        spec.color = pageColor(s, dc.st.dcBrushColor);
        return spec;
    }
    switch (b->brush.lbStyle) {
    case BS_HATCHED:
        spec.style = BrushSpec::Style::Hatch;
        // Hatch styles run from 0 to 5; the remainder keeps any other value in that range, so 7
        // becomes 1.
        spec.hatch = ULONG(b->brush.lbHatch % 6);
        spec.color = pageColor(s, b->brush.lbColor);
        spec.back = pageColor(s, dc.st.bkColor);
        break;
    case BS_SOLID:
        spec.color = pageColor(s, b->brush.lbColor);
        break;
    // Every style other than hatched and solid lands here and relies on the pixels stored with the
    // brush object.
    default:
        spec.style = BrushSpec::Style::Pattern;
        spec.width = b->patternWidth;
        spec.height = b->patternHeight;
        spec.mono = b->patternMono;
        // In a monochrome pattern a 0 pixel shows the text colour and a 1 pixel the background
        // colour.
        spec.monoColors[0] = pageColor(s, dc.st.textColor);
        spec.monoColors[1] = pageColor(s, dc.st.bkColor);
        for (std::uint32_t v : b->pattern) {
            // Monochrome values are indices into the two colours above and must pass unconverted;
            // only true colours are matched to the page.
            spec.pixels.push_back(b->patternMono ? v : pageColor(s, toColorRef(v)));
        }
        break;
    }
    return spec;
}

// Combines two sources: the colour comes from the pen selected in the DC, or is 0 without one, and
// the geometry comes from the captured QPen, whose width is in device pixels.
PenSpec penSpec(DeviceContext& dc, const Surface& s, const QPen& pen) {
    PenSpec spec;
    auto* p = objectAs<PenObject>(dc.st.pen, Kind::Pen);
    COLORREF c = p ? (p->dcPen ? dc.st.dcPenColor : p->pen.lopnColor) : 0;
    spec.color = pageColor(s, c);
    spec.width = pen.widthF();
    // Qt measures dashes in pen widths, the driver gets lengths. A pattern of 4,2 on a pen 3 wide
    // becomes 12,6; for pens of width 1 or less the unit is 1, so a zero width does not collapse
    // the dashes.
    double unit = pen.widthF() > 1.0 ? pen.widthF() : 1.0;
    if (pen.style() != Qt::SolidLine) {
        for (qreal d : pen.dashPattern()) {
            spec.dashes.push_back(float(d * unit));
        }
    }
    spec.join = pen.joinStyle() == Qt::BevelJoin      ? JOIN_BEVEL
                : pen.joinStyle() == Qt::SvgMiterJoin ? JOIN_MITER
                                                      : JOIN_ROUND;
    spec.cap = pen.capStyle() == Qt::FlatCap     ? ENDCAP_BUTT
               : pen.capStyle() == Qt::SquareCap ? ENDCAP_SQUARE
                                                 : ENDCAP_ROUND;
    spec.miterLimit = float(pen.miterLimit());
    return spec;
}

// The shape as an engine path in 28.4 device coordinates.
PATHOBJ* enginePath(const QPainterPath& path, bool ellipse) {
    // The caller owns the returned path and must release it with EngDeletePath; null means the
    // engine could not create one.
    PATHOBJ* po = EngCreatePath();
    if (!po) {
        return nullptr;
    }
    if (ellipse) {
        po->fl |= PO_ELLIPSE;
    }
    auto fix = [](const QPointF& p) {
        // 28.4 fixed point counts sixteenths of a pixel: 10.5 becomes 168.
        return POINTFIX{LONG(std::lround(p.x() * 16)), LONG(std::lround(p.y() * 16))};
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        if (e.isMoveTo()) {
            PATHOBJ_bMoveTo(po, fix(e));
        } else if (e.isLineTo()) {
            POINTFIX p = fix(e);
            // QPainterPath stores a curve as three elements, the first control point, the second
            // and the end point. All three go out as one Bezier, and the extra step of 2 keeps the
            // data elements from being read as elements of their own.
            PATHOBJ_bPolyLineTo(po, &p, 1);
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            POINTFIX p[3] = {fix(e), fix(path.elementAt(i + 1)), fix(path.elementAt(i + 2))};
            PATHOBJ_bPolyBezierTo(po, p, 3);
            i += 2;
        }
    }
    return po;
}

// The low byte is the foreground code, the next one the background code. A hatch in transparent
// mode gets R2_NOP as background, so the gaps between its lines keep the page: with R2_COPYPEN
// that is 0x0B0D, otherwise 0x0D0D.
MIX mixOf(DeviceContext& dc) {
    ULONG fore = ULONG(dc.st.rop2);
    auto* b = objectAs<BrushObject>(dc.st.brush, Kind::Brush);
    bool hatch = b && !b->dcBrush && b->brush.lbStyle == BS_HATCHED;
    ULONG back = hatch && dc.st.bkMode == TRANSPARENT ? ULONG(R2_NOP) : fore;
    return fore | back << 8;
}

// The font file fontconfig gives for the face Qt resolved.
bool fontFile(const QFont& f, std::string& file, int& index) {
    // QFontInfo describes the font Qt actually resolved, which may differ from the family
    // requested. On failure the outputs stay untouched and false is returned.
    QFontInfo info(f);
    FcPattern* pat = FcPatternCreate();
    QByteArray family = info.family().toUtf8();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    FcPatternAddInteger(pat, FC_WEIGHT, info.bold() ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, info.italic() ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // Fontconfig needs both substitutions done on the pattern before FcFontMatch.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    bool ok = false;
    FcChar8* name = nullptr;
    // The name points into the matched pattern, so it is copied to file before that pattern is
    // destroyed.
    if (match && FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch && name) {
        file = reinterpret_cast<const char*>(name);
        // A collection file holds several faces; the index picks one and stays 0 when the match
        // does not give any.
        index = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        ok = true;
    }
    if (match) {
        FcPatternDestroy(match);
    }
    return ok;
}

// The page's value of a pixel as a colour.
COLORREF colourOfValue(const Surface& s, std::uint32_t v) {
    // On an indexed page the value is a table position, held to the last entry when too large, and
    // 0 results for an empty table. On other pages it is the RGB value itself, made opaque.
    if (s.indexed()) {
        return s.colors.empty() ? 0
                                : toColorRef(s.colors[std::min<size_t>(v, s.colors.size() - 1)]);
    }
    return toColorRef(QRgb(v) | 0xFF000000u);
}

// The pattern form of a mix's foreground code (a binary code of 1 to 16).
BYTE patternRopOf(MIX mix) {
    static constexpr BYTE kRop3[16] = {0xFF, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A,
                                       0x5F, 0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA};
    // The mask drops the background byte and turns code 16 into 0, which is why its entry stands
    // first.
    return kRop3[mix & 0xF];
}

// The pixels of a mask block with the bit `on`, as a region at `origin`.
QRegion maskRegion(const PixelBlock& mask, QPoint origin, bool on) {
    // Each row adds one rectangle, one pixel high, per run of equal bits. For a row 1 1 0 1 and on
    // set, the runs are columns 0 to 1 and column 3. Only the lowest bit of a value counts, and px
    // must hold width times height values.
    QRegion out;
    for (int y = 0; y < mask.height; ++y) {
        const std::uint32_t* row = mask.px.data() + size_t(y) * size_t(mask.width);
        int x = 0;
        while (x < mask.width) {
            if (bool(row[x] & 1) != on) {
                ++x;
                continue;
            }
            int start = x;
            while (x < mask.width && bool(row[x] & 1) == on) {
                ++x;
            }
            out += QRect(origin.x() + start, origin.y() + y, x - start, 1);
        }
    }
    return out;
}

} // namespace

// True when the driver takes blits on a surface without bits. SurfaceSync cannot bring such
// drawing back, so the page does not show what the driver drew.
bool printerRecordsBlits(DeviceContext& dc) {
    DriverHost* host = routingHost(dc, HOOK_BITBLT);
    SURFOBJ* so = host ? host->surface() : nullptr;
    return so && !so->pvScan0;
}

// Src, when given, must hold a page value for each pixel of dest, row by row. True means the
// driver took everything; false can also come after the first of two masked transfers was drawn.
bool printerRouteBlit(DeviceContext& dc, const QRect& dest, const QRegion& vis,
                      const std::uint32_t* src, BYTE rop3, const PixelBlock* mask, BYTE backRop3) {
    DriverHost* host = routingHost(dc, HOOK_BITBLT);
    Surface* s = dc.surface();
    if (!host || !s || dest.isEmpty()) {
        return false;
    }
    std::vector<COLORREF> colours;
    if (src) {
        colours.resize(size_t(dest.width()) * size_t(dest.height()));
        for (size_t i = 0; i < colours.size(); ++i) {
            colours[i] = colourOfValue(*s, src[i]);
        }
    }
    const RECTL d{dest.left(), dest.top(), dest.right() + 1, dest.bottom() + 1};
    const BrushSpec brush = brushSpec(dc, *s);
    const POINTL origin{dc.st.brushOrg.x, dc.st.brushOrg.y};
    // One sync spans both transfers of a masked blit, so the second works on the surface as the
    // first left it.
    SurfaceSync sync(dc, *host, vis.boundingRect());
    auto send = [&](const QRegion& where, BYTE code) {
        // Code 0xAA leaves the destination as it is, so it counts as done without a call, as does
        // an empty region. Elsewhere the code fills both bytes of the ROP4, 0xCC giving 0xCCCC, so
        // foreground and background act alike.
        return code == 0xAA || where.isEmpty() ||
               host->bitBlt(d, src ? &colours : nullptr, clipOf(where), brush, origin,
                            ROP4(code) << 8 | code);
    };
    // With equal codes the mask makes no difference, and one transfer over the whole visible area
    // does.
    if (!mask || rop3 == backRop3) {
        return send(vis, rop3);
    }
    // A mask is two transfers, each under the part of the mask that chooses its code.
    return send(vis.intersected(maskRegion(*mask, dest.topLeft(), true)), rop3) &&
           send(vis.intersected(maskRegion(*mask, dest.topLeft(), false)), backRop3);
}

// The block goes over at its own size and the driver does the scaling to dest. Colours for which
// the block has no value stay 0.
bool printerRouteStretch(DeviceContext& dc, const QRect& dest, const PixelBlock& block) {
    DriverHost* host = routingHost(dc, HOOK_STRETCHBLT);
    Surface* s = dc.surface();
    if (!host || !s || dest.isEmpty() || block.width <= 0 || block.height <= 0) {
        return false;
    }
    std::vector<COLORREF> colours(size_t(block.width) * size_t(block.height));
    for (size_t i = 0; i < colours.size() && i < block.px.size(); ++i) {
        colours[i] = colourOfValue(*s, block.px[i]);
    }
    QRegion vis = visibleRegion(dc).intersected(dest);
    SurfaceSync sync(dc, *host, vis.boundingRect());
    return host->stretchBlt(RECTL{dest.left(), dest.top(), dest.right() + 1, dest.bottom() + 1},
                            block.width, block.height, colours, clipOf(vis));
}

bool printerRouteTransparent(DeviceContext& dc, const QRect& dest, int width, int height,
                             const std::vector<QRgb>& source, COLORREF transparent) {
    DriverHost* host = routingHost(dc, HOOK_TRANSPARENTBLT);
    Surface* s = dc.surface();
    if (!host || !s || dest.isEmpty() || width <= 0 || height <= 0) {
        return false;
    }
    std::vector<COLORREF> colours(source.size());
    for (size_t i = 0; i < colours.size(); ++i) {
        // Converted without matching to the page's colours: matching could merge a nearby colour
        // with the transparent one and punch holes in the image.
        colours[i] = toColorRef(source[i]);
    }
    QRegion vis = visibleRegion(dc).intersected(dest);
    SurfaceSync sync(dc, *host, vis.boundingRect());
    return host->transparentBlt(RECTL{dest.left(), dest.top(), dest.right() + 1, dest.bottom() + 1},
                                width, height, colours, transparent & 0xFFFFFF, clipOf(vis));
}

bool printerRouteGradient(DeviceContext& dc, const std::vector<TRIVERTEX>& vertices,
                          const void* mesh, ULONG meshCount, ULONG mode, const QRect& bounds) {
    DriverHost* host = routingHost(dc, HOOK_GRADIENTFILL);
    if (!host || !dc.surface()) {
        return false;
    }
    // The bounds only limit the clip and the copied area; vertices and mesh go to the driver
    // unchanged.
    QRegion vis = visibleRegion(dc).intersected(bounds);
    SurfaceSync sync(dc, *host, vis.boundingRect());
    return host->gradientFill(
        vertices, mesh, meshCount, mode,
        RECTL{bounds.left(), bounds.top(), bounds.right() + 1, bounds.bottom() + 1}, clipOf(vis));
}

// Runs draw against the capture device, then sends each recorded shape. True means every shape was
// taken, which includes a drawing that recorded none. Bounds must already cover the width of the
// pen, since what falls more than 2 pixels outside is not copied back to the page.
bool printerRouteShape(DeviceContext& dc, const QRect& bounds, const QPen& pen, const QBrush& brush,
                       const std::function<void(QPainter&)>& draw) {
    DriverHost* host = routingHost(dc, HOOK_STROKEPATH | HOOK_FILLPATH | HOOK_STROKEANDFILLPATH);
    Surface* s = dc.surface();
    if (!host || !s || pen.brush().style() == Qt::TexturePattern) {
        return false; // the driver strokes with one colour; a hatched pen is drawn here
    }
    QRegion vis = visibleRegion(dc);
    CaptureDevice device(s->width(), s->height());
    {
        // The inner block ends the painter before the shapes are read, and before its device goes
        // away.
        QPainter p(&device);
        p.setPen(pen);
        p.setBrush(brush);
        draw(p);
    }
    CaptureEngine& cap = device.engine();
    if (cap.unsupported) {
        return false;
    }
    bool routedAll = true;
    std::vector<RECTL> clip = clipOf(vis);
    SurfaceSync sync(dc, *host, vis.boundingRect().intersected(bounds.adjusted(-2, -2, 2, 2)));
    // The fill depends only on the DC, so one serves all shapes; the stroke is built per shape
    // because each may have been captured with its own pen.
    BrushSpec fill = brushSpec(dc, *s);
    for (const Shape& shape : cap.shapes) {
        PATHOBJ* po = enginePath(shape.path, shape.ellipse);
        if (!po) {
            return false;
        }
        // The painter's pen carries the width, dashes, joins and ends the layer chose.
        PenSpec stroke;
        if (shape.stroke) {
            stroke = penSpec(dc, *s, shape.pen);
        }
        FLONG mode = shape.path.fillRule() == Qt::WindingFill ? FP_WINDINGMODE : FP_ALTERNATEMODE;
        const POINTL origin{dc.st.brushOrg.x, dc.st.brushOrg.y};
        // A null stroke or fill tells the driver which part to leave out.
        bool ok = host->drawPath(po, clip, shape.stroke ? &stroke : nullptr,
                                 shape.fill ? &fill : nullptr, origin, mixOf(dc), mode);
        // Only hatches and patterns get this second try; a declined solid fill is reported to the
        // caller as it is.
        if (!ok && shape.fill && fill.style != BrushSpec::Style::Solid &&
            (host->drawingHooks() & HOOK_BITBLT)) {
            // A patterned fill the path entries decline: the brush's blit under the shape's
            // area, then the outline alone.
            QRegion area =
                polygonRegion(shape.path.toFillPolygon(), shape.path.fillRule(),
                              vis.boundingRect().adjusted(-kClipPathSlack, -kClipPathSlack,
                                                          kClipPathSlack, kClipPathSlack))
                    .intersected(vis);
            QRect b = area.boundingRect();
            BYTE code = patternRopOf(mixOf(dc));
            // An empty area means no filled pixel is visible, so the fill counts as done and the
            // outline still follows.
            ok = area.isEmpty() || code == 0xAA ||
                 host->bitBlt(RECTL{b.left(), b.top(), b.right() + 1, b.bottom() + 1}, nullptr,
                              clipOf(area), fill, origin, ROP4(code) << 8 | code);
            if (ok && shape.stroke) {
                // The declined call may have walked the path already; rewinding lets the outline
                // be read from its start.
                PATHOBJ_vEnumStart(po);
                ok = host->drawPath(po, clip, &stroke, nullptr, origin, mixOf(dc), mode);
            }
        }
        EngDeletePath(po);
        // A refusal is remembered but does not stop the loop, so the remaining shapes are still
        // offered.
        routedAll = routedAll && ok;
    }
    return routedAll;
}

bool printerRouteLine(DeviceContext& dc, QPoint from, QPoint to) {
    DriverHost* host = routingHost(dc, HOOK_LINETO);
    Surface* s = dc.surface();
    auto* p = objectAs<PenObject>(dc.st.pen, Kind::Pen);
    // Accepts only solid pens at most one device pixel wide: a width of 2 at scale 0.5 is 1.0 and
    // passes, at scale 1 it is refused. An extended pen must have a solid brush too, as lineTo
    // carries a single colour.
    if (!host || !s || !p || (p->pen.lopnStyle & PS_STYLE_MASK) != PS_SOLID ||
        p->pen.lopnWidth.x * deviceScale(dc) > 1.0 ||
        (p->extended && p->extBrush.lbStyle != BS_SOLID)) {
        return false; // wide and styled lines go as paths
    }
    QRegion vis = visibleRegion(dc);
    // Normalizing handles lines drawn leftwards or upwards, and the 2 pixels around make sure both
    // end points are copied.
    QRect area = QRect(from, to).normalized().adjusted(-2, -2, 2, 2);
    SurfaceSync sync(dc, *host, vis.boundingRect().intersected(area));
    COLORREF c = pageColor(*s, p->dcPen ? dc.st.dcPenColor : p->pen.lopnColor);
    return host->lineTo(POINTL{from.x(), from.y()}, POINTL{to.x(), to.y()}, clipOf(vis), c,
                        ULONG(dc.st.rop2) | ULONG(dc.st.rop2) << 8);
}

bool printerRouteText(DeviceContext& dc, const QFont& font, const RoutedText& run,
                      const QString& text, const QRegion& clipRegion, const QRect* opaque,
                      COLORREF back) {
    const QPointF start = run.start;
    const double angleDeg = run.angleDeg;
    const std::vector<LONG>& advances = run.advances;
    DriverHost* host = routingHost(dc, HOOK_TEXTOUT);
    Surface* s = dc.surface();
    if (!host || !s || font.underline() || font.strikeOut()) {
        return false; // underlines and strike-outs are drawn by the layer with the text
    }
    orvia::ddi::TextSpec t;
    if (!fontFile(font, t.fontFile, t.faceIndex)) {
        return false;
    }
    t.emPixels = QFontInfo(font).pixelSize();
    t.angle = angleDeg * M_PI / 180.0;
    std::u16string chars(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
    t.text = chars;
    t.origin = POINTL{LONG(std::lround(start.x())), LONG(std::lround(start.y()))};
    t.advances = advances;
    // Glyphs are passed on only when each has its position; otherwise the driver gets just the
    // text and its advances.
    if (!run.glyphs.empty() && run.glyphs.size() == run.positions.size()) {
        t.glyphs = run.glyphs;
        for (const QPointF& p : run.positions) {
            t.positions.push_back(POINTL{LONG(std::lround(p.x())), LONG(std::lround(p.y()))});
        }
    }
    t.color = pageColor(*s, dc.st.textColor);
    t.fontOwner = objectAs<FontObject>(dc.st.font, Kind::Font);
    if (opaque) {
        t.opaque = true;
        t.opaqueRect =
            RECTL{opaque->left(), opaque->top(), opaque->right() + 1, opaque->bottom() + 1};
        t.back = pageColor(*s, back);
    }
    t.clip = clipOf(clipRegion);
    // The pixels the string can touch: along its baseline, or around its start when turned.
    int em = int(std::ceil(t.emPixels));
    // A generous bound rather than a measurement, since too small an area would lose pixels on the
    // way back. Five characters at em 10 give 5*10*2+20=120, and advances of 6 each raise it to
    // 150.
    int reach = int(text.size()) * em * 2 + 2 * em;
    for (LONG a : advances) {
        // Negative advances move the pen backwards, so their size is added whatever the sign.
        reach += int(std::abs(a));
    }
    QPoint o(t.origin.x, t.origin.y);
    // For that reach of 150 an unturned string gets 190 by 40 pixels, starting 20 left of and
    // above the origin; a turned one may run in any direction and gets a 300 pixel square around
    // its start.
    QRect area = angleDeg == 0 ? QRect(o.x() - 2 * em, o.y() - 2 * em, reach + 4 * em, 4 * em)
                               : QRect(o.x() - reach, o.y() - reach, 2 * reach, 2 * reach);
    // The background rectangle may extend past the text and has to come back to the page as well.
    if (opaque) {
        area = area.united(*opaque);
    }
    SurfaceSync sync(dc, *host, clipRegion.boundingRect().intersected(area));
    // Text ignores the DC's drawing mode and is always copied, hence R2_COPYPEN in both bytes
    // instead of rop2.
    return host->textOut(t, ULONG(R2_COPYPEN) | ULONG(R2_COPYPEN) << 8);
}

} // namespace orvia::gdi
