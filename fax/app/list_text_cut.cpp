#include "fax/app/list_text_cut.h"

#include <cstring>
#include <vector>

namespace orvia::faxapp {

namespace {

bool continuationByte(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Bytes of a character from its first byte; 1 for a stray byte.
std::size_t sequenceLength(unsigned char c) {
    if (c >= 0xF0 && c <= 0xF4)
        return 4;
    if (c >= 0xE0)
        return c <= 0xEF ? 3 : 1;
    if (c >= 0xC2)
        return 2;
    return 1;
}

} // namespace

std::string CutAtCharacter(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    // Back to the first byte of the character the cut falls in.
    std::size_t start = end;
    while (start > 0 && continuationByte(static_cast<unsigned char>(text[start])))
        --start;
    if (start + sequenceLength(static_cast<unsigned char>(text[start])) > end)
        end = start;
    return text.substr(0, end);
}

std::string FieldText(const char* field, std::size_t width) {
    const void* zero = std::memchr(field, 0, width);
    std::size_t n = zero ? std::size_t(static_cast<const char*>(zero) - field) : width;
    return FieldText(std::string(field, n));
}

std::string FieldText(const std::string& text) {
    // A field filled to its width may end inside a character.
    std::size_t start = text.size();
    while (start > 0 && continuationByte(static_cast<unsigned char>(text[start - 1])))
        --start;
    if (start == 0)
        return text;
    --start;
    if (start + sequenceLength(static_cast<unsigned char>(text[start])) > text.size())
        return text.substr(0, start);
    return text;
}

std::string MakeShortString(const std::string& text, int columnWidth, int offset,
                            const TextExtent& extent) {
    if (text.empty() || columnWidth >= offset + extent(text))
        return text;
    static const std::string dots = "...";
    const int dotsWidth = extent(dots);
    // Cut points: the starts of the characters after the first.
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < text.size(); ++i)
        if (!continuationByte(static_cast<unsigned char>(text[i])))
            cuts.push_back(i);
    // A prefix never grows narrower, so the longest one that fits is found by halving.
    std::size_t low = 0, high = cuts.size();
    while (low < high) {
        std::size_t mid = (low + high) / 2;
        if (columnWidth >= offset + extent(text.substr(0, cuts[mid])) + dotsWidth)
            low = mid + 1;
        else
            high = mid;
    }
    if (low == 0)
        return dots;
    return text.substr(0, cuts[low - 1]) + dots;
}

} // namespace orvia::faxapp
