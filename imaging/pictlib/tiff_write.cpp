// Writing the held image as a TIFF page: a new little-endian file when the file is empty, else
// the page is appended and the last directory's link patched. The page's data go first, then
// its directory, and the link last, so a failure leaves the file's chain as it was.
#include "imaging/pictlib/tiff_write.h"

#include "imaging/codecs/lzw/predictor.h"
#include "imaging/pictlib/codec_glue.h"
#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/packed_dib.h"
#include "imaging/pictlib/tiff_format.h"

#include <cstring>
#include <unordered_set>

namespace orvia::pictlib {
namespace {

using namespace orvia::pictlib::tiff;
namespace lzw = orvia::codecs::lzw;

struct Strip {
    std::vector<BYTE> data;
    WORD compression{1};
    WORD photometric{0};
    WORD bitsPerSample{1};
    WORD samples{1};
    bool predictor{false};
    std::vector<WORD> colorMap;
};

Strip encodeStrip(const BITMAPINFOHEADER* dib, int compressMode) {
    Strip strip;
    const LONG width = dib->biWidth, height = dib->biHeight;
    const int bits = dib->biBitCount;
    const std::uint64_t stride = DIBRowBytes(width, bits);
    const BYTE* rows = DIBBitsAddress(dib);
    if (bits == 1) {
        // White is 0 in the file; a table with black first is coded with 0 as black, so the
        // held image is only read.
        const RGBQUAD first = DIBColorTable(dib)[0];
        const bool blackFirst = first.rgbBlue == 0 && first.rgbGreen == 0 && first.rgbRed == 0 &&
                                first.rgbReserved == 0;
        MmrEncodeDIB(DIBBitsAddress(dib) + stride * (height - 1), DWORD(stride * 8), 0, 0,
                     DWORD(width), DWORD(height), strip.data, blackFirst);
        strip.compression = 4;
        strip.photometric = 0;
        return strip;
    }
    if (bits == 24) {
        strip.bitsPerSample = 8;
        strip.samples = 3;
        strip.photometric = 2;
        if (compressMode != 0) {
            strip.data = LzwEncodeRgbDIB(dib);
            strip.compression = 5;
            strip.predictor = true;
        } else {
            const std::size_t rowBytes = std::size_t(width) * 3;
            strip.data.resize(rowBytes * height);
            BYTE* out = strip.data.data();
            for (LONG y = height - 1; y >= 0; --y, out += rowBytes)
                lzw::finishRow(out, rows + stride * y, rowBytes, lzw::RowFinish::Bgr);
        }
        return strip;
    }
    // Palette images: the map has an entry for every value the depth allows, as TIFF readers
    // require; entries beyond the image's colour count are black.
    strip.bitsPerSample = static_cast<WORD>(bits);
    strip.photometric = 3;
    const int entries = 1 << bits;
    const int colors = std::min(DIBColorCount(dib), entries);
    const RGBQUAD* table = DIBColorTable(dib);
    strip.colorMap.assign(std::size_t(entries) * 3, 0);
    for (int i = 0; i < colors; ++i) {
        strip.colorMap[i] = WORD(table[i].rgbRed * 257);
        strip.colorMap[entries + i] = WORD(table[i].rgbGreen * 257);
        strip.colorMap[2 * entries + i] = WORD(table[i].rgbBlue * 257);
    }
    if (compressMode != 0) {
        strip.data = LzwEncodeDIB(dib);
        strip.compression = 5;
    } else {
        const std::size_t rowBytes = (std::size_t(width) * bits + 7) / 8;
        strip.data.reserve(rowBytes * height);
        for (LONG y = height - 1; y >= 0; --y)
            strip.data.insert(strip.data.end(), rows + stride * y, rows + stride * y + rowBytes);
    }
    return strip;
}

} // namespace

BOOL WriteTIFFPage(CFile& file, const BITMAPINFOHEADER* dib, const RESOLUTION& resolution,
                   const void* document, DWORD documentLength, int compressMode) {
    if (!IsHoldableDIBHeader(*dib)) {
        setLastImageError(kErrorFormat);
        return FALSE;
    }
    // Where the page goes: a new file, or after the last directory of a little-endian one.
    std::uint64_t link = 4;
    std::uint64_t start = 8;
    const std::uint64_t length = file.GetLength();
    if (length > 0) {
        Reader reader(file);
        DWORD directory = 0;
        BYTE signature[2];
        if (!reader.readHeader(directory, signature)) {
            setLastImageError(kErrorShortFile);
            return FALSE;
        }
        if (!(signature[0] == 'I' && signature[1] == 'I')) {
            // Big-endian files are not appended to: pages would mix byte orders.
            setLastImageError(kErrorFormat);
            return FALSE;
        }
        std::unordered_set<DWORD> seen;
        while (directory != 0) {
            if (!seen.insert(directory).second || seen.size() > kMaxPages) {
                setLastImageError(kErrorFormat);
                return FALSE;
            }
            std::vector<BYTE> count;
            if (!reader.readAt(directory, 2, count)) {
                setLastImageError(kErrorShortFile);
                return FALSE;
            }
            link = std::uint64_t(directory) + 2 + std::uint64_t(reader.u16(count.data())) * 12;
            std::optional<DWORD> next = reader.nextDirectory(directory);
            if (!next) {
                setLastImageError(kErrorShortFile);
                return FALSE;
            }
            directory = *next;
        }
        start = length;
    }
    // Coded only once the file is known to take it: a page can be as large as its 16-bit sides
    // allow.
    Strip strip = encodeStrip(dib, compressMode);
    if (start + strip.data.size() + documentLength + 4096 > 0xFFFFFFFFull) {
        setLastImageError(kErrorFileBase + CFileException::diskFull);
        return FALSE;
    }

    // The page's data blocks, in order, then its directory.
    std::vector<BYTE> data;
    DWORD at = static_cast<DWORD>(start);
    DWORD bitsOffset = 0, documentOffset = 0, stripOffset = 0, xOffset = 0, yOffset = 0,
          mapOffset = 0;
    if (strip.samples == 3) {
        bitsOffset = at;
        for (int i = 0; i < 3; ++i)
            putU16(data, 8);
    }
    // A description of up to 4 bytes stands in its entry, as TIFF readers expect.
    if (documentLength > 4) {
        documentOffset = at + DWORD(data.size());
        data.insert(data.end(), static_cast<const BYTE*>(document),
                    static_cast<const BYTE*>(document) + documentLength);
    } else if (documentLength != 0) {
        BYTE packed[4] = {0, 0, 0, 0};
        std::memcpy(packed, document, documentLength);
        documentOffset = DWORD(packed[0]) | DWORD(packed[1]) << 8 | DWORD(packed[2]) << 16 |
                         DWORD(packed[3]) << 24;
    }
    stripOffset = at + DWORD(data.size());
    file.Seek(static_cast<LONGLONG>(start), CFile::begin);
    file.Write(data.data(), static_cast<UINT>(data.size()));
    file.Write(strip.data.data(), static_cast<UINT>(strip.data.size()));
    data.clear();
    at = stripOffset + DWORD(strip.data.size());
    xOffset = at;
    putU32(data, static_cast<DWORD>(resolution.x));
    putU32(data, 1);
    yOffset = at + 8;
    putU32(data, static_cast<DWORD>(resolution.y));
    putU32(data, 1);
    if (!strip.colorMap.empty()) {
        mapOffset = at + DWORD(data.size());
        for (WORD v : strip.colorMap)
            putU16(data, v);
    }
    const DWORD directoryOffset = at + DWORD(data.size());

    const bool bilevel = strip.compression == 4;
    std::vector<BYTE> entries;
    WORD count = 0;
    auto entry = [&](WORD tag, WORD type, DWORD n, DWORD value) {
        putEntry(entries, tag, type, n, value);
        ++count;
    };
    entry(kNewSubfileType, kTypeLong, 1, 0);
    entry(kImageWidth, kTypeLong, 1, DWORD(dib->biWidth));
    entry(kImageLength, kTypeLong, 1, DWORD(dib->biHeight));
    entry(kBitsPerSample, kTypeShort, strip.samples,
          strip.samples == 3 ? bitsOffset : strip.bitsPerSample);
    entry(kCompression, kTypeShort, 1, strip.compression);
    entry(kPhotometric, kTypeShort, 1, strip.photometric);
    if (bilevel)
        entry(kFillOrder, kTypeShort, 1, 2);
    if (documentLength != 0)
        entry(kImageDescription, kTypeAscii, documentLength, documentOffset);
    entry(kStripOffsets, kTypeLong, 1, stripOffset);
    entry(kSamplesPerPixel, kTypeShort, 1, strip.samples);
    entry(kRowsPerStrip, kTypeShort, 1, DWORD(dib->biHeight));
    entry(kStripByteCounts, kTypeLong, 1, DWORD(strip.data.size()));
    entry(kXResolution, kTypeRational, 1, xOffset);
    entry(kYResolution, kTypeRational, 1, yOffset);
    entry(kResolutionUnit, kTypeShort, 1, resolution.unit);
    if (strip.predictor)
        entry(kPredictor, kTypeShort, 1, 2);
    if (mapOffset != 0)
        entry(kColorMap, kTypeShort, DWORD(strip.colorMap.size()), mapOffset);
    putU16(data, count);
    data.insert(data.end(), entries.begin(), entries.end());
    putU32(data, 0);
    file.Write(data.data(), static_cast<UINT>(data.size()));

    // Last, the link that makes the page part of the file.
    std::vector<BYTE> patch;
    if (length == 0) {
        patch = {'I', 'I', 42, 0};
        putU32(patch, directoryOffset);
        file.SeekToBegin();
    } else {
        putU32(patch, directoryOffset);
        file.Seek(static_cast<LONGLONG>(link), CFile::begin);
    }
    file.Write(patch.data(), static_cast<UINT>(patch.size()));
    return TRUE;
}

} // namespace orvia::pictlib
