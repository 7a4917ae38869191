// Reads a coded bit stream a code at a time: a 64-bit window whose valid bits stand at its top,
// filled eight bytes at a time from a 4096-byte buffer that is turned into most-significant-bit-
// first order as it is read. Past the end of the input the window fills with zero bits, and
// exhausted() tells when any of them has been consumed: they sit below the real bits, so that is
// when fewer bits are left than zero bits were added.
//
// A decoder's innermost loop may copy the window into locals (window(), fill(), setWindow()) so
// that it stays in registers while the decoder writes rows.
#pragma once

#include "imaging/codecs/byte_source.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace orvia::codecs::fax {

class BitReader {
public:
    struct Window {
        std::uint64_t acc; // valid bits from the top
        int bits;          // how many
    };

    BitReader(ByteSource& source, bool msbFirst) : m_source(source), m_reverse(!msbFirst) {}

    // The next n bits (n <= 32), first bit most significant.
    std::uint32_t peek(int n) {
        if (m_window.bits < n) [[unlikely]]
            m_window = fill(m_window);
        return static_cast<std::uint32_t>(m_window.acc >> (64 - n));
    }
    void consume(int n) {
        m_window.acc <<= n;
        m_window.bits -= n;
    }
    int readBit() {
        int bit = static_cast<int>(peek(1));
        consume(1);
        return bit;
    }
    // Drops what is left of the current byte.
    // (Every fill adds whole bytes, so the bits left tell where the byte boundary is.)
    void alignToByte() { consume(m_window.bits % 8); }
    bool exhausted() const { return exhausted(m_window); }
    bool exhausted(const Window& w) const { return std::uint64_t(w.bits) < m_zeroBits; }

    Window window() const { return m_window; }
    void setWindow(const Window& w) { m_window = w; }
    // The window with at least 57 bits.
    [[gnu::noinline]] Window fill(Window w) {
        if (m_have - m_at >= 8) [[likely]] {
            std::uint64_t word;
            std::memcpy(&word, m_buffer.data() + m_at, 8);
            w.acc |= __builtin_bswap64(word) >> w.bits;
            m_at += std::size_t(63 - w.bits) >> 3;
            w.bits |= 56;
            return w;
        }
        while (w.bits <= 56) {
            if (m_at == m_have && !m_ended)
                read();
            if (m_at == m_have) {
                // Past the end: zero bits.
                w.bits += 8;
                m_zeroBits += 8;
                continue;
            }
            w.acc |= std::uint64_t(m_buffer[m_at++]) << (56 - w.bits);
            w.bits += 8;
        }
        return w;
    }

private:
    void read() {
        m_have = m_source.read(m_buffer.data(), m_buffer.size());
        m_at = 0;
        m_ended = m_have == 0;
        if (m_reverse)
            for (std::size_t i = 0; i < m_have; ++i)
                m_buffer[i] = reversed()[m_buffer[i]];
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
    const bool m_reverse; // bytes come least significant bit first
    std::array<std::uint8_t, 4096> m_buffer;
    std::size_t m_have{0};
    std::size_t m_at{0};
    bool m_ended{false};
    Window m_window{0, 0};
    std::uint64_t m_zeroBits{0};
};

} // namespace orvia::codecs::fax
