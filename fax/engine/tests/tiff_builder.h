// Builds small TIFF files entry by entry for the reader's tests, including damaged ones.
#pragma once

#include <cstdint>
#include <vector>

namespace orvia::faxengine::test {

class TiffBuilder {
public:
    // A value that fits the entry, or a block of data placed in the file.
    void entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value);
    void entryData(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                   const std::vector<std::uint8_t>& data);
    void rational(std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator);
    // Strip data with StripOffsets and StripByteCounts entries.
    void strip(const std::vector<std::uint8_t>& data);
    // The file: header, data blocks, one directory (entries sorted by tag).
    std::vector<std::uint8_t> build(bool bigEndian = false) const;

private:
    struct Item {
        std::uint16_t tag, type;
        std::uint32_t count, value;
        std::vector<std::uint8_t> data;
        bool hasData;
    };
    std::vector<Item> m_items;
};

} // namespace orvia::faxengine::test
