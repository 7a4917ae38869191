// Reads a coded bit stream a code at a time: a 64-bit reservoir filled from the source in 4096-
// byte pieces, bytes taken from their most or least significant bit as the fill order says.
// Past the end of the input the reservoir fills with zero bits, and exhausted() tells when any
// of them has been consumed: they sit below the real bits, so that is when fewer bits are left
// than zero bits were added.
#pragma once

#include "imaging/codecs/byte_source.h"

#include <array>
#include <cstdint>

namespace orvia::codecs::fax {

class BitReader {
public:
    BitReader(ByteSource& source, bool msbFirst)
        : m_source(source), m_order(msbFirst ? nullptr : reversed().data()) {}

    // The next n bits (n <= 32), first bit most significant.
    std::uint32_t peek(int n) {
        while (m_bits < n)
            [[unlikely]] load();
        return static_cast<std::uint32_t>((m_acc >> (m_bits - n)) & ((std::uint64_t(1) << n) - 1));
    }
    void consume(int n) { m_bits -= n; }
    int readBit() {
        int bit = static_cast<int>(peek(1));
        consume(1);
        return bit;
    }
    // Drops what is left of the current byte.
    // (Every load adds whole bytes, so the bits left tell where the byte boundary is.)
    void alignToByte() { consume(m_bits % 8); }
    bool exhausted() const { return std::uint64_t(m_bits) < m_zeroBits; }

private:
    // Fills the reservoir with as many whole bytes as it takes (at least one).
    [[gnu::noinline]] void load() {
        if (m_at == m_have && !m_ended) {
            m_have = m_source.read(m_buffer.data(), m_buffer.size());
            m_at = 0;
            m_ended = m_have == 0;
        }
        if (m_at == m_have) {
            m_acc <<= 8; // past the end: zero bits
            m_bits += 8;
            m_zeroBits += 8;
            return;
        }
        if (m_order == nullptr) {
            while (m_bits <= 56 && m_at < m_have) {
                m_acc = (m_acc << 8) | m_buffer[m_at++];
                m_bits += 8;
            }
        } else {
            while (m_bits <= 56 && m_at < m_have) {
                m_acc = (m_acc << 8) | m_order[m_buffer[m_at++]];
                m_bits += 8;
            }
        }
    }
    static const std::array<std::uint8_t, 256>& reversed() {
        static const std::array<std::uint8_t, 256> table = [] {
            std::array<std::uint8_t, 256> t{};
            for (int i = 0; i < 256; ++i) {
                std::uint8_t r = 0;
                for (int b = 0; b < 8; ++b)
                    if (i & (1 << b))
                        r = static_cast<std::uint8_t>(r | (0x80 >> b));
                t[i] = r;
            }
            return t;
        }();
        return table;
    }

    ByteSource& m_source;
    const std::uint8_t* m_order; // byte reversal for least significant bit first, else null
    std::array<std::uint8_t, 4096> m_buffer{};
    std::size_t m_have{0};
    std::size_t m_at{0};
    bool m_ended{false};
    std::uint64_t m_acc{0};
    int m_bits{0};
    std::uint64_t m_zeroBits{0};
};

} // namespace orvia::codecs::fax
