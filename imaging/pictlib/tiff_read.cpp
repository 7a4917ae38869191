// Reading one page of a TIFF file into a packed DIB: bilevel (uncompressed, MH, T.4, T.6,
// LZW), gray and palette (4 or 8 bits, uncompressed or LZW) and RGB (8 bits a sample,
// interleaved). Values are taken in the file's byte order; every count and offset is checked
// against the file before it is used, and rows the strips never reach stay cleared.
#include "imaging/codecs/lzw/predictor.h"
#include "imaging/pictlib/codec_glue.h"
#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/packed_dib.h"
#include "imaging/pictlib/tiff_format.h"
#include "imaging/pictlib/tiff_page_tags.h"
#include "imaging/pictlib/tiff_pages.h"

#include <cstring>

namespace orvia::pictlib {
namespace {

using namespace orvia::pictlib::tiff;
namespace lzw = orvia::codecs::lzw;

struct Page {
    DWORD width{0};
    DWORD height{0};
    int bits{1};
    DWORD compression{0};
    DWORD photometric{1};
    bool lsbFirst{false};
    DWORD rowsPerStrip{0};
    std::vector<DWORD> stripOffsets;
    std::vector<DWORD> stripByteCounts; // one a strip, or empty when the file gives none usable
    DWORD predictor{1};
    DWORD t4Options{0};
    const Entry* colorMap{nullptr};
};

// Fails with a code; the DIB, when there is one, is released.
BITMAPINFOHEADER* fail(DWORD code, BITMAPINFOHEADER* dib = nullptr) {
    if (code != 0)
        setLastImageError(code);
    FreeDIBBlock(dib);
    return nullptr;
}

BITMAPINFOHEADER* readStrips(Reader& reader, const Page& page, int dibBits) {
    const LONG width = static_cast<LONG>(page.width), height = static_cast<LONG>(page.height);
    BITMAPINFOHEADER* dib = NewPackedDIB(width, height, dibBits, 0);
    if (dib == nullptr)
        return nullptr;
    RGBQUAD* table = DIBColorTable(dib);
    const bool bilevel = page.bits == 1;
    if (bilevel) {
        bool blackFirst = page.photometric == 1;
        table[0] = blackFirst ? RGBQUAD{0, 0, 0, 0} : RGBQUAD{255, 255, 255, 0};
        table[1] = blackFirst ? RGBQUAD{255, 255, 255, 0} : RGBQUAD{0, 0, 0, 0};
    } else if (page.photometric <= 1) {
        const int entries = 1 << page.bits;
        for (int i = 0; i < entries; ++i) {
            BYTE gray = static_cast<BYTE>(i * 255 / (entries - 1));
            if (page.photometric == 0)
                gray = static_cast<BYTE>(255 - gray);
            table[i] = RGBQUAD{gray, gray, gray, 0};
        }
    } else if (page.photometric == 3) {
        std::vector<DWORD> map;
        if (!reader.readValues(*page.colorMap, map))
            return fail(kErrorShortFile, dib);
        const std::size_t entries =
            std::min<std::size_t>(map.size() / 3, std::size_t(1) << page.bits);
        const std::size_t third = map.size() / 3;
        for (std::size_t i = 0; i < entries; ++i)
            table[i] = RGBQUAD{BYTE(map[2 * third + i] >> 8), BYTE(map[third + i] >> 8),
                               BYTE(map[i] >> 8), 0};
    }

    const std::uint64_t stride = DIBRowBytes(width, dibBits);
    const std::size_t rowBytes = (std::size_t(page.bits == 24 ? 24 : page.bits) * width + 7) / 8;
    BYTE* top = DIBBitsAddress(dib) + stride * (height - 1);
    const bool oneStrip = page.stripOffsets.size() == 1;
    DWORD rowsLeft = page.height;
    CFile& file = reader.file();
    for (std::size_t strip = 0; strip < page.stripOffsets.size(); ++strip) {
        if (rowsLeft == 0)
            break;
        const DWORD offset = page.stripOffsets[strip];
        // A count of 0 says nothing about the strip's length (some writers leave it so).
        const std::uint64_t byteLimit =
            page.stripByteCounts.empty() || page.stripByteCounts[strip] == 0
                ? kNoByteLimit
                : page.stripByteCounts[strip];
        const DWORD rows =
            oneStrip && page.compression == 1 ? page.height : std::min(page.rowsPerStrip, rowsLeft);
        file.Seek(offset, CFile::begin);
        if (page.compression == 1) {
            for (DWORD y = 0; y < rows; ++y) {
                BYTE* row = top - stride * y;
                if (file.Read(row, static_cast<UINT>(rowBytes)) != rowBytes) {
                    if (!bilevel && oneStrip)
                        return fail(kErrorShortFile, dib);
                    break;
                }
                // Bilevel rows stored first pixel in the least significant bit are turned
                // around, as the fax codings are.
                if (bilevel && page.lsbFirst)
                    reverseBitOrder(row, rowBytes);
            }
        } else if (page.compression == 5) {
            // The codec undoes the differencing and turns RGB into BGR row by row.
            if (LzwDecodeStrip(file, top, width, rows, page.bits, byteLimit, page.predictor == 2) <
                0)
                return fail(0, dib);
        } else if (FaxDecodeFile(file, top, width, rows, static_cast<int>(page.compression),
                                 page.lsbFirst ? 0 : 1, (page.t4Options & 1) != 0, byteLimit) < 0) {
            return fail(0, dib);
        }
        if (page.compression != 5 && page.bits == 24)
            for (DWORD y = 0; y < rows; ++y)
                lzw::rgbToBgr(top - stride * y, std::size_t(width), false);
        top -= stride * rows;
        rowsLeft -= rows;
    }
    return dib;
}

BITMAPINFOHEADER* readPage(CFile& file, int pageNumber, RESOLUTION& resolution, void*& document,
                           DWORD& documentLength) {
    if (pageNumber <= 0)
        return nullptr;
    Reader reader(file);
    DWORD first = 0;
    BYTE signature[2];
    if (!reader.readHeader(first, signature))
        return fail(kErrorShortFile);
    PageTags tags;
    switch (readPageTags(reader, first, static_cast<DWORD>(pageNumber), tags)) {
    case PageLookup::Found:
        break;
    case PageLookup::Looping:
        return fail(kErrorDamaged); // a chain that comes back on itself is damage, not an end
    case PageLookup::Missing:
    case PageLookup::CutShort:
    case PageLookup::DirectoryCutShort:
        return fail(kErrorShortFile);
    }
    Page page;
    page.width = tags.width;
    page.height = tags.height;
    page.bits = tags.bits();
    if (!tags.knownSamples())
        return fail(kErrorFormat);
    if (page.bits == 24) {
        std::vector<DWORD> values;
        if (!reader.readValues(*tags.bitsPerSample, values) || values[0] != 8 || values[1] != 8 ||
            values[2] != 8)
            return fail(kErrorFormat);
    }
    page.compression = tags.compression.value_or(0);
    page.photometric = tags.photometric;
    // Only FillOrder 2 puts the first pixel in the least significant bit here; the fax engine
    // takes 0 that way too.
    page.lsbFirst = tags.fillOrder == 2u;
    page.predictor = tags.predictor;
    page.t4Options = tags.t4Options;
    if (tags.colorMap)
        page.colorMap = &*tags.colorMap;
    if (tags.planarConfiguration == 2)
        return fail(kErrorFormat);
    page.rowsPerStrip = tags.rowsInStrip();
    if (page.compression > 5)
        return fail(kErrorCompression);

    // The document and the resolution change before the image is decoded.
    if (tags.description && tags.description->count != 0) {
        std::vector<BYTE> bytes;
        if (!readDescription(reader, *tags.description, bytes))
            return fail(kErrorShortFile);
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        void* copy = block != nullptr ? GlobalLock(block) : nullptr;
        if (copy == nullptr) {
            if (block != nullptr)
                GlobalFree(block);
            return fail(kErrorMemory);
        }
        std::memcpy(copy, bytes.data(), bytes.size());
        FreeDIBBlock(document);
        document = copy;
        documentLength = static_cast<DWORD>(bytes.size());
    } else {
        documentLength = 0;
    }
    for (auto [entry, target] : {std::pair{&tags.xResolution, &resolution.x},
                                 std::pair{&tags.yResolution, &resolution.y}}) {
        if (!*entry)
            continue;
        DWORD numerator = 0, denominator = 0;
        if (!readRational(reader, **entry, numerator, denominator))
            return fail(kErrorShortFile);
        if (denominator == 0)
            return fail(kErrorDamaged);
        *target = static_cast<LONG>(numerator / denominator);
    }
    resolution.unit = tags.resolutionUnit;

    // Sizes beyond what a DIB holds would wrap: refused rather than cut to 16 bits.
    if (page.width == 0 || page.height == 0 || page.width > 65535 || page.height > 65535)
        return fail(kErrorFormat);
    if (!tags.stripOffsets || tags.stripOffsets->count == 0)
        return fail(kErrorFormat); // tiles or no image data
    if (!readStripLists(reader, tags, page.stripOffsets, page.stripByteCounts))
        return fail(kErrorShortFile);

    int dibBits;
    if (page.bits == 1) {
        if (page.compression == 0)
            return fail(kErrorCompression);
        dibBits = 1;
    } else {
        if (page.compression != 1 && page.compression != 5)
            return fail(kErrorCompression);
        if (page.photometric <= 1 || page.photometric == 3) {
            if (page.bits != 4 && page.bits != 8)
                return fail(kErrorFormat);
            if (page.photometric == 3 && page.colorMap == nullptr)
                return fail(kErrorFormat);
            dibBits = page.bits;
        } else if (page.photometric == 2 && page.bits == 24) {
            dibBits = 24;
        } else {
            return fail(kErrorFormat);
        }
    }
    return readStrips(reader, page, dibBits);
}

} // namespace

BITMAPINFOHEADER* ReadTIFFPage(CFile& file, int page, RESOLUTION& resolution, void*& document,
                               DWORD& documentLength) {
    return readPage(file, page, resolution, document, documentLength);
}

} // namespace orvia::pictlib
