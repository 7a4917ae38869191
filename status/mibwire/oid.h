// Object identifiers as dotted decimal text and as sub-identifier arrays.
#pragma once

#include "platform/base/types.h"

#include <cstddef>

namespace orvia::mibwire {

inline constexpr std::size_t kOidTextSize = 256;

// Text to sub-identifiers: the text must begin with a digit; every run of digits is one
// sub-identifier and any other character separates runs. At most capacity sub-identifiers,
// each within 32 bits. Returns the count, or -1.
int oidFromText(const char* text, DWORD* subIds, std::size_t capacity);

// Sub-identifiers to text joined by "."; false when the text with its NUL does not fit size.
bool oidToText(const DWORD* subIds, std::size_t count, char* text, std::size_t size);

// True when oid lies inside the subtree root: it is longer than root and its leading arcs
// equal root's arcs, compared as whole numbers (1.3.6.1.10 is not inside 1.3.6.1.1).
// Inline, so that modules that walk a table can use it without linking this library.
inline bool oidInSubtree(const DWORD* oid, std::size_t count, const DWORD* root,
                         std::size_t rootCount) {
    if (count <= rootCount) {
        return false;
    }
    for (std::size_t i = 0; i < rootCount; ++i) {
        if (oid[i] != root[i]) {
            return false;
        }
    }
    return true;
}

} // namespace orvia::mibwire
