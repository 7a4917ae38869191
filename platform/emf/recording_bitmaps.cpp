// The records that carry pixels: the caller's bitmaps, and the parts of source DCs that transfers
// read, each as a DIB behind its record.
#include "platform/emf/recorder.h"

#include <algorithm>

namespace orvia::emf::recording {

namespace {

// A packed copy of the caller's bitmap: header and colour table, then `rows` rows of bits.
bool packDib(const BITMAPINFO* info, const void* bits, UINT usage, std::uint64_t rows,
             std::vector<BYTE>& header, std::vector<BYTE>& data) {
    // The lengths of the caller's buffers can't be checked here: info must hold its whole colour
    // table, and bits must hold `rows` full rows. On false, header and data are left as they were.
    if (!info || !bits || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
        return false;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // The width limit and the two compressions are those readDib accepts on playback. Both are
    // uncompressed, so the row length follows from width and depth alone.
    if (h.biWidth <= 0 || h.biWidth > 65535 || h.biBitCount == 0 || h.biBitCount > 32 ||
        (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)) {
        return false;
    }
    std::size_t table = 0;
    if (h.biBitCount <= 8) {
        // A count of 0 means the full table: 8 bits give 256 entries, which is 1024 bytes as
        // colours or 512 as the 16-bit palette indices of DIB_PAL_COLORS.
        DWORD colors =
            h.biClrUsed && h.biClrUsed <= (1u << h.biBitCount) ? h.biClrUsed : (1u << h.biBitCount);
        table = colors * (usage == DIB_PAL_COLORS ? 2 : 4);
    } else if (h.biCompression == BI_BITFIELDS) {
        // Three DWORD masks, for red, green and blue.
        table = 12;
    }
    header.assign(reinterpret_cast<const BYTE*>(info),
                  reinterpret_cast<const BYTE*>(info) + sizeof(BITMAPINFOHEADER) + table);
    // Only the basic header was copied, with the table right behind it. Readers look for the table
    // biSize bytes in, as readDib does, so biSize has to name the copied length.
    reinterpret_cast<BITMAPINFOHEADER*>(header.data())->biSize = sizeof(BITMAPINFOHEADER);
    // Keeps the bits behind the header on a 4-byte boundary: three palette indices make 40 + 6 =
    // 46 bytes, padded to 48.
    pad4(header);
    // DIB rows end on 4-byte boundaries: 10 pixels of 24 bits are 240 bits, rounded up to 8 DWORDs
    // or 32 bytes.
    std::uint64_t stride = (std::uint64_t(h.biWidth) * h.biBitCount + 31) / 32 * 4;
    data.assign(static_cast<const BYTE*>(bits), static_cast<const BYTE*>(bits) + stride * rows);
    return true;
}

} // namespace

// The call's values mean different things by operation: v[6] and v[7] are the start scan and scan
// count for SetDIBitsToDevice, but the source's width and height for StretchDIBits. v[8] is the
// colour usage for both, and v[9], the raster operation, is read for StretchDIBits only.
void Recorder::bitsRecord(DeviceContext& dc, const RecordedCall& c) {
    const BITMAPINFOHEADER& h = c.info->bmiHeader;
    LONG fullRows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    bool toDevice = c.op == RecordedOp::SetDIBitsToDevice;
    // SetDIBitsToDevice may be given just a band of the bitmap, so no more rows than its scan
    // count are read from the caller's bits: 20 scans of a 100-row bitmap copy 20 rows. A count
    // above the height is cut to the height. StretchDIBits always takes all rows.
    std::uint64_t rows =
        toDevice ? std::min<std::uint64_t>(DWORD(c.v[7]), DWORD(fullRows)) : DWORD(fullRows);
    std::vector<BYTE> header, data;
    if (!packDib(c.info, c.bits, UINT(c.v[8]), rows, header, data)) {
        return;
    }
    if (toDevice) {
        // bounds, x, y, xSrc, ySrc, cx, cy, dib refs, usage, start scan, scans
        DWORD fixedSize = 8 + sizeof(EmrSetDiBitsToDevice);
        EmrSetDiBitsToDevice s{};
        s.xDest = c.v[0], s.yDest = c.v[1], s.cxSrc = c.v[2], s.cySrc = c.v[3];
        s.xSrc = c.v[4], s.ySrc = c.v[5];
        s.iStartScan = DWORD(c.v[6]);
        s.cScans = DWORD(rows);
        s.usage = DWORD(c.v[8]);
        // Offsets count from the start of the record, including the 8 bytes of type and size. With
        // a 40-byte header the bits start at fixedSize + 40.
        s.dib = {fixedSize, DWORD(header.size()), DWORD(fixedSize + header.size()),
                 DWORD(data.size())};
        QRectF r(c.v[0], c.v[1], c.v[2], c.v[3]);
        // Record bounds include their last column and row, hence the - 1: x 10 with width 5 gives
        // 10 to 14.
        s.bounds = {LONG(r.left()), LONG(r.top()), LONG(r.right()) - 1, LONG(r.bottom()) - 1};
        touchLogical(dc, r);
        recordWithDib(EMR_SETDIBITSTODEVICE, s, header, data);
        return;
    }
    DWORD fixedSize = 8 + sizeof(EmrStretchDiBits);
    EmrStretchDiBits s{};
    s.xDest = c.v[0], s.yDest = c.v[1], s.cxDest = c.v[2], s.cyDest = c.v[3];
    s.xSrc = c.v[4], s.ySrc = c.v[5], s.cxSrc = c.v[6], s.cySrc = c.v[7];
    s.usage = DWORD(c.v[8]);
    s.rop = DWORD(c.v[9]);
    s.dib = {fixedSize, DWORD(header.size()), DWORD(fixedSize + header.size()), DWORD(data.size())};
    // Negative extents mirror the picture. The record keeps their sign, while the bounds need
    // ordered edges: x 100 with width -50 becomes 50 to 100, stored as 50 to 99.
    QRectF r = QRectF(c.v[0], c.v[1], c.v[2], c.v[3]).normalized();
    s.bounds = {LONG(r.left()), LONG(r.top()), LONG(r.right()) - 1, LONG(r.bottom()) - 1};
    touchLogical(dc, r);
    recordWithDib(EMR_STRETCHDIBITS, s, header, data);
}

// BitBlt and StretchBlt: the source's pixels go with the record as a 24-bit bitmap.
namespace {

// A part of a DC's surface as a bottom-up 24-bit DIB: its header and its bits.
bool surfaceDib(DeviceContext& sdc, const QRect& part, std::vector<BYTE>& header,
                std::vector<BYTE>& data) {
    // `part` must already lie within the surface, as the callers ensure by intersecting. An empty
    // part returns false before header or data is touched.
    gdi::Surface* ss = sdc.surface();
    if (!ss || part.isEmpty()) {
        return false;
    }
    ss->pull();
    BITMAPINFOHEADER bh{};
    bh.biSize = sizeof bh;
    bh.biWidth = part.width();
    bh.biHeight = part.height();
    bh.biPlanes = 1;
    bh.biBitCount = 24;
    // Three bytes a pixel, rounded up to 4: 5 pixels take 15 bytes and the row 16. The zero fill
    // below covers the padding.
    std::size_t stride = (std::size_t(part.width()) * 3 + 3) / 4 * 4;
    bh.biSizeImage = DWORD(stride * std::size_t(part.height()));
    header.clear();
    append(header, bh);
    data.assign(bh.biSizeImage, 0);
    std::vector<QRgb> row(std::size_t(part.width()));
    for (int yy = 0; yy < part.height(); ++yy) {
        ss->readRow(part.top() + yy, part.left(), part.width(), row.data());
        // The height is positive, so the DIB is stored bottom row first: of 3 rows, the top one is
        // written at 2 * stride.
        BYTE* out = data.data() + std::size_t(part.height() - 1 - yy) * stride;
        for (int xx = 0; xx < part.width(); ++xx) {
            // A 24-bit DIB stores blue, green, red; the alpha of the QRgb is dropped.
            out[xx * 3] = BYTE(qBlue(row[std::size_t(xx)]));
            out[xx * 3 + 1] = BYTE(qGreen(row[std::size_t(xx)]));
            out[xx * 3 + 2] = BYTE(qRed(row[std::size_t(xx)]));
        }
    }
    return true;
}

// The part of a source DC's surface a transfer reads.
QRect sourcePart(DeviceContext& sdc, gdi::Surface& ss, int xs, int ys, int ws, int hs) {
    // The transfer's coordinates are logical units of the source DC, and the result is in surface
    // pixels. It can be smaller than asked for, or empty: pixels -10 to 39 on a surface 30 wide
    // leave 0 to 29. surfaceDib returns false for an empty one.
    return gdi::deviceRect(sdc, xs, ys, xs + ws, ys + hs)
        .intersected(QRect(0, 0, ss.width(), ss.height()));
}

// A monochrome bitmap as a bottom-up 1-bit DIB (black, white).
bool monoDib(gdi::Surface& s, std::vector<BYTE>& header, std::vector<BYTE>& data) {
    s.pull();
    if (s.width() <= 0 || s.height() <= 0) {
        return false;
    }
    BITMAPINFOHEADER bh{};
    bh.biSize = sizeof bh;
    bh.biWidth = s.width();
    bh.biHeight = s.height();
    bh.biPlanes = 1;
    bh.biBitCount = 1;
    bh.biClrUsed = 2;
    // One bit a pixel in 4-byte rows: 33 pixels need 8 bytes.
    const std::size_t stride = (std::size_t(s.width()) + 31) / 32 * 4;
    bh.biSizeImage = DWORD(stride * std::size_t(s.height()));
    header.clear();
    append(header, bh);
    // Entry 0 is black and entry 1 white, so a set bit means white. The two entries bring the
    // header to 48 bytes.
    const DWORD colours[2] = {0x000000, 0xFFFFFF};
    append(header, colours);
    data.assign(bh.biSizeImage, 0);
    std::vector<QRgb> row(std::size_t(s.width()));
    for (int y = 0; y < s.height(); ++y) {
        s.readRow(y, 0, s.width(), row.data());
        BYTE* out = data.data() + std::size_t(s.height() - 1 - y) * stride;
        for (int x = 0; x < s.width(); ++x) {
            // The leftmost pixel is the highest bit of its byte: x 10 sets 0x20 in byte 1.
            // Anything of gray 128 or more counts as white.
            if (qGray(row[std::size_t(x)]) >= 128) {
                out[x >> 3] = BYTE(out[x >> 3] | (0x80 >> (x & 7)));
            }
        }
    }
    return true;
}

} // namespace

// MASKBLT: the source's part and the whole mask, each as a DIB behind the record.
bool Recorder::maskRecord(DeviceContext& dc, const RecordedCall& c) {
    // The mask must be a 1-bit bitmap; any other object fails the call before a record is begun.
    // It is stored whole, so xMask and yMask keep their meaning as a position within it.
    auto* mb = gdi::objectAs<gdi::BitmapObject>(c.object, gdi::Kind::Bitmap);
    if (!mb || mb->surface.bpp != 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const int x = c.v[0], y = c.v[1], w = c.v[2], h = c.v[3];
    EmrMaskBlt m{};
    m.xDest = x, m.yDest = y, m.cxDest = w, m.cyDest = h;
    m.rop = DWORD(c.v[8]);
    m.source.xformSrc = {1, 0, 0, 1, 0, 0};
    m.source.xMask = c.v[6], m.source.yMask = c.v[7];
    QRectF r = QRectF(x, y, w, h).normalized();
    m.bounds = {LONG(r.left()), LONG(r.top()), LONG(r.right()) - 1, LONG(r.bottom()) - 1};
    std::vector<BYTE> srcHeader, srcData, maskHeader, maskData;
    // With no source DC the source's DIB reference stays zero. playMaskBlt takes a cbBmi of 0 to
    // mean that and calls MaskBlt with a null source. A DC whose part is empty or has no surface
    // fails instead.
    if (DeviceContext* sdc = gdi::dcOf(c.source)) {
        gdi::Surface* ss = sdc->surface();
        QRect sr = ss ? gdi::deviceRect(*sdc, c.v[4], c.v[5], c.v[4] + w, c.v[5] + h)
                            .intersected(QRect(0, 0, ss->width(), ss->height()))
                      : QRect();
        if (!surfaceDib(*sdc, sr, srcHeader, srcData)) {
            return false;
        }
        m.source.bkColorSrc = sdc->st.bkColor;
        m.source.usageSrc = DIB_RGB_COLORS;
    }
    if (!monoDib(mb->surface, maskHeader, maskData)) {
        return false;
    }
    // Running offset of the next DIB. A source of 40 header bytes and 64 bytes of bits moves the
    // mask's header 104 bytes further; without a source the mask follows the fixed part directly.
    DWORD at = DWORD(8 + sizeof m);
    if (!srcHeader.empty()) {
        m.source.dib = {at, DWORD(srcHeader.size()), DWORD(at + srcHeader.size()),
                        DWORD(srcData.size())};
        at += DWORD(srcHeader.size() + srcData.size());
    }
    m.source.usageMask = DIB_RGB_COLORS;
    m.source.mask = {at, DWORD(maskHeader.size()), DWORD(at + maskHeader.size()),
                     DWORD(maskData.size())};
    touchLogical(dc, r);
    // Two DIBs follow the fixed part, so the body is put together here and not by recordWithDib.
    // The order has to match the offsets given out above.
    std::vector<BYTE> body;
    append(body, m);
    append(body, srcHeader.data(), srcHeader.size());
    append(body, srcData.data(), srcData.size());
    append(body, maskHeader.data(), maskHeader.size());
    append(body, maskData.data(), maskData.size());
    writer_.record(EMR_MASKBLT, body);
    return true;
}

// TRANSPARENTBLT: the source's part as a DIB behind the record.
bool Recorder::transparentRecord(DeviceContext& dc, const RecordedCall& c) {
    const int xs = c.v[4], ys = c.v[5], ws = c.v[6], hs = c.v[7];
    DeviceContext* sdc = gdi::dcOf(c.source);
    gdi::Surface* ss = sdc ? sdc->surface() : nullptr;
    if (!ss) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    QRect sr = sourcePart(*sdc, *ss, xs, ys, ws, hs);
    std::vector<BYTE> header, data;
    if (!surfaceDib(*sdc, sr, header, data)) {
        return true; // nothing of the source exists: nothing is drawn
    }
    EmrTransparentBlt t{};
    t.xDest = c.v[0], t.yDest = c.v[1], t.cxDest = c.v[2], t.cyDest = c.v[3];
    // Only the three colour bytes are kept; the flags a COLORREF may carry in its high byte are
    // cleared.
    t.transparent = COLORREF(c.v[8]) & 0xFFFFFF;
    t.xformSrc = {1, 0, 0, 1, 0, 0};
    t.bkColorSrc = sdc->st.bkColor;
    t.usageSrc = DIB_RGB_COLORS;
    // The size is that of the stored part in pixels, not ws and hs: a source DC mapped at 2 pixels
    // to the unit turns a ws of 10 into 20. The source origin stays 0, since the DIB begins with
    // that part.
    t.cxSrc = sr.width(), t.cySrc = sr.height();
    const DWORD at = DWORD(8 + sizeof t);
    t.dib = {at, DWORD(header.size()), DWORD(at + header.size()), DWORD(data.size())};
    QRectF r(c.v[0], c.v[1], c.v[2], c.v[3]);
    t.bounds = {LONG(r.left()), LONG(r.top()), LONG(r.right()) - 1, LONG(r.bottom()) - 1};
    touchLogical(dc, r);
    recordWithDib(EMR_TRANSPARENTBLT, t, header, data);
    return true;
}

bool Recorder::sourceRecord(DeviceContext& dc, const RecordedCall& c) {
    int x = c.v[0], y = c.v[1], w = c.v[2], h = c.v[3];
    int xs = c.v[4], ys = c.v[5], ws = c.v[6], hs = c.v[7];
    DWORD rop = DWORD(c.v[8]);
    BYTE code = BYTE(rop >> 16);
    // Bits of the operation's code that differ only in the source lie two places apart, and 0x33
    // picks the four with the source bit 0. If a pair differs, the result depends on the source.
    // SRCCOPY, 0xCC, gives 0x33 and needs one; PATCOPY, 0xF0, gives 0 and doesn't.
    bool usesSource = ((code >> 2) ^ code) & 0x33;
    bool stretch = ws != w || hs != h;
    EmrStretchBlt s{};
    // b is the front part of s, so one filling serves both record kinds; the source size in s is
    // written only with EMR_STRETCHBLT.
    EmrBitBlt& b = s.blt;
    b.xDest = x, b.yDest = y, b.cxDest = w, b.cyDest = h;
    b.rop = rop;
    b.xformSrc = {1, 0, 0, 1, 0, 0};
    QRectF r = QRectF(x, y, w, h).normalized();
    b.bounds = {LONG(r.left()), LONG(r.top()), LONG(r.right()) - 1, LONG(r.bottom()) - 1};
    s.cxSrc = ws, s.cySrc = hs;
    std::vector<BYTE> header, data;
    // An operation without a source skips this and leaves the DIB reference zero, which playBlt
    // answers with PatBlt. One that needs a source fails if the DC, its surface or the part is
    // missing.
    if (usesSource) {
        DeviceContext* sdc = gdi::dcOf(c.source);
        gdi::Surface* ss = sdc ? sdc->surface() : nullptr;
        if (!ss) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        QRect sr = sourcePart(*sdc, *ss, xs, ys, ws, hs);
        if (!surfaceDib(*sdc, sr, header, data)) {
            return false;
        }
        b.bkColorSrc = sdc->st.bkColor;
        b.usageSrc = DIB_RGB_COLORS;
        if (!stretch && (sr.width() != w || sr.height() != h)) {
            stretch = false; // the bitmap is the part of the source that exists
        }
        s.cxSrc = sr.width(), s.cySrc = sr.height();
    }
    // The DIB's offsets depend on which fixed part is written, so `stretch` must not change after
    // this line.
    DWORD fixedSize = DWORD(8 + (stretch ? sizeof(EmrStretchBlt) : sizeof(EmrBitBlt)));
    if (!header.empty()) {
        b.dib = {fixedSize, DWORD(header.size()), DWORD(fixedSize + header.size()),
                 DWORD(data.size())};
    }
    touchLogical(dc, r);
    std::vector<BYTE> body;
    if (stretch) {
        append(body, s);
    } else {
        append(body, b);
    }
    append(body, header.data(), header.size());
    append(body, data.data(), data.size());
    writer_.record(stretch ? EMR_STRETCHBLT : EMR_BITBLT, body);
    return true;
}

} // namespace orvia::emf::recording
