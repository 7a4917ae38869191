// The recorder: the engine's drawing calls on the device surface written as metafile records
// of the open page file. Every operation keeps the thread's last error, writes nothing while no
// page file is open and then returns TRUE (unless said otherwise).
#pragma once

#include "driver/rendercore/pdev.h"

#include "platform/base/errors.h"

#include <optional>
#include <span>

namespace orvia::rendercore::emf {

// Keeps the thread's last error across a recording operation.
class KeepLastError {
public:
    KeepLastError() : error_(GetLastError()) {}
    ~KeepLastError() { SetLastError(error_); }
    KeepLastError(const KeepLastError&) = delete;
    KeepLastError& operator=(const KeepLastError&) = delete;

private:
    DWORD error_;
};

// How a drawing entry goes on: -1 the job is not recorded (draw it), 0 or 1 the result to give
// at once, 2 record the call.
int recordRoute(PDEV& p);

// Clip state records.
void recordNoClip(PDEV& p);
void recordClipRect(PDEV& p, LONG l, LONG t, LONG r, LONG b);
// The clip of a call: nothing when the recorded clip still holds.
void selectRecordedClip(PDEV& p, CLIPOBJ* clip);
bool clipStillHolds(PDEV& p, CLIPOBJ* clip);

// The ternary raster operation's 32-bit code.
DWORD rop3Code(BYTE rop3);
// ROP2 of a mix (0 means 16).
inline DWORD mixToRop2(MIX mix) {
    DWORD r = mix & 0xF;
    return r ? r : 16;
}

// Objects made for one call.
struct RecordedBrush {
    DWORD index{0};
    bool hasColours{false};
    DWORD text{0}, back{0};
};
RecordedBrush createRecordedBrush(PDEV& p, BRUSHOBJ* brush);

// Background and text colours an object gives out, written before a call (white background when
// the call's background is transparent) and written back after it.
class CallColours {
public:
    CallColours(PDEV& p, bool has, DWORD back, DWORD text, bool transparent);
    ~CallColours();
    CallColours(const CallColours&) = delete;
    CallColours& operator=(const CallColours&) = delete;

private:
    PDEV& p_;
    bool set_{false};
    DWORD back_{0}, text_{0};
};
DWORD createRecordedPen(PDEV& p, XFORMOBJ* xform, const LINEATTRS* line, DWORD colour);

// Paths: the outline records (begin path to end path); false for a Bezier run that does not
// make whole curves. `mode` is adjusted for thin rectangles when the player will reduce the page.
bool recordPathOutline(PDEV& p, PATHOBJ* path, int* mode);
bool recordPathDraw(PDEV& p, PATHOBJ* path, CLIPOBJ* clip, int mode);

BOOL recordLineTo(PDEV& p, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1, LONG x2, LONG y2,
                  RECTL* bounds, MIX mix);
BOOL recordStrokePath(PDEV& p, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, DWORD colour,
                      LINEATTRS* line, MIX mix);
BOOL recordFillPath(PDEV& p, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, MIX mix, FLONG options);
BOOL recordStrokeAndFillPath(PDEV& p, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, DWORD stroke,
                             LINEATTRS* line, BRUSHOBJ* fill, MIX mix, FLONG options);

// Bitmaps.
struct Dib {
    std::vector<BYTE> header; // BITMAPINFOHEADER and colour table
    std::vector<BYTE> bits;
    LONG width{0}, height{0};
    bool hasColours{false};
    DWORD back{0}, text{0};
};
// The source rectangle of a surface as a bottom-up bitmap; nullopt when it cannot be recorded.
std::optional<Dib> surfaceToDib(SURFOBJ* src, XLATEOBJ* xlate, RECTL rect);
// Strip width of a stretched one-pixel-wide source on a turned n-up or booklet page.
LONG stripWidth(SHORT scalePercent, LONG destHeight, LONG destWidth);
BOOL recordBitBlt(PDEV& p, SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip,
                  XLATEOBJ* xlate, RECTL* dstRect, POINTL* srcPoint, POINTL* maskPoint,
                  BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4);
BOOL recordCopyBits(PDEV& p, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
                    POINTL* srcPoint);
BOOL recordStretchBlt(PDEV& p, SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip,
                      XLATEOBJ* xlate, RECTL* dstRect, RECTL* srcRect, ULONG mode);
// A pattern blit (ROP3 0xF0) of the rectangle with the brush.
void recordPatternBox(PDEV& p, const RECTL& r, BRUSHOBJ* brush, CLIPOBJ* clip);
BOOL recordStretchBltRop(PDEV& p, SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip,
                         XLATEOBJ* xlate, RECTL* dstRect, RECTL* srcRect, POINTL* maskPoint,
                         ULONG mode, BRUSHOBJ* brush, ROP4 rop4);
// The colour the transparent blit leaves out, as a colour: a palette index through the
// translation's table, a direct pixel through the translation; white when it cannot be told.
DWORD transparentColour(SURFOBJ* src, XLATEOBJ* xlate, ULONG colour);
BOOL recordTransparentBlt(PDEV& p, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
                          RECTL* srcRect, ULONG colour);
BOOL recordGradientFill(PDEV& p, CLIPOBJ* clip, std::span<const BYTE> vertices, ULONG nVertices,
                        std::span<const BYTE> mesh, ULONG nMesh, ULONG mode);

// Text.
struct TextDecomposition {
    float rotation{0};
    float xScale{1};
    int mirror{1};
};
TextDecomposition decomposeFontTransform(const FLOATOBJ_XFORM& xf);
FLOATOBJ_XFORM buildTextTransform(const TextDecomposition& d);
float sinDeg(float a);
// Characters of right-to-left scripts, which are written as glyph indices.
bool rightToLeft(char16_t c);
// The weight of a font whose bold is simulated.
LONG simulatedBoldWeight(LONG weight);
// The character set of a recorded font: for a TrueType font with simulated bold or italic and
// two character sets at least, the first set of the metrics' list for which no installed face
// of the family has the wanted style (the metrics' own set when every set has one, or none
// has).
BYTE pickFontCharset(FONTOBJ* font, const IFIMETRICS& ifi);
struct InstalledFace {
    BYTE charSet;
    DWORD flags; // the enumeration's italic (0x1) and bold (0x20) bits
    bool trueType;
};
BYTE chooseFontCharset(const std::vector<BYTE>& listed, bool italic, bool bold,
                       const std::vector<InstalledFace>& installed, BYTE current);
inline constexpr BYTE kArabicCharSet = 178;
// The metrics list Arabic sets only: text goes glyph by glyph.
bool onlyArabicCharSets(const IFIMETRICS& ifi);
float cosDeg(float a);
BOOL recordTextOut(PDEV& p, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                   BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, MIX mix);

} // namespace orvia::rendercore::emf
