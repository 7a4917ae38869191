// Quarter and half turns, the negative and the ordered dither of CDIB.
#include "imaging/pictlib/dib.h"
#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/packed_dib.h"
#include "imaging/pictlib/zoom.h"

#include <cstring>

namespace orvia::pictlib {

namespace {

// Turns, inverts and dithers the bitmaps held by a CDIB. Rotate picks the one-bit or the general
// routine by depth; both go through the source from its top-left corner, ask target where a pixel
// lands and write it to a newly allocated DIB, which then replaces m_pDIB. Invert changes m_pDIB
// in place, while Dither works on the zoomed copy, m_pZoomDIB, and may replace it with a 24-bit
// one. Rotate also resets m_nShowState, so that a copy made before the turn is not drawn as
// current.
std::size_t rotateStride(const BITMAPINFOHEADER* d) {
    return std::size_t(DIBRowBytes(d->biWidth, d->biBitCount));
}
// Pixel rows by their distance from the top of the picture.
const BYTE* topRow(const BITMAPINFOHEADER* d, int y) {
    return DIBBitsAddress(d) + rotateStride(d) * std::size_t(d->biHeight - 1 - y);
}
BYTE* topRow(BITMAPINFOHEADER* d, int y) {
    return DIBBitsAddress(d) + rotateStride(d) * std::size_t(d->biHeight - 1 - y);
}

enum class Turn { Quarter, Half, ThreeQuarter };

// Where pixel (x, y) of a W x H picture goes, measured from the top-left corner.
void target(Turn t, int w, int h, int x, int y, int& nx, int& ny) {
    switch (t) {
    case Turn::Quarter:
        // Clockwise: the top-left corner goes to the top right. In a 4 x 3 picture pixel (1, 0)
        // lands at (2, 1) of a 3 x 4 one.
        nx = h - 1 - y;
        ny = x;
        break;
    case Turn::Half:
        nx = w - 1 - x;
        ny = h - 1 - y;
        break;
    case Turn::ThreeQuarter:
        // Counterclockwise: the top-left corner goes to the bottom left.
        nx = y;
        ny = w - 1 - x;
        break;
    }
}

BITMAPINFOHEADER* turnBilevel(const BITMAPINFOHEADER* dib, Turn t) {
    int w = dib->biWidth, h = dib->biHeight;
    bool quarter = t != Turn::Half;
    BITMAPINFOHEADER* out = NewPackedDIB(quarter ? h : w, quarter ? w : h, 1, 2);
    if (out == nullptr) {
        return nullptr;
    }
    if (!quarter) {
        *out = *dib; // the half turn keeps the image's header
        // The new block was made with the plain header; a longer size copied from the source would
        // move the place where table and rows are looked for.
        out->biSize = sizeof(BITMAPINFOHEADER);
    }
    std::memcpy(DIBColorTable(out), DIBColorTable(dib), 2 * sizeof(RGBQUAD));
    for (int y = 0; y < h; ++y) {
        const BYTE* in = topRow(dib, y);
        for (int xb = 0; xb < (w + 7) / 8; ++xb) {
            BYTE b = in[xb];
            if (b == 0) {
                continue; // the target was cleared
            }
            // The second test leaves out the padding bits of the last byte, whose target would lie
            // outside the picture.
            for (int bit = 0; bit < 8 && xb * 8 + bit < w; ++bit) {
                if (b & (0x80 >> bit)) {
                    int nx, ny;
                    target(t, w, h, xb * 8 + bit, y, nx, ny);
                    // Pixels that share a target byte may come from different source rows, so each
                    // is ORed in: nx = 10 sets 0x20 in byte 1.
                    topRow(out, ny)[nx >> 3] |= BYTE(0x80 >> (nx & 7));
                }
            }
        }
    }
    return out;
}

BITMAPINFOHEADER* turnPixels(const BITMAPINFOHEADER* dib, Turn t) {
    int w = dib->biWidth, h = dib->biHeight, bits = dib->biBitCount;
    bool quarter = t != Turn::Half;
    int colours = bits <= 8 ? DIBColorCount(dib) : 0;
    BITMAPINFOHEADER* out = NewPackedDIB(quarter ? h : w, quarter ? w : h, bits, 0);
    if (out == nullptr) {
        return nullptr;
    }
    // Set before the table and rows of out are addressed, since those addresses are worked out
    // from the header alone.
    out->biClrUsed = dib->biClrUsed;
    std::memcpy(DIBColorTable(out), DIBColorTable(dib), std::size_t(colours) * sizeof(RGBQUAD));
    // Zero at 4 bits, where the loop moves nibbles instead; for the other depths Rotate lets
    // through it is 1, 2 or 3.
    int bpp = bits / 8;
    for (int y = 0; y < h; ++y) {
        const BYTE* in = topRow(dib, y);
        for (int x = 0; x < w; ++x) {
            int nx, ny;
            target(t, w, h, x, y, nx, ny);
            BYTE* o = topRow(out, ny);
            if (bits == 4) {
                int v = (in[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
                o[nx >> 1] |= BYTE((nx & 1) ? v : v << 4);
            } else {
                std::memcpy(o + nx * bpp, in + x * bpp, std::size_t(bpp));
            }
        }
    }
    return out;
}

} // namespace

BITMAPINFOHEADER* RotateBilevel90(const BITMAPINFOHEADER* dib) {
    return turnBilevel(dib, Turn::Quarter);
}
BITMAPINFOHEADER* RotateBilevel180(const BITMAPINFOHEADER* dib) {
    return turnBilevel(dib, Turn::Half);
}
BITMAPINFOHEADER* RotateBilevel270(const BITMAPINFOHEADER* dib) {
    return turnBilevel(dib, Turn::ThreeQuarter);
}
BITMAPINFOHEADER* RotateDIB90(const BITMAPINFOHEADER* dib) {
    return turnPixels(dib, Turn::Quarter);
}
BITMAPINFOHEADER* RotateDIB180(const BITMAPINFOHEADER* dib) {
    return turnPixels(dib, Turn::Half);
}
BITMAPINFOHEADER* RotateDIB270(const BITMAPINFOHEADER* dib) {
    return turnPixels(dib, Turn::ThreeQuarter);
}

} // namespace orvia::pictlib

using namespace orvia::pictlib;

// Type 1 turns 90 degrees clockwise, 2 turns 180 and 3 turns 270. The result is 1, or 0 with the
// image unchanged, as the old block is freed only once the turned one exists.
int CDIB::Rotate(int type) {
    if (type < 1 || type > 3) {
        return 0;
    }
    if (m_pDIB == nullptr) {
        setLastImageError(kErrorNoImage);
        return 0;
    }
    int bits = m_pDIB->biBitCount;
    BITMAPINFOHEADER* turned = nullptr;
    if (bits == 1 && DIBColorCount(m_pDIB) == 2) {
        turned = type == 1   ? RotateBilevel90(m_pDIB)
                 : type == 2 ? RotateBilevel180(m_pDIB)
                             : RotateBilevel270(m_pDIB);
    } else if (bits == 4 || bits == 8 || bits == 16 || bits == 24) {
        turned = type == 1   ? RotateDIB90(m_pDIB)
                 : type == 2 ? RotateDIB180(m_pDIB)
                             : RotateDIB270(m_pDIB);
    } else {
        return 0; // no routine turns other depths
    }
    if (turned == nullptr) {
        return 0;
    }
    FreeDIBBlock(m_pDIB);
    m_pDIB = turned;
    m_sizeDIB = CSize(turned->biWidth, turned->biHeight);
    if (type != 2) {
        // A page of 200 x 100 dots per inch has 100 x 200 after a quarter turn; without the swap
        // the fit methods would distort it.
        std::swap(m_resDIB.x, m_resDIB.y);
    }
    // State 0 makes the next ShowDIB call SetZoom, which settles the size again from the turned
    // image.
    m_nShowState = 0;
    return 1;
}

int CDIB::Invert() {
    if (m_pDIB == nullptr) {
        setLastImageError(kErrorNoImage);
        return 0;
    }
    int colours = m_pDIB->biBitCount <= 8 ? DIBColorCount(m_pDIB) : int(m_pDIB->biClrUsed);
    if (colours > 0) {
        // With a colour table only its entries change; the pixels keep their indices.
        RGBQUAD* t = DIBColorTable(m_pDIB);
        for (int i = 0; i < colours; ++i) {
            t[i] = {BYTE(255 - t[i].rgbBlue), BYTE(255 - t[i].rgbGreen), BYTE(255 - t[i].rgbRed),
                    0};
        }
        return 1;
    }
    std::size_t bytes = std::size_t(DIBRowBytes(m_pDIB->biWidth, m_pDIB->biBitCount)) *
                        std::size_t(m_pDIB->biHeight);
    BYTE* p = DIBBitsAddress(m_pDIB);
    for (std::size_t i = 0; i + 4 <= bytes; i += 4) { // whole 32-bit words, as rows are padded to 4
        std::uint32_t v;
        std::memcpy(&v, p + i, 4);
        v = ~v;
        std::memcpy(p + i, &v, 4);
    }
    return 1;
}

int CDIB::Dither() {
    if (m_pZoomDIB == nullptr) {
        setLastImageError(kErrorNoImage);
        return 0;
    }
    int bits = m_pZoomDIB->biBitCount;
    if (bits != 8 && bits != 24) {
        return 0;
    }
    int w = m_pZoomDIB->biWidth, h = m_pZoomDIB->biHeight;
    if (bits == 8) {
        // A dithered component may have no matching entry in the table, so indices are first
        // widened to 24-bit colour.
        BITMAPINFOHEADER* wide = NewPackedDIB(w, h, 24, 0);
        if (wide == nullptr) {
            return 0;
        }
        const RGBQUAD* t = DIBColorTable(m_pZoomDIB);
        std::size_t inStride = std::size_t(DIBRowBytes(w, 8)),
                    outStride = std::size_t(DIBRowBytes(w, 24));
        for (int r = 0; r < h; ++r) {
            const BYTE* in = DIBBitsAddress(m_pZoomDIB) + inStride * std::size_t(r);
            BYTE* out = DIBBitsAddress(wide) + outStride * std::size_t(r);
            for (int x = 0; x < w; ++x) {
                const RGBQUAD& c = t[in[x]];
                out[3 * x] = c.rgbBlue;
                out[3 * x + 1] = c.rgbGreen;
                out[3 * x + 2] = c.rgbRed;
            }
        }
        // The table pointer t leads into this block, so it can be freed only after the last
        // lookup.
        FreeDIBBlock(m_pZoomDIB);
        m_pZoomDIB = wide;
    }
    std::size_t stride = std::size_t(DIBRowBytes(w, 24));
    for (int r = 0; r < h; ++r) { // rows from the bottom, as they lie in memory
        BYTE* row = DIBBitsAddress(m_pZoomDIB) + stride * std::size_t(r);
        for (int x = 0; x < w; ++x) {
            // The threshold is chosen by the pixel's position, and one value serves its three
            // components.
            int t = DitherThreshold(r, x);
            for (int c = 0; c < 3; ++c) {
                row[3 * x + c] = DitherByte(row[3 * x + c], t);
            }
        }
    }
    return 1;
}
