// Little- or big-endian TIFF files of one directory.
#include "tiff_builder.h"

#include <algorithm>

namespace orvia::faxengine::test {

// Items are kept in call order and nothing is checked, so repeated tags, unusual types and false
// counts reach the file just as given.
void TiffBuilder::entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                        std::uint32_t value) {
    m_items.push_back({tag, type, count, value, {}, false});
}

void TiffBuilder::entryData(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                            const std::vector<std::uint8_t>& data) {
    // The value stays 0 until build() knows where the block lands.
    m_items.push_back({tag, type, count, 0, data, true});
}

void TiffBuilder::rational(std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator) {
    std::vector<std::uint8_t> data;
    for (std::uint32_t v : {numerator, denominator})
        for (int i = 0; i < 4; ++i)
            data.push_back(std::uint8_t(v >> (8 * i)));
    entryData(tag, 5, 1, data);
}

void TiffBuilder::strip(const std::vector<std::uint8_t>& data) {
    // Tag 273 gets an offset from build() even when the data would fit in the entry, because a
    // strip is always reached by its offset.
    entryData(273, 4, 1, data);
    entry(279, 4, 1, std::uint32_t(data.size()));
}

std::vector<std::uint8_t> TiffBuilder::build(bool big) const {
    std::vector<std::uint8_t> out;
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(std::uint8_t(big ? v >> (8 * (bytes - 1 - i)) : v >> (8 * i)));
    };
    out = {std::uint8_t(big ? 'M' : 'I'), std::uint8_t(big ? 'M' : 'I')};
    put(42, 2);
    put(0, 4);
    std::vector<Item> items = m_items;
    // Stability keeps repeated tags in the order they were added.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.tag < b.tag; });
    // Data blocks first; a strip's offset is its entry's value. Multi-byte values in data
    // blocks are little-endian as given; big-endian files get only byte data from the tests.
    for (Item& item : items) {
        if (!item.hasData)
            continue;
        if (item.tag == 273 || item.data.size() > 4) {
            item.value = std::uint32_t(out.size());
            out.insert(out.end(), item.data.begin(), item.data.end());
            // Padding keeps the next block or the directory on an even offset: a 3-byte strip at 8
            // ends at 11, and the next block starts at 12.
            if (out.size() % 2 != 0)
                out.push_back(0);
        }
    }
    const std::uint32_t directory = std::uint32_t(out.size());
    // Only now is the directory's offset known; it replaces the four zeros written after the 42.
    for (int i = 0; i < 4; ++i)
        out[4 + i] = std::uint8_t(big ? directory >> (8 * (3 - i)) : directory >> (8 * i));
    put(std::uint32_t(items.size()), 2);
    for (const Item& item : items) {
        put(item.tag, 2);
        put(item.type, 2);
        put(item.count, 4);
        if (item.hasData && item.tag != 273 && item.data.size() <= 4) {
            for (std::size_t i = 0; i < 4; ++i)
                out.push_back(i < item.data.size() ? item.data[i] : 0);
        } else if (item.type == 3 && item.count == 1 && !item.hasData) {
            // A single 16-bit value fills the first two bytes of the field: big-endian 4 must read
            // 00 04 00 00, not 00 00 00 04.
            put(item.value, 2);
            put(0, 2);
        } else {
            put(item.value, 4);
        }
    }
    // No next directory. These are the file's last four bytes, which the loop test overwrites.
    put(0, 4);
    return out;
}

} // namespace orvia::faxengine::test
