// The PCX reader. The page's bounds come from the caller (the whole file, or one DCX page);
// header numbers are checked before they size anything, rows are filled from the top of the
// image downward, and rows the data never reach stay cleared.
#include "imaging/pictlib/pcx.h"

#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/packed_dib.h"

#include <cstring>
#include <vector>

namespace orvia::pictlib {
namespace {

// Turns one PCX page into a packed DIB. PcxReadImage clears the module's error and calls
// readImage, which has readHeader check and fill a PcxPage, takes the 256-colour table from the
// trailer, allocates the DIB and loads the coded bytes into memory. One RunReader then feeds
// whichever of the three decoders suits the depth, its position carrying over from line to line.
// The header must be accepted before anything is allocated, and the failures handled here come
// back as a null pointer with the reason in the module's error value.
constexpr std::uint64_t kTrailerBytes = 769;

// Run-length decoding: a byte of 0xC0 or more repeats the next byte (its low six bits) times.
class RunReader {
public:
    RunReader(const BYTE* data, std::size_t length) : m_data(data), m_length(length) {}

    // A pending run is served first and a new code is read only when it is used up, so C3 55 gives
    // 55 on three calls. A count of zero (C0) takes its value byte and yields nothing, which is
    // why this is a loop. On false the value is not set, so callers must stop.
    bool next(BYTE& value) {
        while (m_repeat == 0) {
            if (m_at >= m_length)
                return false;
            BYTE b = m_data[m_at++];
            if (b < 0xC0) {
                value = b;
                return true;
            }
            if (m_at >= m_length)
                return false;
            m_repeat = b & 0x3F;
            m_value = m_data[m_at++];
        }
        --m_repeat;
        value = m_value;
        return true;
    }
    // Drops the rest of a run at the end of a line.
    void cut() { m_repeat = 0; }

private:
    const BYTE* m_data;
    std::size_t m_length;
    std::size_t m_at{0};
    unsigned m_repeat{0};
    BYTE m_value{0};
};

// Once readHeader has returned 0, width and height lie in 1 to 65535, bits is 1, 4, 8 or 24 and
// bytesPerLine is not zero; the decoders rely on this and do not check again.
struct PcxPage {
    PCX_HEADER header{};
    LONG width{0};
    LONG height{0};
    int bits{0};
    std::uint32_t bytesPerLine{0};
};

// Rows are stored bottom up, so with a height of 3 the top row 0 is the third one in memory. The
// argument must stay below biHeight.
BYTE* rowFromTop(BITMAPINFOHEADER* dib, LONG top) {
    return DIBBitsAddress(dib) +
           DIBRowBytes(dib->biWidth, dib->biBitCount) * (dib->biHeight - 1 - top);
}

void decodePacked(RunReader& in, const PcxPage& page, BITMAPINFOHEADER* dib) {
    const std::uint64_t stride = DIBRowBytes(page.width, page.bits);
    for (LONG y = 0; y < page.height; ++y) {
        BYTE* row = rowFromTop(dib, y);
        for (std::uint32_t i = 0; i < page.bytesPerLine; ++i) {
            BYTE b;
            if (!in.next(b))
                return;
            // The file's line may be longer than the DIB row: the surplus bytes are still taken
            // from the reader, to keep it in step, but not stored.
            if (i < stride)
                row[i] = b;
        }
        in.cut();
    }
}

void decode4Planes(RunReader& in, const PcxPage& page, BITMAPINFOHEADER* dib) {
    for (LONG y = 0; y < page.height; ++y) {
        BYTE* row = rowFromTop(dib, y);
        for (int plane = 0; plane < 4; ++plane) {
            for (std::uint32_t i = 0; i < page.bytesPerLine; ++i) {
                BYTE b;
                if (!in.next(b))
                    return;
                for (int bit = 0; bit < 8; ++bit) {
                    std::uint64_t pixel = std::uint64_t(i) * 8 + bit;
                    // Only the bit loop ends here; the padding bytes of the line must still be
                    // read.
                    if (pixel >= std::uint64_t(page.width))
                        break;
                    // Each plane adds one bit to the pixel's nibble, the even pixel in the high
                    // half: plane 2 at pixel 5 puts 0x04 into row[2]. As bits are only ORed in,
                    // the row has to start out cleared.
                    if (b & (0x80 >> bit))
                        row[pixel / 2] |= BYTE((1 << plane) << ((pixel & 1) ? 0 : 4));
                }
            }
            in.cut();
        }
    }
}

void decode3Planes(RunReader& in, const PcxPage& page, BITMAPINFOHEADER* dib) {
    static constexpr int kComponentOffset[3] = {2, 1, 0}; // red, green, blue into B, G, R
    for (LONG y = 0; y < page.height; ++y) {
        BYTE* row = rowFromTop(dib, y);
        for (int plane = 0; plane < 3; ++plane) {
            for (std::uint32_t i = 0; i < page.bytesPerLine; ++i) {
                BYTE b;
                if (!in.next(b))
                    return;
                if (i < std::uint32_t(page.width))
                    row[std::uint64_t(i) * 3 + kComponentOffset[plane]] = b;
            }
        }
    }
}

DWORD readHeader(CFile& file, std::uint64_t offset, std::uint64_t pageEnd, PcxPage& page) {
    // The first test also catches an offset plus length that wrapped round, and keeps the
    // subtraction from going below zero.
    if (pageEnd < offset || pageEnd - offset < sizeof(PCX_HEADER))
        return kErrorFormat;
    file.Seek(static_cast<LONGLONG>(offset), CFile::begin);
    if (file.Read(&page.header, sizeof(PCX_HEADER)) != sizeof(PCX_HEADER))
        return kErrorFormat;
    const PCX_HEADER& h = page.header;
    page.bits = PcxBitCount(h.bitsPerPixel, h.planes);
    if (h.manufacturer != 10 || h.encoding != 1 || page.bits == 0)
        return kErrorFormat;
    // The width and height are 16-bit differences; a maximum below the minimum would wrap.
    if (h.xmax < h.xmin || h.ymax < h.ymin || h.bytesPerLine == 0)
        return kErrorFormat;
    page.width = LONG(h.xmax) - h.xmin + 1;
    page.height = LONG(h.ymax) - h.ymin + 1;
    // Limits of 0 and 65535 give a size of 65536, which is refused here.
    if (page.width > 65535 || page.height > 65535)
        return kErrorFormat;
    page.bytesPerLine = h.bytesPerLine;
    return 0;
}

BITMAPINFOHEADER* readImage(CFile& file, std::uint64_t pageLength, std::uint64_t pageOffset,
                            RESOLUTION& resolution) {
    const std::uint64_t fileLength = file.GetLength();
    // A length of zero means that the page runs to the end of the file.
    const std::uint64_t pageEnd = pageLength == 0 ? fileLength : pageOffset + pageLength;
    if (pageEnd > fileLength) {
        PcxSetError(kErrorFormat);
        return nullptr;
    }
    PcxPage page;
    if (DWORD error = readHeader(file, pageOffset, pageEnd, page)) {
        PcxSetError(error);
        return nullptr;
    }
    const std::uint64_t dataStart = pageOffset + sizeof(PCX_HEADER);
    std::uint64_t dataEnd = pageEnd;
    BYTE trailer[kTrailerBytes];
    if (page.bits == 8) {
        if (pageEnd - dataStart < kTrailerBytes) {
            PcxSetError(kErrorFormat);
            return nullptr;
        }
        // The palette is found from the end of the page, not after the last row: one marker byte
        // and 256 triples make 769 bytes. Cutting it off here keeps the decoder from reading
        // colours as pixels.
        dataEnd = pageEnd - kTrailerBytes;
        file.Seek(static_cast<LONGLONG>(dataEnd), CFile::begin);
        if (file.Read(trailer, kTrailerBytes) != kTrailerBytes || trailer[0] != 12) {
            PcxSetError(kErrorFormat);
            return nullptr;
        }
    }

    const int colors = page.bits == 1 ? 2 : page.bits == 4 ? 16 : page.bits == 8 ? 256 : 0;
    BITMAPINFOHEADER* dib = NewPackedDIB(page.width, page.height, page.bits, colors);
    if (dib == nullptr) {
        PcxSetError(kErrorMemory);
        return nullptr;
    }
    dib->biSizeImage = static_cast<DWORD>(DIBRowBytes(page.width, page.bits) * page.height);
    RGBQUAD* table = DIBColorTable(dib);
    if (page.bits == 1) {
        table[0] = RGBQUAD{0, 0, 0, 0};
        table[1] = RGBQUAD{255, 255, 255, 0};
    } else if (page.bits == 4) {
        for (int i = 0; i < 16; ++i) {
            const BYTE* rgb = page.header.colormap + 3 * i;
            table[i] = RGBQUAD{rgb[2], rgb[1], rgb[0], 0};
        }
    } else if (page.bits == 8) {
        for (int i = 0; i < 256; ++i) {
            const BYTE* rgb = trailer + 1 + 3 * i;
            table[i] = RGBQUAD{rgb[2], rgb[1], rgb[0], 0};
        }
    }
    resolution = RESOLUTION{page.header.hDpi, page.header.vDpi, 2};

    std::vector<BYTE> data;
    try {
        data.resize(dataEnd - dataStart);
    } catch (const std::bad_alloc&) {
        FreeDIBBlock(dib);
        PcxSetError(kErrorMemory);
        return nullptr;
    }
    try {
        file.Seek(static_cast<LONGLONG>(dataStart), CFile::begin);
        std::size_t got = file.Read(data.data(), static_cast<UINT>(data.size()));
        data.resize(got);
    } catch (...) {
        // The block has no other owner yet, so it is freed before the exception goes on to
        // PcxReadImage.
        FreeDIBBlock(dib);
        throw;
    }
    RunReader in(data.data(), data.size());
    if (page.bits == 4)
        decode4Planes(in, page, dib);
    else if (page.bits == 24)
        decode3Planes(in, page, dib);
    else
        decodePacked(in, page, dib);
    return dib;
}

} // namespace

BITMAPINFOHEADER* PcxReadImage(CFile& file, std::uint64_t pageLength, std::uint64_t pageOffset,
                               RESOLUTION& resolution) {
    PcxClearError();
    try {
        return readImage(file, pageLength, pageOffset, resolution);
    } catch (const CFileException& e) {
        PcxSetError(kErrorFileBase + e.m_cause);
    } catch (const std::bad_alloc&) {
        PcxSetError(kErrorMemory);
    }
    return nullptr;
}

BITMAPINFOHEADER* PcxLoad(CFile& file, RESOLUTION& resolution) {
    return PcxReadImage(file, 0, 0, resolution);
}

} // namespace orvia::pictlib
