// Little-endian TIFF bytes in memory: 16- and 32-bit values read from and written into a
// buffer, and the size of a value of each field type. Header-only, so that programs that link
// the image library's exported class alone (the scan-to-action program) use the same reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvia::pictlib::tiff {

inline std::uint16_t le16(const unsigned char* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

inline std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// The caller has checked that the buffer holds the bytes written.
inline void storeLe16(std::vector<unsigned char>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}

inline void storeLe32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// Bytes of one value of a field type; 0 for a type unknown to TIFF 6.0.
inline std::size_t fieldTypeSize(std::uint16_t type) {
    switch (type) {
    case 1: // BYTE
    case 2: // ASCII
    case 6: // SBYTE
    case 7: // UNDEFINED
        return 1;
    case 3: // SHORT
    case 8: // SSHORT
        return 2;
    case 4:  // LONG
    case 9:  // SLONG
    case 11: // FLOAT
        return 4;
    case 5:  // RATIONAL
    case 10: // SRATIONAL
    case 12: // DOUBLE
        return 8;
    default:
        return 0;
    }
}

} // namespace orvia::pictlib::tiff
