// Expansion of run-length-encoded bitmaps (BI_RLE8 and BI_RLE4). Output starts at the bottom
// row; pixels that would land outside the image are dropped, and the data end where the input
// ends even without an end-of-bitmap code.
#include "imaging/pictlib/bmp.h"

#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/packed_dib.h"

namespace orvia::pictlib {
namespace {

// Expands run-length codes into the rows of a DIB that the caller has already allocated at full
// size. DecodeRleDIB checks that compression and depth agree and hands over to decodeRle, which
// reads the codes in pairs and passes pixels and moves to an RleTarget. The target keeps the
// position and alone decides whether a pixel is stored, so the decoder may run past the right edge
// without checking. Input that ends early is not reported as a failure.
class RleTarget {
public:
    RleTarget(BITMAPINFOHEADER* dib, int bits)
        : m_rows(DIBBitsAddress(dib)), m_width(static_cast<std::uint32_t>(dib->biWidth)),
          m_height(static_cast<std::uint32_t>(dib->biHeight)), m_bits(bits),
          m_stride(DIBRowBytes(m_width, bits)) {}

    void put(BYTE value) {
        if (m_x < m_width && m_y < m_height) {
            BYTE* row = m_rows + m_stride * m_y;
            if (m_bits == 8) {
                row[m_x] = value;
            } else {
                BYTE& cell = row[m_x / 2];
                // The other half of the byte belongs to the neighbouring pixel and is kept; even
                // columns use the high half.
                cell = (m_x & 1) ? BYTE((cell & 0xF0) | (value & 0x0F))
                                 : BYTE((cell & 0x0F) | (value << 4));
            }
        }
        ++m_x;
    }
    void nextRow() {
        m_x = 0;
        ++m_y;
    }
    void move(unsigned dx, unsigned dy) {
        m_x += dx;
        m_y += dy;
    }
    bool pastEnd() const { return m_y >= m_height; }

private:
    BYTE* m_rows;
    std::uint64_t m_width;
    std::uint64_t m_height;
    int m_bits;
    // Computed from m_width in the constructor, so it must stay declared after it.
    std::uint64_t m_stride;
    std::uint64_t m_x{0};
    std::uint64_t m_y{0};
};

void decodeRle(BITMAPINFOHEADER* dib, const BYTE* data, std::size_t length, int bits) {
    RleTarget out(dib, bits);
    std::size_t at = 0;
    while (at + 2 <= length && !out.pastEnd()) {
        BYTE count = data[at];
        BYTE value = data[at + 1];
        at += 2;
        if (count > 0) {
            // A 4-bit run alternates the two halves of value: 5 times 0x1F gives 1, F, 1, F, 1.
            for (unsigned i = 0; i < count; ++i)
                out.put(bits == 8 ? value : ((i & 1) ? value & 0x0F : value >> 4));
            continue;
        }
        if (value == 0) {
            out.nextRow();
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (at + 2 > length)
                return;
            // Skipped pixels keep what the block held before.
            out.move(data[at], data[at + 1]);
            at += 2;
        } else {
            std::size_t bytes = bits == 8 ? value : (value + 1u) / 2;
            for (unsigned i = 0; i < value; ++i) {
                std::size_t src = at + (bits == 8 ? i : i / 2);
                if (src >= length)
                    return;
                BYTE b = data[src];
                out.put(bits == 8 ? b : ((i & 1) ? b & 0x0F : b >> 4));
            }
            // Literal pixels are padded to an even number of bytes: five 4-bit pixels fill 3 and
            // advance 4. Landing beyond the end just stops the loop.
            at += bytes + (bytes & 1);
        }
    }
}

} // namespace

// The header is not changed, so biCompression still names the coding after a successful return.
BOOL DecodeRleDIB(BITMAPINFOHEADER* target, const BYTE* data, std::size_t length) {
    if (target->biCompression == BI_RLE8 && target->biBitCount == 8) {
        decodeRle(target, data, length, 8);
        return TRUE;
    }
    if (target->biCompression == BI_RLE4 && target->biBitCount == 4) {
        decodeRle(target, data, length, 4);
        return TRUE;
    }
    setLastImageError(kErrorFormat);
    return FALSE;
}

} // namespace orvia::pictlib
