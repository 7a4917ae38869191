// Bitmaps and their surfaces: device-dependent bitmaps (monochrome or the screen's colour),
// DIB sections whose bits the program writes directly, and conversion between the two.
#include "platform/base/errors.h"
#include "platform/gdi/internal.h"

#include <algorithm>
#include <cstring>

namespace orvia::gdi {

// Prepares a 32-bit image whatever depth is asked for: bpp and colors only record how pixels are
// to be interpreted, so an indexed surface still holds full colours. The pixel count is multiplied
// as long long because two permitted sides could overflow an int. On false, s must not be used as
// a surface.
bool makeSurface(Surface& s, int width, int height, int bpp, const std::vector<QRgb>& colors) {
    if (width <= 0 || height <= 0 || width > kLargestBitmapSide || height > kLargestBitmapSide ||
        (long long)width * height > kLargestBitmapPixels) {
        return false;
    }
    s.image = QImage(width, height, QImage::Format_RGB32);
    if (s.image.isNull()) {
        return false;
    }
    s.bpp = bpp;
    s.colors = colors;
    // A 1-bit surface needs two entries, since bits 0 and 1 index the table directly; a shorter
    // list, including an empty one, becomes black then white.
    if (bpp == 1 && s.colors.size() < 2) {
        s.colors = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    }
    s.image.fill(s.indexed() ? s.colors[0] : qRgb(0, 0, 0));
    return true;
}

// Makes a real one-bit-per-pixel image, unlike makeSurface, which spends 32 bits even on a 1-bit
// bitmap. Only the sides are limited here, not the pixel count.
bool makeMonoSurface(Surface& s, int width, int height) {
    if (width <= 0 || height <= 0 || width > kLargestBitmapSide || height > kLargestBitmapSide) {
        return false;
    }
    s.image = QImage(width, height, QImage::Format_Mono);
    if (s.image.isNull()) {
        return false;
    }
    s.bpp = 1;
    s.colors = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    s.image.setColorTable({s.colors[0], s.colors[1]});
    // The fill value is a colour index, so the page starts white, where a default 1-bit surface
    // from makeSurface starts black.
    s.image.fill(1);
    return true;
}

// Gives colours for either storage form, looking up bits in the table for a mono image. Nothing is
// clipped: y and x to x + count - 1 must lie inside the surface, and out must hold count entries.
void Surface::readRow(int y, int x, int count, QRgb* out) const {
    if (mono()) {
        const uchar* row = image.constScanLine(y);
        for (int i = 0; i < count; ++i) {
            out[i] = colors[monoBit(row, x + i)];
        }
        return;
    }
    const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y)) + x;
    std::copy(in, in + count, out);
}

void Surface::writeRow(int y, int x, int count, const QRgb* in) {
    if (mono()) {
        uchar* row = image.scanLine(y);
        for (int i = 0; i < count; ++i) {
            setMonoBit(row, x + i, indexOf(in[i]));
        }
        return;
    }
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y)) + x;
    for (int i = 0; i < count; ++i) {
        // Format_RGB32 expects the top byte to be 0xFF, so it is set whatever the input carried
        // there.
        out[i] = nearest(in[i]) | 0xFF000000u;
    }
}

// Finds the table entry with the smallest squared RGB distance, ignoring alpha. With black and
// white, 0x808080 is 3*128*128 = 49152 from black and 3*127*127 = 48387 from white, so it gives 1.
// An exact match ends the search; duplicates and ties go to the lowest index, and an empty table
// gives 0.
std::uint32_t Surface::indexOf(QRgb c) const {
    c &= 0xFFFFFF;
    std::uint32_t best = 0;
    int bestD = 1 << 30;
    for (std::uint32_t i = 0; i < colors.size(); ++i) {
        QRgb e = colors[i];
        if ((e & 0xFFFFFF) == c) {
            return i;
        }
        int dr = qRed(e) - qRed(c), dg = qGreen(e) - qGreen(c), db = qBlue(e) - qBlue(c);
        int d = dr * dr + dg * dg + db * db;
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

// Bytes in a DIB row, rounded up to a multiple of four: 5 pixels at 24 bits are 15 bytes, and (120
// + 31) / 32 * 4 gives 16.
static int dibStride(int width, int bpp) {
    return ((width * bpp + 31) / 32) * 4;
}

// Refreshes the image from the DIB bits, which the program can change at any time through its
// pointer. Call it before reading the image; push carries drawing the other way. Without DIB bits
// both do nothing.
void Surface::pull() {
    if (!isDib()) {
        return;
    }
    const auto* info = reinterpret_cast<const BITMAPINFO*>(dibInfo.data());
    // The stored table always holds RGB entries, since CreateDIBSection resolved the caller's
    // usage when it built the record, so no DC is needed here.
    RowSource rows = dibRows(info, dibBits.get(), DIB_RGB_COLORS, nullptr);
    std::vector<std::uint32_t> line(static_cast<size_t>(rows.width));
    for (int y = 0; y < rows.height; ++y) {
        rows.row(y, line.data());
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < rows.width; ++x) {
            out[x] = indexed() ? colors[line[x]] : (line[x] | 0xFF000000u);
        }
    }
}

void Surface::push() {
    if (!isDib()) {
        return;
    }
    const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(dibInfo.data());
    int w = image.width(), ht = image.height();
    int stride = dibStride(w, bpp);
    // A positive height stores the bottom row first: with 10 rows, image row 0 goes to stored row
    // 9. A negative height keeps the image's order.
    bool bottomUp = h->biHeight > 0;
    for (int y = 0; y < ht; ++y) {
        BYTE* dst = dibBits.get() + size_t(bottomUp ? ht - 1 - y : y) * stride;
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        switch (bpp) {
        case 1:
        case 4:
        case 8: {
            // The indexes below are ORed into place, so old bits must be cleared first.
            std::memset(dst, 0, size_t(stride));
            for (int x = 0; x < w; ++x) {
                std::uint32_t i = indexOf(in[x]);
                int bit = x * bpp;
                // The leftmost pixel takes the highest bits. At 4 bits, x = 0 shifts by 4 into the
                // high half of byte 0, and x = 1 has bit = 4, shifts by 0 and fills the low half.
                dst[bit / 8] |= BYTE(i << (8 - bpp - bit % 8));
            }
            break;
        }
        case 16:
            for (int x = 0; x < w; ++x) {
                WORD v = WORD(((qRed(in[x]) >> 3) << 10) | ((qGreen(in[x]) >> 3) << 5) |
                              (qBlue(in[x]) >> 3));
                dst[2 * x] = BYTE(v);
                dst[2 * x + 1] = BYTE(v >> 8);
            }
            break;
        case 24:
            for (int x = 0; x < w; ++x) {
                dst[3 * x] = BYTE(qBlue(in[x]));
                dst[3 * x + 1] = BYTE(qGreen(in[x]));
                dst[3 * x + 2] = BYTE(qRed(in[x]));
            }
            break;
        default:
            for (int x = 0; x < w; ++x) {
                dst[4 * x] = BYTE(qBlue(in[x]));
                dst[4 * x + 1] = BYTE(qGreen(in[x]));
                dst[4 * x + 2] = BYTE(qRed(in[x]));
                dst[4 * x + 3] = 0;
            }
        }
    }
}

// Wraps the surface as a row reader for stretchBlock. The callbacks keep a pointer to s and read
// its image when called, so s must outlive the result, and a DIB section must be pulled
// beforehand.
RowSource surfaceRows(Surface& s, COLORREF bkColor) {
    RowSource r;
    r.width = s.width();
    r.height = s.height();
    // Rows of a surface without indexes come out as 0xRRGGBB values, so the depth given is 32 even
    // for a 16- or 24-bit DIB section.
    r.bpp = s.indexed() ? s.bpp : 32;
    r.colors = s.colors;
    r.bkColor = bkColor;
    // Marks 1-bit bitmaps that take the target DC's text and background colours in blockToDest; a
    // 1-bit DIB section is converted through its own table instead.
    r.monoBitmap = s.bpp == 1 && !s.isDib();
    Surface* sp = &s;
    r.row = [sp](int y, std::uint32_t* out) {
        int w = sp->width();
        if (sp->mono()) {
            const uchar* bits = sp->image.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                out[x] = monoBit(bits, x);
            }
            return;
        }
        const auto* in = reinterpret_cast<const QRgb*>(sp->image.constScanLine(y));
        if (!sp->indexed()) {
            for (int x = 0; x < w; ++x) {
                out[x] = in[x] & 0xFFFFFF;
            }
            return;
        }
        // Neighbouring pixels often share a colour, so the last search is reused. The have flag
        // forces a search for the first pixel, as the starting value of lastC is not a real
        // answer.
        QRgb lastC = 0;
        std::uint32_t lastI = 0;
        bool have = false;
        for (int x = 0; x < w; ++x) {
            if (!have || in[x] != lastC) {
                lastC = in[x];
                lastI = sp->indexOf(in[x]);
                have = true;
            }
            out[x] = lastI;
        }
    };
    // Equal bytes give equal values; the unused bits at the end of a 1-bit row may differ and
    // only make the answer a cautious false.
    r.sameRows = [sp](int a, int b) {
        const int w = sp->width();
        // A row 10 pixels wide compares 2 bytes when mono and 40 bytes otherwise.
        const size_t bytes = sp->mono() ? size_t((w + 7) / 8) : size_t(w) * sizeof(QRgb);
        return std::memcmp(sp->image.constScanLine(a), sp->image.constScanLine(b), bytes) == 0;
    };
    return r;
}

} // namespace orvia::gdi

using namespace orvia::gdi;

// Ownership passes to the object table only on success; a failed surface is freed on return. A
// failed image allocation is reported as an invalid parameter too.
static HBITMAP newBitmap(int width, int height, int bpp, const std::vector<QRgb>& colors) {
    auto b = std::make_unique<BitmapObject>();
    if (!makeSurface(b->surface, width, height, bpp, colors)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return static_cast<HBITMAP>(addObject(std::move(b)));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (planes != 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Only two device-dependent forms exist: depths 0 and 1 give a 1-bit bitmap, and anything
    // deeper becomes 32-bit.
    int bpp = bitsPerPixel <= 1 ? 1 : 32;
    HBITMAP h = newBitmap(width, height, bpp, {});
    if (h && bits) {
        SetBitmapBits(h, DWORD(((width * bitsPerPixel + 15) / 16) * 2 * height), bits);
    }
    return h;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    DeviceContext* dc = dcOf(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // A memory DC with its first, monochrome bitmap makes monochrome bitmaps, as on Windows.
    int bpp = dc->kind == DcKind::Memory && dc->bitsPixel == 1 ? 1 : 32;
    // With no colours passed, makeSurface supplies black and white for the 1-bit case, and the new
    // bitmap starts black at either depth.
    return newBitmap(width, height, bpp, {});
}

// Builds the bits buffer, a normalised copy of the header and table, and the image, in that order,
// before pull ties them together. The pointer in bits is cleared first, so a failed call leaves it
// null. The section handle and offset are ignored: the memory is allocated here.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
    if (bits) {
        *bits = nullptr;
    }
    // Run-length data has no fixed row size, so it cannot serve as bits that are written in place.
    if (!dibInfoValid(info) || (info->bmiHeader.biCompression != BI_RGB &&
                                info->bmiHeader.biCompression != BI_BITFIELDS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    int bpp = h.biBitCount;
    int w = h.biWidth, ht = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    std::vector<QRgb> colors = dibColors(info, usage, dcOf(hdc));
    auto b = std::make_unique<BitmapObject>();
    if (!makeSurface(b->surface, w, ht, bpp <= 8 ? bpp : (bpp == 16 ? 16 : bpp), colors)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Pixels above 8 bits hold colours rather than indexes, so the surface keeps no table. The
    // local colors is untouched and still fills the stored record below.
    if (bpp > 8) {
        b->surface.bpp = bpp;
        b->surface.colors.clear();
    }
    size_t stride = size_t(dibStride(w, bpp));
    // The bits start zeroed, and nothrow turns a failed allocation into an error code instead of
    // an exception.
    b->surface.dibBits.reset(new (std::nothrow) BYTE[stride * size_t(ht)]());
    if (!b->surface.dibBits) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    size_t masks = h.biCompression == BI_BITFIELDS ? 3 : 0;
    // Three 4-byte masks, if present, sit between header and table: 256 colours without masks take
    // 40 + 1024 = 1064 bytes, masks alone 40 + 12 = 52.
    size_t infoBytes = sizeof(BITMAPINFOHEADER) + (colors.size() + masks) * sizeof(RGBQUAD);
    b->surface.dibInfo.assign(reinterpret_cast<const BYTE*>(info),
                              reinterpret_cast<const BYTE*>(info) + sizeof(BITMAPINFOHEADER));
    b->surface.dibInfo.resize(infoBytes);
    // Taken after the resize, which may move the buffer.
    auto* table = reinterpret_cast<RGBQUAD*>(b->surface.dibInfo.data() + sizeof(BITMAPINFOHEADER));
    if (masks) {
        std::memcpy(table, info->bmiColors, masks * sizeof(RGBQUAD));
    }
    for (size_t i = 0; i < colors.size(); ++i) {
        table[masks + i] = {BYTE(qBlue(colors[i])), BYTE(qGreen(colors[i])), BYTE(qRed(colors[i])),
                            0};
    }
    auto* hdr = reinterpret_cast<BITMAPINFOHEADER*>(b->surface.dibInfo.data());
    // Only the first 40 bytes of the caller's header were copied, so the size and colour count are
    // rewritten to describe this record. The sign of biHeight is kept, as push depends on it.
    hdr->biSize = sizeof(BITMAPINFOHEADER);
    hdr->biClrUsed = DWORD(colors.size());
    hdr->biSizeImage = DWORD(stride * size_t(ht));
    b->surface.pull();
    if (bits) {
        *bits = b->surface.dibBits.get();
    }
    // The address handed out belongs to the surface's dibBits. Moving the object into the table
    // does not move that buffer, but the caller must not free it.
    return static_cast<HBITMAP>(addObject(std::move(b)));
}

// The size and depth come from header, while info describes only the layout of the initial bits.
// Without CBM_INIT, bits or info the bitmap stays black. The result of SetDIBits is not checked,
// so a handle is returned even if no rows were copied.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
    if (!header || header->biWidth <= 0 || header->biHeight == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    int ht = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    HBITMAP h = newBitmap(header->biWidth, ht, header->biBitCount == 1 ? 1 : 32, {});
    if (h && (init & CBM_INIT) && bits && info) {
        SetDIBits(hdc, h, 0, UINT(ht), bits, info, usage);
    }
    return h;
}

// Device-dependent bits: 1-bit rows or 32-bit BGRX pixels, rows padded to 2 bytes.
LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits) {
    auto* b = objectAs<BitmapObject>(bitmap, Kind::Bitmap);
    if (!b || !bits) {
        return 0;
    }
    Surface& s = b->surface;
    // Picks up what the program wrote straight into a DIB section.
    s.pull();
    int bpp = s.bpp == 1 ? 1 : 32;
    // A 1-bit row of 17 pixels takes (17 + 15) / 16 * 2 = 4 bytes.
    LONG stride = ((s.width() * bpp + 15) / 16) * 2;
    LONG total = 0;
    auto* out = static_cast<BYTE*>(bits);
    // Only whole rows are copied: with a stride of 4, a size of 10 yields two rows and a result of
    // 8.
    for (int y = 0; y < s.height() && total + stride <= size; ++y, total += stride) {
        BYTE* row = out + total;
        // Clears the padding and the unused fourth byte of each pixel, and gives the 1-bit case
        // zeros to OR into.
        std::memset(row, 0, size_t(stride));
        const auto* in = reinterpret_cast<const QRgb*>(s.image.constScanLine(y));
        for (int x = 0; x < s.width(); ++x) {
            if (bpp == 1) {
                if (s.indexOf(in[x])) {
                    // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1.
                    row[x / 8] |= BYTE(0x80 >> (x % 8));
                }
            } else {
                row[4 * x] = BYTE(qBlue(in[x]));
                row[4 * x + 1] = BYTE(qGreen(in[x]));
                row[4 * x + 2] = BYTE(qRed(in[x]));
            }
        }
    }
    return total;
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits) {
    auto* b = objectAs<BitmapObject>(bitmap, Kind::Bitmap);
    if (!b || !bits) {
        return 0;
    }
    Surface& s = b->surface;
    int bpp = s.bpp == 1 ? 1 : 32;
    DWORD stride = DWORD(((s.width() * bpp + 15) / 16) * 2);
    DWORD total = 0;
    const auto* in = static_cast<const BYTE*>(bits);
    // Stops before a row that size does not fully cover, so a short buffer is not overrun and the
    // remaining image rows keep their pixels.
    for (int y = 0; y < s.height() && total + stride <= size; ++y, total += stride) {
        const BYTE* row = in + total;
        auto* out = reinterpret_cast<QRgb*>(s.image.scanLine(y));
        for (int x = 0; x < s.width(); ++x) {
            if (bpp == 1) {
                // Stores the table colour, not the bit, because the image holds colours even for a
                // 1-bit bitmap.
                out[x] = s.colors[(row[x / 8] >> (7 - x % 8)) & 1];
            } else {
                out[x] = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
            }
        }
    }
    // Copies the new pixels into a DIB section's own bits; otherwise the next pull would overwrite
    // them with the old ones.
    s.push();
    return LONG(total);
}
