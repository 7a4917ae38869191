// The bitmap operations beyond the plain blit and copy: stretches, transparent blits, gradient
// fills, and on the banding surface the realized pattern brushes with the driver's own emulation
// of the ternary raster operations that use a pattern.
#pragma once

#include "driver/rendercore/vector.h"

#include <memory>
#include <optional>

namespace orvia::rendercore {

// The opening every drawing call shares (a valid PDEV, the abort check, an open page, the
// overlay's first page): the call's result when it ends here.
std::optional<BOOL> drawingCallOpening(PDEV* p, SURFOBJ* so);

// An engine bitmap the call owns (top-down; rows padded to 4 bytes unless a stride is given).
struct EngBitmapDeleter {
    void operator()(SURFOBJ* so) const;
};
using EngBitmap = std::unique_ptr<SURFOBJ, EngBitmapDeleter>;
EngBitmap makeEngBitmap(LONG width, LONG height, ULONG format, LONG stride = 0);

// A pattern brush realized for the banding surface.
struct RasterBrush {
    int width, height;
    int maskRowBytes, maskSize;
    BYTE* maskBits; // the mask bits follow the record, when the brush has a mask
    int kind;       // 1 pattern, 2 hatch, 3 realized by the engine with a negative style
};
inline constexpr int RASTER_BRUSH_PATTERN = 1;
inline constexpr int RASTER_BRUSH_HATCH = 2;
inline constexpr int RASTER_BRUSH_ENGINE = 3;

// Steps of a pattern raster operation on the banding surface: (kind << 8) | op, kinds 1 to 6
// with an SD operation each, 0 ending the list; no steps for the codes without a pattern.
const std::uint16_t* patternRopSteps(BYTE rop);
// Patterns are enlarged for the device by resolution x 4 / 600 (4 without a resolution).
int brushScale(const PDEV& p);

BOOL rasterRealizeBrush(PDEV& p, BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                        ULONG hatch);
BOOL rasterBitBlt(PDEV& p, SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip,
                  XLATEOBJ* xlate, RECTL* dstRect, POINTL* srcPoint, POINTL* maskPoint,
                  BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4);

BOOL vecStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                   void* colorAdjustment, POINTL* halftoneOrigin, RECTL* dstRect, RECTL* srcRect,
                   POINTL* maskPoint, ULONG mode);
BOOL vecStretchBltROP(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                      void* colorAdjustment, POINTL* halftoneOrigin, RECTL* dstRect, RECTL* srcRect,
                      POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, ROP4 rop4);
BOOL vecTransparentBlt(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
                       RECTL* srcRect, ULONG transparentColor, ULONG reserved);
BOOL vecGradientFill(SURFOBJ* dst, CLIPOBJ* clip, XLATEOBJ* xlate, TRIVERTEX* vertices, ULONG count,
                     void* mesh, ULONG meshCount, RECTL* bounds, POINTL* ditherOrigin, ULONG mode);

// Twice the area of the triangle a, b, c (never negative).
std::int64_t triangleArea2(POINTL a, POINTL b, POINTL c);

} // namespace orvia::rendercore
