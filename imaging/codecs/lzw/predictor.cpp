// Each finish is one pass over the row that keeps the running sums in registers; a whole row
// goes through while it is still in the cache the decoder wrote it to.
#include "imaging/codecs/lzw/predictor.h"

#include <cstring>

namespace orvia::codecs::lzw {
namespace {

void undifference(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes) {
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        sum = static_cast<std::uint8_t>(sum + from[i]);
        to[i] = sum;
    }
}

void undifferenceToBgr(std::uint8_t* to, const std::uint8_t* from, std::size_t pixels) {
    std::uint8_t r = 0, g = 0, b = 0;
    for (std::size_t x = 0; x < pixels; ++x, from += 3, to += 3) {
        r = static_cast<std::uint8_t>(r + from[0]);
        g = static_cast<std::uint8_t>(g + from[1]);
        b = static_cast<std::uint8_t>(b + from[2]);
        to[0] = b;
        to[1] = g;
        to[2] = r;
    }
}

void toBgr(std::uint8_t* to, const std::uint8_t* from, std::size_t pixels) {
    for (std::size_t x = 0; x < pixels; ++x, from += 3, to += 3) {
        const std::uint8_t r = from[0], g = from[1], b = from[2];
        to[0] = b;
        to[1] = g;
        to[2] = r;
    }
}

} // namespace

void finishRow(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes, RowFinish finish) {
    switch (finish) {
    case RowFinish::AsCoded:
        if (to != from)
            std::memcpy(to, from, bytes);
        return;
    case RowFinish::Undifferenced:
        undifference(to, from, bytes);
        return;
    case RowFinish::Bgr:
        toBgr(to, from, bytes / 3);
        break;
    case RowFinish::UndifferencedBgr:
        undifferenceToBgr(to, from, bytes / 3);
        break;
    }
    // A row whose length is not a whole number of pixels keeps its last bytes as they are.
    if (to != from && bytes % 3 != 0)
        std::memcpy(to + bytes - bytes % 3, from + bytes - bytes % 3, bytes % 3);
}

} // namespace orvia::codecs::lzw
