// The raster records played through the graphics layer's bitmap functions: every offset and
// size a record gives is checked against the record before a bitmap is made of it.
#include "platform/emf/player_raster.h"

#include "platform/gdi/internal.h"

#include <cstring>

namespace orvia::emf {

bool readDib(const RecordView& r, const EmrDibRef& ref, UINT usage, Dib& out) {
    if (ref.cbBmi < sizeof(BITMAPINFOHEADER) || !r.holds(ref.offBmi, ref.cbBmi, 1) ||
        !r.holds(ref.offBits, ref.cbBits, 1)) {
        return false;
    }
    BITMAPINFOHEADER h;
    std::memcpy(&h, r.at(ref.offBmi), sizeof h);
    if (h.biSize < sizeof h || h.biSize > ref.cbBmi || h.biWidth <= 0 || h.biWidth > 65535 ||
        h.biHeight == 0 || h.biHeight < -65535 || h.biHeight > 65535 || h.biPlanes != 1) {
        return false;
    }
    std::uint64_t table = 0;
    if (h.biBitCount <= 8) {
        std::uint64_t colors = h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount);
        if (colors > (1u << h.biBitCount)) {
            return false;
        }
        table = colors * (usage == DIB_PAL_COLORS ? 2 : 4);
    } else if (h.biCompression == BI_BITFIELDS && h.biSize == sizeof h) {
        table = 12;
    }
    if (h.biSize + table > ref.cbBmi) {
        return false;
    }
    std::uint64_t stride = (std::uint64_t(h.biWidth) * h.biBitCount + 31) / 32 * 4;
    std::uint64_t rows = std::uint64_t(h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight);
    if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) {
        return false;
    }
    if (stride * rows > ref.cbBits) {
        return false;
    }
    // The colour table the graphics layer reads: 256 entries at most, padded so a table shorter
    // than the depth's full size is never read past.
    std::size_t infoBytes = sizeof(BITMAPINFOHEADER) + 256 * 4 + 16;
    out.info.assign(infoBytes / 4, 0);
    std::memcpy(out.info.data(), &h, sizeof h);
    auto* dst = reinterpret_cast<BYTE*>(out.info.data());
    reinterpret_cast<BITMAPINFOHEADER*>(dst)->biSize = sizeof(BITMAPINFOHEADER);
    std::memcpy(dst + sizeof(BITMAPINFOHEADER), r.at(ref.offBmi + h.biSize), std::size_t(table));
    out.bits.assign(r.at(ref.offBits), r.at(ref.offBits) + stride * rows);
    return true;
}

namespace {

// The source bitmap of a raster record as a bitmap selected into a memory DC.
struct SourceDc {
    HDC dc{nullptr};
    HBITMAP bitmap{nullptr};
    HGDIOBJ old{nullptr};
    ~SourceDc() {
        if (dc) {
            SelectObject(dc, old);
            DeleteDC(dc);
        }
        if (bitmap) {
            DeleteObject(bitmap);
        }
    }
    bool open(HDC target, const Dib& dib, UINT usage) {
        bitmap = CreateDIBitmap(target, &dib.bmi()->bmiHeader, CBM_INIT, dib.bits.data(), dib.bmi(),
                                usage);
        dc = bitmap ? CreateCompatibleDC(target) : nullptr;
        old = dc ? SelectObject(dc, bitmap) : nullptr;
        return dc != nullptr;
    }
};

// A monochrome bitmap of a 1-bit DIB (its set bits 1), or null for another DIB.
HBITMAP monoBitmapOf(const Dib& dib) {
    const BITMAPINFOHEADER& h = dib.bmi()->bmiHeader;
    if (h.biBitCount != 1) {
        return nullptr;
    }
    const LONG w = h.biWidth, rows = dib.height();
    const std::size_t in = (std::size_t(w) + 31) / 32 * 4, out = (std::size_t(w) + 15) / 16 * 2;
    std::vector<BYTE> bits(out * std::size_t(rows), 0);
    for (LONG y = 0; y < rows; ++y) {
        const LONG stored = h.biHeight > 0 ? rows - 1 - y : y;
        std::memcpy(&bits[std::size_t(y) * out], &dib.bits[std::size_t(stored) * in], out);
    }
    return CreateBitmap(w, rows, 1, 1, bits.data());
}

} // namespace

void playBlt(Playback& pb, const RecordView& r) {
    EmrStretchBlt s{};
    bool stretch = r.type() == EMR_STRETCHBLT;
    if (stretch ? !r.fixed(s) : !r.fixed(s.blt)) {
        return;
    }
    const EmrBitBlt& b = s.blt;
    if (!stretch) {
        s.cxSrc = b.cxDest, s.cySrc = b.cyDest;
    }
    if (b.dib.cbBmi == 0) {
        PatBlt(pb.hdc, b.xDest, b.yDest, b.cxDest, b.cyDest, b.rop);
        return;
    }
    Dib dib;
    if (!readDib(r, b.dib, b.usageSrc, dib)) {
        return;
    }
    // Source coordinates count from the bitmap's top row; the DIB call counts from its bottom.
    int ySrc = dib.bmi()->bmiHeader.biHeight > 0
                   ? orvia::gdi::fitInt((long long)dib.height() - b.ySrc - s.cySrc)
                   : b.ySrc;
    StretchDIBits(pb.hdc, b.xDest, b.yDest, b.cxDest, b.cyDest, b.xSrc, ySrc, s.cxSrc, s.cySrc,
                  dib.bits.data(), dib.bmi(), b.usageSrc, b.rop);
}

void playMaskBlt(Playback& pb, const RecordView& r) {
    EmrMaskBlt m;
    if (!r.fixed(m)) {
        return;
    }
    Dib maskDib;
    HBITMAP mask =
        readDib(r, m.source.mask, m.source.usageMask, maskDib) ? monoBitmapOf(maskDib) : nullptr;
    SourceDc source;
    Dib dib;
    if (m.source.dib.cbBmi != 0 && !(readDib(r, m.source.dib, m.source.usageSrc, dib) &&
                                     source.open(pb.hdc, dib, m.source.usageSrc))) {
        if (mask) {
            DeleteObject(mask);
        }
        return;
    }
    MaskBlt(pb.hdc, m.xDest, m.yDest, m.cxDest, m.cyDest, source.dc, m.xSrc, m.ySrc, mask,
            m.source.xMask, m.source.yMask, m.rop);
    if (mask) {
        DeleteObject(mask);
    }
}

// The source rectangle onto the parallelogram: the world transform maps the rectangle's
// corners onto the three points for the copy.
void playPlgBlt(Playback& pb, const RecordView& r) {
    EmrPlgBlt g;
    Dib dib;
    if (!r.fixed(g) || g.cxSrc <= 0 || g.cySrc <= 0 ||
        !readDib(r, g.source.dib, g.source.usageSrc, dib)) {
        return;
    }
    // The corners' differences are made wide: a record may put them at the ends of the range.
    auto across = [](LONG to, LONG from) { return float(double(to) - double(from)); };
    XFORM onto{across(g.dest[1].x, g.dest[0].x) / float(g.cxSrc),
               across(g.dest[1].y, g.dest[0].y) / float(g.cxSrc),
               across(g.dest[2].x, g.dest[0].x) / float(g.cySrc),
               across(g.dest[2].y, g.dest[0].y) / float(g.cySrc),
               float(g.dest[0].x),
               float(g.dest[0].y)};
    ModifyWorldTransform(pb.hdc, &onto, MWT_LEFTMULTIPLY);
    const int ySrc = dib.bmi()->bmiHeader.biHeight > 0
                         ? orvia::gdi::fitInt((long long)dib.height() - g.ySrc - g.cySrc)
                         : g.ySrc;
    StretchDIBits(pb.hdc, 0, 0, g.cxSrc, g.cySrc, g.xSrc, ySrc, g.cxSrc, g.cySrc, dib.bits.data(),
                  dib.bmi(), g.source.usageSrc, SRCCOPY);
    pb.applyTransform();
}

void playStretchDib(Playback& pb, const RecordView& r) {
    EmrStretchDiBits s;
    Dib dib;
    if (!r.fixed(s) || !readDib(r, s.dib, s.usage, dib)) {
        return;
    }
    StretchDIBits(pb.hdc, s.xDest, s.yDest, s.cxDest, s.cyDest, s.xSrc, s.ySrc, s.cxSrc, s.cySrc,
                  dib.bits.data(), dib.bmi(), s.usage, s.rop);
}

void playSetDibits(Playback& pb, const RecordView& r) {
    EmrSetDiBitsToDevice s;
    Dib dib;
    if (!r.fixed(s) || !readDib(r, s.dib, s.usage, dib)) {
        return;
    }
    SetDIBitsToDevice(pb.hdc, s.xDest, s.yDest, DWORD(s.cxSrc), DWORD(s.cySrc), s.xSrc, s.ySrc,
                      s.iStartScan, s.cScans, dib.bits.data(), dib.bmi(), s.usage);
}

} // namespace orvia::emf
