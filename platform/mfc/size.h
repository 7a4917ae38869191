// CSize: a SIZE with constructors and comparison.
#pragma once

#include "platform/base/types.h"

// Adds constructors and comparison by both fields to SIZE but no data, so the two convert freely.
struct CSize : SIZE {
    CSize() : SIZE{0, 0} {}
    CSize(LONG width, LONG height) : SIZE{width, height} {}
    CSize(const SIZE& size) : SIZE(size) {}
    bool operator==(const CSize& other) const { return cx == other.cx && cy == other.cy; }
    bool operator!=(const CSize& other) const { return !(*this == other); }
};
// Breaks the build if an added member makes the layouts differ.
static_assert(sizeof(CSize) == sizeof(SIZE));
