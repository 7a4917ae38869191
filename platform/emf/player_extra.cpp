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

} // namespace

void playTransparentBlt(HDC hdc, const EmrTransparentBlt& t, const BITMAPINFO* info,
                        const void* bits) {
    if (t.cxDest <= 0 || t.cyDest <= 0 || t.cxSrc <= 0 || t.cySrc <= 0) {
        return;
    }
    // The source's part at its own size in a 32-bit bitmap, so the transparent colour stays
    // exact, then the layer's TransparentBlt.
    const int w = std::min<int>(t.cxSrc, kMaxSide), h = std::min<int>(t.cySrc, kMaxSide);
    HDC source = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(w, h, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(source, bitmap);
    // Worked out wide: a record's source row and height may be any numbers.
    int ySrc = info->bmiHeader.biHeight > 0
                   ? gdi::fitInt((long long)info->bmiHeader.biHeight - t.ySrc - t.cySrc)
                   : t.ySrc;
    SetStretchBltMode(source, COLORONCOLOR);
    StretchDIBits(source, 0, 0, w, h, t.xSrc, ySrc, t.cxSrc, t.cySrc, bits, info, t.usageSrc,
                  SRCCOPY);
    TransparentBlt(hdc, t.xDest, t.yDest, t.cxDest, t.cyDest, source, 0, 0, w, h,
                   t.transparent & 0xFFFFFF);
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(bitmap);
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
