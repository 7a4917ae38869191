// Device-independent bitmaps on devices: reading rows of a packed DIB (1, 4, 8, 16, 24 and
// 32 bits, top-down or bottom-up), SetDIBitsToDevice, StretchDIBits, GetDIBits and SetDIBits.
#include "platform/base/errors.h"
#include "platform/gdi/internal.h"
#include "platform/gdi/packed_dib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace orvia::gdi {

namespace {

// Reads packed DIB memory as rows of palette indices or RGB colours, and moves such pictures onto
// a device or in and out of a bitmap. dibInfoValid has to accept a header before dibRows builds
// the colour table and a row function, which reads the caller's bits on demand and counts rows
// from the top. The two calls that draw offer themselves to a recorder first, then limit the work
// to the visible part, fill a PixelBlock and hand it to combine. GetDIBits and SetDIBits work on a
// bitmap's surface instead, and pull it before they touch its pixels.
int tableSize(const BITMAPINFOHEADER& h) {
    if (h.biBitCount > 8) {
        return 0;
    }
    int full = 1 << h.biBitCount;
    return h.biClrUsed && int(h.biClrUsed) < full ? int(h.biClrUsed) : full;
}

// Counts the zero bits below the lowest set bit, so 0x03E0 gives 5. Testing the mask itself ends
// the loop for an empty mask, which would otherwise be shifted forever.
int shiftOf(DWORD mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}
// Counts the unbroken run of ones from the lowest set bit up: 0x7C00 gives 5. A gap in the mask
// ends the count.
int bitsOf(DWORD mask) {
    mask >>= shiftOf(mask);
    int n = 0;
    while (mask & 1) {
        mask >>= 1;
        ++n;
    }
    return n;
}
// Scales one masked colour field to 0..255. Fields of eight bits or more keep their top eight;
// narrower ones are scaled with rounding, so the 5-bit value 16 becomes (16 * 255 + 15) / 31 = 132
// and 31 becomes 255. An empty mask must return early, because its zero width would make the
// divisor zero.
int channel(DWORD v, DWORD mask) {
    if (!mask) {
        return 0;
    }
    int n = bitsOf(mask);
    DWORD c = (v & mask) >> shiftOf(mask);
    return n >= 8 ? int(c >> (n - 8)) : int((c * 255 + ((1u << n) - 1) / 2) / ((1u << n) - 1));
}

// A 1-bit DIB onto a 1-bit page, bit for bit as the general transfer sets it, without a
// pixel block: the held source rows (jFirst .. jEnd - 1 of the destination) go into the page
// rows a byte at a time, each source bit becoming the page bit of its colour, and columns
// outside the source take colour 0.
void monoDibToMonoPage(DeviceContext& dc, Surface& s, QPoint at, int sw, int jFirst, int jEnd,
                       int xSrc, const RowSource& rows,
                       const std::function<const BYTE*(int j)>& sourceRow, int sourceBytes) {
    // As a pixel block's colours go onto a 1-bit surface: the source DC's background colour
    // (white here) becomes 1, every other colour 0.
    std::uint8_t map[2];
    for (std::uint32_t v = 0; v < 2; ++v) {
        // A table with a single entry serves both bit values; the size is never zero here because
        // dibRows adds an entry to an empty table.
        QRgb c = rows.colors[std::min<std::size_t>(v, rows.colors.size() - 1)];
        map[v] = (c & 0xFFFFFF) == (toQRgb(PixelBlock{}.bkColor) & 0xFFFFFF) ? 1 : 0;
    }
    // Cutting the region to rows jFirst .. jEnd - 1 means sourceRow is asked for no row that the
    // bits do not hold.
    const QRegion vis =
        visibleRegion(dc).intersected(QRect(at.x(), at.y() + jFirst, sw, jEnd - jFirst));
    for (const QRect& r : vis) {
        // Destination columns whose source column lies inside the picture.
        const int inFirst = fitInt(std::max<long long>(r.left(), (long long)at.x() - xSrc));
        // Source column 0 lands at at.x() - xSrc. With at.x() 100, xSrc -10 and a 32-pixel
        // picture, columns 110 to 141 have a source, and inEnd is 142 at most. QRect's right() is
        // the last column inside, hence the + 1.
        const int inEnd =
            fitInt(std::min<long long>(r.right() + 1, (long long)at.x() - xSrc + rows.width));
        for (int y = r.top(); y <= r.bottom(); ++y) {
            uchar* row = s.image.scanLine(y);
            // No column of this rectangle meets the picture, so its whole width takes colour 0 and
            // no source row is read.
            if (inFirst >= inEnd) {
                fillMonoBits(row, r.left(), r.width(), map[0]);
                continue;
            }
            if (inFirst > r.left()) {
                fillMonoBits(row, r.left(), inFirst - r.left(), map[0]);
            }
            copyMonoBits(row, inFirst, sourceRow(y - at.y()), sourceBytes, xSrc + inFirst - at.x(),
                         inEnd - inFirst, map);
            if (inEnd <= r.right()) {
                fillMonoBits(row, inEnd, r.right() + 1 - inEnd, map[0]);
            }
        }
    }
}

} // namespace

// The gate for every caller of dibRows. The limit of 65535 on both sides keeps the row size sum
// within an int (65535 * 32 + 31), zero sizes and run-length compression are refused, and
// bit-field masks are accepted for 16 and 32 bits alone. A negative height is valid and means
// top-down rows.
bool dibInfoValid(const BITMAPINFO* info) {
    if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
        return false;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    switch (h.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return false;
    }
    return h.biWidth > 0 && h.biWidth <= 65535 && height > 0 && height <= 65535 &&
           (h.biCompression == BI_RGB ||
            (h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32)));
}

// The table starts biSize bytes into the info, so longer headers work too. With DIB_PAL_COLORS its
// entries are 16-bit indices into the DC's selected palette; otherwise they are four-byte colours
// stored blue first. Depths above 8 bits give an empty result.
std::vector<QRgb> dibColors(const BITMAPINFO* info, UINT usage, DeviceContext* dc) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    std::vector<QRgb> colors;
    int n = tableSize(h);
    const auto* table = reinterpret_cast<const BYTE*>(info) + h.biSize;
    PaletteObject* pal = usage == DIB_PAL_COLORS && dc
                             ? objectAs<PaletteObject>(dc->st.palette, Kind::Palette)
                             : nullptr;
    for (int i = 0; i < n; ++i) {
        if (usage == DIB_PAL_COLORS) {
            WORD index = WORD(table[2 * i] | (table[2 * i + 1] << 8));
            // An index past the palette's end, or a call without a DC or palette, gives black, so
            // the table keeps its length and later entries keep their places.
            if (pal && index < pal->entries.size()) {
                const auto& e = pal->entries[index];
                colors.push_back(qRgb(e.peRed, e.peGreen, e.peBlue));
            } else {
                colors.push_back(qRgb(0, 0, 0));
            }
        } else {
            const BYTE* q = table + 4 * i;
            colors.push_back(qRgb(q[2], q[1], q[0]));
        }
    }
    return colors;
}

// The returned row function holds copies of the header, masks and sizes but just a pointer to the
// bits, so the caller's pixel memory has to outlive the RowSource. The info itself is no longer
// needed after the return.
RowSource dibRows(const BITMAPINFO* info, const void* bits, UINT usage, DeviceContext* dc) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    RowSource r;
    r.width = h.biWidth;
    r.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    int bpp = h.biBitCount;
    // Up to 8 bits, rows come out as palette indices at the DIB's own depth; deeper formats all
    // come out as 0xRRGGBB and count as 32 bits.
    r.bpp = bpp <= 8 ? bpp : 32;
    r.colors = dibColors(info, usage, dc);
    r.dibData = true;
    // The highest index is worked out below as the table size less one, which would wrap round to
    // a huge number for an empty table.
    if (bpp <= 8 && r.colors.empty()) {
        r.colors.push_back(0);
    }
    // Stored rows are padded to four bytes: a 24-bit row of 5 pixels has 120 bits, (120 + 31) / 32
    // = 4 words (rounded down), so 16 bytes.
    size_t stride = size_t(((h.biWidth * bpp + 31) / 32) * 4);
    bool bottomUp = h.biHeight > 0;
    const auto* base = static_cast<const BYTE*>(bits);
    int height = r.height, width = r.width;
    DWORD masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (bpp == 32) {
        masks[0] = 0xFF0000;
        masks[1] = 0xFF00;
        masks[2] = 0xFF;
    }
    if (h.biCompression == BI_BITFIELDS) {
        // With BI_BITFIELDS three masks, in the order red, green, blue, follow the header and
        // replace the defaults.
        std::memcpy(masks, reinterpret_cast<const BYTE*>(info) + h.biSize, sizeof(masks));
    }
    // Pixels may name colours beyond a shortened table. With 16 entries, the 8-bit pixel 200 is
    // read as 15, so users of the row can index the table directly.
    std::uint32_t maxIndex = std::uint32_t(r.colors.size() - (bpp <= 8 ? 1 : 0));
    r.row = [=](int y, std::uint32_t* out) {
        // A bottom-up DIB stores its lowest row first, so row 0 of a 100-row picture is read from
        // stored row 99.
        const BYTE* row = base + stride * size_t(bottomUp ? height - 1 - y : y);
        switch (bpp) {
        case 1:
            for (int x = 0; x < width; ++x) {
                // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 shifted
                // right by 5.
                out[x] = std::min<std::uint32_t>((row[x >> 3] >> (7 - (x & 7))) & 1, maxIndex);
            }
            break;
        case 4:
            for (int x = 0; x < width; ++x) {
                out[x] = std::min<std::uint32_t>((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15, maxIndex);
            }
            break;
        case 8:
            for (int x = 0; x < width; ++x) {
                out[x] = std::min<std::uint32_t>(row[x], maxIndex);
            }
            break;
        case 16:
            for (int x = 0; x < width; ++x) {
                DWORD v = DWORD(row[2 * x] | (row[2 * x + 1] << 8));
                // qRgb sets the alpha byte; masking it off keeps to the plain 0xRRGGBB form of the
                // other deep formats.
                out[x] = qRgb(channel(v, masks[0]), channel(v, masks[1]), channel(v, masks[2])) &
                         0xFFFFFF;
            }
            break;
        case 24:
            for (int x = 0; x < width; ++x) {
                out[x] = (DWORD(row[3 * x + 2]) << 16) | (DWORD(row[3 * x + 1]) << 8) | row[3 * x];
            }
            break;
        default:
            for (int x = 0; x < width; ++x) {
                DWORD v;
                // Copied bytewise because the caller's bits need not be aligned for a DWORD.
                std::memcpy(&v, row + 4 * x, 4);
                out[x] =
                    h.biCompression == BI_BITFIELDS
                        ? qRgb(channel(v, masks[0]), channel(v, masks[1]), channel(v, masks[2])) &
                              0xFFFFFF
                        : (v & 0xFFFFFF);
            }
        }
    };
    return r;
}

} // namespace orvia::gdi

using namespace orvia::gdi;

namespace {
// The colours of a stretched picture worked out at once, at most (1 MB of them).
constexpr int kStretchStripPixels = 1 << 18;
} // namespace

// Draws a source rectangle scaled into a destination rectangle, mirrored where the signs of the
// sizes differ. It returns the number of source rows asked for, also when nothing of the target
// can be seen, and 0 on failure.
int StretchDIBits(HDC hdc, int x, int y, int width, int height, int xSrc, int ySrc, int wSrc,
                  int hSrc, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    if (auto* r = recorderOf(hdc)) {
        return r->record(hdc,
                         {.op = RecordedOp::StretchDIBits,
                          .v = {x, y, width, height, xSrc, ySrc, wSrc, hSrc, int(usage), int(rop)},
                          .bits = bits,
                          .info = info})
                   ? fitInt(std::llabs(hSrc))
                   : 0;
    }
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !bits || !dibInfoValid(info) || info->bmiHeader.biCompression == BI_RLE8) {
        SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    RowSource rows = dibRows(info, bits, usage, dc);
    // Source coordinates count rows from the bottom of a bottom-up DIB.
    int sx = wSrc < 0 ? farEdge(xSrc, wSrc) : xSrc;
    // The absolute values are taken in a wider type, since the lowest int has no positive
    // counterpart.
    int sh = fitInt(std::llabs(hSrc)), sw = fitInt(std::llabs(wSrc));
    int syBottom = hSrc < 0 ? farEdge(ySrc, hSrc) : ySrc;
    // Turns the bottom-based ySrc into a row from the top: with 100 rows, ySrc 10 and hSrc 20 the
    // source starts at 100 - 10 - 20 = 70. In a top-down DIB ySrc already counts from the top.
    int sy =
        info->bmiHeader.biHeight > 0 ? fitInt((long long)rows.height - syBottom - sh) : syBottom;
    QRect r = mirroredRect(*dc, x, y, width, height);
    // Two negative sizes on one axis cancel out; the picture is mirrored when just one of them is
    // negative.
    bool flipX = (width < 0) != (wSrc < 0), flipY = (height < 0) != (hSrc < 0);
    // A printer whose driver stretches gets the picture at its own size.
    if (dc->kind == DcKind::Printer && ((rop >> 16) & 0xFF) == 0xCC && !flipX && !flipY && sw > 0 &&
        sh > 0 && sw <= rows.width && sh <= rows.height && (sw != r.width() || sh != r.height())) {
        // The block is cut from the source one to one. If the printer path does not take it, the
        // ordinary stretch below still runs.
        PixelBlock own = stretchBlock(rows, sx, sy, sw, sh, sw, sh, COLORONCOLOR, false, false);
        if (printerStretchOwnSize(*dc, r, own)) {
            return sh;
        }
    }
    QRect seen = seenPart(*dc, r);
    if (seen.isEmpty()) {
        return sh;
    }
    // Each pixel's result depends only on its own place, so the stretch is worked out in strips
    // of rows: a picture stretched over much of a page then never holds a page's worth of
    // colours. A driver that records the transfer as a picture gets it whole.
    const bool whole = dc->kind == DcKind::Printer && printerRecordsBlits(*dc);
    // For a visible width of 2000 pixels a strip has 262144 / 2000 = 131 rows. A width above
    // 262144 would give 0 and the loop would never advance, hence the minimum of one row.
    const int stripRows =
        whole ? seen.height() : std::max(1, int(kStretchStripPixels / seen.width()));
    for (int top = seen.top(); top <= seen.bottom(); top += stripRows) {
        const QRect strip(seen.left(), top, seen.width(),
                          std::min(stripRows, seen.bottom() + 1 - top));
        // The scale comes from the full target size and the strip is given relative to the
        // target's corner, so neighbouring strips join without a seam.
        PixelBlock block =
            stretchBlock(rows, sx, sy, sw, sh, r.width(), r.height(),
                         strip.translated(-r.topLeft()), dc->st.stretchMode, flipX, flipY);
        // A failure part way returns 0, but strips already combined stay on the device.
        if (!combine(*dc, strip, &block, BYTE((rop >> 16) & 0xFF))) {
            return 0;
        }
    }
    return sh;
}

// Draws unscaled from bits that may hold just a band of the image, scanLines rows from startScan
// on, while the header describes the full image. The result is the number of scan lines taken,
// after trimming to the image, even if none of them is visible.
int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
                      UINT usage) {
    if (auto* r = recorderOf(hdc)) {
        return r->record(hdc, {.op = RecordedOp::SetDIBitsToDevice,
                               .v = {x, y, int(width), int(height), xSrc, ySrc, int(startScan),
                                     int(scanLines), int(usage)},
                               .bits = bits,
                               .info = info})
                   ? int(scanLines)
                   : 0;
    }
    DeviceContext* dc = dcOf(hdc);
    if (!dc || !bits || !dibInfoValid(info)) {
        SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    int fullHeight = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (startScan >= UINT(fullHeight) || scanLines == 0) {
        return 0;
    }
    // Trims the band to the image. Subtracting from the height, rather than adding to startScan,
    // cannot overflow after the test above.
    scanLines = std::min<UINT>(scanLines, UINT(fullHeight) - startScan);
    // The bits hold the scan lines startScan .. startScan + scanLines - 1 (bottom-up numbering).
    BITMAPINFOHEADER part = h;
    // dibRows flips bottom-up rows by the header's height, so it has to see the height of the
    // band, with the sign that tells the row order. The caller's info is const, which is why a
    // copy is changed.
    part.biHeight = h.biHeight < 0 ? -LONG(scanLines) : LONG(scanLines);
    std::vector<BYTE> infoCopy(reinterpret_cast<const BYTE*>(info),
                               reinterpret_cast<const BYTE*>(info) + h.biSize +
                                   (tableSize(h) + (h.biCompression == BI_BITFIELDS ? 3 : 0)) * 4);
    std::memcpy(infoCopy.data(), &part, sizeof(part));
    const auto* pinfo = reinterpret_cast<const BITMAPINFO*>(infoCopy.data());
    RowSource rows = dibRows(pinfo, bits, usage, dc);
    // Rows of the full image: bottom-up index b lives at part row (scanLines - 1 - (b - start)).
    int sw = int(width), sh = int(height);
    // Destination row j shows the held part's row j - heldFirst (the top-down index of the first
    // source row is fullHeight - ySrc - sh). Made wide: a record may put ySrc anywhere.
    const long long srcTopFull = (long long)fullHeight - ySrc - sh;
    // Top-down index of the band's first row in a bottom-up image. With 100 rows, startScan 20 and
    // scanLines 30 it is 50; drawing the full image from ySrc 0 then fills destination rows 50 to
    // 79.
    const long long offset = (long long)fullHeight - startScan - scanLines;
    const long long heldFirst = (h.biHeight < 0 ? (long long)startScan : offset) - srcTopFull;
    // Past 28 bits of rows or columns nothing lies on a device, and the sums with the device
    // point stay within an int.
    constexpr int kDeviceSpan = 1 << 28;
    sw = std::min(sw, kDeviceSpan);
    const int shown = std::clamp(sh, 0, kDeviceSpan);
    const int jFirst = int(std::clamp<long long>(heldFirst, 0, shown));
    // The lower limit is jFirst, so a band that misses the destination gives an empty run and not
    // a negative one.
    const int jEnd = int(std::clamp<long long>(heldFirst + scanLines, jFirst, shown));
    QPoint p = devicePoint(*dc, x, y);
    Surface* page = dc->surface();
    // Bits straight onto a 1-bit page, unless the page halftones one of the two colours.
    auto halftonesColour = [&](std::size_t i) {
        return page && page->halftone && i < rows.colors.size() &&
               page->halftone->halftoned(rows.colors[i]);
    };
    if (page && page->mono() && h.biBitCount == 1 && sw > 0 && sh > 0 && !halftonesColour(0) &&
        !halftonesColour(1)) {
        // The held rows are one run of destination rows.
        const auto* base = static_cast<const BYTE*>(bits);
        const std::size_t stride = std::size_t(DIBRowBytes(std::uint64_t(h.biWidth), 1));
        monoDibToMonoPage(
            *dc, *page, p, sw, jFirst, jEnd, xSrc, rows,
            [&](int j) {
                int partRow = int(j - heldFirst);
                // Here the raw bits are addressed without the row function, so the bottom-up flip
                // within the band is done by hand.
                int stored = h.biHeight < 0 ? partRow : int(scanLines) - 1 - partRow;
                return base + stride * std::size_t(stored);
            },
            int(stride));
        return int(scanLines);
    }
    // Only the part that can be seen of the rows the bits hold is worked out: a page far larger
    // than the window costs what the window shows.
    Surface* s = dc->surface();
    if (!s || sw <= 0 || sh <= 0) {
        return s ? int(scanLines) : 0;
    }
    const QRect held(p.x(), p.y() + jFirst, sw, jEnd - jFirst);
    const QRect seen = seenPart(*dc, held);
    if (seen.isEmpty()) {
        return int(scanLines);
    }
    PixelBlock block;
    block.width = seen.width();
    block.height = seen.height();
    block.bpp = rows.bpp;
    block.colors = rows.colors;
    // The buffer may come back with old contents, so assign below sets both its size and every
    // pixel.
    block.px = takeScratch(0); // a page-sized picture reuses the last one's memory
    block.px.assign(static_cast<size_t>(seen.width()) * size_t(seen.height()), 0);
    // The row function writes a full source row, so the line is as wide as the DIB and not as the
    // visible part.
    std::vector<std::uint32_t> line(static_cast<size_t>(rows.width));
    for (int k = 0; k < seen.height(); ++k) {
        const int j = seen.top() - p.y() + k;
        int partRow = int(j - heldFirst);
        rows.row(partRow, line.data());
        std::uint32_t* out = block.px.data() + size_t(k) * size_t(seen.width());
        for (int i = 0; i < seen.width(); ++i) {
            // Columns left or right of the source take value 0: the first table colour, or black
            // for deep formats.
            long long sx = (long long)xSrc + seen.left() - p.x() + i;
            out[i] = sx >= 0 && sx < rows.width ? line[size_t(sx)] : 0;
        }
    }
    return combine(*dc, seen, &block, 0xCC) ? int(scanLines) : 0;
}

// Copies a bitmap's rows out as a DIB and rewrites the caller's header to match what is delivered.
// A bit count of 0 just asks for the format, and null bits ask for the header and colour table.
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scanLines, LPVOID bits,
              BITMAPINFO* info, UINT usage) {
    auto* b = objectAs<BitmapObject>(bitmap, Kind::Bitmap);
    if (!b || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Surface& s = b->surface;
    s.pull();
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biBitCount == 0) { // a query of the bitmap's format
        h.biWidth = s.width();
        h.biHeight = s.height();
        h.biPlanes = 1;
        h.biBitCount = WORD(s.bpp == 1 ? 1 : 32);
        h.biCompression = BI_RGB;
        h.biSizeImage = DWORD(((s.width() * h.biBitCount + 31) / 32) * 4 * s.height());
        h.biClrUsed = 0;
        return 1;
    }
    int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (h.biWidth != s.width()) {
        h.biWidth = s.width();
    }
    bool topDown = h.biHeight < 0;
    int height = s.height();
    // The sign the caller passed selects the row order and is kept; the size itself is replaced by
    // the bitmap's.
    h.biHeight = topDown ? -height : height;
    h.biPlanes = 1;
    h.biCompression = BI_RGB;
    int stride = ((s.width() * bpp + 31) / 32) * 4;
    h.biSizeImage = DWORD(stride * height);
    // The colour table: the bitmap's own for matching depths, else a standard one.
    std::vector<QRgb> table;
    if (bpp <= 8) {
        if (s.indexed() && s.bpp == bpp) {
            table = s.colors;
        } else if (bpp == 1) {
            table = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
        } else {
            // For 4 and 8 bits without a matching table, the leading entries of the halftone
            // palette serve, 16 or 256 of them.
            HPALETTE pal = CreateHalftonePalette(hdc);
            PALETTEENTRY e[256];
            UINT n = GetPaletteEntries(pal, 0, 256, e);
            DeleteObject(pal);
            for (UINT i = 0; i < n && table.size() < (1u << bpp); ++i) {
                table.push_back(qRgb(e[i].peRed, e[i].peGreen, e[i].peBlue));
            }
        }
        // The table is filled up with black to its full size, and with DIB_RGB_COLORS all of it is
        // written, so the caller's info needs room for 2, 16 or 256 entries.
        table.resize(static_cast<size_t>(1) << bpp, qRgb(0, 0, 0));
        if (usage == DIB_RGB_COLORS) {
            for (size_t i = 0; i < table.size(); ++i) {
                info->bmiColors[i] = {BYTE(qBlue(table[i])), BYTE(qGreen(table[i])),
                                      BYTE(qRed(table[i])), 0};
            }
        }
        h.biClrUsed = 0;
    }
    if (!bits) {
        return height;
    }
    Surface tmp;
    tmp.bpp = bpp <= 8 ? bpp : 32;
    tmp.colors = table;
    UINT done = 0;
    for (UINT k = 0; k < scanLines && startScan + k < UINT(height); ++k, ++done) {
        int bottomIndex = int(startScan + k);
        int y = height - 1 - bottomIndex; // image row (top-down)
        BYTE* dst = static_cast<BYTE*>(bits) + size_t(topDown ? bottomIndex : k) * size_t(stride);
        if (topDown) {
            dst = static_cast<BYTE*>(bits) + size_t(k) * size_t(stride);
            y = int(startScan + k);
        }
        // Clearing first matters: pixels below 8 bits are combined with OR, and the padding and
        // the fourth byte of 32-bit pixels are not written later.
        std::memset(dst, 0, size_t(stride));
        const auto* in = reinterpret_cast<const QRgb*>(s.image.constScanLine(y));
        for (int x = 0; x < s.width(); ++x) {
            if (bpp <= 8) {
                std::uint32_t i = tmp.indexOf(in[x]);
                int bit = x * bpp;
                // Packs from the high end of each byte: at 4 bits, x = 3 starts at bit 12, so it
                // goes into byte 1 with no shift, and x = 2 into the same byte shifted by 4.
                dst[bit / 8] |= BYTE(i << (8 - bpp - bit % 8));
            } else {
                BYTE* o = dst + x * (bpp / 8);
                o[0] = BYTE(qBlue(in[x]));
                o[1] = BYTE(qGreen(in[x]));
                o[2] = BYTE(qRed(in[x]));
            }
        }
    }
    return int(done);
}

// Writes DIB rows into a bitmap, converting each pixel to the nearest colour the surface has. The
// bits hold rows from startScan on; rows beyond the bitmap or the DIB's height are left out, and
// the result counts those written.
int SetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scanLines, const void* bits,
              const BITMAPINFO* info, UINT usage) {
    auto* b = objectAs<BitmapObject>(bitmap, Kind::Bitmap);
    if (!b || !bits || !dibInfoValid(info)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Surface& s = b->surface;
    s.pull();
    RowSource rows = dibRows(info, bits, usage, dcOf(hdc));
    int height = s.height();
    std::vector<std::uint32_t> line(static_cast<size_t>(rows.width));
    UINT done = 0;
    bool bottomUp = info->bmiHeader.biHeight > 0;
    for (UINT k = 0; k < scanLines && int(k) < rows.height; ++k) {
        int bottomIndex = int(startScan + k);
        if (bottomIndex >= height) {
            break;
        }
        int y = bottomUp ? height - 1 - bottomIndex : bottomIndex;
        // The row function counts from the top, so for a bottom-up DIB this index undoes its flip
        // and reads stored row k.
        rows.row(bottomUp ? rows.height - 1 - int(k) : int(k), line.data());
        auto* out = reinterpret_cast<QRgb*>(s.image.scanLine(y));
        // A DIB narrower than the bitmap leaves the remaining columns as they were, which is one
        // reason the surface is pulled first.
        for (int x = 0; x < s.width() && x < rows.width; ++x) {
            QRgb c = rows.bpp <= 8 ? rows.colors[line[size_t(x)]] : line[size_t(x)];
            out[x] = s.nearest(c);
        }
        ++done;
    }
    s.push();
    return int(done);
}
