// The MMR encoder: each row becomes a list of changing elements, coded against the previous
// row's list by the pass, vertical and horizontal modes of T.6.
#include "imaging/codecs/fax/mmr_encode.h"

#include "imaging/codecs/fax/fax_tables.h"

#include <algorithm>
#include <cstring>

namespace orvia::codecs::fax {
namespace {

// Codes a bilevel image row by row into one bit stream. encodeMmr has changesOf turn a row into
// change positions, encodeLine codes them against the list of the row before through BitWriter,
// and the two lists then swap places. The reference list and the writer's unfinished byte carry
// over between rows, so rows must be coded in order. Real changes at even indexes go to black and
// those at odd indexes to white, which encodeLine relies on to match colours.
class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : m_out(out) {}

    void put(std::uint32_t bits, int length) {
        // Bits already written stay above the lowest m_bits; the cast to a byte cuts them off, so
        // they need no clearing.
        m_acc = (m_acc << length) | (bits & ((1u << length) - 1));
        m_bits += length;
        while (m_bits >= 8) {
            m_bits -= 8;
            m_out.push_back(static_cast<std::uint8_t>(m_acc >> m_bits));
        }
    }
    void put(const Code& code) { put(code.bits, code.length); }
    void flush() {
        if (m_bits > 0)
            m_out.push_back(static_cast<std::uint8_t>(m_acc << (8 - m_bits)));
        m_bits = 0;
    }

private:
    std::vector<std::uint8_t>& m_out;
    std::uint64_t m_acc{0};
    int m_bits{0};
};

// A terminating code closes the run even when nothing is left: 64 gives make-up 64 and terminating
// 0, 2600 gives make-up 2560 and terminating 40.
void putRun(BitWriter& out, const RunCodeSet& codes, std::uint32_t run) {
    while (run >= 64) {
        std::uint32_t makeUp = std::min<std::uint32_t>(run / 64, 40);
        out.put(codes.makeUp[makeUp - 1]);
        run -= makeUp * 64;
    }
    out.put(codes.terminating[run]);
}

// Positions where the colour changes from the pixel before (white before the first pixel),
// followed by three closing entries at the width. With zeroIsBlack a 0 bit is black.
void changesOf(const std::uint8_t* row, std::uint32_t firstColumn, std::uint32_t width,
               bool zeroIsBlack, std::vector<std::uint32_t>& changes) {
    changes.clear();
    bool black = false;
    std::uint32_t x = 0;
    if (firstColumn % 8 == 0) {
        // Byte by byte: the next change is the first bit that differs from the current colour.
        const std::uint8_t* bytes = row + firstColumn / 8;
        while (x < width) {
            // Eight bytes of the current colour go by at once: most of a page is long runs.
            const std::uint64_t same = black != zeroIsBlack ? ~std::uint64_t(0) : 0;
            // The width check keeps the eight-byte read inside the row; byte order is irrelevant
            // against all ones or all zeros.
            while ((x & 7) == 0 && width - x >= 64) {
                std::uint64_t word;
                std::memcpy(&word, bytes + (x >> 3), sizeof word);
                if (word != same)
                    break;
                x += 64;
            }
            if (x >= width)
                break;
            // Set bits mark pixels unlike the current colour, with those left of x masked off. For
            // byte 0x18 with 1 as black, white at x = 0 finds 3; black at x = 3 leaves 0x07 and
            // finds 5.
            std::uint32_t differing =
                (bytes[x >> 3] ^ (black != zeroIsBlack ? 0xFF : 0x00)) & (0xFFu >> (x & 7));
            if (differing == 0) {
                x = (x | 7) + 1;
                continue;
            }
            const std::uint32_t at = (x & ~7u) + std::uint32_t(__builtin_clz(differing) - 24);
            // Padding bits after the width can differ too, but are no change.
            if (at >= width)
                break;
            changes.push_back(at);
            black = !black;
            x = at;
        }
    } else {
        for (; x < width; ++x) {
            std::uint32_t bit = firstColumn + x;
            bool pixel = (((row[bit >> 3] >> (7 - (bit & 7))) & 1) != 0) != zeroIsBlack;
            if (pixel != black) {
                changes.push_back(x);
                black = pixel;
            }
        }
    }
    // encodeLine reads one entry past a1 and, after its colour step, one past b1; three entries
    // keep both reads inside the list.
    changes.insert(changes.end(), {width, width, width});
}

void encodeLine(BitWriter& out, const std::vector<std::uint32_t>& coding,
                const std::vector<std::uint32_t>& reference, std::uint32_t width) {
    // Starting before the row lets a change at column 0 count as lying to the right of a0.
    std::int64_t a0 = -1;
    bool white = true;
    std::size_t a = 0, b = 0;
    while (a0 < std::int64_t(width)) {
        while (std::int64_t(coding[a]) <= a0)
            ++a;
        const std::uint32_t a1 = coding[a];
        // The colour step below may have passed an entry still right of a0. With reference changes
        // 4 and 5 and coding changes 1 and 2, the second code uses 5, and then a0 = 2 needs 4
        // again.
        while (b > 0 && std::int64_t(reference[b - 1]) > a0)
            --b;
        while (std::int64_t(reference[b]) <= a0)
            ++b;
        if ((b & 1) != (white ? 0u : 1u))
            ++b;
        const std::uint32_t b1 = reference[b];
        const std::uint32_t b2 = reference[b + 1];
        const std::uint32_t start = a0 < 0 ? 0 : std::uint32_t(a0);
        if (b2 < a1) {
            out.put(modeCode(Mode::Pass));
            // The colour stays as it was, since a1 is still ahead.
            a0 = b2;
        } else if (std::int64_t(a1) - b1 >= -3 && std::int64_t(a1) - b1 <= 3) {
            static constexpr Mode kVertical[7] = {Mode::VL3, Mode::VL2, Mode::VL1, Mode::V0,
                                                  Mode::VR1, Mode::VR2, Mode::VR3};
            out.put(modeCode(kVertical[std::int64_t(a1) - b1 + 3]));
            a0 = a1;
            white = !white;
        } else {
            const std::uint32_t a2 = coding[a + 1];
            out.put(modeCode(Mode::Horizontal));
            putRun(out, white ? whiteCodes() : blackCodes(), a1 - start);
            putRun(out, white ? blackCodes() : whiteCodes(), a2 - a1);
            // Two changes were coded, so the colour is the same again.
            a0 = a2;
        }
    }
}

std::uint8_t reverseBits(std::uint8_t b) {
    b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

} // namespace

std::vector<std::uint8_t> encodeMmr(const std::uint8_t* rows, std::ptrdiff_t step,
                                    std::uint32_t firstColumn, std::uint32_t width,
                                    std::uint32_t height, bool lsbFirst, bool zeroIsBlack) {
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t(height) * (width / 64 + 4));
    BitWriter writer(out);
    std::vector<std::uint32_t> reference{width, width, width};
    std::vector<std::uint32_t> coding;
    coding.reserve(width + 4);
    for (std::uint32_t y = 0; y < height && width > 0; ++y) {
        changesOf(rows + step * std::ptrdiff_t(y), firstColumn, width, zeroIsBlack, coding);
        encodeLine(writer, coding, reference, width);
        reference.swap(coding);
    }
    writer.put(kEolCode);
    writer.put(kEolCode);
    writer.flush();
    while (out.size() % 4 != 0)
        out.push_back(0);
    // Reversal comes last because BitWriter fills bytes from the most significant bit.
    if (lsbFirst)
        for (auto& byte : out)
            byte = reverseBits(byte);
    return out;
}

} // namespace orvia::codecs::fax
