// Painting on a 1-bit surface through a 32-bit layer. Qt's painter never paints the 1-bit
// image itself: it splits a large fill's spans across its thread pool, and two threads setting
// bits of one byte of a 1-bit row at once lose each other's bits (a shape's edge printed with a
// notch, more often the busier the machine). On the layer no two spans share a pixel; the
// painted pixels are then set on the surface here, a byte at a time. Without antialiasing every
// painted pixel is one of the surface's two colours.
#include "platform/gdi/internal.h"

#include <QPainter>
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace orvia::gdi {

namespace {

// The layer's size at most (16 MB); a taller area is painted in strips of rows.
constexpr qsizetype kLayerPixels = qsizetype(1) << 22;

// Sets the pixels the layer's first rows painted (alpha of at least one half) on the surface's
// rows from `area`'s top-left, of those the ones of colour 1 (a colour the page halftones by
// its place on the page).
void setPaintedBits(Surface& s, const QImage& layer, const QRect& area) {
    QRgb lastColour = 0;
    std::uint32_t lastIndex = s.indexOf(0);
    bool lastHalftoned = false;
    const int width = area.width();
    for (int y = 0; y < area.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        uchar* row = s.image.scanLine(area.top() + y);
        for (int x = 0; x < width;) {
            const int at = area.left() + x;
            const int n = std::min(8 - (at & 7), width - x);
            unsigned painted = 0, ones = 0;
            for (int k = 0; k < n; ++k) {
                const QRgb px = in[x + k];
                if (px & 0x80000000u) {
                    const unsigned bit = 0x80u >> ((at & 7) + k);
                    painted |= bit;
                    if (px != lastColour) {
                        lastColour = px;
                        lastIndex = s.indexOf(px);
                        lastHalftoned = s.halftone && s.halftone->halftoned(px);
                    }
                    const bool one = lastHalftoned
                                         ? s.halftone->matrix->whiteRgb(px, at + k, area.top() + y)
                                         : (lastIndex & 1) != 0;
                    ones |= one ? bit : 0;
                }
            }
            if (painted) {
                uchar& b = row[at >> 3];
                b = uchar((b & ~painted) | ones);
            }
            x += n;
        }
    }
}

} // namespace

void paintOnMono(Surface& s, const QRegion& vis, QRect area,
                 const std::function<void(QPainter&)>& paint) {
    area = area.intersected(vis.boundingRect()).intersected(QRect(0, 0, s.width(), s.height()));
    if (area.isEmpty()) {
        return;
    }
    const int rows = int(std::clamp<qsizetype>(kLayerPixels / area.width(), 1, area.height()));
    // One layer's memory per thread, grown as needed: a fresh one per call costs more than its
    // drawing. Each strip lays its own rows over it, so the memory is the largest strip's, not
    // the widest shape's width times the tallest one's height.
    thread_local std::unique_ptr<QRgb[]> memory;
    thread_local std::size_t capacity = 0;
    const std::size_t need = std::size_t(area.width()) * std::size_t(rows);
    if (capacity < need) {
        memory.reset();
        capacity = 0;
        memory.reset(new (std::nothrow) QRgb[need]);
        if (!memory) {
            return;
        }
        capacity = need;
    }
    for (int top = area.top(); top <= area.bottom(); top += rows) {
        const QRect strip(area.left(), top, area.width(), std::min(rows, area.bottom() + 1 - top));
        std::memset(memory.get(), 0, std::size_t(strip.width()) * std::size_t(strip.height()) * 4);
        QImage layer(reinterpret_cast<uchar*>(memory.get()), strip.width(), strip.height(),
                     qsizetype(strip.width()) * 4, QImage::Format_ARGB32_Premultiplied);
        {
            QPainter q(&layer);
            q.setClipRect(QRect(QPoint(0, 0), strip.size()));
            q.translate(-strip.left(), -strip.top());
            q.setClipRegion(vis, Qt::IntersectClip);
            paint(q);
        }
        setPaintedBits(s, layer, strip);
    }
}

} // namespace orvia::gdi
