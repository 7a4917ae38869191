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
    bool atEnd() {
        if (m_consumed < m_realBits)
            return false;
        peek(8);
        return m_consumed >= m_realBits;
    }

private:
    void load() {
        if (m_at == m_have && !m_ended) {
            m_have = m_source.read(m_buffer.data(), m_buffer.size());
            m_at = 0;
            m_ended = m_have == 0;
        }
        std::uint8_t byte = 0;
        if (m_at < m_have) {
            byte = m_buffer[m_at++];
            if (!m_msbFirst)
                byte = reverse(byte);
            m_realBits += 8;
        }
        m_acc = (m_acc << 8) | byte;
        m_bits += 8;
    }
    static std::uint8_t reverse(std::uint8_t b) {
        b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
        b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
        return static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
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
