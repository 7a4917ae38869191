// Records the graphics layer has no single function for, played through the functions it has:
// transparent blits (a mask and MaskBlt), gradient fills (a bitmap of the gradient at device
// resolution), clip offsets, and text given as glyph indices (turned back into characters).
#include "platform/emf/player_extra.h"

#include "platform/gdi/internal.h"

#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace orvia::emf {

namespace {

// A bitmap the player draws through is never larger than this in either direction.
constexpr int kMaxSide = 4096;

struct MemoryDc {
    HDC dc{};
    HBITMAP bitmap{};
    HGDIOBJ old{};
    MemoryDc(HDC like, int w, int h) {
        dc = CreateCompatibleDC(like);
        bitmap = CreateCompatibleBitmap(like, w, h);
        old = SelectObject(dc, bitmap);
    }
    ~MemoryDc() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

// The header of a 32-bit top-down bitmap of w x h pixels.
BITMAPINFO topDown32(int w, int h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    return info;
}

QSize deviceSize(HDC hdc, int w, int h) {
    gdi::DeviceContext* dc = gdi::dcOf(hdc);
    QRectF r = dc->pageTransform().mapRect(QRectF(0, 0, std::abs(w), std::abs(h)));
    return QSize(std::clamp(int(std::ceil(r.width())), 1, kMaxSide),
                 std::clamp(int(std::ceil(r.height())), 1, kMaxSide));
}

} // namespace

void playTransparentBlt(HDC hdc, const EmrTransparentBlt& t, const BITMAPINFO* info,
                        const void* bits) {
    if (t.cxDest == 0 || t.cyDest == 0 || t.cxSrc <= 0 || t.cySrc <= 0) {
        return;
    }
    // The source stretched to the destination's device size without blending, so the
    // transparent colour stays exact, then copied through a mask of the other pixels.
    QSize size = deviceSize(hdc, t.cxDest, t.cyDest);
    MemoryDc stretched(hdc, size.width(), size.height());
    SetStretchBltMode(stretched.dc, COLORONCOLOR);
    int ySrc = info->bmiHeader.biHeight > 0
                   ? int(std::abs(info->bmiHeader.biHeight) - t.ySrc - t.cySrc)
                   : t.ySrc;
    StretchDIBits(stretched.dc, 0, 0, size.width(), size.height(), t.xSrc, ySrc, t.cxSrc, t.cySrc,
                  bits, info, t.usageSrc, SRCCOPY);
    int w = size.width(), h = size.height();
    std::vector<std::uint32_t> px(std::size_t(w) * std::size_t(h));
    BITMAPINFO read = topDown32(w, h);
    GetDIBits(stretched.dc, stretched.bitmap, 0, UINT(h), px.data(), &read, DIB_RGB_COLORS);
    std::size_t stride = std::size_t((w + 15) / 16 * 2);
    std::vector<BYTE> mask(stride * std::size_t(h), 0);
    COLORREF key = t.transparent & 0xFFFFFF;
    QRgb keyRgb = qRgb(GetRValue(key), GetGValue(key), GetBValue(key));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if ((px[std::size_t(y) * std::size_t(w) + std::size_t(x)] & 0xFFFFFF) !=
                (keyRgb & 0xFFFFFF)) {
                mask[std::size_t(y) * stride + std::size_t(x / 8)] |= BYTE(0x80 >> (x % 8));
            }
        }
    }
    HBITMAP maskBitmap = CreateBitmap(w, h, 1, 1, mask.data());
    // Where the mask is 1 the source is copied; elsewhere the destination stays.
    constexpr DWORD kKeepDestination = 0xAAu << 24;
    MaskBlt(hdc, t.xDest, t.yDest, t.cxDest, t.cyDest, stretched.dc, 0, 0, maskBitmap, 0, 0,
            kKeepDestination | SRCCOPY);
    DeleteObject(maskBitmap);
}

namespace {

QRgb vertexColour(const TriVertex& v) {
    return qRgb(v.red >> 8, v.green >> 8, v.blue >> 8);
}

void drawPixels(HDC hdc, int x, int y, int w, int h, const std::vector<std::uint32_t>& px, int pw,
                int ph) {
    BITMAPINFO info = topDown32(pw, ph);
    int oldMode = SetStretchBltMode(hdc, COLORONCOLOR);
    StretchDIBits(hdc, x, y, w, h, 0, 0, pw, ph, px.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    SetStretchBltMode(hdc, oldMode);
}

} // namespace

void playGradientRect(HDC hdc, const TriVertex& a, const TriVertex& b, bool vertical) {
    int left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    int top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    if (right <= left || bottom <= top) {
        return;
    }
    // The colour runs from the upper-left vertex to the lower-right one.
    const TriVertex& first = (vertical ? a.y <= b.y : a.x <= b.x) ? a : b;
    const TriVertex& last = &first == &a ? b : a;
    QSize size = deviceSize(hdc, right - left, bottom - top);
    int n = vertical ? size.height() : size.width();
    std::vector<std::uint32_t> px(static_cast<std::size_t>(n));
    QRgb c0 = vertexColour(first), c1 = vertexColour(last);
    for (int i = 0; i < n; ++i) {
        double f = n > 1 ? double(i) / (n - 1) : 0;
        px[std::size_t(i)] = qRgb(int(std::lround(qRed(c0) + (qRed(c1) - qRed(c0)) * f)),
                                  int(std::lround(qGreen(c0) + (qGreen(c1) - qGreen(c0)) * f)),
                                  int(std::lround(qBlue(c0) + (qBlue(c1) - qBlue(c0)) * f)));
    }
    drawPixels(hdc, left, top, right - left, bottom - top, px, vertical ? 1 : n, vertical ? n : 1);
}

void playGradientTriangle(HDC hdc, const TriVertex& a, const TriVertex& b, const TriVertex& c) {
    int left = std::min({a.x, b.x, c.x}), right = std::max({a.x, b.x, c.x});
    int top = std::min({a.y, b.y, c.y}), bottom = std::max({a.y, b.y, c.y});
    if (right <= left || bottom <= top) {
        return;
    }
    QSize size = deviceSize(hdc, right - left, bottom - top);
    int w = size.width(), h = size.height();
    double sx = double(right - left) / w, sy = double(bottom - top) / h;
    // Barycentric weights of each pixel centre, in logical units.
    double det = double(b.y - c.y) * (a.x - c.x) + double(c.x - b.x) * (a.y - c.y);
    if (det == 0) {
        return;
    }
    std::vector<std::uint32_t> px(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        double ly = top + (y + 0.5) * sy;
        for (int x = 0; x < w; ++x) {
            double lx = left + (x + 0.5) * sx;
            double wa = ((b.y - c.y) * (lx - c.x) + (c.x - b.x) * (ly - c.y)) / det;
            double wb = ((c.y - a.y) * (lx - c.x) + (a.x - c.x) * (ly - c.y)) / det;
            double wc = 1 - wa - wb;
            auto mix = [&](int ca, int cb, int cc) {
                return std::clamp(int(std::lround(ca * wa + cb * wb + cc * wc)), 0, 255);
            };
            QRgb qa = vertexColour(a), qb = vertexColour(b), qc = vertexColour(c);
            px[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
                qRgb(mix(qRed(qa), qRed(qb), qRed(qc)), mix(qGreen(qa), qGreen(qb), qGreen(qc)),
                     mix(qBlue(qa), qBlue(qb), qBlue(qc)));
        }
    }
    // Only the triangle: its path becomes part of the clip for the one transfer.
    int saved = SaveDC(hdc);
    BeginPath(hdc);
    POINT pts[3] = {{a.x, a.y}, {b.x, b.y}, {c.x, c.y}};
    Polygon(hdc, pts, 3);
    EndPath(hdc);
    SelectClipPath(hdc, RGN_AND);
    drawPixels(hdc, left, top, right - left, bottom - top, px, w, h);
    RestoreDC(hdc, saved);
}

void offsetClip(HDC hdc, int dx, int dy) {
    gdi::DeviceContext* dc = gdi::dcOf(hdc);
    if (!dc || !dc->st.clip) {
        return;
    }
    QTransform t = dc->pageTransform();
    QPointF d = t.map(QPointF(dx, dy)) - t.map(QPointF(0, 0));
    dc->st.clip->translate(int(std::lround(d.x())), int(std::lround(d.y())));
}

namespace {
// Glyph index -> character of the faces seen, found by going through the face's characters.
std::mutex glyphMapsLock;
std::map<QString, std::map<quint32, char16_t>> glyphMaps;

const std::map<quint32, char16_t>& glyphMapOf(const QFont& font) {
    QString key = font.key();
    std::lock_guard lock(glyphMapsLock);
    auto it = glyphMaps.find(key);
    if (it != glyphMaps.end()) {
        return it->second;
    }
    std::map<quint32, char16_t> map;
    QRawFont raw = QRawFont::fromFont(font);
    if (raw.isValid()) {
        QString chars;
        for (char32_t c = 0x20; c <= 0xFFFF; ++c) {
            if (c < 0xD800 || c > 0xDFFF) {
                chars.append(QChar(char16_t(c)));
            }
        }
        QList<quint32> glyphs = raw.glyphIndexesForString(chars);
        for (qsizetype i = 0; i < glyphs.size() && i < chars.size(); ++i) {
            if (glyphs[i]) {
                map.emplace(glyphs[i], chars[i].unicode());
            }
        }
    }
    return glyphMaps.emplace(key, std::move(map)).first->second;
}
} // namespace

QString charactersOfGlyphs(HDC hdc, const std::vector<char16_t>& glyphs) {
    gdi::DeviceContext* dc = gdi::dcOf(hdc);
    auto* fo = dc ? gdi::objectAs<gdi::FontObject>(dc->st.font, gdi::Kind::Font) : nullptr;
    LOGFONT lf = fo ? fo->logFont : gdi::stockLogFont(SYSTEM_FONT);
    const std::map<quint32, char16_t>& map = glyphMapOf(gdi::qfontFor(lf, 1.0));
    QString out;
    for (char16_t g : glyphs) {
        auto it = map.find(g);
        // A glyph without a character of its own (a ligature, a contextual form) keeps its
        // place with a space, so the spacing of the others stays.
        out.append(QChar(it != map.end() ? it->second : u' '));
    }
    return out;
}

} // namespace orvia::emf
