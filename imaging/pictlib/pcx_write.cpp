// The PCX writer: header from the image and its resolution, rows from the top of the image
// downward, each plane line run-length coded on its own, and the 256-colour trailer.
#include "imaging/pictlib/pcx.h"

#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/packed_dib.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace orvia::pictlib {
namespace {

// Codes one line: runs of equal bytes (at most 63) as a count byte and the value; a single
// byte below 0xC0 stands for itself.
void encodeLine(const BYTE* line, std::size_t length, std::vector<BYTE>& out) {
    std::size_t at = 0;
    while (at < length) {
        BYTE value = line[at];
        std::size_t run = 1;
        // The count has six bits, so 63 is the longest run: 100 equal bytes become FF v and E5 v,
        // for 63 and 37.
        while (at + run < length && run < 63 && line[at + run] == value)
            ++run;
        // A single byte of 0xC0 or more would be read as a count, so it gets one of its own: C5 is
        // stored as C1 C5.
        if (run > 1 || value >= 0xC0)
            out.push_back(static_cast<BYTE>(0xC0 + run));
        out.push_back(value);
        at += run;
    }
}

bool dotsPerInch(const RESOLUTION& resolution, WORD& x, WORD& y) {
    switch (resolution.unit) {
    case 1:
        x = y = 0;
        return true;
    case 2:
        x = static_cast<WORD>(resolution.x);
        y = static_cast<WORD>(resolution.y);
        return true;
    case 3:
        // Dots per centimetre times 2.54, rounded to the nearest: 118 gives (29972 + 50) / 100 =
        // 300.
        x = static_cast<WORD>((std::int64_t(resolution.x) * 254 + 50) / 100);
        y = static_cast<WORD>((std::int64_t(resolution.y) * 254 + 50) / 100);
        return true;
    default:
        return false;
    }
}

// The whole image is coded in memory before the first Seek, so running out of memory while coding
// leaves the file untouched.
int writeImage(CFile& file, const BITMAPINFOHEADER* dib, std::uint64_t offset,
               const RESOLUTION& resolution) {
    const int bits = dib->biBitCount;
    int bitsPerPlane = 0, planes = 0;
    switch (bits) {
    case 1:
        bitsPerPlane = 1, planes = 1;
        break;
    case 4:
        bitsPerPlane = 1, planes = 4;
        break;
    case 8:
        bitsPerPlane = 8, planes = 1;
        break;
    case 24:
        bitsPerPlane = 8, planes = 3;
        break;
    default:
        PcxSetError(kErrorFormat);
        return -1;
    }
    const LONG width = dib->biWidth;
    const LONG height = dib->biHeight;
    PCX_HEADER header{};
    if (!dotsPerInch(resolution, header.hDpi, header.vDpi))
        return -1;
    header.manufacturer = 10;
    header.version = 5;
    header.encoding = 1;
    header.bitsPerPixel = static_cast<BYTE>(bitsPerPlane);
    // xmin and ymin stay 0, so the maximum is one less than the size; the reader adds it back.
    header.xmax = static_cast<WORD>(width - 1);
    header.ymax = static_cast<WORD>(height - 1);
    header.planes = static_cast<BYTE>(planes);
    // Rounded up to whole 16-bit words: ten 1-bit pixels take 2 bytes, five 8-bit pixels take 6.
    // This is at most the DIB's row, which is padded to 32 bits, so the 1-bit and 8-bit cases can
    // take bytesPerLine bytes straight from it.
    const std::uint32_t bytesPerLine = ((std::uint32_t(bitsPerPlane) * width + 15) / 16) * 2;
    header.bytesPerLine = static_cast<WORD>(bytesPerLine);

    const int colors = DIBColorCount(dib);
    const RGBQUAD* table = DIBColorTable(dib);
    if (colors >= 3 && colors <= 16) {
        for (int i = 0; i < colors; ++i) {
            header.colormap[3 * i] = table[i].rgbRed;
            header.colormap[3 * i + 1] = table[i].rgbGreen;
            header.colormap[3 * i + 2] = table[i].rgbBlue;
        }
    }

    const std::uint64_t stride = DIBRowBytes(width, bits);
    const BYTE* rows = DIBBitsAddress(dib);
    // The reader gives bilevel pages a fixed table, 0 black and 1 white, so an image whose entry 0
    // is white has its bits flipped to keep its look.
    const bool invertMono =
        bits == 1 && table[0].rgbRed == 255 && table[0].rgbGreen == 255 && table[0].rgbBlue == 255;
    std::vector<BYTE> coded;
    // No byte codes to more than two, which gives the bound; past 64 MB the vector grows as
    // needed.
    coded.reserve(std::min<std::uint64_t>(2ULL * bytesPerLine * planes * height, 64u << 20));
    std::vector<BYTE> line(bytesPerLine);
    for (LONG y = 0; y < height; ++y) {
        const BYTE* row = rows + stride * (height - 1 - y);
        switch (bits) {
        case 1:
            std::memcpy(line.data(), row, bytesPerLine);
            if (invertMono) {
                for (auto& b : line)
                    b = static_cast<BYTE>(~b);
                // Flipping also set the padding bits to 1; with a width of 10, bits 10 to 15 are
                // cleared again.
                for (std::uint32_t bit = width; bit < bytesPerLine * 8; ++bit)
                    line[bit / 8] &= static_cast<BYTE>(~(0x80 >> (bit % 8)));
            }
            encodeLine(line.data(), bytesPerLine, coded);
            break;
        case 8:
            encodeLine(row, bytesPerLine, coded);
            break;
        case 4:
            for (int plane = 0; plane < 4; ++plane) {
                std::fill(line.begin(), line.end(), 0);
                // The reverse of decode4Planes: one bit of each nibble goes into a line of its
                // own, the leftmost pixel in the top bit.
                for (LONG x = 0; x < width; ++x) {
                    BYTE nibble = (x & 1) ? row[x / 2] & 0x0F : row[x / 2] >> 4;
                    if (nibble & (1 << plane))
                        line[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
                }
                encodeLine(line.data(), bytesPerLine, coded);
            }
            break;
        case 24:
            for (int plane = 0; plane < 3; ++plane) {
                std::fill(line.begin(), line.end(), 0);
                // DIB pixels lie as blue, green, red, so plane 0 takes byte 2 of each: red comes
                // first. The line was cleared because an odd width leaves a padding byte.
                for (LONG x = 0; x < width; ++x)
                    line[x] = row[std::uint64_t(x) * 3 + (2 - plane)];
                encodeLine(line.data(), bytesPerLine, coded);
            }
            break;
        }
    }

    file.Seek(static_cast<LONGLONG>(offset), CFile::begin);
    file.Write(&header, sizeof(header));
    file.Write(coded.data(), static_cast<UINT>(coded.size()));
    // Readers find the colours of an 8-bit image only in the trailer, whatever their count;
    // without it the file opens nowhere.
    if (colors > 16 || bits == 8) {
        // Entries beyond the image's own colours stay zero, that is black. The length is the same
        // for any count, since the reader looks for the marker at a fixed distance from the end.
        BYTE trailer[769] = {12};
        for (int i = 0; i < colors && i < 256; ++i) {
            trailer[1 + 3 * i] = table[i].rgbRed;
            trailer[2 + 3 * i] = table[i].rgbGreen;
            trailer[3 + 3 * i] = table[i].rgbBlue;
        }
        file.Write(trailer, sizeof(trailer));
    }
    return 0;
}

} // namespace

int PcxWriteImage(CFile& file, const BITMAPINFOHEADER* dib, std::uint64_t offset,
                  const RESOLUTION& resolution) {
    PcxClearError();
    try {
        return writeImage(file, dib, offset, resolution);
    } catch (const CFileException& e) {
        PcxSetError(kErrorFileBase + e.m_cause);
    } catch (const std::bad_alloc&) {
        PcxSetError(kErrorMemory);
    }
    return -1;
}

int PcxStore(CFile& file, const BITMAPINFOHEADER* dib, const RESOLUTION& resolution) {
    return PcxWriteImage(file, dib, 0, resolution);
}

} // namespace orvia::pictlib
