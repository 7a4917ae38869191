// Images on the device surface: rows of a source rectangle as grey or RGB bytes, coded with
// PackBits or delta rows, in blocks of at most 32,767 coded bytes, framed as a whole image
// (position, size, blocks, end) so that the device draws every image it is sent.
#include "driver/rendercore/vector.h"

#include "platform/ddi/engine.h"
#include "platform/ddi/engine_objects.h"

#include <algorithm>

namespace orvia::rendercore {

// The engine's pixel read: indexes up to 8 bits, 0x00RRGGBB above (16-bit pixels widened).
ULONG pixelAt(const SURFOBJ* so, LONG x, LONG y) {
    return ddi::readPixel(so, x, y);
}

namespace {

constexpr std::size_t kMaxBlock = 32767;

// The pixel as a colour 0x00BBGGRR: indexed pixels through the translation's table (device
// colours), direct pixels from their red, green and blue.
DWORD colorAt(const SURFOBJ* so, XLATEOBJ* xlate, LONG x, LONG y) {
    ULONG v = pixelAt(so, x, y);
    const bool indexed = so->iBitmapFormat <= BMF_8BPP;
    if (indexed) {
        if (xlate && (xlate->flXlate & XO_TABLE) && xlate->pulXlate) {
            // An index beyond the table becomes white.
            return v < xlate->cEntries ? xlate->pulXlate[v] & 0xFFFFFF : 0xFFFFFF;
        }
        return v ? 0xFFFFFF : 0; // a bare 1-bit source: 0 black
    }
    // Swaps red and blue: 0x112233 becomes 0x332211.
    return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
}

} // namespace

// Bytes for n pixels without padding to a longer boundary, a partial byte counting whole: 10
// pixels at 1 bit take 2. A format not listed gives 0, which sendImage uses to refuse it.
std::size_t rowBytes(ULONG format, LONG n) {
    std::size_t w = std::size_t(std::max<LONG>(n, 0));
    switch (format) {
    case BMF_1BPP:
        return (w + 7) / 8;
    case BMF_4BPP:
        return (w + 1) / 2;
    case BMF_8BPP:
        return w;
    case BMF_16BPP:
        return 2 * w;
    case BMF_24BPP:
        return 3 * w;
    case BMF_32BPP:
        return 4 * w;
    default:
        return 0;
    }
}

// A run of 2 to 128 equal bytes becomes 1 - run and the byte; other bytes follow a count less one.
// So 5 5 5 7 8 becomes FE 05 01 07 08.
std::vector<BYTE> packBits(std::span<const BYTE> row) {
    std::vector<BYTE> out;
    out.reserve(row.size() + row.size() / 128 + 1);
    std::size_t i = 0;
    while (i < row.size()) {
        std::size_t run = 1;
        while (i + run < row.size() && run < 128 && row[i + run] == row[i]) {
            ++run;
        }
        if (run >= 2) {
            out.push_back(BYTE(1 - int(run)));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        // Literal bytes up to the next pair of equal bytes.
        std::size_t start = i, n = 0;
        // The first byte differs from its neighbour, or the run above would have taken it, so n is
        // at least 1 and n - 1 cannot wrap.
        while (i < row.size() && n < 128 && !(i + 1 < row.size() && row[i] == row[i + 1])) {
            ++i;
            ++n;
        }
        out.push_back(BYTE(n - 1));
        out.insert(out.end(), row.begin() + std::ptrdiff_t(start), row.begin() + std::ptrdiff_t(i));
    }
    return out;
}

// Codes only the bytes that differ from seed, the row before, after a 2-byte length. With a zero
// seed, 0 0 9 9 0 0 0 4 becomes 05 00 22 09 09 03 04: two bytes after a gap of 2, then one after a
// gap of 3. An unchanged row is just 00 00.
std::vector<BYTE> deltaRow(std::span<const BYTE> row, std::vector<BYTE>& seed) {
    seed.resize(row.size(), 0);
    std::vector<BYTE> out{0, 0};
    std::size_t last = 0; // the byte after the previous run
    std::size_t i = 0;
    while (i < row.size()) {
        if (row[i] == seed[i]) {
            ++i;
            continue;
        }
        std::size_t n = 0;
        while (i + n < row.size() && n < 8 && row[i + n] != seed[i + n]) {
            ++n;
        }
        std::size_t offset = i - last;
        // The upper 3 bits hold the number of bytes less one, hence the limit of 8, and the lower
        // 5 the gap.
        out.push_back(BYTE((n - 1) << 5 | std::min<std::size_t>(offset, 31)));
        // A gap of 31 or more goes on in further bytes until one is below 255: 300 is 31, 255, 14,
        // and exactly 31 is followed by a 0.
        if (offset >= 31) {
            std::size_t rest = offset - 31;
            while (rest >= 255) {
                out.push_back(255);
                rest -= 255;
            }
            out.push_back(BYTE(rest));
        }
        out.insert(out.end(), row.begin() + std::ptrdiff_t(i), row.begin() + std::ptrdiff_t(i + n));
        i += n;
        last = i;
    }
    // The next row is coded against this one, so rows must be passed in order with the same seed.
    std::copy(row.begin(), row.end(), seed.begin());
    std::size_t count = out.size() - 2;
    if (count > 65535) {
        return {0, 0};
    }
    out[0] = BYTE(count);
    out[1] = BYTE(count >> 8);
    return out;
}

// Returns 0 when the image cannot be taken, before anything is sent, so the caller can still draw
// it another way; 1 when it is done or nothing is visible; -1 when sending failed or the job was
// aborted.
int sendImage(PDEV& p, SURFOBJ* src, XLATEOBJ* xlate, const RECTL& dst, const RECTL& srcRect,
              BYTE rop, const TransparentColour* transparent) {
    if (!src || !src->pvScan0 || src->iType != STYPE_BITMAP) {
        return 0;
    }
    if (rowBytes(src->iBitmapFormat, 1) == 0) {
        return 0;
    }
    RECTL s = {std::max<LONG>(srcRect.left, 0), std::max<LONG>(srcRect.top, 0),
               std::min<LONG>(srcRect.right, src->sizlBitmap.cx),
               std::min<LONG>(srcRect.bottom, src->sizlBitmap.cy)};
    LONG sw = s.right - s.left, sh = s.bottom - s.top;
    LONG dw = std::max<LONG>(dst.right - dst.left, 1), dh = std::max<LONG>(dst.bottom - dst.top, 1);
    if (sw <= 0 || sh <= 0) {
        return 1;
    }
    if (sw > 65535 || sh > 65535 || dw > 65535 || dh > 65535) {
        return 0;
    }
    const RECTL& a = p.rclBandArea;
    // An all-zero band area means no band test. Touching an edge still counts as inside.
    if (a.left || a.top || a.right || a.bottom) {
        if (dst.left > a.right || dst.left + dw < a.left || dst.top > a.bottom ||
            dst.top + dh < a.top) {
            return 1;
        }
    }
    const bool colour = isColorOutput(p);
    const bool delta = p.dwLanguageVersion == 0x20001;
    setRop(p, rop);
    if (!writeCursorPosition(p, dst.left, dst.top)) {
        return -1;
    }
    Tokens head;
    head.ubyte(0).attr(0x64).ubyte(2).attr(0x62);
    head.uint16(unsigned(sw)).attr(0x6C).uint16(unsigned(sh)).attr(0x6B);
    head.tag(0xD1).le16(unsigned(dw)).le16(unsigned(dh)).attr(0x67).op(0xB0);
    if (!head.send(p)) {
        return -1;
    }
    const std::size_t width = std::size_t(sw) * (colour ? 3 : 1);
    std::vector<BYTE> row(width), seed(width, 0), block;
    LONG blockStart = 0, blockRows = 0;
    // Sends the collected rows as one block and moves blockStart past them. Without rows it does
    // nothing and succeeds.
    auto flush = [&]() {
        if (blockRows == 0) {
            return true;
        }
        Tokens t;
        t.uint16(unsigned(blockStart)).attr(0x6D).uint16(unsigned(blockRows)).attr(0x63);
        t.ubyte(delta ? 3 : 1).attr(0x65).op(0xB1).embedded(block);
        block.clear();
        blockStart += blockRows;
        blockRows = 0;
        return t.send(p);
    };
    for (LONG y = 0; y < sh; ++y) {
        if (p.flState & STATE_ABORTED) {
            return -1;
        }
        for (LONG x = 0; x < sw; ++x) {
            DWORD c = colorAt(src, xlate, s.left + x, s.top + y);
            if (transparent && transparent->active) {
                // The raw pixel is compared, not its translated colour. As a mask, hits become
                // black and the rest white; otherwise hits become white and other pixels keep
                // their colour.
                const bool hit = pixelAt(src, s.left + x, s.top + y) == transparent->colour;
                if (transparent->active == kTransparentMask) {
                    c = hit ? 0 : 0xFFFFFF;
                } else if (hit) {
                    c = 0xFFFFFF;
                }
            }
            if (colour) {
                row[std::size_t(x) * 3] = BYTE(c);
                row[std::size_t(x) * 3 + 1] = BYTE(c >> 8);
                row[std::size_t(x) * 3 + 2] = BYTE(c >> 16);
            } else {
                row[std::size_t(x)] = grayOf(p, c);
            }
        }
        std::vector<BYTE> coded = delta ? deltaRow(row, seed) : packBits(row);
        // Blocks hold whole rows: with 32,000 bytes collected, a row of 900 goes into the next
        // block. The row test avoids flushing an empty block for a long first row.
        if (blockRows > 0 && block.size() + coded.size() > kMaxBlock) {
            if (!flush()) {
                return -1;
            }
        }
        block.insert(block.end(), coded.begin(), coded.end());
        ++blockRows;
    }
    // The rows left over must go out before the operator that ends the image.
    if (!flush() || !Tokens().op(0xB2).send(p)) {
        return -1;
    }
    return 1;
}

} // namespace orvia::rendercore
