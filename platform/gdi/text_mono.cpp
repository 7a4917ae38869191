// Text on a 1-bit page from glyph masks: each glyph is rasterised once per face, size and
// 1/64-pixel position by the same painter that draws text elsewhere, kept as 1-bit rows, and set
// into the page's rows wherever it lands. A page of text is a few dozen distinct glyphs at a
// few dozen positions, so nearly every glyph is a copy of bits instead of an outline fill on a
// 32-bit layer.
#include "platform/gdi/internal.h"

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace orvia::gdi {

namespace {

// A glyph's pixels as the painter fills them, relative to its origin's whole pixel.
struct GlyphMask {
    int left{0};
    int top{0};
    int width{0};
    int height{0};
    int stride{0};
    std::vector<uchar> bits; // 1 = painted, MSB first
};

// Glyph masks of this thread, keyed by face, glyph and the origin's 1/64-pixel fraction.
struct MaskCache {
    std::unordered_map<QString, std::uint32_t> faces;
    std::uint32_t nextFace{0}; // never reused, so that masks of a forgotten face stay apart
    std::unordered_map<std::uint64_t, GlyphMask> masks;
    std::size_t bytes{0};
};

// The cache is emptied before a line when it has grown past these, so that no run of text
// makes it grow without bound (a page of text needs well under a megabyte). Within a line the
// masks stay where they are: the line holds pointers to them.
constexpr std::size_t kMaxCacheBytes = 32u << 20;
constexpr std::size_t kMaxFaces = 4096;

MaskCache& cache() {
    thread_local MaskCache c;
    return c;
}

std::uint32_t faceId(const QFont& font, const QRawFont& raw) {
    MaskCache& c = cache();
    QString key = font.key() + QLatin1Char('|') + raw.familyName() + QLatin1Char('|') +
                  raw.styleName() + QLatin1Char('|') + QString::number(raw.pixelSize()) +
                  QLatin1Char('|') + QString::number(int(raw.weight())) + QLatin1Char('|') +
                  QString::number(int(raw.style()));
    auto it = c.faces.find(key);
    if (it != c.faces.end()) {
        return it->second;
    }
    std::uint32_t id = c.nextFace++;
    c.faces.emplace(key, id);
    return id;
}

// Paints the glyph alone with the origin at (fx/64, fy/64) of a pixel, as the painter draws a
// line of text without antialiasing, and keeps the painted pixels. False when the painting
// reached the edge of its canvas even at the largest one tried.
bool renderMask(const QRawFont& raw, quint32 glyph, int fx, int fy, GlyphMask& out) {
    const QRectF box = raw.boundingRect(glyph);
    // A mask is painted on a 32-bit canvas of the glyph's size: large glyphs are filled on the
    // page instead.
    if (!(box.width() <= kLargestCachedGlyph && box.height() <= kLargestCachedGlyph)) {
        return false;
    }
    for (int pad = 4 + int(raw.pixelSize() / 8); pad < 4096; pad *= 4) {
        const int left = int(std::floor(box.left())) - pad;
        const int top = int(std::floor(box.top())) - pad;
        const int w = int(std::ceil(box.width())) + 2 * pad + 2;
        const int h = int(std::ceil(box.height())) + 2 * pad + 2;
        QImage canvas(w, h, QImage::Format_ARGB32_Premultiplied);
        if (canvas.isNull()) {
            return false;
        }
        canvas.fill(0);
        {
            QPainter q(&canvas);
            q.setPen(QColor(0, 0, 0));
            q.setRenderHint(QPainter::TextAntialiasing, false);
            QGlyphRun run;
            run.setRawFont(raw);
            run.setGlyphIndexes({glyph});
            run.setPositions({QPointF(0, 0)});
            q.drawGlyphRun(QPointF(-left + fx / 64.0, -top + fy / 64.0), run);
        }
        int x0 = w, y0 = h, x1 = -1, y1 = -1;
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                if (row[x] & 0x80000000u) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
            }
        }
        if (x1 < 0) {
            out = GlyphMask{}; // nothing painted (a space)
            return true;
        }
        if (x0 == 0 || y0 == 0 || x1 == w - 1 || y1 == h - 1) {
            continue; // it may reach past the canvas: a larger one
        }
        out.left = left + x0;
        out.top = top + y0;
        out.width = x1 - x0 + 1;
        out.height = y1 - y0 + 1;
        out.stride = (out.width + 7) / 8;
        out.bits.assign(std::size_t(out.stride) * std::size_t(out.height), 0);
        for (int y = 0; y < out.height; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y0 + y));
            uchar* bits = out.bits.data() + std::size_t(y) * std::size_t(out.stride);
            for (int x = 0; x < out.width; ++x) {
                if (row[x0 + x] & 0x80000000u) {
                    bits[x >> 3] |= uchar(0x80 >> (x & 7));
                }
            }
        }
        return true;
    }
    return false;
}

const GlyphMask* maskOf(std::uint32_t face, const QRawFont& raw, quint32 glyph, int fx, int fy) {
    MaskCache& c = cache();
    const std::uint64_t key = std::uint64_t(face) << 32 | std::uint64_t(glyph & 0xFFFFF) << 12 |
                              std::uint64_t(fx) << 6 | std::uint64_t(fy);
    auto it = c.masks.find(key);
    if (it != c.masks.end()) {
        return &it->second;
    }
    GlyphMask m;
    if (glyph > 0xFFFFF || !renderMask(raw, glyph, fx, fy, m)) {
        return nullptr;
    }
    c.bytes += m.bits.size() + sizeof(GlyphMask);
    return &c.masks.emplace(key, std::move(m)).first->second;
}

// One glyph to set: its mask and its origin's whole pixel.
struct PlacedGlyph {
    const GlyphMask* mask;
    int x;
    int y;
};

// The glyphs of `text` drawn from (x, baseline) as the painter places them: the start and each
// glyph's offset in 1/64 pixels. False for text the painter lays out in ways not followed here.
bool placeGlyphs(const QFont& f, const QPaintDevice* device, const QString& text, double x,
                 double baseline, std::vector<PlacedGlyph>& out) {
    for (QChar ch : text) {
        if (ch.unicode() < 0x20) {
            return false; // tabs and controls
        }
    }
    QTextLayout layout(text, f, const_cast<QPaintDevice*>(device));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) {
        return text.isEmpty();
    }
    const int startX = int(x * 64);        // the painter's fixed point truncates
    const int startY = int(baseline * 64); // both are not negative here
    for (const QGlyphRun& run : layout.glyphRuns()) {
        if (run.overline() || run.underline() || run.strikeOut()) {
            return false;
        }
        const QRawFont raw = run.rawFont();
        const std::uint32_t face = faceId(f, raw);
        const QList<quint32> ids = run.glyphIndexes();
        const QList<QPointF> at = run.positions();
        for (qsizetype i = 0; i < ids.size() && i < at.size(); ++i) {
            const int gx = startX + int(std::lround(at[i].x() * 64));
            const int gy = startY + int(std::lround((at[i].y() - line.ascent()) * 64));
            const GlyphMask* m = maskOf(face, raw, ids[i], gx & 63, gy & 63);
            if (!m) {
                return false;
            }
            if (m->width > 0) {
                out.push_back({m, gx >> 6, gy >> 6});
            }
        }
    }
    return true;
}

// Sets the page bits under a mask row to `ink`: n mask bits from maskX, at x of the row.
void paintMaskBits(uchar* row, int x, const uchar* mask, int maskBytes, int maskX, int n,
                   uchar ink) {
    while (n > 0) {
        const int at = x & 7;
        const int take = std::min(8 - at, n);
        const uchar bits = monoBitsAt(mask, maskBytes, maskX);
        const uchar m = uchar((bits >> at) & (0xFFu >> at) & ~(0xFFu >> (at + take)));
        if (m) {
            row[x >> 3] = uchar((row[x >> 3] & ~m) | (ink & m));
        }
        x += take;
        maskX += take;
        n -= take;
    }
}

// A rectangle of the page set to `bit` inside the clip rectangles.
void fillClipped(Surface& s, const QRegion& clip, const QRect& r, std::uint32_t bit) {
    for (const QRect& c : clip) {
        const QRect part = c.intersected(r);
        for (int y = part.top(); y <= part.bottom(); ++y) {
            fillMonoBits(s.image.scanLine(y), part.left(), part.width(), bit);
        }
    }
}

// The pixels an unantialiased fill of a fractional rectangle covers: its edges rounded.
QRect filledPixels(const QRectF& r) {
    const int x1 = qRound(r.left()), y1 = qRound(r.top());
    const int x2 = qRound(r.right()), y2 = qRound(r.bottom());
    return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                 QPoint(std::max(x1, x2) - 1, std::max(y1, y2) - 1));
}

} // namespace

bool drawTextOnMonoPage(Surface& s, const QRegion& vis, QRect area, const MonoText& t) {
    area = area.intersected(vis.boundingRect()).intersected(QRect(0, 0, s.width(), s.height()));
    if (area.isEmpty()) {
        return true;
    }
    MaskCache& c = cache();
    if (c.bytes > kMaxCacheBytes || c.faces.size() > kMaxFaces) {
        c.masks.clear();
        c.faces.clear();
        c.bytes = 0;
    }
    // Each piece of text starts where the painter would draw it; left of or above the area the
    // painter's own rounding would differ, and the painter draws it.
    std::vector<PlacedGlyph> glyphs;
    for (std::size_t i = 0; i < t.pieces.size(); ++i) {
        const MonoText::Piece& p = t.pieces[i];
        if (p.x < area.left() || t.baseline < area.top() ||
            !placeGlyphs(*t.font, &s.image, p.text, p.x, t.baseline, glyphs)) {
            return false;
        }
    }
    const QRegion clip = vis.intersected(area);
    if (t.opaqueRect) {
        fillClipped(s, clip, *t.opaqueRect, t.back);
    }
    if (t.cell) {
        fillClipped(s, clip, filledPixels(*t.cell), t.back);
    }
    const uchar ink = (t.ink & 1) ? 0xFF : 0x00;
    for (const QRect& c : clip) {
        for (const PlacedGlyph& g : glyphs) {
            const GlyphMask& m = *g.mask;
            const QRect box(g.x + m.left, g.y + m.top, m.width, m.height);
            const QRect part = box.intersected(c);
            if (part.isEmpty()) {
                continue;
            }
            for (int y = part.top(); y <= part.bottom(); ++y) {
                const uchar* bits =
                    m.bits.data() + std::size_t(y - box.top()) * std::size_t(m.stride);
                paintMaskBits(s.image.scanLine(y), part.left(), bits, m.stride,
                              part.left() - box.left(), part.width(), ink);
            }
        }
    }
    return true;
}

} // namespace orvia::gdi
