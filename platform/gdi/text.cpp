// Fonts and text: LOGFONT to Qt fonts (fontconfig finds the faces), text metrics and extents
// from Qt's metrics of the same font, TextOut, ExtTextOut and DrawText.
#include "platform/base/errors.h"
#include "platform/gdi/internal.h"
#include "platform/window/application.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>

namespace orvia::gdi {

namespace {
// The largest character a font is asked for, in pixels: a 1200-dpi A4 page is about 14,000
// pixels high, and Qt's metrics of larger fonts overflow (a font of 32,767 pixels measures
// -8,656 high).
constexpr int kLargestPixelSize = 16383;
} // namespace

// Qt reports a pixel size of -1 for a font sized in points and a stretch of 0 for one left unset,
// so both get a floor. Only widening counts: 100 pixels at stretch 250 compare as 250, while at
// stretch 50 they still compare as 100.
bool drawnFromOutlines(const QFont& f) {
    return std::int64_t(std::max(f.pixelSize(), 1)) * std::max(f.stretch(), 100) / 100 >
           kLargestCachedGlyph;
}

// Qt's fonts need a graphics application: one is made on the first font a program asks for
// (offscreen without a display).
void ensureGuiApplication() {
    window::needApplication(window::ApplicationKind::Gui);
}

// The default height is 8 points in pixels, with 36 added to round to nearest: at 96 dpi (768 +
// 36) / 72 gives 11, stored as -11, a character height. The positive 16 and 13 are cell heights,
// which qfontFor reduces to 12 and 10 pixels before scaling.
LOGFONT stockLogFont(int index) {
    LOGFONT lf{};
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    const char* face = "MS Shell Dlg";
    lf.lfHeight = -((8 * screenDpi() + 36) / 72);
    if (index == SYSTEM_FONT) {
        face = "System";
        lf.lfHeight = 16;
        lf.lfWeight = FW_BOLD;
    } else if (index == ANSI_FIXED_FONT || index == OEM_FIXED_FONT || index == SYSTEM_FIXED_FONT) {
        face = "Courier New";
        lf.lfHeight = 13;
        lf.lfPitchAndFamily = FIXED_PITCH;
    }
    // The structure starts zeroed and at most LF_FACESIZE - 1 characters are copied, so the name
    // stays terminated.
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

// The scale takes the logical height and width to device pixels, so text measured with this font
// has to be divided by the same scale to get back to logical units.
QFont qfontFor(const LOGFONT& lf, double scale) {
    ensureGuiApplication();
    QFont f;
    // The name may fill the whole array without a terminator, so its length is bounded by the
    // array.
    QString face = QString::fromUtf8(lf.lfFaceName, int(strnlen(lf.lfFaceName, LF_FACESIZE)));
    static const QStringList dialogFaces = {
        "", "MS Shell Dlg", "MS Shell Dlg 2", "MS Sans Serif", "Tahoma", "Segoe UI"};
    if (dialogFaces.contains(face)) {
        // The dialog faces of Windows are not on Linux; the desktop's sans serif stands in.
        f.setFamilies(QStringList() << face << "DejaVu Sans"
                                    << "Liberation Sans"
                                    << "Sans Serif");
    } else if (face == "Courier New" || (lf.lfPitchAndFamily & 3) == FIXED_PITCH) {
        // The requested face stays first, and the fixed-pitch families behind it keep columns
        // aligned when it is not installed.
        f.setFamilies(QStringList() << face << "Liberation Mono"
                                    << "DejaVu Sans Mono"
                                    << "Monospace");
    } else {
        f.setFamilies(QStringList() << face << "Sans Serif");
    }
    // A negative height is the character (em) height, a positive one the cell height, which
    // includes the internal leading (about a fifth of it).
    // Heights come from metafiles and applications: any LONG, held to what a font can be.
    std::int64_t h = lf.lfHeight == 0 ? -11 : lf.lfHeight;
    // Working in 64 bits lets the most negative 32-bit LONG be negated and a large positive one be
    // multiplied by 4 without overflow. A height of -20 gives 20 pixels, 20 gives 16, and 0 counts
    // as -11. The division drops fractions before the scale applies, so 13 at scale 2 gives 20.
    double px = double(h < 0 ? -h : h * 4 / 5) * scale;
    // The clamp comes before the cast because converting an out-of-range double to int is
    // undefined. Adding 0.5 rounds to nearest, and the lower bound of 1 is there because Qt takes
    // only sizes above zero.
    f.setPixelSize(int(std::clamp(px + 0.5, 1.0, double(kLargestPixelSize))));
    if (lf.lfWeight != FW_DONTCARE) {
        f.setWeight(lf.lfWeight >= FW_BOLD       ? QFont::Bold
                    : lf.lfWeight >= FW_SEMIBOLD ? QFont::DemiBold
                    : lf.lfWeight >= FW_MEDIUM   ? QFont::Medium
                    : lf.lfWeight <= FW_LIGHT    ? QFont::Light
                                                 : QFont::Normal);
    }
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    if (lf.lfQuality == NONANTIALIASED_QUALITY) {
        f.setStyleStrategy(QFont::NoAntialias);
    }
    // Qt has no character width to set, only a stretch in percent, so the width asked for is
    // compared with the average of the unstretched font. A width of 10 at scale 1 over an average
    // of 8 gives 125. This must follow the size, weight and italic settings, which change that
    // average. Zero or negative widths keep the natural shape.
    if (lf.lfWidth > 0) {
        QFontMetricsF m(f);
        double avg = m.averageCharWidth();
        if (avg > 0) {
            f.setStretch(int(std::clamp(lf.lfWidth * scale * 100 / avg, 1.0, 4000.0)));
        }
    }
    return f;
}

// Drawing and measuring both take their font from here, so they agree on faces and sizes. An
// indexed surface has only its palette's colours, with no room for the blended edges of smoothed
// glyphs, so smoothing is turned off for it.
QFont dcFont(DeviceContext& dc, const Surface* s) {
    auto* fo = objectAs<FontObject>(dc.st.font, Kind::Font);
    LOGFONT lf = fo ? fo->logFont : stockLogFont(SYSTEM_FONT);
    QFont f = qfontFor(lf, deviceScale(dc));
    if (s && s->indexed()) {
        f.setStyleStrategy(QFont::NoAntialias);
    }
    return f;
}

} // namespace orvia::gdi

using namespace orvia::gdi;

namespace {

// The length counts UTF-8 bytes, while the result counts UTF-16 units, so the two can differ: an
// accented letter of two bytes becomes one unit. A negative length reads up to the terminator, and
// null text gives an empty string whatever the length.
QString toQ(LPCSTR text, int length) {
    if (!text) {
        return {};
    }
    if (length < 0) {
        length = int(std::strlen(text));
    }
    return QString::fromUtf8(text, length);
}

// Draws one line with its top-left or reference point in device pixels, as ExtTextOut does.
void drawLine(DeviceContext& dc, QPoint ref, UINT options, const QRect* rect, const QString& text,
              const INT* dx) {
    Surface* s = dc.surface();
    if (!s) {
        return;
    }
    // This is paired with the push after painting. The early return for a routed string skips that
    // push, because this function has painted nothing on the image by then.
    s->pull();
    QFont f = dcFont(dc, s);
    QFontMetricsF m(f, &s->image);
    double width = 0;
    double scale = deviceScale(dc);
    // The spacing array is read once for each UTF-16 unit of the converted text, so it needs at
    // least that many entries. They are logical advances, and their scaled sum replaces the font's
    // own width for alignment and background.
    if (dx) {
        for (int i = 0; i < text.size(); ++i) {
            width += dx[i] * scale;
        }
    } else {
        width = m.horizontalAdvance(text);
    }
    UINT align = dc.st.textAlign;
    double x = ref.x(), y = ref.y();
    // TA_CENTER contains the bit of TA_RIGHT, so the whole mask must be tested first or centred
    // text would be taken as right-aligned. TA_BASELINE contains TA_BOTTOM in the same way below.
    if ((align & TA_CENTER) == TA_CENTER) {
        x -= width / 2;
    } else if (align & TA_RIGHT) {
        x -= width;
    }
    // With an ascent of 12 and a descent of 4, a reference y of 100 puts the baseline at 112 for
    // top alignment, 96 for bottom and 100 for baseline.
    double baseline = (align & TA_BASELINE) == TA_BASELINE ? y
                      : (align & TA_BOTTOM)                ? y - m.descent()
                                                           : y + m.ascent();
    auto* fo = objectAs<FontObject>(dc.st.font, Kind::Font);
    // The escapement is in tenths of a degree counterclockwise, while QPainter turns clockwise for
    // positive angles, hence the sign: 900 becomes -90.
    double angle = fo ? -double(fo->logFont.lfEscapement) / 10.0 : 0;
    QRegion vis = visibleRegion(dc);
    if (rect && (options & ETO_CLIPPED)) {
        vis = vis.intersected(*rect);
    }
    // Turned text with an opaque background is not offered to the driver, because the background
    // passed along is an upright rectangle that cannot follow the angle.
    if (dc.kind == DcKind::Printer && (angle == 0 || dc.st.bkMode != OPAQUE)) {
        // The driver may take the string: its start on the baseline, turned about the
        // reference point as the painter below turns it.
        QTransform turn =
            QTransform().translate(ref.x(), ref.y()).rotate(angle).translate(-ref.x(), -ref.y());
        RoutedText run;
        run.start = turn.map(QPointF(x, baseline));
        run.angleDeg = -angle;
        if (dx) {
            for (int i = 0; i < text.size(); ++i) {
                run.advances.push_back(LONG(std::lround(dx[i] * scale)));
            }
        } else {
            // The glyphs where the painter would put them.
            QTextLayout layout(text, f, &s->image);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            layout.endLayout();
            if (line.isValid()) {
                for (const QGlyphRun& gr : layout.glyphRuns()) {
                    QList<quint32> ids = gr.glyphIndexes();
                    QList<QPointF> at = gr.positions();
                    for (qsizetype i = 0; i < ids.size() && i < at.size(); ++i) {
                        run.glyphs.push_back(ids[i]);
                        // Layout positions are measured from the top of the line, so taking off
                        // the line's ascent makes them relative to the baseline. With an ascent of
                        // 12, a glyph at y 12 lands exactly on it.
                        run.positions.push_back(
                            turn.map(QPointF(x + at[i].x(), baseline + at[i].y() - line.ascent())));
                    }
                }
            }
        }
        // Only one background can be handed over, so an opaque rectangle from the caller takes the
        // place of the text cell. Null tells the router that there is none.
        std::optional<QRect> opaque;
        if (rect && (options & ETO_OPAQUE)) {
            opaque = *rect;
        } else if (dc.st.bkMode == OPAQUE) {
            opaque =
                QRectF(x, baseline - m.ascent(), width, m.ascent() + m.descent()).toAlignedRect();
        }
        if (printerRouteText(dc, f, run, text, vis, opaque ? &*opaque : nullptr, dc.st.bkColor)) {
            // A string the driver took never reaches the end of this function, so the current
            // position is moved here by the same rule.
            if (align & TA_UPDATECP) {
                QTransform inv = dc.pageTransform().inverted();
                double endX =
                    (align & TA_RIGHT) && (align & TA_CENTER) != TA_CENTER ? x : x + width;
                dc.st.current.x = LONG(std::lround(inv.map(QPointF(endX, y)).x()));
            }
            return;
        }
    }
    // A page that halftones shows text in solid colours unless its driver takes halftoned text.
    const QColor back = QColor::fromRgb(s->nearest(toQRgb(dc.st.bkColor)));
    const QColor ink = QColor::fromRgb(s->nearestText(toQRgb(dc.st.textColor)));
    QRectF cell(x, baseline - m.ascent(), width, m.ascent() + m.descent());
    // The backgrounds, then the glyphs, on a painter whose origin is the page's.
    auto paint = [&](QPainter& q) {
        // This fill comes before the rotation, so the caller's rectangle stays upright while the
        // text cell below turns with the glyphs.
        if (rect && (options & ETO_OPAQUE)) {
            q.fillRect(*rect, back);
        }
        // Moving to the reference point, turning and moving back makes it the centre of rotation,
        // so the code after this can go on using unturned device coordinates.
        q.translate(ref);
        q.rotate(angle);
        q.translate(-ref);
        if (dc.st.bkMode == OPAQUE) {
            q.fillRect(cell, back);
        }
        q.setFont(f);
        q.setPen(ink);
        q.setRenderHint(QPainter::TextAntialiasing, !s->indexed());
        const bool outlines = drawnFromOutlines(f);
        if (outlines) {
            // As the painter fills the outlines of large glyphs itself.
            q.setRenderHint(QPainter::Antialiasing,
                            !s->indexed() && !(f.styleStrategy() & QFont::NoAntialias));
        }
        auto draw = [&](QPointF at, const QString& piece) {
            if (outlines) {
                QPainterPath path;
                // Glyph contours may overlap, and the default odd-even rule would leave holes
                // where they do.
                path.setFillRule(Qt::WindingFill);
                path.addText(at, f, piece);
                q.fillPath(path, ink);
            } else {
                q.drawText(at, piece);
            }
        };
        // Each unit is drawn alone at its own pen position, so the given advances replace the
        // font's spacing and kerning.
        if (dx) {
            double cx = x;
            for (int i = 0; i < text.size(); ++i) {
                draw(QPointF(cx, baseline), QString(text[i]));
                cx += dx[i] * scale;
            }
        } else {
            draw(QPointF(x, baseline), text);
        }
    };
    if (s->mono()) {
        // What the line paints: the glyphs' ink (which may reach past the cell) and the
        // backgrounds, with a pixel or two to spare.
        const QTransform turn =
            QTransform().translate(ref.x(), ref.y()).rotate(angle).translate(-ref.x(), -ref.y());
        QRectF inked;
        if (dx) {
            double cx = x;
            for (int i = 0; i < text.size(); ++i) {
                inked |= m.boundingRect(text[i]).translated(cx, baseline);
                cx += dx[i] * scale;
            }
        } else {
            inked = m.boundingRect(text).translated(x, baseline);
        }
        // The bounds of the turned rectangle are rounded outwards, so no pixel at the edge of the
        // ink is left out of the area.
        QRect area = turn.mapRect(inked.adjusted(-2, -2, 2, 2)).toAlignedRect();
        // An opaque background and the underline and strike-out lines span the whole cell.
        if (dc.st.bkMode == OPAQUE || f.underline() || f.strikeOut()) {
            area |= turn.mapRect(cell.adjusted(-2, -2, 2, 2)).toAlignedRect();
        }
        // The caller's rectangle is added unturned, because the painter fills it before rotating.
        if (rect && (options & ETO_OPAQUE)) {
            area |= rect->adjusted(-1, -1, 1, 1);
        }
        // Straight text without decorations is set from glyph masks.
        bool drawn = false;
        // Glyph masks take one bit for the ink and one for the background: not halftoned ones.
        const bool solid = !s->halftone || (!s->halftone->halftoned(ink.rgb()) &&
                                            !s->halftone->halftoned(back.rgb()));
        if (angle == 0 && !f.underline() && !f.strikeOut() && solid) {
            MonoText line;
            line.font = &f;
            line.baseline = baseline;
            if (dx) {
                double cx = x;
                for (int i = 0; i < text.size(); ++i) {
                    line.pieces.push_back({QString(text[i]), cx});
                    cx += dx[i] * scale;
                }
            } else {
                line.pieces.push_back({text, x});
            }
            if (rect && (options & ETO_OPAQUE)) {
                line.opaqueRect = *rect;
            }
            if (dc.st.bkMode == OPAQUE) {
                line.cell = cell;
            }
            line.ink = s->indexOf(ink.rgb()) & 1;
            line.back = s->indexOf(back.rgb()) & 1;
            drawn = drawTextOnMonoPage(*s, vis, area, line);
        }
        // Text that did not qualify for masks, or that the mask routine declined, is painted in
        // full here, backgrounds included.
        if (!drawn) {
            paintOnMono(*s, vis, area, paint);
        }
    } else {
        QPainter p(&s->image);
        p.setClipRegion(vis);
        paint(p);
        // The painter must let go of the image before the push below makes use of it.
        p.end();
    }
    s->push();
    if (align & TA_UPDATECP) {
        QTransform inv = dc.pageTransform().inverted();
        // Right-aligned text leaves the position at its left end, other text at its right end.
        // With a reference x of 100 and a width of 50 that is 50 or 150. The inverse page
        // transform brings it back to logical units, and only x changes.
        double endX = (align & TA_RIGHT) && (align & TA_CENTER) != TA_CENTER ? x : x + width;
        QPointF l = inv.map(QPointF(endX, y));
        dc.st.current.x = LONG(std::lround(l.x()));
    }
}

} // namespace

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                const INT* dx) {
    // A recording context takes the logical arguments as they came, ahead of the checks below, and
    // its answer is the result.
    if (auto* r = recorderOf(hdc)) {
        return r->record(hdc, {.op = RecordedOp::ExtTextOut,
                               .v = {x, y, int(options)},
                               .text = text,
                               .textLength = length,
                               .dx = dx,
                               .rect = rect});
    }
    DeviceContext* dc = dcOf(hdc);
    if (!dc || (!text && length)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!dc->surface()) {
        return FALSE;
    }
    QRect r;
    if (rect) {
        r = deviceRect(*dc, rect->left, rect->top, rect->right, rect->bottom);
    }
    // With TA_UPDATECP the x and y passed in are ignored. drawLine moves the current position on,
    // so successive calls continue one another.
    POINT at = (dc->st.textAlign & TA_UPDATECP) ? dc->st.current : POINT{x, y};
    QString s = toQ(text, int(length));
    // Filling a rectangle with no text needs no font, so it skips drawLine. This is why null text
    // is accepted above when the length is 0.
    if (s.isEmpty() && rect && (options & ETO_OPAQUE)) {
        fillDeviceRegionColor(*dc, QRegion(r), dc->st.bkColor);
        return TRUE;
    }
    drawLine(*dc, devicePoint(*dc, at.x, at.y), options, rect ? &r : nullptr, s, dx);
    return TRUE;
}

// A negative length draws nothing. Passed on as it is, -1 would turn back into -1 in ExtTextOut
// and make toQ read up to the terminator.
BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int length) {
    return ExtTextOut(hdc, x, y, 0, nullptr, text, UINT(length < 0 ? 0 : length), nullptr);
}

// The text is cut at tabs, and each piece is drawn by TextOut and then measured to move the pen.
// The result packs the width in the low word and the height in the high word. Zero means bad
// arguments or a failed piece, and pieces before the failed one stay drawn.
LONG TabbedTextOut(HDC hdc, int x, int y, LPCSTR text, int length, int tabCount,
                   const INT* tabStops, int tabOrigin) {
    if (!dcOf(hdc) || (!text && length > 0) || length < 0 || tabCount < 0 ||
        (tabCount > 0 && !tabStops))
        return 0;
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    // A single stop is the distance between all stops. Otherwise the distance is eight average
    // characters, 56 for an average of 7, which also serves beyond the end of a longer list.
    const int spacing =
        tabCount == 1 ? std::abs(tabStops[0]) : 8 * std::max<LONG>(1, tm.tmAveCharWidth);
    const std::string_view all(text ? text : "", std::size_t(length));
    int pen = x;
    LONG height = tm.tmHeight;
    for (std::size_t start = 0;;) {
        const std::size_t tab = all.find('\t', start);
        const std::string_view piece = all.substr(start, tab == all.npos ? all.npos : tab - start);
        SIZE size{};
        if (!piece.empty()) {
            if (!TextOut(hdc, pen, y, piece.data(), int(piece.size())))
                return 0;
            GetTextExtentPoint32(hdc, piece.data(), int(piece.size()), &size);
        }
        pen += size.cx;
        height = std::max(height, size.cy);
        if (tab == all.npos)
            break;
        // The first stop beyond the pen; past the last given stop, the spacing goes on.
        const int at = pen - tabOrigin;
        // The first listed stop strictly beyond the pen wins, so the list should ascend. With
        // stops 40 and 100 and a pen at 50, the next is 100. From 100 the list is used up, and a
        // spacing of 56 gives (100 / 56 + 1) * 56 = 112.
        int next = -1;
        for (int i = 0; tabCount > 1 && i < tabCount && next < 0; ++i)
            if (std::abs(tabStops[i]) > at)
                next = std::abs(tabStops[i]);
        if (next < 0)
            next = (at / spacing + 1) * spacing;
        // Stops count from the tab origin, not from x, so pieces of a line drawn by separate calls
        // can share columns.
        pen = tabOrigin + next;
        start = tab + 1;
    }
    return LONG(MAKELONG(WORD(std::min(pen - x, 0xFFFF)), WORD(std::min<LONG>(height, 0xFFFF))));
}

// An information context is measured without a surface. Otherwise the surface's image supplies the
// resolution, and an indexed one also gets the unsmoothed font that drawLine uses.
static QFontMetricsF metricsOf(DeviceContext& dc) {
    Surface* s = dc.kind == DcKind::Info ? nullptr : dc.surface();
    QFont f = dcFont(dc, s);
    return s ? QFontMetricsF(f, &s->image) : QFontMetricsF(f);
}

BOOL GetTextExtentPoint32(HDC hdc, LPCSTR text, int length, SIZE* size) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !size || (!text && length)) {
        return FALSE;
    }
    QFontMetricsF m = metricsOf(*dc);
    double scale = deviceScale(*dc);
    QString s = toQ(text, length);
    // This is the advance width, which can differ from the extent of the ink. Dividing by the
    // scale returns logical units: 100 pixels at scale 2 report 50. The height depends on the font
    // alone, so empty text has one too.
    size->cx = LONG(std::lround(m.horizontalAdvance(s) / scale));
    size->cy = LONG(std::lround(m.height() / scale));
    return TRUE;
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !tm) {
        return FALSE;
    }
    QFontMetricsF m = metricsOf(*dc);
    double scale = deviceScale(*dc);
    auto* fo = objectAs<FontObject>(dc->st.font, Kind::Font);
    LOGFONT lf = fo ? fo->logFont : stockLogFont(SYSTEM_FONT);
    QFont f = qfontFor(lf, scale);
    auto lg = [&](double v) { return LONG(std::lround(v / scale)); };
    *tm = {};
    tm->tmAscent = lg(m.ascent());
    tm->tmDescent = lg(m.descent());
    // Adding the rounded parts, instead of rounding the full height, keeps height equal to ascent
    // plus descent exactly.
    tm->tmHeight = tm->tmAscent + tm->tmDescent;
    // What the cell has beyond the em size: a height of 19 with an em of 16 leaves 3. It is held
    // at zero for fonts whose cell is smaller than their em.
    tm->tmInternalLeading = std::max<LONG>(0, tm->tmHeight - lg(f.pixelSize()));
    tm->tmExternalLeading = std::max<LONG>(0, lg(m.leading()));
    tm->tmAveCharWidth = lg(m.averageCharWidth());
    tm->tmMaxCharWidth = lg(m.maxWidth());
    tm->tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = dc->dpiX;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = '?';
    tm->tmBreakChar = ' ';
    tm->tmItalic = lf.lfItalic;
    tm->tmUnderlined = lf.lfUnderline;
    tm->tmStruckOut = lf.lfStrikeOut;
    // Windows sets the low bit for variable pitch.
    tm->tmPitchAndFamily = BYTE(QFontInfo(f).fixedPitch() ? 0 : 1);
    tm->tmCharSet = lf.lfCharSet;
    return TRUE;
}

// The name is the one requested in the LOGFONT, not the face Qt found for it. A null buffer asks
// for the size with the terminator, otherwise the count leaves it out: "System" gives 7 for null,
// and a buffer of 4 receives "Sys" and returns 3.
int GetTextFace(HDC hdc, int size, LPSTR face) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc) {
        return 0;
    }
    auto* fo = objectAs<FontObject>(dc->st.font, Kind::Font);
    LOGFONT lf = fo ? fo->logFont : stockLogFont(SYSTEM_FONT);
    int n = int(strnlen(lf.lfFaceName, LF_FACESIZE));
    if (!face) {
        return n + 1;
    }
    if (size <= 0) {
        return 0;
    }
    int c = std::min(n, size - 1);
    std::memcpy(face, lf.lfFaceName, size_t(c));
    face[c] = 0;
    return c;
}

HFONT CreateFontIndirect(const LOGFONT* logFont) {
    if (!logFont) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto f = std::make_unique<FontObject>();
    f->logFont = *logFont;
    // The caller's array may be full, so the last byte is forced to zero in the copy.
    f->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(addObject(std::move(f)));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
    // The values are matched to LOGFONT by position, so their order must follow its fields. The
    // casts keep only the low byte of each flag.
    LOGFONT lf{height,
               width,
               escapement,
               orientation,
               weight,
               BYTE(italic),
               BYTE(underline),
               BYTE(strikeOut),
               BYTE(charSet),
               BYTE(outPrecision),
               BYTE(clipPrecision),
               BYTE(quality),
               BYTE(pitchAndFamily),
               {}};
    std::strncpy(lf.lfFaceName, faceName ? faceName : "", LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

// DrawText: lines split at line breaks (and at words with DT_WORDBREAK), '&' prefixes
// removed, aligned in the rectangle.
int DrawText(HDC hdc, LPCSTR text, int length, RECT* rect, UINT format) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !rect || (!text && length)) {
        return 0;
    }
    QString s = toQ(text, length);
    // Each '&' is dropped and the character after it kept, so "&File" becomes "File" and "A && B"
    // becomes "A & B". One at the very end stays. No underline is drawn for the marked letter.
    if (!(format & DT_NOPREFIX)) {
        QString out;
        for (int i = 0; i < s.size(); ++i) {
            if (s[i] == '&' && i + 1 < s.size()) {
                ++i;
            }
            out += s[i];
        }
        s = out;
    }
    QFontMetricsF m = metricsOf(*dc);
    double scale = deviceScale(*dc);
    auto widthOf = [&](const QString& t) { return m.horizontalAdvance(t) / scale; };
    // Each tab becomes eight spaces wherever it stands, without lining up to columns.
    if (format & DT_EXPANDTABS) {
        s.replace('\t', QString(8, ' '));
    }
    double avail = double(rect->right) - rect->left;
    QStringList lines;
    const QStringList paragraphs = (format & DT_SINGLELINE)
                                       ? QStringList{QString(s).replace('\n', ' ').remove('\r')}
                                       : QString(s).remove('\r').split('\n');
    for (const QString& para : paragraphs) {
        if (!(format & DT_WORDBREAK)) {
            lines << para;
            continue;
        }
        QString line;
        // Words are added while the line still fits. With 50 available, words of 30 and 15 and a
        // space of 5 fill it exactly and stay together, and the next word starts a new line. A
        // word wider than the rectangle gets its own line and is not split.
        for (const QString& word : para.split(' ')) {
            QString tryLine = line.isEmpty() ? word : line + ' ' + word;
            if (!line.isEmpty() && widthOf(tryLine) > avail) {
                lines << line;
                line = word;
            } else {
                line = tryLine;
            }
        }
        // This adds the last line of the paragraph, and for an empty paragraph an empty line, so
        // blank lines keep their height.
        lines << line;
    }
    double lineH = m.height() / scale;
    int total = int(std::lround(lineH * lines.size()));
    // Measuring draws nothing and moves only the right and bottom edges. Wrapped text keeps the
    // given width unless a single word is wider.
    if (format & DT_CALCRECT) {
        double w = 0;
        for (const QString& l : lines) {
            w = std::max(w, widthOf(l));
        }
        if (!(format & DT_WORDBREAK) || w > avail) {
            rect->right = rect->left + LONG(std::lround(w));
        }
        rect->bottom = rect->top + total;
        return total;
    }
    double top = rect->top;
    // Vertical alignment applies to single-line text only; other text starts at the top.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) {
            top = rect->top + (rect->bottom - rect->top - lineH) / 2;
        } else if (format & DT_BOTTOM) {
            top = rect->bottom - lineH;
        }
    }
    UINT savedAlign = dc->st.textAlign;
    // drawLine reads the alignment from the context, and the positions below are already top-left
    // corners, so the caller's setting would shift the text a second time. Dropping TA_UPDATECP
    // also keeps the current position still. The saved value must be put back after the loop.
    dc->st.textAlign = TA_LEFT | TA_TOP;
    QRect clip = deviceRect(*dc, rect->left, rect->top, rect->right, rect->bottom);
    for (int i = 0; i < lines.size(); ++i) {
        QString l = lines[i];
        if ((format & DT_END_ELLIPSIS) && widthOf(l) > avail) {
            // The font measures in device pixels, so the logical width is scaled here. The line is
            // measured again afterwards, so centring and right alignment use the shortened text.
            l = m.elidedText(l, Qt::ElideRight, avail * scale);
        }
        double w = widthOf(l);
        double x = rect->left;
        if (format & DT_CENTER) {
            x = rect->left + (avail - w) / 2;
        } else if (format & DT_RIGHT) {
            x = rect->right - w;
        }
        // Each line's top comes from the unrounded line height, so rounding does not build up: at
        // 15.4 the fourth line starts 46 units down, not 45.
        QPoint at = devicePoint(*dc, int(std::lround(x)), int(std::lround(top + i * lineH)));
        drawLine(*dc, at, (format & DT_NOCLIP) ? 0 : ETO_CLIPPED, &clip, l, nullptr);
    }
    dc->st.textAlign = savedAlign;
    return total;
}
