// The BMP reader. Everything the file says about sizes is checked against the file's length
// before it is used; the result is always a packed DIB with a 40-byte header and bottom-up
// rows, whatever header form (core, 40-byte or a later extended one) and row order the file has.
#include "imaging/pictlib/bmp.h"

#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/packed_dib.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace orvia::pictlib {
namespace {

std::uint32_t u32At(const BYTE* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t u16At(const BYTE* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

struct BmpLayout {
    bool core{false};
    std::uint32_t headerSize{0};
    std::int64_t width{0};
    std::int64_t height{0}; // negative: rows stored top row first
    int bits{0};
    std::uint32_t compression{BI_RGB};
    std::uint32_t storedColors{0}; // table entries in the file
    std::uint32_t keptColors{0};   // biClrUsed of the result
    LONG xPelsPerMeter{0};
    LONG yPelsPerMeter{0};
    DWORD clrImportant{0};
};

// Reads the info header at dib; 0 when usable, else the error code.
DWORD parseHeader(const BYTE* dib, std::uint64_t length, BmpLayout& out) {
    if (length < 12)
        return kErrorShortFile;
    out.headerSize = u32At(dib);
    if (out.headerSize == 12) {
        out.core = true;
        out.width = u16At(dib + 4);
        out.height = u16At(dib + 6);
        out.bits = u16At(dib + 10);
    } else if (out.headerSize >= 40 && out.headerSize <= 1024) {
        if (length < out.headerSize)
            return kErrorShortFile;
        out.width = static_cast<std::int32_t>(u32At(dib + 4));
        out.height = static_cast<std::int32_t>(u32At(dib + 8));
        out.bits = u16At(dib + 14);
        out.compression = u32At(dib + 16);
        out.xPelsPerMeter = static_cast<LONG>(u32At(dib + 24));
        out.yPelsPerMeter = static_cast<LONG>(u32At(dib + 28));
        out.storedColors = u32At(dib + 32);
        out.clrImportant = u32At(dib + 36);
    } else {
        return kErrorFormat;
    }
    if (out.bits != 1 && out.bits != 4 && out.bits != 8 && out.bits != 24)
        return kErrorFormat;
    if (out.compression != BI_RGB && !(out.compression == BI_RLE8 && out.bits == 8) &&
        !(out.compression == BI_RLE4 && out.bits == 4))
        return kErrorFormat;
    std::int64_t rows = out.height < 0 ? -out.height : out.height;
    if (out.width <= 0 || out.width > 65535 || rows == 0 || rows > 65535)
        return kErrorFormat;
    if (out.height < 0 && out.compression != BI_RGB)
        return kErrorFormat;
    if (out.bits <= 8) {
        std::uint32_t full = 1u << out.bits;
        if (out.core || out.storedColors == 0)
            out.storedColors = full;
        if (out.storedColors > full)
            return kErrorFormat;
        // A 1-bit image always keeps both entries, so that the table can be put in order.
        out.keptColors = out.storedColors == full || out.bits == 1 ? 0 : out.storedColors;
    } else if (out.storedColors > (1u << 16)) {
        return kErrorFormat;
    }
    return 0;
}

} // namespace

BITMAPINFOHEADER* LoadBMPImage(CFile& file, RESOLUTION& resolution) {
    std::uint64_t fileLength = file.GetLength();
    if (fileLength < 14 + 12) {
        setLastImageError(kErrorShortFile);
        return nullptr;
    }
    if (fileLength > kMaxDibBytes + 14) {
        setLastImageError(kErrorMemory);
        return nullptr;
    }
    // The file header, the info header and the colour table come first, in at most this many
    // bytes; the rows are read from the file straight into the image.
    constexpr std::uint64_t kHeadBytes = 14 + 1024 + 256 * 4;
    std::vector<BYTE> head(static_cast<std::size_t>(std::min(fileLength, kHeadBytes)));
    file.SeekToBegin();
    if (file.Read(head.data(), static_cast<UINT>(head.size())) != head.size()) {
        setLastImageError(kErrorShortFile);
        return nullptr;
    }
    const BYTE* dib = head.data() + 14;
    const std::uint64_t length = fileLength - 14;

    BmpLayout layout;
    if (DWORD error = parseHeader(dib, length, layout)) {
        setLastImageError(error);
        return nullptr;
    }
    const std::uint32_t entrySize = layout.core ? 3 : 4;
    const std::uint64_t tableEnd =
        layout.headerSize + std::uint64_t(layout.storedColors) * entrySize;
    if (tableEnd > length) {
        setLastImageError(kErrorShortFile);
        return nullptr;
    }
    // Rows normally follow the table; a file that places them further on says so in its
    // offset field, which is taken when it points past the table and into the file.
    std::uint64_t rowsAt = tableEnd;
    std::uint64_t offBits = u32At(head.data() + 10);
    if (offBits >= 14 + tableEnd && offBits < fileLength)
        rowsAt = offBits - 14;

    const LONG width = static_cast<LONG>(layout.width);
    const LONG height = static_cast<LONG>(layout.height < 0 ? -layout.height : layout.height);
    const std::uint64_t stride = DIBRowBytes(width, layout.bits);
    const std::uint64_t available = length - rowsAt;
    const bool plain = layout.compression == BI_RGB;
    if (plain && available < stride * height) {
        setLastImageError(kErrorShortFile);
        return nullptr;
    }
    // Plain rows fill every byte of the image, so it is not cleared first.
    BITMAPINFOHEADER* out =
        NewPackedDIB(width, height, layout.bits, static_cast<int>(layout.keptColors), !plain);
    if (out == nullptr)
        return nullptr;
    out->biXPelsPerMeter = layout.xPelsPerMeter;
    out->biYPelsPerMeter = layout.yPelsPerMeter;
    out->biClrImportant = layout.bits <= 8 ? layout.clrImportant : 0;
    if (layout.bits <= 8) {
        RGBQUAD* table = DIBColorTable(out);
        for (std::uint32_t i = 0; i < layout.storedColors; ++i) {
            const BYTE* e = dib + layout.headerSize + i * entrySize;
            table[i] = RGBQUAD{e[0], e[1], e[2], 0};
        }
    }

    BYTE* rows = DIBBitsAddress(out);
    file.Seek(static_cast<LONGLONG>(14 + rowsAt), CFile::begin);
    if (plain) {
        const UINT size = static_cast<UINT>(stride * height);
        bool whole;
        if (layout.height > 0) {
            whole = file.Read(rows, size) == size;
        } else {
            // Stored top row first: each row goes to its place from the bottom up.
            whole = true;
            for (LONG y = height - 1; y >= 0 && whole; --y)
                whole = file.Read(rows + stride * y, static_cast<UINT>(stride)) == stride;
        }
        if (!whole) {
            FreeDIBBlock(out);
            setLastImageError(kErrorShortFile);
            return nullptr;
        }
        out->biSizeImage = size;
    } else {
        std::vector<BYTE> coded(static_cast<std::size_t>(available));
        if (file.Read(coded.data(), static_cast<UINT>(coded.size())) != coded.size()) {
            FreeDIBBlock(out);
            setLastImageError(kErrorShortFile);
            return nullptr;
        }
        out->biCompression = layout.compression;
        DecodeRleDIB(out, coded.data(), coded.size());
        out->biCompression = BI_RGB;
        out->biSizeImage = 0;
    }

    if (layout.bits == 1)
        SetBilevelPaletteOrder(255, 0, out);

    if (layout.xPelsPerMeter != 0 && layout.yPelsPerMeter != 0) {
        resolution.x = static_cast<LONG>((std::int64_t(layout.xPelsPerMeter) * 254 + 5000) / 10000);
        resolution.y = static_cast<LONG>((std::int64_t(layout.yPelsPerMeter) * 254 + 5000) / 10000);
        resolution.unit = 2;
    } else {
        resolution = RESOLUTION{0, 0, 1};
    }
    return out;
}

void WriteBMPFile(CFile& file, BITMAPINFOHEADER* dib, const RESOLUTION& resolution) {
    const std::uint64_t rowsOffset = 14 + dib->biSize + DIBColorTableSize(dib);
    const std::uint64_t fileSize =
        rowsOffset + DIBRowBytes(static_cast<std::uint32_t>(dib->biWidth), dib->biBitCount) *
                         static_cast<std::uint32_t>(dib->biHeight);
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42; // "BM"
    header.bfSize = static_cast<DWORD>(fileSize);
    header.bfOffBits = static_cast<DWORD>(rowsOffset);

    dib->biXPelsPerMeter = static_cast<LONG>((std::int64_t(resolution.x) * 10000 + 127) / 254);
    dib->biYPelsPerMeter = static_cast<LONG>((std::int64_t(resolution.y) * 10000 + 127) / 254);
    if (DIBColorCount(dib) == 2 && dib->biBitCount == 1)
        SetBilevelPaletteOrder(0, 255, dib);

    file.Write(&header, sizeof(header));
    file.Write(dib, static_cast<UINT>(fileSize - 14));
}

} // namespace orvia::pictlib
