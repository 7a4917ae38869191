// TransparentBlt and GradientFill: drawn by the driver engine's own transfers on a copy of the
// destination's area, so a page drawn here and one a driver draws through the engine agree
// pixel for pixel. A printer whose driver hooks the call gets it instead.
#include "platform/base/errors.h"
#include "platform/ddi/engine.h"
#include "platform/gdi/internal.h"

#include <algorithm>
#include <cstring>

namespace orvia::gdi {

namespace {

// An engine bitmap of 32-bit pixels (0x00RRGGBB), deleted with the object.
class EngImage {
public:
    EngImage(int w, int h)
        : m_h(reinterpret_cast<HSURF>(EngCreateBitmap({w, h}, 0, BMF_32BPP, BMF_TOPDOWN, nullptr))),
          m_so(m_h ? EngLockSurface(m_h) : nullptr) {}
    ~EngImage() {
        if (m_so) {
            EngUnlockSurface(m_so);
        }
        if (m_h) {
            EngDeleteSurface(m_h);
        }
    }
    EngImage(const EngImage&) = delete;
    EngImage& operator=(const EngImage&) = delete;
    SURFOBJ* so() const { return m_so; }
    std::uint32_t* row(int y) const {
        return reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(m_so->pvScan0) +
                                                std::ptrdiff_t(y) * m_so->lDelta);
    }

private:
    HSURF m_h;
    SURFOBJ* m_so;
};

// The destination's pixels of `area` as RGB; outside the surface black (never shown: the
// copy back is clipped to the surface).
void readArea(Surface& s, const QRect& area, EngImage& out) {
    QRect inside = area.intersected(QRect(0, 0, s.width(), s.height()));
    for (int y = 0; y < area.height(); ++y) {
        std::fill_n(out.row(y), area.width(), 0u);
    }
    std::vector<QRgb> line(std::size_t(std::max(inside.width(), 0)));
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        s.readRow(y, inside.left(), inside.width(), line.data());
        std::uint32_t* to = out.row(y - area.top()) + (inside.left() - area.left());
        for (std::size_t i = 0; i < line.size(); ++i) {
            to[i] = line[i] & 0xFFFFFFu;
        }
    }
}

// The engine's result copied onto the DC under its clip.
bool copyBack(DeviceContext& dc, const QRect& area, const EngImage& img) {
    PixelBlock block;
    block.width = area.width();
    block.height = area.height();
    block.px = takeScratch(std::size_t(block.width) * std::size_t(block.height));
    for (int y = 0; y < block.height; ++y) {
        const std::uint32_t* from = img.row(y);
        for (int x = 0; x < block.width; ++x) {
            block.px[std::size_t(y) * std::size_t(block.width) + std::size_t(x)] =
                from[x] | 0xFF000000u;
        }
    }
    return combine(dc, area, &block, 0xCC);
}

std::vector<QRgb> rgbOf(const PixelBlock& b) {
    std::vector<QRgb> out(b.px.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::uint32_t v = b.px[i];
        out[i] = b.bpp <= 8 ? (v < b.colors.size() ? b.colors[v] : 0u) : v;
        out[i] |= 0xFF000000u;
    }
    return out;
}

} // namespace

} // namespace orvia::gdi

using namespace orvia::gdi;

BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                    int wSrc, int hSrc, UINT transparent) {
    if (width <= 0 || height <= 0 || wSrc <= 0 || hSrc <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (auto* r = recorderOf(dest)) {
        return r->record(dest,
                         {.op = RecordedOp::TransparentBlt,
                          .v = {x, y, width, height, xSrc, ySrc, wSrc, hSrc, int(transparent)},
                          .source = src});
    }
    DeviceContext* dc = dcOf(dest);
    DeviceContext* sdc = dcOf(src);
    Surface* s = dc ? dc->surface() : nullptr;
    if (!s || !sdc || !sdc->surface()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    QRect area = deviceRect(*dc, x, y, farEdge(x, width), farEdge(y, height));
    QRect sr = deviceRect(*sdc, xSrc, ySrc, farEdge(xSrc, wSrc), farEdge(ySrc, hSrc));
    if (area.isEmpty() || sr.isEmpty()) {
        return TRUE;
    }
    PixelBlock own;
    if (!sourceBlock(src, xSrc, ySrc, wSrc, hSrc, sr.width(), sr.height(),
                     QRect(0, 0, sr.width(), sr.height()), COLORONCOLOR, false, false, own)) {
        return FALSE;
    }
    std::vector<QRgb> colours = rgbOf(own);
    if (dc->kind == DcKind::Printer &&
        printerRouteTransparent(*dc, area, sr.width(), sr.height(), colours, transparent)) {
        return TRUE;
    }
    // Only the part of the destination on the surface is worked on: a metafile's rectangle may
    // be far larger than the page. The engine maps the whole rectangle and keeps the pixels
    // that fall on the image, so they are the ones the whole transfer would give. Device
    // rectangles hold 28 bits, so the offsets below stay within a LONG.
    const QRect shown = area.intersected(QRect(0, 0, s->width(), s->height()));
    if (shown.isEmpty()) {
        return TRUE;
    }
    EngImage from(sr.width(), sr.height()), to(shown.width(), shown.height());
    if (!from.so() || !to.so()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    for (int row = 0; row < sr.height(); ++row) {
        std::uint32_t* line = from.row(row);
        for (int col = 0; col < sr.width(); ++col) {
            line[col] =
                colours[std::size_t(row) * std::size_t(sr.width()) + std::size_t(col)] & 0xFFFFFFu;
        }
    }
    s->pull();
    readArea(*s, shown, to);
    RECTL d{area.left() - shown.left(), area.top() - shown.top(),
            area.left() - shown.left() + area.width(), area.top() - shown.top() + area.height()};
    RECTL sRect{0, 0, sr.width(), sr.height()};
    const ULONG key = toQRgb(transparent & 0xFFFFFF) & 0xFFFFFFu;
    if (!EngTransparentBlt(to.so(), from.so(), nullptr, nullptr, &d, &sRect, key, 0)) {
        return FALSE;
    }
    return copyBack(*dc, shown, to) ? TRUE : FALSE;
}

BOOL GradientFill(HDC hdc, const TRIVERTEX* vertices, ULONG vertexCount, const void* mesh,
                  ULONG meshCount, ULONG mode) {
    if (!vertices || !mesh || vertexCount == 0 || mode > GRADIENT_FILL_TRIANGLE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool triangles = mode == GRADIENT_FILL_TRIANGLE;
    const std::size_t meshSize = triangles ? sizeof(GRADIENT_TRIANGLE) : sizeof(GRADIENT_RECT);
    std::vector<ULONG> corners(std::size_t(meshCount) * (triangles ? 3 : 2));
    if (!corners.empty()) {
        std::memcpy(corners.data(), mesh, std::size_t(meshCount) * meshSize);
    }
    // A mesh naming a corner that does not exist is refused whole.
    if (std::any_of(corners.begin(), corners.end(), [&](ULONG i) { return i >= vertexCount; })) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (auto* r = recorderOf(hdc)) {
        return r->record(hdc, {.op = RecordedOp::GradientFill,
                               .v = {int(vertexCount), int(meshCount), int(mode)},
                               .vertices = vertices,
                               .mesh = mesh});
    }
    DeviceContext* dc = dcOf(hdc);
    Surface* s = dc ? dc->surface() : nullptr;
    if (!s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::vector<TRIVERTEX> device(vertices, vertices + vertexCount);
    for (TRIVERTEX& v : device) {
        QPoint p = devicePoint(*dc, v.x, v.y);
        v.x = p.x();
        v.y = p.y();
    }
    // The area the meshes cover: a rectangle leaves out its right and bottom edges, a
    // triangle keeps them.
    QRect bounds;
    const std::size_t per = triangles ? 3 : 2;
    for (std::size_t m = 0; m < meshCount; ++m) {
        LONG l = device[corners[m * per]].x, r = l, t = device[corners[m * per]].y, b = t;
        for (std::size_t k = 1; k < per; ++k) {
            const TRIVERTEX& v = device[corners[m * per + k]];
            l = std::min(l, v.x);
            r = std::max(r, v.x);
            t = std::min(t, v.y);
            b = std::max(b, v.y);
        }
        QRect box = triangles ? QRect(QPoint(l, t), QPoint(r, b)) : QRect(l, t, r - l, b - t);
        bounds |= box;
    }
    bounds &= QRect(0, 0, s->width(), s->height());
    if (bounds.isEmpty()) {
        return TRUE;
    }
    if (dc->kind == DcKind::Printer &&
        printerRouteGradient(*dc, device, corners.data(), meshCount, mode, bounds)) {
        return TRUE;
    }
    EngImage img(bounds.width(), bounds.height());
    if (!img.so()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    s->pull();
    readArea(*s, bounds, img);
    for (TRIVERTEX& v : device) {
        v.x -= bounds.left();
        v.y -= bounds.top();
    }
    RECTL b{0, 0, bounds.width(), bounds.height()};
    if (!EngGradientFill(img.so(), nullptr, nullptr, device.data(), vertexCount, corners.data(),
                         meshCount, &b, nullptr, mode)) {
        return FALSE;
    }
    return copyBack(*dc, bounds, img) ? TRUE : FALSE;
}
