// Reading the model's list answers for the rule builders: entries of a fixed size with their
// fields by offset.
#pragma once

#include "driver/ui/panel/core/model_binding.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace orvia::panel {

class SpecEntries {
public:
    SpecEntries(const SpecBinding* b, int item, int sub, int type, std::size_t entrySize)
        : m_size(entrySize) {
        DWORD n = 0;
        if (querySpec(b, item, sub, type, m_buf, &n) == 0 && entrySize)
            m_count = std::min<std::size_t>(n, m_buf.size() / entrySize);
    }
    std::size_t count() const { return m_count; }
    bool present() const { return m_count > 0; }
    std::uint8_t u8(std::size_t i, std::size_t at) const {
        return readAt<std::uint8_t>(m_buf, m_size * i + at);
    }
    std::uint16_t u16(std::size_t i, std::size_t at) const {
        return readAt<std::uint16_t>(m_buf, m_size * i + at);
    }
    std::uint32_t u32(std::size_t i, std::size_t at) const {
        return readAt<std::uint32_t>(m_buf, m_size * i + at);
    }
    // A counted u16 list inside entry i: the count at `countAt`, the values from `listAt`,
    // bounded by the entry.
    std::vector<std::uint16_t> list(std::size_t i, std::size_t countAt, std::size_t listAt) const {
        std::vector<std::uint16_t> out;
        const std::size_t n = u16(i, countAt);
        for (std::size_t k = 0; k < n && listAt + 2 * k + 2 <= m_size; ++k)
            out.push_back(u16(i, listAt + 2 * k));
        return out;
    }

private:
    std::vector<std::uint8_t> m_buf;
    std::size_t m_size;
    std::size_t m_count = 0;
};

} // namespace orvia::panel
