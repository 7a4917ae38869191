/*
 * Writes a device-independent bitmap held in memory as an uncompressed TIFF with one page and one
 * strip. The bitmap's header and sizes are checked before anything is created, then the sample
 * format is chosen, a header of fixed layout is built, and the rows are converted and written one
 * by one from the top. Failure during writing removes the file, so a path is left with a page only
 * when the result is true.
 */
#include "scan/capturer/page_writer.h"

#include "platform/gdi/bitmap.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, to agree with the II mark at the start of the file, whatever the machine's own
// order. The caller makes sure the bytes exist.
void put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = std::uint8_t(v >> (8 * i));
    }
}

// Weighted sum from 0 to 25500, used only to compare two palette entries.
int luminance(const RGBQUAD& q) {
    return q.rgbRed * 30 + q.rgbGreen * 59 + q.rgbBlue * 11;
}

// One write may take only part of the data, so the rest is offered again until none is left.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

} // namespace

bool WriteTiffPage(const std::string& path, const void* dib, std::size_t dibSize, DWORD xDpi,
                   DWORD yDpi) {
    if (dib == nullptr || dibSize < sizeof(BITMAPINFOHEADER)) {
        return false;
    }
    BITMAPINFOHEADER h{};
    // Copied out because the caller's memory need not be aligned for the structure.
    std::memcpy(&h, dib, sizeof h);
    const int bits = h.biBitCount;
    if ((bits != 1 && bits != 8 && bits != 24) || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biCompression != 0 || h.biSize < sizeof h || h.biSize > dibSize) {
        return false;
    }
    const std::uint64_t width = std::uint64_t(h.biWidth);
    // A negative height marks a top-down bitmap. It is widened before the sign change, as the
    // lowest 32-bit value has no positive counterpart.
    const std::uint64_t height =
        h.biHeight < 0 ? std::uint64_t(-std::int64_t(h.biHeight)) : std::uint64_t(h.biHeight);
    // Zero means a full table: 2 entries at 1 bit, 256 at 8 bits. A 24-bit bitmap may carry a
    // table too, which is then only skipped.
    std::uint64_t colours = h.biClrUsed != 0 ? h.biClrUsed : (bits <= 8 ? (1u << bits) : 0);
    if (bits <= 8 && colours > (1u << bits)) {
        return false;
    }
    // DIB rows are padded to 4 bytes: 101 pixels at 24 bits need 303 bytes and take 304.
    const std::uint64_t stride = ((width * bits + 31) / 32) * 4;
    const std::uint64_t pixelsAt = h.biSize + colours * 4;
    // Must come before the palette is allocated and copied, as it proves that the table and all
    // rows lie inside the buffer.
    if (pixelsAt + stride * height > dibSize || height > 0xFFFF'FFFFull) {
        return false;
    }
    const auto* base = static_cast<const std::uint8_t*>(dib);
    std::vector<RGBQUAD> palette(colours);
    if (colours != 0) {
        std::memcpy(palette.data(), base + h.biSize, colours * 4);
    }

    // How the samples are read: 1-bit keeps its bits with the brighter entry as white; 8-bit
    // with a rising grey table stays grey, any other table becomes RGB.
    bool whiteIsZero = false;
    bool expand = false;
    if (bits == 1 && colours == 2) {
        whiteIsZero = luminance(palette[0]) > luminance(palette[1]);
    } else if (bits == 8) {
        // Entry i must be exactly i,i,i; one entry such as 10,10,11 at index 10 turns the page
        // into RGB.
        for (std::uint64_t i = 0; i < colours && !expand; ++i) {
            expand = palette[i].rgbRed != i || palette[i].rgbGreen != i || palette[i].rgbBlue != i;
        }
    }
    const int outBits = expand ? 24 : bits;
    const bool rgb = outBits == 24;
    const std::uint64_t rowBytes = (width * outBits + 7) / 8;
    // TIFF offsets and counts have 32 bits; the 200 leaves room for the header of at most 192
    // bytes.
    if (rowBytes * height > 0xFFFF'FFFFull - 200) {
        return false;
    }

    // 8 bytes of file header, 2 of entry count and 13 entries of 12 bytes end at 166; the
    // next-page offset ends at 170. RGB adds three 2-byte sample sizes up to 176, and two 8-byte
    // resolutions end at 192, or at 186 without them.
    const std::uint32_t headerSize = rgb ? 192 : 186;
    Bytes head(headerSize, 0);
    head[0] = head[1] = 'I';
    put16(head, 2, 42);
    put32(head, 4, 8);
    put16(head, 8, 13);
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    };
    const std::uint32_t resAt = rgb ? 176 : 170;
    // TIFF wants the entries in rising tag order, and their number must agree with the 13 written
    // above.
    const std::array<Entry, 13> entries{{
        {0x00FE, 4, 1, 0},
        {0x0100, 4, 1, std::uint32_t(width)},
        {0x0101, 4, 1, std::uint32_t(height)},
        {0x0102, 3, rgb ? 3u : 1u, rgb ? 170u : std::uint32_t(bits)},
        {0x0103, 3, 1, 1},
        {0x0106, 3, 1, rgb ? 2u : (whiteIsZero ? 0u : 1u)},
        {0x0111, 4, 1, headerSize},
        {0x0115, 3, 1, rgb ? 3u : 1u},
        {0x0116, 3, 1, std::uint32_t(height & 0xFFFF)},
        {0x0117, 4, 1, std::uint32_t(rowBytes * height)},
        {0x011A, 5, 1, resAt},
        {0x011B, 5, 1, resAt + 8},
        {0x0128, 3, 1, 2},
    }};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::size_t at = 10 + i * 12;
        put16(head, at, entries[i].tag);
        put16(head, at + 2, entries[i].type);
        put32(head, at + 4, entries[i].count);
        // A single 16-bit value sits in the entry itself. Three of them do not fit its 4 bytes, so
        // for RGB the field holds the offset 170.
        if (entries[i].type == 3 && entries[i].count == 1) {
            put16(head, at + 8, std::uint16_t(entries[i].value));
        } else {
            put32(head, at + 8, entries[i].value);
        }
    }
    put32(head, 166, 0);
    if (rgb) {
        put16(head, 170, 8);
        put16(head, 172, 8);
        put16(head, 174, 8);
    }
    put32(head, resAt, xDpi);
    put32(head, resAt + 4, 1);
    put32(head, resAt + 8, yDpi);
    put32(head, resAt + 12, 1);

    // An existing path makes the open fail, so the unlink below concerns only a file created by
    // this call.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    bool ok = writeAll(fd, head.data(), head.size());
    Bytes row(rowBytes);
    for (std::uint64_t y = 0; ok && y < height; ++y) {
        // Bottom-up DIB: the top row of the picture is the last stored.
        std::uint64_t stored = h.biHeight > 0 ? height - 1 - y : y;
        const std::uint8_t* src = base + pixelsAt + stored * stride;
        // DIB pixels are stored blue, green, red; TIFF wants red first.
        if (bits == 24) {
            for (std::uint64_t x = 0; x < width; ++x) {
                row[x * 3] = src[x * 3 + 2];
                row[x * 3 + 1] = src[x * 3 + 1];
                row[x * 3 + 2] = src[x * 3];
            }
        } else if (expand) {
            for (std::uint64_t x = 0; x < width; ++x) {
                // An index beyond a short table takes the first entry instead of reading past the
                // end.
                const RGBQUAD& q = src[x] < colours ? palette[src[x]] : palette[0];
                row[x * 3] = q.rgbRed;
                row[x * 3 + 1] = q.rgbGreen;
                row[x * 3 + 2] = q.rgbBlue;
            }
        } else {
            // Bits and grey values are copied unchanged without the row padding; for 1-bit pages
            // the photometric entry says which value is white.
            std::memcpy(row.data(), src, rowBytes);
        }
        ok = writeAll(fd, row.data(), row.size());
    }
    // Closing can report a write error that came late, so it counts towards the result.
    if (::close(fd) != 0) {
        ok = false;
    }
    if (!ok) {
        ::unlink(path.c_str());
    }
    return ok;
}
