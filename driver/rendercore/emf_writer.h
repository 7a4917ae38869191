// The page file writer: an enhanced metafile written record by record straight to the page
// file, with the object indexes it hands out and the drawing state the records set. A failed
// write keeps its error as the job's sticky error; later records are still tried.
#pragma once

#include "driver/rendercore/pdev.h"

#include <initializer_list>
#include <span>

namespace orvia::rendercore::emf {

// Object kinds of selectObject.
inline constexpr int KIND_PEN = 1, KIND_BRUSH = 2, KIND_FONT = 3;

// The page file named by the writer's pageFile: created (emptied when it exists), the header
// written. False when it cannot be created.
bool openPageFile(PDEV& p);
// The end record, the header's totals, closed. False without an open file or when the header
// could not be read or written back (the file is closed in every case).
bool closePageFile(PDEV& p);
// One piece of a record; `startsRecord` counts it.
bool writeEmfBytes(PDEV& p, const void* data, std::size_t size, bool startsRecord);
// A whole record: type, size (8 + body, padded to 4) and the body.
bool writeRecord(PDEV& p, DWORD type, std::span<const BYTE> body);
bool writeRecord(PDEV& p, DWORD type, std::initializer_list<std::int32_t> values);

// State setters: store and return the previous value; a failed write returns 0 for the modes
// and 0xFFFFFFFF for the text alignment and the colours, and stores nothing.
DWORD setBkMode(PDEV& p, DWORD mode);
DWORD setPolyFillMode(PDEV& p, DWORD mode);
DWORD setRop2(PDEV& p, DWORD rop2);
DWORD setStretchMode(PDEV& p, DWORD mode);
DWORD setTextAlign(PDEV& p, DWORD align);
DWORD setTextColor(PDEV& p, DWORD color);
DWORD setBkColor(PDEV& p, DWORD color);
DWORD setTextGraphicsMode(PDEV& p, DWORD mode); // no record: carried in each text record

DWORD selectObject(PDEV& p, DWORD index, int kind);
bool deleteObject(PDEV& p, DWORD index);
WORD newObjectIndex(PDEV& p);
DWORD createPen(PDEV& p, DWORD style, LONG width, DWORD color);
DWORD createBrush(PDEV& p, DWORD style, DWORD color, DWORD hatch);
DWORD createExtPen(PDEV& p, DWORD style, DWORD width, DWORD color, std::span<const DWORD> entries);
// The 92-byte logical font.
DWORD createFont(PDEV& p, std::span<const BYTE, 92> logfont);
// Header (its own size, no colour table) and bits.
DWORD createMonoBrush(PDEV& p, std::span<const BYTE> header, std::span<const BYTE> bits);
// Header with its colour table, and bits.
DWORD createDibPatternBrush(PDEV& p, DWORD usage, std::span<const BYTE> header,
                            std::span<const BYTE> bits);

bool setWorldTransform(PDEV& p, const FLOATOBJ_XFORM& xf);
POINTL setViewportOrg(PDEV& p, LONG x, LONG y);
float setMiterLimit(PDEV& p, float limit);

bool moveTo(PDEV& p, LONG x, LONG y);
bool lineTo(PDEV& p, LONG x, LONG y);
bool polyTo(PDEV& p, bool beziers, std::span<const POINTL> points);
bool beginPath(PDEV& p);
bool endPath(PDEV& p);
bool closeFigure(PDEV& p);
bool paintPath(PDEV& p, int mode); // 1 stroke, 2 fill, 3 stroke and fill
bool rectangle(PDEV& p, LONG l, LONG t, LONG r, LONG b);
bool selectClipPath(PDEV& p, DWORD mode);
bool resetClipRegion(PDEV& p);
bool intersectClipRect(PDEV& p, LONG l, LONG t, LONG r, LONG b);
bool patBlt(PDEV& p, LONG x, LONG y, LONG cx, LONG cy, DWORD rop);
// header = BITMAPINFOHEADER and colour table.
bool stretchDib(PDEV& p, LONG x, LONG y, LONG cx, LONG cy, LONG sx, LONG sy, LONG scx, LONG scy,
                std::span<const BYTE> header, std::span<const BYTE> bits, DWORD usage, DWORD rop);
bool transparentBlt(PDEV& p, LONG x, LONG y, LONG cx, LONG cy, DWORD transparent, LONG sx, LONG sy,
                    LONG scx, LONG scy, std::span<const BYTE> header, std::span<const BYTE> bits);
bool gradientFill(PDEV& p, std::span<const BYTE> vertices, DWORD nVertices,
                  std::span<const BYTE> mesh, DWORD nMesh, DWORD mode);
// Extended text: characters and, when given, one spacing entry per character.
bool extTextOut(PDEV& p, LONG x, LONG y, DWORD options, std::span<const char16_t> text,
                const std::vector<LONG>* spacing);

// Bytes of a device-independent bitmap: header (with its colour table) size and bits size as
// the format counts them.
DWORD dibHeaderSize(std::span<const BYTE> header);
DWORD dibBitsSize(std::span<const BYTE> header);

} // namespace orvia::rendercore::emf
