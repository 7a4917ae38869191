// Page conversions and writers. The TIFF goes through the suite's image library, which takes
// a packed DIB; PNM is written here (three header lines and the samples).
#include "scan/twscan/page.h"

#include "imaging/pictlib/dib.h"
#include "platform/base/memory.h"
#include "platform/gdi/bitmap.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace orvia::twscan {
namespace {

// Converts packed bottom-up DIBs into a top-first page, and writes such a page out as PNM or TIFF.
// pageFromDib fills a Page whose rows carry no padding; writePnm and writeTiff step through it by
// rowBytes() and leave it unchanged. The DIB work in both directions relies on dibRow for the
// padded row size and on swapRedBlue for 24-bit colour. Black and white pages hold 1 for white, so
// both writers invert those bits.
DWORD dibRow(DWORD width, WORD bits) {
    // Rounds up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, so 8 words or 32 bytes,
    // where the page's own row has 30.
    return ((width * bits + 31) / 32) * 4;
}

// A 24-bit row between the DIB's blue-first order and the page's red-first one.
void swapRedBlue(BYTE* d, const BYTE* s, DWORD width) {
    // The swap is its own inverse, so reading and writing share it. The rows must not overlap: in
    // place, the first byte would be overwritten before it is read.
    for (DWORD x = 0; x < width; ++x) {
        d[3 * x] = s[3 * x + 2];
        d[3 * x + 1] = s[3 * x + 1];
        d[3 * x + 2] = s[3 * x];
    }
}

} // namespace

// The size fields are set before the last check, so the page counts only after a true result.
bool pageFromDib(const void* dib, size_t size, Page& page) {
    if (size < sizeof(BITMAPINFOHEADER)) {
        return false;
    }
    auto* h = static_cast<const BITMAPINFOHEADER*>(dib);
    // A negative height marks a top-down DIB; it is refused because the row loop below counts from
    // the bottom.
    if (h->biWidth <= 0 || h->biHeight <= 0 ||
        (h->biBitCount != 1 && h->biBitCount != 8 && h->biBitCount != 24)) {
        return false;
    }
    // A zero biClrUsed means a full table: 2 entries for 1 bit, 256 for 8 bits, none for 24.
    DWORD colours = h->biClrUsed ? h->biClrUsed : (h->biBitCount == 24 ? 0 : 1u << h->biBitCount);
    auto* palette = reinterpret_cast<const RGBQUAD*>(static_cast<const BYTE*>(dib) + h->biSize);
    const BYTE* bits = reinterpret_cast<const BYTE*>(palette + colours);
    page.width = DWORD(h->biWidth);
    page.height = DWORD(h->biHeight);
    page.bitsPerPixel = h->biBitCount;
    // Pixels per metre to whole dots per inch: 11811 * 0.0254 is 299.9994, which rounds to 300.
    page.xDpi = float(std::lround(h->biXPelsPerMeter * 0.0254));
    page.yDpi = float(std::lround(h->biYPelsPerMeter * 0.0254));
    DWORD src = dibRow(page.width, page.bitsPerPixel);
    if (size < size_t(bits - static_cast<const BYTE*>(dib)) + size_t(src) * page.height) {
        return false;
    }
    DWORD out = page.rowBytes();
    page.rows.assign(size_t(out) * page.height, 0);
    // Without two entries, or with equal reds, 1 is taken as black and the bits are inverted.
    bool oneIsWhite = h->biBitCount == 1 && colours >= 2 && palette[1].rgbRed > palette[0].rgbRed;
    for (DWORD y = 0; y < page.height; ++y) {
        const BYTE* s = bits + size_t(page.height - 1 - y) * src;
        BYTE* d = page.rows.data() + size_t(y) * out;
        if (page.bitsPerPixel == 24) {
            swapRedBlue(d, s, page.width);
        } else if (page.bitsPerPixel == 8) {
            // The palette's red alone becomes the grey sample.
            for (DWORD x = 0; x < page.width; ++x) {
                d[x] = palette[s[x]].rgbRed;
            }
        } else {
            // Copies the page's bytes without the DIB padding: 2 of 4 for a width of 10.
            for (DWORD i = 0; i < out; ++i) {
                d[i] = oneIsWhite ? s[i] : BYTE(~s[i]);
            }
        }
    }
    return true;
}

bool writePnm(const std::string& path, const Page& page) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!f) {
        return false;
    }
    const char* magic = page.bitsPerPixel == 1 ? "P4" : page.bitsPerPixel == 8 ? "P5" : "P6";
    if (page.bitsPerPixel == 1) {
        std::fprintf(f.get(), "%s\n%u %u\n", magic, page.width, page.height);
    } else {
        std::fprintf(f.get(), "%s\n%u %u\n255\n", magic, page.width, page.height);
    }
    DWORD row = page.rowBytes();
    std::vector<BYTE> line(row);
    for (DWORD y = 0; y < page.height; ++y) {
        const BYTE* s = page.rows.data() + size_t(y) * row;
        if (page.bitsPerPixel == 1) {
            for (DWORD i = 0; i < row; ++i) {
                line[i] = BYTE(~s[i]); // PBM: 1 is black
            }
            // Inverting also set the unused bits of the last byte. For a width of 10 the mask is
            // 0xC0, which keeps the two real pixels and clears the other six bits.
            if (page.width % 8) {
                line[row - 1] &= BYTE(0xFF << (8 - page.width % 8));
            }
            s = line.data();
        }
        if (std::fwrite(s, 1, row, f.get()) != row) {
            return false;
        }
    }
    return true;
}

bool writeTiff(const std::string& path, const Page& page) {
    DWORD colours = page.bitsPerPixel == 24 ? 0 : (1u << page.bitsPerPixel);
    DWORD row = dibRow(page.width, page.bitsPerPixel);
    // The zero fill also supplies the row padding, which the copy loop does not write.
    std::vector<BYTE> dib(40 + 4 * colours + size_t(row) * page.height, 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    h->biSize = 40;
    h->biWidth = LONG(page.width);
    h->biHeight = LONG(page.height);
    h->biPlanes = 1;
    h->biBitCount = page.bitsPerPixel;
    h->biCompression = BI_RGB;
    h->biSizeImage = row * page.height;
    h->biXPelsPerMeter = LONG(std::lround(page.xDpi / 0.0254));
    h->biYPelsPerMeter = LONG(std::lround(page.yDpi / 0.0254));
    h->biClrUsed = colours;
    auto* palette = reinterpret_cast<RGBQUAD*>(dib.data() + 40);
    for (DWORD i = 0; i < colours; ++i) {
        // With two colours, entry 0 is white and entry 1 black, to agree with the inverted bits
        // below.
        BYTE v = colours == 2 ? BYTE(i ? 0 : 255) : BYTE(i);
        palette[i] = {v, v, v, 0};
    }
    BYTE* bits = dib.data() + 40 + 4 * colours;
    DWORD src = page.rowBytes();
    for (DWORD y = 0; y < page.height; ++y) {
        const BYTE* s = page.rows.data() + size_t(y) * src;
        BYTE* d = bits + size_t(page.height - 1 - y) * row;
        if (page.bitsPerPixel == 24) {
            swapRedBlue(d, s, page.width);
        } else if (page.bitsPerPixel == 1) {
            // The image library's bilevel pages have 1 for black.
            for (DWORD i = 0; i < src; ++i) {
                d[i] = BYTE(~s[i]);
            }
        } else {
            std::memcpy(d, s, src);
        }
    }
    std::error_code ec;
    std::filesystem::remove(path, ec); // the library appends pages to an existing file
    CDIB image;
    RESOLUTION resolution{LONG(std::lround(page.xDpi)), LONG(std::lround(page.yDpi)), 2};
    return image.SetDIBObject(h, resolution) && image.StoreDIBObject(path.c_str());
}

} // namespace orvia::twscan
