// What a font file says of a face for choosing and listing it: whether it is an sfnt face,
// its style bits and weight, and the Windows character sets its OS/2 code page ranges cover.
// The engine's font metrics and the graphics layer's font enumeration both read it here.
#pragma once

#include "platform/base/types.h"

#include <optional>
#include <string>
#include <vector>

namespace orvia::ddi {

inline constexpr BYTE kDefaultCharSet = 1; // ends a list of character sets

// The character sets of the OS/2 code page ranges, in the order of their bits.
std::vector<BYTE> charSetsOfCodePages(ULONG range1, ULONG range2);

struct FontFileFacts {
    bool sfnt{false};
    USHORT fsSelection{0}; // bit 0 italic, bit 5 bold, bit 6 regular
    USHORT weight{400};
    USHORT unitsPerEm{0};
    std::vector<BYTE> charSets; // none without an OS/2 table that has code page ranges
};

// The face `index` of a font file; none when FreeType cannot open it.
std::optional<FontFileFacts> fontFileFacts(const std::string& file, int index);

} // namespace orvia::ddi
