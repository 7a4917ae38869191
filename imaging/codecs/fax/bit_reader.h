// Reads a coded bit stream a code at a time: a 64-bit reservoir filled from the source in 4096-
// byte pieces, bytes taken from their most or least significant bit as the fill order says.
// Past the end of the input the reservoir fills with zero bits, and exhausted() tells when any
// of them has been consumed.
#pragma once

#include "imaging/codecs/byte_source.h"

#include <array>
#include <cstdint>

namespace orvia::codecs::fax {

class BitReader {
public:
    BitReader(ByteSource& source, bool msbFirst) : m_source(source), m_msbFirst(msbFirst) {}

    // The next n bits (n <= 32), first bit most significant.
    std::uint32_t peek(int n) {
        while (m_bits < n)
            load();
        return static_cast<std::uint32_t>((m_acc >> (m_bits - n)) & ((std::uint64_t(1) << n) - 1));
    }
    void consume(int n) {
        m_bits -= n;
        m_consumed += n;
    }
    int readBit() {
        int bit = static_cast<int>(peek(1));
        consume(1);
        return bit;
    }
    // Drops what is left of the current byte.
    void alignToByte() { consume(static_cast<int>(m_consumed % 8 == 0 ? 0 : 8 - m_consumed % 8)); }
    bool exhausted() const { return m_consumed > m_realBits; }

private:
    // Fills the reservoir with as many whole bytes as it takes (at least one).
    void load() {
        if (m_at == m_have && !m_ended) {
            m_have = m_source.read(m_buffer.data(), m_buffer.size());
            m_at = 0;
            m_ended = m_have == 0;
        }
        if (m_at == m_have) {
            m_acc <<= 8; // past the end: zero bits
            m_bits += 8;
            return;
        }
        while (m_bits <= 56 && m_at < m_have) {
            std::uint8_t byte = m_buffer[m_at++];
            m_acc = (m_acc << 8) | (m_msbFirst ? byte : reversed()[byte]);
            m_bits += 8;
            m_realBits += 8;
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
    bool m_msbFirst;
    std::array<std::uint8_t, 4096> m_buffer{};
    std::size_t m_have{0};
    std::size_t m_at{0};
    bool m_ended{false};
    std::uint64_t m_acc{0};
    int m_bits{0};
    std::uint64_t m_consumed{0};
    std::uint64_t m_realBits{0};
};

} // namespace orvia::codecs::fax
