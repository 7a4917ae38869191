// Fuzz target of the job header's compact formatter: the input is a format and its arguments,
// separated by NUL bytes; an argument starting with '#' is a number, any other a text. Whatever
// the format asks for, the formatter neither crashes nor reads beyond its arguments, and it
// refuses a format whose "%s" meets a number.
#include "driver/rendercore/compact_format.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvia::rendercore;
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> pieces;
    for (std::size_t from = 0;;) {
        std::size_t cut = in.find('\0', from);
        pieces.push_back(in.substr(from, cut == std::string_view::npos ? cut : cut - from));
        if (cut == std::string_view::npos || pieces.size() > 16) {
            break;
        }
        from = cut + 1;
    }
    std::vector<std::string> numbers; // NUL-terminated copies for strtoll
    std::vector<FormatArg> args;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        if (!pieces[i].empty() && pieces[i][0] == '#') {
            numbers.emplace_back(pieces[i].substr(1));
            args.emplace_back(std::strtoll(numbers.back().c_str(), nullptr, 0));
        } else {
            args.emplace_back(pieces[i]);
        }
    }
    auto out = formatCompact(pieces[0], args);
    // "%s" as the first conversion over a number argument is always refused.
    if (pieces[0].substr(0, 2) == "%s" && !args.empty() &&
        std::holds_alternative<long long>(args[0]) && out) {
        std::abort();
    }
    // A conversion writes at most its field (4 width digits) or its text.
    std::size_t bound = pieces[0].size() * 10000;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        bound += pieces[i].size() + 32;
    }
    if (out && out->size() > bound + 32) {
        std::abort();
    }
    return 0;
}
