// The resizing routines. Rows are walked in memory order (bottom image row first); each
// distinct output row is built once and copied for its repeats.
#include "fax/engine/resize.h"

#include "fax/engine/dib_helpers.h"
#include "fax/engine/fax_image.h"
#include "imaging/pictlib/gray_block.h"

#include <cstring>

namespace orvia::faxengine {
namespace {

// SpreadCounts steps its threshold in whole units, so the scale decides where the rounding falls.
// Spreading 200 extras over 201 positions passes over the last position at 100 (step 100) but the
// second one at 256 (step 257).
constexpr std::uint32_t kHundredths = 100;
constexpr std::uint32_t k256ths = 256;

// The limits keep the later arithmetic sound: no division by a zero size, and row and dot numbers
// that fit in 32 bits. A negative biHeight is refused as well, because the routines use it
// directly as the row count.
bool validTarget(const BITMAPINFOHEADER* source, LONG width, LONG height) {
    return source != nullptr && width > 0 && height > 0 && width <= 0xFFFF && height <= 0xFFFF &&
           source->biWidth > 0 && source->biHeight > 0;
}

// Dot 0 is the top bit of its byte. Dot 10 is in byte 1, shifted right by 5.
inline int bitAt(const BYTE* row, std::uint32_t x) {
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// Collects output bits most significant first.
class BitWriter {
public:
    // The row must start out zeroed, because single 0 bits are stepped over and not written.
    // Nothing here checks the row's end, so the counts given to put must add up to no more than
    // its width.
    explicit BitWriter(BYTE* row) : m_row(row) {}
    // Runs go out in three parts: single bits up to a byte boundary, whole bytes, then the
    // remaining bits. With m_at at 5, a run of 20 becomes 3 bits, 2 bytes and 1 bit.
    void put(int bit, std::uint32_t count) {
        while (count > 0 && (m_at & 7) != 0) {
            putOne(bit);
            --count;
        }
        const BYTE fill = bit != 0 ? 0xFF : 0x00;
        while (count >= 8) {
            m_row[m_at >> 3] = fill;
            m_at += 8;
            count -= 8;
        }
        // The last test wraps count around, which does no harm since it is a local copy that is
        // not read again.
        while (count-- > 0)
            putOne(bit);
    }

private:
    void putOne(int bit) {
        if (bit != 0)
            m_row[m_at >> 3] |= BYTE(0x80 >> (m_at & 7));
        ++m_at;
    }
    BYTE* m_row;
    std::uint32_t m_at{0};
};

// The copy is capped at the entries the target depth has (2, 16 or 256), so a larger source
// palette cannot run over into the pixels. A 24-bit target has room for none.
void copyColours(const BITMAPINFOHEADER* source, BITMAPINFOHEADER* out) {
    const int count = DIBColorCount(source);
    const int room = out->biBitCount <= 8 ? 1 << out->biBitCount : 0;
    std::memcpy(DIBColorTable(out), DIBColorTable(source), sizeof(RGBQUAD) * std::min(count, room));
}

// A new image of the source's colours at another size (and depth); null without memory.
BITMAPINFOHEADER* createLike(const BITMAPINFOHEADER* source, LONG width, LONG height, int bits) {
    BITMAPINFOHEADER* out = CreateDIB(width, height, bits);
    if (out != nullptr)
        copyColours(source, out);
    return out;
}

// Goes with the OR modes of shrinkBilevel, where a 1 bit stands for black after the inversion.
void setWhiteBlack(BITMAPINFOHEADER* out) {
    DIBColorTable(out)[0] = RGBQUAD{255, 255, 255, 0};
    DIBColorTable(out)[1] = RGBQUAD{0, 0, 0, 0};
}

// Shrinking: output position i covers counts[i] source units starting at starts[i].
struct Blocks {
    std::vector<std::uint32_t> counts;
    std::vector<std::uint32_t> starts;
};

// Each output position gets the whole quotient, and the remainder is handed out one unit at a
// time. Shrinking 10 units to 4 at unit 100 gives counts 3, 2, 3, 2 and starts 0, 3, 5, 8.
Blocks shrinkBlocks(std::uint32_t sourceUnits, std::uint32_t wanted, std::uint32_t unit) {
    Blocks blocks;
    blocks.counts = SpreadCounts(wanted, sourceUnits / wanted, sourceUnits % wanted, unit);
    blocks.starts.resize(wanted);
    std::uint32_t at = 0;
    for (std::uint32_t i = 0; i < wanted; ++i) {
        // When more positions are wanted than there are units, some counts are 0 and the running
        // start can reach the end. One unit spread over 3 positions would put the last two starts
        // at 1, so they are held at 0.
        blocks.starts[i] = std::min(at, sourceUnits - 1);
        at += blocks.counts[i];
    }
    return blocks;
}

// The roles are swapped against shrinkBlocks: here each source unit is a position and its count
// says how often it is repeated. Going from 4 to 10 gives 3, 2, 3, 2. The counts add up to exactly
// wanted, and some are 0 if wanted is the smaller number.
std::vector<std::uint32_t> enlargeCounts(std::uint32_t sourceUnits, std::uint32_t wanted) {
    return SpreadCounts(sourceUnits, wanted / sourceUnits, wanted % sourceUnits, kHundredths);
}

// Builds each output row from a source row (memory order) and repeats it as the counts say.
template <typename BuildRow>
void repeatRows(BITMAPINFOHEADER* out, const std::vector<std::uint32_t>& rowCounts,
                BuildRow buildRow) {
    const std::uint32_t stride = DIBStride(out->biWidth, out->biBitCount);
    const std::uint32_t height = out->biHeight;
    BYTE* rows = DIBBitsAddress(out);
    std::uint32_t at = 0;
    for (std::uint32_t i = 0; i < rowCounts.size() && at < height; ++i) {
        // A count of 0 arises only when this axis gets smaller; the source row is then left out.
        if (rowCounts[i] == 0)
            continue;
        // The product is taken in 64 bits because a 24-bit image of the largest allowed size is
        // longer than 4 GB.
        BYTE* first = rows + std::uint64_t(stride) * at;
        buildRow(i, first);
        ++at;
        // Starts at 1 because the built row is itself the first repeat. The whole stride is
        // copied, padding included.
        for (std::uint32_t k = 1; k < rowCounts[i] && at < height; ++k, ++at)
            std::memcpy(rows + std::uint64_t(stride) * at, first, stride);
    }
}

enum class Reduce { Sample, OrRow, OrBlock };

// One loop serves the three modes; they differ in how many dots and rows of a block are looked at,
// in the rounding unit, and in whether the bits are turned so that 1 is black. The caller owns the
// result.
BITMAPINFOHEADER* shrinkBilevel(const BITMAPINFOHEADER* source, LONG width, LONG height,
                                Reduce how) {
    if (!validTarget(source, width, height) || source->biBitCount != 1)
        return nullptr;
    BITMAPINFOHEADER* out = CreateDIB(width, height, 1);
    if (out == nullptr)
        return nullptr;
    const std::uint32_t unit = how == Reduce::Sample ? k256ths : kHundredths;
    const Blocks xs = shrinkBlocks(source->biWidth, width, unit);
    const Blocks ys = shrinkBlocks(source->biHeight, height, unit);
    const std::uint32_t inStride = DIBStride(source->biWidth, 1);
    const std::uint32_t outStride = DIBStride(width, 1);
    const BYTE* in = DIBBitsAddress(source);
    BYTE* rows = DIBBitsAddress(out);
    // 1 means black in the OR modes, whatever the source palette says.
    const int invert = how != Reduce::Sample && IsBlackFirst(source) ? 1 : 0;
    if (how == Reduce::Sample)
        copyColours(source, out);
    else
        setWhiteBlack(out);
    for (LONG y = 0; y < height; ++y) {
        BYTE* to = rows + std::uint64_t(outStride) * y;
        // A block with a count of 0 still reads one row, the one at its start, so each output dot
        // has a source.
        const std::uint32_t rowCount = how == Reduce::OrBlock ? std::max(ys.counts[y], 1u) : 1;
        for (LONG x = 0; x < width; ++x) {
            const std::uint32_t dots = how == Reduce::Sample ? 1 : std::max(xs.counts[x], 1u);
            int value = 0;
            // Both loops end at the first 1, since further dots cannot change an OR.
            for (std::uint32_t r = 0; r < rowCount && value == 0; ++r) {
                const std::uint32_t sy =
                    std::min<std::uint32_t>(ys.starts[y] + r, source->biHeight - 1);
                const BYTE* from = in + std::uint64_t(inStride) * sy;
                for (std::uint32_t d = 0; d < dots && value == 0; ++d) {
                    const std::uint32_t sx =
                        std::min<std::uint32_t>(xs.starts[x] + d, source->biWidth - 1);
                    // With black as entry 0 a black dot is stored as 0, and the XOR turns it into
                    // 1. Sample leaves the bit as it is, because it keeps the source palette.
                    value = bitAt(from, sx) ^ invert;
                }
            }
            // Only 1 bits are written, so the output rows have to be zero beforehand.
            if (value != 0)
                to[x >> 3] |= BYTE(0x80 >> (x & 7));
        }
    }
    return out;
}

std::uint32_t bytesPerDot(int bits) {
    return bits == 24 ? 3 : 1;
}

// Reads and writes one dot of a 4-, 8- or 24-bit row as an integer.
std::uint32_t colourAt(const BYTE* row, std::uint32_t x, int bits) {
    switch (bits) {
    case 4:
        // Two dots share a byte, the even one in the high half.
        return (row[x >> 1] >> ((x & 1) != 0 ? 0 : 4)) & 0x0F;
    case 8:
        return row[x];
    default:
        // The three bytes are packed with the first one lowest; putColour unpacks them in the same
        // order, so a dot passes through unchanged.
        return row[3 * x] | row[3 * x + 1] << 8 | std::uint32_t(row[3 * x + 2]) << 16;
    }
}

void putColour(BYTE* row, std::uint32_t x, int bits, std::uint32_t value) {
    switch (bits) {
    case 4:
        // The other half of the byte is kept, as it may already hold the neighbouring dot. The
        // value must not exceed 15, or it would spill into that half.
        row[x >> 1] = (x & 1) != 0 ? BYTE((row[x >> 1] & 0xF0) | value)
                                   : BYTE((row[x >> 1] & 0x0F) | value << 4);
        break;
    case 8:
        row[x] = BYTE(value);
        break;
    default:
        row[3 * x] = BYTE(value);
        row[3 * x + 1] = BYTE(value >> 8);
        row[3 * x + 2] = BYTE(value >> 16);
        break;
    }
}

// Must hold before colourAt or putColour is used, because their default branch treats any other
// depth as 24 bits.
bool colourDepth(const BITMAPINFOHEADER* source) {
    return source->biBitCount == 4 || source->biBitCount == 8 || source->biBitCount == 24;
}

// The image a colour resize fills: the source's depth and colours at the new size; null for a
// bad size, a depth other than 4, 8 or 24 bits, or no memory.
BITMAPINFOHEADER* colourTarget(const BITMAPINFOHEADER* source, LONG width, LONG height) {
    if (!validTarget(source, width, height) || !colourDepth(source))
        return nullptr;
    return createLike(source, width, height, source->biBitCount);
}

} // namespace

// A position gets an extra when its scaled index has reached the threshold, which then moves on by
// one step. For 10 positions, 3 extras and unit 100 the step is 333, and positions 0, 4 and 7 get
// one more. No position takes more than one, so extras must not exceed positions if all are to be
// placed.
std::vector<std::uint32_t> SpreadCounts(std::uint32_t positions, std::uint32_t base,
                                        std::uint32_t extras, std::uint32_t unit) {
    std::vector<std::uint32_t> counts(positions, base);
    if (extras == 0 || positions == 0)
        return counts;
    // Rounding the step down makes thresholds come slightly early, never late, so the extras do
    // not run out of positions.
    const std::uint64_t step = std::uint64_t(positions) * unit / extras;
    std::uint64_t threshold = 0;
    for (std::uint32_t i = 0; i < positions && extras > 0; ++i) {
        if (std::uint64_t(i) * unit >= threshold) {
            ++counts[i];
            --extras;
            threshold += step;
        }
    }
    return counts;
}

BITMAPINFOHEADER* EnlargeBilevel(const BITMAPINFOHEADER* source, LONG width, LONG height) {
    if (!validTarget(source, width, height) || source->biBitCount != 1)
        return nullptr;
    BITMAPINFOHEADER* out = createLike(source, width, height, 1);
    if (out == nullptr)
        return nullptr;
    const std::vector<std::uint32_t> xCounts = enlargeCounts(source->biWidth, width);
    const std::vector<std::uint32_t> yCounts = enlargeCounts(source->biHeight, height);
    const std::uint32_t inStride = DIBStride(source->biWidth, 1);
    const BYTE* in = DIBBitsAddress(source);
    // Bits are copied without looking at the palette, which is right because createLike gave the
    // output the same colours.
    repeatRows(out, yCounts, [&](std::uint32_t sourceRow, BYTE* to) {
        const BYTE* from = in + std::uint64_t(inStride) * sourceRow;
        // A new writer for each built row puts the bit position back to 0.
        BitWriter writer(to);
        for (std::uint32_t x = 0; x < xCounts.size(); ++x)
            writer.put(bitAt(from, x), xCounts[x]);
    });
    return out;
}

BITMAPINFOHEADER* EnlargeColor(const BITMAPINFOHEADER* source, LONG width, LONG height) {
    BITMAPINFOHEADER* out = colourTarget(source, width, height);
    if (out == nullptr)
        return nullptr;
    const int bits = source->biBitCount;
    const std::vector<std::uint32_t> xCounts = enlargeCounts(source->biWidth, width);
    const std::vector<std::uint32_t> yCounts = enlargeCounts(source->biHeight, height);
    const std::uint32_t inStride = DIBStride(source->biWidth, bits);
    const BYTE* in = DIBBitsAddress(source);
    repeatRows(out, yCounts, [&](std::uint32_t sourceRow, BYTE* to) {
        const BYTE* from = in + std::uint64_t(inStride) * sourceRow;
        std::uint32_t at = 0;
        for (std::uint32_t x = 0; x < xCounts.size(); ++x) {
            const std::uint32_t value = colourAt(from, x, bits);
            // The width test keeps writes inside the row whatever the counts add up to.
            for (std::uint32_t k = 0; k < xCounts[x] && at < std::uint32_t(width); ++k)
                putColour(to, at++, bits, value);
        }
    });
    (void)bytesPerDot;
    return out;
}

BITMAPINFOHEADER* ShrinkBilevelSample(const BITMAPINFOHEADER* source, LONG width, LONG height) {
    return shrinkBilevel(source, width, height, Reduce::Sample);
}

BITMAPINFOHEADER* ShrinkBilevelOrRow(const BITMAPINFOHEADER* source, LONG width, LONG height) {
    return shrinkBilevel(source, width, height, Reduce::OrRow);
}

BITMAPINFOHEADER* ShrinkBilevelOrBlock(const BITMAPINFOHEADER* source, LONG width, LONG height) {
    return shrinkBilevel(source, width, height, Reduce::OrBlock);
}

BITMAPINFOHEADER* ShrinkBilevelToGray(const BITMAPINFOHEADER* source, LONG width, LONG height) {
    if (!validTarget(source, width, height) || source->biBitCount != 1)
        return nullptr;
    BITMAPINFOHEADER* out = CreateDIB(width, height, 8);
    if (out == nullptr)
        return nullptr;
    // The loop below counts 1 bits whichever colour they stand for, so the palette carries the
    // difference: index 0 is level 0 in the ascending table and 255 in the other.
    const bool ascending = !IsBlackFirst(source);
    RGBQUAD* table = DIBColorTable(out);
    for (int i = 0; i < 256; ++i) {
        const BYTE level = BYTE(ascending ? i : 255 - i);
        table[i] = RGBQUAD{level, level, level, 0};
    }
    const Blocks xs = shrinkBlocks(source->biWidth, width, k256ths);
    const Blocks ys = shrinkBlocks(source->biHeight, height, k256ths);
    const std::uint32_t inStride = DIBStride(source->biWidth, 1);
    const std::uint32_t outStride = DIBStride(width, 8);
    const BYTE* in = DIBBitsAddress(source);
    BYTE* rows = DIBBitsAddress(out);
    for (LONG y = 0; y < height; ++y) {
        BYTE* to = rows + std::uint64_t(outStride) * y;
        // Raising a count of 0 to 1 here and for the dots keeps the block's total from being 0.
        const std::uint32_t rowCount = std::max(ys.counts[y], 1u);
        for (LONG x = 0; x < width; ++x) {
            const std::uint32_t dots = std::max(xs.counts[x], 1u);
            std::uint32_t ones = 0;
            for (std::uint32_t r = 0; r < rowCount; ++r) {
                const std::uint32_t sy =
                    std::min<std::uint32_t>(ys.starts[y] + r, source->biHeight - 1);
                const BYTE* from = in + std::uint64_t(inStride) * sy;
                for (std::uint32_t d = 0; d < dots; ++d)
                    ones +=
                        bitAt(from, std::min<std::uint32_t>(xs.starts[x] + d, source->biWidth - 1));
            }
            // The total is the nominal block size, so a block of 2 rows by 3 dots is judged out of
            // 6.
            to[x] = pictlib::blockGrayLevel(rowCount * dots, ones);
        }
    }
    return out;
}

BITMAPINFOHEADER* ShrinkColor(const BITMAPINFOHEADER* source, LONG width, LONG height) {
    BITMAPINFOHEADER* out = colourTarget(source, width, height);
    if (out == nullptr)
        return nullptr;
    const int bits = source->biBitCount;
    const Blocks xs = shrinkBlocks(source->biWidth, width, kHundredths);
    const Blocks ys = shrinkBlocks(source->biHeight, height, kHundredths);
    const std::uint32_t inStride = DIBStride(source->biWidth, bits);
    const std::uint32_t outStride = DIBStride(width, bits);
    const BYTE* in = DIBBitsAddress(source);
    BYTE* rows = DIBBitsAddress(out);
    for (LONG y = 0; y < height; ++y) {
        // Dots are picked, not averaged: in 4- and 8-bit images the values are palette indices,
        // and a mean of two indices would be an unrelated colour.
        const BYTE* from = in + std::uint64_t(inStride) * ys.starts[y];
        BYTE* to = rows + std::uint64_t(outStride) * y;
        for (LONG x = 0; x < width; ++x)
            putColour(to, x, bits, colourAt(from, xs.starts[x], bits));
    }
    return out;
}

} // namespace orvia::faxengine

using namespace orvia::faxengine;

// Gives a separate image that the caller owns; the held one stays in place. Null when there is no
// image or no memory.
BITMAPINFOHEADER* CFaxImage::DuplicateImage() const {
    if (m_pImage == nullptr)
        return nullptr;
    BITMAPINFOHEADER* out =
        createLike(m_pImage, m_pImage->biWidth, m_pImage->biHeight, m_pImage->biBitCount);
    if (out == nullptr)
        return nullptr;
    out->biXPelsPerMeter = m_pImage->biXPelsPerMeter;
    out->biYPelsPerMeter = m_pImage->biYPelsPerMeter;
    // Size and depth are equal, so the strides are too and all rows can go in one copy.
    std::memcpy(DIBBitsAddress(out), DIBBitsAddress(m_pImage),
                std::uint64_t(DIBStride(m_pImage->biWidth, m_pImage->biBitCount)) *
                    std::uint32_t(m_pImage->biHeight));
    return out;
}

// A factor other than 0 overrides width and height. Growth in either direction, no change and pure
// shrinking each take their own path, and the held image is replaced only once a result exists.
BOOL CFaxImage::ResizeImage(double factor, int width, int height) {
    if (m_pImage == nullptr)
        return FALSE;
    const LONG w = m_sizeImage.cx;
    const LONG h = m_sizeImage.cy;
    LONG W = width;
    LONG H = height;
    if (factor != 0) {
        // The cast drops the fraction: 0.5 times 1001 gives 500.
        W = static_cast<LONG>(factor * w);
        H = static_cast<LONG>(factor * h);
    }
    const int bits = m_pImage->biBitCount;
    auto shrinkByMode = [this](const BITMAPINFOHEADER* from, LONG toW,
                               LONG toH) -> BITMAPINFOHEADER* {
        switch (m_nZoomMode) {
        case 0:
            return ShrinkBilevelSample(from, toW, toH);
        case 1:
            return ShrinkBilevelOrRow(from, toW, toH);
        case 2:
            return ShrinkBilevelOrBlock(from, toW, toH);
        case 3:
            return ShrinkBilevelToGray(from, toW, toH);
        default:
            return nullptr;
        }
    };
    BITMAPINFOHEADER* result = nullptr;
    const bool widthGrows = W > w, heightGrows = H > h;
    const bool widthShrinks = W < w, heightShrinks = H < h;
    // One axis grows while the other shrinks. No single routine does both, so this takes two
    // passes and is offered for 1-bit images only.
    if ((widthGrows && heightShrinks) || (heightGrows && widthShrinks)) {
        if (bits != 1)
            return FALSE;
        // The growing axis is done first and the other keeps its size. Going from 100 × 200 to 50
        // × 400 passes through 100 × 400.
        BITMAPINFOHEADER* middle =
            widthShrinks ? EnlargeBilevel(m_pImage, w, H) : EnlargeBilevel(m_pImage, W, h);
        if (middle == nullptr)
            return FALSE;
        result = shrinkByMode(middle, W, H);
        // Freed whether or not the second pass worked; a null result is caught further down.
        FreeDIB(middle);
    } else if (widthGrows || heightGrows) {
        if (bits == 1) {
            result = EnlargeBilevel(m_pImage, W, H);
        } else if (bits == 4 || bits == 8 || bits == 24) {
            result = EnlargeColor(m_pImage, W, H);
        } else {
            // Other depths are not resampled when they grow: the pixels stay, and only the shown
            // size and kind are recorded.
            m_sizeShown = SIZE{W, H};
            m_nShowKind = 3;
            return TRUE;
        }
    } else if ((W == 0 && H == 0) || (W == w && H == h)) {
        // Reached for an unchanged size and for 0 × 0, so w and h are recorded here instead of W
        // and H.
        if (bits == 1 || m_bPaletteDisplay == 0) {
            m_sizeShown = SIZE{w, h};
            m_nShowKind = 1;
            return TRUE;
        }
        result = DuplicateImage();
    } else if (bits == 1) {
        // A zoom mode outside 0 to 3 gives null and so FALSE.
        result = shrinkByMode(m_pImage, W, H);
    } else {
        result = ShrinkColor(m_pImage, W, H);
    }
    // On failure the held image and the shown size are untouched.
    if (result == nullptr)
        return FALSE;
    ReplaceImage(result);
    // Taken from the image and not from W and H, which can both be 0 after a duplicate.
    m_sizeShown = m_sizeImage;
    return TRUE;
}
