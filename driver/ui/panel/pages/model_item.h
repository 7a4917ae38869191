// A model item's answer as bytes and its little-endian words, for the pages' one-off questions.
#pragma once

#include "driver/ui/panel/core/model_binding.h"

#include <cstdint>
#include <vector>

namespace orvia::panel {

inline std::vector<std::uint8_t> ModelItem(const SpecBinding* b, int id, int sub, int info) {
    std::vector<std::uint8_t> out;
    querySpec(b, id, sub, info, out);
    return out;
}

// Word `index` of an answer; 0 past its end.
inline std::uint16_t ItemWord(const std::vector<std::uint8_t>& v, std::size_t index) {
    return v.size() >= 2 * index + 2 ? std::uint16_t(v[2 * index] | (v[2 * index + 1] << 8)) : 0;
}

inline std::uint32_t ItemDword(const std::vector<std::uint8_t>& v) {
    return v.size() >= 4
               ? std::uint32_t(v[0] | (v[1] << 8) | (v[2] << 16)) | (std::uint32_t(v[3]) << 24)
               : 0;
}

} // namespace orvia::panel
