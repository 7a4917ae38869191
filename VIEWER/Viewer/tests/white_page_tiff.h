// A white one-bit page of any size as a G4 TIFF of a few kilobytes: each row is one vertical
// code against the row above, then the end of the block. The big-page tests and benchmark show
// and print a 65535 x 65535 page without a file of half a gigabyte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace orvia::viewertest {

inline void writeWhiteG4Page(const std::filesystem::path& file, std::uint32_t side,
                             std::uint32_t dpi) {
    auto put16 = [](std::vector<std::uint8_t>& out, std::uint16_t v) {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    };
    auto put32 = [&](std::vector<std::uint8_t>& out, std::uint32_t v) {
        put16(out, std::uint16_t(v));
        put16(out, std::uint16_t(v >> 16));
    };
    std::vector<std::uint8_t> data((side + 7) / 8, 0xFF);
    if (side % 8 != 0) {
        data.back() = std::uint8_t(0xFF << (8 - side % 8));
    }
    for (std::uint8_t b : {0x00, 0x10, 0x01}) { // two EOL codes: 000000000001 000000000001
        data.push_back(b);
    }
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    };
    const std::uint32_t dataAt = 8;
    const std::uint32_t ifdAt = dataAt + std::uint32_t((data.size() + 1) & ~std::size_t(1));
    const std::uint32_t resolutionAt = ifdAt + 2 + 12 * 11 + 4;
    const Entry entries[] = {{256, 4, 1, side},
                             {257, 4, 1, side},
                             {258, 3, 1, 1},
                             {259, 3, 1, 4},
                             {262, 3, 1, 0},
                             {273, 4, 1, dataAt},
                             {278, 4, 1, side},
                             {279, 4, 1, std::uint32_t(data.size())},
                             {282, 5, 1, resolutionAt},
                             {283, 5, 1, resolutionAt},
                             {296, 3, 1, 2}};
    std::vector<std::uint8_t> bytes{'I', 'I', 42, 0};
    put32(bytes, ifdAt);
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.resize(ifdAt, 0);
    put16(bytes, std::uint16_t(std::size(entries)));
    for (const Entry& e : entries) {
        put16(bytes, e.tag);
        put16(bytes, e.type);
        put32(bytes, e.count);
        put32(bytes, e.value);
    }
    put32(bytes, 0);
    put32(bytes, dpi);
    put32(bytes, 1);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

} // namespace orvia::viewertest
