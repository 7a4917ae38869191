// The device surface's drawing commands: tagged binary tokens (little-endian values, attribute
// ids, operators, embedded data), the mirror of the device's drawing state that keeps each state
// command from being written twice, and the shared primitives of paths, fills, clips, brushes
// and images.
#pragma once

#include "driver/rendercore/pdev.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace orvia::rendercore {

// One command sequence built in memory and written in one piece.
class Tokens {
public:
    Tokens& ubyte(unsigned v) { return tag(0xC0).byte(v); }
    Tokens& uint16(unsigned v) { return tag(0xC1).le16(v); }
    Tokens& uint32(std::uint32_t v) { return tag(0xC2).le32(v); }
    Tokens& sint16(int v) { return tag(0xC3).le16(unsigned(v)); }
    Tokens& real32(float v);
    Tokens& attr(unsigned id) { return tag(0xF8).byte(id); }
    Tokens& op(unsigned code) { return byte(code); }
    Tokens& byte(unsigned v) {
        m_bytes.push_back(BYTE(v));
        return *this;
    }
    Tokens& tag(unsigned t) { return byte(t); }
    Tokens& le16(unsigned v) { return byte(v & 0xFF).byte((v >> 8) & 0xFF); }
    Tokens& le32(std::uint32_t v) { return le16(v & 0xFFFF).le16(v >> 16); }
    Tokens& bytes(std::span<const BYTE> data) {
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
        return *this;
    }
    // FA with the u32 length, then the data.
    Tokens& embedded(std::span<const BYTE> data) {
        return byte(0xFA).le32(std::uint32_t(data.size())).bytes(data);
    }
    const std::vector<BYTE>& data() const { return m_bytes; }
    bool empty() const { return m_bytes.empty(); }
    bool send(PDEV& p);

private:
    std::vector<BYTE> m_bytes;
};

// The page set-up's reset of the device state (the whole page is the clip).
void resetGraphicsState(PDEV& p);

// Raster operations.
BYTE rop2ToRop3(unsigned rop2);
BYTE patternRopToSourceRop(BYTE rop, bool* convertible = nullptr);
// Smallest r >= max(|a|, |b|) with r * r >= a * a + b * b.
LONG integerHypot(LONG a, LONG b);
LONG transformLength(XFORMOBJ* xform, float length);

// State commands (each written only when it changes).
bool setTransparency(PDEV& p, WORD paint, WORD source);
bool setRop(PDEV& p, BYTE rop);
bool writeColor(PDEV& p, DWORD color);
bool setNullPen(PDEV& p);
bool setNullBrush(PDEV& p);
bool setPenColor(PDEV& p, DWORD color);
bool setFillRule(PDEV& p, FLONG options);
bool setLineAttributes(PDEV& p, XFORMOBJ* xform, const LINEATTRS& line);
bool selectSolidBrush(PDEV& p, DWORD color);
BYTE grayOf(const PDEV& p, DWORD color);

// Geometry.
bool writeCursorPosition(PDEV& p, LONG x, LONG y);
bool writeRectangle(PDEV& p, LONG left, LONG top, LONG right, LONG bottom);
// NewPath and the path's subpaths; false (ERROR_INVALID_PARAMETER) for a Bezier run whose
// points do not make whole curves.
bool writePath(PDEV& p, PATHOBJ* path);
bool writeAndPaintPath(PDEV& p, PATHOBJ* path);
// 1 painted, -1 failed.
int fillSolidRect(PDEV& p, const RECTL& r, DWORD color, BYTE rop, bool transparent);

// Device clip.
bool matchDeviceClip(PDEV& p, CLIPOBJ* clip);
bool setDeviceClip(PDEV& p, const RECTL* rect);
bool setDeviceClipPath(PDEV& p, CLIPOBJ* clip, RECTL* bounds);
bool clipToRect(CLIPOBJ* clip, const RECTL* rect, RECTL& out);
bool selectClipForDrawing(PDEV& p, CLIPOBJ* clip);
// Calls paint once with the clip set (a complex clip as its outline), or, when the outline
// cannot be sent, once per clip rectangle (rectangles of one column merged);
// 1, or -1 when a paint failed, 0 for an unknown clip.
int forEachClipRect(PDEV& p, CLIPOBJ* clip, const std::function<int(const RECTL&)>& paint);

// Brushes: the realization of a pattern brush on the device surface.
struct DeviceBrush {
    int width, height;
    int format; // 1 one bit, 2 four bits, 3 eight bits, 5 24-bit RGB
    int bitsSize;
    int paletteCount;
    int paletteOffset;
    int hatchStyle;
    int id;
    int uniform;
    BYTE preset[8];
    // bits (rows padded to 2 bytes), then the palette
    BYTE* bits() { return reinterpret_cast<BYTE*>(this + 1); }
    const BYTE* bits() const { return reinterpret_cast<const BYTE*>(this + 1); }
    const DWORD* palette() const {
        return reinterpret_cast<const DWORD*>(reinterpret_cast<const BYTE*>(this) + paletteOffset);
    }
    int rowBytes() const;
};
static_assert(sizeof(DeviceBrush) == 44);
inline constexpr int kDeviceBrushHeader = 48; // the record's size with its alignment

bool selectFillBrush(PDEV& p, BRUSHOBJ* brush, bool transparent);
bool downloadBrushPattern(PDEV& p, const DeviceBrush& brush);

// Image rows.
std::vector<BYTE> packBits(std::span<const BYTE> row);
// Delta-row coding against the seed, which becomes the row.
std::vector<BYTE> deltaRow(std::span<const BYTE> row, std::vector<BYTE>& seed);
std::size_t rowBytes(ULONG format, LONG pixels);
// The engine's pixel read, with 16-bit (5-5-5) pixels widened to 8 bits a colour.
ULONG pixelAt(const SURFOBJ* so, LONG x, LONG y);
// An image of the source rectangle at the destination's top-left: 1 sent (or nothing to send),
// -1 failed, 0 declined.
struct TransparentColour {
    DWORD active; // 1: that colour sent white; kTransparentMask: black there, white elsewhere
    DWORD colour;
};
inline constexpr DWORD kTransparentMask = 2;
int sendImage(PDEV& p, SURFOBJ* src, XLATEOBJ* xlate, const RECTL& dst, const RECTL& srcRect,
              BYTE rop, const TransparentColour* transparent = nullptr);

// The engine's drawing calls on the device surface.
BOOL vecStrokePath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX);
BOOL vecFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);
BOOL vecStrokeAndFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*,
                          POINTL*, MIX, FLONG);
BOOL vecLineTo(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, LONG, LONG, LONG, LONG, RECTL*, MIX);
BOOL vecRealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG);
BOOL vecBitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
               BRUSHOBJ*, POINTL*, ROP4);
BOOL vecCopyBits(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);

} // namespace orvia::rendercore
