// Conversions: d and l (signed, a width cuts to the last digits, 0 pads), u, x and X (two hex
// digits at least), s, c, b ("true"/"false"), f (16.8 fixed point, up to three decimals). Any
// other character after '%' stands for itself; a '%' at the end is dropped.
#include "driver/rendercore/compact_format.h"

#include <cstdio>

namespace orvia::rendercore {

namespace {

// Takes v in 256ths. The sign comes off first so that the shift and the mask work on the
// magnitude: -384 gives 384, whole part 1, fraction 500, and so "-1.5".
std::string fixedPoint(long v) {
    bool neg = v < 0;
    unsigned long a = static_cast<unsigned long>(neg ? -v : v);
    unsigned long ip = a >> 8;
    // Adding 128, half the divisor, rounds to the nearest thousandth: 1/256 gives 1128 / 256 = 4,
    // printed as ".004".
    unsigned long frac = ((a & 0xFF) * 1000 + 128) / 256;
    if (frac >= 1000) {
        ++ip;
        frac -= 1000;
    }
    std::string s = (neg ? "-" : "") + std::to_string(ip);
    if (frac) {
        char buf[8];
        std::snprintf(buf, sizeof buf, ".%03lu", frac);
        std::string d = buf;
        // The fraction is not zero here, so a non-zero digit stops the loop before it reaches the
        // point.
        while (d.back() == '0') {
            d.pop_back();
        }
        s += d;
    }
    return s;
}

} // namespace

// Walks the format once, with f on the format and next on the arguments, which are taken strictly
// in order. Arguments left over are ignored; a mismatch discards the text built so far.
std::optional<std::string> formatCompact(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    std::size_t next = 0;
    std::size_t f = 0;
    // Reads as NUL past the end, so the parsing below needs no bounds checks of its own.
    auto at = [&]() { return f < format.size() ? format[f] : '\0'; };
    auto number = [&]() -> std::optional<long long> {
        if (next >= args.size() || !std::holds_alternative<long long>(args[next])) {
            return std::nullopt;
        }
        return std::get<long long>(args[next++]);
    };
    for (; f < format.size(); ++f) {
        if (format[f] != '%') {
            out += format[f];
            continue;
        }
        ++f;
        if (!at()) {
            break; // a '%' at the end is dropped
        }
        bool zero = false;
        int width = 0;
        if (at() == '0') {
            zero = true;
            ++f;
        }
        // Takes four digits at most, which keeps width within 9999. A fifth becomes the conversion
        // character: "%12345d" prints "5d" and uses no argument.
        for (int i = 0; i < 4 && at() >= '0' && at() <= '9'; ++i, ++f) {
            width = width * 10 + (at() - '0');
        }
        const char c = at();
        if (!c) {
            break;
        }
        if (c == 's') {
            if (next >= args.size() || !std::holds_alternative<std::string_view>(args[next])) {
                return std::nullopt;
            }
            out += std::get<std::string_view>(args[next++]);
            continue;
        }
        if (std::string_view("dluxXcbf").find(c) == std::string_view::npos) {
            out += c;
            continue;
        }
        auto v = number();
        if (!v) {
            return std::nullopt;
        }
        switch (c) {
        case 'd':
        case 'l': {
            // Cut to 32 bits but held in 64, so negating the lowest int cannot overflow.
            long long n = static_cast<int>(*v);
            std::string digits = std::to_string(n < 0 ? -n : n);
            // Width counts digits without the sign: 12345 under "%2d" gives "45", -7 under "%04d"
            // gives "-0007".
            if (width > 0 && int(digits.size()) > width) {
                digits = digits.substr(digits.size() - std::size_t(width));
            } else if (width > 0 && zero) {
                digits.insert(0, std::size_t(width) - digits.size(), '0');
            }
            out += (n < 0 ? "-" : "") + digits;
            break;
        }
        case 'u':
            out += std::to_string(static_cast<unsigned>(*v));
            break;
        case 'x':
        case 'X': {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(*v));
            out += buf;
            break;
        }
        case 'c':
            out += char(*v);
            break;
        case 'b':
            out += *v ? "true" : "false";
            break;
        default: // 'f'
            out += fixedPoint(static_cast<int>(*v));
            break;
        }
    }
    return out;
}

} // namespace orvia::rendercore
