// The compact formatter of the job header and the text escapes: printf-like conversions over
// a list of numbers and texts. The job header's formats come from the model's data, so every
// conversion is checked against the kind of the argument it takes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace orvia::rendercore {

// A number or a text.
using FormatArg = std::variant<long long, std::string_view>;

// The formatted text; nullopt when a conversion finds no argument or one of the other kind
// (a number for "%s", a text for "%d"), so a mismatched format is never filled.
std::optional<std::string> formatCompact(std::string_view format, std::span<const FormatArg> args);
inline std::optional<std::string> formatCompact(std::string_view format,
                                                std::initializer_list<FormatArg> args) {
    return formatCompact(format, std::span<const FormatArg>(args.begin(), args.size()));
}

} // namespace orvia::rendercore
