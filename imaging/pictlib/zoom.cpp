// Reductions and enlargements of packed DIBs for the zoomed copy of CDIB. Rows of the spreading
// routines count from the bottom row (the first in memory); the averages work from the top.
#include "imaging/pictlib/zoom.h"

#include "imaging/pictlib/gray_block.h"
#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/packed_dib.h"

#include <cstring>

namespace orvia::pictlib {

namespace {

// Thresholds run from 2 to 49, inside the 0 to 50 that a remainder by 51 can take. So in
// DitherByte a remainder of 0 never rounds up and one of 50 always does.
const int kDither[4][4] = {{2, 27, 8, 33}, {40, 15, 46, 21}, {11, 36, 5, 30}, {49, 24, 43, 18}};

// The step between rows in memory, taken as size_t so that the row products in rowAt are not
// computed in int.
std::size_t strideOf(const BITMAPINFOHEADER* d) {
    return std::size_t(DIBRowBytes(d->biWidth, d->biBitCount));
}
// Row r counted from the bottom (memory order).
const BYTE* rowAt(const BITMAPINFOHEADER* d, int r) {
    return DIBBitsAddress(d) + strideOf(d) * std::size_t(r);
}
BYTE* rowAt(BITMAPINFOHEADER* d, int r) {
    return DIBBitsAddress(d) + strideOf(d) * std::size_t(r);
}
// The leftmost pixel sits in the top bit: x 10 is byte 1, shifted right by 5.
int bitAt(const BYTE* row, int x) {
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}
// Can only turn a bit on, so the row must hold zeros wherever a 0 is meant.
void setBit(BYTE* row, int x) {
    row[x >> 3] |= BYTE(0x80 >> (x & 7));
}
// Value of pixel x in a row of 1, 4 or 8 bits (an index), or offset for wider pixels.
int indexAt(const BYTE* row, int x, int bits) {
    switch (bits) {
    case 1:
        return bitAt(row, x);
    case 4:
        // The even pixel is the high half of the byte: x 5 reads the low half of byte 2.
        return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
    default:
        return row[x];
    }
}
// Writes one pixel and keeps its neighbours in the same byte. Unlike setBit it also clears, so the
// row's earlier content does not matter for the pixels written.
void setIndex(BYTE* row, int x, int bits, int v) {
    switch (bits) {
    case 1:
        if (v & 1) {
            setBit(row, x);
        } else {
            row[x >> 3] &= BYTE(~(0x80 >> (x & 7)));
        }
        break;
    case 4:
        row[x >> 1] = BYTE((x & 1) ? (row[x >> 1] & 0xF0) | (v & 15)
                                   : (row[x >> 1] & 0x0F) | ((v & 15) << 4));
        break;
    default:
        row[x] = BYTE(v);
    }
}

// Which pixel value is dark: entry 0 is dark when its first byte (blue) is 0.
int darkValue(const BITMAPINFOHEADER* dib) {
    return DIBColorTable(dib)[0].rgbBlue == 0 ? 0 : 1;
}

// Fits the 1 bits of reduceBilevelOr, which stand for dark whatever the source's own table says.
void whiteBlackTable(BITMAPINFOHEADER* out) {
    RGBQUAD* t = DIBColorTable(out);
    t[0] = {255, 255, 255, 0};
    t[1] = {0, 0, 0, 0};
}

// Both images must have room for this many entries; nothing is checked here.
void copyTable(const BITMAPINFOHEADER* from, BITMAPINFOHEADER* to, int entries) {
    std::memcpy(DIBColorTable(to), DIBColorTable(from), std::size_t(entries) * sizeof(RGBQUAD));
}

// Start of each span.
std::vector<int> startsOf(const std::vector<int>& spans) {
    // A running sum: spans 3, 2, 3, 2 start at 0, 3, 5, 8.
    std::vector<int> s(spans.size());
    int at = 0;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        s[i] = at;
        at += spans[i];
    }
    return s;
}

// The bilevel reductions share their walk: each output pixel looks at a block.
template <class Pixel>
BITMAPINFOHEADER* reduceBlocks(const BITMAPINFOHEADER* dib, int width, int height, int scale,
                               int outBits, Pixel pixel) {
    // The spans add up to the source size exactly, so a block given by start and span never
    // reaches past the last row or column.
    std::vector<int> cols = SpreadSpans(dib->biWidth, width, scale);
    std::vector<int> rows = SpreadSpans(dib->biHeight, height, scale);
    std::vector<int> colStart = startsOf(cols), rowStart = startsOf(rows);
    BITMAPINFOHEADER* out = NewPackedDIB(width, height, outBits, outBits == 1 ? 2 : 256);
    if (out == nullptr) {
        return nullptr;
    }
    for (int k = 0; k < height; ++k) {
        BYTE* o = rowAt(out, k);
        for (int i = 0; i < width; ++i) {
            int v = pixel(rowStart[std::size_t(k)], rows[std::size_t(k)], colStart[std::size_t(i)],
                          cols[std::size_t(i)]);
            // Only 1 bits are written for a bilevel result, so the new image's rows have to start
            // as zeros.
            if (outBits == 1) {
                if (v) {
                    setBit(o, i);
                }
            } else {
                o[i] = BYTE(v);
            }
        }
    }
    return out;
}

} // namespace

std::vector<int> SpreadSpans(int total, int slots, int scale) {
    std::vector<int> spans(std::size_t(slots > 0 ? slots : 0), 0);
    if (slots <= 0) {
        return spans;
    }
    int q = total / slots, r = total % slots;
    for (auto& s : spans) {
        s = q;
    }
    if (r > 0) {
        // The distance between extras in units of 1/scale slot; long long keeps the product from
        // overflowing. For 10 pixels in 4 slots at scale 100, q is 2, r is 2 and the step is 200,
        // so slots 0 and 2 get the extras: 3, 2, 3, 2.
        long long step = (long long)slots * scale / r;
        long long counter = 0;
        int extras = r;
        for (int k = 0; k < slots && extras > 0; ++k) {
            if ((long long)k * scale >= counter) {
                ++spans[std::size_t(k)];
                --extras;
                counter += step;
            }
        }
        // Rounding of the step can leave an extra over; it goes to the last slots.
        for (int k = slots - 1; extras > 0 && k >= 0; --k, --extras) {
            ++spans[std::size_t(k)];
        }
    }
    return spans;
}

// Keeps one pixel per block, the first in memory order. Its bit is copied as it stands, so the
// source's colour table must come along to keep its meaning.
BITMAPINFOHEADER* ReduceBilevelSample(const BITMAPINFOHEADER* dib, int width, int height) {
    BITMAPINFOHEADER* out = reduceBlocks(dib, width, height, 256, 1, [&](int r0, int, int c0, int) {
        return bitAt(rowAt(dib, r0), c0);
    });
    if (out) {
        copyTable(dib, out, 2);
    }
    return out;
}

namespace {

// 1 for a block with a dark dot in its first row (or, with wholeBlock, in any of its rows).
BITMAPINFOHEADER* reduceBilevelOr(const BITMAPINFOHEADER* dib, int width, int height,
                                  bool wholeBlock) {
    // The source may hold dark as 0 or as 1. Comparing with this value serves both, and the result
    // is in one fixed form: 1 for dark, with a white and black table.
    int dark = darkValue(dib);
    BITMAPINFOHEADER* out =
        reduceBlocks(dib, width, height, 100, 1, [&](int r0, int rn, int c0, int cn) {
            const int rowsLooked = wholeBlock ? rn : 1;
            for (int y = r0; y < r0 + rowsLooked; ++y) {
                const BYTE* row = rowAt(dib, y);
                for (int x = c0; x < c0 + cn; ++x) {
                    // One dark dot settles the block, so the rest of it is not read.
                    if (bitAt(row, x) == dark) {
                        return 1;
                    }
                }
            }
            return 0;
        });
    if (out) {
        whiteBlackTable(out);
    }
    return out;
}

} // namespace

// Looks at the first row of each block in memory order, so a thin horizontal line lying in another
// row of the block disappears.
BITMAPINFOHEADER* ReduceBilevelOrRow(const BITMAPINFOHEADER* dib, int width, int height) {
    return reduceBilevelOr(dib, width, height, false);
}

// Keeps a dark dot from anywhere in the block, so thin lines survive, at the price of reading
// every row and of darker, thicker strokes.
BITMAPINFOHEADER* ReduceBilevelOrBlock(const BITMAPINFOHEADER* dib, int width, int height) {
    return reduceBilevelOr(dib, width, height, true);
}

BITMAPINFOHEADER* ReduceBilevelToGray(const BITMAPINFOHEADER* dib, int width, int height) {
    BITMAPINFOHEADER* out =
        reduceBlocks(dib, width, height, 256, 8, [&](int r0, int rn, int c0, int cn) {
            // Counts 1 bits, not dark ones; which of the two colours they stand for is settled
            // afterwards in the colour table.
            int c = 0;
            for (int y = r0; y < r0 + rn; ++y) {
                const BYTE* row = rowAt(dib, y);
                for (int x = c0; x < c0 + cn; ++x) {
                    c += bitAt(row, x);
                }
            }
            return int(blockGrayLevel(std::uint32_t(rn * cn), std::uint32_t(c)));
        });
    if (out) {
        // Turning the table round spares a second pass over the pixels: level 0 shows as black
        // when entry 0 of the source is light, and as white when it is dark.
        bool rising = DIBColorTable(dib)[0].rgbBlue != 0;
        RGBQUAD* t = DIBColorTable(out);
        for (int i = 0; i < 256; ++i) {
            BYTE g = BYTE(rising ? i : 255 - i);
            t[i] = {g, g, g, 0};
        }
    }
    return out;
}

// Modes 0 to 2 give a 1-bit image and mode 3 an 8-bit one with 256 grays, so a caller has to take
// the depth from the result.
BITMAPINFOHEADER* ReduceBilevel(const BITMAPINFOHEADER* dib, int width, int height, int mode) {
    switch (mode) {
    case 0:
        return ReduceBilevelSample(dib, width, height);
    case 1:
        return ReduceBilevelOrRow(dib, width, height);
    case 2:
        return ReduceBilevelOrBlock(dib, width, height);
    case 3:
        return ReduceBilevelToGray(dib, width, height);
    default:
        return nullptr;
    }
}

namespace {

// Spans of the averaging reductions: q or q + 1 source pixels by a running fraction.
std::vector<int> averageSpans(int source, int target) {
    // The list can end before target entries when the source runs out, so callers go by its size.
    std::vector<int> spans;
    int q = source / target;
    float f = float(source) / float(target) - float(q);
    float acc = 0;
    int left = source;
    for (int i = 0; i < target && left > 0; ++i) {
        int span = q;
        // The fraction is tested before this round's share is added, so the extras come later than
        // in SpreadSpans: 10 pixels over 4 give q 2 and f 0.5, hence spans 2, 2, 3, 2.
        if (acc >= 1.0f) {
            ++span;
            acc -= 1.0f;
        }
        // Keeps the float arithmetic from claiming more pixels than are left, which would make the
        // averages read outside the image.
        span = std::min(span, left);
        spans.push_back(span);
        left -= span;
        acc += f;
    }
    return spans;
}

} // namespace

BITMAPINFOHEADER* ReduceDIB(const BITMAPINFOHEADER* dib, int width, int height) {
    int bits = dib->biBitCount;
    int colours = bits <= 8 ? DIBColorCount(dib) : 0;
    BITMAPINFOHEADER* out = NewPackedDIB(width, height, bits, colours);
    if (out == nullptr) {
        return nullptr;
    }
    if (colours) {
        copyTable(dib, out, colours);
    }
    int srcH = dib->biHeight;
    // Averaging indexes gives a fitting colour only when neighbouring indexes are neighbouring
    // grays. Images with other palettes are sampled instead, which keeps to indexes the source
    // really uses.
    bool gray = bits == 8 && IsGrayPalette256(dib);
    if (bits == 24 || gray) {
        int bpp = bits / 8;
        std::vector<int> rows = averageSpans(srcH, height),
                         cols = averageSpans(dib->biWidth, width);
        int sy = 0; // from the top
        for (std::size_t k = 0; k < rows.size(); ++k) {
            int sx = 0;
            // The averages count rows from the top while memory starts at the bottom, so with
            // height 100 output row 0 is memory row 99. The source rows are turned the same way
            // below.
            BYTE* o = rowAt(out, height - 1 - int(k));
            for (std::size_t i = 0; i < cols.size(); ++i) {
                // One sum per colour byte; 32 bits hold a block of about 16.8 million pixels at
                // 255 each.
                unsigned sum[3] = {0, 0, 0};
                for (int y = sy; y < sy + rows[k]; ++y) {
                    const BYTE* row = rowAt(dib, srcH - 1 - y);
                    for (int x = sx; x < sx + cols[i]; ++x) {
                        for (int c = 0; c < bpp; ++c) {
                            sum[c] += row[x * bpp + c];
                        }
                    }
                }
                // A span of 0 makes an empty block, which is written as 0 instead of dividing by
                // zero.
                unsigned n = unsigned(rows[k] * cols[i]);
                for (int c = 0; c < bpp; ++c) {
                    o[int(i) * bpp + c] = BYTE(n ? sum[c] / n : 0);
                }
                sx += cols[i];
            }
            sy += rows[k];
        }
        return out;
    }
    // Sampling: the first pixel of the column span in the first row of the row span.
    std::vector<int> cols = SpreadSpans(dib->biWidth, width, 100);
    // Rows are spread from the bottom here, so the remainder rows fall differently than in the
    // averages.
    std::vector<int> rows = SpreadSpans(srcH, height, 100);
    std::vector<int> colStart = startsOf(cols), rowStart = startsOf(rows);
    // This is 0 for a 4-bit image; it is used only for pixels of whole bytes, in the branch for
    // more than 8 bits.
    int bpp = bits / 8;
    for (int k = 0; k < height; ++k) {
        const BYTE* in = rowAt(dib, rowStart[std::size_t(k)]);
        BYTE* o = rowAt(out, k);
        for (int i = 0; i < width; ++i) {
            int x = colStart[std::size_t(i)];
            if (bits <= 8) {
                setIndex(o, i, bits, indexAt(in, x, bits));
            } else {
                std::memcpy(o + i * bpp, in + x * bpp, std::size_t(bpp));
            }
        }
    }
    return out;
}

namespace {

// Repeats each source pixel (row) its share of output pixels (rows).
BITMAPINFOHEADER* enlarge(const BITMAPINFOHEADER* dib, int width, int height, int tableEntries) {
    int bits = dib->biBitCount;
    // A 1-bit image has two table entries whatever the caller passes, and one above 8 bits has
    // none. The copy below must follow the same choice.
    BITMAPINFOHEADER* out =
        NewPackedDIB(width, height, bits, bits == 1 ? 2 : (bits <= 8 ? tableEntries : 0));
    if (out == nullptr) {
        return nullptr;
    }
    if (bits <= 8) {
        copyTable(dib, out, bits == 1 ? 2 : tableEntries);
    }
    // The roles are swapped against the reductions: output pixels are shared out among source
    // pixels, so a span says how often a source pixel repeats. Width 3 enlarged to 7 gives 3, 2,
    // 2.
    std::vector<int> cols = SpreadSpans(width, dib->biWidth, 100);
    std::vector<int> rows = SpreadSpans(height, dib->biHeight, 100);
    std::size_t stride = strideOf(out);
    int bpp = bits / 8;
    int outRow = 0;
    for (int r = 0; r < dib->biHeight && outRow < height; ++r) {
        // A source row without a share must not write, since the output row at this position
        // belongs to the next one.
        if (rows[std::size_t(r)] == 0) {
            continue;
        }
        const BYTE* in = rowAt(dib, r);
        BYTE* o = rowAt(out, outRow);
        int x = 0;
        for (int c = 0; c < dib->biWidth; ++c) {
            for (int n = 0; n < cols[std::size_t(c)]; ++n, ++x) {
                if (bits <= 8) {
                    setIndex(o, x, bits, indexAt(in, c, bits));
                } else {
                    std::memcpy(o + x * bpp, in + c * bpp, std::size_t(bpp));
                }
            }
        }
        // The finished row is copied whole for the rest of its share.
        for (int n = 1; n < rows[std::size_t(r)] && outRow + n < height; ++n) {
            std::memcpy(rowAt(out, outRow + n), o, stride);
        }
        // The shares add up to the height, so after the last source row every output row has been
        // filled.
        outRow += rows[std::size_t(r)];
    }
    return out;
}

} // namespace

BITMAPINFOHEADER* EnlargeBilevel(const BITMAPINFOHEADER* dib, int width, int height) {
    return enlarge(dib, width, height, 2);
}

BITMAPINFOHEADER* EnlargeDIB(const BITMAPINFOHEADER* dib, int width, int height) {
    return enlarge(dib, width, height, DIBColorCount(dib));
}

// The 4 by 4 pattern repeats over the image; the mask keeps the index in range for any row or
// column.
int DitherThreshold(int row, int column) {
    return kDither[row & 3][column & 3];
}

// Value 60 is level 1 with remainder 9: threshold 8 lifts it to 102, threshold 27 leaves it at 51.
// Thresholds must be above 0, or 255 (level 5, remainder 0) would become 6 * 51 = 306 and wrap in
// the byte.
BYTE DitherByte(BYTE value, int threshold) {
    int level = value / 51 + (value % 51 >= threshold ? 1 : 0);
    return BYTE(51 * level);
}

} // namespace orvia::pictlib
