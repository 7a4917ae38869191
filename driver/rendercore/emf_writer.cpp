// The page file writer: records written straight to the file, the header's totals patched once
// when the page file is closed.
#include "driver/rendercore/emf_writer.h"

#include "driver/include/emfjob.h"
#include "platform/base/errors.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace orvia::rendercore::emf {

namespace {

// Builds metafile records in memory and appends them to the page file. Drawing calls gather their
// fields in this buffer, writeRecord puts type and size in front, and writeEmfBytes writes the
// result and counts it. openPageFile resets the shared EmfWriterBlock and writes a provisional
// header; closePageFile ends the file and fills in the totals. In between, the setters mirror the
// recorded state in that block and hand back earlier values, so callers can restore them, while
// object indexes are given out and reused through its free list.
class Body {
public:
    Body& i32(std::int32_t v) { return raw(&v, 4); }
    Body& u32(DWORD v) { return raw(&v, 4); }
    Body& f32(float v) { return raw(&v, 4); }
    Body& raw(const void* d, std::size_t n) {
        const auto* b = static_cast<const BYTE*>(d);
        bytes.insert(bytes.end(), b, b + n);
        return *this;
    }
    Body& span(std::span<const BYTE> s) { return raw(s.data(), s.size()); }
    // Gives the whole page as bounds instead of measuring what is drawn.
    Body& bounds(const EmfWriterBlock& w) {
        return i32(0).i32(0).i32(w.cxEmfPage).i32(w.cyEmfPage);
    }
    std::vector<BYTE> bytes;
};

bool write(PDEV& p, DWORD type, const Body& b) {
    return writeRecord(p, type, std::span<const BYTE>(b.bytes));
}

// A setter of one 32-bit state value.
DWORD setState(PDEV& p, DWORD type, DWORD& field, DWORD value, DWORD failed) {
    // The field changes only after the record is written, so it keeps matching the file when a
    // write fails.
    if (!writeRecord(p, type, {std::int32_t(value)})) {
        return failed;
    }
    DWORD previous = field;
    field = value;
    return previous;
}

} // namespace

// The byte and record totals grow here and nowhere else, which is why the header patched at
// closing can rely on them. Bytes that continue a record pass startsRecord as false and add to the
// size alone.
bool writeEmfBytes(PDEV& p, const void* data, std::size_t size, bool startsRecord) {
    EmfWriterBlock& w = p.emf.w;
    if (!w.hEmfFile) {
        return false;
    }
    DWORD written = 0;
    // A short write counts as failure too. It may leave no error code behind, and a full disk is
    // then reported.
    if (!WriteFile(w.hEmfFile, data, DWORD(size), &written, nullptr) || written != size) {
        DWORD e = GetLastError();
        setStickyError(p, e ? e : ERROR_DISK_FULL);
        return false;
    }
    w.cbEmfWritten += DWORD(size);
    if (startsRecord) {
        ++w.cEmfRecords;
    }
    return true;
}

bool writeRecord(PDEV& p, DWORD type, std::span<const BYTE> body) {
    // The size covers the 8 leading bytes and is a multiple of 4, as the format requires: a 5-byte
    // body is padded to 8 and gives a record of 16. The padding bytes are zero.
    const std::size_t padded = (body.size() + 3) & ~std::size_t(3);
    std::vector<BYTE> rec(8 + padded, 0);
    DWORD size = DWORD(rec.size());
    std::memcpy(rec.data(), &type, 4);
    std::memcpy(rec.data() + 4, &size, 4);
    if (!body.empty()) {
        std::memcpy(rec.data() + 8, body.data(), body.size());
    }
    return writeEmfBytes(p, rec.data(), rec.size(), true);
}

bool writeRecord(PDEV& p, DWORD type, std::initializer_list<std::int32_t> values) {
    Body b;
    for (std::int32_t v : values) {
        b.i32(v);
    }
    return write(p, type, b);
}

bool openPageFile(PDEV& p) {
    EmfWriterBlock& w = p.emf.w;
    // The path has to be set in the block beforehand and is saved across the reset, which clears
    // everything else: state returns to its defaults and object indexes start again at 1.
    std::string path = w.pageFile;
    if (w.hEmfFile) {
        CloseHandle(w.hEmfFile);
    }
    w = EmfWriterBlock{};
    w.pageFile = path;
    const LONG dpi = p.devmode.pub.dmPrintQuality > 0 ? p.devmode.pub.dmPrintQuality : 600;
    w.wEmfDpi = WORD(dpi);
    w.cxEmfPage = umToPixels(p.rcPrintableUm.right - p.rcPrintableUm.left, dpi);
    w.cyEmfPage = umToPixels(p.rcPrintableUm.bottom - p.rcPrintableUm.top, dpi);
    HANDLE h = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    // The handle stays null here, so later records are refused by writeEmfBytes without touching a
    // file.
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    w.hEmfFile = h;
    EMFPAGEHEADER hd{};
    hd.iType = 1;
    hd.nSize = sizeof hd + EMFJOB_PAGE_DESCRIPTION_BYTES;
    hd.rclBounds[2] = hd.szlDevice[0] = w.cxEmfPage;
    hd.rclBounds[3] = hd.szlDevice[1] = w.cyEmfPage;
    const LONG d = w.wEmfDpi;
    // Pixels become micrometres at 25400 to the inch: 4960 pixels at 600 dpi give 209973. The
    // 64-bit product avoids overflow on wide pages.
    const LONG ux = LONG(std::int64_t(w.cxEmfPage) * 25400 / d);
    const LONG uy = LONG(std::int64_t(w.cyEmfPage) * 25400 / d);
    // Gives hundredths of a millimetre rounded to whole millimetres: 209973 becomes 20997, then
    // 21000, which the lines below turn into 210 mm.
    auto frame = [](LONG um) { return LONG((DWORD(um + 5) / 10 + 50) / 100 * 100); };
    hd.rclFrame[2] = frame(ux);
    hd.rclFrame[3] = frame(uy);
    hd.szlMillimeters[0] = (hd.rclFrame[2] / 10 + 5) / 10;
    hd.szlMillimeters[1] = (hd.rclFrame[3] / 10 + 5) / 10;
    hd.szlMicrometers[0] = ux;
    hd.szlMicrometers[1] = uy;
    hd.dSignature = EMFPAGE_SIGNATURE;
    hd.nVersion = 0x10000;
    hd.nHandles = 1;
    // Counted in 16-bit units, so that readers take exactly the 16 description bytes.
    hd.nDescription = EMFJOB_PAGE_DESCRIPTION_BYTES / 2;
    hd.offDescription = sizeof hd;
    // Header and description form one record, so nSize covers both and only the first write counts
    // as a record.
    writeEmfBytes(p, &hd, sizeof hd, true);
    writeEmfBytes(p, EMFJOB_PAGE_DESCRIPTION, EMFJOB_PAGE_DESCRIPTION_BYTES, false);
    return true;
}

bool closePageFile(PDEV& p) {
    EmfWriterBlock& w = p.emf.w;
    if (!w.hEmfFile) {
        return false;
    }
    // The end record goes out before the totals are taken, so they include it. Its last value, 20,
    // is its own size: 8 + 3 * 4.
    writeRecord(p, 14, {0, 16, 20});
    bool ok = false;
    EMFPAGEHEADER hd{};
    DWORD got = 0;
    // The header is read back, changed in three fields and written over itself; this is why the
    // file is opened for reading as well. The second seek is needed because reading moves the file
    // position.
    if (SetFilePointer(w.hEmfFile, 0, nullptr, FILE_BEGIN) == 0 &&
        ReadFile(w.hEmfFile, &hd, sizeof hd, &got, nullptr) && got == sizeof hd) {
        hd.nBytes = w.cbEmfWritten;
        hd.nRecords = w.cEmfRecords;
        // Index 0 is never handed out but is counted, hence the 1. Reused indexes do not raise the
        // last index, so it remains the highest one given out.
        hd.nHandles = WORD(w.wLastObjectIndex + 1);
        DWORD put = 0;
        if (SetFilePointer(w.hEmfFile, 0, nullptr, FILE_BEGIN) == 0 &&
            WriteFile(w.hEmfFile, &hd, sizeof hd, &put, nullptr) && put == sizeof hd) {
            ok = true;
        } else {
            DWORD e = GetLastError();
            setStickyError(p, e ? e : ERROR_DISK_FULL);
        }
    }
    CloseHandle(w.hEmfFile);
    // A null handle makes later writes fail and lets openPageFile know there is nothing left to
    // close.
    w.hEmfFile = nullptr;
    w.freeObjects.clear();
    w.freeObjects.shrink_to_fit();
    return ok;
}

DWORD setBkMode(PDEV& p, DWORD mode) {
    return setState(p, 18, p.emf.w.iBkMode, mode, 0);
}
DWORD setPolyFillMode(PDEV& p, DWORD mode) {
    return setState(p, 19, p.emf.w.iPolyFillMode, mode, 0);
}
DWORD setRop2(PDEV& p, DWORD rop2) {
    return setState(p, 20, p.emf.w.iRop2, rop2, 0);
}
DWORD setStretchMode(PDEV& p, DWORD mode) {
    return setState(p, 21, p.emf.w.iStretchMode, mode, 0);
}
// Zero is a valid alignment, so failure is reported as 0xFFFFFFFF; the colour setters do the same
// because 0 is a colour.
DWORD setTextAlign(PDEV& p, DWORD align) {
    return setState(p, 22, p.emf.w.fTextAlign, align, 0xFFFFFFFF);
}
DWORD setTextColor(PDEV& p, DWORD color) {
    return setState(p, 24, p.emf.w.crText, color, 0xFFFFFFFF);
}
DWORD setBkColor(PDEV& p, DWORD color) {
    return setState(p, 25, p.emf.w.crBk, color, 0xFFFFFFFF);
}
// Writes no record of its own: extTextOut copies the value into each text record.
DWORD setTextGraphicsMode(PDEV& p, DWORD mode) {
    DWORD previous = p.emf.w.iTextGraphicsMode;
    p.emf.w.iTextGraphicsMode = mode;
    return previous;
}

DWORD selectObject(PDEV& p, DWORD index, int kind) {
    if (!writeRecord(p, 37, {std::int32_t(index)})) {
        return 0;
    }
    EmfWriterBlock& w = p.emf.w;
    // The record holds just an index, so the caller's kind decides which slot remembers it. The
    // returned index is what the caller selects again before deleting its own object.
    DWORD* slot = kind == KIND_PEN     ? &w.ihPen
                  : kind == KIND_BRUSH ? &w.ihBrush
                  : kind == KIND_FONT  ? &w.ihFont
                                       : nullptr;
    if (!slot) {
        return 0;
    }
    DWORD previous = *slot;
    *slot = index;
    return previous;
}

// The index freed last is reused first. New ones start at 1, which leaves 0 free to mean failure
// in the create functions.
WORD newObjectIndex(PDEV& p) {
    EmfWriterBlock& w = p.emf.w;
    if (!w.freeObjects.empty()) {
        WORD i = w.freeObjects.back();
        w.freeObjects.pop_back();
        return i;
    }
    return ++w.wLastObjectIndex;
}

bool deleteObject(PDEV& p, DWORD index) {
    if (!writeRecord(p, 40, {std::int32_t(index)})) {
        return false;
    }
    // Stock objects carry the high bit and are not numbered by newObjectIndex, so they must not
    // enter the free list.
    if (index != 0 && !(index & 0x80000000u)) {
        try {
            p.emf.w.freeObjects.push_back(WORD(index));
        } catch (const std::bad_alloc&) {
            // The index is not used again; the page stays correct.
        }
    }
    return true;
}

namespace {

// Writes a create record whose body starts with the new index; gives the index or 0. An index
// whose record failed is handed back to the free list.
DWORD create(PDEV& p, DWORD type, Body& rest) {
    WORD index = newObjectIndex(p);
    Body b;
    b.u32(index).span(rest.bytes);
    if (!write(p, type, b)) {
        p.emf.w.freeObjects.push_back(index);
        return 0;
    }
    return index;
}

} // namespace

DWORD createPen(PDEV& p, DWORD style, LONG width, DWORD color) {
    Body b;
    b.u32(style).i32(width).i32(0).u32(color);
    return create(p, 38, b);
}

DWORD createBrush(PDEV& p, DWORD style, DWORD color, DWORD hatch) {
    Body b;
    b.u32(style).u32(color).u32(hatch);
    return create(p, 39, b);
}

DWORD createExtPen(PDEV& p, DWORD style, DWORD width, DWORD color, std::span<const DWORD> entries) {
    Body b;
    b.u32(0).u32(0).u32(0).u32(0).u32(style).u32(width).u32(0).u32(color).u32(0);
    b.u32(DWORD(entries.size()));
    // The record keeps room for one style entry even when there are none.
    if (entries.empty()) {
        b.u32(0);
    }
    for (DWORD e : entries) {
        b.u32(e);
    }
    return create(p, 95, b);
}

DWORD createFont(PDEV& p, std::span<const BYTE, 92> logfont) {
    Body b;
    b.span(logfont);
    // The zeros fill up the extended font structure: 92 + 228 = 320 bytes after the index.
    static const BYTE zeros[228] = {};
    b.raw(zeros, sizeof zeros);
    return create(p, 82, b);
}

DWORD createMonoBrush(PDEV& p, std::span<const BYTE> header, std::span<const BYTE> bits) {
    Body b;
    const DWORD h = DWORD(header.size());
    // Offsets count from the start of the record: 8 bytes of type and size, 4 of index and five
    // values of 4 make 32. A 48-byte header thus puts the bits at 80.
    b.u32(2).u32(32).u32(h).u32(32 + h).u32(DWORD(bits.size())).span(header).span(bits);
    return create(p, 93, b);
}

DWORD createDibPatternBrush(PDEV& p, DWORD usage, std::span<const BYTE> header,
                            std::span<const BYTE> bits) {
    Body b;
    const DWORD h = DWORD(header.size());
    b.u32(usage).u32(32).u32(h).u32(32 + h).u32(DWORD(bits.size())).span(header).span(bits);
    return create(p, 94, b);
}

bool setWorldTransform(PDEV& p, const FLOATOBJ_XFORM& xf) {
    Body b;
    b.f32(xf.eM11).f32(xf.eM12).f32(xf.eM21).f32(xf.eM22).f32(xf.eDx).f32(xf.eDy);
    if (!write(p, 35, b)) {
        return false;
    }
    p.emf.w.xform = xf;
    return true;
}

// The earlier origin is returned even if the write fails; the stored one changes only on success.
POINTL setViewportOrg(PDEV& p, LONG x, LONG y) {
    POINTL previous = p.emf.w.ptlViewportOrg;
    if (writeRecord(p, 12, {x, y})) {
        p.emf.w.ptlViewportOrg = {x, y};
    }
    return previous;
}

float setMiterLimit(PDEV& p, float limit) {
    float previous = p.emf.w.eMiterLimit;
    if (writeRecord(p, 58, {std::int32_t(limit)})) {
        p.emf.w.eMiterLimit = limit;
    }
    return previous;
}

bool moveTo(PDEV& p, LONG x, LONG y) {
    return writeRecord(p, 27, {x, y});
}
bool lineTo(PDEV& p, LONG x, LONG y) {
    return writeRecord(p, 54, {x, y});
}

// The points continue from the current position, so for curves the caller passes them in threes:
// two control points and an end point.
bool polyTo(PDEV& p, bool beziers, std::span<const POINTL> points) {
    Body b;
    b.bounds(p.emf.w).u32(DWORD(points.size()));
    for (const POINTL& pt : points) {
        b.i32(pt.x).i32(pt.y);
    }
    return write(p, beziers ? 5 : 6, b);
}

bool beginPath(PDEV& p) {
    return writeRecord(p, 59, std::span<const BYTE>());
}
bool endPath(PDEV& p) {
    return writeRecord(p, 60, std::span<const BYTE>());
}
bool closeFigure(PDEV& p) {
    return writeRecord(p, 61, std::span<const BYTE>());
}

bool paintPath(PDEV& p, int mode) {
    // Mode 1 strokes the path, 2 fills it, and other values do both.
    const DWORD type = mode == 1 ? 64 : mode == 2 ? 62 : 63;
    Body b;
    b.bounds(p.emf.w);
    return write(p, type, b);
}

bool rectangle(PDEV& p, LONG l, LONG t, LONG r, LONG b) {
    return writeRecord(p, 43, {l, t, r, b});
}
bool selectClipPath(PDEV& p, DWORD mode) {
    return writeRecord(p, 67, {std::int32_t(mode)});
}
// The first value says that no region data follows, which drops the clipping instead of setting a
// new region.
bool resetClipRegion(PDEV& p) {
    return writeRecord(p, 75, {0, 5});
}
bool intersectClipRect(PDEV& p, LONG l, LONG t, LONG r, LONG b) {
    return writeRecord(p, 30, {l, t, r, b});
}

bool patBlt(PDEV& p, LONG x, LONG y, LONG cx, LONG cy, DWORD rop) {
    Body b;
    // Bounds include their last pixel: x 10 with width 5 ends at 14. There is no source bitmap, so
    // its offsets and sizes further down are zero.
    b.i32(x).i32(y).i32(x + cx - 1).i32(y + cy - 1);
    b.i32(x).i32(y).i32(cx).i32(cy).u32(rop).i32(0).i32(0);
    b.f32(1).f32(0).f32(0).f32(1).f32(0).f32(0);
    b.u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
    return write(p, 76, b);
}

bool stretchDib(PDEV& p, LONG x, LONG y, LONG cx, LONG cy, LONG sx, LONG sy, LONG scx, LONG scy,
                std::span<const BYTE> header, std::span<const BYTE> bits, DWORD usage, DWORD rop) {
    Body b;
    const DWORD h = DWORD(header.size());
    b.bounds(p.emf.w).i32(x).i32(y).i32(sx).i32(sy).i32(scx).i32(scy);
    // The fixed part takes 80 bytes, so the DIB header starts there and the bits follow it
    // directly. Adding a field above means changing both offsets. The target size comes last,
    // after the source rectangle.
    b.u32(80).u32(h).u32(80 + h).u32(DWORD(bits.size())).u32(usage).u32(rop).i32(cx).i32(cy);
    b.span(header).span(bits);
    return write(p, 81, b);
}

bool transparentBlt(PDEV& p, LONG x, LONG y, LONG cx, LONG cy, DWORD transparent, LONG sx, LONG sy,
                    LONG scx, LONG scy, std::span<const BYTE> header, std::span<const BYTE> bits) {
    Body b;
    const DWORD h = DWORD(header.size());
    b.bounds(p.emf.w).i32(x).i32(y).i32(cx).i32(cy).u32(transparent).i32(sx).i32(sy);
    b.f32(1).f32(0).f32(0).f32(1).f32(0).f32(0).u32(transparent).u32(0);
    // As in stretchDib, the offset equals the fixed part, here 108 bytes because of the transform
    // and the colour fields.
    b.u32(108).u32(h).u32(108 + h).u32(DWORD(bits.size())).i32(scx).i32(scy);
    b.span(header).span(bits);
    return write(p, 116, b);
}

bool gradientFill(PDEV& p, std::span<const BYTE> vertices, DWORD nVertices,
                  std::span<const BYTE> mesh, DWORD nMesh, DWORD mode) {
    Body b;
    b.bounds(p.emf.w).u32(nVertices).u32(nMesh).u32(mode).span(vertices).span(mesh);
    // Rectangle entries hold two indexes where triangles hold three, and the format reserves the
    // triangle size for both. Three rectangles take 24 bytes plus 12 zeros.
    if (mode != 2) {
        std::vector<BYTE> zeros(4 * std::size_t(nMesh), 0);
        b.span(zeros);
    }
    return write(p, 118, b);
}

bool extTextOut(PDEV& p, LONG x, LONG y, DWORD options, std::span<const char16_t> text,
                const std::vector<LONG>* spacing) {
    const DWORD n = DWORD(text.size());
    // A list shorter than the text is ignored, so the loop below cannot read past its end.
    const bool withSpacing = spacing && spacing->size() >= n;
    Body b;
    b.i32(0).i32(0).i32(-1).i32(-1).u32(p.emf.w.iTextGraphicsMode).f32(1).f32(1);
    b.i32(x).i32(y).u32(n).u32(76).u32(options & ~0x6u).i32(0).i32(0).i32(-1).i32(-1);
    // Characters start at 76, the size of the fixed part, and spacing follows them: 4 characters
    // put it at 84. Zero means there is none.
    b.u32(withSpacing ? 76 + 2 * n : 0);
    b.raw(text.data(), 2 * std::size_t(n));
    if (withSpacing) {
        for (DWORD i = 0; i < n; ++i) {
            b.i32((*spacing)[i]);
        }
    }
    return write(p, 84, b);
}

DWORD dibHeaderSize(std::span<const BYTE> header) {
    if (header.size() < 40) {
        return 0;
    }
    DWORD size = 0, used = 0;
    WORD depth = 0;
    std::memcpy(&size, header.data(), 4);
    std::memcpy(&depth, header.data() + 14, 2);
    std::memcpy(&used, header.data() + 32, 4);
    // Up to 8 bits per pixel a colour table follows the header. A zero count stands for the full
    // table: at 8 bits, 40 + 4 * 256 = 1064 bytes.
    if (depth <= 8) {
        size += 4 * (used ? used : (1u << depth));
    }
    return size;
}

DWORD dibBitsSize(std::span<const BYTE> header) {
    if (header.size() < 40) {
        return 0;
    }
    LONG width = 0, height = 0;
    WORD depth = 0;
    DWORD image = 0;
    std::memcpy(&width, header.data() + 4, 4);
    std::memcpy(&height, header.data() + 8, 4);
    std::memcpy(&depth, header.data() + 14, 2);
    std::memcpy(&image, header.data() + 20, 4);
    // A size stated in the header wins; the calculation below serves headers that leave it at
    // zero.
    if (image) {
        return image;
    }
    const DWORD w = DWORD(std::abs(width));
    DWORD row = depth == 1 ? (w + 7) / 8 : depth == 4 ? (w + 1) / 2 : depth == 8 ? w : 3 * w;
    // Rows end on a 4-byte boundary: 5 pixels at 24 bits take 15 bytes and are stored as 16. The
    // height can be negative for top-down bitmaps, hence its absolute value.
    row = (row + 3) & ~3u;
    return row * DWORD(std::abs(height));
}

} // namespace orvia::rendercore::emf
