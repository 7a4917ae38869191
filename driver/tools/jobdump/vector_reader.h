// The drawing tokens of a page on the device surface: tagged values, attributes, operators and
// their embedded data, read back into operator records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvia::jobdump {

// One tagged value: a number, a pair (point), a box, or an array.
struct TokenValue {
    std::uint8_t tag{0};
    std::vector<double> numbers; // scalars, points (x, y) and boxes (x1, y1, x2, y2)
    std::vector<std::int32_t> array;
};

struct TokenAttr {
    std::uint8_t id{0};
    TokenValue value;
};

struct TokenOp {
    int page{0};
    std::uint8_t code{0};
    std::vector<TokenAttr> attrs;
    std::vector<std::uint8_t> data; // FA or FB data that followed the operator
    const TokenValue* attr(std::uint8_t id) const;
    double number(std::uint8_t id, std::size_t index = 0, double otherwise = 0) const;
};

// Reads tokens from b[i] on until a byte that starts no token (an ESC frame); false with the
// reason on a malformed token.
bool readTokens(const std::vector<std::uint8_t>& b, std::size_t& i, int page,
                std::vector<TokenOp>& ops, std::string& error);

// The operator's name, for listings.
const char* opName(std::uint8_t code);

} // namespace orvia::jobdump
