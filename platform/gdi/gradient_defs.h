// Gradient fills: corners with 16-bit colour channels, and the meshes that join them. Shared
// by the graphics layer's GradientFill and the driver engine's.
#pragma once

#include "platform/base/types.h"

using COLOR16 = USHORT;
struct TRIVERTEX {
    LONG x;
    LONG y;
    COLOR16 Red, Green, Blue, Alpha;
};
static_assert(sizeof(TRIVERTEX) == 16);
using PTRIVERTEX = TRIVERTEX*;
struct GRADIENT_RECT {
    ULONG UpperLeft, LowerRight;
};
static_assert(sizeof(GRADIENT_RECT) == 8);
struct GRADIENT_TRIANGLE {
    ULONG Vertex1, Vertex2, Vertex3;
};
static_assert(sizeof(GRADIENT_TRIANGLE) == 12);
inline constexpr ULONG GRADIENT_FILL_RECT_H = 0;
inline constexpr ULONG GRADIENT_FILL_RECT_V = 1;
inline constexpr ULONG GRADIENT_FILL_TRIANGLE = 2;
