// A DC that records the calls made on it instead of drawing them (the metafile layer's
// recording DC). The layer hands each call to the DC's recorder; attribute calls also change
// the DC's own state, so queries on the DC answer as on any other.
#pragma once

#include "platform/gdi/gdi.h"

#include <array>
#include <memory>

namespace orvia::gdi {

enum class RecordedOp {
    MoveTo,
    LineTo,
    Polyline,
    Polygon,
    PolyBezier,
    PolyBezierTo,
    PolyDraw, // points and their types (bits)
    PolyPolygon,
    Rectangle,
    RoundRect,
    Ellipse,
    Arc,
    Pie,
    SetPixel,
    FillRect,
    PatBlt,
    StretchBlt,
    StretchDIBits,
    SetDIBitsToDevice,
    ExtTextOut,
    BeginPath,
    EndPath,
    CloseFigure,
    AbortPath,
    StrokePath,
    FillPath,
    StrokeAndFillPath,
    SelectClipPath,
    ExtSelectClipRgn,
    IntersectClipRect,
    ExcludeClipRect,
    SaveDC,
    RestoreDC,
    SelectObject,
    SetTextColor,
    SetBkColor,
    SetBkMode,
    SetROP2,
    SetStretchBltMode,
    SetPolyFillMode,
    SetTextAlign,
    SetBrushOrg,
    SetMapMode,
    SetWindowOrg,
    SetWindowExt,
    SetViewportOrg,
    SetViewportExt,
    SetWorldTransform,
    ModifyWorldTransform,
    MaskBlt, // v: x, y, width, height, xSrc, ySrc, xMask, yMask, rop4; object: the mask bitmap
    TransparentBlt, // v: x, y, width, height, xSrc, ySrc, wSrc, hSrc, transparent colour
    GradientFill,   // v: vertex count, mesh count, mode; vertices, mesh
    DeleteObject,   // object: a pen, brush, font or other object the layer is deleting
};

// One call: its integer arguments in the order of the function's parameters, and the pointers
// it was given (valid during the call only).
struct RecordedCall {
    RecordedOp op;
    std::array<int, 10> v{};
    const POINT* points{};
    int pointCount{};
    const INT* counts{};
    LPCSTR text{};
    UINT textLength{};
    const INT* dx{};
    const RECT* rect{};
    const void* bits{};
    const BITMAPINFO* info{};
    HDC source{};
    HGDIOBJ object{};
    const XFORM* xform{};
    const TRIVERTEX* vertices{};
    const void* mesh{};
};

class DcRecorder {
public:
    virtual ~DcRecorder() = default;
    // The result the call returns (drawing calls) or is ignored (attribute calls).
    virtual BOOL record(HDC hdc, const RecordedCall& call) = 0;
};

// A recording DC of the given size in pixels and resolution; DeleteDC ends it.
HDC createRecordingDc(std::unique_ptr<DcRecorder> recorder, SIZE pixels, int dpiX, int dpiY);
DcRecorder* recorderOf(HDC hdc);

} // namespace orvia::gdi
