// Texts cut to fit: a fixed-width record field read as text, and a list cell shortened with
// "..." to its column. Every cut falls between whole UTF-8 characters.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace orvia::faxapp {

// The longest prefix of at most maxBytes bytes that ends at a character's end.
std::string CutAtCharacter(const std::string& text, std::size_t maxBytes);
// A record field's text up to its terminator or its width, without a character cut in half.
std::string FieldText(const char* field, std::size_t width);
std::string FieldText(const std::string& text);

// The width of a text as drawn.
using TextExtent = std::function<int(const std::string&)>;

// The text when it fits columnWidth with offset pixels to spare; else its longest start that
// fits together with "..." followed by "...", or "..." alone.
std::string MakeShortString(const std::string& text, int columnWidth, int offset,
                            const TextExtent& extent);

} // namespace orvia::faxapp
